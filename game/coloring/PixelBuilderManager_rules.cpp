// PixelBuilderManager: what a coloured tile does on screen. The session
// decides what colouring means; here the sound, the tutorial hint, the
// progress bar, the pins and the glide of a raised layer, and the finish
// sequence follow.
//
// Index:
//   --- One tile ---        colorOneCube, colorOneCubeJust, afterAllCubesColored
//   --- A raised layer ---  pins, the glide to the layer, used marks, the tutorial count
//   --- Finish sequence --- onSuccess
//   --- Time, distance ---

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/Sequence.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/Finish.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"

#include <glm/gtc/quaternion.hpp>

#include <memory>

namespace vb {

// --- One tile ---

void PixelBuilderManager::touchColours() {
    leftColorCounts_.clear();
    MusicController::PlayMusicByName("paint");
    modelRotating_ = false;
    isColoring_ = true;
    if (unsavedSince_ < 0.0 && Clock::hasCurrent()) unsavedSince_ = Clock::current().unscaledTime();
}

void PixelBuilderManager::colorOneCube(const ShapeDescription& cubeDesp) {
    touchColours();
    const ColoringSession::Step step = session_.colorOneCube(cubeDesp);
    PlayPanel* panel = refs_.playPanel.get();
    if (panel && coloringTutorDone()) panel->FingerSlideFinished();
    // The hand moves on to the next tile of the number, in the layer that is
    // being coloured now (a new one when this tile finished the last).
    if (panel && !fingerTutorDone() && !session_.propClicked_Coloring())
        if (const ShapeDescription next = session_.firstTileWithNumber(session_.currSelectColorNumber()))
            panel->OnFingerTutorInterrupt(tileAnchor(next));
    setProgressDisplay();
    afterStep(step);
    changePalette(false);
}

void PixelBuilderManager::colorOneCubeJust(const ShapeDescription& cubeDesp) {
    touchColours();
    session_.colorOneCubeJust(cubeDesp);
}

void PixelBuilderManager::afterAllCubesColored() {
    setProgressDisplay();
    afterStep(session_.afterAllCubesColored());
    changePalette(false);
}

void PixelBuilderManager::afterStep(ColoringSession::Step step) {
    if (step == ColoringSession::Step::LayerRaised) onLayerRaised();
    if (step == ColoringSession::Step::Finished) startRoutine(this, onSuccess());
}

// --- A raised layer ---

void PixelBuilderManager::onLayerRaised() {
    autosaveDue_ = true; // in the next frame, unless the model was finished by then
    const bool prop = session_.propClicked_Coloring();
    for (const Ref<ColorPinController>& ref : colorPins_) {
        ColorPinController* pin = ref.get();
        if (!pin) continue;
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, prop || pin->isSame(session_.currSelectColorNumber()) ? kPinRaised : kPinLowered);
    }
    // The model glides down by the layer and across to its middle, so the
    // layer being coloured stays where the pivot is; the turn, the tilt, the
    // pan and the zoom stay as the player left them.
    modelMiddlePoint_ = session_.layerMiddle();
    const auto level = glm::vec3(0.f, -static_cast<float>(session_.CurrLayerIndex()), 0.f);
    glideTurn_.kill();
    glideCentre_.kill();
    if (Transform* turn = refs_.shapeParentTrans.get())
        glideTurn_ = tween(turn).localMoveTo(level, kLayerGlide).ease(Ease::InOutSine);
    if (Transform* centre = refs_.shapes.get())
        glideCentre_ = tween(centre).localMoveTo(modelMiddlePoint_, kLayerGlide).ease(Ease::InOutSine);

    // The colours left, counted only as far as the finger tutorial needs.
    int left = 0;
    for (std::size_t i = 0; i < colorPins_.size(); ++i) {
        if (!session_.colorLeft(static_cast<int>(i))) {
            if (ColorPinController* pin = colorPins_[i].get()) pin->ColorUsed();
        } else if (++left == 2) {
            break;
        }
    }
    changeFingerTutor(left);
}

// --- Finish sequence ---

