/*
 * Moves queued pointer events, wheel events and file paths into the current frame, updates the map
 * of fingers that are down, and hands each file path to the listeners.
 */
#include "engine/input/Input.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Current.hpp"

namespace vb {

Input::Input() = default;
Input::~Input() = default;

Input& Input::current() {
    Input* in = Current<Input>::get();
    VB_ASSERT(in && "no Input: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *in;
}

void Input::beginFrame() {
    frame_.clear();
    frame_.swap(queued_);
    frameWheel_.clear();
    frameWheel_.swap(queuedWheel_);
    // Move is stored like Down, so an id with no Down before it also enters the map.
    for (const PointerEvent& e : frame_) {
        if (e.phase == PointerEvent::Phase::Up)
            down_.erase(e.id);
        else
            down_[e.id] = e.pos;
    }
    // Taken first: a listener may queue another file, which waits a frame.
    std::vector<std::string> files;
    files.swap(queuedFiles_);
    for (const std::string& f : files) fileDropped.invoke(f);
}

} // namespace vb
