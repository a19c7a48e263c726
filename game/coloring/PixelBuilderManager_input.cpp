// PixelBuilderManager: the touch handlers. A finger held on a tile of the
// selected number colours it, and every further one it slides over; a finger
// that starts anywhere else and slides turns and tilts the model instead; two
// fingers pan and pinch; a tap far out pushes the camera in; lifting a pinch
// springs the camera back into range.
//
// Index:
//   --- Touch held ---    the cell under the finger, colouring, haptics, the prop cursor
//   --- Drags ---         turning, panning, pinching, the end of a drag
//   --- Touch up ---
//   --- Focus button ---
//   --- Cells on screen --- where a tap on a cell lands, for the driver

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/model/CameraData.hpp"
#include "game/model/Point.hpp"
#include "game/model/Shape.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vb {

namespace {

float frameTime() {
    return Clock::hasCurrent() ? Clock::current().deltaTime() : 0.f;
}

} // namespace

// --- Touch held ---

ShapeDescription PixelBuilderManager::cellUnder(glm::vec2 screen) {
    const Camera* cam = Camera::main();
    const Transform* parent = refs_.shapes.get();
    if (!cam || !parent) return {};
    rayWalk_.sync(session_.cells(), session_.currfilledLayers());
    const auto hit = rayWalk_.cast(cam->screenPointToRay(screen), *parent, kRayLength);
    return hit ? hit->cell : ShapeDescription();
}

bool PixelBuilderManager::pickedStillExists() const {
    // Cells end together when the model is left (the store's generation moves on).
    return session_.cells().contains(currPickedObject_);
}

void PixelBuilderManager::placeCursor(glm::vec2 screen) {
    GameObject* cursor = refs_.prop_Using.get();
    const Camera* cam = Camera::main();
    if (!cursor || !cam) return;
    // The point under the finger at the camera's distance in front of it,
    // brought forward to the cursor's own depth.
    const Transform* eye = cam->transform();
    const float depth = CameraController::Instance ? CameraController::Instance->distance() : -eye->position().z;
    const Ray ray = cam->screenPointToRay(screen);
    const glm::vec3 forward = eye->forward();
    const float along = glm::dot(ray.direction, forward);
    if (along <= 0.f) return;
    glm::vec3 p = ray.at((depth - glm::dot(ray.origin - eye->position(), forward)) / along);
    p.z = kCursorZ;
    cursor->transform()->setPosition(p);
    cursor->setActive(true);
}

void PixelBuilderManager::hideCursor() {
    if (GameObject* cursor = refs_.prop_Using.get(); cursor && cursor->activeSelf()) cursor->setActive(false);
}

void PixelBuilderManager::OnTouchDown(const Gesture& gesture) {
    if (modelRotating_ || onMoving_ || onPinching_) return;
    if (session_.propClicked_Coloring())
        placeCursor(gesture.position);
    else
        hideCursor();
    const ShapeDescription cell = cellUnder(gesture.position);
    if (!cell) return;
    // The finger has reached the model: one knock per touch.
    if (!currTouchVibrate_) {
        Haptics::play(HapticKind::MediumImpact);
        currTouchVibrate_ = true;
    }
    if (cell.isFilled()) return;
    if (session_.propClicked_Coloring()) {
        colorOneCube(cell);
    } else if (session_.propClicked_Bomb()) {
        session_.propClicked_Bomb(false);
        bombPropUse(cell);
        if (PixelBuilderModel::PropTutorFinished_Bomb())
            if (PlayPanel* panel = refs_.playPanel.get()) panel->RefreshBombPropStatus();
    } else if (cell.number() != session_.currSelectColorNumber()) {
        // A tick for each other tile the finger slides onto that it cannot colour.
        if (pickedStillExists() && currPickedObject_ != cell) Haptics::play(HapticKind::Selection);
    } else {
        colorOneCube(cell);
    }
    currPickedObject_ = cell;
}

// --- Drags ---

