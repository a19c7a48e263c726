#include "game/coloring/CameraController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Clock.hpp"

#include <algorithm>

namespace vb {

void CameraController::awake() {
    if (!claimInstance(this)) return;
    Automation::addInspect("CameraController", [] {
        return Instance ? Instance->inspectState() : nlohmann::json(nullptr);
    });
}

void CameraController::start() {
    // The game's pace is set once, by the camera that every scene shares.
    if (Clock::hasCurrent()) Clock::current().setTargetFrameRate(kFrameRate);
}

Transform* CameraController::cameraTarget() const {
    if (Transform* t = cameraTransform.get()) return t;
    return transform();
}

void CameraController::setDistance(float d) {
    _distance = d;
    OnCameraChanged.invoke(d);
}

void CameraController::changeCamera(float d) {
    Transform* cam = cameraTarget();
    if (!cam) return;
    cam->setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    cam->setPosition({0.f, 0.f, -d});
}

void CameraController::EnterScene(float d) {
    d = std::clamp(d, minDistance, maxDistance);
    cameraFocusDistance = d;
    // Stopping a glide is clearing its flag; the glide routines check it.
    needFocus = false;
    pushCamera = false;
    setDistance(d);
    changeCamera(d);
}

nlohmann::json CameraController::inspectState() const {
    const Transform* cam = cameraTarget();
    const glm::vec3 p = cam ? cam->position() : glm::vec3(0.f);
    return {{"distance", _distance},
            {"cameraFocusDistance", cameraFocusDistance},
            {"minDistance", minDistance},
            {"maxDistance", maxDistance},
            {"focusSpeed", focusSpeed},
            {"needFocus", needFocus},
            {"pushCamera", pushCamera},
            {"cameraPosition", {p.x, p.y, p.z}}};
}

} // namespace vb
