/*
 * Runs one story's diorama from its first showing to the finish show. Waking resolves the modes
 * from their paths and collects renderers and lights; enabling then picks grey or full colour from
 * the stored progress and places tap hints. A tile or a hint leads into reveal, and once the last
 * mode is clicked its sequence calls OnStoryFinished, then finishShow and closeFinishShow follow
 * on timers. Those later steps hold Ref handles and test them, because the story, a mode or a
 * renderer may be gone by the time they run.
 */
#include "game/story/Story.hpp"

// Index:
//   --- Questions ---        progress of the modes
//   --- Showing ---          wake, becoming visible and hidden, grey and colour
//   --- Reveal ---           a finished mode, from its hint or its tile
//   --- Finish ---           OnStoryFinished, the finish show, the rating
//   --- Driver ---

#include "engine/core/Automation.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/UrlOpener.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/tween/Animation.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/common/MusicController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ClickShowManager.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/StoryPageHost.hpp"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace vb {

using json = nlohmann::json;

namespace {

constexpr const char* kWhiteScale = "_WhiteScale";
constexpr const char* kStoryShader = "Ovix/StoryDiffuse";
constexpr std::string_view kFinishedModesKey = "tessmora_finished_modes_count";

// Every story object alive, for the driver (the one shown is the one asked).
std::vector<Story*>& liveStories() {
    // Stories enter the list in awake and leave it in onDestroy, so a story that was never shown
    // isn't in it.
    static std::vector<Story*> stories;
    return stories;
}

Story* shownStory() {
    // Woken stories may be hidden, so the first active one in order of waking is taken.
    for (Story* s : liveStories())
        if (s->gameObject()->activeInHierarchy()) return s;
    return nullptr;
}

Story& requireShown() {
    Story* s = shownStory();
    if (!s) throw std::runtime_error("no story is shown");
    return *s;
}

void setMiddlePoint(glm::vec3 p) {
    if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->setModelMiddlePoint(p);
}

// Runs in each awake; onDestroy removes the entries when the last live story goes. The callbacks
// look up the shown story at the time of the call and hold no pointer to one.
void registerDriver() {
    Automation::addInspect("Story", [] {
        Story* s = shownStory();
        return s ? s->inspectState() : json(nullptr);
    });
    Automation::addCall("Story.ShowMode", [](const json& args) {
        requireShown().ShowMode(Automation::intArg(args, 0));
        return json();
    });
    Automation::addCall("Story.tapHint", [](const json& args) {
        Story& s = requireShown();
        const int id = Automation::intArg(args, 0);
        ModeController* m = s.modeById(id);
        GameObject* a = m ? m->gameObject()->child(0) : nullptr;
        ClickShowManager* hints = ClickShowManager::Instance.get();
        // Checked here because tapHint itself doesn't ask for a hint: reveal would go ahead for a
        // mode that shows none.
        if (!a || !hints || !hints->tipOf(a->transform()))
            throw std::invalid_argument("mode " + std::to_string(id) + " shows no tap hint");
        s.tapHint(id);
        return json();
    });
}

} // namespace

// --- Questions ---

void Story::resolveModes() const {
    // Resolved on first use as well as on wake: the colouring scene may finish
    // a mode of a story that has not been shown in this run yet.
    if (!storyModes.empty() || storyModePaths.empty()) return;
    // A path that leads to no mode is logged and skipped, so storyModes can be shorter than
    // storyModePaths. If no path resolves the list stays empty, and the next question tries again
    // and logs again.
    for (const std::string& path : storyModePaths) {
        GameObject* obj = gameObject()->find(path);
        ModeController* m = obj ? obj->getComponent<ModeController>() : nullptr;
        if (!m) {
            Log::error("the story {0} has no mode at {1}", storyID, path);
            continue;
        }
        // The const questions fill the list on first use, hence the cast.
        const_cast<Story*>(this)->storyModes.emplace_back(m);
    }
}

const std::vector<int>& Story::ModesId() {
    resolveModes();
    // Filled once and kept, in the order of the paths.
    if (modesId.empty())
        for (const Ref<ModeController>& m : storyModes)
            if (m) modesId.push_back(m->modeID());
    return modesId;
}

int Story::modesCount() const {
    resolveModes();
    return static_cast<int>(storyModes.size());
}

int Story::finishedCount() const {
    resolveModes();
    // A mode counts only when it is both finished and revealed; one that still waits for its tap
    // is left out.
    return static_cast<int>(std::count_if(storyModes.begin(), storyModes.end(), [](const Ref<ModeController>& m) {
        return m && m->isFinished() && m->clickedShow();
    }));
}

