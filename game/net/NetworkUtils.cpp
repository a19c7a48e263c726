/*
 * Builds, signs and sends the first-open report, and keeps the outcome of the latest network
 * probe. Both report entry points end in sendReport, which collects the parameters, signs them,
 * builds the URL and queues the GET; the reply text is then reduced to the bool the callback gets.
 * Signing has to follow the last parameter, since the digest covers them all. The probe shares
 * only the queueing and HttpRequest with the report, and leaves its result in one file-wide state
 * that later queries read.
 */
#include "game/net/NetworkUtils.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/net/Reachability.hpp"
#include "engine/net/Url.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/platform/Settings.hpp"
#include "game/net/HttpRequest.hpp"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

// Index:
//   --- First-open report ---   the two entry points, parameters, signing, sending
//   --- Network state ---       reachability and the probe
//   --- Helpers ---             query parsing, MD5, random numbers, device facts
//   --- Driver ---

namespace vb {

using json = nlohmann::json;

namespace {

// Empty until a probe ends, and again after resetState. Once set, it stays as it is until the next
// probe ends, even if the interfaces change meanwhile.
std::optional<std::string> gState;

// How many leading characters of the app id become the extra key in the signature; sendReport
// turns shorter ids away.
constexpr std::size_t kSignKeyLength = 5;

// Runs on the main-thread dispatcher (the next frame) when there is one.
void onMainThread(std::function<void()> job) {
    // Without a dispatcher the job runs inside this call, so a callback may fire before the
    // function that queued it has returned.
    if (auto jobs = MainThreadDispatcher::current())
        jobs->post(std::move(job));
    else
        job();
}

// Without a clock both ends of a measurement are 0, so the elapsed time is 0 as well.
double now() {
    return Clock::hasCurrent() ? Clock::current().realtimeSinceStartup() : 0.0;
}

// The casts matter: std::isspace is undefined for negative values, which bytes above 127 have
// where char is signed. A text of nothing but spaces becomes empty.
std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

} // namespace

// --- First-open report ---

namespace {

// What the platform answers when asked for its advertising identifier.
struct AdvertisingAnswer {
    std::string identifier;
    // Decides whether a report is sent at all; the identifier is read only when this is true.
    bool trackingEnabled = false;
    std::string error;
};

// Asks the platform for its advertising identifier; the answer comes on a
// later frame. A desktop has none: the request is not accepted (false), and
// the answer is the one a phone gives when the player turned tracking off.
bool requestAdvertisingIdentifier(std::function<void(AdvertisingAnswer)> answer) {
    onMainThread([answer = std::move(answer)] {
        answer({"", false, "this platform has no advertising identifier"});
    });
    return false;
}

} // namespace

// The app id and the callback are captured by value because the answer normally comes after this
// function has returned. With tracking off, nothing is sent and the callback gets false.
void NetworkUtils::ReportOvixFirstOpen(const std::string& appId, std::function<void(bool)> callback) {
    Log::info("will request adid/idfa async");
    const bool supported =
        requestAdvertisingIdentifier([appId, callback = std::move(callback)](AdvertisingAnswer a) {
            if (!a.trackingEnabled) {
                Log::warning("tracking is not enabled {0}", a.error);
                if (callback) callback(false);
                return;
            }
            Log::info("tracking is enabled {0}", a.identifier);
            sendReport(appId, a.identifier, false, callback);
        });
    Log::info("ad device id supported :{0}", supported ? "True" : "False");
}

// Needs no platform answer, so the caller's device id goes straight into the report.
void NetworkUtils::ReportOvixFirstOpenATT(const std::string& appId, const std::string& deviceId,
                                          std::function<void(bool)> callback) {
    Log::info("report ovix first open att");
    sendReport(appId, deviceId, true, std::move(callback));
}

NetworkUtils::Params NetworkUtils::reportParams(const std::string& deviceId, bool withTrackType,
                                                const std::string& rd, const DeviceFacts& facts) {
    Params p;
    // Left out entirely when not wanted: an empty entry would still be joined, signed and sent.
    // The order of these assignments is free, as the map sorts by key.
    if (withTrackType) p["track_type"] = "ATT";
    p["device_id"] = deviceId;
    p["platform"] = "ANDROID";
    p["version"] = facts.version;
    p["country"] = facts.country;
    p["device_model"] = facts.deviceModel;
    p["os_version"] = facts.osVersion;
    p["rd"] = rd;
    return p;
}

// With app id "ab12xyz" and rd "77", the entry ab12x=77 joins the map and, sorted by key, comes
// before country in the signed text. The params must not hold a "sign" yet, or the old one would
// enter the digest.
void NetworkUtils::sign(Params& params, const std::string& appId) {
    const std::string key = appId.substr(0, kSignKeyLength);
    // The app id's prefix and rd enter the digest but never the query.
    auto [it, added] = params.emplace(key, params["rd"]);
    // The right side of an assignment is evaluated first, so "sign" is not in the map while the
    // digest is taken.
    params["sign"] = Md5Sum(joinParams(params));
    // If the prefix equals an existing parameter's name, emplace adds nothing and that parameter
    // must stay. Inserting "sign" does not invalidate the map iterator.
    if (added) params.erase(it);
}

// {a: "1 2", b: "x"} gives a=1 2&b=x, or a=1%202&b=x when encoded. An empty map gives an empty
// string.
std::string NetworkUtils::joinParams(const Params& params, bool percentEncoded) {
    std::string out;
    for (const auto& [key, value] : params) {
        if (!out.empty()) out += "&";
        out += percentEncoded ? percentEncode(key) + "=" + percentEncode(value) : key + "=" + value;
    }
    return out;
}

std::string NetworkUtils::reportUrl(const std::string& eventLogHost, const std::string& appId,
                                    const Params& params) {
    std::string host = eventLogHost;
    // Drops all trailing slashes, so the joined path starts with exactly one.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + "/tracker/firstopen/" + percentEncode(appId) + "?" + joinParams(params, true);
}

bool NetworkUtils::acceptsReply(const std::string& text) {
    // Only a reply that says so: text that is not a JSON object, or has no
    // integer status, is not an acceptance (it is tried again next time).
    std::string why;
    const std::optional<json> parsed = JsonInput::parse(text, why);
    // Covers text that does not parse as well as valid JSON of another kind, such as an array or a
    // bare number.
    if (!parsed || !parsed->is_object()) return false;
    const json& reply = *parsed;
    FirstOpenEventResponse r;
    auto status = reply.find("status");
    // Stricter than JsonResp, where a missing status counts as 0: here {} is refused.
    if (status == reply.end()) return false;
    // Read whole: a status of 4294967296 is not 0 cut down to an int.
    const std::optional<long long> code = JsonInput::integer(*status);
    if (!code || *code < INT32_MIN || *code > INT32_MAX) return false;
    r.status = static_cast<int>(*code);
    // The message is optional and has no say in the result; one that is not a string is ignored.
    if (auto msg = reply.find("msg"); msg != reply.end() && msg->is_string()) r.msg = msg->get<std::string>();
    return r.status == 0;
}

void NetworkUtils::sendReport(const std::string& appId, const std::string& deviceId, bool withTrackType,
                              std::function<void(bool)> callback) {
    if (appId.size() < kSignKeyLength) {
        Log::error("the app id \"{0}\" has fewer than {1} characters; the first-open report cannot be signed",
                   appId, kSignKeyLength);
        // The refusal takes the same queued route as other outcomes, so callers need not handle a
        // special early answer.
        onMainThread([callback = std::move(callback)] {
            if (callback) callback(false);
        });
        return;
    }
    // Each report draws a new rd, which also changes its signature.
    Params params = reportParams(deviceId, withTrackType, randomRd(), DeviceFacts::current());
    sign(params, appId);
    // Built before the job is queued, so a settings change in between does not affect this report.
    const std::string url = reportUrl(Settings::current().eventLogHost(), appId, params);
    onMainThread([url, callback = std::move(callback)] {
        Log::info("will request {0}", url);
        // The success and failure handlers share one callable, so any state inside the callback is
        // not split between copies.
        auto done = std::make_shared<std::function<void(bool)>>(callback);
        HttpRequest::Instance().WWWGetRequest(
            url,
            [done](std::string text) {
                Log::info("responeStr is :{0}", text);
                if (*done) (*done)(acceptsReply(text));
            },
            [done](const UrlError& error) {
                Log::info("the first-open report was not delivered: {0}", error.message);
                if (*done) (*done)(false);
            });
    });
}

// --- Network state ---

std::string NetworkUtils::NetState() {
    // Each known value returns its own text; Unknown leaves the switch and takes the fallback
    // below.
    switch (currentReachability()) {
    case Reachability::NotReachable:
        return "notReachable";
    case Reachability::Carrier:
        return "cellular";
    case Reachability::LocalArea:
        return "wifi";
    case Reachability::Unknown:
        break;
    }
    return "unknow";
}

std::string NetworkUtils::GetNetstate() {
    return gState ? *gState : NetState();
}

void NetworkUtils::ReportNetState() {
    // Taken before queueing, so the reported seconds include the wait for the dispatcher.
    const double start = now();
    onMainThread([start] {
        auto finish = [start](bool ok) {
            // The interfaces are asked when the probe ends, not when it starts. A failed probe on
            // wifi gives "neterror"; with no interface up it stays "notReachable", which already
            // explains the failure.
            gState = NetState();
            if (!ok && *gState != "notReachable") gState = "neterror";
            const auto seconds = static_cast<float>(now() - start);
            // A copy, because listeners get a reference and one of them might reset or replace the
            // shared state while it runs.
            const std::string state = *gState;
            OnNetStateReported.invoke(state, seconds);
        };
        // The reply's text is ignored: whatever HttpRequest delivers as a success counts as an
        // answer.
        HttpRequest::Instance().WWWGetRequest(
            Settings::current().probeUrl(), [finish](std::string) { finish(true); },
            [finish](const UrlError&) { finish(false); });
    });
}

// Refers to the live state, so a kept reference shows later probes too; copy it to keep a value.
const std::optional<std::string>& NetworkUtils::mState() {
    return gState;
}
void NetworkUtils::resetState() {
    gState.reset();
}

// --- Helpers ---

std::map<std::string, std::string> NetworkUtils::ParseQueryParameters(const std::string& url) {
    // "p?a=1&b=2;a=3&c#x" gives a = "1,3", b = "2" and c = "". Percent escapes are kept as
    // written.
    std::map<std::string, std::string> out;
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return out;
    // Without a fragment, find returns npos, and the huge length left after subtracting q makes
    // substr take the rest.
    std::string query = url.substr(q, url.find('#', q) - q);
    if (!query.empty() && query.front() == '?') query.erase(0, 1);
    if (query.empty()) return out;

    auto split = [](const std::string& text, std::string_view separators) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // When no separator is left, end is the text's size, so start moves one past it and the
        // loop ends. Empty pieces are skipped, so "a&&b" gives two.
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
            if (end > start) pieces.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return pieces;
    };
    for (const std::string& piece : split(query, "&;")) {
        // "a=b=c" gives key a with value "b=c". A piece of only '=' has no parts and is skipped,
        // and "=5" makes 5 the key.
        const std::vector<std::string> parts = split(piece, "=");
        if (parts.empty()) continue;
        std::string value;
        for (std::size_t i = 1; i < parts.size(); ++i)
            value += (i > 1 ? "=" : "") + parts[i];
        auto [it, added] = out.emplace(parts[0], value);
        if (!added) it->second += "," + value;
    }
    return out;
}

