#pragma once
// CameraController: the one camera-distance controller, shared by the
// colouring scene, the story page and the home page. The camera never turns:
// it sits on the negative z axis at `distance` from the origin and looks
// along +z; the player turns, pans and zooms the model instead. Every change
// of the distance is announced on OnCameraChanged (the tiles of the layer
// being coloured follow it).
//
//   CameraController::Instance->EnterScene(shape.cameraData->distance);
//   CameraController::Instance->OnCameraChanged.add([this](float d) { OnCameraDistanceChanged(d); }, this);
//   cam->ScaleWithCamera(-pinchChange / fingerDistance);   // a pinch: spreading comes closer
//   cam->touchUpJump();                                    // the fingers lifted: back into range
//   cam->OnTouchUp();                                      // a tap: push in when far
//
// Zoom is elastic: beyond 200 and below 60 each step counts for less (no
// growth at all at 300, no shrinking at 40), and lifting the fingers springs
// the camera back to 200 or 60. A tap at or beyond the focus distance pushes
// the camera in to minDistance + 10. The focus glide takes it to a chosen
// distance. The four glides are routines of this component, one frame step
// each, scaled by the frame time; who stops which:
//
//   operation         push-in   focus glide   far spring-back     near spring-back
//   ScaleWithCamera   stops     stops         stops               stops
//   touchUpJump       stops     stops         stops, may restart  stops, may restart
//   OnTouchUp (push)  restarts  stops         stops               stops
//   FocusCamera       stops     restarts      -                   -
//   StopFocus         -         stops         -                   -
//   EnterScene        stops     stops         -                   -
//   MoveTo            stops     stops         stops               stops
//
// The push-in and the focus glide also end by themselves on a frame in which
// the player is turning the model (PixelBuilderManager::ModelRotating); their
// flag then stays set until an operation clears it.
//
// Driver: `inspect` "CameraController" (every field and which glides run);
// `call` "CameraController.EnterScene" [distance], ".ScaleWithCamera" [d],
// ".touchUpJump", ".OnTouchUp", ".FocusCamera" [distance, speed].

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class Transform;

class CameraController : public Component, public SingleInstance<CameraController> {
public:
    static constexpr int kFrameRate = 48;
    // The comfortable range the spring-backs return to.
    static constexpr float kFarLimit = 200.f;
    static constexpr float kNearLimit = 60.f;

    // Upper and lower bounds of entry and focus distances.
    float maxDistance = 250.f;
    float minDistance = 50.f;
    // Target of the focus glide; a tap pushes in only at or beyond it.
    float cameraFocusDistance = 120.f;
    // Rate factor of the focus glide.
    float focusSpeed = 10.f;
    // Raised with the new distance every time the distance is set.
    Event<float> OnCameraChanged;
    // The camera the controller moves; this object's transform when unset.
    Ref<Transform> cameraTransform;
    // The running glides; each is empty while its routine is not running.
    RoutineHandle pushingCor, focusingCor, jumpMax_cor, jumpMin_cor;

    // The current camera distance.
    float distance() const { return _distance; }
    // Stores it and raises OnCameraChanged (the camera is not moved).
    void setDistance(float d);

    // Enters a scene: the distance clamped into [minDistance, maxDistance]
    // becomes the focus distance, the focus glide and the push-in stop, the
    // distance is set (raising the change) and the camera is placed at
    // (0, 0, -distance) without rotation. Running spring-backs go on.
    void EnterScene(float distance);
    // Zooms by a relative amount of the distance (positive: away); see the
    // class comment for the stiffness beyond 200 and below 60. Nothing clamps
    // the result. Stops every glide.
    void ScaleWithCamera(float deltaDistancePercent);
    // A tap: at or beyond the focus distance, pushes the camera in.
    void OnTouchUp();
    // The fingers lifted after a zoom: springs back to 200 from beyond it, or
    // to 60 from below it.
    void touchUpJump();
    // Glides to a distance clamped into [minDistance, maxDistance], which
    // becomes the focus distance.
    void FocusCamera(float distance, int speed);
    void StopFocus();
    // Places the camera at (0, 0, -distance) without rotation.
    void changeCamera(float distance);
    // One step of a glide run by someone else (the find glide): stops every
    // glide of this controller, sets the distance (raising the change) and
    // places the camera there. Nothing clamps it.
    void MoveTo(float distance);

    // The glide flags. Setting NeedFocus true (re)starts the focus glide,
    // false stops it; setting PushCamera true stops the far spring-back and
    // (re)starts the push-in, false stops the push-in.
    bool NeedFocus() const { return needFocus; }
    void NeedFocus(bool on);
    bool PushCamera() const { return pushCamera; }
    void PushCamera(bool on);

    nlohmann::json inspectState() const;
    static void registerAutomation();
    const char* typeName() const override { return "CameraController"; }

protected:
    void awake() override;
    void start() override;

private:
    Transform* cameraTarget() const;
    // Whether the player is turning the model (the glides give way).
    static bool modelRotating();
    static float frameTime();
    void stopPush();
    void stopFar();
    void stopNear();
    Routine pushing();
    Routine focusing();
    // The spring-back toward `target`; `handle` is its own handle.
    Routine springBack(float target, RoutineHandle CameraController::*handle);

    float _distance = 50.f;
    bool needFocus = false;
    bool pushCamera = false;
};

} // namespace vb
