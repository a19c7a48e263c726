// PixelBuilderManager: the rules by which a model is coloured, run on every
// coloured tile: the cube, the counts, the status map, the next layer, the
// highlight of the selected number, the shading, and the finish sequence.
//
// Index:
//   --- One tile ---        colorOneCube, colorOneCubeJust, afterAllCubesColored, onCubeFilled
//   --- Layers ---          CheckLayerDone, checkSuccess, fillNextLayer, checkIsAllColored
//   --- Finish sequence --- onSuccess
//   --- Highlight, time, centre, shading ---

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

void PixelBuilderManager::colorOneCube(ShapeDescription& cubeDesp) {
    paintCell(cubeDesp);
    onCubeFilled(indexInLayer(cubeDesp));
}

void PixelBuilderManager::colorOneCubeJust(ShapeDescription& cubeDesp) {
    paintCell(cubeDesp);
    currLayerStatus()[indexInLayer(cubeDesp)] = true;
}

void PixelBuilderManager::paintCell(ShapeDescription& cell) {
    leftColorCounts_.clear();
    MusicController::PlayMusicByName("paint");
    ModelRotating = false;
    isColoring = true;
    if (const Point* p = cell.point())
        cells.paintedShape.set(static_cast<int>(p->pos.x), static_cast<int>(p->pos.y), static_cast<int>(p->pos.z), &cell);
    // Its neighbours' shading first (the cell is in the grid now), then the cube grows.
    updateAOColor(cell);
    cell.setShapeType(ShapeType::CUBE);
    removeColorNum(cell.number());
}

void PixelBuilderManager::afterAllCubesColored() {
    setProgressDisplay();
    layerStep();
    changePalette(false);
}

void PixelBuilderManager::onCubeFilled(int filledIndex) {
    PlayPanel* panel = playPanel.get();
    if (panel && PixelBuilderModel::PropTutorFinished_Coloring()) panel->FingerSlideFinished();
    if (panel && !PixelBuilderModel::FingerTutorFinished() && !propClicked_Coloring)
        if (ShapeDescription* next = firstTileWithNumber(currSelectColorNumber))
            panel->OnFingerTutorInterrupt(screenPointOf(*next));
    setProgressDisplay();
    currLayerStatus()[filledIndex] = true;
    layerStep();
    changePalette(false);
}

void PixelBuilderManager::layerStep() {
    if (!CheckLayerDone(CurrLayerIndex)) return;
    ++CurrLayerIndex;
    if (checkSuccess(CurrLayerIndex)) {
        finished = true;
        startRoutine(this, onSuccess());
        return;
    }
    currLayerStatus().clear();
    currlayerAllColorNumbers.clear();
    fillNextLayer(CurrLayerIndex);
}

// --- Layers ---

bool PixelBuilderManager::CheckLayerDone(int currLayerID) const {
    if (currLayerID < 0 || static_cast<std::size_t>(currLayerID) >= currfilledLayers.size()) {
        Log::error("layer id is out all layer count!");
        return true;
    }
    for (const ShapeDescription* c : currfilledLayers[static_cast<std::size_t>(currLayerID)])
        if (!c->isFilled()) return false;
    return true;
}

bool PixelBuilderManager::checkSuccess(int layerIndex) const {
    const Shape* shape = record();
    return shape && layerIndex >= shape->Size.y;
}

void PixelBuilderManager::fillNextLayer(int nextLayerIndex) {
    const int layerCount = static_cast<int>(allLayers.size());
    if (nextLayerIndex < 0 || nextLayerIndex >= layerCount) {
        Log::error("index out range, check the logic bug");
        return;
    }
    // An empty layer is passed over but keeps its (empty) entry, so the built
    // layers stay indexed by height.
    while (nextLayerIndex < layerCount && allLayers[static_cast<std::size_t>(nextLayerIndex)].empty()) {
        currfilledLayers.emplace_back();
        layerFirstCell_.push_back(cells.size());
        ++nextLayerIndex;
    }
    if (nextLayerIndex >= layerCount) {
        // Only a record whose top layers are empty above Size.y gets here.
        Log::error("index out range, check the logic bug");
        return;
    }
    CurrLayerIndex = nextLayerIndex;

    std::vector<ShapeDescription*> list;
    const std::vector<Point>& voxels = allLayers[static_cast<std::size_t>(CurrLayerIndex)];
    list.reserve(voxels.size());
    layerFirstCell_.push_back(cells.size());
    for (const Point& point : voxels) {
        ShapeDescription& cell = cells.create();
        cell.SetData(point, ShapeType::TILE, true, CurrLayerIndex);
        cell.setVisible(true);
        cell.changeTileColor(point.number == currSelectColorNumber);
        list.push_back(&cell);
        currlayerAllColorNumbers.push_back(point.number);
        if (propClicked_Coloring) cell.changeTileColor(true);
    }
    for (const Ref<ColorPinController>& ref : colorPins) {
        ColorPinController* pin = ref.get();
        if (!pin) continue;
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, propClicked_Coloring || pin->isSame(currSelectColorNumber) ? kPinRaised : kPinLowered);
    }
    currfilledLayers.push_back(std::move(list));
    modelMiddlePoint = getCurrLayerMiddlePoint(currfilledLayers);
    changeTilesColorInCurrLayer(currSelectColorNumber);

    // The colours left, counted only as far as the finger tutorial needs.
    int left = 0;
    for (std::size_t i = 0; i < colorPins.size(); ++i) {
        if (!colorLeft(static_cast<int>(i))) {
            if (ColorPinController* pin = colorPins[i].get()) pin->ColorUsed();
        } else if (++left == 2) {
            break;
        }
    }
    changeFingerTutor(left);
}

