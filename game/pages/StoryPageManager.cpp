/*
 * Runs the story page, from finding or making the story's object to the taps and drags on it. Show
 * stores the story, makes the page visible, puts the story on a tilting pivot and starts
 * buildStrip, which makes the tiles over several frames and then lifts the page cover. onEnable
 * takes over light, camera view and gestures, and onDisable gives them back. Most other methods
 * work on currStory, which is empty after a return to the home page, so they test it first.
 */
#include "game/pages/StoryPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/Camera.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/StoreReviewDialog.hpp"
#include "game/pages/StoryPage2DImgController.hpp"
#include "game/pages/StoryStrip.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ClickShowManager.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/Story.hpp"

#include <algorithm>
#include <cmath>

// Index:
//   --- Driver ---
//   --- Opening ---       Show, the story object, Hide, the return button
//   --- Visible ---       lights, gestures and flags while the page shows
//   --- Tile strip ---    the routine that builds and opens the strip
//   --- Tiles ---         taps, entering a mode's colouring, tips
//   --- Finger ---        the first-run tutorial finger
//   --- Gestures ---
//   --- Story ---         what the page forwards to its story
//   --- Inspect ---
// The reward tip is in StoryPageManager_reward.cpp.

namespace vb {

namespace {

// Holds the count that storyFinished raises by one per call and then reports as a user property.
constexpr std::string_view kFinishedModesKey = "tessmora_finished_modes_count";

// The page's ambient light while it shows, on the 0–255 scale.
constexpr glm::vec4 kSky{47.f / 255.f, 46.f / 255.f, 51.f / 255.f, 1.f};
constexpr glm::vec4 kEquator{178.f / 255.f, 176.f / 255.f, 170.f / 255.f, 1.f};
constexpr glm::vec4 kGround{135.f / 255.f, 121.f / 255.f, 121.f / 255.f, 1.f};

// The card sprites of a story, as the home page hands them over.
StoryData cardData(int storyId) {
    // Without resources both sprites stay empty. Show accepts such data, since it rejects only a
    // null pointer.
    StoryData d;
    if (ResourcesManager* res = ResourcesManager::Instance.get()) {
        d.story_icon = res->GetIconByName("story_" + std::to_string(storyId));
        d.story_gray = res->GetIconByName("story_" + std::to_string(storyId) + "_gray");
    }
    return d;
}

float frameTime() {
    return Clock::current().deltaTime();
}

} // namespace

// --- Driver ---

void StoryPageManager::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    // The page is looked up at each driver call, so a call without a page ends in an error message
    // and not in a stale pointer.
    auto page = [] {
        if (!Instance) throw std::runtime_error("there is no story page");
        return Instance.get();
    };
    Automation::addInspect("StoryPageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("StoryPageManager.Show", [page](const json& args) {
        StoryPageManager* p = page();
        // Without arguments the page shows the story it had last. The returned id tells the driver
        // what is on the page now, or -1 for no story.
        if (args.empty()) {
            p->Show();
            return json(p->CurrStoryID());
        }
        const int id = Automation::intArg(args, 0);
        const ResourcesManager* res = ResourcesManager::Instance.get();
        const StoryInfo* info = res ? res->storyInfo(id) : nullptr;
        if (!info) throw std::runtime_error("there is no story " + std::to_string(id));
        const StoryData data = cardData(id);
        p->Show(info, &data);
        return json(p->CurrStoryID());
    });
    Automation::addCall("StoryPageManager.Hide", [page](const json&) {
        page()->Hide();
        return json();
    });
    Automation::addCall("StoryPageManager.tileClick", [page](const json& args) {
        StoryPageManager* p = page();
        const int id = Automation::intArg(args, 0);
        // Checked here because onTileClick itself accepts an id that has no tile and would go on
        // to enter its colouring.
        if (!p->tileOf(id)) throw std::runtime_error("no tile of mode " + std::to_string(id) + " on the page");
        p->onTileClick(id);
        return json();
    });
    Automation::addCall("StoryPageManager.ShowMode", [page](const json& args) {
        page()->ShowMode(Automation::intArg(args, 0));
        return json();
    });
    Automation::addCall("StoryPageManager.OnReturnClick", [page](const json&) {
        page()->OnReturnClick();
        return json();
    });
    Automation::addCall("StoryPageManager.rewardVideo", [page](const json&) {
        page()->onVideoClick();
        return json();
    });
    Automation::addCall("StoryPageManager.rewardNoThanks", [page](const json&) {
        page()->onNoThanksClick();
        return json();
    });
}

