#pragma once
// NetworkUtils: the signed first-open report to the event-log server, the
// network-state probe for analytics, and query-string helpers. The analytics
// service starts the report (once per installation); nothing else of the
// game calls in here.
//
//   NetworkUtils::ReportOvixFirstOpenATT(settings.appId(), installationId, [](bool accepted) {
//       if (accepted) kv->setInt(kFirstOpenReportedKey, 1);
//   });
//   NetworkUtils::ReportNetState();        // probes, then StatisticsController::LogAdNetstate
//   NetworkUtils::GetNetstate();           // "wifi", "cellular", "notReachable", "neterror", "unknow"
//
// The report is a GET of
//   <event_log_host>/tracker/firstopen/<app id>?<sorted parameters>&sign=...
// whose parameters are device_id, platform ("ANDROID"), version, country,
// device_model, os_version, rd (a random 0..2147483646) and, for the
// tracking-type report, track_type ("ATT"). "sign" is the MD5 of all of them
// written key=value&... in key order together with one more entry, the first
// five characters of the app id with the value of rd, which never shows in
// the query. In the URL the values are percent-encoded (a device model has
// spaces); the signature is over the plain text, which is what the server
// reads back. The report counts as accepted only when the reply is a JSON
// object whose "status" is 0.
//
// Driver: `inspect` "NetworkUtils" (mState, NetState), `call`
// "NetworkUtils.ReportNetState" and "NetworkUtils.GetNetstate".

#include "engine/core/Event.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vb {

// The event-log server's reply to the report.
struct FirstOpenEventResponse {
    int status = 0; // 0: accepted
    std::string msg;
};

class NetworkUtils {
public:
    NetworkUtils() = delete;
    using Params = std::map<std::string, std::string>; // sorted by key, bytewise

    // Asks the platform for its advertising identifier and sends the report
    // with it. A desktop has none: the answer is "tracking is not enabled"
    // and the callback gets false on a later frame.
    static void ReportOvixFirstOpen(const std::string& appId, std::function<void(bool)> callback);
    // Sends the tracking-type report with the given device id; callback gets
    // true when the server accepted it.
    static void ReportOvixFirstOpenATT(const std::string& appId, const std::string& deviceId,
                                       std::function<void(bool)> callback);

    // The interfaces' reachability: "notReachable", "cellular", "wifi" (any
    // local network), or "unknow" when it cannot be told.
    static std::string NetState();
    // The last probed state, or NetState() before any probe ended.
    static std::string GetNetstate();
    // Probes the probe_url setting; when it answers, the state becomes
    // NetState(), or "neterror" when the probe failed although an interface
    // is up, and OnNetStateReported tells the state with the seconds it took
    // (the analytics service logs it).
    static void ReportNetState();
    static inline Event<const std::string&, float> OnNetStateReported;

    // The query of a URL as a map: pieces split on '&' and ';', each split on
    // '=' with empty parts dropped; a repeated key's values are joined by ','.
    static std::map<std::string, std::string> ParseQueryParameters(const std::string& url);
    // 32 lower-case hex digits.
    static std::string Md5Sum(const std::string& text);

    // --- The report's parts, named for tests ---

    // What the report says about this machine.
    struct DeviceFacts {
        std::string version;     // the game's version
        std::string country;     // the region of the preferred locales (Locale::preferredRegion), or ""
        std::string deviceModel; // the machine's product name, else its architecture
        std::string osVersion;   // "Linux 6.1.0-18-amd64"
        static DeviceFacts current();
    };
    static Params reportParams(const std::string& deviceId, bool withTrackType, const std::string& rd,
                               const DeviceFacts& facts);
    // Adds "sign" to params. The app id must have at least five characters.
    static void sign(Params& params, const std::string& appId);
    // key=value joined by '&' in key order, as written (percentEncoded: values
    // and keys percent-encoded).
    static std::string joinParams(const Params& params, bool percentEncoded = false);
    static std::string reportUrl(const std::string& eventLogHost, const std::string& appId,
                                 const Params& params);
    // Whether a reply says the report was accepted.
    static bool acceptsReply(const std::string& text);
    // A random decimal number 0..2147483646, from the system's secure source
    // (not the game's seeded generator: it must differ between installations).
    static std::string randomRd();
    // A new random installation id: 32 lower-case hex digits.
    static std::string newInstallationId();

    // The state the last probe left; nullopt before any.
    static const std::optional<std::string>& mState();
    // Forgets it (tests).
    static void resetState();

    static void registerAutomation();

private:
    static void sendReport(const std::string& appId, const std::string& deviceId, bool withTrackType,
                           std::function<void(bool)> callback);
};

} // namespace vb
