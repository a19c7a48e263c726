#pragma once
// The main scene: every page, panel and template of the game lives in one
// scene tree, built once at start-up. Its object names are part of the scene
// contract (pages and the driver find objects by path).
//
//   Engine engine = Engine::forTests();
//   buildMainScene(engine.runtime.scene);
//   OvixADManager::Instance->IsRewardReady("reward", "tessmora");
//   PixelBuilderManager::Instance->GoToLevel(0, "normal");
//
// The tree:
//   services                     StatisticsController, OvixADManager
//   Main Camera                  Camera, CameraController; on the -z axis
//   story                        the story page's 3D objects: flageRotate (the
//                                pivot a story hangs under), its light, the story
//                                effects (StoryPageScene.cpp)
//   coloring                     PixelBuilderManager
//     rotateFlage/shapeParentTrans/shapes/plane    the model rig and its floor
//     prop_Using, modelFinisheEff
//   canvas                       Canvas (1080 × 1920 reference units)
//     gameBg, home page (HomePageManager: its group menus, HomePageScene.cpp), topic page, story page (StoryPageManager),
//     achievement page, bottom btns,
//     play panel (totalProgress, progressDesp, colorPinsScroll/content and
//       its fades "fade left", "fade right", bombPropBtn, videoReward/shine/light,
//       obtainProp/<seven panels>, the tutorial hands...),
//     finish (farewell/roll), coin (the coin counter), page manager,
//     click show (ClickShowManager, tipImage), store review (the rating dialog),
//     switch bg (a story finish's white cover),
//     switch pages (bg, _animation), tips (TipsGo), reward video (clip)
// The dialogs (obtainProp, finish/farewell), the reward video, the tips and
// the page cover are layers of their own over the rest (SceneKit's layers).
// The pin template is the Prefab "color pin" (contour, shadow, label, Used).
//
// The engine (its settings, folders, key-value store and assets) must exist
// first: the services read them when they wake, the pages read their tables
// from the assets.

#include "engine/core/Scene.hpp"
#include "engine/runtime/SceneLoad.hpp"

#include <functional>
#include <vector>

namespace vb {

class Loading;
class Prefab;
class Runtime;
class Slider;

// Builds the main scene into `scene` at once, for a caller that opens its
// own page (its page manager's start-up opens none), and returns its root,
// "services", which holds the single-instance services (OvixADManager,
// StatisticsController, ResourcesManager).
GameObject* buildMainScene(Scene& scene);

// The same build as steps for a SceneLoad, in their order, the services
// first; each step builds on what the ones before it made.
std::vector<SceneLoad::Step> mainSceneSteps(Scene& scene);

// The loading scene, shown first: the main scene's services are built at
// once, then the scene's root "loading" (its own canvas over everything) with
// its Loading, which builds the rest of the main scene behind its bar over
// the next frames and lets it in; onMainActivated runs then (before the main
// scene's objects start).
Loading* buildLoadingScene(Runtime& rt, std::function<void()> onMainActivated = nullptr);

// The loading scene's art under `parent`: its backdrop (which holds touches),
// the flower, the title and the bar, whose Slider it returns. The main
// scene's start-up cover is the same art.
Slider* buildLoadingArt(Scene& s, GameObject* parent);

// Readies the colouring scene for drawing (the camera clears with the play
// background's colour; the cells' batch on the rig's `shapes` is drawn by the
// renderer). Called by the windowed app once its renderer exists.
void enableDrawing(Scene& scene);

// The palette pin template: a face Image, a Button and a ColorPinController on
// the root, children "label" (Text), "Used" (Image, hidden) and "shadow" (hidden).
const Prefab& colorPinPrefab();

} // namespace vb
