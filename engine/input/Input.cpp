#include "engine/input/Input.hpp"

#include "engine/core/Assert.hpp"

namespace vb {

namespace {
Input* gCurrent = nullptr;
}

Input::Input() : previous_(gCurrent) { gCurrent = this; }
Input::~Input() {
    if (gCurrent == this) gCurrent = previous_;
}

Input& Input::current() {
    VB_ASSERT(gCurrent && "no Input: the frame loop (Runtime) makes one");
    return *gCurrent;
}

void Input::beginFrame() {
    frame_.clear();
    frame_.swap(queued_);
    frameWheel_.clear();
    frameWheel_.swap(queuedWheel_);
    for (const PointerEvent& e : frame_) {
        if (e.phase == PointerEvent::Phase::Up)
            down_.erase(e.id);
        else
            down_[e.id] = e.pos;
    }
}

} // namespace vb