void StoryPageManager::onDestroy() {
    // Stands before the instance test because removal goes by owner: a duplicate page takes away
    // its own handlers at most.
    if (GestureRecognizer* g = GestureRecognizer::current()) g->removeOwner(this);
    if (Instance.get() != this) return;
    // These names must match the ones registered in awake; a call added there needs its entry here
    // too.
    for (const char* name : {"StoryPageManager.Show", "StoryPageManager.Hide", "StoryPageManager.tileClick",
                             "StoryPageManager.ShowMode", "StoryPageManager.OnReturnClick",
                             "StoryPageManager.rewardVideo", "StoryPageManager.rewardNoThanks"})
        Automation::removeCall(name);
    Automation::removeInspect("StoryPageManager");
}

// --- Opening ---

Story* StoryPageManager::storyFor(const StoryInfo& info) {
    // Looks first for a story already loaded, then makes a copy from the template. Each failure
    // gives null, on which Show stops before it changes the page.
    ResourcesManager* res = ResourcesManager::Instance.get();
    if (!res) {
        Log::error("no story resources: the story {0} cannot be shown", info.storyName);
        return nullptr;
    }
    if (Story* loaded = res->GetLoadedStory(info.storyName)) return loaded;
    // Only a story of the table is made: an unknown name would otherwise
    // yield story 0's template under the wrong name.
    const bool known = std::any_of(res->allStoryModesInfo.begin(), res->allStoryModesInfo.end(),
                                   [&](const auto& row) { return row.second.storyName == info.storyName; });
    if (!known) {
        Log::error("the story {0} is not in the story table; the page stays as it was", info.storyName);
        return nullptr;
    }
    Story* original = res->GetStoryById(res->GetStoryIDByName(info.storyName));
    if (!original) return nullptr; // logged by the resources
    // The page works on a copy, so turning and colouring the story leaves the template as it is
    // for later use.
    GameObject* copy = instantiate(*original->gameObject(), flageRotate.get());
    Story* story = copy ? copy->getComponent<Story>() : nullptr;
    if (!story) {
        Log::error("the template of the story {0} has no Story on its root", info.storyName);
        // The copy already hangs under the pivot and would stay in the scene if it were only
        // forgotten.
        if (copy) destroy(copy);
        return nullptr;
    }
    // Registered so that the next Show of this name finds it through GetLoadedStory and does not
    // make a second copy.
    res->AddLoadedStory(story);
    return story;
}

