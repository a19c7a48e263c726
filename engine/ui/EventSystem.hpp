#pragma once
// EventSystem: turns this frame's pointer events into UI actions. A press is
// hit-tested against the raycast targets of every canvas in reverse drawing
// order (the topmost wins; graphics that are disabled, inactive, not raycast
// targets, or outside a scroll view's viewport are passed over, while a fully
// transparent one still catches: that is how invisible blockers are made). Down and up
// on the same button clicks it. A press that moves more than kDragThreshold
// reference units becomes a drag: when a scroll view is at or above the
// pressed element, the drag scrolls it (the content follows the finger from
// where it touched) and the press clicks nothing. The wheel scrolls the
// scroll view under the mouse. A button is pressed (Button::pressed) while a
// finger that went down on it is over it and has not become a scroll.
//
// One lives on the UI (SingleInstance). The Engine runs it in the gesture
// phase, before the gesture layer, which leaves touches that started on the UI
// to the UI:
//
//   if (EventSystem::Instance) EventSystem::Instance->processFrame();   // Engine, each frame
//   ...
//   if (EventSystem::Instance && EventSystem::Instance->pointerOverUi(e.id)) continue;   // gestures
//
// The driver taps a button through the same path:
//
//   if (auto p = EventSystem::screenCenterOf(*button->gameObject())) { queue down at *p, a frame, up }

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/input/PointerEvent.hpp"
#include "engine/input/UiHitTest.hpp"

#include <glm/glm.hpp>

#include <map>
#include <vector>
#include <optional>

namespace vb {

class Button;
class Canvas;
class GameObject;
class Graphic;
class ScrollRect;

class EventSystem : public Component, public SingleInstance<EventSystem>, public UiHitTest {
public:
    // Movement of a press, in reference units, after which it is a drag
    // (10 pixels on the 540 × 960 window).
    static constexpr float kDragThreshold = 20.f;
    // Reference units a scroll view moves for one wheel step.
    static constexpr float kWheelStep = 120.f;

    // Handles every pointer and wheel event of this frame (Input::current()),
    // in order. Does nothing while this component is not active and enabled.
    void processFrame();
    void handle(const PointerEvent& e);
    void handle(const WheelEvent& e);

    // Whether the latest touch with this id (down now, or ended, also this
    // frame) started on a UI element. The gesture layer leaves it alone then.
    bool pointerOverUi(int pointerId) const;
    bool isPointerOverGameObject(int pointerId) const { return pointerOverUi(pointerId); }
    // Whether a press at this screen point would land on the UI.
    bool isOverUi(glm::vec2 screen) const { return raycast(screen) != nullptr; }

    // The topmost raycast target at a screen point (pixels, origin bottom left).
    Graphic* raycast(glm::vec2 screen) const;
    // The button a tap at this point would click: the nearest enabled Button
    // at or above the topmost target (nullptr: none, or covered by another element).
    Button* buttonAt(glm::vec2 screen) const;

    // The screen point at the centre of the part of this UI element that is on
    // screen and not clipped away by a scroll viewport; nullopt when it is not
    // UI, has no canvas, or none of it shows. Needs no EventSystem.
    static std::optional<glm::vec2> screenCenterOf(const GameObject& obj);

    // The gesture layer's question: a press here lands on the UI while this
    // system is active and enabled.
    bool pressLandsOnUi(glm::vec2 screen) const override { return isActiveAndEnabled() && isOverUi(screen); }

    void awake() override;
    void onDisable() override;
    void onDestroy() override;
    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "EventSystem"; }

private:
    struct Press {
        Ref<Button> button;
        Ref<ScrollRect> scroll;
        Ref<Canvas> canvas;
        glm::vec2 downPos{0.f};
        glm::vec2 lastPos{0.f};
        bool down = false;
        bool dragging = false;
        bool overUi = false;
    };
    void move(Press& p, glm::vec2 pos);
    // Marks the buttons that fingers hold now pressed, and no other.
    void updatePressed();
    std::map<int, Press> presses_;
    std::vector<Ref<Button>> pressed_;
};

} // namespace vb
