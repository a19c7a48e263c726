#pragma once
// Loading: the loading scene's controller. It counts the game's launches and
// fills the progress bar while the main scene is built behind it, then lets
// the main scene in and takes the loading scene away.
//
//   auto* l = loadingRoot->addComponent<Loading>();
//   l->slider = bar;
//   l->loadMain = [&] { return std::make_unique<SceneLoad>(rt, mainSceneSteps(scene)); };
//
// Its routine, started with the scene:
//  1. The launch count: n = "opentimes" (0 when unset) is stored as n + 1;
//     the third launch (n = 2) logs "open_time_three", the tenth (n = 9)
//     "open_time_ten", both without parameters.
//  2. The bar starts at 0. Each frame while it is below 0.15 a step r is
//     drawn from 0.007..0.009; when bar + r reaches 0.15 the bar is 0.15,
//     otherwise it grows by a second, independent draw from the same range
//     (stopping at 0.15: the bar never runs back).
//  3. At 0.15 the main scene's load starts (loadMain), its activation held.
//  4. Each frame: bar = 0.15 + min(max(p, 0), 0.85), p the load's progress
//     (SceneLoad: 0.9 once every step is built); at 0.9 the bar is 1 and
//     the load may activate. Once the main scene runs, the loading scene's
//     root (`scene`) is destroyed.
//
// Driver: `inspect` "Loading" (bar, phase, launches, the load's steps; after
// the loading scene has gone, {"phase": "done", "bar": 1}).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/runtime/SceneLoad.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace vb {

class GameObject;
class Slider;

class Loading : public Component, public SingleInstance<Loading> {
public:
    static constexpr const char* kOpenTimesKey = "opentimes";
    static constexpr float kIntroEnd = 0.15f;
    static constexpr float kIntroStepMin = 0.007f;
    static constexpr float kIntroStepMax = 0.009f;
    static constexpr float kLoadShare = 0.85f;

    enum class Phase { Starting, Intro, Loading, Activating, Done };
    static const char* name(Phase p);

    Ref<Slider> slider;
    // The loading scene's root, destroyed once the main scene runs.
    Ref<GameObject> scene;
    // Starts the main scene's load, its activation held.
    std::function<std::unique_ptr<SceneLoad>()> loadMain;

    // Step 1 of the routine: counts this launch and logs its event.
    static void countLaunch();
    // The bar of phase 4 for a load progress p.
    static float barFor(float loadProgress);

    float bar() const { return bar_; }
    Phase phase() const { return phase_; }
    const SceneLoad* load() const { return load_.get(); }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "Loading"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    Routine run();
    void setBar(float v);
    void logBuildTimes() const;

    float bar_ = 0.f;
    Phase phase_ = Phase::Starting;
    std::unique_ptr<SceneLoad> load_;
};

} // namespace vb