void StoryPageManager::Show(const StoryInfo* story, const StoryData* data) {
    // Each missing argument is replaced on its own by the value of the last successful Show; the
    // errors below are for a page that has not shown a story yet.
    if (!story && storyInfo) story = &*storyInfo;
    if (!data && storyData) data = &*storyData;
    if (!story) {
        Log::error("something is wrong, the stroy you entered is null, but this is invalid! you see nothing");
        return;
    }
    if (!data) {
        Log::error("something is wrong, the storyData you entered is null, but this is invalid! you see nothing");
        return;
    }
    const StoryInfo info = *story; // story and data may point into the fields replaced below
    const StoryData cards = *data;
    Story* s = storyFor(info);
    // Up to here the page is untouched, so a refused story leaves the previous one and its strip
    // in place.
    if (!s) return;
    storyInfo = info;
    storyData = cards;
    // Reopening the same story does not hide it first, as it is the very object shown again below.
    if (Story* previous = currStory.get(); previous && previous != s) previous->Hide();
    currStory = s;

    // These must be set before the page becomes visible, because onEnable paints both backgrounds
    // from them and writes the progress of currStory.
    themeColor = s->themeColor;
    themeColor_End = s->themeColor_End;
    if (Text* title = sceneName.get()) title->text = info.storyName;
    if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(kEnterDistance);

    // The old routine has to stop before its tiles go: resumed later, it would add tiles to the
    // new story's strip and lay out the wrong ones.
    strip_.stop();
    for (const Ref<StoryPage2DImgController>& tile : currImgs)
        if (StoryPage2DImgController* t = tile.get()) t->Destroy();
    currImgs.clear();
    stripReady_ = false;

    if (gameObject()->activeSelf())
        onEnable(); // already visible: it becomes visible for this story again
    else
        gameObject()->setActive(true);
    GameObject* pivot = flageRotate.get();
    if (pivot) {
        // Needed for a story that was already loaded, since storyFor places only new copies under
        // the pivot.
        s->gameObject()->setParent(pivot);
        pivot->transform()->setLocalEulerAngles(kPivotTilt);
    }
    s->transform()->setLocalEulerAngles(kStoryTurn);
    // The host and the review dialog are handed over before the story's Show, so that they are in
    // place once the story runs.
    s->setHost(this, lifeToken());
    if (StoreReviewDialog* dialog = review.get()) s->setStoreReview(dialog, dialog->lifeToken());
    s->Show();
    if (pivot) pivot->transform()->setPosition({0.f, 0.f, 0.f});

    if (GameObject* finger = tutorFinger.get()) {
        // placeFinger may have hung the finger under a hint. It comes back to the page and stays
        // hidden until the new strip is ready.
        finger->transform()->setParent(transform(), true);
        finger->setActive(false);
    }
    if (GameObject* tip = storyFinishRewardTip.get()) tip->setActive(false);

    // Kept in strip_ so that the next Show can stop it. The routine reads currStory, which is set
    // by now.
    strip_ = startRoutine(this, buildStrip());
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("game_scene_page_show", {{"name", info.storyName}});
}

void StoryPageManager::Hide() {
    // currStory stays set here, so FinishOne and storyFinished still reach the story while one of
    // its modes is being coloured with the page hidden.
    gameObject()->setActive(false);
    if (Story* s = currStory.get()) s->Hide();
}

bool StoryPageManager::shown() const {
    return gameObject()->activeInHierarchy();
}

void StoryPageManager::OnReturnClick() {
    if (!isopened_) return;
    if (GameObject* finger = tutorFinger.get()) finger->setActive(false);
    Hide();
    // From here CurrStoryID gives -1 and a waiting buildStrip ends itself. storyInfo and storyData
    // remain, so Show without arguments can open the story again.
    currStory = Ref<Story>();
    if (GameObject* home = homePage.get()) home->setActive(true);
    if (GameObject* bar = bottomBtns.get()) bar->setActive(true);
}

// --- Visible ---

void StoryPageManager::onEnable() {
    if (Instance.get() != this) return;
    if (GameObject* root = storyRoot.get()) root->setActive(true);
    // The page fills the screen: the tab bar is the home page's.
    if (GameObject* bar = bottomBtns.get()) bar->setActive(false);
    if (Light* light = mainLight.get()) light->intensity = kMainLightShown;
    // Saved only if nothing is saved yet: Show calls onEnable again on a visible page, and a
    // second save would store the page's own light as the one to restore.
    if (!savedAmbient_) savedAmbient_ = Light::ambient();
    if (Camera* cam = camera.get()) {
        if (!savedFieldOfView_) savedFieldOfView_ = cam->fieldOfView;
        // A window wider than high gets the landscape angle; a square one, with an aspect of
        // exactly 1, gets the other.
        cam->fieldOfView = cam->aspect() > 1.f ? kLandscapeFieldOfView : kFieldOfView;
    }
    Light::ambient().setGradient(kSky, kEquator, kGround);
    if (GestureRecognizer* g = GestureRecognizer::current()) {
        // Removing the old handlers first keeps a repeated onEnable from adding them twice, which
        // would turn the story twice as far per drag.
        g->removeOwner(this);
        g->drag.add([this](const Gesture& e) { RotateModel(e); }, this);
        g->pinch.add([this](const Gesture& e) { onPinch(e); }, this);
        g->touchUp.add([this](const Gesture& e) { onTouchUp(e); }, this);
    }
    clickable = true;
    isopened_ = true;
    if (Image* bg = storyBg.get()) {
        // A colour tween still running would write over the theme colour in the next frame, so it
        // is brought to its end first.
        TweenManager::current().completeAll(bg);
        bg->color = themeColor;
    }
    if (Image* up = storyBg_up.get()) up->color = themeColor_End;
    writeProgress();
}

