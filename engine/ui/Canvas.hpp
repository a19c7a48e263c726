#pragma once
// Canvas: the root of a UI tree. Its rectangle is the screen in reference
// units: the canvas scale factor is min(width / 1080, height / 1920), so the
// 1080 × 1920 reference layout fits the screen and the longer side extends.
//
//   GameObject* ui = scene.createObject<RectTransform>("canvas");
//   auto* canvas = ui->addComponent<Canvas>();
//   canvas->setScreenSize({540, 960});                // scale 0.5
//   glm::vec2 px = canvas->rootToScreen(button->rootRect().center());

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"

#include <glm/glm.hpp>

namespace vb {

class RectTransform;

class Canvas : public Component {
public:
    static constexpr glm::vec2 kReferenceSize{1080.f, 1920.f};

    // Screen pixels; resizes the canvas rectangle.
    void setScreenSize(glm::vec2 pixels);
    // Raised by setScreenSize when the size changes (argument: the new size
    // in pixels), at once: what is laid out for the screen's shape follows
    // before the frame is drawn.
    Event<glm::vec2> onScreenSizeChanged;
    glm::vec2 screenSize() const { return screen_; }
    float scaleFactor() const;
    // The one scaling rule: min(width / 1080, height / 1920) of a screen in
    // pixels (exactly 1 on the reference screen).
    static float scaleFor(glm::vec2 screenPixels);
    // A point of the canvas's own space (origin at its centre) to screen pixels
    // (origin bottom left), and back.
    glm::vec2 rootToScreen(glm::vec2 p) const;
    glm::vec2 screenToRoot(glm::vec2 px) const;
    RectTransform* rectTransform() const;

    // Draw order among canvases: higher draws on top.
    int sortingOrder = 0;
    // On a canvas below another UI element: its tree draws at sortingOrder
    // among the root canvases rather than in its place (UiOrder). The screen
    // size and scale stay the root canvas's: a nested canvas never resizes
    // its own rectangle.
    bool overrideSorting = false;

    void awake() override;
    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Canvas"; }

private:
    glm::vec2 screen_{540.f, 960.f};
};

} // namespace vb
