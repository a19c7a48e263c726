/*
 * Turns analytics calls into JSON lines for an uploader and reports the first start of an
 * installation. An event goes first to the driver's record, then through enqueue, which stamps the
 * time and hands over one line of text. The uploader exists from awake to onDestroy in the
 * instance that won the claim; without it, queueing does nothing. Its log lines are gathered and
 * written out once per frame.
 */
#include "game/services/StatisticsController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/platform/Settings.hpp"
#include "game/net/NetworkUtils.hpp"
#include "game/services/AnalyticsUploader.hpp"

namespace vb {

using json = nlohmann::json;

namespace {

constexpr const char* kName = "StatisticsController";

// Attributes are none, or an object of texts and numbers; the back-ends take
// nothing else.
bool wellFormed(const json& attributes) {
    // An empty object passes too. {"stage": 3} is accepted, while {"paid": true} is not: a boolean
    // is neither text nor number, and nested objects, arrays and null values fail the same way.
    if (attributes.is_null()) return true;
    if (!attributes.is_object()) return false;
    for (const auto& [key, value] : attributes.items())
        if (!value.is_string() && !value.is_number()) return false;
    return true;
}

} // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// AnalyticsUploader, which the header only declares.
StatisticsController::StatisticsController() = default;
StatisticsController::~StatisticsController() = default;

void StatisticsController::awake() {
    // A second instance leaves before it makes an uploader; the empty uploader_ is how the other
    // methods recognise it.
    if (!claimInstance(this)) return;

    const Settings& settings = Settings::current();
    AnalyticsUploader::Options options;
    // The queue lives beside the player's progress; without a store it stays in memory.
    if (const KeyValueStore* kv = KeyValueStore::instance()) options.database = kv->file();
    options.journal = Paths::current().data / "analytics.jsonl";
    options.endpoint = settings.analyticsEndpoint();
    options.appId = settings.appId();
    uploader_ = std::make_unique<AnalyticsUploader>(std::move(options));
    writeUploaderLog();

    // Registered with this as the owner, which is the key onDestroy uses to remove the handler
    // before the object goes.
    NetworkUtils::OnNetStateReported.add(
        [this](const std::string& state, float seconds) { LogAdNetstate(state, seconds); }, this);

    Automation::addInspect(kName, [] { return Instance ? Instance->inspectState() : json(); });
    Automation::addCall("StatisticsController.LogEvent", [](const json& args) {
        // A call without attributes passes null, the same as the default argument. A missing or
        // non-text event id throws from at() or get().
        if (Instance) Instance->LogEvent(args.at(0).get<std::string>(), args.size() > 1 ? args[1] : json());
        return json();
    });
    Automation::addCall("StatisticsController.SetUserProperty", [](const json& args) {
        if (Instance) Instance->SetUserProperty(args.at(0).get<std::string>(), args.at(1).get<std::string>());
        return json();
    });
}

void StatisticsController::start() {
    if (Instance.get() == this) reportFirstOpen();
}

std::string StatisticsController::installationId() {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return "";
    // An empty stored id counts as none. The new one is saved before it is returned, so later
    // calls and repeated reports carry the same id.
    std::string id = kv->getString(kInstallationIdKey);
    if (id.empty()) {
        id = NetworkUtils::newInstallationId();
        kv->setString(kInstallationIdKey, id);
    }
    return id;
}

// Once per installation; the answer may come after this service is gone,
// so it only touches the key-value store.
void StatisticsController::reportFirstOpen() {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) {
        Log::info("first-open report not sent: there is no key-value store to remember it in");
        return;
    }
    if (kv->getInt(kFirstOpenReportedKey) == 1) return;
    // The callback captures nothing and looks the store up again when it runs. If the report is
    // accepted but the store is gone, neither branch runs and the flag stays unset, so the next
    // start sends it again.
    NetworkUtils::ReportOvixFirstOpenATT(Settings::current().appId(), installationId(), [](bool accepted) {
        KeyValueStore* store = KeyValueStore::instance();
        if (accepted && store) {
            store->setInt(kFirstOpenReportedKey, 1);
            Log::info("first-open report accepted");
        } else if (!accepted) {
            Log::info("first-open report not accepted; it is sent again at the next start");
        }
    });
}

void StatisticsController::update() {
    writeUploaderLog();
}

void StatisticsController::onDestroy() {
    if (!uploader_) return; // a second instance that never served
    NetworkUtils::OnNetStateReported.removeOwner(this);
    // Stopped before the last log write, so lines the uploader adds while stopping are still
    // written; only then is it released.
    uploader_->stop();
    writeUploaderLog();
    uploader_.reset();
    // The driver entries are shared by name, so only the current instance may take them away.
    if (Instance.get() == this) {
        Automation::removeInspect(kName);
        Automation::removeCall("StatisticsController.LogEvent");
        Automation::removeCall("StatisticsController.SetUserProperty");
    }
}

void StatisticsController::LogEvent(const std::string& eventId, const json& attributes) {
    record(eventId, attributes);
}

void StatisticsController::LogEventWithParam(const std::string& eventId, const json& attributes) {
    record(eventId, attributes);
}

// Does not go through record: the queued line has a type of its own, with state and delay at the
// top level instead of under "params".
void StatisticsController::LogAdNetstate(const std::string& state, float delaySeconds) {
    const json params = {{"state", state}, {"delay", delaySeconds}};
    Automation::recordEvent("ad_netstate", params);
    enqueue({{"type", "ad_netstate"}, {"state", state}, {"delay", delaySeconds}});
}

void StatisticsController::SetUserProperty(const std::string& name, const std::string& value) {
    Automation::recordUserProperty(name, value);
    enqueue({{"type", "user_property"}, {"name", name}, {"value", value}});
}

json StatisticsController::inspectState() const {
    // Before awake, after onDestroy and in a second instance there are no counters, and the answer
    // is an empty object.
    if (!uploader_) return json::object();
    const AnalyticsUploader::Stats s = uploader_->stats();
    return {{"queued", s.queued},        {"sent", s.sent},         {"refused", s.refused},
            {"dropped", s.droppedTotal}, {"failures", s.failures}, {"uploading", s.uploading},
            {"durable", s.durable},      {"retryIn", s.retryIn}};
}

void StatisticsController::record(const std::string& eventId, const json& attributes) {
    // Only a warning: malformed attributes are still recorded and queued as they came.
    if (!wellFormed(attributes))
        Log::warning("analytics: the attributes of {0} are not texts and numbers: {1}", eventId,
                     attributes.dump(-1, ' ', false, json::error_handler_t::replace));
    Automation::recordEvent(eventId, attributes);
    enqueue({{"type", "event"}, {"name", eventId}, {"params", attributes}});
}

void StatisticsController::enqueue(json body) {
    if (!uploader_) return;
    // The cast drops the fraction, so 12.9 is queued as 12. The body is taken by value, which lets
    // the stamp be added without touching the caller's object.
    body["time"] = static_cast<long long>(Clock::wallTime());
    // One line of JSON: dump() escapes newlines inside texts, and replaces
    // bytes that are not UTF-8 instead of throwing.
    uploader_->enqueue(body.dump(-1, ' ', false, json::error_handler_t::replace));
}

void StatisticsController::writeUploaderLog() {
    if (!uploader_) return;
    for (LogLine& line : uploader_->takeLogLines())
        Log::write(line.level, std::move(line.text));
}

} // namespace vb