// A saved field of view is also the sign that the page has taken over the camera; without one the
// view is left alone.
void StoryPageManager::lateUpdate() {
    // The window may turn while the page shows.
    if (Camera* cam = camera.get(); cam && savedFieldOfView_)
        cam->fieldOfView = cam->aspect() > 1.f ? kLandscapeFieldOfView : kFieldOfView;
}

void StoryPageManager::onDisable() {
    if (Instance.get() != this) return;
    if (savedAmbient_) {
        Light::ambient() = *savedAmbient_;
        // Emptied so that the next onEnable saves the light of that moment and not this old one.
        savedAmbient_.reset();
    }
    if (Camera* cam = camera.get(); cam && savedFieldOfView_) cam->fieldOfView = *savedFieldOfView_;
    // Cleared even if the camera is gone, which also stops lateUpdate from setting the view.
    savedFieldOfView_.reset();
    if (Light* light = mainLight.get()) light->intensity = kMainLightHidden;
    if (GameObject* root = storyRoot.get()) root->setActive(false);
    if (GestureRecognizer* g = GestureRecognizer::current()) g->removeOwner(this);
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->StopShowEff1();
}

void StoryPageManager::writeProgress() {
    Text* t = progressDesp.get();
    Story* s = currStory.get();
    if (!t || !s) return;
    t->text = std::to_string(s->finishedCount()) + "/" + std::to_string(s->modesCount());
}

// Converts screen pixels into canvas units: a screen 1500 pixels wide at a scale factor of 1.5 is
// 1000 units wide. A factor of 0 counts as 1 to avoid dividing by zero.
glm::vec2 StoryPageManager::screenUnits() const {
    const Canvas* c = canvas.get();
    if (!c) return Canvas::kReferenceSize;
    const float scale = c->scaleFactor() > 0.f ? c->scaleFactor() : 1.f;
    return c->screenSize() / scale;
}

// --- Tile strip ---

Routine StoryPageManager::buildStrip() {
    Story* story = currStory.get();
    ScrollRect* scroll = scorll.get();
    RectTransform* content = scroll ? scroll->content.get() : nullptr;
    if (!story || !content || !shape_2D) co_return;
    ResourcesManager* res = ResourcesManager::Instance.get();
    // A copy of its own, because the routine pauses below and the story may leave the page in the
    // meantime.
    const std::vector<int> ids = story->ModesId();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        const ModeController* mode = story->modeById(id);
        const std::string progress =
            mode ? StoryStrip::progressText(mode->FinishedCubesCount(), mode->cubesCount()) : std::string();
        GameObject* tileObj = instantiate(*shape_2D, content->gameObject());
        // Stays inactive until it is filled and laid out, since its onEnable asks the page about
        // the mode that SetIcon gives it.
        tileObj->setActive(false);
        auto* tile = tileObj->getComponent<StoryPage2DImgController>();
        if (!tile) {
            Log::error("the tile template has no StoryPage2DImgController");
            destroy(tileObj);
            co_return;
        }
        const bool finished = story->isFinished(id);
        // Mode 8 uses "8_gray" while unfinished and "8_color" once finished.
        std::shared_ptr<Sprite> icon =
            res ? res->GetIconByName(std::to_string(id) + (finished ? "_color" : "_gray")) : nullptr;
        tile->SetIcon(std::move(icon), id, finished, progress);
        currImgs.emplace_back(tile);
        // Pausing between tiles spreads their creation over several frames. The story is read
        // again afterwards, because a return to the home page during the pause empties currStory.
        if (StoryStrip::pauseAfter(static_cast<int>(i))) co_await nextFrame();
        story = currStory.get();
        if (!story) co_return;
    }

    // Counts the revealed modes from the front and stops at the first gap: revealed, revealed, not
    // revealed, revealed gives 2.
    int leading = 0;
    for (int id : ids) {
        if (!story->isClicked(id)) break;
        ++leading;
    }
    const int n = static_cast<int>(currImgs.size());
    content->setSizeDelta({StoryStrip::contentWidth(n), content->sizeDelta().y});
    content->setAnchoredPosition({0.f, 0.f});
    for (int k = 0; k < n; ++k) {
        StoryPage2DImgController* tile = currImgs[static_cast<std::size_t>(k)].get();
        if (!tile) continue;
        auto* rt = dynamic_cast<RectTransform*>(tile->transform());
        if (rt) {
            // Pivot and anchors at the middle of the left edge make tileX a distance from the left
            // end of the content.
            rt->pivot = rt->anchorMin = rt->anchorMax = {0.f, 0.5f};
            rt->setAnchoredPosition({StoryStrip::tileX(k), 0.f});
        }
        tile->gameObject()->setActive(true);
    }

    co_await seconds(kStripSeconds);
    // The same check as in the loop, as the player may have left during the wait.
    story = currStory.get();
    if (!story) co_return;
    const float s = StoryStrip::openingScroll(leading, StoryStrip::contentWidth(n), screenUnits().x,
                                              story->isAllFinished());
    // Scrolling forward moves the content left: a scroll of 300 puts it at x = -300. At 0 the
    // strip stays at its first tile.
    if (s > 0.f) content->setAnchoredPosition(content->anchoredPosition() - glm::vec2(s, 0.f));

    // Comes after the scroll because the finger may be placed from the first tile's position,
    // which the scroll changes.
    placeFinger();
    if (GameObject* finger = tutorFinger.get()) finger->setActive(PixelBuilderModel::isFirstEnter());
    // The cover is lifted last, so the making of the tiles and the jump of the strip happen behind
    // it.
    if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get()) cover->Hide();
    stripReady_ = true;
}