ModeController* Story::modeById(int modeId) const {
    resolveModes();
    for (const Ref<ModeController>& m : storyModes)
        if (m && m->modeID() == modeId) return m.get();
    return nullptr;
}

bool Story::isFinished(int modeId) const {
    const ModeController* m = modeById(modeId);
    // An id that isn't in this story counts as finished, while isClicked answers false for it.
    return !m || m->isFinished();
}

bool Story::isClicked(int modelId) const {
    const ModeController* m = modeById(modelId);
    return m && m->clickedShow();
}

bool Story::isAllClicked() const {
    resolveModes();
    // True for an empty list, and a mode that no longer exists doesn't hold the story back.
    return std::all_of(storyModes.begin(), storyModes.end(),
                       [](const Ref<ModeController>& m) { return !m || m->clickedShow(); });
}

bool Story::isAllFinished() const {
    resolveModes();
    // Also true without modes, so onEnable shows such a story in full colour after logging its
    // error.
    return std::all_of(storyModes.begin(), storyModes.end(),
                       [](const Ref<ModeController>& m) { return !m || (m->isFinished() && m->clickedShow()); });
}

void Story::FinishOne(int modelId) {
    ModeController* m = modeById(modelId);
    if (!m) {
        Log::error("the mode {0} dose not exist in this story", modelId);
        return;
    }
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return;
    // One total across the stories, as the key carries no story id. It goes up on each call,
    // finished before or not, so call this once per finished mode.
    const int count = kv->getInt(kFinishedModesKey, 0) + 1;
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->SetUserProperty("diorama_count", std::to_string(count));
    kv->setInt(kFinishedModesKey, count);
    m->isFinished(true);
}

// --- Hosts ---

void Story::setHost(StoryPageHost* host, std::weak_ptr<const void> alive) {
    host_ = host;
    // An empty weak_ptr is expired from the start, so a host passed without a lifetime is
    // untracked and host() returns it as it is. A tracked one turns into null when its owner goes.
    // The flag must be read before the pointer is moved away.
    hostTracked_ = !alive.expired();
    hostAlive_ = std::move(alive);
}

StoryPageHost* Story::host() const {
    return hostTracked_ && hostAlive_.expired() ? nullptr : host_;
}

// Follows the same lifetime rule as setHost.
void Story::setStoreReview(StoreReview* review, std::weak_ptr<const void> alive) {
    review_ = review;
    reviewTracked_ = !alive.expired();
    reviewAlive_ = std::move(alive);
}

StoreReview* Story::storeReview() const {
    return reviewTracked_ && reviewAlive_.expired() ? nullptr : review_;
}

// --- Showing ---

GameObject* Story::dioramaRoot() const {
    // The first child is taken whatever its name, so the diorama must stay first below the story's
    // object.
    return gameObject()->child(0);
}

void Story::awake() {
    woke_ = true;
    liveStories().push_back(this);
    registerDriver();
    resolveModes();
    if (GameObject* diorama = dioramaRoot()) {
        for (MeshRenderer* r : diorama->getComponentsInChildren<MeshRenderer>(true)) {
            // The shader has to be in place before onEnable, which sets its _WhiteScale through
            // showGrey or showFullColor.
            r->material()->setShader(kStoryShader);
            storyMehsrenderers.emplace_back(r);
        }
        for (Light* l : diorama->getComponentsInChildren<Light>(true)) allLights.emplace_back(l);
    }
    ModesId();
}

void Story::onEnable() {
    if (storyModes.empty()) Log::error("the story {0} contains no models", storyID);
    for (const Ref<ModeController>& m : storyModes)
        if (m) m->gameObject()->setActive(true); // each mode hides itself again unless revealed
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) {
        for (const Ref<ModeController>& m : storyModes) {
            // Only modes that are finished but not yet revealed get a hint. With 4 revealed and 5
            // just finished, 5 alone gets one.
            if (!m || !m->isFinished() || m->clickedShow()) continue;
            GameObject* a = m->anchor();
            if (!a) continue;
            const int id = m->modeID();
            // The hint manager keeps this callback, so it holds a Ref and does nothing once the
            // story is destroyed.
            Ref<Story> self(this);
            hints->SetState(a->transform(), [self, id] {
                if (Story* s = self.get()) s->tapHint(id);
            });
        }
    }
    // Read anew on each showing: a completed story plays its completion again, and one unrevealed
    // mode is enough to keep it grey.
    if (isAllFinished()) {
        showFullColor();
        playCompletion();
    } else {
        showGrey();
    }
}

