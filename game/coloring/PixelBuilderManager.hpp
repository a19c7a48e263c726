#pragma once
// PixelBuilderManager: the colouring controller, the heart of the game. It
// enters a model from a page, builds its cells layer by layer while restoring
// the saved progress, runs the colouring rules on every coloured tile, keeps
// the palette strip, and leaves the model with saving and teardown.
//
//   PixelBuilderManager::Instance->GoToLevel(modeId, "normal");           // from the story page
//   PixelBuilderManager::Instance->GoToLevel("Home", 3, "normal");        // from the topic page
//   ...the player picks a colour and taps tiles of that number...
//   game->colorOneCube(cell);                   // one tile, with every consequence
//   game->ReturnLevelsPanel();                  // the back button: save and leave
//
// A model is coloured one horizontal layer at a time from the bottom up. Only
// the layer being coloured (CurrLayerIndex) is tiles; the layers below are
// cubes and the layers above are not built yet. Colouring a tile turns it into
// a cube, counts it and records its position in the layer's status map; an
// empty layer builds the next one that has voxels; after the top layer the
// finish sequence saves the model and leads to the finish screen.
//
// Cells are not scene objects: they live in `cells` (a CellStore), which takes
// the part of the cell template and its copies; "making a copy" of the
// template is cells.create(), "destroying every cell" is cells.clear(). The
// grid of coloured cubes (paintedShape) is the store's. The rig that places
// the model is three nested transforms: rotateFlage (tilt, and where the model
// sits in the view) holds shapeParentTrans (turn, and the lowering by half a
// unit per finished layer), which holds shapes (the centring on the layer
// being coloured; the cells' parent).
//
// Status map. While a model is played, currLayerStatus() is the record's own
// lastLayerStatus map, so colouring changes the cached record directly. A save
// gives the record a copy, and from then on the controller works on its own
// map: tearing the scene down clears that, never the saved progress.
//
// A model that cannot be built (a missing or broken file, a palette number
// outside the palette, no voxel at all) is not opened: the player is told so
// in a toast and taken back to the page the model was entered from, and
// nothing is saved over the record.
//
// Index of the sources:
//   PixelBuilderManager.cpp          single instance, the driver
//   PixelBuilderManager_setup.cpp    entering, set-up, leaving, teardown
//   PixelBuilderManager_rules.cpp    colouring rules, layers, finish sequence
//   PixelBuilderManager_palette.cpp  palette strip, pin taps, finger tutorial
//   PixelBuilderManager_input.cpp    touch handlers, the focus button, cells on screen
//
// Driver: `call` "PixelBuilderManager.GoToLevel" ([modeId, enterType] or
// [topicId, index, enterType]), ".colorCell" [x, y, z], ".selectPin" [number],
// ".ReturnLevelsPanel", ".OnNextClick", ".OnFocusCameraClick", ".cellScreenPoint"
// [x, y, z] (the pixel a tap on that cell lands on); `inspect`
// "PixelBuilderManager", "layer" (with "index") and "cell" (with "x", "y", "z").

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "game/coloring/CellStore.hpp"
#include "game/coloring/ColoringHost.hpp"
#include "game/coloring/VoxelRayWalk.hpp"
#include "game/model/Point.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class Canvas;
class ColorPinController;
class Finish;
class GameObject;
class Image;
class PlayPanel;
class Prefab;
class ScrollRect;
class Slider;
class Text;
class Transform;
struct Gesture;
struct Shape;

class PixelBuilderManager : public Component, public SingleInstance<PixelBuilderManager> {
public:
    using Layers = std::vector<std::vector<ShapeDescription*>>;

