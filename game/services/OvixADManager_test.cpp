/*
 * Steps the ad service through whole frames of a simulated clock and checks when videos end, when
 * placements become ready and when callbacks answer. Every test starts with a fresh engine holding
 * a page object and the service; videos are shown directly, from the page's update or through the
 * driver, and their answers collect in vectors. With a 1 s clip and a 0.5 s delay, the timing
 * expectations become counts of frames.
 */
#include "game/services/OvixADManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/platform/Settings.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using json = nlohmann::json;

// Asks for a video from inside its own update, as a page's button handler would.
struct Asker : Component {
    std::string placement;
    std::vector<bool>* answers = nullptr;
    bool ask = false;
    void update() override {
        if (!ask) return;
        // Cleared before the call, so one request makes one ShowReward although update runs again
        // in later frames.
        ask = false;
        OvixADManager::Instance->ShowReward(
            placement, [this](bool earned) { answers->push_back(earned); }, "tessmora");
    }
};

class OvixADManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(e.settings.set("ad_video_seconds", "1"));
        ASSERT_TRUE(e.settings.set("ad_ready_delay_seconds", "0.5"));
        asker = rt->scene.createObject("page")->addComponent<Asker>();
        asker->answers = &askerAnswers;
        ads = rt->scene.createObject("services")->addComponent<OvixADManager>();
        rt->runFrame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->runFrame();
    }
    // Shows a video whose answers land in `out`.
    void show(const std::string& placement, std::vector<bool>& out) {
        // The callback holds a reference, so `out` must outlive the answer: step the frames that
        // deliver it before the vector goes out of scope.
        ads->ShowReward(
            placement, [&out](bool earned) { out.push_back(earned); }, "tessmora");
    }
    // The lookup gives null once the service is gone, so this helper is for use while it lives.
    json command(const json& cmd) { return (*Automation::findCommand("ads"))(cmd); }
    json inspect() { return (*Automation::findInspect("OvixADManager"))(); }

    // Steps of 1/8 s add up exactly: 1 s of video is 8 frames.
    Engine e = Engine::forTests({.frames = {.simulated = true, .fixedStep = 0.125}});
    // Initialised from e, so it has to stay declared after it.
    Runtime* const rt = &e.runtime;
    Asker* asker = nullptr;
    std::vector<bool> askerAnswers;
    OvixADManager* ads = nullptr;
};

TEST_F(OvixADManagerTest, AVideoPlayedToItsEndPaysOnce) {
    std::vector<bool> got;
    ASSERT_TRUE(ads->IsRewardReady("reward", "tessmora"));
    show("reward", got);
    EXPECT_TRUE(ads->isShowing());
    EXPECT_EQ(ads->showingPlacement(), "reward");
    EXPECT_FLOAT_EQ(ads->remaining(), 1.f);
    // 7 x 0.125 = 0.875 s have passed, which leaves one frame of the clip and no answer yet.
    frames(7);
    EXPECT_FLOAT_EQ(ads->remaining(), 0.125f);
    EXPECT_TRUE(got.empty());
    frames(1);
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_FALSE(ads->isShowing());
    EXPECT_EQ(ads->remaining(), 0.f);
    // Another 2.5 s, well past the end and the delay, would bring out a second answer.
    frames(20);
    EXPECT_EQ(got, std::vector<bool>{true});
}

TEST_F(OvixADManagerTest, RealTimeRunsTheClipWhenTheGameIsPaused) {
    rt->clock.setTimeScale(0.f);
    std::vector<bool> got;
    show("tessmora_prop_bomb", got);
    frames(8);
    EXPECT_EQ(got, std::vector<bool>{true});
}

TEST_F(OvixADManagerTest, ClosingEarlyPaysNothingAndAnswersOnTheNextFrame) {
    std::vector<bool> got;
    show("scene_reward", got);
    frames(3);
    ads->CloseReward();
    EXPECT_FALSE(ads->isShowing());
    EXPECT_TRUE(got.empty()); // never inside the call
    frames(1);
    EXPECT_EQ(got, std::vector<bool>{false});
    // The clip would have ended 5 frames after the close; running past that point shows that its
    // end no longer answers.
    frames(10);
    EXPECT_EQ(got, std::vector<bool>{false});
    ads->CloseReward(); // nothing shows: nothing happens
    frames(1);
    EXPECT_EQ(got, std::vector<bool>{false});
}

TEST_F(OvixADManagerTest, APlacementIsReadyAgainAfterTheDelayAndNoneWhileAVideoShows) {
    std::vector<bool> got;
    show("reward", got);
    for (const std::string& p : OvixADManager::placements())
        EXPECT_FALSE(ads->IsRewardReady(p, "tessmora")) << p;
    frames(8); // ends here; 0.5 s = 4 frames until "reward" is ready again
    ASSERT_EQ(got, std::vector<bool>{true});
    // The checks fall 0, 0.125, 0.25 and 0.375 s after the close, and the fourth step reaches 0.5
    // s. The other placements are ready throughout, because the delay belongs to the one that
    // played.
    for (int f = 0; f < 4; ++f) {
        EXPECT_FALSE(ads->IsRewardReady("reward", "tessmora")) << f;
        EXPECT_TRUE(ads->IsRewardReady("scene_reward", "tessmora")) << f;
        EXPECT_TRUE(ads->IsRewardReady("mute", "tessmora")) << f;
        frames(1);
    }
    EXPECT_TRUE(ads->IsRewardReady("reward", "tessmora"));
}

