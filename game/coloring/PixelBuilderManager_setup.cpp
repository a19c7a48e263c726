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
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/coloring/Finish.hpp"

#include <algorithm>
#include <cctype>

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
    currModeID = lvid;
    enterOrigin = "story";
    enterType = type;
    // One model is entered at a time: a set-up still running gives way.
    enterRoutine_.stop();
    enterRoutine_ = startRoutine(this, enterLevel(lvid, std::string(), 0));
    if (host) host->hideCover();
}

void PixelBuilderManager::GoToLevel(const std::string& topicId, int index, const std::string& type) {
    enterType = type;
    enterOrigin = "topic";
    topicId_Index = topicId + "_" + std::to_string(index);
    enterRoutine_.stop();
    enterRoutine_ = startRoutine(this, enterLevel(-1, topicId, index));
}

Routine PixelBuilderManager::enterLevel(int lvid, std::string topicId, int index) {
    building_ = true;
    const bool story = topicId.empty();
    MusicController::PlayMusicByName("button");
    releaseScene();
    const bool loaded = story ? PixelBuilderModel::GoToLevel(lvid) : PixelBuilderModel::GoToLevel(topicId, index);
    buildFailed_ = !loaded;
    if (loaded) co_await InitGame();
    building_ = false;
    if (buildFailed_) {
        leaveAfterFailure();
        co_return;
    }
    if (story && enterType == "normal")
        MusicController::PlaySoundPlayList(lowerCase(host ? host->storyGroupName() : "invalid storyid"));
    if (host) host->hideCover();
    logEvent("game_start", {{"stage", getLogStage()}});
}

// --- Set-up ---

