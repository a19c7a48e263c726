#pragma once
// PageManager: the glue between the pages: the bottom bar and the switches
// between the home, topic and achievement pages, and the story names that
// stage texts are made of.
//
//   std::string stage = PageManager::Instance->GetModeNameByStoryID(3) + "_" + std::to_string(modeId);
//   PageManager::Instance->OnTopicClick();                  // as the bar's topic button
//
// The story names come from the story info table that ResourcesManager
// keeps.
//
// The bottom bar has four equal slots across the screen's width in canvas
// units (W = screen width / CanvasScreenAutoFix's scaleRatio): with w the
// topic button's width and the gap o = (W - 4w) / 5, slot k (1..4) is
// centred at x = -W/2 + k*o + (2k - 1)*w/2. The topic button takes slot 1,
// the home button slot 2, the achievement button slot 3; the fourth stays
// free. The bar is laid out when the manager starts and again as soon as
// the window changes shape (CanvasScreenAutoFix::onScreenChanged).
//
// The three bar buttons click ("button"); the topic and achievement buttons
// then wait for the colouring finger tutorial to be over. A press shows the
// bar, drops the other buttons to y 0, raises the pressed one to y 45 in
// 0.8 s (out-back), switches the pages and marks the pressed button with
// its child "shadow". A button's y is its rise above the bar's middle line
// (its anchored y: the buttons are anchored at the bar's middle).
//
// Start-up (a routine run once when the manager starts): the cover
// `loadingBg` is shown, the home page is handed the story table (setData)
// and shown, and the start-up waits until it has built its cards and menus
// (initFinished; an empty story table does not wait, nor does a build that
// takes more than kStartupFrameLimit frames: the game always reaches a
// page). With f the first group not yet finished, the menus of groups 0..4
// but f open (OnFirstEnterShow). On the very first start (isFirstEnter)
// group 0's menu opens, the menus stick up (StickyAllMenu), the cover goes
// and story 0 is entered (enterStroy); otherwise group f's menu opens (the
// list scrolls to it) and the home page is selected (OnWorkClick). The
// home button rises over its place, the bar is laid out and the cover
// goes. With `startupPage` = None the start-up leaves the pages and the bar
// as they are (no cover, no page, no rise): the caller opens a page, once
// onStartupFinished is raised or at once (the one-shot build of tests and
// tools).
//
// Driver: `call` "PageManager.GetModeNameByStoryID" [id], "PageManager.OnWorkClick",
// "PageManager.OnTopicClick", "PageManager.OnAchieceClick",
// "PageManager.getFirstDoingGroupId"; `inspect` "PageManager" (the page
// shown, the bar's slots, the start-up's state).

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace vb {

class CanvasScreenAutoFix;
class GameObject;

class PageManager : public Component, public SingleInstance<PageManager> {
public:
    static constexpr float kRaisedY = 45.f;
    static constexpr float kRaiseSeconds = 0.8f;
    // The menus of groups 0..4 open at start (but the first group not yet
    // finished, which opens last, so the list scrolls to it).
    static constexpr int kGroupsOpenAtStart = 5;
    // The frames the start-up waits for the home page's first build at most.
    static constexpr int kStartupFrameLimit = 600;

    Ref<GameObject> homePage, achievePanel, payPage, bottomBtns, topicPage;
    Ref<GameObject> workBtn, achieveBtn, topicBtn, loadingBg;
    enum class StartupPage { Chosen, None };
    enum class Startup { NotStarted, WaitingForHome, Opening, Finished };
    static const char* name(Startup s);

    // Which page the start-up opens: the one its rules choose, or none.
    StartupPage startupPage = StartupPage::Chosen;
    Startup startupState() const { return startup_; }
    bool startupFinished() const { return startup_ == Startup::Finished; }
    // Raised once, when the start-up has finished and the cover has gone.
    Event<> onStartupFinished;

    // The first group that holds a story not yet finished, or 0 when every
    // one is (or there are no tables).
    int getFirstDoingGroupId() const;

    // The story's name, or "default" when the table has no such story.
    std::string GetModeNameByStoryID(int storyID) const;

    // The bar's buttons: home ("My Works"), topics, achievements.
    void OnWorkClick();
    void OnTopicClick();
    void OnAchieceClick();

    // The centres (anchored x) of the bar's four slots for a bar W canvas
    // units wide and buttons w wide.
    static std::array<float, 4> barSlots(float W, float w);
    // Places the three buttons in their slots for the screen as it is now.
    void layOutBar();

    // "home", "topic", "achievement", or "" when none of the pages shows.
    std::string pageShown() const;
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "PageManager"; }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    // A bar button's press after its gate: the bar, the buttons' rise and
    // fall, the pages and the "shadow" mark.
    void switchTo(GameObject* pressed, const Ref<GameObject>& page);
    Routine startUp();
    Startup startup_ = Startup::NotStarted;
    // The screen width the bar was last laid out for.
    float laidOutFor_ = -1.f;
    Ref<CanvasScreenAutoFix> followed_;
};

} // namespace vb