    // --- Constants ---
    static constexpr int kCellsPerFrame = 100;    // set-up: a frame break before every hundredth voxel of a layer
    static constexpr float kSetupWait = 0.1f;     // set-up: after the cells are made
    static constexpr float kPinRaised = -85.f;    // local height of the selected pin
    static constexpr float kPinLowered = -105.f;  // and of every other one
    static constexpr float kPinMove = 0.2f;       // seconds between the two
    static constexpr float kPinFirstX = 80.f;     // the strip starts here
    static constexpr float kPinStep = 198.f;      // one pin and its gap
    static constexpr float kFinishPageDelay = 4.f;
    // Where the colouring time of a model is kept, followed by its ShapeID.
    static constexpr const char* kColorTimeKey = "tessmora_color_mode_";

    // --- Scene references (set by the scene) ---
    Ref<Transform> shapes;           // parent of all cells; centred on the layer being coloured
    Ref<Transform> shapeParentTrans; // turns the model; lowers it as layers are finished
    Ref<Transform> rotateFlage;      // tilts the model; its position places it in the view
    Ref<GameObject> plane;           // the floor under the model
    Ref<Image> gameBg;               // the play background
    Ref<Slider> totalProgress;       // overall progress, 0..1
    Ref<Text> progressDesp;          // "coloured/total"
    const Prefab* colorPin = nullptr; // the pin template
    Ref<ScrollRect> colorPinsScroll; // the palette strip; its content holds the pins
    Ref<PlayPanel> playPanel;
    Ref<Finish> finish;
    std::unique_ptr<ColoringHost> host; // the pages around the scene; none in a bare colouring world
    Ref<GameObject> achievementPage, bottomBtns;
    Ref<GameObject> bombPropBtn, prop_Using, flyCoin, modelFinisheEff, positionDesp, rotationDesp;
    Ref<Canvas> canvas;

    // --- Play state ---
    std::string enterOrigin;   // "story" or "topic"
    std::string enterType;     // "normal" or "achievement"
    int currModeID = -1;       // mode id of a story model
    std::string topicId_Index; // topic id "_" index of a topic model
    float enterTimeStamp = 0;  // real seconds since start-up when the set-up began
    // The model's voxels by layer: entry y holds the voxels of height y. Cells
    // point into it, so it does not change while cells live.
    std::vector<std::vector<Point>> allLayers;
    // The cells built so far, one list per built layer (indexed by layer); the
    // last list is the layer being coloured.
    Layers currfilledLayers;
    // The cells, the grid of coloured cubes and the offset the cells read.
    CellStore cells;
    // One entry per voxel not yet coloured: its palette number.
    std::vector<int> allColorNum;
    int totalCubesCount = 0;
    int CurrLayerIndex = 0;
    // Palette numbers of the uncoloured cells of the layer being coloured,
    // with repeats, in cell order.
    std::vector<int> currlayerAllColorNumbers;
    int currSelectColorNumber = -1;
    glm::vec3 offset{0.f};            // the model's centre in grid units
    glm::vec3 modelMiddlePoint{0.f};  // local position of `shapes`: the negated centre of the layer
    glm::vec3 modelInitialPos{0.f, 3.f, 0.f}; // where a finished or left model rests
    bool finished = false; // the model is completely coloured
    bool success = false;  // the finish sequence has started
    // The cells whose tile shows the selected number highlighted.
    std::vector<ShapeDescription*> currSelectedColorShapes;
    // Input state shared with the touch handlers: a one-finger drag turns the
    // model; this touch has coloured a cell.
    bool ModelRotating = false, isColoring = false, firstPushed = false;
    // Touch state: a pinch / a two-finger drag is under way; this touch has
    // given its first haptic; the cell last under the finger (see
    // pickedStillExists()).
    bool onPinching = false, onMoving = false, currTouchVibrate = false;
    const ShapeDescription* currPickedObject = nullptr;
    // Finds the cell under the finger (kept in step with the built layers).
    VoxelRayWalk rayWalk;
    // Props: the bomb is armed / the colouring prop runs, and its timer.
    bool propClicked_Bomb = false, propClicked_Coloring = false;
    RoutineHandle propCountDownCor;
    // The palette pins, index = palette number, and the selection.
    std::vector<Ref<ColorPinController>> colorPins;
    Ref<ColorPinController> currSelectColorPin, preSelectColorPin;

