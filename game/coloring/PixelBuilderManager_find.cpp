// PixelBuilderManager: finding the last tiles. The find button turns, pans
// and zooms the model so that the tiles of the selected number left in the
// layer being coloured fill the middle of the screen, seen from the tested
// view that shows most of them, and calls them out in the voxel batch: a
// pulse, and for the ones no tested view shows, an outline drawn through the
// cubes in front of them.
//
// Index:
//   --- Targets ---
//   --- The view ---     rig angles, ray tests, the choice
//   --- The glide ---
//   --- The find state ---

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/TweenManager.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/common/MusicController.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace vb {

namespace {

// The tilts the view search tries besides the current view: the default
// view's and a steeper one. Steeper still, the model is seen from so far
// above that the layer reads poorly; a tile walled in by cubes on all four
// sides, which only shows from above 50°, is outlined instead.
constexpr std::array<float, 2> kFindPitches{20.f, 35.f};
constexpr int kFindTurns = 8;
// How far outside the model a test ray starts.
constexpr float kRayReach = 400.f;

float signedDegrees(float a) {
    a = std::fmod(a, 360.f);
    if (a > 180.f) a -= 360.f;
    if (a <= -180.f) a += 360.f;
    return a;
}

} // namespace

// --- Targets ---

std::vector<ShapeDescription> PixelBuilderManager::findTargets() const {
    std::vector<ShapeDescription> out;
    const int n = session_.currSelectColorNumber();
    const Layers& built = session_.currfilledLayers();
    const int layer = session_.CurrLayerIndex();
    if (!modelOpen_ || success_ || n < 0 || layer < 0 || static_cast<std::size_t>(layer) >= built.size()) return out;
    for (const ShapeDescription& cell : built[static_cast<std::size_t>(layer)])
        if (session_.cells().contains(cell) && !cell.isFilled() && cell.number() == n) out.push_back(cell);
    return out;
}

int PixelBuilderManager::findTargetsLeft() const {
    const int n = session_.currSelectColorNumber();
    if (!modelOpen_ || success_ || n < 0) return 0;
    return session_.layerTilesLeft(n);
}

int PixelBuilderManager::findHiddenCount() const {
    if (!findActive_) return 0;
    return static_cast<int>(std::count(findView_.visible.begin(), findView_.visible.end(), false));
}

// --- The view ---

float PixelBuilderManager::rigPitch() const {
    const Transform* tilt = refs_.rotateFlage.get();
    return tilt ? -signedDegrees(tilt->localEulerAngles().x) : 0.f;
}

float PixelBuilderManager::rigYaw() const {
    const Transform* turn = refs_.shapeParentTrans.get();
    return turn ? signedDegrees(turn->localEulerAngles().y) : 0.f;
}

glm::vec3 PixelBuilderManager::viewDirection(float pitch, float yaw) const {
    const Transform* tilt = refs_.rotateFlage.get();
    const Transform* centre = refs_.shapes.get();
    const Transform* above = tilt ? tilt->parent() : nullptr;
    const glm::quat rig = (above ? above->rotation() : glm::quat(1.f, 0.f, 0.f, 0.f)) *
                          Transform::fromEuler({-pitch, 0.f, 0.f}) * Transform::fromEuler({0.f, yaw, 0.f}) *
                          (centre ? centre->localRotation() : glm::quat(1.f, 0.f, 0.f, 0.f));
    const Camera* cam = Camera::main();
    const glm::vec3 forward = cam ? cam->transform()->forward() : glm::vec3(0.f, 0.f, 1.f);
    return glm::normalize(glm::inverse(rig) * forward);
}

bool PixelBuilderManager::tileShowsFrom(const ShapeDescription& tile, glm::vec3 direction) const {
    return tileSpotsShowing(tile, direction) > 0;
}

int PixelBuilderManager::tileSpotsShowing(const ShapeDescription& tile, glm::vec3 direction) const {
    // The middle and four points toward the corners: a tile of which only a
    // corner peeks out still shows, but less of it.
    constexpr std::array<glm::vec2, kTileSpots> kSpots{glm::vec2(0.f), glm::vec2(-0.3f, -0.3f), glm::vec2(0.3f, -0.3f),
                                              glm::vec2(-0.3f, 0.3f), glm::vec2(0.3f, 0.3f)};
    const glm::vec3 base = tile.pos();
    int showing = 0;
    for (glm::vec2 s : kSpots) {
        const glm::vec3 spot = base + glm::vec3(s.x, 0.f, s.y);
        const auto hit = rayWalk_.castLocal(spot - direction * kRayReach, direction, 2.f * kRayReach);
        if (hit && hit->cell == tile) ++showing;
    }
    return showing;
}

PixelBuilderManager::FindView PixelBuilderManager::chooseFindView(const std::vector<ShapeDescription>& targets) const {
    const float pitch0 = rigPitch(), yaw0 = rigYaw();
    const glm::vec3 now = viewDirection(pitch0, yaw0);
    auto viewFrom = [&](float pitch, float yaw) {
        FindView v;
        v.pitch = pitch;
        v.yaw = signedDegrees(yaw);
        v.direction = viewDirection(pitch, v.yaw);
        for (const ShapeDescription& t : targets) {
            const int spots = tileSpotsShowing(t, v.direction);
            v.visible.push_back(spots > 0);
            v.visibleCount += spots > 0 ? 1 : 0;
            v.spotsShowing += spots;
        }
        return v;
    };
    FindView best = viewFrom(pitch0, yaw0);
    float bestTurn = 0.f;
    // Already in full view: no glide needed to see them, only to frame them.
    if (best.spotsShowing == static_cast<int>(targets.size()) * kTileSpots) return best;
    for (float pitch : kFindPitches)
        for (int k = 0; k < kFindTurns; ++k) {
            FindView v = viewFrom(pitch, yaw0 + 360.f * static_cast<float>(k) / kFindTurns);
            const float turn = std::acos(std::clamp(glm::dot(v.direction, now), -1.f, 1.f));
            // Most tiles showing, then most of each, then the smallest turn.
            const bool better = v.visibleCount != best.visibleCount ? v.visibleCount > best.visibleCount
                                : v.spotsShowing != best.spotsShowing ? v.spotsShowing > best.spotsShowing
                                                                      : turn < bestTurn;
            if (better) {
                best = std::move(v);
                bestTurn = turn;
            }
        }
    return best;
}

// --- The glide ---

bool PixelBuilderManager::FindLastTiles() {
    if (findGlide_.running()) return false;
    std::vector<ShapeDescription> targets = findTargets();
    Transform* tilt = refs_.rotateFlage.get();
    Transform* turn = refs_.shapeParentTrans.get();
    Transform* centre = refs_.shapes.get();
    CameraController* camera = CameraController::Instance.get();
    const Camera* cam = Camera::main();
    if (targets.empty() || !tilt || !turn || !centre || !camera || !cam) return false;
    MusicController::PlayMusicByName("button");
    // A layer glide still running would move the model under the find glide.
    if (glideTurn_.isActive()) glideTurn_.complete();
    if (glideCentre_.isActive()) glideCentre_.complete();
    // And so would the focus button's turn back.
    TweenManager::current().killAll(tilt);
    TweenManager::current().killAll(turn);
    rayWalk_.sync(session_.cells(), session_.currfilledLayers());
    FindView view = chooseFindView(targets);

    // Where the rig ends: put it in the chosen turn and tilt, see where the
    // targets are then, and work out the pan and the zoom that frame them.
    const glm::quat tiltFrom = tilt->localRotation(), turnFrom = turn->localRotation();
    const glm::vec3 tiltPosFrom = tilt->position();
    const glm::quat tiltTo = Transform::fromEuler({-view.pitch, 0.f, 0.f});
    const glm::quat turnTo = Transform::fromEuler({0.f, view.yaw, 0.f});
    tilt->setLocalRotation(tiltTo);
    turn->setLocalRotation(turnTo);
    std::vector<glm::vec3> world;
    glm::vec3 middle(0.f);
    for (const ShapeDescription& t : targets) {
        world.push_back(centre->transformPoint(t.pos()));
        middle += world.back();
    }
    middle /= static_cast<float>(world.size());
    tilt->setLocalRotation(tiltFrom);
    turn->setLocalRotation(turnFrom);

    const glm::vec3 eye = cam->transform()->position();
    const glm::vec3 forward = cam->transform()->forward();
    const float depth = glm::dot(middle - eye, forward);
    // The pan that brings the targets' middle onto the camera's axis.
    const glm::vec3 pan = eye + forward * depth - middle;
    float radius = 0.f;
    for (const glm::vec3& p : world)
        radius = std::max(radius, glm::distance(p, middle));
    radius += kFindMargin;
    const float halfV = glm::radians(cam->fieldOfView) / 2.f;
    const float halfH = std::atan(std::tan(halfV) * cam->aspect());
    const float fit = radius / std::tan(std::min(halfV, halfH));
    const float distanceTo =
        std::clamp(camera->distance() + (fit - depth), camera->minDistance, camera->maxDistance);

    findActive_ = true;
    findLayer_ = session_.CurrLayerIndex();
    findNumber_ = session_.currSelectColorNumber();
    findTargets_ = std::move(targets);
    findView_ = std::move(view);
    if (VoxelBatch* batch = session_.cells().batch()) batch->clearMarks();
    findGlide_ = startRoutine(this, findGlide(tiltTo, turnTo, tiltPosFrom + pan, distanceTo));
    return true;
}

void PixelBuilderManager::markFoundTiles() {
    VoxelBatch* batch = session_.cells().batch();
    if (!batch || !findActive_) return;
    std::vector<VoxelBatch::Mark> marks;
    for (std::size_t i = 0; i < findTargets_.size(); ++i)
        if (session_.cells().contains(findTargets_[i]))
            marks.push_back({findTargets_[i].handle(), i < findView_.visible.size() && !findView_.visible[i]});
    batch->setMarks(std::move(marks), static_cast<float>(batch->time()));
}

Routine PixelBuilderManager::findGlide(glm::quat tiltTo, glm::quat turnTo, glm::vec3 tiltPosTo, float distanceTo) {
    Transform* tilt = refs_.rotateFlage.get();
    Transform* turn = refs_.shapeParentTrans.get();
    CameraController* camera = CameraController::Instance.get();
    const glm::quat tiltFrom = tilt->localRotation(), turnFrom = turn->localRotation();
    const glm::vec3 posFrom = tilt->position();
    const float distanceFrom = camera ? camera->distance() : distanceTo;
    float elapsed = 0.f;
    for (;;) {
        elapsed += Clock::hasCurrent() ? Clock::current().deltaTime() : kFindGlideSeconds;
        const float p = std::clamp(elapsed / kFindGlideSeconds, 0.f, 1.f);
        const float k = evaluate(Ease::InOutCubic, p);
        tilt->setLocalRotation(glm::slerp(tiltFrom, tiltTo, k));
        turn->setLocalRotation(glm::slerp(turnFrom, turnTo, k));
        tilt->setPosition(glm::mix(posFrom, tiltPosTo, k));
        if (camera) camera->MoveTo(distanceFrom + (distanceTo - distanceFrom) * k);
        if (p >= 1.f) break;
        co_await nextFrame();
    }
    findGlide_ = RoutineHandle();
    markFoundTiles();
}

void PixelBuilderManager::stopFindGlide() {
    if (!findGlide_.running()) return;
    findGlide_.stop();
    findGlide_ = RoutineHandle();
    // The player took the model over: the tiles are called out from where it is.
    markFoundTiles();
}

// --- The find state ---

void PixelBuilderManager::stopFind() {
    if (findGlide_.running()) findGlide_.stop();
    findGlide_ = RoutineHandle();
    findActive_ = false;
    findLayer_ = findNumber_ = -1;
    findTargets_.clear();
    findView_ = FindView();
    if (VoxelBatch* batch = session_.cells().batch()) batch->clearMarks();
}

void PixelBuilderManager::updateFind() {
    if (!findActive_) return;
    const bool left = std::any_of(findTargets_.begin(), findTargets_.end(), [this](const ShapeDescription& c) {
        return session_.cells().contains(c) && !c.isFilled();
    });
    if (!modelOpen_ || success_ || !left || session_.CurrLayerIndex() != findLayer_ ||
        session_.currSelectColorNumber() != findNumber_)
        stopFind();
}

std::vector<PixelBuilderManager::FindOnScreen> PixelBuilderManager::findTargetsOnScreen() const {
    std::vector<FindOnScreen> out;
    const Camera* cam = Camera::main();
    const Transform* centre = refs_.shapes.get();
    if (!findActive_ || !cam || !centre) return out;
    const glm::vec2 size = cam->pixelSize();
    for (const ShapeDescription& t : findTargets_) {
        if (!session_.cells().contains(t) || t.isFilled()) continue;
        const glm::vec3 s = cam->worldToScreenPoint(centre->transformPoint(t.pos()));
        FindOnScreen o;
        o.behind = s.z <= cam->nearClip;
        // Behind the camera the projection comes out mirrored through the middle.
        o.point = o.behind ? size - glm::vec2(s) : glm::vec2(s);
        o.onScreen = !o.behind && o.point.x >= 0.f && o.point.y >= 0.f && o.point.x < size.x && o.point.y < size.y;
        out.push_back(o);
    }
    return out;
}

} // namespace vb
