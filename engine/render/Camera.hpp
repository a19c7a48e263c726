#pragma once
// Camera: a perspective camera looking along its transform's +z (left-handed,
// y up). It projects world points to screen pixels (origin bottom left) and
// casts rays through screen points; the renderer draws with its matrices.
//
//   Camera* cam = camObj->addComponent<Camera>();
//   cam->setPixelSize({540, 960});
//   glm::vec3 s = cam->worldToScreenPoint(cell);   // s.z: distance in front
//   Ray r = cam->screenPointToRay({270, 480});

#include "engine/core/Component.hpp"

#include <glm/glm.hpp>

namespace vb {

struct Ray {
    glm::vec3 origin;
    glm::vec3 direction; // unit length
    glm::vec3 at(float t) const { return origin + direction * t; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.f; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    glm::vec4 backgroundColor{0.f, 0.f, 0.f, 1.f};
    // A backdrop that runs from backgroundColor at the bottom of the view to
    // backgroundTop at its top, behind everything drawn (off: a plain clear).
    bool backgroundGradient = false;
    glm::vec4 backgroundTop{0.f, 0.f, 0.f, 1.f};

    // The size of the screen (or render target) in pixels.
    void setPixelSize(glm::vec2 size) { pixelSize_ = glm::max(size, glm::vec2(1.f)); }
    glm::vec2 pixelSize() const { return pixelSize_; }
    float aspect() const { return pixelSize_.x / pixelSize_.y; }

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

    // Pixels (x, y) and the depth in front of the camera (z, world units).
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    // Viewport coordinates: (0, 0) bottom left to (1, 1) top right, and depth.
    glm::vec3 worldToViewportPoint(glm::vec3 world) const;
    // The ray from the camera through a screen pixel.
    Ray screenPointToRay(glm::vec2 pixel) const;

    // The camera that draws the 3D scene (the first one made, until destroyed).
    static Camera* main();

    void awake() override;
    void onDestroy() override;
    const char* typeName() const override { return "Camera"; }

private:
    glm::vec2 pixelSize_{540.f, 960.f};
};

} // namespace vb