std::string NetworkUtils::Md5Sum(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty result means that OpenSSL could not compute the digest.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first and is written even when zero, so each byte takes two digits:
        // 10 becomes "0a".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

namespace {

// Bytes from the system's secure generator (std::random_device if it fails).
void secureBytes(unsigned char* out, std::size_t n) {
    // Only 1 means success; RAND_bytes reports failure with 0 or -1.
    if (RAND_bytes(out, static_cast<int>(n)) == 1) return;
    std::random_device rd;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(rd());
}

} // namespace

std::string NetworkUtils::randomRd() {
    constexpr std::uint32_t kBound = 2147483647u; // the draw is below it
    // The mask leaves 0..2147483647, and the one value outside the range is drawn again. A modulo
    // would instead fold it onto 0 and make 0 twice as likely.
    while (true) {
        unsigned char b[4];
        secureBytes(b, sizeof b);
        const std::uint32_t v =
            ((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]) &
            0x7FFFFFFFu;
        if (v < kBound) return std::to_string(v);
    }
}

// Sixteen random bytes at two digits each, so the length is fixed whatever the values.
std::string NetworkUtils::newInstallationId() {
    unsigned char b[16];
    secureBytes(b, sizeof b);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char c : b) {
        id.push_back(kHex[c >> 4]);
        id.push_back(kHex[c & 15]);
    }
    return id;
}