TEST_F(OvixADManagerTest, RefusalsWarnAndAnswerFalseOnTheNextFrame) {
    std::vector<bool> first;
    show("reward", first);
    {
        // Asked from a page's update while a video shows: not in this frame.
        Log::Capture log;
        asker->placement = "scene_reward";
        asker->ask = true;
        frames(1);
        EXPECT_TRUE(askerAnswers.empty());
        EXPECT_TRUE(log.contains(LogLevel::Warning, "scene_reward gets none"));
        frames(1);
        EXPECT_EQ(askerAnswers, std::vector<bool>{false});
    }
    // 1 + 1 + 6 = 8 frames since the first video started, so it ends exactly here.
    frames(6);
    EXPECT_EQ(first, std::vector<bool>{true}); // the video that showed is not disturbed
    {
        // The same placement during its delay.
        Log::Capture log;
        std::vector<bool> again;
        show("reward", again);
        EXPECT_FALSE(ads->isShowing());
        EXPECT_TRUE(log.contains(LogLevel::Warning, "no reward video is ready for reward"));
        EXPECT_TRUE(again.empty());
        frames(1);
        EXPECT_EQ(again, std::vector<bool>{false});
    }
}

TEST_F(OvixADManagerTest, ACallbackMayShowTheNextVideo) {
    std::vector<bool> second;
    // The second ShowReward runs inside the first one's callback, so the finished video must be
    // cleared before its callback runs, or this call would be refused. The second clip then gets
    // its own full second, frames 9 to 16.
    ads->ShowReward(
        "reward", [&](bool) { show("tessmora_prop_coloring", second); }, "tessmora");
    frames(8);
    EXPECT_EQ(ads->showingPlacement(), "tessmora_prop_coloring");
    frames(8);
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(OvixADManagerTest, TheDriverOverridesReadinessAndOutcome) {
    // Without members the command changes nothing and reads back the overrides; null means none is
    // set.
    EXPECT_EQ(command({{"cmd", "ads"}}), (json{{"ready", nullptr}, {"reward", nullptr}}));

    EXPECT_EQ(command({{"cmd", "ads"}, {"ready", false}}), (json{{"ready", false}, {"reward", nullptr}}));
    std::vector<bool> got;
    EXPECT_FALSE(ads->IsRewardReady("reward", "tessmora"));
    show("reward", got);
    frames(1);
    EXPECT_EQ(got, std::vector<bool>{false});

    // Ready during the delay, and a clip played to its end that pays nothing.
    command({{"cmd", "ads"}, {"ready", nullptr}});
    // The refusal above started no delay, so this video can show at once.
    show("reward", got);
    frames(8);
    EXPECT_FALSE(ads->IsRewardReady("reward", "tessmora"));
    // Sent during the delay: ready true beats it, and reward false applies to the next clip that
    // plays out.
    EXPECT_EQ(command({{"cmd", "ads"}, {"ready", true}, {"reward", false}}),
              (json{{"ready", true}, {"reward", false}}));
    EXPECT_TRUE(ads->IsRewardReady("reward", "tessmora"));
    show("reward", got);
    frames(8);
    EXPECT_EQ(got, (std::vector<bool>{false, true, false}));

    // A bad member changes nothing, not even the good one beside it.
    EXPECT_THROW(command({{"cmd", "ads"}, {"ready", false}, {"reward", "yes"}}), std::invalid_argument);
    // Still true from the earlier command, so both members must be checked before either is
    // applied.
    EXPECT_EQ(ads->readyOverride(), std::optional<bool>(true));
    EXPECT_EQ(command({{"cmd", "ads"}, {"ready", nullptr}, {"reward", nullptr}}),
              (json{{"ready", nullptr}, {"reward", nullptr}}));
}

TEST_F(OvixADManagerTest, TheDriverInspectsAndCloses) {
    (*Automation::findCall("OvixADManager.ShowReward"))(json::array({"tessmora_prop_bomb"}));
    frames(2);
    json state = inspect();
    EXPECT_EQ(state["showing"], true);
    EXPECT_EQ(state["placement"], "tessmora_prop_bomb");
    EXPECT_FLOAT_EQ(state["remaining"].get<float>(), 0.75f);
    // This placement is in no delay; the other one's video blocks it.
    EXPECT_EQ(state["ready"]["reward"], false);
    EXPECT_EQ(state["overrides"], (json{{"ready", nullptr}, {"reward", nullptr}}));

    (*Automation::findCall("OvixADManager.CloseReward"))(json::array());
    frames(1);
    state = inspect();
    EXPECT_EQ(state["showing"], false);
    EXPECT_EQ(state["placement"], nullptr);
    EXPECT_EQ(state["last"], (json{{"placement", "tessmora_prop_bomb"}, {"earned", false}}));
    // One frame after the close the 0.5 s are not over: an early close starts the delay just as a
    // full clip does.
    EXPECT_EQ(state["ready"]["tessmora_prop_bomb"], false);
    EXPECT_EQ(state["ready"]["reward"], true);
    EXPECT_EQ((*Automation::findCall("OvixADManager.IsRewardReady"))(json::array({"reward"})), true);

    destroy(ads->gameObject()); // the service ends, as it does with the game
    // From here on `ads` must not be used; the checks below go through Automation instead.
    frames(1);
    EXPECT_EQ(Automation::findCommand("ads"), nullptr);
    EXPECT_EQ(Automation::findInspect("OvixADManager"), nullptr);
}

} // namespace
} // namespace vb