void PixelBuilderManager::OnDrag(const Gesture& gesture) {
    // A touch that has coloured keeps colouring; it never turns the model.
    if (isColoring_ || success_ || gesture.fingerCount > 1) return;
    hideCursor();
    stopFindGlide();
    modelRotating_ = true;
    isColoring_ = false;
    const glm::vec2 d = gesture.deltaPosition;
    if (Transform* pivot = refs_.rotateFlage.get()) {
        // Up by 5 pixels lowers the tilt by a degree, within 10..70.
        const float e = pivot->localEulerAngles().x;
        const float pitch = std::clamp(360.f - (d.y / kPixelsPerDegree + e), kPitchMin, kPitchMax);
        pivot->setLocalEulerAngles({-pitch, 0.f, 0.f});
    }
    if (Transform* turn = refs_.shapeParentTrans.get()) turn->rotate({0.f, -d.x / kPixelsPerDegree, 0.f}, Space::Self);
    if (session_.finished()) return;
    // While turning, the model glides so the layer being coloured stays level
    // with the pivot and centred on it.
    const float t = std::clamp(kGlideRate * frameTime(), 0.f, 1.f);
    if (Transform* turn = refs_.shapeParentTrans.get())
        turn->setLocalPosition(glm::mix(turn->localPosition(), glm::vec3(0.f, -static_cast<float>(session_.CurrLayerIndex()), 0.f), t));
    if (Transform* centre = refs_.shapes.get()) centre->setLocalPosition(glm::mix(centre->localPosition(), modelMiddlePoint_, t));
}

void PixelBuilderManager::on2FingerDrag(const Gesture& gesture) {
    onPinching_ = false;
    onMoving_ = true;
    stopFindGlide();
    if (Transform* pivot = refs_.rotateFlage.get())
        pivot->setPosition(pivot->position() + glm::vec3(gesture.deltaPosition / kPixelsPerUnit, 0.f));
}

void PixelBuilderManager::OnPinch(const Gesture& gesture) {
    // A wheel step is a whole pinch with no finger left on the screen: it must
    // not keep the next touch from colouring.
    onPinching_ = gesture.fingerCount > 0;
    onMoving_ = false;
    // Two fingers on one spot have no distance to compare the change with.
    if (gesture.fingerDistance <= 0.f) return;
    stopFindGlide();
    if (CameraController* cam = CameraController::Instance.get())
        cam->ScaleWithCamera(-(gesture.deltaPinch / gesture.fingerDistance));
}

void PixelBuilderManager::MoveStop(const Gesture&) {
    modelRotating_ = false;
    isColoring_ = false;
}

// --- Touch up ---

void PixelBuilderManager::OnTouchUp(const Gesture& gesture) {
    currTouchVibrate_ = false;
    onPinching_ = false;
    onMoving_ = false;
    modelRotating_ = false;
    hideCursor();
    if (success_ || isColoring_) {
        isColoring_ = false;
        return;
    }
    isColoring_ = false;
    CameraController* cam = CameraController::Instance.get();
    if (!cam) return;
    if (glm::distance(gesture.position, gesture.startPosition) <= kTapRadius)
        cam->OnTouchUp();
    else if (gesture.fingerCount >= 2)
        cam->touchUpJump();
}

// --- Focus button ---

void PixelBuilderManager::OnFocusCameraClick() {
    MusicController::PlayMusicByName("button");
    stopFindGlide();
    const Shape* shape = record();
    const CameraData view = shape && shape->cameraData ? *shape->cameraData : CameraData{};
    tween(refs_.rotateFlage.get()).localRotateTo({-view.rx, 0.f, 0.f}, kFocusTurn);
    tween(refs_.rotateFlage.get()).moveTo(session_.finished() ? modelInitialPos() : glm::vec3(0.f, 1.f, 0.f), kFocusTurn);
    tween(refs_.shapeParentTrans.get()).localRotateTo({0.f, -view.ry, 0.f}, kFocusTurn);
    tween(refs_.shapes.get()).localMoveTo(modelMiddlePoint_, kFocusTurn);
    if (CameraController* cam = CameraController::Instance.get())
        cam->FocusCamera(static_cast<float>(view.distance), 10);
}

