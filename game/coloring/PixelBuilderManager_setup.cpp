// PixelBuilderManager: entering a model, its set-up, leaving it and the
// teardown.
//
// Index:
//   --- Entering ---      the two GoToLevels and their routine
//   --- Set-up ---        InitGame in three steps
//   --- Leaving ---       back button, continue, quitting, a model that cannot be built
//   --- Teardown ---      releaseScene, handlers, stage names

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/coloring/Finish.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vb {

namespace {

constexpr const char* kCannotOpen = "This model cannot be opened.";

float realNow() {
    return Clock::hasCurrent() ? static_cast<float>(Clock::current().realtimeSinceStartup()) : 0.f;
}

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

// --- Entering ---

void PixelBuilderManager::GoToLevel(int lvid, const std::string& type) {
    currModeID_ = lvid;
    enterOrigin_ = "story";
    enterType_ = type;
    // One model is entered at a time: a set-up still running gives way.
    enterRoutine_.stop();
    enterRoutine_ = startRoutine(this, enterLevel(lvid, std::string(), 0));
    if (refs_.host) refs_.host->hideCover();
}

void PixelBuilderManager::GoToLevel(const std::string& topicId, int index, const std::string& type) {
    enterType_ = type;
    enterOrigin_ = "topic";
    topicId_Index_ = topicId + "_" + std::to_string(index);
    enterRoutine_.stop();
    enterRoutine_ = startRoutine(this, enterLevel(-1, topicId, index));
}

Routine PixelBuilderManager::enterLevel(int lvid, std::string topicId, int index) {
    building_ = true;
    const bool story = topicId.empty();
    MusicController::PlayMusicByName("button");
    releaseScene();
    // The model store refuses a record that cannot be coloured.
    const bool loaded = story ? PixelBuilderModel::GoToLevel(lvid) : PixelBuilderModel::GoToLevel(topicId, index);
    buildFailed_ = !loaded;
    if (loaded) co_await InitGame();
    building_ = false;
    if (buildFailed_) {
        leaveAfterFailure();
        co_return;
    }
    ColoringHost* host = refs_.host.get();
    if (story && enterType_ == "normal")
        MusicController::PlaySoundPlayList(lowerCase(host ? host->storyGroupName() : "invalid storyid"));
    if (host) host->hideCover();
    logEvent("game_start", {{"stage", getLogStage()}});
}

// --- Set-up ---

Routine PixelBuilderManager::InitGame() {
    buildFailed_ = false;
    Shape* shape = PixelBuilderModel::currShape;
    if (!shape) {
        Log::error("there is no model to colour");
        buildFailed_ = true;
        co_return;
    }

    // First step: the voxels in one frame, then the cells; a small model
    // builds up before the player's eyes, a hundred voxels of a layer a
    // frame, and a big one spreads its cells over about a second of frames.
    enterTimeStamp_ = realNow();
    const auto& backgrounds = PixelBuilderModel::BgColors;
    if (!backgrounds.empty()) {
        const glm::vec4 bg = backgrounds[static_cast<std::size_t>(Random::intExclusive(0, static_cast<int>(backgrounds.size())))];
        if (Image* img = refs_.gameBg.get()) img->color = bg;
    }
    session_.begin(*shape, bugMode());
    placeFloor();
    if (buildsByHundreds()) {
        while (session_.buildSome()) co_await nextFrame();
    } else {
        // The frame that read the voxels has worked enough.
        co_await nextFrame();
        const double start = Clock::hasCurrent() ? Clock::current().unscaledTime() : 0.0;
        while (buildFrameShare(start)) co_await nextFrame();
    }
    co_await seconds(kSetupWait);

    // Second step.
    session_.play();
    setShown(refs_.plane, true);
    refreshBombButton();
    if (CameraController* cam = CameraController::Instance.get())
        cam->EnterScene(static_cast<float>(shape->cameraData ? shape->cameraData->distance : CameraData{}.distance));
    setProgressDisplay();
    if (PlayPanel* panel = refs_.playPanel.get()) panel->Show();
    initColorPins();
    // A bomb armed in an earlier model is still armed: the pins stand raised
    // as when it was armed.
    if (session_.propClicked_Bomb()) raisePinsForProp();
    const CameraData view = shape->cameraData ? *shape->cameraData : CameraData{};
    if (Transform* t = refs_.rotateFlage.get()) t->setLocalEulerAngles({-view.rx, 0.f, 0.f});
    if (Transform* t = refs_.shapeParentTrans.get()) t->setLocalEulerAngles({0.f, -view.ry, 0.f});
    if (Transform* t = refs_.shapes.get()) t->setLocalEulerAngles({0.f, 0.f, 0.f});
    const int layer = session_.CurrLayerIndex();
    if (Transform* t = refs_.shapeParentTrans.get()) t->setLocalPosition({0.f, -layer / 2.f, 0.f});
    co_await endOfFrame();

    // Third step.
    if (session_.finished()) {
        modelMiddlePoint_ = glm::vec3(0.f);
        if (Transform* t = refs_.rotateFlage.get()) t->setLocalPosition(modelInitialPos());
    } else {
        modelMiddlePoint_ = session_.layerMiddle();
        if (Transform* t = refs_.rotateFlage.get()) t->setLocalPosition({0.f, 1.f, 0.f});
    }
    if (Transform* t = refs_.shapes.get()) t->setLocalPosition(modelMiddlePoint_);
    // The hand points at the first tile, and stays on it as the view moves.
    if (!PixelBuilderModel::FingerTutorFinished())
        if (const ShapeDescription first = session_.firstTile())
            if (PlayPanel* panel = refs_.playPanel.get()) panel->FingerTutor(tileAnchor(first), "Tap To Color");
    registerHandlers();
    modelOpen_ = true;
}

bool PixelBuilderManager::buildsByHundreds() const {
    // A stop is a frame: the stops at hundreds are kept while they take less
    // than kBuildUpSeconds at the frame rate the game aims for.
    const int fps = Clock::hasCurrent() ? Clock::current().targetFrameRate() : Clock::kDefaultFrameRate;
    return session_.hundredStops() < static_cast<int>(kBuildUpSeconds * fps);
}

std::size_t PixelBuilderManager::buildShare(double elapsed, double frameStep, std::size_t left) {
    // What is left, over the frames left of kBuildSeconds at the current
    // frame step; everything in the last one.
    const double step = std::max(frameStep, 1e-3);
    const double framesLeft = std::floor((kBuildSeconds - elapsed) / step);
    const std::size_t share = framesLeft <= 1.0 ? left : static_cast<std::size_t>(std::ceil(static_cast<double>(left) / framesLeft));
    return std::max<std::size_t>(share, ColoringSession::kCellsPerStep);
}

bool PixelBuilderManager::buildFrameShare(double start) {
    const bool clock = Clock::hasCurrent();
    const double elapsed = clock ? Clock::current().unscaledTime() - start : 0.0;
    const double step = clock ? std::max<double>(Clock::current().unscaledDeltaTime(), 1.0 / Clock::current().targetFrameRate())
                              : 1.0 / Clock::kDefaultFrameRate;
    // Every cell is made, then shown and shaded: two steps of work each.
    const std::size_t all = session_.cellsToBuild();
    const std::size_t left = (all - session_.cellsBuilt()) + (all - std::min(all, session_.cellsRevealed()));
    std::size_t share = buildShare(elapsed, step, left);
    // In slices, so that a slow machine ends the frame's share when the frame
    // has worked long enough and goes on in the next.
    while (share > 0) {
        const std::size_t slice = std::min(share, kBuildSlice);
        if (session_.isBuilding())
            session_.buildSome(slice);
        else if (!session_.revealSome(slice))
            return false;
        share -= slice;
        if (clock && Clock::current().realFrameElapsed() > kBuildFrameWork) break;
    }
    return true;
}

void PixelBuilderManager::placeFloor() {
    GameObject* floor = refs_.plane.get();
    if (!floor) return;
    const ColoringSession::Footprint& f = session_.footprint();
    floor->transform()->setLocalScale({(f.maxX - f.minX) / 10.f + 0.2f, 1.f, (f.maxZ - f.minZ) / 10.f + 0.2f});
    floor->transform()->setLocalPosition({0.f, -0.5f, 0.f});
}

void PixelBuilderManager::setProgressDisplay() {
    const int done = session_.colouredCount();
    const int total = session_.totalCubesCount();
    if (Slider* bar = refs_.totalProgress.get())
        bar->setValue(total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.f);
    if (Text* t = refs_.progressDesp.get()) t->text = std::to_string(done) + "/" + std::to_string(total);
}

// --- Leaving ---

void PixelBuilderManager::saveProgress() {
    Shape* shape = record();
    if (!shape) return;
    unsavedSince_ = -1.0;
    autosaveDue_ = false;
    session_.save();
    if (KeyValueStore* kv = KeyValueStore::instance())
        kv->setFloat(kColorTimeKey + shape->ShapeID, getColorTime(shape->ShapeID));
    else
        Log::error("no key-value store: the colouring time of {0} is not kept", shape->ShapeID);
}

void PixelBuilderManager::autosave() {
    unsavedSince_ = -1.0;
    autosaveDue_ = false;
    if (!modelOpen_ || success_ || finishSaved_) return;
    if (session_.autosave() && Clock::hasCurrent()) autosaveHandedAt_ = Clock::current().unscaledTime();
}

void PixelBuilderManager::update() {
    updateFind();
    if (!Clock::hasCurrent()) return;
    const double now = Clock::current().unscaledTime();
    if (autosaveDue_ || (unsavedSince_ >= 0.0 && now - unsavedSince_ >= kAutosaveAfter)) autosave();
    if (autosaveHandedAt_ >= 0.0 && now - autosaveHandedAt_ >= kAutosaveWait) {
        // Only a writer stalled for a second of play holds up this frame.
        autosaveHandedAt_ = -1.0;
        if (KeyValueStore* kv = KeyValueStore::instance()) kv->flush();
    }
}

void PixelBuilderManager::showOriginPage(bool hideFinishAfter) {
    ColoringHost* host = refs_.host.get();
    if (host && enterOrigin_ == "story")
        host->showStoryPage();
    else if (host && enterOrigin_ == "topic")
        host->showTopicPage();
    if (hideFinishAfter)
        if (Finish* f = refs_.finish.get()) f->Hide();
}

void PixelBuilderManager::ReturnLevelsPanel() {
    MusicController::PlayMusicByName("button");
    if (success_) return;
    if (!modelOpen_) {
        Log::warning("back ignored: no model is open (or it is still being set up)");
        return;
    }
    saveProgress();
    modelMiddlePoint_ = glm::vec3(0.f);
    ColoringHost* host = refs_.host.get();
    if (enterType_ == "achievement") {
        setShown(refs_.achievementPage, true);
        setShown(refs_.bottomBtns, true);
    } else if (!host || !host->showCover([this] { showOriginPage(false); })) {
        showOriginPage(false);
    }
    releaseScene();
    if (PlayPanel* panel = refs_.playPanel.get()) panel->Hide();
}

void PixelBuilderManager::OnNextClick() {
    modelMiddlePoint_ = glm::vec3(0.f);
    MusicController::PlayMusicByName("button");
    if (building_) {
        Log::warning("continue ignored: the model is still being set up");
        return;
    }
    releaseScene();
    if (PlayPanel* panel = refs_.playPanel.get()) panel->Hide();
    ColoringHost* host = refs_.host.get();
    if (!host || !host->showCover([this] { showOriginPage(true); })) showOriginPage(true);
}

void PixelBuilderManager::saveOnQuit() {
    // Once the finish sequence has saved, the record is complete. In the few
    // frames before it does, the back-button save writes the same record.
    if (finishSaved_ || !modelOpen_) return;
    saveProgress();
}

void PixelBuilderManager::leaveAfterFailure() {
    Log::error("the model cannot be opened; back to the {0} page", enterType_ == "achievement" ? "achievement" : enterOrigin_);
    ColoringHost* host = refs_.host.get();
    if (host) host->showTip(kCannotOpen);
    releaseScene();
    session_.forgetRecord();
    if (PlayPanel* panel = refs_.playPanel.get()) panel->Hide();
    if (enterType_ == "achievement") {
        setShown(refs_.achievementPage, true);
        setShown(refs_.bottomBtns, true);
        if (host) host->hideCover();
        return;
    }
    auto back = [this] {
        showOriginPage(false);
        // The page may have nothing to show; the cover goes either way.
        if (ColoringHost* h = refs_.host.get()) h->hideCover();
    };
    if (!host || !host->showCover(back)) back();
}

// --- Teardown ---

void PixelBuilderManager::registerHandlers() {
    unregisterHandlers();
    gesturesRegistered_ = true;
    if (GestureRecognizer* gestures = GestureRecognizer::current()) {
        // A handler outlives nothing: once this controller is gone it does nothing.
        auto bind = [self = Ref<PixelBuilderManager>(this)](void (PixelBuilderManager::*handler)(const Gesture&)) {
            return [self, handler](const Gesture& g) {
                if (PixelBuilderManager* game = self.get()) (game->*handler)(g);
            };
        };
        gestures->touchHeld.add(bind(&PixelBuilderManager::OnTouchDown), this);
        gestures->touchUp.add(bind(&PixelBuilderManager::OnTouchUp), this);
        gestures->pinch.add(bind(&PixelBuilderManager::OnPinch), this);
        gestures->twoFingerDrag.add(bind(&PixelBuilderManager::on2FingerDrag), this);
        gestures->drag.add(bind(&PixelBuilderManager::OnDrag), this);
        gestures->dragEnd.add(bind(&PixelBuilderManager::MoveStop), this);
    } else {
        Log::info("no gesture recognizer runs: touches do not reach the model");
    }
    if (CameraController* cam = CameraController::Instance.get()) {
        cam->OnCameraChanged.add([this](float d) { OnCameraDistanceChanged(d); }, this);
        OnCameraDistanceChanged(cam->distance()); // the distance the model was entered at
    }
}

void PixelBuilderManager::unregisterHandlers() {
    gesturesRegistered_ = false;
    if (GestureRecognizer* gestures = GestureRecognizer::current()) gestures->removeOwner(this);
    if (CameraController* cam = CameraController::Instance.get()) cam->OnCameraChanged.removeOwner(this);
}

void PixelBuilderManager::releaseScene() {
    unregisterHandlers();
    stopFind();
    unsavedSince_ = -1.0;
    autosaveDue_ = false;
    if (PlayPanel* panel = refs_.playPanel.get()) panel->HideCountDown();
    // A finish turn or a layer glide still running would go on moving the next model.
    for (const Ref<Transform>& t : {refs_.rotateFlage, refs_.shapeParentTrans, refs_.shapes})
        if (t) TweenManager::current().killAll(t.get());
    if (Transform* t = refs_.shapeParentTrans.get()) t->setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    if (Transform* t = refs_.rotateFlage.get()) t->setPosition(modelInitialPos());
    if (Slider* bar = refs_.totalProgress.get()) bar->setValue(0.f);
    if (Text* t = refs_.progressDesp.get()) t->text = "0/0";

    success_ = false;
    firstPushed_ = false;
    fingerTutorDone_ = coloringTutorDone_ = false;
    if (propCountDownCor_) propCountDownCor_.stop();
    propCountDownCor_ = RoutineHandle();

    setShown(refs_.plane, false);
    // The cells, layers, counts and maps, and the colouring prop.
    session_.clear();
    for (const Ref<ColorPinController>& pin : colorPins_)
        if (pin) destroy(pin->gameObject());
    colorPins_.clear();
    modelOpen_ = false;
    finishSaved_ = false;
    leftColorCounts_.clear();
    if (Resources* res = Resources::current()) res->unloadUnused();
}

std::string PixelBuilderManager::getLogStage() const {
    if (enterType_ == "achievement") return "achievement";
    if (enterOrigin_ == "story") {
        const ColoringHost* host = refs_.host.get();
        return (host ? host->storyModeName() : std::string("default")) + "_" + std::to_string(currModeID_);
    }
    if (enterOrigin_ == "topic") return topicId_Index_;
    return "error";
}

} // namespace vb
