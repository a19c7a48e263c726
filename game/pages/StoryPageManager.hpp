#pragma once
// StoryPageManager: the story page. It shows one story at a time: its diorama
// in 3D under the rotation pivot `flageRotate` (dragging turns and tilts it,
// pinching zooms), and below it a strip of tiles, one per mode, each with the
// mode's icon, its colouring progress and a tip while the mode is finished
// but not yet revealed. Tapping a tile reveals a finished mode in the diorama
// or enters the colouring scene for it; after the last reveal the story plays
// its finish show and the page offers a coin reward that a video triples.
//
//   const StoryInfo* info = ResourcesManager::Instance->storyInfo(3);
//   page->Show(info, &data);        // open story 3 (data: its card sprites)
//   page->Show();                   // back from colouring: the story shown last
//   page->FinishOne(8);             // the colouring scene finished mode 8
//   page->onTileClick(8);           // the tile of mode 8 was tapped
//
// The story objects are made once per run (ResourcesManager) and reused; the
// tiles are rebuilt by every Show, over several frames (a frame after every
// tenth tile). A story that is not in the story table, or whose template
// cannot be built, is refused with a log line: the page stays as it was.
//
// While the page shows, its own light and a sky / equator / ground ambient
// light the diorama, the camera takes the dioramas' wider lens and the two
// theme colours are the backdrop behind it; when it hides, the ambient and
// the lens the colouring scene uses are put back, so the colouring scene
// keeps its true colours.
//
// The page is the story's StoryPageHost: the story locks and unlocks it
// (`isopened`) around its finish, refreshes its tips and asks for the
// tutorial finger and the reward tip through it.
//
// Driver: `inspect` "StoryPageManager" (the story, its tiles with mode id,
// progress text and tip, isopened, clickable, the reward tip); `call`
// "StoryPageManager.Show" ([] or [storyId]), ".Hide", ".tileClick" [modeId],
// ".ShowMode" [modeId], ".OnReturnClick", ".rewardVideo", ".rewardNoThanks".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/render/Light.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Sequence.hpp"
#include "game/story/StoryInfo.hpp"
#include "game/story/StoryPageHost.hpp"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class Camera;
class Canvas;
class GameObject;
class Image;
class Prefab;
class RectTransform;
class ScrollRect;
class StoreReviewDialog;
class Story;
class StoryPage2DImgController;
class Text;
struct Gesture;

class StoryPageManager : public Component, public SingleInstance<StoryPageManager>, public StoryPageHost {
public:
    static constexpr float kStripSeconds = 0.5f;   // the strip is laid out, then this wait, then it opens
    static constexpr float kEnterDistance = 90.f;  // the camera's distance when a story opens
    static constexpr glm::vec3 kPivotTilt{-30.f, 0.f, 0.f};
    static constexpr glm::vec3 kStoryTurn{0.f, 45.f, 0.f};
    static constexpr float kMinTilt = 10.f, kMaxTilt = 40.f; // degrees the drag tilts between
    static constexpr float kDragDegreesPerPixel = 1.f / 6.f;
    static constexpr float kRecentreRate = 5.f;   // the story glides back to the pivot at this rate
    static constexpr float kRecentreSnap = 0.1f;
    static constexpr float kMainLightShown = 0.5f, kMainLightHidden = 0.3f;
    // The lens the dioramas are composed for (the colouring scene's is
    // narrower); the camera takes it while the page shows. A landscape window
    // has height to spare for less, so the diorama shows larger there.
    static constexpr float kFieldOfView = 60.f;
    static constexpr float kLandscapeFieldOfView = 42.f;
    // The reward tip.
    static constexpr float kNoThanksSeconds = 5.f;
    static constexpr float kVideoPopSeconds = 0.4f;
    static constexpr int kRewardCoins = 30;
    static constexpr int kVideoMultiplier = 3;
    static constexpr int kFlyCoinCount = 10;
    static constexpr const char* kRewardPlacement = "scene_reward";
    static constexpr const char* kGameType = "tessmora";