    // The status of the cells of the layer being coloured: cell position in
    // the layer -> coloured (see "Status map" above).
    std::map<int, bool>& currLayerStatus() { return *status_; }
    const std::map<int, bool>& currLayerStatus() const { return *status_; }
    // The grid of coloured cubes, [x, z, y].
    PaintedShape& paintedShape() { return cells.paintedShape; }

    // --- Entering and leaving (PixelBuilderManager_setup.cpp) ---
    // Enters story model lvid (its mode id). enterType: "normal" from the
    // story page, "achievement" from the achievement page.
    void GoToLevel(int lvid, const std::string& type);
    // Enters topic model `index` of topicId.
    void GoToLevel(const std::string& topicId, int index, const std::string& type);
    // The set-up routine for PixelBuilderModel::currShape, three steps over
    // several frames. On a model that cannot be built it ends early with
    // buildFailed() set.
    Routine InitGame();
    // The back button: saves when something was coloured, stores the
    // colouring time, shows the page the model came from and tears down.
    // Ignored while the finish sequence runs or the model is still being set up.
    void ReturnLevelsPanel();
    // The finish screen's continue: tears down and shows the page the model
    // came from (nothing is saved; the finish sequence has saved).
    void OnNextClick();
    // Leaving the game with a model open (window closed, signal, the driver's
    // quit): saves exactly as the back button does, without showing a page.
    // Nothing is saved once the finish sequence has saved (its fifth frame),
    // while the model is being set up, or without an open model.
    void saveOnQuit();
    // Tears the scene down: handlers, rig, progress, cells, pins, maps.
    void releaseScene();
    // The stage name of analytics events.
    std::string getLogStage() const;
    // A model is built and playable (the set-up has ended and was not left).
    bool modelOpen() const { return modelOpen_; }
    bool building() const { return building_; }
    bool buildFailed() const { return buildFailed_; }
    // The finish sequence has saved the finished record.
    bool finishSaved() const { return finishSaved_; }
    // The gesture handlers (OnTouchDown, OnTouchUp, OnPinch, on2FingerDrag,
    // OnDrag, MoveStop) are registered: input reaches the model.
    bool gestureHandlersRegistered() const { return gesturesRegistered_; }
    // The camera distance the tiles of the layer being coloured show.
    float tileCameraDistance() const { return tileCameraDistance_; }

    // --- Colouring rules (PixelBuilderManager_rules.cpp) ---
    // Colours one tile of the layer being coloured with all consequences.
    void colorOneCube(ShapeDescription& cubeDesp);
    // Colours one tile of a batch: no progress display, no layer step, no
    // palette update; call afterAllCubesColored() after the batch.
    void colorOneCubeJust(ShapeDescription& cubeDesp);
    void afterAllCubesColored();
    // The bookkeeping after one tile at position filledIndex in its layer.
    void onCubeFilled(int filledIndex);
    // Whether every cell of that built layer is a cube (an unbuilt one counts
    // as done, with an error line).
    bool CheckLayerDone(int currLayerID) const;
    // layerIndex >= the current record's Size.y.
    bool checkSuccess(int layerIndex) const;
    // Builds the next layer that has voxels as tiles; empty layers on the way
    // get empty entries.
    void fillNextLayer(int nextLayerIndex);
    // No built cell is a tile (always true in the home page's debug mode).
    bool checkIsAllColored() const;
    // The finish sequence, a routine with one step per frame.
    Routine onSuccess();
    // Moves the highlight to the cells of a number in the layer being coloured.
    void changeTilesColorInCurrLayer(int selectedColorIndex);
    // The cells of the layer being coloured that carry colorIndex, in cell order.
    std::vector<ShapeDescription*> currAllShapesWithSameColor(int colorIndex) const;
    // Seconds spent colouring the model: stored time plus this visit's.
    float getColorTime(const std::string& shapeId) const;
    // The negated centre (x, z) of the last list's cells; zero for none.
    static glm::vec3 getCurrLayerMiddlePoint(const Layers& filledLayers);
    void updateAllAOColor();
    // Occlusion of the cubes around birthCube: its layer and the one below.
    void updateAOColor(ShapeDescription& birthCube);
    // The tiles of the layer being coloured follow the camera distance.
    void OnCameraDistanceChanged(float distance);

