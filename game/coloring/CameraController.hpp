#pragma once
// CameraController: the one camera-distance controller. The camera never
// turns: it sits on the negative z axis at `distance` from the origin and
// looks along +z; the player turns, pans and zooms the model instead. Every
// change of the distance is announced on OnCameraChanged (the tiles of the
// layer being coloured follow it).
//
//   CameraController::Instance->EnterScene(shape.cameraData->distance);
//   CameraController::Instance->OnCameraChanged.add([this](float d) { OnCameraDistanceChanged(d); }, this);
//
// What is here is entering a scene at a distance and the distance with its
// event. The elastic zoom (ScaleWithCamera), the spring-backs (touchUpJump),
// the push-in on a tap and the focus glide arrive with the touch input; their
// flags and settings are already the controller's fields.
//
// Driver: `inspect` "CameraController" (distance, focus distance, limits).

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class Transform;

class CameraController : public Component, public SingleInstance<CameraController> {
public:
    static constexpr int kFrameRate = 48;

    // Upper and lower bounds of entry and focus distances.
    float maxDistance = 250.f;
    float minDistance = 50.f;
    // Target of the focus glide; a tap pushes in only at or beyond it.
    float cameraFocusDistance = 120.f;
    float focusSpeed = 10.f;
    // Raised with the new distance every time the distance is set.
    Event<float> OnCameraChanged;
    // The camera the controller moves; this object's transform when unset.
    Ref<Transform> cameraTransform;

    // The current camera distance.
    float distance() const { return _distance; }
    // Stores it and raises OnCameraChanged (the camera is not moved).
    void setDistance(float d);

    // Enters a scene: the distance clamped into [minDistance, maxDistance]
    // becomes the focus distance, the focus glide and the push-in stop, the
    // distance is set (raising the change) and the camera is placed at
    // (0, 0, -distance) without rotation. Running spring-backs are not stopped.
    void EnterScene(float distance);
    // Places the camera at (0, 0, -distance) without rotation.
    void changeCamera(float distance);

    // The glide flags: true while the focus glide (NeedFocus) or the push-in
    // (PushCamera) is wanted. EnterScene clears both.
    bool NeedFocus() const { return needFocus; }
    bool PushCamera() const { return pushCamera; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "CameraController"; }

protected:
    void awake() override;
    void start() override;

private:
    Transform* cameraTarget() const;

    float _distance = 50.f;
    bool needFocus = false;
    bool pushCamera = false;
};

} // namespace vb
