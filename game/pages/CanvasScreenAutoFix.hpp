#pragma once
// CanvasScreenAutoFix: the main canvas's scale, for the layouts that are
// worked out in canvas units (the bottom bar). The canvas scales itself by
// the one rule it owns (Canvas::scaleFor: min(width / 1080, height / 1920));
// this keeps that ratio at hand and follows the window when it is resized.
// On a 1080 × 1920 screen the ratio is 1 and the canvas is left as it is.
// onScreenChanged is raised as soon as the canvas is given another screen,
// after the ratio has followed, so layouts in canvas units follow before
// the frame is drawn.
//
//   float W = screenWidth / CanvasScreenAutoFix::instance->scaleRatio;   // canvas units
//
// The first one made becomes `instance`.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"

#include <glm/glm.hpp>

namespace vb {

class Canvas;

class CanvasScreenAutoFix : public Component {
public:
    static inline Ref<CanvasScreenAutoFix> instance;
    static constexpr float DEPEND_W = 1080.f;
    static constexpr float DEPEND_H = 1920.f;

    float scaleRatio = 1.f;
    Event<> onScreenChanged;

    // The ratio for a screen in pixels: 1 on the reference screen, else the
    // canvas's rule.
    static float ratioFor(glm::vec2 screenPixels);
    // The screen the ratio was last worked out for.
    glm::vec2 screenSize() const { return screen_; }

    const char* typeName() const override { return "CanvasScreenAutoFix"; }
    void inspect(nlohmann::json& out) const override;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void refresh();
    glm::vec2 screen_{0.f};
};

} // namespace vb
