#pragma once
// Input: the pointer and wheel events of this frame and the fingers that are
// down. The platform (SDL window, or the automation driver) queues events at
// any time; the frame loop moves the queue into the frame in its input phase,
// where the gesture layer and UI read it.
//
// Files. A file dropped on the window (or handed in by the driver) is queued
// the same way; in the input phase each becomes a fileDropped signal for
// whoever takes files (the game imports models from them). The path is the
// platform's as given: listeners only ever read it.
//
//   Input::current().fileDropped.add([](const std::string& path) { importer.start(path); });

#include "engine/core/Event.hpp"
#include "engine/input/PointerEvent.hpp"

#include <map>
#include <string>
#include <vector>

namespace vb {

class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The running engine's input.
    static Input& current();

    void queue(const PointerEvent& e) { queued_.push_back(e); }
    void queue(const WheelEvent& e) { queuedWheel_.push_back(e); }
    void queueDroppedFile(std::string path) { queuedFiles_.push_back(std::move(path)); }

    // Raised in the input phase, once per dropped file, in the order they came.
    Event<const std::string&> fileDropped;

    // Input phase: the queued events become this frame's events.
    void beginFrame();

    const std::vector<PointerEvent>& pointerEvents() const { return frame_; }
    const std::vector<WheelEvent>& wheelEvents() const { return frameWheel_; }
    // Fingers down after this frame's events, by id.
    const std::map<int, glm::vec2>& pointersDown() const { return down_; }

private:
    std::vector<PointerEvent> queued_, frame_;
    std::vector<WheelEvent> queuedWheel_, frameWheel_;
    std::vector<std::string> queuedFiles_;
    std::map<int, glm::vec2> down_;
};

} // namespace vb