Routine PixelBuilderManager::InitGame() {
    buildFailed_ = false;
    shape_ = PixelBuilderModel::currShape;
    Shape* shape = shape_;
    if (!shape) {
        Log::error("there is no model to colour");
        buildFailed_ = true;
        co_return;
    }

    // First step, in one frame (but for the breaks every hundred voxels).
    enterTimeStamp = realNow();
    const auto& backgrounds = PixelBuilderModel::BgColors;
    if (!backgrounds.empty()) {
        const glm::vec4 bg = backgrounds[static_cast<std::size_t>(Random::intExclusive(0, static_cast<int>(backgrounds.size())))];
        if (Image* img = gameBg.get()) img->color = bg;
    }
    cells.paintedShape.reset(shape->Size);

    // The voxels, x outermost, then z, then y; and the footprint.
    const VoxelGrid& grid = shape->Points;
    const int paletteSize = static_cast<int>(shape->Palette.size());
    std::vector<Point> voxels;
    int minX = 999, maxX = -999, minZ = 999, maxZ = -999;
    for (int x = 0; x < grid.sizeX(); ++x)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int y = 0; y < grid.sizeY(); ++y) {
                const int v = grid.at(x, z, y);
                if (v == VoxelGrid::kEmpty) continue;
                if (v >= paletteSize) {
                    Log::error("error index{0}", v);
                    buildFailed_ = true;
                    co_return;
                }
                Point p;
                p.pos = glm::vec3(x, y, z);
                p.color = shape->Palette[static_cast<std::size_t>(v)].toDisplay();
                p.number = v;
                addColorNum(v);
                voxels.push_back(std::move(p));
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minZ = std::min(minZ, z);
                maxZ = std::max(maxZ, z);
            }
    // What else keeps a record from being coloured: a grid that does not
    // match its size, and a model with nothing to colour.
    if (std::string why = shape->validationError(); !why.empty()) {
        Log::error("model {0} cannot be coloured: {1}", shape->ShapeID, why);
        buildFailed_ = true;
        co_return;
    }
    if (voxels.empty()) {
        Log::error("model {0} cannot be coloured: it has no voxel", shape->ShapeID);
        buildFailed_ = true;
        co_return;
    }

    offset += glm::vec3((minX + maxX) / 2.f, 0.f, (minZ + maxZ) / 2.f);
    cells.offset = offset;
    if (GameObject* floor = plane.get()) {
        floor->transform()->setLocalScale({(maxX - minX) / 10.f + 0.2f, 1.f, (maxZ - minZ) / 10.f + 0.2f});
        floor->transform()->setLocalPosition({0.f, -0.5f, 0.f});
    }

    // Layers, in voxel order within each; cells point into these lists.
    allLayers.assign(static_cast<std::size_t>(shape->Size.y), {});
    for (Point& p : voxels) allLayers[static_cast<std::size_t>(p.pos.y)].push_back(std::move(p));
    voxels.clear();
    if (allLayers.back().empty()) {
        // Empty top layers are not coloured; a save keeps the lowered height.
        for (int y = static_cast<int>(allLayers.size()) - 1; y >= 0; --y)
            if (!allLayers[static_cast<std::size_t>(y)].empty()) {
                shape->Size.y = y + 1;
                break;
            }
    }
    totalCubesCount = static_cast<int>(allColorNum.size());

    // Cells: the layers below FinishedLayerID as cubes, the layer being
    // coloured from its saved status, nothing above it.
    const int finishedLayers = shape->FinishedLayerID;
    const bool everything = bugMode();
    std::vector<int> restored(colorCounts_.size(), 0);
    for (int layer = 0; layer < static_cast<int>(allLayers.size()); ++layer) {
        std::vector<Point>& voxelsOfLayer = allLayers[static_cast<std::size_t>(layer)];
        std::vector<ShapeDescription*> list;
        list.reserve(voxelsOfLayer.size());
        currlayerAllColorNumbers.clear();
        layerFirstCell_.push_back(cells.size());
        const ShapeType layerState = everything || layer < finishedLayers ? ShapeType::CUBE : ShapeType::TILE;
        for (std::size_t p = 0; p < voxelsOfLayer.size(); ++p) {
            if (p >= 1 && p % kCellsPerFrame == 0) co_await nextFrame();
            const Point& point = voxelsOfLayer[p];
            ShapeType state = layerState;
            if (!everything && layer == finishedLayers) {
                const auto it = shape->lastLayerStatus.find(static_cast<int>(p));
                state = it != shape->lastLayerStatus.end() && it->second ? ShapeType::CUBE : ShapeType::TILE;
                if (state == ShapeType::TILE) currlayerAllColorNumbers.push_back(point.number);
            }
            ShapeDescription& cell = cells.create();
            cell.SetData(point, state, state == ShapeType::TILE, layer);
            list.push_back(&cell);
            if (state == ShapeType::CUBE) {
                cells.paintedShape.set(static_cast<int>(point.pos.x), layer, static_cast<int>(point.pos.z), &cell);
                ++restored[static_cast<std::size_t>(point.number)];
            }
        }
        currfilledLayers.push_back(std::move(list));
        if (!everything && layer >= finishedLayers) break;
    }
    // One occurrence per restored cube leaves allColorNum, the first ones
    // first: the same list as removing them one by one, in one pass.
    {
        std::vector<int> kept;
        kept.reserve(allColorNum.size());
        for (int n : allColorNum) {
            int& drop = restored[static_cast<std::size_t>(n)];
            if (drop > 0) {
                --drop;
                --colorCounts_[static_cast<std::size_t>(n)];
            } else {
                kept.push_back(n);
            }
        }
        allColorNum = std::move(kept);
    }
    co_await seconds(kSetupWait);

    // Second step.
    for (const auto& layer : currfilledLayers)
        for (ShapeDescription* c : layer) c->setVisible(true);
    updateAllAOColor();
    setShown(plane, true);
    setShown(bombPropBtn, true);
    if (CameraController* cam = CameraController::Instance.get())
        cam->EnterScene(static_cast<float>(shape->cameraData ? shape->cameraData->distance : CameraData{}.distance));
    setProgressDisplay();
    status_ = &shape->lastLayerStatus;
    currSelectColorNumber = -1;
    CurrLayerIndex = shape->FinishedLayerID;
    if (PlayPanel* panel = playPanel.get()) panel->Show();
    initColorPins();
    const CameraData view = shape->cameraData ? *shape->cameraData : CameraData{};
    if (Transform* t = rotateFlage.get()) t->setLocalEulerAngles({-view.rx, 0.f, 0.f});
    if (Transform* t = shapeParentTrans.get()) t->setLocalEulerAngles({0.f, -view.ry, 0.f});
    if (Transform* t = shapes.get()) t->setLocalEulerAngles({0.f, 0.f, 0.f});
    finished = checkIsAllColored();
    if (Transform* t = shapeParentTrans.get()) t->setLocalPosition({0.f, -CurrLayerIndex / 2.f, 0.f});
    co_await endOfFrame();

    // Third step.
    if (finished) {
        modelMiddlePoint = glm::vec3(0.f);
        if (Transform* t = rotateFlage.get()) t->setLocalPosition(modelInitialPos);
    } else {
        modelMiddlePoint = getCurrLayerMiddlePoint(currfilledLayers);
        if (Transform* t = rotateFlage.get()) t->setLocalPosition({0.f, 1.f, 0.f});
    }
    if (Transform* t = shapes.get()) t->setLocalPosition(modelMiddlePoint);
    // The hand points at the first tile where the model now stands.
    if (!PixelBuilderModel::FingerTutorFinished() && !currfilledLayers.empty()) {
        for (ShapeDescription* c : currfilledLayers.back())
            if (!c->isFilled()) {
                if (PlayPanel* panel = playPanel.get()) panel->FingerTutor(screenPointOf(*c), "Tap To Color");
                break;
            }
    }
    registerHandlers();
    modelOpen_ = true;
}