    // --- Palette (PixelBuilderManager_palette.cpp) ---
    // Builds the strip for the current model and selects the first number of
    // the layer being coloured.
    void initColorPins();
    // The click handler of pin `pin` with palette number n.
    void onColorPinClicked(int n, ColorPinController* pin);
    // Marks the pins of finished numbers used; with false, tells the finger
    // tutorial the exact number of colours left.
    void changePalette(bool isFillNext);
    // The finger tutorial after the palette changed; leftColor: colours with
    // uncoloured cells (a newly raised layer stops counting at 2).
    void changeFingerTutor(int leftColor);
    // The counts given to changeFingerTutor since the last tile was coloured.
    const std::vector<int>& leftColorCounts() const { return leftColorCounts_; }
    // Width of the strip's content.
    float colorPinsWidth() const;

    // --- Props (PixelBuilderManager_props.cpp) ---
    static constexpr int kBombPrice = 30;              // coins for a bomb once the free ones are gone
    static constexpr int kBombVideoCoins = 30;         // what the bomb video pays,
    static constexpr int kBombVideoIcons = 10;         // flown as this many coins
    static constexpr double kColoringPropSeconds = 60; // real seconds of the colouring prop
    // The bomb button: the free first bomb, today's free bombs, 30 coins, or
    // the video offer. Ignored during the finish, with a prop on, during the
    // finger tutorial and when nothing is left to colour.
    void OnBombPropClicked();
    // The armed bomb meets a tapped tile: every tile of its number in the
    // layer being coloured is coloured, then the prop ends.
    void bombPropUse(ShapeDescription& clickedShape);
    // Starts the 60-second colouring prop (after its countdown).
    void OnColoringPropStart();
    // Ends either prop: pins down and unselected, tiles plain, no colour
    // selected, the bomb button back.
    void OnPropFinished();
    // The "ad ensure get bomb" button: the video that pays 30 coins.
    void VideoBtnClicked();
    static void registerPropAutomation();

    // --- Touch input (PixelBuilderManager_input.cpp) ---
    static constexpr float kTapRadius = 20.f;           // pixels: a touch lifted this close to its start is a tap
    static constexpr float kRayLength = 10000.f;        // how far a touch reaches into the scene
    static constexpr float kPixelsPerDegree = 5.f;      // a one-finger drag turns and tilts by 1° per 5 pixels
    static constexpr float kPitchMin = 10.f, kPitchMax = 70.f; // the tilt stays within these degrees
    static constexpr float kPixelsPerUnit = 80.f;       // a two-finger drag moves the model 1 unit per 80 pixels
    static constexpr float kGlideRate = 5.f;            // turning glides the model toward its centre at 5 × Δt
    static constexpr float kCursorZ = -8.f;             // the colouring prop's cursor floats in front of the model
    static constexpr float kFocusTurn = 0.2f;           // seconds of the focus button's turn back
    // The gesture handlers, subscribed while a model is playable. Touch held,
    // every frame a finger is down: colours the matching tile under it.
    void OnTouchDown(const Gesture& gesture);
    // A finger lifted: a tap pushes the camera in, a lifted pinch springs back.
    void OnTouchUp(const Gesture& gesture);
    // Two fingers apart or together: zoom.
    void OnPinch(const Gesture& gesture);
    // Two fingers moving together: move the model in the view.
    void on2FingerDrag(const Gesture& gesture);
    // One finger dragging (not after it coloured): turn and tilt the model.
    void OnDrag(const Gesture& gesture);
    // A drag ended.
    void MoveStop(const Gesture& gesture);
    // The focus button: the model turns back to its start view over 0.2 s
    // and the camera glides to the model's distance.
    void OnFocusCameraClick();
    // The built cell a touch at this screen point lands on, or null.
    ShapeDescription* cellUnder(glm::vec2 screen);
    // The screen point (pixels) where a tap lands on the built cell of voxel
    // (x, y, z): its middle, or another point of it when that is covered.
    // nullopt with the reason in `error` when there is no such cell, or none
    // of it shows on the screen.
    std::optional<glm::vec2> cellScreenPoint(int x, int y, int z, std::string& error);
    // currPickedObject is a cell of the model still open.
    bool pickedStillExists() const;

