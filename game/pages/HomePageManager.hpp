#pragma once
// HomePageManager: the home page, where every story is a card sorted into
// groups (themes) under foldable menus (FoldableMenu). It decides which
// stories are open (by progress through the groups, or bought with coins),
// offers a coin story for its price, celebrates a group whose stories are
// all finished, leads a new player with a finger over the first cards and
// then to the topic button, pays coins for a reward video, and enters a
// story behind the white page cover.
//
//   home->setData(ResourcesManager::Instance->allStoryModesInfo);
//   ... wait until home->initFinished (the cards and menus are built) ...
//   home->OnFirstEnterShow(groups.getFirstDoingGroupId());
//   home->enterStroy(0);                        // the very first start
//
// Showing the page: taps open again, the stored lists are read and at most
// one achievement pop-up is shown (the first finished group not yet
// celebrated; every finished group then counts as celebrated), the bar
// shows, "gamebgm" plays, and the cards are set up again: all in one frame
// the first time (then initFinished), one card per frame later.
//
// The group rules are StoryGroups' over the resources' group table; the
// group names are the menus' (FoldableMenu::GetGroupNameByGroupId).
//
// Stored: "tessmora_group_finished" and "tessmora_achievements_home" (JSON
// arrays of group indices; a list that does not parse reads as empty, with
// an error logged), "tessmora_fingertutor_home" and "FingerTutor_Home2Topic"
// (1 once done).
//
// Driver: `inspect` "HomePageManager" (cards with story id, lock, price,
// progress, finished; the tip panel shown); `call` "HomePageManager.OnCardClick"
// [storyId] (a tap on the card), ".OnCostBtnClick", ".OnRewardAdClick",
// ".CloseAchieveProp", ".OnCloseTipClick", ".GotoAchievePageClick",
// ".OnSettingClick", ".GetGroupNameByStoryId" [id], ".isBugMode" (a property).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "game/story/StoryGroups.hpp"
#include "game/story/StoryInfo.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Canvas;
class FoldableMenu;
class GameObject;
class HomeCardController;
class Image;
class Prefab;
class ScrollRect;
class Sprite;
class StoryPageManager;
class Text;

class HomePageManager : public Component, public SingleInstance<HomePageManager> {
public:
    static constexpr const char* kGroupFinishedKey = "tessmora_group_finished";
    static constexpr const char* kAchievementsKey = "tessmora_achievements_home";
    static constexpr const char* kFingerTutorKey = "tessmora_fingertutor_home";
    static constexpr const char* kHome2TopicKey = "FingerTutor_Home2Topic";
    static constexpr float kEnterDistance = 90.f;
    static constexpr int kRewardCoins = 30;
    static constexpr int kRewardIcons = 10;
    static constexpr const char* kRewardPlacement = "reward";
    static constexpr const char* kGameType = "tessmora";
    // The achievement badge's flight to the bar's achievement button.
    static constexpr float kBadgeScale = 0.45f, kBadgeScaleSeconds = 0.9f, kBadgeMoveSeconds = 1.f;
    static constexpr int kFingerLayer = 10;
    // The tip panel's four panels.
    static constexpr const char* kPreviousTheme = "unlock previous theme";
    static constexpr const char* kNewTheme = "unlock new theme";
    static constexpr const char* kMoneyNotEnough = "money not enough";
    static constexpr const char* kNewAchieve = "obtain new achieve";

    std::map<int, StoryInfo> stories;
    Ref<StoryPageManager> storyPageManager;
    Ref<Image> theme_story_Bg;
    Ref<Text> titleName;
    const Prefab* story_card_pref = nullptr; // a HomeCardController
    Ref<ScrollRect> scroll;
    Ref<GameObject> bottomBtns;
    Ref<FoldableMenu> foldableMenu;
    // Icon pair and card per story id.
    std::map<int, StoryData> storiesData;
    std::map<int, Ref<HomeCardController>> storiesCards;
    std::vector<int> olderAchieve;
    int newerAchievementId = -1;
    bool initFinished = false;
    std::optional<StoryInfo> currClickedStory;
    int currStoryId = -1;
    int currGroupId = -1;
    // Debug switch: every story and layer opens without a lock test.
    bool isBugMode = false;
    Ref<GameObject> Home2TopicFinger;
    Ref<GameObject> tipGo;
    std::vector<std::shared_ptr<Sprite>> achieveIcons;
    Ref<GameObject> flyCoin;
    Ref<Canvas> canvas;
    bool clickable = true;
    bool cardClickable = true;
    Ref<GameObject> settingPage;

    // --- Start-up ---
    // Keeps the story table (the resources' table, which the page also
    // takes when it wakes).
    void setData(const std::map<int, StoryInfo>& stories);
    // Opens a story: the white cover, then the home page and the bar go and
    // the story page shows it. Before the colouring tutorial is over only
    // story 0 opens; other ids give the cards their taps back.
    void enterStroy(int storyId);
    // Opens that group's menu without a tap.
    void OnFirstEnterShow(int groupIndex);
    void StickyAllMenu();
    // The topic page was opened: a finger pointing at its button has been
    // followed (stored under kHome2TopicKey) and goes.
    void OnHome2TopicFingerFinished();

    // --- Group questions ---
    const std::vector<std::vector<int>>& groupInfo() const;
    // StoryGroups over the page's story table and the resources' groups.
    StoryGroups groups() const;
    bool isStoryUnlocked(int storyId) const;
    bool isGroupUnlocked(int groupIndex) const;
    bool isGroupFinished(int groupIndex) const;
    std::string getFinishedStoryContents(int groupIndex, int& finished, int& total) const;
    int getGroupIdByStoryId(int storyId) const;
    std::string getFinishedStoryInTheme(int storyId) const;
    // The index of the first group that holds storyId, or -1 (no error logged).
    int groupIndexOf(int storyId) const;
    // The name of the story's group, or "invalid storyid" when no group holds it.
    std::string GetGroupNameByStoryId(int storyId) const;
    // A story became finished: its group joins "tessmora_group_finished"
    // when all its stories are.
    void OnFinishedOnStory(int storyId);

    // --- Buttons ---
    // A tap on story storyId's card, through the handler it carries now.
    void OnCardClick(int storyId);
    void OnCostBtnClick();
    void OnRewardAdClick();
    void CloseAchieveProp();
    void GotoAchievePageClick();
    void OnSettingClick();
    void OnCloseTipClick();
    // Shows one of the tip panel's children ("previous theme", "new theme",
    // "money not enough", "achieve") and the panel.
    void ShowTip(std::string_view type, const std::string& content);

    // A stored JSON list of ints: empty (logged) when it does not parse.
    static std::vector<int> readList(std::string_view key);
    // The tip panel's child shown, or "" when the panel is hidden.
    std::string tipShown() const;
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "HomePageManager"; }

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void onDestroy() override;

private:
    // The showing steps.
    void showPage();
    Routine refreshRoutine();
    void fingerTutor();
    // Card handlers: A (the first build) also waits for initFinished.
    void cardClick(int storyId, bool firstBuild);
    StoryData iconPair(int storyId) const;
    std::string groupName(int groupIndex) const;
    bool built_ = false;
    bool wakeEnable_ = false;
    bool shownOnce_ = false;
    std::vector<int> finishedGroups_;
};

} // namespace vb