void PixelBuilderManager::setProgressDisplay() {
    const int done = colouredCount();
    if (Slider* bar = totalProgress.get())
        bar->setValue(totalCubesCount > 0 ? static_cast<float>(done) / static_cast<float>(totalCubesCount) : 0.f);
    if (Text* t = progressDesp.get()) t->text = std::to_string(done) + "/" + std::to_string(totalCubesCount);
}

// --- Leaving ---

void PixelBuilderManager::saveProgress() {
    Shape* shape = record();
    if (!shape) return;
    if (CurrLayerIndex >= shape->FinishedLayerID) {
        shape->FinishedLayerID = CurrLayerIndex;
        std::map<int, bool> snapshot = currLayerStatus();
        shape->SaveData(&snapshot, colouredCount());
        detachStatus();
    }
    if (KeyValueStore* kv = KeyValueStore::instance())
        kv->setFloat(kColorTimeKey + shape->ShapeID, getColorTime(shape->ShapeID));
    else
        Log::error("no key-value store: the colouring time of {0} is not kept", shape->ShapeID);
}

void PixelBuilderManager::detachStatus() {
    // The record now holds its own copy; the controller goes on with its map.
    if (status_ != &ownStatus_) {
        ownStatus_ = *status_;
        status_ = &ownStatus_;
    }
}

void PixelBuilderManager::showOriginPage(bool hideFinishAfter) {
    if (host && enterOrigin == "story")
        host->showStoryPage();
    else if (host && enterOrigin == "topic")
        host->showTopicPage();
    if (hideFinishAfter)
        if (Finish* f = finish.get()) f->Hide();
}

void PixelBuilderManager::ReturnLevelsPanel() {
    MusicController::PlayMusicByName("button");
    if (success) return;
    if (!modelOpen_) {
        Log::warning("back ignored: no model is open (or it is still being set up)");
        return;
    }
    saveProgress();
    modelMiddlePoint = glm::vec3(0.f);
    if (enterType == "achievement") {
        setShown(achievementPage, true);
        setShown(bottomBtns, true);
    } else if (!host || !host->showCover([this] { showOriginPage(false); })) {
        showOriginPage(false);
    }
    releaseScene();
    if (PlayPanel* panel = playPanel.get()) panel->Hide();
}