// --- Tiles ---

StoryPage2DImgController* StoryPageManager::tileOf(int modeId) const {
    // Gives null for a mode without a tile, which includes modes whose tiles buildStrip has not
    // reached yet. Tiles already destroyed are passed over.
    for (const Ref<StoryPage2DImgController>& tile : currImgs)
        if (StoryPage2DImgController* t = tile.get(); t && t->modelId == modeId) return t;
    return nullptr;
}

void StoryPageManager::onTileClick(int modeId) {
    if (!isopened_) return;
    // In this mode each tap goes straight to colouring, past the reveal, the hiding of the tip and
    // the logged event.
    const HomePageManager* home = HomePageManager::Instance.get();
    if (home && home->isBugMode) {
        enterColouring(modeId);
        return;
    }
    // A finished mode is revealed on the page by its first tap and entered for colouring by later
    // ones; an unfinished mode is entered at once.
    if (isFinished(modeId)) {
        if (isClickedShow(modeId))
            enterColouring(modeId);
        else
            ShowMode(modeId);
    } else {
        enterColouring(modeId);
    }
    if (StoryPage2DImgController* tile = tileOf(modeId))
        if (GameObject* tips = tile->clickedTips.get()) tips->setActive(false);
    // The stage joins the name and the mode: without a PageManager, mode 12 is logged as
    // "default_12".
    const PageManager* pages = PageManager::Instance.get();
    const std::string storyName = pages ? pages->GetModeNameByStoryID(CurrStoryID()) : std::string("default");
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("scene_diorama_click", {{"stage", storyName + "_" + std::to_string(modeId)}});
}

void StoryPageManager::enterColouring(int modeId) {
    // The cover may call back after the page is gone, so the callback holds a Ref and tests it.
    const Ref<StoryPageManager> self(this);
    auto go = [self, modeId] {
        // The page hides first, which gives back the camera view, the light and the gestures
        // before the level starts.
        if (StoryPageManager* page = self.get()) page->Hide();
        if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->GoToLevel(modeId, "normal");
    };
    if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get())
        cover->Show(go);
    else
        go();
}

void StoryPageManager::RefreshTip() {
    // Brings the count, the finger and the tips in line with the story after one of its modes has
    // changed.
    writeProgress();
    if (GameObject* finger = tutorFinger.get()) finger->setActive(false);
    for (const Ref<StoryPage2DImgController>& tile : currImgs)
        if (StoryPage2DImgController* t = tile.get()) t->RefreshTips();
}

// --- Finger ---