void Story::onDisable() {
    // reveal and the finish show move the story, so the position is reset for the next showing.
    transform()->setLocalPosition(glm::vec3(0.f));
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->StopUpdate();
}

void Story::onDestroy() {
    auto& live = liveStories();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (live.empty()) {
        Automation::removeInspect("Story");
        Automation::removeCall("Story.ShowMode");
        Automation::removeCall("Story.tapHint");
    }
}

void Story::Show() {
    gameObject()->setActive(true);
}

void Story::Hide() {
    gameObject()->setActive(false);
}

void Story::Destroy() {
    destroy(gameObject());
}

void Story::switchLights(bool on) {
    for (const Ref<Light>& l : allLights)
        if (Light* light = l.get()) light->setEnabled(on);
}

void Story::showGrey() {
    for (const Ref<MeshRenderer>& r : storyMehsrenderers)
        if (r) r->material()->setFloat(kWhiteScale, kGrey);
    switchLights(false);
}

void Story::showFullColor() {
    for (const Ref<MeshRenderer>& r : storyMehsrenderers)
        if (r) r->material()->setFloat(kWhiteScale, 1.f);
    switchLights(true);
}

void Story::ColorStoryTheme() {
    for (const Ref<MeshRenderer>& ref : storyMehsrenderers) {
        MeshRenderer* r = ref.get();
        if (!r) continue;
        Ref<MeshRenderer> weak(r);
        tweenTo<float>(
            r,
            [weak] { return weak ? weak->material()->getFloat(kWhiteScale) : 1.f; },
            [weak](float v) {
                if (weak) weak->material()->setFloat(kWhiteScale, v);
            },
            1.f, kColorFadeSeconds)
            .delay(kColorFadeDelay);
    }
    // The lights come on at once, while the colour waits for its delay.
    switchLights(true);
}

float Story::whiteScale() const {
    // The renderers are set alike, so the first that still exists speaks for them; without one the
    // story counts as fully coloured.
    for (const Ref<MeshRenderer>& r : storyMehsrenderers)
        if (r) return r->material()->getFloat(kWhiteScale);
    return 1.f;
}

void Story::playCompletion() {
    if (Animation* clip = gameObject()->getComponent<Animation>()) clip->setEnabled(true);
    for (ParticleSystem* p : gameObject()->getComponentsInChildren<ParticleSystem>(true)) p->play();
}

// --- Reveal ---

void Story::ShowMode(int modeId) {
    reveal(modeId, Reveal::FromTile);
}

void Story::tapHint(int modeId) {
    reveal(modeId, Reveal::FromHint);
}

void Story::StopOneUpdate(int modeId) {
    ModeController* m = modeById(modeId);
    GameObject* a = m ? m->gameObject()->child(0) : nullptr;
    // Hints are registered under the anchor's transform, so the same transform is needed to stop
    // one.
    if (ClickShowManager* hints = ClickShowManager::Instance.get(); hints && a) hints->stopOneUpdate(a->transform());
}