Routine PixelBuilderManager::onSuccess() {
    success_ = true;
    MusicController::PlayMusicByName("fireworks");
    glideTurn_.kill();
    glideCentre_.kill();
    tween(refs_.rotateFlage.get()).moveTo(modelInitialPos(), 0.09f).ease(Ease::Linear);
    if (PlayPanel* panel = refs_.playPanel.get()) panel->HideCountDown();
    co_await nextFrame();

    // The turn of the model moves from shapeParentTrans to shapes.
    const Shape* shape = record();
    const CameraData view = shape && shape->cameraData ? *shape->cameraData : CameraData{};
    tween(refs_.rotateFlage.get()).localRotateTo({-view.rx, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    tween(refs_.shapeParentTrans.get()).localRotateTo({0.f, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    tween(refs_.shapeParentTrans.get())
        .localMoveTo({0.f, -session_.CurrLayerIndex() / 2.f, 0.f}, 0.1f)
        .ease(Ease::Linear);
    tween(refs_.shapes.get()).localRotateTo({0.f, -view.ry, 0.f}, 0.1f).ease(Ease::Linear);
    tween(refs_.shapes.get()).localMoveTo({0.f, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    co_await nextFrame();

    if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(static_cast<float>(view.distance));
    if (GameObject* eff = refs_.modelFinisheEff.get()) eff->setActive(true);
    co_await nextFrame();
    co_await nextFrame();

    modelMiddlePoint_ = session_.layerMiddle();
    if (Transform* turn = refs_.shapeParentTrans.get()) {
        // One more full turn about the world's vertical axis, from wherever
        // the model stands when it starts.
        auto angle = std::make_shared<float>(0.f);
        auto start = std::make_shared<glm::quat>(1.f, 0.f, 0.f, 0.f);
        tweenTo<float>(
            turn, [angle] { return *angle; },
            [turn, angle, start](float a) {
                *angle = a;
                turn->setRotation(glm::angleAxis(glm::radians(a), glm::vec3(0.f, 1.f, 0.f)) * *start);
            },
            360.f, 5.f)
            .ease(Ease::Linear)
            .delay(0.2f)
            .onStart([turn, start] { *start = turn->rotation(); })
            .setId("finish turn");
    }
    const int cubes = session_.totalCubesCount();
    const int colours = shape ? static_cast<int>(shape->Palette.size()) : 0;
    sequence().setTarget(this).appendInterval(kFinishPageDelay).appendCallback([this, cubes, colours] {
        if (Finish* f = refs_.finish.get()) f->Show(cubes, colours);
        if (PlayPanel* panel = refs_.playPanel.get()) panel->Hide();
    });

    if (Shape* s = record()) {
        session_.saveFinished();
        finishSaved_ = true;
        if (refs_.host && enterOrigin_ == "story") refs_.host->storyModeFinished(currModeID_);
        logEvent("game_finish", {{"stage", getLogStage()},
                                 {"time", getColorTime(s->ShapeID)},
                                 {"result", "success"},
                                 {"status", PixelBuilderModel::isRewardAdReady("mute", false) ? "ready" : "no"}});
    }
}

// --- Time, distance ---

bool PixelBuilderManager::fingerTutorDone() const {
    if (!fingerTutorDone_) fingerTutorDone_ = PixelBuilderModel::FingerTutorFinished();
    return fingerTutorDone_;
}

bool PixelBuilderManager::coloringTutorDone() const {
    if (!coloringTutorDone_) coloringTutorDone_ = PixelBuilderModel::PropTutorFinished_Coloring();
    return coloringTutorDone_;
}

float PixelBuilderManager::getColorTime(const std::string& shapeId) const {
    const KeyValueStore* kv = KeyValueStore::instance();
    const float stored = kv ? kv->getFloat(kColorTimeKey + shapeId, 0.f) : 0.f;
    const double now = Clock::hasCurrent() ? Clock::current().realtimeSinceStartup() : 0.0;
    return stored + static_cast<float>(now - enterTimeStamp_);
}

void PixelBuilderManager::OnCameraDistanceChanged(float distance) {
    // The tiles of the layer being coloured fade by the distance: the batch
    // that draws them reads it.
    const int layer = session_.CurrLayerIndex();
    if (layer >= 0 && static_cast<std::size_t>(layer) < session_.currfilledLayers().size()) {
        tileCameraDistance_ = distance;
        if (VoxelBatch* batch = session_.cells().batch()) batch->cameraDistance = distance;
    }
}

} // namespace vb