void PixelBuilderManager::OnNextClick() {
    modelMiddlePoint = glm::vec3(0.f);
    MusicController::PlayMusicByName("button");
    if (building_) {
        Log::warning("continue ignored: the model is still being set up");
        return;
    }
    releaseScene();
    if (PlayPanel* panel = playPanel.get()) panel->Hide();
    if (!host || !host->showCover([this] { showOriginPage(true); })) showOriginPage(true);
}

void PixelBuilderManager::saveOnQuit() {
    // Once the finish sequence has saved, the record is complete. In the few
    // frames before it does, the back-button save writes the same record.
    if (finishSaved_ || !modelOpen_) return;
    saveProgress();
}

void PixelBuilderManager::leaveAfterFailure() {
    Log::error("the model cannot be opened; back to the {0} page", enterType == "achievement" ? "achievement" : enterOrigin);
    if (host) host->showTip(kCannotOpen);
    releaseScene();
    shape_ = nullptr;
    if (PlayPanel* panel = playPanel.get()) panel->Hide();
    if (enterType == "achievement") {
        setShown(achievementPage, true);
        setShown(bottomBtns, true);
        if (host) host->hideCover();
        return;
    }
    auto back = [this] {
        showOriginPage(false);
        // The page may have nothing to show; the cover goes either way.
        if (host) host->hideCover();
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
    if (CameraController* cam = CameraController::Instance.get())
        cam->OnCameraChanged.add([this](float d) { OnCameraDistanceChanged(d); }, this);
}

void PixelBuilderManager::unregisterHandlers() {
    gesturesRegistered_ = false;
    if (GestureRecognizer* gestures = GestureRecognizer::current()) gestures->removeOwner(this);
    if (CameraController* cam = CameraController::Instance.get()) cam->OnCameraChanged.removeOwner(this);
}

void PixelBuilderManager::releaseScene() {
    unregisterHandlers();
    if (PlayPanel* panel = playPanel.get()) panel->HideCountDown();
    // A finish turn still running would go on turning the next model.
    for (const Ref<Transform>& t : {rotateFlage, shapeParentTrans, shapes})
        if (t) TweenManager::current().killAll(t.get());
    if (Transform* t = shapeParentTrans.get()) t->setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    if (Transform* t = rotateFlage.get()) t->setPosition(modelInitialPos);
    if (Slider* bar = totalProgress.get()) bar->setValue(0.f);
    if (Text* t = progressDesp.get()) t->text = "0/0";

    clearColorNums();
    propClicked_Coloring = false;
    finished = false;
    success = false;
    offset = glm::vec3(0.f);
    cells.offset = offset;
    firstPushed = false;
    if (propCountDownCor) propCountDownCor.stop();
    propCountDownCor = RoutineHandle();

    setShown(plane, false);
    cells.clear();
    currfilledLayers.clear();
    layerFirstCell_.clear();
    for (const Ref<ColorPinController>& pin : colorPins)
        if (pin) destroy(pin->gameObject());

    currlayerAllColorNumbers.clear();
    currSelectedColorShapes.clear();
    colorPins.clear();
    allLayers.clear();
    // Until a save gave the record its own copy, this is the record's map.
    status_->clear();
    status_ = &ownStatus_;
    modelOpen_ = false;
    finishSaved_ = false;
    leftColorCounts_.clear();
    if (Resources* res = Resources::current()) res->unloadUnused();
}

std::string PixelBuilderManager::getLogStage() const {
    if (enterType == "achievement") return "achievement";
    if (enterOrigin == "story") {
        return (host ? host->storyModeName() : std::string("default")) + "_" + std::to_string(currModeID);
    }
    if (enterOrigin == "topic") return topicId_Index;
    return "error";
}

} // namespace vb