NetworkUtils::DeviceFacts NetworkUtils::DeviceFacts::current() {
    DeviceFacts f;
    f.version = VB_VERSION;
    f.country = Locale::preferredRegion();
    std::string product;
    // If the file cannot be opened, product stays empty and the architecture is used below.
    std::getline(std::ifstream("/sys/devices/virtual/dmi/id/product_name"), product);
    utsname u{};
    const bool named = ::uname(&u) == 0;
    // Trimmed before the test, so a name of only spaces counts as missing too.
    f.deviceModel = trim(product);
    if (f.deviceModel.empty() && named) f.deviceModel = u.machine;
    // Stays empty when uname fails.
    if (named) f.osVersion = std::string(u.sysname) + " " + u.release;
    return f;
}

// --- Driver ---

void NetworkUtils::registerAutomation() {
    // mState is null until a probe has ended, while NetState is asked anew at each inspect.
    Automation::addInspect("NetworkUtils", [] {
        return json{{"mState", gState ? json(*gState) : json(nullptr)}, {"NetState", NetState()}};
    });
    // Returns null without waiting for the probe; its result appears later in mState.
    Automation::addCall("NetworkUtils.ReportNetState", [](const json&) {
        ReportNetState();
        return json();
    });
    Automation::addCall("NetworkUtils.GetNetstate", [](const json&) { return json(GetNetstate()); });
}

} // namespace vb
