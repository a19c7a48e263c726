#pragma once
// StatisticsController: the game's analytics service. Pages and the colouring
// scene log what the player does; the service records it for the automation
// driver, keeps it in a durable queue and uploads it when an endpoint is set.
//
//   StatisticsController::Instance->LogEvent("game_start", {{"stage", stage}});
//   StatisticsController::Instance->LogEvent("home_page_show");
//   StatisticsController::Instance->SetUserProperty("diorama_count", std::to_string(count));
//
// Attributes are a JSON object whose values are texts, integers or floats, or
// null for none. Each call is recorded at once for the driver's `events`
// (Automation::recordEvent / recordUserProperty, exactly as passed), then
// handed to an AnalyticsUploader, which stores it in the table
// "analytics_queue" of the key-value store's database, appends it to
// analytics.jsonl in the data folder, and sends it to the `analytics_endpoint`
// setting (empty: nothing leaves the machine). Nothing here waits for the
// disk or the network; failures are log lines and never reach the caller.
//
// What is queued, one JSON object per line:
//   {"type":"event","name":ID,"params":ATTRIBUTES,"time":UNIX_SECONDS}
//   {"type":"user_property","name":NAME,"value":VALUE,"time":...}
//   {"type":"ad_netstate","state":STATE,"delay":SECONDS,"time":...}
//
// First open. On its first frame the service sends the first-open report
// (NetworkUtils::ReportOvixFirstOpenATT) with this installation's id, a random
// id made at the first start and kept under "tessmora_installation_id" (a
// desktop has no advertising identifier). Once the server has accepted it,
// "tessmora_first_open_reported" is 1 and it is never sent again; a report
// that failed is sent again at the next start.
//
// Driver: `inspect` "StatisticsController" (queued, sent, refused, dropped,
// uploading, durable, retryIn), `call` "StatisticsController.LogEvent"
// [id, attributes?] and "StatisticsController.SetUserProperty" [name, value].

#include "engine/core/Component.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace vb {

class AnalyticsUploader;

class StatisticsController : public Component, public SingleInstance<StatisticsController> {
public:
    StatisticsController();
    ~StatisticsController() override;

    // One analytics event. A malformed attribute (not an object of texts and
    // numbers) is logged as a warning; the event is still recorded.
    void LogEvent(const std::string& eventId, const nlohmann::json& attributes = nullptr);
    // The same record as LogEvent; the game uses it for events that always
    // carry parameters.
    void LogEventWithParam(const std::string& eventId, const nlohmann::json& attributes = nullptr);
    // The network state measured at start-up and how long the probe took, in seconds.
    void LogAdNetstate(const std::string& state, float delaySeconds);
    // The analytics back-end's per-user property.
    void SetUserProperty(const std::string& name, const std::string& value);

    // The uploader's counters, as the driver's inspect shows them.
    nlohmann::json inspectState() const;

    const char* typeName() const override { return "StatisticsController"; }

    static constexpr const char* kInstallationIdKey = "tessmora_installation_id";
    // This installation's id: random, made at the first ask and kept under
    // kInstallationIdKey; it says nothing about the player or the machine.
    // "" without a key-value store. The device identifier of the reports and
    // of the contact mail.
    static std::string installationId();
    static constexpr const char* kFirstOpenReportedKey = "tessmora_first_open_reported";

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void record(const std::string& eventId, const nlohmann::json& attributes);
    void enqueue(nlohmann::json body);
    void writeUploaderLog();
    void reportFirstOpen();

    std::unique_ptr<AnalyticsUploader> uploader_;
};

} // namespace vb