    // --- Helpers ---
    // The record being coloured: PixelBuilderModel::currShape as the set-up
    // found it; null without a model.
    Shape* record() const { return shape_; }
    // How many voxels are coloured.
    int colouredCount() const { return totalCubesCount - static_cast<int>(allColorNum.size()); }
    // Whether palette number n still occurs in allColorNum.
    bool colorLeft(int n) const;
    // A cell's position in its layer's list.
    int indexInLayer(const ShapeDescription& cell) const;
    // The built tile of the layer being coloured at a grid position, or null.
    ShapeDescription* tileAt(int x, int y, int z) const;
    // Screen pixels of a cell's tile, and of a pin's centre.
    glm::vec2 screenPointOf(const ShapeDescription& cell) const;
    glm::vec2 pinScreenPoint(const ColorPinController& pin) const;

    // --- Driver ---
    nlohmann::json inspectState() const;
    nlohmann::json inspectLayer(int layer) const;
    nlohmann::json inspectCell(int x, int y, int z) const;
    static void registerAutomation();
    // The instance for a driver call; throws (an error answer) when there is none.
    static PixelBuilderManager& driverInstance();
    // The driver's calls into the touch input: the focus button and the
    // screen point of a cell.
    static void registerInputAutomation();
    const char* typeName() const override { return "PixelBuilderManager"; }

protected:
    void awake() override;

private:
    Routine enterLevel(int lvid, std::string topicId, int index);
    void leaveAfterFailure();
    void showOriginPage(bool hideFinishAfter);
    void saveProgress();
    void detachStatus();
    void registerHandlers();
    void unregisterHandlers();
    void placeCursor(glm::vec2 screen);
    void hideCursor();
    void setProgressDisplay();
    void movePin(ColorPinController& pin, float height);
    void raisePinsForProp();
    void payBombVideo();
    Routine timeCountDown(double startTime);
    ShapeDescription* firstTileWithNumber(int number) const;
    void logEvent(const std::string& name, nlohmann::json params) const;
    // Steps 1-4 of colouring a tile: the cube, its neighbours' shading, the count.
    void paintCell(ShapeDescription& cell);
    // After a tile or a batch: the next layer, or the finish.
    void layerStep();
    // allColorNum with a count per palette number beside it, so that "does n
    // still occur" does not walk a list as long as the model.
    void addColorNum(int n);
    void removeColorNum(int n);
    void clearColorNums();
    static bool bugMode();

    Shape* shape_ = nullptr;
    std::map<int, bool>* status_ = &ownStatus_;
    std::vector<int> colorCounts_ = std::vector<int>(256, 0);
    std::map<int, bool> ownStatus_;
    // First store index of each built layer's cells (cells of a layer are made
    // one after the other), so a cell's place in its layer is one subtraction.
    std::vector<std::size_t> layerFirstCell_;
    std::vector<int> leftColorCounts_;
    RoutineHandle enterRoutine_;
    bool building_ = false;
    bool buildFailed_ = false;
    bool modelOpen_ = false;
    bool finishSaved_ = false; // the finish sequence has saved the record
    bool gesturesRegistered_ = false;
    std::uint64_t pickedGeneration_ = 0; // the store's generation when currPickedObject was taken
    float tileCameraDistance_ = 0.f;
};

} // namespace vb
