#pragma once
// PixelBuilderManager: the colouring scene's component. It enters a model from
// a page, sets it up over a few frames, places and turns the model rig, keeps
// the palette strip and the progress bar, takes the player's touches, runs
// the props and the finger tutorial, and leaves the model with saving and
// teardown. What colouring means (layers, counts, the status map, the
// selection, the finish) is the ColoringSession it owns.
//
//   PixelBuilderManager::Instance->GoToLevel(modeId, "normal");           // from the story page
//   PixelBuilderManager::Instance->GoToLevel("Home", 3, "normal");        // from the topic page
//   ...the player picks a colour and taps tiles of that number...
//   game->colorOneCube(cell);                   // one tile, with every consequence
//   game->ReturnLevelsPanel();                  // the back button: save and leave
//
// The scene hands its objects over once, with setScene(). The rig that places
// the model is three nested transforms: rotateFlage (tilt, and where the model
// sits in the view) holds shapeParentTrans (turn, and the lowering as layers
// are finished), which holds shapes (the centring on the layer being
// coloured; the cells' parent). When a layer is raised the model glides down
// and across so that the layer being coloured stays where the pivot is; the
// player's turn, pan and zoom are left as they are.
//
// A model that cannot be built (a missing or broken file, a record that cannot
// be coloured) is not opened: the player is told so in a toast and taken back
// to the page the model was entered from, and nothing is saved over the record.
//
// Index of the sources:
//   PixelBuilderManager.cpp          single instance, scene wiring, helpers, the driver
//   PixelBuilderManager_setup.cpp    entering, set-up, leaving, teardown
//   PixelBuilderManager_rules.cpp    a coloured tile on screen, raised layers, the finish sequence
//   PixelBuilderManager_palette.cpp  palette strip, pin taps, finger tutorial
//   PixelBuilderManager_props.cpp    bomb and colouring prop
//   PixelBuilderManager_input.cpp    touch handlers, the focus button, cells on screen
//   PixelBuilderManager_find.cpp     finding the last tiles: the view, the glide, the marks
//
// Driver: `call` "PixelBuilderManager.GoToLevel" ([modeId, enterType] or
// [topicId, index, enterType]), ".colorCell" [x, y, z], ".selectPin" [number],
// ".ReturnLevelsPanel", ".OnNextClick", ".OnFocusCameraClick", ".cellScreenPoint"
// [x, y, z] (the pixel a tap on that cell lands on), ".OnBombPropClicked",
// ".VideoBtnClicked", ".OnColoringPropStart"; `inspect` "PixelBuilderManager"
// (a summary; "lists": true and "cells": true add what is as long as the
// model), "layer" (with "index", and "from" and "count" for a page of it) and
// "cell" (with "x", "y", "z").

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Tween.hpp"
#include "game/coloring/ColoringHost.hpp"
#include "game/coloring/ColoringSession.hpp"
#include "game/coloring/VoxelRayWalk.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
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
    using Layers = ColoringSession::Layers;

    // --- Constants ---
    static constexpr float kSetupWait = 0.1f;     // set-up: after the cells are made
    // A model builds up a hundred voxels of a layer a frame while that takes
    // less than this many seconds at the frame rate the game aims for.
    static constexpr double kBuildUpSeconds = 1.0;
    // A big model's cells are made over this many seconds of frames, in
    // slices of kBuildSlice, and a frame stops making them once it has
    // worked kBuildFrameWork real seconds.
    static constexpr double kBuildSeconds = 0.75;
    static constexpr std::size_t kBuildSlice = 2048;
    static constexpr double kBuildFrameWork = 0.025;
    static constexpr float kPinRaised = -85.f;    // local height of the selected pin
    static constexpr float kPinLowered = -105.f;  // and of every other one
    static constexpr float kPinMove = 0.2f;       // seconds between the two
    static constexpr float kPinFirstX = 80.f;     // the strip starts here
    static constexpr float kPinStep = 198.f;      // one pin and its gap
    static constexpr float kFinishPageDelay = 4.f;
    static constexpr float kLayerGlide = 0.5f;    // seconds the model glides when a layer is raised
    // Where the colouring time of a model is kept, followed by its ShapeID.
    static constexpr const char* kColorTimeKey = "tessmora_color_mode_";

    // --- Scene ---
    // The scene's objects, handed over once when the scene is built (none is
    // created by code).
    struct SceneRefs {
        Ref<Transform> shapes;           // parent of all cells; centred on the layer being coloured
        Ref<Transform> shapeParentTrans; // turns the model; lowers it as layers are finished
        Ref<Transform> rotateFlage;      // tilts the model; its position places it in the view
        Ref<GameObject> plane;           // the floor under the model
        Ref<GameObject> prop_Using;      // the colouring prop's cursor
        Ref<GameObject> modelFinisheEff; // the finish burst
        Ref<Image> gameBg;               // the play background
        Ref<Slider> totalProgress;       // overall progress, 0..1
        Ref<Text> progressDesp;          // "coloured/total"
        const Prefab* colorPin = nullptr; // the pin template
        Ref<ScrollRect> colorPinsScroll; // the palette strip; its content holds the pins
        Ref<PlayPanel> playPanel;
        Ref<Finish> finish;
        // The pages around the scene; none in a bare colouring world.
        std::unique_ptr<ColoringHost> host;
        Ref<GameObject> achievementPage, bottomBtns;
        Ref<GameObject> bombPropBtn, flyCoin, positionDesp, rotationDesp;
        Ref<Canvas> canvas;
    };
    void setScene(SceneRefs refs) { refs_ = std::move(refs); }
    const SceneRefs& scene() const { return refs_; }

    // --- The model ---
    // The rules and state of the model being coloured.
    ColoringSession& session() { return session_; }
    const ColoringSession& session() const { return session_; }
    // The record being coloured: PixelBuilderModel::currShape as the set-up
    // found it; null without a model.
    Shape* record() const { return session_.record(); }
    // Local position given to `shapes`: the negated centre of the layer being
    // coloured (zero once the model is left or finished).
    glm::vec3 modelMiddlePoint() const { return modelMiddlePoint_; }
    // The story page points it at a mode's anchor while the mode is revealed
    // (the camera's focus), and back to zero after.
    void setModelMiddlePoint(glm::vec3 p) { modelMiddlePoint_ = p; }
    // Where a finished or left model rests.
    static glm::vec3 modelInitialPos() { return {0.f, 3.f, 0.f}; }

    // --- Entering and leaving (PixelBuilderManager_setup.cpp) ---
    // Enters story model lvid (its mode id). enterType: "normal" from the
    // story page, "achievement" from the achievement page.
    void GoToLevel(int lvid, const std::string& type);
    // Enters topic model `index` of topicId.
    void GoToLevel(const std::string& topicId, int index, const std::string& type);
    // The set-up routine for PixelBuilderModel::currShape, three steps over
    // several frames. Without a current model it ends at once with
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
    // The set-up builds up a hundred voxels of a layer a frame while those
    // stops take less than kBuildUpSeconds.
    bool buildsByHundreds() const;
    // The cells a frame makes when the build is spread over kBuildSeconds:
    // `left` over the frames left after `elapsed` seconds at `frameStep`
    // seconds a frame (at least a hundred; all of them in the last frame).
    static std::size_t buildShare(double elapsed, double frameStep, std::size_t left);
    // The stage name of analytics events.
    std::string getLogStage() const;
    // A model is built and playable (the set-up has ended and was not left).
    bool modelOpen() const { return modelOpen_; }
    bool building() const { return building_; }
    bool buildFailed() const { return buildFailed_; }
    // The finish sequence has begun / has saved the finished record.
    bool success() const { return success_; }
    bool finishSaved() const { return finishSaved_; }
    // The gesture handlers (OnTouchDown, OnTouchUp, OnPinch, on2FingerDrag,
    // OnDrag, MoveStop) are registered: input reaches the model.
    bool gestureHandlersRegistered() const { return gesturesRegistered_; }
    // The camera distance the tiles of the layer being coloured show.
    float tileCameraDistance() const { return tileCameraDistance_; }
    // Where the model was entered from: "story" or "topic", "normal" or
    // "achievement", and the topic id "_" index of a topic model.
    const std::string& enterOrigin() const { return enterOrigin_; }
    const std::string& enterType() const { return enterType_; }
    const std::string& topicId_Index() const { return topicId_Index_; }

    // --- Colouring (PixelBuilderManager_rules.cpp) ---
    // Colours one tile of the layer being coloured with all consequences: the
    // sound, the cube, the tutorial hint, the progress bar, a raised layer or
    // the finish, the palette.
    void colorOneCube(const ShapeDescription& cubeDesp);
    // Colours one tile of a batch: no progress display, no layer step, no
    // palette update; call afterAllCubesColored() after the batch.
    void colorOneCubeJust(const ShapeDescription& cubeDesp);
    void afterAllCubesColored();
    // The finish sequence, a routine with one step per frame.
    Routine onSuccess();
    // Seconds spent colouring the model: stored time plus this visit's.
    float getColorTime(const std::string& shapeId) const;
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
    // The palette pins, index = palette number, and the selection.
    const std::vector<Ref<ColorPinController>>& colorPins() const { return colorPins_; }
    const Ref<ColorPinController>& currSelectColorPin() const { return currSelectColorPin_; }
    const Ref<ColorPinController>& preSelectColorPin() const { return preSelectColorPin_; }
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
    void bombPropUse(const ShapeDescription& clickedShape);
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
    ShapeDescription cellUnder(glm::vec2 screen);
    // The screen point (pixels) where a tap lands on the built cell of voxel
    // (x, y, z): its middle, or another point of it when that is covered.
    // nullopt with the reason in `error` when there is no such cell, or none
    // of it shows on the screen.
    std::optional<glm::vec2> cellScreenPoint(int x, int y, int z, std::string& error);
    // Touch state: a one-finger drag is turning the model (the camera's
    // glides wait for it); a pinch, a two-finger drag is under way; this
    // touch has coloured a cell.
    bool ModelRotating() const { return modelRotating_; }
    bool onPinching() const { return onPinching_; }
    bool onMoving() const { return onMoving_; }
    bool isColoring() const { return isColoring_; }

    // --- Finding the last tiles (PixelBuilderManager_find.cpp) ---
    // The play panel's find button glides the camera to the tiles of the
    // selected number left in the layer being coloured: it turns the model to
    // the view (of a handful tested by walking rays through the voxel grid)
    // from which most of them show, pans them to the middle and zooms to fit
    // them, over kFindGlideSeconds, eased; then they pulse, and those hidden
    // from that view too get an outline drawn through the cubes. The find
    // state lasts until they are coloured, another number is selected, the
    // layer is raised, the player turns the model away or the model is left.
    static constexpr float kFindGlideSeconds = 0.6f;
    static constexpr int kFindShowAt = 10;       // the button shows for this many tiles left or fewer
    static constexpr float kFindMargin = 2.5f;   // cells of room around the framed tiles
    struct FindView {
        float pitch = 0.f, yaw = 0.f; // the rig's tilt and turn (degrees) it is seen with
        glm::vec3 direction{0.f};     // from the camera into the model, in the cells' space
        std::vector<bool> visible;    // per target
        int visibleCount = 0;
        int spotsShowing = 0;         // of kTileSpots per target
    };
    // The tiles to find: the uncoloured tiles of the selected number in the
    // layer being coloured (none while nothing is selected or no model is open).
    std::vector<ShapeDescription> findTargets() const;
    int findTargetsLeft() const;
    // The press of the find button. False (nothing starts) without targets or
    // while the glide runs: a second tap lets the first glide end as it was.
    bool FindLastTiles();
    bool findGlideRunning() const { return findGlide_.running(); }
    // The find state is on (see above); its targets, and those hidden from
    // its view, as of the last press.
    bool findActive() const { return findActive_; }
    const FindView& findView() const { return findView_; }
    int findHiddenCount() const;
    // Ends the find state: the marks go, the glide stops where it is.
    void stopFind();
    // The view a glide to these tiles takes: the one of the tested views
    // (the current one first, then eight turns at tilts of 20° and 35°) from which
    // most of them show, then most of each; on a tie the one nearest the
    // current view.
    FindView chooseFindView(const std::vector<ShapeDescription>& targets) const;
    // Whether a tile shows from `direction` (cells' space): a ray to its
    // middle or one of four points around it meets that tile first.
    bool tileShowsFrom(const ShapeDescription& tile, glm::vec3 direction) const;
    // How many of the tile's middle and four points toward its corners show.
    static constexpr int kTileSpots = 5;
    int tileSpotsShowing(const ShapeDescription& tile, glm::vec3 direction) const;
    // The targets' screen points (pixels) and whether each is on the screen.
    struct FindOnScreen {
        glm::vec2 point{0.f};
        bool onScreen = false;
        bool behind = false; // behind the camera: the point is mirrored
    };
    std::vector<FindOnScreen> findTargetsOnScreen() const;

    // --- Screen points ---
    // Screen pixels of a cell's tile, and of a pin's centre.
    glm::vec2 screenPointOf(const ShapeDescription& cell) const;
    glm::vec2 pinScreenPoint(const ColorPinController& pin) const;

    // --- Driver ---
    // The controller's state in summary: counts per layer and per number;
    // with `lists` also allColorNum, the status maps and the layer's numbers,
    // with `cells` every built cell.
    nlohmann::json inspectState(bool lists = false, bool cells = false) const;
    // A built layer's cells, `count` of them from `from`.
    nlohmann::json inspectLayer(int layer, int from = 0, int count = 1 << 30) const;
    nlohmann::json inspectCell(int x, int y, int z) const;
    static void registerAutomation();
    // The instance for a driver call; throws (an error answer) when there is none.
    static PixelBuilderManager& driverInstance();
    // The driver's calls into the touch input: the focus button and the
    // screen point of a cell.
    static void registerInputAutomation();
    const char* typeName() const override { return "PixelBuilderManager"; }

    // Progress is autosaved this long (unscaled game seconds) after the first
    // cell coloured since the last save, and in the frame after a layer is
    // finished (the finish sequence saves a finished model itself).
    static constexpr double kAutosaveAfter = 1.0;
    // A frame waits for an autosave still not committed this long after it
    // was handed over, so that no colouring older than
    // kAutosaveAfter + kAutosaveWait is ever lost to a killed game.
    static constexpr double kAutosaveWait = 1.0;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    Routine enterLevel(int lvid, std::string topicId, int index);
    void leaveAfterFailure();
    void showOriginPage(bool hideFinishAfter);
    void saveProgress();
    // Hands the progress to the store's writer now (see kAutosaveAfter).
    void autosave();
    void placeFloor();
    // One frame's share of a spread build; false once every cell is made.
    bool buildFrameShare(double start);
    void registerHandlers();
    void unregisterHandlers();
    void placeCursor(glm::vec2 screen);
    void hideCursor();
    void setProgressDisplay();
    void movePin(ColorPinController& pin, float height);
    // The colour aids as the settings have them (patterns, high-contrast
    // numbers), on the tiles and every pin; again whenever a setting changes.
    void applyColourAids();
    void raisePinsForProp();
    void payBombVideo();
    Routine timeCountDown(double startTime);
    void logEvent(const std::string& name, nlohmann::json params) const;
    // A tile is being coloured by this touch: the sound, and the touch no
    // longer turns the model.
    void touchColours();
    // What the screen does after a tile or a batch led to `step`.
    void afterStep(ColoringSession::Step step);
    // A new layer of tiles: the pins, the glide to its middle, the used marks
    // and the finger tutorial.
    void onLayerRaised();
    // The tutorial hand's anchors: a tile of the model, a pin of the strip.
    std::function<std::optional<glm::vec2>()> tileAnchor(const ShapeDescription& cell) const;
    std::function<std::optional<glm::vec2>()> pinAnchor(const ColorPinController& pin) const;
    // The tutorials' flags as a tap reads them: they only ever turn on, so
    // once on they are not read from the store again until the next model
    // (a tap would otherwise read the store two or three times).
    bool fingerTutorDone() const;
    bool coloringTutorDone() const;
    // The bomb button: shown unless a prop is armed or running.
    void refreshBombButton();
    bool bugMode() const;

    SceneRefs refs_;
    ColoringSession session_;

    // Play state.
    std::string enterOrigin_;   // "story" or "topic"
    std::string enterType_;     // "normal" or "achievement"
    int currModeID_ = -1;       // mode id of a story model
    std::string topicId_Index_; // topic id "_" index of a topic model
    float enterTimeStamp_ = 0;  // real seconds since start-up when the set-up began
    glm::vec3 modelMiddlePoint_{0.f};
    bool success_ = false;
    // Touch state; the cell last under the finger (see pickedStillExists()).
    bool modelRotating_ = false, isColoring_ = false, firstPushed_ = false;
    bool onPinching_ = false, onMoving_ = false, currTouchVibrate_ = false;
    ShapeDescription currPickedObject_; // names nothing once the model is left
    bool pickedStillExists() const;
    // Finds the cell under the finger (kept in step with the built layers).
    VoxelRayWalk rayWalk_;
    // The colouring prop's timer.
    RoutineHandle propCountDownCor_;
    // The palette pins and the selection.
    std::vector<Ref<ColorPinController>> colorPins_;
    Ref<ColorPinController> currSelectColorPin_, preSelectColorPin_;
    std::vector<int> leftColorCounts_;
    // The model's glide to a raised layer.
    Tween glideTurn_, glideCentre_;
    // Finding the last tiles.
    Routine findGlide(glm::quat tiltTo, glm::quat turnTo, glm::vec3 tiltPosTo, float distanceTo);
    void updateFind();
    // The targets get their marks: a pulse, and an outline for the hidden ones.
    void markFoundTiles();
    // The player turns, pans or zooms: a running find glide stops where it is.
    void stopFindGlide();
    // The rig's tilt and turn now (degrees), as the view search reads them.
    float rigPitch() const;
    float rigYaw() const;
    glm::vec3 viewDirection(float pitch, float yaw) const;
    RoutineHandle findGlide_;
    bool findActive_ = false;
    int findLayer_ = -1, findNumber_ = -1;
    std::vector<ShapeDescription> findTargets_;
    FindView findView_;

    RoutineHandle enterRoutine_;
    bool building_ = false;
    bool buildFailed_ = false;
    bool modelOpen_ = false;
    bool finishSaved_ = false; // the finish sequence has saved the record
    // Unscaled game time of the first cell coloured since the last save, and
    // of the last autosave handed to the store; -1 for none.
    double unsavedSince_ = -1.0;
    bool autosaveDue_ = false; // a layer was finished: autosave in the next frame
    double autosaveHandedAt_ = -1.0;
    bool gesturesRegistered_ = false;
    float tileCameraDistance_ = 0.f;
    mutable bool fingerTutorDone_ = false, coloringTutorDone_ = false;
};

} // namespace vb
