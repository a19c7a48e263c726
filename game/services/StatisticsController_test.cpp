/*
 * Exercises the analytics service by reading back what it leaves behind: the records the
 * automation driver drains, the rows in the durable queue, the lines of the journal and the
 * requests a test server counts. The fixture gives each test its own Engine without an endpoint,
 * so the records stay queued and can be compared. The first-open test uses a NetTestWorld instead,
 * because it needs a server that answers and a store that outlives several services. Draining
 * hands over the driver's records and empties them, so the place of each drain decides which calls
 * a comparison covers.
 */
#include "game/services/StatisticsController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Scene.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/net/NetTestWorld.hpp"
#include "game/net/NetworkUtils.hpp"
#include "game/services/AnalyticsQueue.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

class StatisticsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Queue rows and journal lines carry the wall time, so the clock is pinned for them to be
        // compared with the literal 1700000000.
        e.runtime.clock.pinWallTime(1700000000);
        // The driver's record is reached through static calls, not through the fixture; emptying
        // it first keeps anything recorded earlier out of the exact comparisons below.
        Automation::drainEvents();
        scene = std::make_unique<Scene>();
        stats = scene->createObject("services")->addComponent<StatisticsController>();
    }
    // Harmless after a test that has already reset the scene: resetting an empty unique_ptr does
    // nothing.
    void TearDown() override { scene.reset(); }

    // The default settings have no endpoint: nothing leaves the machine.
    Engine e = Engine::forTests();
    // The Engine is declared first because dir and store are initialised from it, and because
    // members are destroyed in reverse order, which keeps it alive until the scene is gone.
    const fs::path dir = e.paths.data;
    KeyValueStore* const store = &e.store();
    std::unique_ptr<Scene> scene;
    StatisticsController* stats = nullptr;
};

TEST_F(StatisticsControllerTest, TheDriverSeesEveryRecordExactlyAsPassed) {
    EXPECT_EQ(StatisticsController::Instance.get(), stats);
    stats->LogEvent("home_page_show");
    stats->LogEvent("home_scene_click", {{"name", "castle"}});
    stats->LogEventWithParam("obtain_coin", {{"product_type", "reward"}, {"coin_num", 30}});
    stats->LogEvent("game_finish",
                    {{"stage", "castle_3"}, {"time", 12.5}, {"result", "success"}, {"status", "no"}});
    stats->LogEventWithParam("game_prop_pop_show", {{"name", ""}});
    // 0.25 is exact in binary, so the float widens to the same double and the comparison needs no
    // tolerance.
    stats->LogAdNetstate("wifi", 0.25f);
    stats->SetUserProperty("diorama_count", "4");

    const json drained = Automation::drainEvents();
    // A call without attributes must give null params, not an empty object, and an empty string
    // value must survive. The braces of "events" become a JSON array because its elements are
    // objects; a list made of string-first pairs would become an object.
    const json expected = {
        {"events",
         {
             {{"name", "home_page_show"}, {"params", nullptr}},
             {{"name", "home_scene_click"}, {"params", {{"name", "castle"}}}},
             {{"name", "obtain_coin"}, {"params", {{"product_type", "reward"}, {"coin_num", 30}}}},
             {{"name", "game_finish"},
              {"params", {{"stage", "castle_3"}, {"time", 12.5}, {"result", "success"}, {"status", "no"}}}},
             {{"name", "game_prop_pop_show"}, {"params", {{"name", ""}}}},
             {{"name", "ad_netstate"}, {"params", {{"state", "wifi"}, {"delay", 0.25}}}},
         }},
        {"userProperties", {{{"name", "diorama_count"}, {"value", "4"}}}},
    };
    EXPECT_EQ(drained, expected);
}

TEST_F(StatisticsControllerTest, RecordsAreQueuedDurablyAndCopiedToTheJournal) {
    stats->LogEvent("game_start", {{"stage", "castle_3"}});
    stats->LogEvent("open_time_three");
    stats->SetUserProperty("s_id", "A1B2");
    stats->LogAdNetstate("neterror", 1.5f);
    scene.reset(); // the game ends: the service stores what it has and stops

    // An ad_netstate row keeps its own type here with state and delay at the top level, whereas
    // the driver sees the same call as an event with params.
    const std::vector<json> expected = {
        {{"type", "event"},
         {"name", "game_start"},
         {"params", {{"stage", "castle_3"}}},
         {"time", 1700000000}},
        {{"type", "event"}, {"name", "open_time_three"}, {"params", nullptr}, {"time", 1700000000}},
        {{"type", "user_property"}, {"name", "s_id"}, {"value", "A1B2"}, {"time", 1700000000}},
        {{"type", "ad_netstate"}, {"state", "neterror"}, {"delay", 1.5}, {"time", 1700000000}},
    };
    // Opened on the store's file after the service has gone, so the rows found were really written
    // there and not just held in memory.
    auto queue = AnalyticsQueue::open(store->file(), 100, nullptr);
    std::vector<json> queued;
    // Inside this loop e is a queue row and hides the fixture's Engine.
    for (const auto& e : queue->front(100))
        queued.push_back(json::parse(e.body));
    EXPECT_EQ(queued, expected);

    // One JSON document per line, in the order of the calls; a line cut short would make
    // json::parse throw and fail the test.
    std::ifstream in(dir / "analytics.jsonl");
    std::vector<json> journal;
    for (std::string line; std::getline(in, line);)
        journal.push_back(json::parse(line));
    EXPECT_EQ(journal, expected);
}

