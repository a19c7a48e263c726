#pragma once
// GestureRecognizer: turns each frame's pointer and wheel events into the
// gestures the game listens to — a finger held, a finger lifted, a one-finger
// drag, a two-finger drag, a pinch and the end of a drag. It knows nothing
// about what the gestures do.
//
//   GestureRecognizer& gestures = *GestureRecognizer::current();   // the Engine's
//   // The engine calls gestures.processFrame(input) every frame, after the UI's turn.
//   gestures.drag.add([this](const Gesture& g) { turn(g.deltaPosition); }, this);
//   gestures.pinch.add([this](const Gesture& g) { zoom(g.deltaPinch / g.fingerDistance); }, this);
//   gestures.removeOwner(this);
//
// Fingers. Every pointer id is a finger: the mouse's left button (id 0), the
// window's right button standing in for two fingers that move together (ids 10
// and 11), real touches (100 and up), the driver's fingers. A finger that goes
// down on a UI element (the EventSystem's hit test at that point) belongs to
// the UI for its whole life: it raises nothing and is not counted.
//
// What is raised in one frame, in this order:
//   1. dragEnd, when the fingers on the screen changed from one to two or
//      back while a drag was going on (the old drag is over).
//   2. Motion. With one finger: `drag`, once it has moved more than
//      dragThreshold() from where it went down (or from where it was when it
//      became the only finger), and then every frame it moves. With two or
//      more (the first two count): `pinch` once their distance has changed by
//      more than the threshold and then every frame it changes, and
//      `twoFingerDrag` once their centre has moved by more than the threshold
//      and then every frame it moves. The first event of each carries all the
//      movement since the gesture began, so nothing is lost to the threshold.
//      Nothing moves in the frame a finger goes down.
//   3. `touchHeld` for every finger on the screen (also one that went down and
//      up within this frame, so the quickest tap is still held once).
//   4. `touchUp` for every finger lifted this frame, then `dragEnd` when the
//      drag or the two-finger gesture it was part of has ended with it.
// Motion comes before holding so that a finger that has just started a drag
// is already a drag when its hold is handled.
//
// Wheel. One step of the mouse wheel (delta 1, away from the user) is a pinch
// that spreads the fingers by kWheelZoomStep of their distance: one notch
// zooms in by 10 %. A step over the UI is the UI's.
//
// Positions are screen pixels, origin bottom left, y up.

#include "engine/core/Event.hpp"
#include "engine/input/PointerEvent.hpp"

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace vb {

class Input;

// One gesture event. Which members mean something depends on the event; the
// others are zero.
struct Gesture {
    int fingerId = -1;              // the finger (touchHeld, touchUp, drag); -1 for the wheel and two-finger events
    glm::vec2 startPosition{0.f};   // where that finger went down
    glm::vec2 position{0.f};        // the finger now; for two fingers (and pinches) their centre
    glm::vec2 deltaPosition{0.f};   // movement since this gesture's previous event (pixels)
    int fingerCount = 0;            // gesture fingers on the screen, those lifted this frame included; 0 for the wheel
    float deltaPinch = 0.f;         // change of the two fingers' distance since the previous pinch event (+: apart)
    float fingerDistance = 0.f;     // the two fingers' distance now
};

class GestureRecognizer {
public:
    // Movement, in units of the 1080 × 1920 reference screen, after which a
    // finger drags and two fingers pinch or pan: 20 units, 2 mm on a phone,
    // 10 pixels in the 540 × 960 window — the same as the UI's own threshold,
    // so a press feels alike on a button and on the model.
    static constexpr float kDragThreshold = 20.f;
    static constexpr glm::vec2 kReferenceScreen{1080.f, 1920.f};
    // One wheel step changes the pinch by this part of the finger distance.
    static constexpr float kWheelZoomStep = 0.1f;
    // The finger distance reported by a wheel pinch (any value works: the game
    // reads the change relative to it).
    static constexpr float kWheelFingerDistance = 200.f;

    GestureRecognizer();
    ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // The running engine's recognizer, or null when no engine runs.
    static GestureRecognizer* current();

    // The screen in pixels; the drag threshold scales by min(w / 1080, h / 1920).
    void setScreenSize(glm::vec2 pixels);
    // The movement in pixels after which a finger drags.
    float dragThreshold() const;

    // Reads this frame's pointer and wheel events and raises the gestures.
    // Called once per frame in the gesture phase, after the EventSystem.
    void processFrame(const Input& input);

    Event<const Gesture&> touchHeld;
    Event<const Gesture&> touchUp;
    Event<const Gesture&> drag;
    Event<const Gesture&> twoFingerDrag;
    Event<const Gesture&> pinch;
    Event<const Gesture&> dragEnd;

    // Removes every handler that `owner` added to any of the six events.
    void removeOwner(const void* owner);
    // Gesture fingers on the screen now.
    int fingerCount() const;

private:
    struct Finger {
        int id = 0;
        std::uint64_t order = 0;      // going-down order; the first two make the pair
        glm::vec2 start{0.f};         // where it went down
        glm::vec2 pos{0.f};           // now
        glm::vec2 previous{0.f};      // at the end of the previous frame
        glm::vec2 anchor{0.f};        // where its drag is measured from
        bool ui = false;              // it went down on the UI
        bool downThisFrame = false;
        bool lifted = false;          // went up this frame
        bool dragging = false;
    };
    enum class Mode { None, One, Two };

    Finger* find(int id);
    void apply(const PointerEvent& e);
    void wheel(const WheelEvent& e);
    std::vector<Finger*> gestureFingers();
    Gesture fingerGesture(const Finger& f, int count) const;
    // One or two fingers: the motion events of this frame.
    void moveOne(Finger& f, int count);
    void moveTwo(Finger& a, Finger& b, int count);
    void endDrag(int count);

    std::vector<Finger> fingers_;
    std::uint64_t nextOrder_ = 0;
    float scale_ = 1.f;
    Mode mode_ = Mode::None;
    bool dragActive_ = false;     // a drag or a two-finger gesture has raised events and not ended
    int pairA_ = -1, pairB_ = -1; // the pair's finger ids
    glm::vec2 pairStartCentre_{0.f}, pairCentre_{0.f};
    float pairStartDistance_ = 0.f, pairDistance_ = 0.f;
    bool pinching_ = false, panning_ = false;
};

} // namespace vb