// --- Cells on screen ---

namespace {

// Points of a cell under `shapes`, most telling first: the middle of a tile,
// or of a cube's top, then spread over the tile or the cube's faces.
std::vector<glm::vec3> samplePoints(const ShapeDescription& cell) {
    constexpr std::array<float, 5> spread{0.f, -0.35f, 0.35f, -0.175f, 0.175f};
    const glm::vec3 base = cell.pos();
    std::vector<glm::vec3> out;
    auto face = [&](glm::vec3 centre, glm::vec3 u, glm::vec3 v) {
        for (float a : spread)
            for (float b : spread) out.push_back(centre + u * a + v * b);
    };
    if (!cell.isFilled()) {
        face(base, {1, 0, 0}, {0, 0, 1});
        return out;
    }
    const glm::vec3 mid = base + glm::vec3(0.f, 0.5f, 0.f);
    face(mid + glm::vec3(0, 0.5f, 0), {1, 0, 0}, {0, 0, 1});
    face(mid + glm::vec3(0, 0, -0.5f), {1, 0, 0}, {0, 1, 0});
    face(mid + glm::vec3(-0.5f, 0, 0), {0, 0, 1}, {0, 1, 0});
    face(mid + glm::vec3(0.5f, 0, 0), {0, 0, 1}, {0, 1, 0});
    face(mid + glm::vec3(0, 0, 0.5f), {1, 0, 0}, {0, 1, 0});
    face(mid + glm::vec3(0, -0.5f, 0), {1, 0, 0}, {0, 0, 1});
    return out;
}

} // namespace

std::optional<glm::vec2> PixelBuilderManager::cellScreenPoint(int x, int y, int z, std::string& error) {
    const Camera* cam = Camera::main();
    const Transform* parent = refs_.shapes.get();
    if (!cam || !parent) {
        error = "there is no camera or no model rig";
        return std::nullopt;
    }
    const Layers& built = session_.currfilledLayers();
    if (y < 0 || static_cast<std::size_t>(y) >= built.size()) {
        error = fmt::format("layer {} is not built", y);
        return std::nullopt;
    }
    const ShapeDescription target = session_.cellAt(x, y, z);
    if (!target) {
        error = fmt::format("no cell is built at ({}, {}, {})", x, y, z);
        return std::nullopt;
    }
    const glm::vec2 screen = cam->pixelSize();
    bool shows = false;
    for (const glm::vec3& local : samplePoints(target)) {
        const glm::vec3 s = cam->worldToScreenPoint(parent->transformPoint(local));
        if (s.z <= cam->nearClip || s.x < 0.f || s.y < 0.f || s.x >= screen.x || s.y >= screen.y) continue;
        shows = true;
        if (cellUnder(glm::vec2(s)) == target) return glm::vec2(s);
    }
    error = shows ? fmt::format("the cell at ({}, {}, {}) is hidden behind other cells", x, y, z)
                  : fmt::format("the cell at ({}, {}, {}) is off screen", x, y, z);
    return std::nullopt;
}

void PixelBuilderManager::registerInputAutomation() {
    using json = nlohmann::json;
    auto game = &PixelBuilderManager::driverInstance;
    Automation::addCall("PixelBuilderManager.OnFocusCameraClick", [game](const json&) {
        game().OnFocusCameraClick();
        return json();
    });
    Automation::addCall("PixelBuilderManager.cellScreenPoint", [game](const json& args) {
        std::string error;
        const auto p = game().cellScreenPoint(Automation::intArg(args, 0), Automation::intArg(args, 1),
                                                Automation::intArg(args, 2), error);
        if (!p) throw std::invalid_argument(error);
        return json{p->x, p->y};
    });
}

namespace {
// The driver's calls need no controller to be registered: they find it when
// called, so they are there from the start of the run.
[[maybe_unused]] const bool gInputCallsRegistered = (PixelBuilderManager::registerInputAutomation(), true);
} // namespace

} // namespace vb
