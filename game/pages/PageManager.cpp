/*
 * Switches between three pages from a bar of buttons and runs the routine that opens the first
 * one. awake() claims the single instance and registers the driver's calls; start() follows screen
 * changes, lays out the bar and starts the routine. The routine's usual path ends in OnWorkClick,
 * so it goes through the same switchTo as a press. Layout and rise share each button's anchored
 * position: layout sets x and keeps y, a rise sets y and keeps x, so the two can overlap.
 */
#include "game/pages/PageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/common/MusicController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/CanvasScreenAutoFix.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/StoryGroups.hpp"
#include "engine/core/Log.hpp"
#include "engine/routine/Awaitables.hpp"

namespace vb {

namespace {

void show(const Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

// Null both for a missing object and for one whose transform is not a RectTransform.
RectTransform* rectOf(GameObject* obj) { return obj ? dynamic_cast<RectTransform*>(obj->transform()) : nullptr; }

// A bar button's y is its rise above its place on the bar's middle line:
// the anchored y, with the buttons anchored at the bar's middle.
float riseOf(GameObject* button) {
    const RectTransform* rt = rectOf(button);
    return rt ? rt->anchoredPosition().y : button->transform()->localPosition().y;
}

void setRise(GameObject* button, float y) {
    if (RectTransform* rt = rectOf(button)) rt->setAnchoredPosition({rt->anchoredPosition().x, y});
}

// The pressed button's rise to kRaisedY, out-back; a tween of its
// transform, so that stopping the transform's tweens stops it.
void raise(GameObject* button) {
    // The tween holds a Ref, not the bare pointer: if the button goes while it rises, the getter
    // gives 0 and the setter does nothing.
    Ref<GameObject> b = button;
    tweenTo<float>(
        TweenTarget(button->transform()), [b] { return b.get() ? riseOf(b.get()) : 0.f; },
        [b](float y) {
            if (GameObject* o = b.get()) setRise(o, y);
        },
        PageManager::kRaisedY, PageManager::kRaiseSeconds)
        .ease(Ease::OutBack);
}

void logEvent(const char* id) {
    if (StatisticsController* stats = StatisticsController::Instance.get()) stats->LogEvent(id);
}

// The screen's width in canvas units: from the auto-fix's ratio when there
// is one, else from the canvas the bar is on.
float screenWidthInCanvasUnits(const GameObject* bar) {
    // A screen 1080 wide at ratio 1.5 gives 720 units. A ratio or width that is not above 0 is
    // passed over, which also keeps the division from a zero ratio.
    if (const CanvasScreenAutoFix* fix = CanvasScreenAutoFix::instance.get())
        if (fix->scaleRatio > 0.f && fix->screenSize().x > 0.f) return fix->screenSize().x / fix->scaleRatio;
    // Walks up from the bar itself, so the nearest canvas decides; with none, the reference width
    // serves.
    for (const GameObject* o = bar; o; o = o->parent())
        if (const Canvas* c = o->getComponent<Canvas>()) return c->screenSize().x / c->scaleFactor();
    return Canvas::kReferenceSize.x;
}

} // namespace

void PageManager::awake() {
    // A manager that does not get the instance registers nothing, and start() leaves it idle too.
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addCall("PageManager.GetModeNameByStoryID", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no page manager");
        return json(Instance->GetModeNameByStoryID(Automation::intArg(args, 0)));
    });
    auto call = [](const char* name, void (PageManager::*handler)()) {
        Automation::addCall(std::string("PageManager.") + name, [handler](const json&) {
            // Looked up at each call instead of capturing this, so a registration that outlives
            // the manager throws an error and does not touch a dead object.
            PageManager* pages = Instance.get();
            if (!pages) throw std::runtime_error("there is no page manager");
            (pages->*handler)();
            return pages->inspectState();
        });
    };
    call("OnWorkClick", &PageManager::OnWorkClick);
    call("OnTopicClick", &PageManager::OnTopicClick);
    call("OnAchieceClick", &PageManager::OnAchieceClick);
    Automation::addCall("PageManager.getFirstDoingGroupId", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no page manager");
        return json(Instance->getFirstDoingGroupId());
    });
    Automation::addInspect("PageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
}

void PageManager::start() {
    if (Instance.get() != this) return;
    if (CanvasScreenAutoFix* fix = CanvasScreenAutoFix::instance.get()) {
        // The callback holds this, so it is registered under this as owner; followed_ remembers
        // which auto-fix onDestroy must take it off.
        fix->onScreenChanged.add([this] { layOutBar(); }, this);
        followed_ = fix;
    }
    layOutBar();
    // The bar is already in place here, since the routine may wait many frames for the home page.
    startRoutine(this, startUp());
}

const char* PageManager::name(Startup s) {
    switch (s) {
    case Startup::NotStarted: return "not started";
    case Startup::WaitingForHome: return "waiting for home";
    case Startup::Opening: return "opening";
    case Startup::Finished: return "finished";
    }
    return "?";
}

int PageManager::getFirstDoingGroupId() const {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    return res ? StoryGroups::of(*res).getFirstDoingGroupId() : 0;
}

// Moves startup_ from WaitingForHome through Opening to Finished. With StartupPage::None it
// reaches no co_await, though the home page still gets its story table.
Routine PageManager::startUp() {
    // Read once, so changing startupPage during the wait does not alter a start-up under way.
    const bool chosen = startupPage == StartupPage::Chosen;
    startup_ = Startup::WaitingForHome;
    HomePageManager* home = HomePageManager::Instance.get();
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const bool noStories = !res || res->allStoryModesInfo.empty();
    if (noStories) Log::error("the story table is empty: the home page opens without stories");
    if (chosen) show(loadingBg, true);
    if (home && res) home->setData(res->allStoryModesInfo);
    if (chosen && home) {
        // The page may have made its first build already (its icon pairs are
        // made then), when it woke with the scene: later showings only
        // re-initialise the cards and leave initFinished false, so then
        // there is nothing to wait for.
        const bool builtAlready = !home->storiesData.empty();
        // Cleared before the showing: a build that ended inside show() would otherwise have its
        // true overwritten, and the loop would run to its limit.
        home->initFinished = false;
        // Off, then on, gives a page that was already active a new showing.
        show(homePage, false);
        show(homePage, true);
        // An empty table has nothing to build: it never holds the cover up,
        // nor does a build that does not end.
        for (int frame = 0; !noStories && !builtAlready && !home->initFinished; ++frame) {
            // Reached after 600 waits: the error is logged and the pages open all the same.
            if (frame >= kStartupFrameLimit) {
                Log::error("the home page did not finish its first build in {0} frames; the start-up goes on",
                           kStartupFrameLimit);
                break;
            }
            co_await nextFrame();
            if (!HomePageManager::Instance) break;
        }
        // Fetched again because the page may have gone during the waits; a null here skips the
        // home steps below.
        home = HomePageManager::Instance.get();
    }

    startup_ = Startup::Opening;
    if (chosen) {
        const int f = getFirstDoingGroupId();
        // With f = 2 the menus open in the order 0, 1, 3, 4 and then 2, in the branch below.
        if (home)
            for (int g = 0; g < kGroupsOpenAtStart; ++g)
                if (g != f) home->OnFirstEnterShow(g);
        if (home && PixelBuilderModel::isFirstEnter() && home->stories.count(0)) {
            // The very first start goes straight into the first story.
            home->OnFirstEnterShow(0);
            home->StickyAllMenu();
            show(loadingBg, false);
            home->enterStroy(0);
        } else {
            if (home) home->OnFirstEnterShow(f);
            // Acts as a real press: it also plays the click and logs the home page event.
            OnWorkClick();
        }
        // The home button rises over its place on the bar.
        if (GameObject* button = workBtn.get()) {
            // OnWorkClick has already begun a rise; stopping it leaves one tween driving y. On the
            // very first start this is the button's only rise.
            TweenManager::current().killAll(button->transform());
            raise(button);
        }
    }
    layOutBar();
    show(loadingBg, false);
    // Set before the event is raised, so listeners already find startupFinished() true.
    startup_ = Startup::Finished;
    onStartupFinished();
}

void PageManager::onDestroy() {
    if (CanvasScreenAutoFix* fix = followed_.get()) fix->onScreenChanged.removeOwner(this);
}

std::string PageManager::GetModeNameByStoryID(int storyID) const {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const StoryInfo* info = res ? res->storyInfo(storyID) : nullptr;
    return info ? info->storyName : "default";
}

std::array<float, 4> PageManager::barSlots(float W, float w) {
    // For W = 1000 and w = 200 the gap is (1000 - 800) / 5 = 40 and the centres are -360, -120,
    // 120 and 360. If W is below 4w the gap turns negative and the buttons overlap.
    const float o = (W - 4.f * w) / 5.f;
    std::array<float, 4> x{};
    for (int k = 1; k <= 4; ++k)
        x[static_cast<std::size_t>(k - 1)] =
            -W / 2.f + static_cast<float>(k) * o + static_cast<float>(2 * k - 1) * w / 2.f;
    return x;
}

void PageManager::layOutBar() {
    RectTransform* topic = rectOf(topicBtn.get());
    // The topic button's width sizes every slot, so without it nothing moves and laidOutFor_ keeps
    // its last value.
    if (!topic) return;
    const float W = screenWidthInCanvasUnits(bottomBtns.get());
    laidOutFor_ = W;
    const std::array<float, 4> slots = barSlots(W, topic->rect().width);
    // The position in this array picks the slot: index 0 is slot 1. A button's current rise is
    // read back below, so a raised one stays up.
    const GameObject* order[] = {topicBtn.get(), workBtn.get(), achieveBtn.get()};
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (RectTransform* b = rectOf(const_cast<GameObject*>(order[i])))
            b->setAnchoredPosition({slots[i], riseOf(const_cast<GameObject*>(order[i]))});
}

void PageManager::switchTo(GameObject* pressed, const Ref<GameObject>& page) {
    show(bottomBtns, true);
    for (const Ref<GameObject>& b : {workBtn, topicBtn, achieveBtn}) {
        GameObject* button = b.get();
        if (!button || button == pressed) continue;
        // Stopped before y is set, or a rise still running would lift the button again on its next
        // step.
        TweenManager::current().killAll(button->transform());
        setRise(button, 0.f);
    }
    if (pressed) {
        TweenManager::current().killAll(pressed->transform());
        raise(pressed);
    }
    // The other pages are hidden before the wanted one is shown. That one is left alone here, so
    // pressing its button again does not hide it first.
    for (const Ref<GameObject>* p : {&homePage, &topicPage, &achievePanel})
        if (p->get() != page.get()) show(*p, false);
    show(page, true);
    for (const Ref<GameObject>& b : {workBtn, topicBtn, achieveBtn})
        if (GameObject* button = b.get())
            if (GameObject* shadow = button->find("shadow")) shadow->setActive(button == pressed);
}

void PageManager::OnWorkClick() {
    MusicController::PlayMusicByName("button");
    switchTo(workBtn.get(), homePage);
    logEvent("home_page_click");
}

void PageManager::OnTopicClick() {
    // The click sounds before the gate, so a press that is then ignored is still heard.
    MusicController::PlayMusicByName("button");
    if (!PixelBuilderModel::FingerTutorFinished()) return;
    switchTo(topicBtn.get(), topicPage);
    if (HomePageManager* home = HomePageManager::Instance.get()) home->OnHome2TopicFingerFinished();
    logEvent("home_topicpage_click");
}

void PageManager::OnAchieceClick() {
    MusicController::PlayMusicByName("button");
    if (!PixelBuilderModel::FingerTutorFinished()) return;
    switchTo(achieveBtn.get(), achievePanel);
}

// Reads each page's own active flag, not its parents'. Home is asked first, so it wins if several
// are on.
std::string PageManager::pageShown() const {
    auto shown = [](const Ref<GameObject>& p) { return p.get() && p.get()->activeSelf(); };
    if (shown(homePage)) return "home";
    if (shown(topicPage)) return "topic";
    if (shown(achievePanel)) return "achievement";
    return "";
}

nlohmann::json PageManager::inspectState() const {
    using json = nlohmann::json;
    json buttons = json::object();
    const std::pair<const char*, const Ref<GameObject>*> named[] = {
        {"topic", &topicBtn}, {"work", &workBtn}, {"achieve", &achieveBtn}};
    for (const auto& [name, ref] : named) {
        GameObject* b = ref->get();
        // A missing button is left out of the answer, not reported with zeros.
        if (!b) continue;
        const RectTransform* rt = rectOf(b);
        const GameObject* shadow = b->find("shadow");
        buttons[name] = {{"x", rt ? rt->anchoredPosition().x : 0.f},
                         {"y", riseOf(b)},
                         {"shadow", shadow && shadow->activeSelf()}};
    }
    // barWidth is -1 until a first layout has been made.
    return {{"pageShown", pageShown()},
            {"startup", name(startup_)},
            {"loadingBg", loadingBg.get() && loadingBg.get()->activeSelf()},
            {"barShown", bottomBtns.get() && bottomBtns.get()->activeSelf()},
            {"barWidth", laidOutFor_},
            {"buttons", buttons}};
}

} // namespace vb
