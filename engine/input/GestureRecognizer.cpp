/*
 * Turns each frame's pointer and wheel events into touch, drag, pinch and drag-end events.
 * processFrame drives it: it updates the finger list, picks a one- or two-finger mode from the
 * fingers that did not land on the UI, sends motion, then held and up events, and finally drops
 * lifted fingers. The finger list, the mode and the points motion is measured from last between
 * frames. A finger drag or pinch starts once it passes a threshold scaled to the screen; a wheel
 * turn pinches at once.
 */
#include "engine/input/GestureRecognizer.hpp"

#include "engine/core/Current.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/UiHitTest.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

// Index:
//   --- Current recognizer ---
//   --- Fingers ---        pointer events, the UI's fingers
//   --- One frame ---      motion, holding, lifting, drag ends

namespace vb {

// --- Current recognizer ---

namespace {
// The UI makes the same hit test for the press at this point, so the order
// the two run in within the gesture phase does not matter.
bool overUi(glm::vec2 screen) {
    return UiHitTest::landsOnUi(screen);
}
} // namespace

GestureRecognizer::GestureRecognizer() = default;

GestureRecognizer::~GestureRecognizer() = default;

GestureRecognizer* GestureRecognizer::current() { return Current<GestureRecognizer>::get(); }

void GestureRecognizer::setScreenSize(glm::vec2 pixels) {
    // The tighter side of the screen sets the scale. A screen with a zero side falls back to 1, so
    // the drag threshold does not shrink to zero.
    const float s = std::min(pixels.x / kReferenceScreen.x, pixels.y / kReferenceScreen.y);
    scale_ = s > 0.f ? s : 1.f;
}

float GestureRecognizer::dragThreshold() const { return kDragThreshold * scale_; }

// An event left out of this list would keep its handlers after their owner asked to be removed.
void GestureRecognizer::removeOwner(const void* owner) {
    for (Event<const Gesture&>* e : {&touchHeld, &touchUp, &drag, &twoFingerDrag, &pinch, &dragEnd})
        e->removeOwner(owner);
}

int GestureRecognizer::fingerCount() const {
    return static_cast<int>(std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.ui; }));
}

// --- Fingers ---

GestureRecognizer::Finger* GestureRecognizer::find(int id) {
    for (Finger& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void GestureRecognizer::apply(const PointerEvent& e) {
    switch (e.phase) {
    case PointerEvent::Phase::Down: {
        // A down for a finger still held means its up was lost: it starts over.
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; }),
                       fingers_.end());
        Finger f;
        f.id = e.id;
        // A rising number records the order of the presses, which gestureFingers sorts by.
        f.order = nextOrder_++;
        f.start = f.pos = f.previous = f.anchor = e.pos;
        // Decided once, at the press: a finger that slides off the UI still belongs to the UI, and
        // one that slides onto it keeps its gesture.
        f.ui = overUi(e.pos);
        f.downThisFrame = true;
        fingers_.push_back(f);
        break;
    }
    case PointerEvent::Phase::Move:
        if (Finger* f = find(e.id); f && !f->lifted) f->pos = e.pos;
        break;
    case PointerEvent::Phase::Up:
        if (Finger* f = find(e.id); f && !f->lifted) {
            f->pos = e.pos; // an up away from the last move still moves
            // The finger stays in the list until the end of processFrame, so its last motion and
            // its touchUp can still be sent.
            f->lifted = true;
        }
        break;
    }
}

// The pointers lead into fingers_ and hold only until that vector changes. The two oldest presses
// come first and form the pair.
std::vector<GestureRecognizer::Finger*> GestureRecognizer::gestureFingers() {
    std::vector<Finger*> out;
    for (Finger& f : fingers_)
        if (!f.ui) out.push_back(&f);
    std::sort(out.begin(), out.end(), [](const Finger* a, const Finger* b) { return a->order < b->order; });
    return out;
}

Gesture GestureRecognizer::fingerGesture(const Finger& f, int count) const {
    Gesture g;
    g.fingerId = f.id;
    g.startPosition = f.start;
    g.position = f.pos;
    g.deltaPosition = f.pos - f.previous;
    g.fingerCount = count;
    return g;
}

void GestureRecognizer::wheel(const WheelEvent& e) {
    if (e.delta == 0.f || overUi(e.pos)) return;
    Gesture g;
    g.startPosition = g.position = e.pos;
    g.fingerDistance = kWheelFingerDistance;
    // deltaPinch / fingerDistance comes to delta * kWheelZoomStep. dragActive_ is left alone, so a
    // wheel turn alone brings no dragEnd.
    g.deltaPinch = e.delta * kWheelZoomStep * kWheelFingerDistance;
    pinch(g);
}

// --- One frame ---

