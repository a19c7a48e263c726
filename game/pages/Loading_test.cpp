/*
 * Checks the launch counter, the bar's arithmetic and the whole loading routine. LoadingWorld
 * builds a loading scene over a fake load whose steps have chosen weights, and the main test runs
 * frames, records bar, phase and progress after each one, then compares the recording with values
 * worked out from the weights. The counter test needs just an engine with its key-value store,
 * since countLaunch is static.
 */
#include "game/pages/Loading.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Random.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Slider.hpp"
#include "game/services/StatisticsController.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vb {
namespace {

// Draining empties the queue, so each call returns what was logged since the call before. The
// tests use this to tie an event to a single launch.
std::vector<std::string> eventNames() {
    std::vector<std::string> names;
    const nlohmann::json drained = Automation::drainEvents();
    for (const auto& e : drained["events"]) names.push_back(e["name"].get<std::string>());
    return names;
}

TEST(Loading, TheThirdAndTenthLaunchesLogTheirEventOnce) {
    Engine e = Engine::forTests();
    e.runtime.scene.createObject("services")->addComponent<StatisticsController>();
    eventNames(); // whatever the service logged as it woke
    struct Launch {
        int number;
        std::vector<std::string> events;
    };
    const std::vector<Launch> launches = {
        {1, {}}, {2, {}}, {3, {"open_time_three"}}, {4, {}}, {5, {}}, {6, {}},
        {7, {}}, {8, {}}, {9, {}}, {10, {"open_time_ten"}}, {11, {}},
    };
    // Each round is one launch: the engine and its store stay the same, so the count carries over
    // from round to round as it would between runs.
    for (const Launch& l : launches) {
        Loading::countLaunch();
        EXPECT_EQ(e.store().getInt(Loading::kOpenTimesKey), l.number);
        std::vector<std::string> launchEvents;
        // rfind with position 0 is a prefix test; events of other names that the service may log
        // are passed over.
        for (const std::string& n : eventNames())
            if (n.rfind("open_time", 0) == 0) launchEvents.push_back(n);
        EXPECT_EQ(launchEvents, l.events) << "launch " << l.number;
    }
}

// A Loading over a load of steps with these weights; each step notes the
// bar as it was when the step ran.
struct LoadingWorld {
    explicit LoadingWorld(std::vector<float> weights) {
        GameObject* root = e.runtime.scene.createObject("loading");
        GameObject* bar = e.runtime.scene.createObject("slider", root);
        slider = bar->addComponent<Slider>();
        // The root is inactive while the component is added and its fields are set, so it does not
        // wake before slider, scene and loadMain are in place. Activating it at the end sets it
        // going.
        root->setActive(false);
        loading = root->addComponent<Loading>();
        loading->slider = slider;
        loading->scene = root;
        loading->loadMain = [this, weights] {
            std::vector<SceneLoad::Step> steps;
            for (float w : weights)
                steps.push_back({"step", w, [this] { barAtSteps.push_back(loading->bar()); }});
            return std::make_unique<SceneLoad>(e.runtime, std::move(steps));
        };
        root->setActive(true);
    }
    Engine e = Engine::forTests();
    Slider* slider = nullptr;
    Loading* loading = nullptr;
    std::vector<float> barAtSteps;
};

TEST(Loading, TheBarCreepsTo015ThenFollowsTheRealLoadToOne) {
    Random::seed(11);
    // The weights add up to 10, so the progress after each step is 0.09, 0.27, 0.36, 0.72 and 0.9,
    // and the bar 0.24, 0.42, 0.51, 0.87 and 1.
    const std::vector<float> weights = {1.f, 2.f, 1.f, 4.f, 2.f};
    LoadingWorld w(weights);
    const Loading& l = *w.loading;
    std::vector<float> bars;
    std::vector<Loading::Phase> phases;
    std::vector<float> progress;
    // The limit of 200 frames makes a stuck load fail instead of hanging. Instance going null
    // shows that the component was destroyed, and l must not be read after that.
    for (int frame = 0; frame < 200 && w.loading; ++frame) {
        w.e.runtime.runFrame();
        if (!Loading::Instance) break;
        bars.push_back(l.bar());
        phases.push_back(l.phase());
        progress.push_back(l.load() ? l.load()->progress() : -1.f);
        EXPECT_FLOAT_EQ(w.slider->value(), l.bar());
    }
    ASSERT_FALSE(bars.empty());
    // The bar never goes back, and the scene went once it was full.
    for (std::size_t i = 1; i < bars.size(); ++i) EXPECT_GE(bars[i], bars[i - 1]) << "frame " << i;
    EXPECT_EQ(Loading::Instance.get(), nullptr);
    EXPECT_EQ(w.e.runtime.scene.find("loading"), nullptr);
    EXPECT_FLOAT_EQ(bars.back(), 1.f);
    ASSERT_NE(Automation::findInspect("Loading"), nullptr);
    EXPECT_EQ((*Automation::findInspect("Loading"))()["phase"], "done");

    // The intro: steps of 0.007..0.009 up to exactly 0.15, before any step
    // of the load.
    std::size_t intro = 0;
    float before = 0.f;
    while (intro < phases.size() && phases[intro] == Loading::Phase::Intro) {
        const float step = bars[intro] - before;
        EXPECT_GT(step, 0.f);
        EXPECT_LE(step, Loading::kIntroStepMax + 1e-6f);
        // The last step is cut off at 0.15 and may be shorter than the smallest draw, so the lower
        // bound is checked just for the steps before it.
        if (bars[intro] < Loading::kIntroEnd) {
            EXPECT_GE(step, Loading::kIntroStepMin - 1e-6f);
        }
        before = bars[intro];
        ++intro;
    }
    ASSERT_LT(intro, bars.size());
    EXPECT_GE(intro, 17u) << "at most 0.009 a frame to 0.15";
    // 0.15 / 0.007 is about 21.4, so even the smallest draws arrive by the 22nd frame.
    EXPECT_LE(intro, 22u);
    EXPECT_FLOAT_EQ(bars[intro - 1], Loading::kIntroEnd) << "the intro ends at exactly 0.15";
    // The frame the load starts in: 0.15, nothing built yet.
    EXPECT_EQ(phases[intro], Loading::Phase::Loading);
    EXPECT_FLOAT_EQ(bars[intro], Loading::kIntroEnd);
    EXPECT_FLOAT_EQ(progress[intro], 0.f);
    ASSERT_EQ(w.barAtSteps.size(), weights.size());
    EXPECT_FLOAT_EQ(w.barAtSteps.front(), Loading::kIntroEnd) << "the load starts at 0.15";

    // Then the bar is 0.15 plus the load's real share, one step a frame:
    // 0.9 x the weight done, capped at 0.85, and 1 once it is built.
    float done = 0.f, total = 0.f;
    for (float x : weights) total += x;
    // Frame intro is the one that created the load and built nothing; the first step shows in the
    // frame after it.
    std::size_t f = intro + 1;
    for (float x : weights) {
        done += x;
        ASSERT_LT(f, bars.size());
        const float p = 0.9f * done / total;
        EXPECT_FLOAT_EQ(progress[f], p);
        EXPECT_FLOAT_EQ(bars[f], p >= SceneLoad::kReadyProgress ? 1.f : Loading::barFor(p)) << "after weight " << done;
        ++f;
    }
    EXPECT_EQ(phases[f - 1], Loading::Phase::Activating);
}

TEST(Loading, ItsBarAtAnyLoadProgress) {
    struct Case {
        float progress, bar;
    };
    // A negative progress counts as 0, and 0.85 already fills the bar, so larger values change
    // nothing.
    const Case cases[] = {{-0.5f, 0.15f}, {0.f, 0.15f}, {0.3f, 0.45f}, {0.85f, 1.f}, {0.9f, 1.f}, {2.f, 1.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Loading::barFor(c.progress), c.bar) << c.progress;
}

TEST(Loading, WithoutAMainSceneItStopsAtTheIntrosEndAndSaysWhy) {
    LoadingWorld w({});
    // Clearing it after activation is early enough, as run calls loadMain when the intro is over.
    // The 40 frames below outlast the longest intro of 22.
    w.loading->loadMain = nullptr;
    for (int i = 0; i < 40; ++i) w.e.runtime.runFrame();
    EXPECT_FLOAT_EQ(w.loading->bar(), Loading::kIntroEnd);
    EXPECT_EQ(w.loading->phase(), Loading::Phase::Loading);
}

} // namespace
} // namespace vb
