/*
 * Tracks the main camera and converts between world, viewport and screen coordinates. The forward
 * conversions apply viewMatrix() and then projectionMatrix(); screenPointToRay() inverts the same
 * product, so a change to either matrix affects both directions.
 */
#include "engine/render/Camera.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/Transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace vb {

namespace {
Ref<Camera> gMain;
}

Camera* Camera::main() { return gMain.get(); }

void Camera::awake() {
    if (!gMain) gMain = this;
}

void Camera::onDestroy() {
    // No other living camera takes over: main() is null until another one awakes.
    if (gMain.get() == this) gMain = nullptr;
}

glm::mat4 Camera::viewMatrix() const {
    // The inverse of the camera's placement without scale: view space has the
    // camera at the origin looking along +z.
    const Transform* t = transform();
    const glm::mat4 placement = glm::translate(glm::mat4(1.f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::inverse(placement);
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClip, farClip);
}

glm::vec3 Camera::worldToViewportPoint(glm::vec3 world) const {
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix() * view;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    return {(ndc.x + 1.f) * 0.5f, (ndc.y + 1.f) * 0.5f, view.z};
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    const glm::vec3 v = worldToViewportPoint(world);
    return {v.x * pixelSize_.x, v.y * pixelSize_.y, v.z};
}

Ray Camera::screenPointToRay(glm::vec2 pixel) const {
    // Pixels to -1..1: with 540 x 960, pixel (270, 480) gives (0, 0), the centre.
    const glm::vec2 ndc = pixel / pixelSize_ * 2.f - 1.f;
    const glm::mat4 inv = glm::inverse(projectionMatrix() * viewMatrix());
    // Depth -1 is the near plane and 1 the far one, so the ray starts on the near plane, not at
    // the camera's position.
    glm::vec4 nearP = inv * glm::vec4(ndc, -1.f, 1.f);
    glm::vec4 farP = inv * glm::vec4(ndc, 1.f, 1.f);
    nearP /= nearP.w;
    farP /= farP.w;
    return {glm::vec3(nearP), glm::normalize(glm::vec3(farP - nearP))};
}

} // namespace vb