void StoryPageManager::placeFinger() {
    GameObject* finger = tutorFinger.get();
    Story* story = currStory.get();
    // The test for an empty list is needed before front(), which is undefined on an empty vector.
    if (!finger || !story || story->ModesId().empty()) return;
    const int first = story->ModesId().front();
    const ModeController* mode = story->modeById(first);
    GameObject* anchor = mode ? mode->anchor() : nullptr;
    // Once the first mode is finished the finger points at its place on the model; before that, or
    // when it has no anchor, it points at the first tile.
    if (story->isFinished(first) && anchor) {
        const Camera* cam = Camera::main();
        const Canvas* c = canvas.get();
        if (auto* rt = dynamic_cast<RectTransform*>(finger->transform()); rt && cam && c) {
            // Viewport coordinates start at the lower left corner, so the finger is anchored there
            // as well.
            rt->anchorMin = rt->anchorMax = {0.f, 0.f};
            const glm::vec3 vp = cam->worldToViewportPoint(anchor->transform()->position());
            rt->setAnchoredPosition(StoryStrip::fingerPosition({vp.x, vp.y}, c->screenSize(), c->scaleFactor()));
        }
        // Under the hint's object the finger moves along with it; the argument true keeps its
        // place on screen as it changes parent.
        if (ClickShowManager* hints = ClickShowManager::Instance.get())
            if (GameObject* tip = hints->getFirstActiveTipImg()) finger->transform()->setParent(tip->transform(), true);
        return;
    }
    // The list may be empty, or its first tile may have been destroyed.
    if (currImgs.empty() || !currImgs.front()) return;
    const glm::vec3 tile = currImgs.front()->transform()->position();
    finger->transform()->setPosition(tile + glm::vec3(StoryStrip::kFingerRightOfTile, 0.f, 0.f));
}

void StoryPageManager::FingerReturnPosition() {
    GameObject* finger = tutorFinger.get();
    if (!finger) return;
    // Taken out of any hint first, so that hiding the hint does not hide the finger on the return
    // button.
    finger->transform()->setParent(transform(), true);
    if (GameObject* back = returnBtn.get()) finger->transform()->setPosition(back->transform()->position());
    finger->setActive(PixelBuilderModel::isFirstEnter());
}

// --- Gestures ---

void StoryPageManager::RotateModel(const Gesture& g) {
    // With more than one finger the movement belongs to the pinch and must not turn the story as
    // well.
    if (!isopened_ || g.fingerCount > 1) return;
    GameObject* pivot = flageRotate.get();
    Story* story = currStory.get();
    if (!pivot || !story) return;
    // Brings the angle into 0 to 360, since a tilt of -30 may be read as -30 or as 330.
    float e = std::fmod(pivot->transform()->localEulerAngles().x, 360.f);
    if (e < 0.f) e += 360.f;
    // At 330 with no drag this gives 360 - 330 = 30, written back as -30, so nothing moves. A drag
    // worth 10 degrees gives 20. The clamp keeps the tilt between kMinTilt and kMaxTilt.
    const float c = std::clamp(360.f - (g.deltaPosition.y * kDragDegreesPerPixel + e), kMinTilt, kMaxTilt);
    pivot->transform()->setLocalEulerAngles({-c, 0.f, 0.f});
    // Sideways drags turn the story and not the pivot, so the tilt keeps its axis however far the
    // story has turned.
    story->transform()->rotate({0.f, -g.deltaPosition.x * kDragDegreesPerPixel, 0.f});
    const glm::vec3 p = story->transform()->localPosition();
    if (p != glm::vec3(0.f)) {
        // Each drag event moves the story part of the way back to the pivot's centre: at a share
        // of 0.25, an offset of 4 becomes 3. The cap of 1 keeps a long frame from overshooting,
        // and the snap ends an approach that would otherwise go on in ever smaller steps.
        const glm::vec3 next = p + (glm::vec3(0.f) - p) * std::min(1.f, kRecentreRate * frameTime());
        story->transform()->setLocalPosition(glm::length(next) < kRecentreSnap ? glm::vec3(0.f) : next);
    }
}

void StoryPageManager::onPinch(const Gesture& g) {
    // The distance is the divisor below. Dividing makes the zoom relative: fingers 200 apart that
    // spread by 20 give -0.1.
    if (g.fingerDistance <= 0.f) return;
    if (CameraController* cam = CameraController::Instance.get()) cam->ScaleWithCamera(-g.deltaPinch / g.fingerDistance);
}

void StoryPageManager::onTouchUp(const Gesture&) {
    if (CameraController* cam = CameraController::Instance.get()) cam->touchUpJump();
}