    // --- Scene references ---
    Ref<ScrollRect> scorll;                 // the tile strip
    const Prefab* shape_2D = nullptr;       // the tile template (a StoryPage2DImgController)
    Ref<GameObject> homePage;               // shown again on return
    Ref<GameObject> bottomBtns;             // the home page's tab bar, shown with it
    Ref<Image> storyBg_up, storyBg;         // the two background images
    Ref<Text> progressDesp;                 // "3/7"
    Ref<Text> sceneName;                    // the story's name
    Ref<GameObject> tutorFinger;
    Ref<GameObject> storyFinishRewardTip;   // "bg/video", "bg/NoThanks btn"
    Ref<GameObject> returnBtn;
    Ref<GameObject> flageRotate;            // the rotation pivot the story hangs under
    Ref<GameObject> storyRoot;              // the 3D objects of the page (pivot, light), shown with it
    Ref<Light> mainLight;
    Ref<Camera> camera;                     // the main camera
    Ref<GameObject> flyCoin;                // the coin template of the coin fly
    Ref<Canvas> canvas;
    Ref<StoreReviewDialog> review;          // the rating dialog handed to the stories

    // --- State ---
    std::optional<StoryInfo> storyInfo;     // the story shown (last)
    Ref<Story> currStory;
    std::optional<StoryData> storyData;
    std::vector<Ref<StoryPage2DImgController>> currImgs;
    glm::vec4 themeColor{0.f, 0.f, 0.f, 0.f};
    glm::vec4 themeColor_End{1.f, 1.f, 1.f, 1.f};
    // The reward tip's buttons still take a tap.
    bool clickable = false;
    RoutineHandle waitNoThanks;

    // --- Opening and leaving ---
    // Opens a story; nullptr for either means the one shown last. Without a
    // story or card data, logs and leaves the page as it was.
    void Show(const StoryInfo* story = nullptr, const StoryData* data = nullptr);
    // Hides the page and the story; the pivot's collider goes off.
    void Hide();
    bool shown() const;
    // The return button: back to the home page (when the page is open).
    void OnReturnClick();

    // --- The story on the page ---
    void FinishOne(int modeId);
    void ShowMode(int modeId);
    bool isFinished(int modeId) const;
    bool isClickedShow(int modeId) const;
    // Whether the tile of that mode pulses: the next mode to colour.
    bool canFade(int modeID) const;
    int CurrStoryID() const override;

    // --- Tiles ---
    // The tile of a mode was tapped: reveal it or enter its colouring.
    void onTileClick(int modeId);
    // Covers the screen and starts colouring the mode behind the cover.
    void enterColouring(int modeId);
    StoryPage2DImgController* tileOf(int modeId) const;
    // The strip has been built and opened (the routine ended).
    bool stripReady() const { return stripReady_; }

    // --- StoryPageHost ---
    // The page takes taps on tiles, drags and the return button.
    bool isopened() const override { return isopened_; }
    void setIsopened(bool on) override { isopened_ = on; }
    void RefreshTip() override;
    void FingerReturnPosition() override;
    void OnStoryFinishedEffEnd() override;
    void OnFinishedOnStory(int storyId) override;

    // --- Reward tip ---
    void onVideoClick();
    void onNoThanksClick();
    // What the last reward paid (0 before any); for tests and the driver.
    int lastReward() const { return lastReward_; }

    // The page's own extras, offered for binding (no code path calls them).
    void storyFinished();
    void LockPage() { isopened_ = false; }
    void UnlockPage() { isopened_ = true; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "StoryPageManager"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void lateUpdate() override;

private:
    Routine buildStrip();
    void placeFinger();
    void writeProgress();
    void payReward(int multiplier, bool declined);
    void RotateModel(const Gesture& g);
    void onPinch(const Gesture& g);
    void onTouchUp(const Gesture& g);
    Story* storyFor(const StoryInfo& info);
    glm::vec2 screenUnits() const;

    bool isopened_ = false;
    RoutineHandle strip_;
    bool stripReady_ = false;
    int lastReward_ = 0;
    // The ambient light from before the page showed, put back when it hides.
    std::optional<Light::Ambient> savedAmbient_;
    std::optional<float> savedFieldOfView_;
};

} // namespace vb
