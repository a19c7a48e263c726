/*
 * Holds one viewing distance and keeps a camera on the z axis at minus that distance. Direct
 * operations set the distance at once, while the glides are coroutines that close part of the
 * remaining gap every frame. All of them write the same _distance, so an operation stops the
 * glides that would fight it before it sets a value or starts another. A glide ends by settling on
 * its target, or early when its handle is stopped; push and focus also watch a flag and the
 * model's rotation. Automation calls drive the same operations and answer with the resulting
 * state.
 */
#include "game/coloring/CameraController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/Clock.hpp"
#include "engine/routine/Awaitables.hpp"
#include "game/coloring/PixelBuilderManager.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Index:
//   --- Single instance ---
//   --- Distance and placement ---
//   --- Operations ---     zoom, tap, spring-back, focus, entering
//   --- Glides ---         the four routines
//   --- Driver ---

namespace vb {

namespace {

// The clamp on t means a long frame can't overshoot: a factor of 5 and a frame of 0.3 s give 1.5,
// which lands exactly on b.
float lerp(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.f, 1.f);
}

// Stopping a routine: stop it if it runs and forget its handle.
void stopRoutine(RoutineHandle& h) {
    h.stop();
    h = RoutineHandle();
}

} // namespace

// --- Single instance ---

void CameraController::awake() {
    // An object that fails to claim the instance registers nothing.
    if (!claimInstance(this)) return;
    registerAutomation();
}

void CameraController::start() {
    // The game's pace is set once, by the camera that every scene shares.
    if (Clock::hasCurrent()) Clock::current().setTargetFrameRate(kFrameRate);
}

// --- Distance and placement ---

Transform* CameraController::cameraTarget() const {
    if (Transform* t = cameraTransform.get()) return t;
    return transform();
}

// Stores the distance and tells the listeners, but moves no transform; callers place the camera
// separately.
void CameraController::setDistance(float d) {
    _distance = d;
    OnCameraChanged.invoke(d);
}

// Also resets the local rotation to identity, which the pinch in ScaleWithCamera leaves alone.
void CameraController::changeCamera(float d) {
    Transform* cam = cameraTarget();
    if (!cam) return;
    cam->setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    cam->setPosition({0.f, 0.f, -d});
}

bool CameraController::modelRotating() {
    const PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    return game && game->ModelRotating();
}

// Without a clock the step is zero, so a glide makes no headway.
float CameraController::frameTime() {
    return Clock::hasCurrent() ? Clock::current().deltaTime() : 0.f;
}

// --- Operations ---

void CameraController::stopPush() {
    pushCamera = false;
    stopRoutine(pushingCor);
}

void CameraController::stopFar() { stopRoutine(jumpMax_cor); }

void CameraController::stopNear() { stopRoutine(jumpMin_cor); }

void CameraController::StopFocus() {
    needFocus = false;
    stopRoutine(focusingCor);
}

// Any earlier focus is stopped first, so two never run together. The flag must be up before the
// routine starts, since focusing returns as soon as it finds it down.
void CameraController::NeedFocus(bool on) {
    StopFocus();
    if (!on) return;
    needFocus = true;
    focusingCor = startRoutine(this, focusing());
}

// Stops the far spring-back and any earlier push itself; the near spring-back and the focus are
// left to the caller, as OnTouchUp does.
void CameraController::PushCamera(bool on) {
    if (!on) {
        stopPush();
        return;
    }
    stopFar();
    stopRoutine(pushingCor);
    pushCamera = true;
    pushingCor = startRoutine(this, pushing());
}

// Scales the distance by a relative step, positive d moving away. The result is not clamped to
// minDistance or maxDistance; touchUpJump is what pulls it back inside the limits.
void CameraController::ScaleWithCamera(float d) {
    stopFar();
    stopNear();
    StopFocus();
    stopPush();
    focusSpeed = 10.f;
    // For d = 0.1 at 250, if that is past kFarLimit, the factor is 1 + 0.1 * 50 / 100 = 1.05,
    // giving 262.5. For d = -0.1 at 45, if that is under kNearLimit, it is 1 - 5 * 0.1 / 20 =
    // 0.975, giving 43.875.
    float D = _distance;
    // Stiffer the further out of the comfortable range: no growth at 300, no
    // shrinking at 40.
    if (d > 0.f)
        D = D > kFarLimit ? D * (1.f + d * (300.f - D) / 100.f) : D * (1.f + d);
    else
        D = D < kNearLimit ? D * (1.f + (D - 40.f) * d / 20.f) : D * (1.f + d);
    setDistance(D);
    if (Transform* cam = cameraTarget()) cam->setPosition({0.f, 0.f, -D});
}

// Pushes when the distance is beyond the focus distance or within 0.1 of it. With a focus distance
// of 100, 150 and 99.95 push, while 99 leaves everything running as it was.
void CameraController::OnTouchUp() {
    const float D = _distance;
    if (D > cameraFocusDistance || std::abs(D - cameraFocusDistance) <= 0.1f) {
        stopNear();
        StopFocus();
        PushCamera(true);
    }
}

// Starts at most one spring, and none between the limits. The handle's member pointer goes along
// so the routine can clear the right one when it settles.
void CameraController::touchUpJump() {
    stopPush();
    StopFocus();
    stopFar();
    stopNear();
    if (_distance > kFarLimit)
        jumpMax_cor = startRoutine(this, springBack(kFarLimit, &CameraController::jumpMax_cor));
    else if (_distance < kNearLimit)
        jumpMin_cor = startRoutine(this, springBack(kNearLimit, &CameraController::jumpMin_cor));
}