TEST_F(StatisticsControllerTest, MalformedAttributesWarnAndAreStillRecorded) {
    // Two kinds of bad input: attributes that are no object at all (array, text, number), and
    // objects holding a value that is neither text nor a number (nested object, bool).
    const json cases[] = {json::array({1, 2}), {{"nested", {{"a", 1}}}}, {{"flag", true}}, "text", 7};
    for (const json& attributes : cases) {
        SCOPED_TRACE(attributes.dump());
        // A new capture for each case, so a warning from an earlier one cannot satisfy the check.
        Log::Capture log;
        stats->LogEvent("odd", attributes);
        EXPECT_TRUE(log.contains(LogLevel::Warning, "attributes of odd"));
        const json drained = Automation::drainEvents();
        // Fatal on failure, since the next line reads element 0.
        ASSERT_EQ(drained["events"].size(), 1u);
        EXPECT_EQ(drained["events"][0]["params"], attributes);
    }
    // The counterpart: text, a negative integer and a fraction pass without a warning.
    Log::Capture log;
    stats->LogEvent("fine", {{"a", "x"}, {"b", -3}, {"c", 0.5}});
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST_F(StatisticsControllerTest, TheDriverCanCallAndInspectItWhileItLives) {
    const Automation::Call* logEvent = Automation::findCall("StatisticsController.LogEvent");
    const Automation::Call* setProperty = Automation::findCall("StatisticsController.SetUserProperty");
    // Checked before use, because both pointers are dereferenced next. Arguments arrive as a JSON
    // array by position, and the attributes may be left out.
    ASSERT_TRUE(logEvent && setProperty);
    (*logEvent)(json::array({"home_topic_click", {{"name", "animals"}}}));
    (*logEvent)(json::array({"home_page_click"}));
    (*setProperty)(json::array({"diorama_count", "2"}));
    const json drained = Automation::drainEvents();
    EXPECT_EQ(drained["events"][0], (json{{"name", "home_topic_click"}, {"params", {{"name", "animals"}}}}));
    EXPECT_EQ(drained["events"][1], (json{{"name", "home_page_click"}, {"params", nullptr}}));
    EXPECT_EQ(drained["userProperties"][0], (json{{"name", "diorama_count"}, {"value", "2"}}));

    const Automation::Inspect* inspect = Automation::findInspect("StatisticsController");
    ASSERT_TRUE(inspect);
    const json state = (*inspect)();
    // Two events and one property. Draining the driver's record above did not take them out of the
    // upload queue.
    EXPECT_EQ(state["queued"], 3);
    EXPECT_EQ(state["uploading"], false);
    EXPECT_EQ(state["durable"], true);

    // The registrations must end with the service, or a driver call would reach an object that no
    // longer exists.
    scene.reset();
    EXPECT_EQ(Automation::findInspect("StatisticsController"), nullptr);
    EXPECT_EQ(Automation::findCall("StatisticsController.LogEvent"), nullptr);
}

// The first-open report: sent on the service's first frame with this
// installation's id, once the server accepted it never again.
TEST(StatisticsControllerFirstOpen, IsSentOncePerInstallationAndAgainAfterAFailure) {
    NetTestWorld w;
    const std::string path = "/tracker/firstopen/" + Settings::current().appId();
    auto startService = [&] {
        GameObject* obj = w.object("services");
        obj->addComponent<StatisticsController>();
        return obj;
    };
    // Cuts the request line before its second space: in "GET /p?device_id=x HTTP/1.1" the search
    // starts at index 4, past the space after GET, and leaves "GET /p?device_id=x". A missing
    // device_id makes at() throw.
    auto idSent = [&] {
        const std::string request = w.server.lastRequest(path);
        return NetworkUtils::ParseQueryParameters(request.substr(0, request.find(' ', 4))).at("device_id");
    };

    // The server turns it down: nothing is remembered but the id.
    w.server.route(path, {.body = R"({"status":2,"msg":"try later"})"});
    GameObject* first = startService();
    // The exchange itself counts as succeeded although the body carries status 2, so the service
    // has to judge the body. The two extra frames give it time to do so.
    ASSERT_TRUE(w.runUntil([&] { return w.server.hits(path) == 1 && w.net->stats().succeeded == 1; }));
    w.runFrames(2);
    const std::string id = w.store->getString(StatisticsController::kInstallationIdKey);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(idSent(), id);
    // Compared with "not 1" so that a missing key passes as well as another value.
    EXPECT_NE(w.store->getInt(StatisticsController::kFirstOpenReportedKey), 1);
    // Destroying the service and adding another stands in for a restart: the store in w carries
    // over.
    destroy(first);
    w.runFrames(1);

    // Next start: sent again with the same id, and accepted.
    w.server.route(path, {.body = R"({"status":0,"msg":"ok"})"});
    GameObject* second = startService();
    // Waits for the stored flag, not for the hit, because the flag is what stops the next report.
    ASSERT_TRUE(
        w.runUntil([&] { return w.store->getInt(StatisticsController::kFirstOpenReportedKey) == 1; }));
    EXPECT_EQ(w.server.hits(path), 2);
    EXPECT_EQ(idSent(), id);
    destroy(second);
    w.runFrames(1);

    // And never again.
    startService();
    // Nothing signals that a request was not sent, so frames, a wait for background jobs and more
    // frames give a stray one the chance to appear.
    w.runFrames(5);
    w.rt->dispatcher->waitForJobs(std::chrono::milliseconds(50));
    w.runFrames(5);
    EXPECT_EQ(w.server.hits(path), 2);
    // Counted on the client's side too, which would catch a request that went to another path.
    EXPECT_EQ(w.net->stats().requests, 2u);
}

} // namespace
} // namespace vb
