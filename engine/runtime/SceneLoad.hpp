#pragma once
// SceneLoad: a scene built in steps across frames behind a loading screen,
// with its activation held back, as a scene loads in the background.
//
//   auto load = std::make_unique<SceneLoad>(engine.runtime, mainSceneSteps(scene));
//   // each frame: bar = 0.15 + std::min(std::max(load->progress(), 0.f), 0.85f);
//   if (load->progress() >= SceneLoad::kReadyProgress) load->allowSceneActivation = true;
//   if (load->isDone()) ...                       // the scene runs
//
// Every frame, at its start, the load runs its next steps: for up to
// `frameBudget` real seconds of work, at least one step; with a simulated
// clock, where a frame takes no time, exactly one step a frame. While a step
// runs, the scene holds new roots back (Scene::holdNewRoots): what it builds
// wakes, but neither starts nor updates, nor is drawn, until the load
// activates it.
//
// progress() is the share of the steps' weight done, times kReadyProgress
// (0.9), while steps are left; kReadyProgress once all have run and the
// activation waits; 1 once activated. Activation (releasing the held roots,
// then onActivated) happens at the start of the first frame after the last
// step in which allowSceneActivation is set; the scene's objects start in
// that same frame's update.

#include "engine/core/Event.hpp"
#include "engine/runtime/Runtime.hpp"

#include <functional>
#include <string>
#include <vector>

namespace vb {

class SceneLoad {
public:
    struct Step {
        std::string name;
        // Its share of the load, for progress(): about what it costs.
        float weight = 1.f;
        std::function<void()> run;
    };
    struct Options {
        // Real seconds of steps a frame may run (the first step always runs).
        double frameBudget = 0.010;
    };

    static constexpr float kReadyProgress = 0.9f;

    SceneLoad(Runtime& runtime, std::vector<Step> steps);
    SceneLoad(Runtime& runtime, std::vector<Step> steps, Options options);
    ~SceneLoad();
    SceneLoad(const SceneLoad&) = delete;
    SceneLoad& operator=(const SceneLoad&) = delete;

    float progress() const;
    bool isDone() const { return activated_; }
    // Steps run so far, and of how many.
    std::size_t stepsDone() const { return next_; }
    std::size_t stepCount() const { return steps_.size(); }
    std::vector<std::string> stepNames() const {
        std::vector<std::string> names;
        for (const Step& s : steps_) names.push_back(s.name);
        return names;
    }
    // The step to run next ("" when all have run).
    std::string nextStep() const { return next_ < steps_.size() ? steps_[next_].name : std::string(); }

    // Real seconds each step took, in step order (0 with a simulated clock),
    // and the frames the steps were spread over.
    const std::vector<double>& stepSeconds() const { return stepSeconds_; }
    int buildFrames() const { return buildFrames_; }

    // Held back until set; may be set at any time, before the steps end too.
    bool allowSceneActivation = false;
    // Raised once, when the scene is let in.
    Event<> onActivated;

private:
    void frame();
    void runStep();
    void activate();

    Runtime& rt_;
    std::vector<Step> steps_;
    Options options_;
    std::size_t next_ = 0;
    float weightDone_ = 0.f, weightTotal_ = 0.f;
    bool activated_ = false;
    std::vector<double> stepSeconds_;
    int buildFrames_ = 0;
    Event<>::Handle hook_{};
};

} // namespace vb