// --- Story ---

int StoryPageManager::CurrStoryID() const {
    const Story* s = currStory.get();
    return s ? s->StoryID() : -1;
}

void StoryPageManager::FinishOne(int modeId) {
    // Works while the page is hidden too, as Hide keeps the story. After a return there is none,
    // and the result is logged as lost.
    if (Story* s = currStory.get())
        s->FinishOne(modeId);
    else
        Log::error("no story on the page: the mode {0} is not recorded as finished", modeId);
}

void StoryPageManager::ShowMode(int modeId) {
    Story* s = currStory.get();
    if (!s) return;
    s->ShowMode(modeId);
    s->StopOneUpdate(modeId);
}

bool StoryPageManager::isFinished(int modeId) const {
    const Story* s = currStory.get();
    // Without a story the answer is no, here and in isClickedShow, so tiles show no tip.
    return s && s->isFinished(modeId);
}

bool StoryPageManager::isClickedShow(int modeId) const {
    const Story* s = currStory.get();
    return s && s->isClicked(modeId);
}

bool StoryPageManager::canFade(int modeID) const {
    Story* s = currStory.get();
    if (!s) return false;
    // The rule itself is in StoryStrip; the page supplies the order of the modes and a test for
    // finished ones. The story pointer is used only during this call.
    return StoryStrip::canFade(modeID, s->ModesId(), [s](int id) { return s->isFinished(id); });
}

void StoryPageManager::OnFinishedOnStory(int storyId) {
    if (HomePageManager* home = HomePageManager::Instance.get()) home->OnFinishedOnStory(storyId);
    Log::info("the story {0} is complete", storyId);
}

void StoryPageManager::storyFinished() {
    Story* s = currStory.get();
    if (!s) return;
    // The story is told first, so it learns of its end even when there is no store to count in.
    s->OnStoryFinished();
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return;
    // A missing key counts as 0. A stored 4 becomes 5, and "5" is what the statistics receive.
    const int count = kv->getInt(kFinishedModesKey, 0) + 1;
    kv->setInt(kFinishedModesKey, count);
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->SetUserProperty("scene_count", std::to_string(count));
}

// --- Inspect ---

nlohmann::json StoryPageManager::inspectState() const {
    nlohmann::json tiles = nlohmann::json::array();
    for (const Ref<StoryPage2DImgController>& tile : currImgs) {
        const StoryPage2DImgController* t = tile.get();
        if (!t) continue;
        tiles.push_back({{"modeId", t->modelId},
                         {"progress", t->progress()},
                         {"tipShown", t->tipShown()},
                         {"pulsing", t->pulsing()},
                         {"shown", t->gameObject()->activeInHierarchy()}});
    }
    // Without a tip object the reward entry is null. The two button flags are the buttons' own
    // active state, so they can be true while the tip is hidden.
    const GameObject* tip = storyFinishRewardTip.get();
    const GameObject* finger = tutorFinger.get();
    nlohmann::json reward = nullptr;
    if (tip) {
        const GameObject* video = tip->find("bg/video");
        const GameObject* noThanks = tip->find("bg/NoThanks btn");
        reward = {{"shown", tip->activeInHierarchy()},
                  {"video", video && video->activeSelf()},
                  {"noThanks", noThanks && noThanks->activeSelf()},
                  {"lastReward", lastReward_}};
    }
    const ScrollRect* scroll = scorll.get();
    const RectTransform* content = scroll ? scroll->content.get() : nullptr;
    // After a return storyID is -1 while storyName still names the last story, because only
    // currStory is emptied. The strip offset is negative when the strip is scrolled forward.
    return {{"shown", shown()},
            {"storyID", CurrStoryID()},
            {"storyName", storyInfo ? storyInfo->storyName : std::string()},
            {"title", sceneName ? sceneName->text : std::string()},
            {"progressDesp", progressDesp ? progressDesp->text : std::string()},
            {"tiles", tiles},
            {"stripReady", stripReady_},
            {"stripOffset", content ? content->anchoredPosition().x : 0.f},
            {"isopened", isopened_},
            {"clickable", clickable},
            {"finger", finger && finger->activeInHierarchy()},
            {"rewardTip", reward}};
}

} // namespace vb