bool PixelBuilderManager::checkIsAllColored() const {
    if (bugMode()) return true;
    for (const auto& layer : currfilledLayers)
        for (const ShapeDescription* c : layer)
            if (!c->isFilled()) return false;
    return true;
}

// --- Finish sequence ---

Routine PixelBuilderManager::onSuccess() {
    success = true;
    MusicController::PlayMusicByName("fireworks");
    tween(rotateFlage.get()).moveTo(modelInitialPos, 0.09f).ease(Ease::Linear);
    if (PlayPanel* panel = playPanel.get()) panel->HideCountDown();
    co_await nextFrame();

    // The turn of the model moves from shapeParentTrans to shapes.
    const Shape* shape = record();
    const CameraData view = shape && shape->cameraData ? *shape->cameraData : CameraData{};
    tween(rotateFlage.get()).localRotateTo({-view.rx, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    tween(shapeParentTrans.get()).localRotateTo({0.f, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    tween(shapeParentTrans.get()).localMoveTo({0.f, -CurrLayerIndex / 2.f, 0.f}, 0.1f).ease(Ease::Linear);
    tween(shapes.get()).localRotateTo({0.f, -view.ry, 0.f}, 0.1f).ease(Ease::Linear);
    tween(shapes.get()).localMoveTo({0.f, 0.f, 0.f}, 0.1f).ease(Ease::Linear);
    co_await nextFrame();

    if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(static_cast<float>(view.distance));
    if (GameObject* eff = modelFinisheEff.get()) eff->setActive(true);
    co_await nextFrame();
    co_await nextFrame();

    modelMiddlePoint = getCurrLayerMiddlePoint(currfilledLayers);
    if (Transform* turn = shapeParentTrans.get()) {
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
    const int cubes = totalCubesCount;
    const int colours = shape ? static_cast<int>(shape->Palette.size()) : 0;
    sequence().setTarget(this).appendInterval(kFinishPageDelay).appendCallback([this, cubes, colours] {
        if (Finish* f = finish.get()) f->Show(cubes, colours);
        if (PlayPanel* panel = playPanel.get()) panel->Hide();
    });

    if (Shape* s = record()) {
        s->FinishedLayerID = s->Size.y;
        std::map<int, bool> snapshot = currLayerStatus();
        s->SaveData(&snapshot, colouredCount());
        detachStatus();
        finishSaved_ = true;
        if (host && enterOrigin == "story") host->storyModeFinished(currModeID);
        logEvent("game_finish", {{"stage", getLogStage()},
                                 {"time", getColorTime(s->ShapeID)},
                                 {"result", "success"},
                                 {"status", PixelBuilderModel::isRewardAdReady("mute", false) ? "ready" : "no"}});
    }
}

// --- Highlight, time, centre, shading ---

std::vector<ShapeDescription*> PixelBuilderManager::currAllShapesWithSameColor(int colorIndex) const {
    std::vector<ShapeDescription*> out;
    if (currfilledLayers.empty()) return out;
    for (ShapeDescription* c : currfilledLayers.back())
        if (c->number() == colorIndex) out.push_back(c);
    return out;
}

void PixelBuilderManager::changeTilesColorInCurrLayer(int selectedColorIndex) {
    if (currfilledLayers.empty()) {
        Log::error("currfilledLayers list is null or empty");
        return;
    }
    std::vector<ShapeDescription*> now = currAllShapesWithSameColor(selectedColorIndex);
    for (ShapeDescription* c : currSelectedColorShapes) c->changeTileColor(false);
    for (ShapeDescription* c : now) c->changeTileColor(true);
    currSelectedColorShapes = std::move(now);
}

float PixelBuilderManager::getColorTime(const std::string& shapeId) const {
    const KeyValueStore* kv = KeyValueStore::instance();
    const float stored = kv ? kv->getFloat(kColorTimeKey + shapeId, 0.f) : 0.f;
    const double now = Clock::hasCurrent() ? Clock::current().realtimeSinceStartup() : 0.0;
    return stored + static_cast<float>(now - enterTimeStamp);
}

glm::vec3 PixelBuilderManager::getCurrLayerMiddlePoint(const Layers& filledLayers) {
    if (filledLayers.empty() || filledLayers.back().empty()) return glm::vec3(0.f);
    float minX = 999.f, maxX = -999.f, minZ = 999.f, maxZ = -999.f;
    for (const ShapeDescription* c : filledLayers.back()) {
        const glm::vec3 p = c->pos();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    return {-(minX + maxX) / 2.f, 0.f, -(minZ + maxZ) / 2.f};
}

void PixelBuilderManager::updateAllAOColor() {
    VertexAOUtils::updateAll(cells.paintedShape);
}

void PixelBuilderManager::updateAOColor(ShapeDescription& birthCube) {
    if (!birthCube.point()) return;
    VertexAOUtils::updateAOAround(cells.paintedShape, birthCube);
}

void PixelBuilderManager::OnCameraDistanceChanged(float distance) {
    // The tile material of the layer being coloured fades by the distance;
    // the renderer reads it for that layer's tiles.
    if (CurrLayerIndex >= 0 && static_cast<std::size_t>(CurrLayerIndex) < currfilledLayers.size())
        tileCameraDistance_ = distance;
}

} // namespace vb