void Story::reveal(int modeId, Reveal variant) {
    ModeController* mode = modeById(modeId);
    GameObject* a = mode ? mode->anchor() : nullptr;
    if (!mode || !a) {
        Log::error("the mode {0} dose not exist in this story", modeId);
        return;
    }
    // Stored before anything else, so that isAllClicked below already counts this mode.
    mode->clickedShow(true);
    Transform* root = transform();
    Transform* anchorT = a->transform();
    setMiddlePoint(anchorT->position());

    // The time grows with the distance, 20 units a second: 2 units take 0.1 s. From a tile it is
    // capped at 0.2 s, reached at 4 units; from a hint only the lower bound of 0.05 s holds, so 10
    // units take 0.5 s.
    float t = glm::distance(anchorT->position(), root->position()) / 20.f;
    t = variant == Reveal::FromHint ? std::max(t, 0.05f) : std::clamp(t, 0.05f, 0.2f);
    // The pause before the move is six times this frame's length, about 0.1 s at 60 frames a
    // second.
    const float frame = Clock::current().deltaTime();
    Ref<Transform> anchorRef(anchorT);
    Ref<Transform> rootRef(root);
    // Turn, move and camera focus run one after the other. The anchor's position is read when the
    // turn has ended, because the turn carries the anchor along; with the story at the origin,
    // moving it by the negated position brings the anchor to the origin.
    tween(root).localRotateTo({0.f, 45.f, 0.f}, t).ease(Ease::Linear).onComplete([rootRef, anchorRef, t, frame] {
        if (!rootRef || !anchorRef) return;
        tween(rootRef.get())
            .moveTo(-anchorRef->position(), t)
            .ease(Ease::Linear)
            .delay(6.f * frame)
            .onComplete([] {
                if (CameraController* cam = CameraController::Instance.get())
                    cam->FocusCamera(kFocusDistance, kFocusSpeed);
            });
    });
    // The tilt goes to the parent, so it runs beside the turn without both writing the same
    // rotation.
    if (Transform* pivot = root->parent()) tween(pivot).rotateTo({-30.f, 0.f, 0.f}, t).ease(Ease::Linear);
    StopOneUpdate(modeId);

    // Settled now and kept for the sequence below. The page is marked as not open here and stays
    // so until after closeFinishShow.
    const bool last = isAllClicked();
    if (last)
        if (StoryPageHost* h = host()) h->setIsopened(false);

    Ref<ModeController> modeRef(mode);
    Ref<Story> self(this);
    Sequence s = sequence().setTarget(this);
    s.appendInterval(kAfterReveal).appendCallback([self, modeRef, variant] {
        CameraController* cam = CameraController::Instance.get();
        // The two ways differ only in order: a hint releases the camera before the mode appears, a
        // tile after it.
        if (variant == Reveal::FromHint) {
            if (cam) cam->StopFocus();
            if (modeRef) modeRef->Show();
        } else {
            if (modeRef) modeRef->Show();
            if (cam) cam->StopFocus();
        }
        // Takes back the middle point that was set to the anchor at the start of the reveal.
        setMiddlePoint(glm::vec3(0.f));
        if (Story* me = self.get())
            if (StoryPageHost* h = me->host()) h->RefreshTip();
    });
    if (last)
        s.appendInterval(kBeforeFinish).appendCallback([self] {
            if (Story* me = self.get()) me->OnStoryFinished();
        });
}

// --- Finish ---

void Story::OnStoryFinished() {
    // Only the show depends on this check; the event and the stop of the hints below happen in
    // either case.
    if (isAllClicked()) {
        if (StoryPageHost* h = host()) {
            h->OnFinishedOnStory(storyID);
            h->setIsopened(false);
        }
        Ref<Story> self(this);
        // Runs behind the cover: the story goes back to the origin and its modes are hidden, so
        // that finishShow can bring them in one by one.
        auto covered = [self] {
            Story* me = self.get();
            if (!me) return;
            me->transform()->setPosition(glm::vec3(0.f));
            for (const Ref<ModeController>& m : me->storyModes)
                if (m) m->gameObject()->setActive(false);
            setMiddlePoint(glm::vec3(0.f));
            if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(kFinishDistance);
        };
        // finishShow needs the modes already hidden, so kShowStart has to lie after kCoverSeconds.
        Sequence s = sequence().setTarget(this);
        if (ClickShowManager* hints = ClickShowManager::Instance.get())
            hints->showSwitchBg(kCoverSeconds, covered);
        else
            s.insertCallback(kCoverSeconds, covered);
        s.insertCallback(kShowStart, [self] {
            if (Story* me = self.get()) me->finishShow();
        });
    }
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("game_scene_finish", {{"name", storyName},
                                              {"status", PixelBuilderModel::isRewardAdReady("mute", false) ? "ready" : "no"}});
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->StopUpdate();
}

void Story::finishShow() {
    // Opens the latch again, so that closeFinishShow works once for this show.
    closed_ = false;
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->ShowStoryFinishedEff1();

    // A full turn about the world's vertical axis, whatever the pivot's tilt.
    Transform* root = transform();
    // Each step is computed from this starting rotation, so no error adds up and 360 degrees ends
    // where it began. Multiplying from the left turns about the world's axis, not the story's own.
    const glm::quat start = root->rotation();
    Ref<Transform> rootRef(root);
    tweenTo<float>(
        root, [] { return 0.f; },
        [rootRef, start](float deg) {
            if (rootRef) rootRef->setRotation(glm::angleAxis(glm::radians(deg), glm::vec3(0.f, 1.f, 0.f)) * start);
        },
        360.f, kTurnSeconds)
        .ease(Ease::Linear);

    // The moment one step after the last mode appears: three modes come at 0, 1 and 2 steps, and
    // this is 3.
    const float grows = kGrowStep * static_cast<float>(storyModes.size());
    Ref<Story> self(this);
    showSeq_ = sequence().setTarget(this);
    for (std::size_t i = 0; i < storyModes.size(); ++i) {
        Ref<ModeController> m = storyModes[i];
        showSeq_.insertCallback(kGrowStep * static_cast<float>(i), [m] {
            if (m) m->Show();
        });
    }
    // The show closes at the later of grows and kCloseAt. With few modes it closes at kCloseAt,
    // after the completion has played; with many it closes at grows, right behind the completion.
    // Either way the modes have all been brought in by then.
    if (grows < kCloseAt)
        showSeq_.insertCallback(kCloseAt, [self] {
            if (Story* me = self.get()) me->closeFinishShow();
        });
    showSeq_.insertCallback(grows, [self, grows] {
        Story* me = self.get();
        if (!me) return;
        me->playCompletion();
        if (grows >= kCloseAt) me->closeFinishShow();
    });

    MusicController::PlayMusicByName("scene end");
    ColorStoryTheme();
}