void GestureRecognizer::processFrame(const Input& input) {
    for (const PointerEvent& e : input.pointerEvents()) apply(e);

    const std::vector<Finger*> fs = gestureFingers();
    const int count = static_cast<int>(fs.size());
    const Mode mode = count == 0 ? Mode::None : count == 1 ? Mode::One : Mode::Two;
    // The pair can change while the count stays at two: if finger 1 of the pair 1, 2 goes down
    // again, it sorts behind 2 and the pair reads 2, 1.
    const bool newPair = mode == Mode::Two && (mode_ != Mode::Two || fs[0]->id != pairA_ || fs[1]->id != pairB_);

    // A changed set of fingers ends the drag that was going on and starts the
    // new gesture from where the fingers were at the end of the last frame.
    if (mode != mode_ || newPair) {
        if (dragActive_) endDrag(count);
        if (mode == Mode::One) {
            fs[0]->anchor = fs[0]->previous;
            fs[0]->dragging = false;
        } else if (mode == Mode::Two) {
            pairA_ = fs[0]->id;
            pairB_ = fs[1]->id;
            pairStartCentre_ = pairCentre_ = (fs[0]->previous + fs[1]->previous) * 0.5f;
            pairStartDistance_ = pairDistance_ = glm::distance(fs[0]->previous, fs[1]->previous);
            pinching_ = panning_ = false;
        }
        mode_ = mode;
    }

    if (mode == Mode::One) moveOne(*fs[0], count);
    if (mode == Mode::Two) moveTwo(*fs[0], *fs[1], count);
    for (const WheelEvent& e : input.wheelEvents()) wheel(e);

    // A finger that lands and lifts within one frame still gets a touchHeld before its touchUp.
    for (const Finger* f : fs)
        if (!f->lifted || f->downThisFrame) touchHeld(fingerGesture(*f, count));
    for (const Finger* f : fs)
        if (f->lifted) touchUp(fingerGesture(*f, count));
    // A third finger that lifts does not end the gesture of the other two.
    const bool gestureLifted =
        (mode == Mode::One && fs[0]->lifted) || (mode == Mode::Two && (fs[0]->lifted || fs[1]->lifted));
    if (gestureLifted) {
        // count still includes the fingers lifted in this frame.
        if (dragActive_) endDrag(count);
        // The fingers left on the screen start afresh next frame.
        mode_ = Mode::None;
    }

    // This must follow the sends above, because erasing invalidates the pointers in fs.
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.lifted; }),
                   fingers_.end());
    for (Finger& f : fingers_) {
        f.previous = f.pos;
        f.downThisFrame = false;
    }
}

void GestureRecognizer::moveOne(Finger& f, int count) {
    // Motion within the landing frame is not lost: the anchor stays at the press, so the next
    // frame measures it too.
    if (f.downThisFrame) return;
    if (!f.dragging) {
        // With a threshold of 10, a finger 12 from the anchor starts the drag and reports all 12;
        // after that a move of 1 is reported as well.
        if (glm::distance(f.pos, f.anchor) <= dragThreshold()) return;
        f.dragging = true;
        dragActive_ = true;
        Gesture g = fingerGesture(f, count);
        g.deltaPosition = f.pos - f.anchor; // the whole way since the press
        drag(g);
        return;
    }
    if (f.pos != f.previous) drag(fingerGesture(f, count));
}

// Pinching and panning have separate thresholds, so either can start alone and both can be sent in
// one frame.
void GestureRecognizer::moveTwo(Finger& a, Finger& b, int count) {
    if (a.downThisFrame || b.downThisFrame) {
        // Nothing moves in the frame a finger lands: measure from here.
        pairStartCentre_ = pairCentre_ = (a.pos + b.pos) * 0.5f;
        pairStartDistance_ = pairDistance_ = glm::distance(a.pos, b.pos);
        return;
    }
    const glm::vec2 centre = (a.pos + b.pos) * 0.5f;
    const float distance = glm::distance(a.pos, b.pos);
    Gesture g;
    g.position = g.startPosition = centre;
    g.fingerCount = count;
    g.fingerDistance = distance;

    // With a start distance of 100 and a threshold of 10, 105 sends nothing, 112 sends +12, and
    // 115 in the next frame sends +3.
    if (!pinching_ && std::abs(distance - pairStartDistance_) > dragThreshold()) {
        pinching_ = dragActive_ = true;
        g.deltaPinch = distance - pairStartDistance_;
        pinch(g);
    } else if (pinching_ && distance != pairDistance_) {
        g.deltaPinch = distance - pairDistance_;
        pinch(g);
    }
    // The same g is reused for the pan, which must not carry the pinch amount.
    g.deltaPinch = 0.f;
    if (!panning_ && glm::distance(centre, pairStartCentre_) > dragThreshold()) {
        panning_ = dragActive_ = true;
        g.deltaPosition = centre - pairStartCentre_;
        twoFingerDrag(g);
    } else if (panning_ && centre != pairCentre_) {
        g.deltaPosition = centre - pairCentre_;
        twoFingerDrag(g);
    }
    // Stored even below the thresholds; the pairStart values keep the origin until a gesture
    // begins.
    pairCentre_ = centre;
    pairDistance_ = distance;
}

// Pinch, pan and one-finger drag share dragActive_, so a pinch and a pan going on together end
// with a single dragEnd.
void GestureRecognizer::endDrag(int count) {
    dragActive_ = false;
    Gesture g;
    g.fingerCount = count;
    dragEnd(g);
}

} // namespace vb
