/*
 * Keeps scaleRatio in step with the Canvas on the same object. awake subscribes to the canvas's
 * size event and refreshes once; refresh drops repeats of a known size, so listeners hear only
 * real changes.
 */
#include "game/pages/CanvasScreenAutoFix.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Canvas.hpp"

#include <nlohmann/json.hpp>

namespace vb {

float CanvasScreenAutoFix::ratioFor(glm::vec2 screenPixels) {
    if (screenPixels == glm::vec2(DEPEND_W, DEPEND_H)) return 1.f;
    return Canvas::scaleFor(screenPixels);
}

void CanvasScreenAutoFix::awake() {
    if (!instance) instance = this;
    Canvas* canvas = gameObject()->getComponent<Canvas>();
    if (!canvas) {
        Log::error("CanvasScreenAutoFix on '{}' has no canvas to follow", gameObject()->name());
        return;
    }
    // The second argument names the owner, so that onDestroy can drop this listener through
    // removeOwner; the lambda itself holds a raw this.
    canvas->onScreenSizeChanged.add([this](glm::vec2) { refresh(); }, this);
    refresh();
}

void CanvasScreenAutoFix::onDestroy() {
    if (instance.get() == this) instance = nullptr;
    if (Canvas* canvas = gameObject()->getComponent<Canvas>()) canvas->onScreenSizeChanged.removeOwner(this);
}

void CanvasScreenAutoFix::refresh() {
    const Canvas* canvas = gameObject()->getComponent<Canvas>();
    if (!canvas || canvas->screenSize() == screen_) return;
    // Size and ratio are stored before the event is raised, so a listener reads the new values.
    screen_ = canvas->screenSize();
    scaleRatio = ratioFor(screen_);
    onScreenChanged();
}

void CanvasScreenAutoFix::inspect(nlohmann::json& out) const {
    Component::inspect(out);
    out["scaleRatio"] = scaleRatio;
    out["screenSize"] = {screen_.x, screen_.y};
}

} // namespace vb