void Story::closeFinishShow() {
    // Further calls do nothing until the next finishShow.
    if (closed_) return;
    closed_ = true;
    if (ClickShowManager* hints = ClickShowManager::Instance.get()) hints->ShowStoryFinishedEff();
    StoryPageHost* h = host();
    // The flag is read before it is cleared on the next line; the other way round the finger would
    // never return.
    if (PixelBuilderModel::isFirstEnter() && h) h->FingerReturnPosition();
    PixelBuilderModel::isFirstEnter(false);

    Ref<Story> self(this);
    const int id = storyID;
    sequence().setTarget(this).appendInterval(kUnlockAfterClose).appendCallback([self, id] {
        Story* me = self.get();
        // The page is looked up again after the wait, since it may have closed in the meantime.
        StoryPageHost* page = me ? me->host() : nullptr;
        if (!page) return;
        // Story 0 skips this call, but the page is opened again for it too.
        if (id != 0) page->OnStoryFinishedEffEnd();
        page->setIsopened(true);
    });

    // Goes by the story the page is on, and by this story's own id when there is no page. A rating
    // is asked only for story 0.
    const int onPage = h ? h->CurrStoryID() : storyID;
    // mayRequestNow has to be asked first, because requestReview uses up the one request as soon
    // as it is called.
    if (StoreReview* review = storeReview(); review && onPage == 0 && review->mayRequestNow())
        review->requestReview([self](StoreReview::Answer answer) {
            if (Story* me = self.get()) me->RatingCallBack(answer);
        });
}

void Story::RatingCallBack(StoreReview::Answer answer) {
    // Postpone stores nothing here. An answer that came through requestReview finds the key
    // already written, so turnOff then changes nothing.
    switch (answer) {
    case StoreReview::Answer::Rate:
        UrlOpener::open(StoreReview::reviewUrl());
        StoreReview::turnOff();
        break;
    case StoreReview::Answer::Feedback:
        UrlOpener::open(StoreReview::feedbackUrl());
        StoreReview::turnOff();
        break;
    case StoreReview::Answer::Refuse:
        StoreReview::turnOff();
        break;
    case StoreReview::Answer::Postpone:
        break;
    }
}

// --- Driver ---

json Story::inspectState() const {
    json modes = json::array();
    for (const Ref<ModeController>& m : storyModes) {
        if (!m) continue;
        modes.push_back({{"id", m->modeID()},
                         {"finished", m->isFinished()},
                         {"revealed", m->clickedShow()},
                         {"visible", m->gameObject()->activeInHierarchy()}});
    }
    // finishedCount needs a mode to be revealed as well, so it can be lower than the number of
    // modes listed as finished.
    return {{"storyID", storyID},
            {"storyName", storyName},
            {"modes", modes},
            {"finishedCount", finishedCount()},
            {"_WhiteScale", whiteScale()},
            {"lightsOn", std::any_of(allLights.begin(), allLights.end(),
                                     [](const Ref<Light>& l) { return l && l->enabled(); })},
            {"finishShowClosed", closed_}};
}

bool Story::copyTo(GameObject& target) const {
    // Only plain settings are copied. Modes, renderers and lights are left out because those
    // references point into the source object; the copy finds its own from the paths, which are
    // relative to the story's object.
    auto* s = target.addComponent<Story>();
    s->storyID = storyID;
    s->storyName = storyName;
    s->themeColor = themeColor;
    s->themeColor_End = themeColor_End;
    s->storyModePaths = storyModePaths;
    return true;
}

} // namespace vb
