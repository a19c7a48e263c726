#include "engine/runtime/SceneLoad.hpp"

#include <utility>

namespace vb {

SceneLoad::SceneLoad(Runtime& runtime, std::vector<Step> steps) : SceneLoad(runtime, std::move(steps), Options{}) {}

SceneLoad::SceneLoad(Runtime& runtime, std::vector<Step> steps, Options options)
    : rt_(runtime), steps_(std::move(steps)), options_(options) {
    for (const Step& s : steps_) weightTotal_ += s.weight > 0.f ? s.weight : 0.f;
    hook_ = rt_.onFrameStart.add([this] { frame(); }, this);
}

SceneLoad::~SceneLoad() {
    rt_.onFrameStart.remove(hook_);
    // A load given up halfway leaves nothing held back.
    if (!activated_) rt_.scene.holdNewRoots(false);
}

float SceneLoad::progress() const {
    if (activated_) return 1.f;
    if (next_ >= steps_.size() || weightTotal_ <= 0.f) return next_ >= steps_.size() ? kReadyProgress : 0.f;
    return kReadyProgress * weightDone_ / weightTotal_;
}

void SceneLoad::runStep() {
    Step& s = steps_[next_];
    const double started = rt_.clock.realtimeSinceStartup();
    rt_.scene.holdNewRoots(true);
    if (s.run) s.run();
    rt_.scene.holdNewRoots(false);
    stepSeconds_.push_back(rt_.clock.simulated() ? 0.0 : rt_.clock.realtimeSinceStartup() - started);
    weightDone_ += s.weight > 0.f ? s.weight : 0.f;
    ++next_;
}

void SceneLoad::frame() {
    if (activated_) return;
    if (next_ < steps_.size()) {
        // This frame's share: one step with a simulated clock, else steps
        // until the budget is spent.
        ++buildFrames_;
        runStep();
        if (!rt_.clock.simulated())
            while (next_ < steps_.size() && rt_.clock.realFrameElapsed() < options_.frameBudget) runStep();
        return; // activation waits for a frame after the last step
    }
    if (allowSceneActivation) activate();
}

void SceneLoad::activate() {
    activated_ = true;
    rt_.scene.releaseHeld();
    rt_.onFrameStart.remove(hook_);
    onActivated();
}

} // namespace vb
