/*
 * Drives SceneLoad through whole frames of a throw-away engine and checks what happens to the
 * objects its steps make. threeSteps turns a list of weights into steps that each create one
 * object with a Probe, and the Probes write their wake and start calls, in order, to one static
 * log. A test that makes Probes points that log at its own vector first and resets it at the end.
 * Activation is watched from outside, through progress(), isDone() and the Probes' update counts.
 */
#include "engine/runtime/SceneLoad.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vb;

namespace {

// Counts what the frame loop does to it.
class Probe : public Component {
public:
    // awake() and start() use this pointer unchecked, so it must be set before the first Probe is
    // added.
    static inline std::vector<std::string>* log = nullptr;
    void awake() override { log->push_back(gameObject()->name() + ".awake"); }
    void start() override { log->push_back(gameObject()->name() + ".start"); }
    void update() override { ++updates; }
    int updates = 0;
    const char* typeName() const override { return "Probe"; }
};

// Makes as many steps as there are weights. The scene is captured by reference and must outlive
// the steps; the index is copied, since the loop is over when a step runs.
std::vector<SceneLoad::Step> threeSteps(Scene& scene, std::vector<float> weights) {
    std::vector<SceneLoad::Step> steps;
    for (std::size_t i = 0; i < weights.size(); ++i)
        steps.push_back({"step " + std::to_string(i), weights[i], [&scene, i] {
                             scene.createObject("built " + std::to_string(i))->addComponent<Probe>();
                         }});
    return steps;
}

TEST(SceneLoad, BuildsAStepAFrameHeldBackAndReportsTheWeightDone) {
    Engine e = Engine::forTests();
    std::vector<std::string> log;
    Probe::log = &log;
    Scene& scene = e.runtime.scene;
    Probe* live = scene.createObject("loading")->addComponent<Probe>();
    SceneLoad load(e.runtime, threeSteps(scene, {1.f, 3.f, 1.f}));
    EXPECT_FLOAT_EQ(load.progress(), 0.f);
    EXPECT_EQ(load.nextStep(), "step 0");

    // The steps' weights, as a share of 0.9; the objects wake as they are made.
    const float expected[] = {0.18f, 0.72f, 0.9f};
    // The weights add up to 5: 0.9 × 1/5 = 0.18, then 0.9 × 4/5 = 0.72. After the third step
    // progress() returns kReadyProgress itself, with no division.
    for (float want : expected) {
        e.runtime.runFrame();
        EXPECT_FLOAT_EQ(load.progress(), want);
    }
    EXPECT_EQ(load.stepsDone(), 3u);
    // The live object starts in the first frame, after that frame's step.
    EXPECT_EQ(log, (std::vector<std::string>{"loading.awake", "built 0.awake", "loading.start", "built 1.awake",
                                             "built 2.awake"}));
    // Held back: found, never started or updated, out of findActiveByName.
    GameObject* built = scene.find("built 1");
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(Scene::isLive(*built));
    EXPECT_EQ(scene.findActiveByName("built 1"), nullptr);
    EXPECT_EQ(built->getComponent<Probe>()->updates, 0);
    EXPECT_GT(live->updates, 0);

    // Built, it waits for its activation at 0.9.
    for (int i = 0; i < 3; ++i) e.runtime.runFrame();
    EXPECT_FLOAT_EQ(load.progress(), SceneLoad::kReadyProgress);
    EXPECT_FALSE(load.isDone());

    int activated = 0;
    load.onActivated.add([&] { ++activated; });
    load.allowSceneActivation = true;
    e.runtime.runFrame();
    EXPECT_TRUE(load.isDone());
    EXPECT_FLOAT_EQ(load.progress(), 1.f);
    EXPECT_EQ(activated, 1);
    // Let in at the start of the frame: the scene's objects start in it.
    EXPECT_TRUE(Scene::isLive(*built));
    // Exactly one update: the roots are released in onFrameStart, which comes before update in the
    // same frame.
    EXPECT_EQ(built->getComponent<Probe>()->updates, 1);
    EXPECT_EQ(scene.findActiveByName("built 1"), built);
    e.runtime.runFrame();
    EXPECT_EQ(activated, 1);
    // The log vector dies with this test, so the pointer must not outlast it.
    Probe::log = nullptr;
}

TEST(SceneLoad, AnActivationAllowedEarlyWaitsForTheLastStep) {
    Engine e = Engine::forTests();
    std::vector<std::string> log;
    Probe::log = &log;
    SceneLoad load(e.runtime, threeSteps(e.runtime.scene, {1.f, 1.f}));
    // The flag is looked at only in a frame that begins with no step left, so two steps need three
    // frames: two to build, one to activate.
    load.allowSceneActivation = true;
    e.runtime.runFrame();
    EXPECT_FALSE(load.isDone());
    e.runtime.runFrame();
    EXPECT_FALSE(load.isDone()) << "the frame of the last step only builds";
    EXPECT_FLOAT_EQ(load.progress(), SceneLoad::kReadyProgress);
    e.runtime.runFrame();
    EXPECT_TRUE(load.isDone());
    Probe::log = nullptr;
}

TEST(SceneLoad, WithARealClockAFrameRunsStepsUntilItsBudgetIsSpent) {
    // The budget counts only with a real clock; a simulated one runs a single step a frame
    // whatever the budget.
    Engine e = Engine::forTests({.frames = {.simulated = false}});
    std::vector<std::string> log;
    Probe::log = &log;
    // A budget no step can overrun runs every step in the first frame; a
    // spent one runs one step a frame.
    SceneLoad roomy(e.runtime, threeSteps(e.runtime.scene, {1.f, 1.f, 1.f}), {.frameBudget = 60.0});
    // The first step runs before the budget is checked, so even 0.0 gets one step done.
    SceneLoad tight(e.runtime, threeSteps(e.runtime.scene, {1.f, 1.f, 1.f}), {.frameBudget = 0.0});
    e.runtime.runFrame();
    EXPECT_EQ(roomy.stepsDone(), 3u);
    EXPECT_EQ(tight.stepsDone(), 1u);
    Probe::log = nullptr;
}

TEST(SceneLoad, AnEmptyLoadIsReadyAtOnceAndAGivenUpLoadHoldsNothingBack) {
    Engine e = Engine::forTests();
    {
        // With no steps the load counts as finished from the start, and the first frame can
        // activate it.
        SceneLoad empty(e.runtime, {});
        EXPECT_FLOAT_EQ(empty.progress(), SceneLoad::kReadyProgress);
        empty.allowSceneActivation = true;
        e.runtime.runFrame();
        EXPECT_TRUE(empty.isDone());
    }
    {
        // This load goes out of scope without being activated, so its destructor has to lift the
        // hold.
        SceneLoad dropped(e.runtime, {{"hold", 1.f, [&] { EXPECT_TRUE(e.runtime.scene.holdingNewRoots()); }}});
        e.runtime.runFrame();
    }
    EXPECT_FALSE(e.runtime.scene.holdingNewRoots());
    EXPECT_TRUE(Scene::isLive(*e.runtime.scene.createObject("after")));
}

} // namespace