void CameraController::FocusCamera(float d, int speed) {
    cameraFocusDistance = std::clamp(d, minDistance, maxDistance);
    focusSpeed = static_cast<float>(speed);
    NeedFocus(true);
}

// Takes d as given, without clamping, and leaves cameraFocusDistance unchanged.
void CameraController::MoveTo(float d) {
    stopFar();
    stopNear();
    StopFocus();
    stopPush();
    setDistance(d);
    changeCamera(d);
}

// The clamped distance also becomes the focus distance, so an OnTouchUp straight afterwards starts
// a push.
void CameraController::EnterScene(float d) {
    d = std::clamp(d, minDistance, maxDistance);
    cameraFocusDistance = d;
    StopFocus();
    stopPush();
    setDistance(d);
    changeCamera(d);
}

// --- Glides ---

Routine CameraController::pushing() {
    for (;;) {
        // Leaving here skips the closing steps below, so the distance stays where it is and
        // minDistance keeps its value.
        if (!pushCamera || modelRotating()) co_return;
        const float target = minDistance + 10.f;
        if (std::abs(_distance - target) <= 0.1f) break;
        const float dt = frameTime();
        focusSpeed = std::clamp(focusSpeed - 8.f * dt, 0.1f, 10.f);
        // Covers 5 * dt of what remains: a 0.02 s frame closes 10 percent, so 160 heading for 60
        // becomes 150. The steps shrink with the gap, hence the 0.1 tolerance above.
        const float D = lerp(_distance, target, 5.f * dt);
        setDistance(D);
        changeCamera(D);
        co_await nextFrame();
    }
    // Has to come before minDistance becomes 50 below. Starting from a minDistance of 30, this
    // push ends at 40, and a later one heads for 60.
    setDistance(minDistance + 10.f);
    pushCamera = false;
    // The handle is forgotten, not stopped, because this routine is the one still running.
    pushingCor = RoutineHandle();
    minDistance = 50.f;
    focusSpeed = 10.f;
}

// Stops a push first, as both would write the distance. The focus distance is read again every
// frame, so a changed target is followed; once within 0.01 of it, D takes the target exactly and
// the loop ends.
Routine CameraController::focusing() {
    stopPush();
    focusSpeed = 10.f;
    for (;;) {
        if (!needFocus || modelRotating()) co_return;
        const float F = cameraFocusDistance;
        const float D = std::abs(_distance - F) > 0.01f ? lerp(_distance, F, frameTime() * focusSpeed) : F;
        setDistance(D);
        changeCamera(D);
        if (std::abs(D - F) < 0.01f) break;
        co_await nextFrame();
    }
    needFocus = false;
    focusingCor = RoutineHandle();
    setDistance(cameraFocusDistance);
}

// One routine serves both limits. It has no flag and ignores model rotation, so until it settles,
// stopping its handle is the way to end it.
Routine CameraController::springBack(float target, RoutineHandle CameraController::*handle) {
    // Quick at first, then steady: 7, 6, then 5 times the frame time.
    for (int n = 1;; ++n) {
        if (std::abs(_distance - target) < 0.1f) break;
        const float D = lerp(_distance, target, frameTime() * static_cast<float>(std::clamp(8 - n, 5, 8)));
        setDistance(D);
        changeCamera(D);
        co_await nextFrame();
    }
    setDistance(target);
    this->*handle = RoutineHandle();
}

// --- Driver ---

nlohmann::json CameraController::inspectState() const {
    const Transform* cam = cameraTarget();
    const glm::vec3 p = cam ? cam->position() : glm::vec3(0.f);
    return {{"_distance", _distance},
            {"distance", _distance},
            {"maxDistance", maxDistance},
            {"minDistance", minDistance},
            {"cameraFocusDistance", cameraFocusDistance},
            {"needFocus", needFocus},
            {"focusSpeed", focusSpeed},
            {"pushCamera", pushCamera},
            {"pushingCor", pushingCor.running()},
            {"focusingCor", focusingCor.running()},
            {"jumpMax_cor", jumpMax_cor.running()},
            {"jumpMin_cor", jumpMin_cor.running()},
            {"cameraPosition", {p.x, p.y, p.z}}};
}

void CameraController::registerAutomation() {
    using json = nlohmann::json;
    // Looks the instance up at call time instead of capturing this, so a registered call holds no
    // pointer to a controller that may be gone.
    auto instance = []() -> CameraController& {
        CameraController* c = Instance.get();
        if (!c) throw std::runtime_error("there is no camera controller");
        return *c;
    };
    // Answers null without a controller, where the calls below throw.
    Automation::addInspect("CameraController", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("CameraController.EnterScene", [instance](const json& args) {
        CameraController& c = instance();
        c.EnterScene(Automation::floatArg(args, 0));
        return c.inspectState();
    });
    Automation::addCall("CameraController.ScaleWithCamera", [instance](const json& args) {
        CameraController& c = instance();
        c.ScaleWithCamera(Automation::floatArg(args, 0));
        return c.inspectState();
    });
    Automation::addCall("CameraController.touchUpJump", [instance](const json&) {
        CameraController& c = instance();
        c.touchUpJump();
        return c.inspectState();
    });
    Automation::addCall("CameraController.OnTouchUp", [instance](const json&) {
        CameraController& c = instance();
        c.OnTouchUp();
        return c.inspectState();
    });
    Automation::addCall("CameraController.FocusCamera", [instance](const json& args) {
        CameraController& c = instance();
        // The speed is optional and defaults to 10.
        c.FocusCamera(Automation::floatArg(args, 0), args.size() > 1 ? Automation::intArg(args, 1) : 10);
        return c.inspectState();
    });
}

} // namespace vb
