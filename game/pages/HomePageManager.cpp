/*
 * Runs the home page: it builds a card for each story, decides what a tap on a card does, and
 * drives the tip panel, the coin purchase and the finger tutorial. Each showing goes through
 * showPage, which reads the stored group lists and starts refreshRoutine; that builds everything
 * in one frame the first time and renews one card a frame later. A tap goes through cardClick,
 * which either opens the story behind the page switch cover or shows a tip. Questions about locks
 * and groups are worked out afresh from the story table and the stored progress, so no copy of
 * them has to be kept in step.
 */
#include "game/pages/HomePageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/render/Camera.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/common/MusicController.hpp"
#include "game/effects/UIUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/FoldableMenu.hpp"
#include "game/pages/HomeCardController.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"
#include "game/story/ResourcesManager.hpp"

#include <algorithm>
#include <stdexcept>

namespace vb {

namespace {

// Events are dropped silently when there is no StatisticsController, so callers need no check.
void logEvent(const std::string& id, const nlohmann::json& attributes = nullptr) {
    if (StatisticsController* stats = StatisticsController::Instance.get()) stats->LogEvent(id, attributes);
}

// A missing root, path or Text is skipped, so a panel lacking one of its children still opens.
void setText(GameObject* root, const char* path, const std::string& text) {
    GameObject* obj = root ? root->find(path) : nullptr;
    if (Text* t = obj ? obj->getComponent<Text>() : nullptr) t->text = text;
}

// For the automation calls, which cannot work without a page: they get an exception, while the
// inspector answers null.
HomePageManager& page() {
    HomePageManager* home = HomePageManager::Instance.get();
    if (!home) throw std::runtime_error("there is no home page");
    return *home;
}

// Fingers on the screen during this frame's tap: those still down and those
// lifted in this frame (the tapping one).
int touchesOnScreen() {
    const Input& input = Input::current();
    // One finger held while another lifts gives 1 + 1 = 2, and cardClick refuses the tap.
    int lifted = 0;
    for (const PointerEvent& e : input.pointerEvents())
        if (e.phase == PointerEvent::Phase::Up) ++lifted;
    return static_cast<int>(input.pointersDown().size()) + lifted;
}

} // namespace

void HomePageManager::awake() {
    // A second page that fails to claim the instance registers nothing; onEnable, start and
    // onDestroy leave it alone as well.
    if (!claimInstance(this)) return;
    // The enable that follows waking is the scene being wired, not a showing.
    wakeEnable_ = true;
    using json = nlohmann::json;
    Automation::addInspect("HomePageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    // Registers a handler that takes no arguments. The page is looked up at each call, so the
    // registration holds no pointer to it, and the reply is the state after the handler ran.
    auto call = [](const char* name, void (HomePageManager::*handler)()) {
        Automation::addCall(std::string("HomePageManager.") + name, [handler](const json&) {
            HomePageManager& home = page();
            (home.*handler)();
            return home.inspectState();
        });
    };
    call("OnCostBtnClick", &HomePageManager::OnCostBtnClick);
    call("OnRewardAdClick", &HomePageManager::OnRewardAdClick);
    call("CloseAchieveProp", &HomePageManager::CloseAchieveProp);
    call("GotoAchievePageClick", &HomePageManager::GotoAchievePageClick);
    call("OnSettingClick", &HomePageManager::OnSettingClick);
    call("OnCloseTipClick", &HomePageManager::OnCloseTipClick);
    Automation::addCall("HomePageManager.OnCardClick", [](const json& args) {
        HomePageManager& home = page();
        home.OnCardClick(Automation::intArg(args, 0));
        return home.inspectState();
    });
    Automation::addCall("HomePageManager.GetGroupNameByStoryId", [](const json& args) {
        return json(page().GetGroupNameByStoryId(Automation::intArg(args, 0)));
    });
    Automation::addProperty(
        "HomePageManager.isBugMode", [] { return json(Instance && Instance->isBugMode); },
        [](const json& v) { page().isBugMode = v.get<bool>(); });
}

void HomePageManager::onDestroy() {
    // Only the page that registered the calls may remove them. The names below have to match the
    // ones awake passes to addCall.
    if (Instance.get() != this) return;
    Automation::removeInspect("HomePageManager");
    for (const char* name :
         {"OnCostBtnClick", "OnRewardAdClick", "CloseAchieveProp", "GotoAchievePageClick", "OnSettingClick",
          "OnCloseTipClick", "OnCardClick", "GetGroupNameByStoryId"})
        Automation::removeCall(std::string("HomePageManager.") + name);
}

// --- Showing the page ---

void HomePageManager::onEnable() {
    if (Instance.get() != this) return;
    // The first enable is swallowed here, and start makes the first showing instead. Each later
    // enable is a real showing.
    if (wakeEnable_) {
        wakeEnable_ = false;
        return;
    }
    showPage();
}

void HomePageManager::start() {
    // A page that was shown from the start: its first showing.
    if (Instance.get() == this && !shownOnce_) showPage();
}

void HomePageManager::showPage() {
    // Tells start that a showing has already happened, so that it does not make a second one.
    shownOnce_ = true;
    // Until the start-up hands the table in, the page shows the resources' table.
    if (stories.empty())
        if (const ResourcesManager* res = ResourcesManager::Instance.get()) stories = res->allStoryModesInfo;
    // A tap that opened a story left this false; coming back to the page is what lets the cards be
    // tapped again.
    cardClickable = true;
    if (Camera* cam = Camera::main()) cam->transform()->setRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    // OnRewardAdClick clears this flag, and a new showing sets it again.
    clickable = true;

    olderAchieve = readList(kAchievementsKey);
    finishedGroups_ = readList(kGroupFinishedKey);
    // Looks for the first finished group whose achievement has not been announced. With finished
    // [0,1] and announced [0], group 1 gets the tip and [0,1] is stored. The whole finished list
    // is stored at once, so one showing gives at most one achievement tip.
    for (int g : finishedGroups_) {
        if (std::find(olderAchieve.begin(), olderAchieve.end(), g) != olderAchieve.end()) continue;
        // Set before ShowTip, which picks the badge by it; CloseAchieveProp later opens the group
        // after it.
        newerAchievementId = g;
        if (KeyValueStore* kv = KeyValueStore::instance())
            kv->setString(kAchievementsKey, nlohmann::json(finishedGroups_).dump());
        olderAchieve = finishedGroups_;
        ShowTip("achieve", groupName(g));
        break;
    }

    if (GameObject* bar = bottomBtns.get()) bar->setActive(true);
    MusicController::PlaySoundPlayList("gamebgm");
    startRoutine(this, refreshRoutine());
    logEvent("home_page_show");
}

// Creates the cards if there are none, then fills them and the menu. The first run never suspends,
// so the page is complete in one frame; later runs give each card its own frame.
Routine HomePageManager::refreshRoutine() {
    initFinished = false;
    // Cards are created once and kept for later showings. Without a template there are none, and
    // the steps below skip each missing card.
    if (storiesCards.empty() && story_card_pref) {
        for (const auto& [id, info] : stories) {
            GameObject* obj = instantiate(*story_card_pref, nullptr);
            obj->setName("story card " + std::to_string(id));
            obj->transform()->setLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
            if (HomeCardController* card = obj->getComponent<HomeCardController>()) storiesCards[id] = card;
            else Log::error("the story card template has no HomeCardController");
        }
    }
    // built_ is set at the end of this branch, so later showings reuse the icon pairs loaded here
    // and call the menu's Refresh instead of Init.
    if (!built_) {
        // The first build, all in this frame.
        std::map<int, HomeCardController*> cards;
        for (const auto& [id, info] : stories) {
            storiesData[id] = iconPair(id);
            HomeCardController* card = storiesCards.count(id) ? storiesCards[id].get() : nullptr;
            if (!card) continue;
            // The id is copied into the handler by an init capture, since a structured binding
            // cannot be captured directly in C++17. The true marks the handler as one that has to
            // wait for initFinished.
            card->Init(info, storiesData[id], isStoryUnlocked(id), [this, id = id] { cardClick(id, true); });
            cards[id] = card;
        }
        if (FoldableMenu* menu = foldableMenu.get()) menu->Init(cards, groupInfo());
        built_ = true;
        initFinished = true;
    } else {
        // Later showings: one card a frame, so that coming back never stalls.
        for (const auto& [id, info] : stories) {
            auto it = storiesCards.find(id);
            HomeCardController* card = it == storiesCards.end() ? nullptr : it->second.get();
            if (!card) continue;
            // A handler made here passes false, so a renewed card takes taps while the others
            // still wait for their frame.
            card->Init(info, storiesData[id], isStoryUnlocked(id), [this, id = id] { cardClick(id, false); });
            co_await nextFrame();
        }
        // Comes after the last card, once the loop over the stories has ended.
        if (FoldableMenu* menu = foldableMenu.get()) menu->Refresh();
    }
    // Has to come last: Init hides the finger dot of each card, so a finger shown earlier would
    // vanish again.
    fingerTutor();
}

// Story 7 gets the icons "story_7" and "story_7_gray". Without a ResourcesManager the pair stays
// empty.
StoryData HomePageManager::iconPair(int storyId) const {
    StoryData data;
    if (ResourcesManager* res = ResourcesManager::Instance.get()) {
        data.story_icon = res->GetIconByName("story_" + std::to_string(storyId));
        data.story_gray = res->GetIconByName("story_" + std::to_string(storyId) + "_gray");
    }
    return data;
}

// --- Start-up ---

void HomePageManager::setData(const std::map<int, StoryInfo>& table) { stories = table; }

void HomePageManager::enterStroy(int storyId) {
    // Until the colouring tutorial is finished only story 0 opens. cardClick has already blocked
    // the cards, so each early return here has to release them.
    if (!PixelBuilderModel::FingerTutorFinished() && storyId != 0) {
        cardClickable = true;
        return;
    }
    auto it = stories.find(storyId);
    if (it == stories.end()) {
        Log::error("there is no story {0} to open", storyId);
        cardClickable = true;
        return;
    }
    // Copies, not references: the cover takes the callback and may run it after this method has
    // returned, so it must not depend on locals or on entries of the maps.
    const StoryInfo info = it->second;
    auto data = storiesData.find(storyId);
    const StoryData pair = data != storiesData.end() ? data->second : iconPair(storyId);
    const Ref<HomePageManager> self(this);
    // Swaps the pages. It first checks that both still exist, because the home page could be
    // destroyed while the cover holds the callback; the Ref then gives null.
    auto open = [self, info, pair] {
        HomePageManager* home = self.get();
        StoryPageManager* story = home && home->storyPageManager ? home->storyPageManager.get()
                                                                 : StoryPageManager::Instance.get();
        if (!home || !story) return;
        if (GameObject* bar = home->bottomBtns.get()) bar->setActive(false);
        home->gameObject()->setActive(false);
        story->Show(&info, &pair);
        // On a refusal, activating the home page runs onEnable and so showPage, which brings back
        // the bottom bar and makes the cards tappable.
        if (story->shown()) return;
        // Refused (logged): the home page comes back and the cover goes.
        home->gameObject()->setActive(true);
        if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get()) cover->Hide();
    };
    // The swap goes through the cover if there is one; without it the pages change at once.
    if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get()) cover->Show(open);
    else open();
    if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(kEnterDistance);
    logEvent("home_scene_click", {{"name", info.storyName}});
}

void HomePageManager::OnFirstEnterShow(int groupIndex) {
    if (FoldableMenu* menu = foldableMenu.get()) menu->ShowFirst(groupIndex);
}

void HomePageManager::StickyAllMenu() {
    if (FoldableMenu* menu = foldableMenu.get()) menu->Stickyup();
}

void HomePageManager::OnHome2TopicFingerFinished() {
    GameObject* finger = Home2TopicFinger.get();
    // Without a finger nothing is stored, so calling this early does not use up the hint.
    if (!finger) return;
    // fingerTutor checks this key and does not create the finger once it is set.
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(kHome2TopicKey, 1);
    destroy(finger);
    Home2TopicFinger = nullptr;
}

// --- Group questions ---

const std::vector<std::vector<int>>& HomePageManager::groupInfo() const {
    // Gives callers a valid reference to an empty table when there is no ResourcesManager.
    static const std::vector<std::vector<int>> none;
    const ResourcesManager* res = ResourcesManager::Instance.get();
    return res ? res->groupInfo : none;
}

// Built anew for each question, so the answer follows the current story table and progress.
// Without a ResourcesManager each story counts as unfinished.
StoryGroups HomePageManager::groups() const {
    return StoryGroups(stories, groupInfo(), [](int id) {
        const ResourcesManager* res = ResourcesManager::Instance.get();
        return res && res->isFinished(id);
    });
}

bool HomePageManager::isStoryUnlocked(int storyId) const { return groups().isStoryUnlocked(storyId); }
bool HomePageManager::isGroupUnlocked(int groupIndex) const { return groups().isGroupUnlocked(groupIndex); }
bool HomePageManager::isGroupFinished(int groupIndex) const { return groups().isGroupFinished(groupIndex); }

std::string HomePageManager::getFinishedStoryContents(int groupIndex, int& finished, int& total) const {
    return groups().getFinishedStoryContents(groupIndex, finished, total);
}

int HomePageManager::getGroupIdByStoryId(int storyId) const { return groups().getGroupIdByStoryId(storyId); }

std::string HomePageManager::getFinishedStoryInTheme(int storyId) const {
    // The group's name comes from the menu, so the lookup is passed in as a callback.
    return groups().getFinishedStoryInTheme(storyId, [this](int g) { return groupName(g); });
}

int HomePageManager::groupIndexOf(int storyId) const { return groups().groupOf(storyId); }

std::string HomePageManager::groupName(int groupIndex) const {
    // Prefers the menu wired to this page and falls back to the global one. With neither, the
    // answer is the same text the menu gives for an index outside its names.
    const FoldableMenu* menu = foldableMenu ? foldableMenu.get() : FoldableMenu::Instance.get();
    return menu ? menu->GetGroupNameByGroupId(groupIndex) : "default error";
}

std::string HomePageManager::GetGroupNameByStoryId(int storyId) const {
    const int g = groupIndexOf(storyId);
    // Tells a story in no group from one whose group has no name, which gives "default error".
    if (g < 0) return "invalid storyid";
    return groupName(g);
}

// Records a group once, when its last open story is done. The story must already count as finished
// in ResourcesManager, since isGroupFinished asks there. With [0] stored, finishing group 2 stores
// [0,2]; the next showing compares this list with the announced one and shows the tip.
void HomePageManager::OnFinishedOnStory(int storyId) {
    const int g = groupIndexOf(storyId);
    if (g < 0 || !isGroupFinished(g)) return;
    std::vector<int> finished = readList(kGroupFinishedKey);
    if (std::find(finished.begin(), finished.end(), g) != finished.end()) return;
    finished.push_back(g);
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setString(kGroupFinishedKey, nlohmann::json(finished).dump());
}

std::vector<int> HomePageManager::readList(std::string_view key) {
    const KeyValueStore* kv = KeyValueStore::instance();
    const std::string text = kv ? kv->getString(key, "[]") : "[]";
    // Parsed without exceptions: malformed text gives a discarded value, which is not an array and
    // so takes the error path below.
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    std::vector<int> out;
    bool ok = list.is_array();
    if (ok)
        for (const nlohmann::json& v : list) {
            // One wrong entry rejects the whole list: [0,"x"] reads as empty, not as [0].
            if (!v.is_number_integer()) {
                ok = false;
                break;
            }
            out.push_back(v.get<int>());
        }
    if (!ok) {
        Log::error("the stored list {0} is not a list of numbers, read as empty: {1}", key, text);
        return {};
    }
    return out;
}

// --- Cards ---

void HomePageManager::OnCardClick(int storyId) {
    // Fires the card's own button, so a call from automation meets the same checks in cardClick as
    // a real tap.
    auto it = storiesCards.find(storyId);
    HomeCardController* card = it == storiesCards.end() ? nullptr : it->second.get();
    if (!card) throw std::runtime_error("there is no card for story " + std::to_string(storyId));
    if (Button* b = card->button.get()) b->onClick.invoke();
}

void HomePageManager::cardClick(int storyId, bool firstBuild) {
    // Only handlers from the first build test this. During the second showing, a card whose turn
    // has not come still holds such a handler and refuses taps until it is renewed.
    if (firstBuild && !initFinished) return;
    if (touchesOnScreen() >= 2 || !cardClickable) return;
    auto it = stories.find(storyId);
    if (it == stories.end()) return;
    const StoryInfo& s = it->second;
    // Blocks further taps while this one is handled. Opening a story leaves it false until the
    // next showing; the two tips fall through to the end, where it is set again.
    cardClickable = false;
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const bool bought = res && res->hasUnlockedByCoin(s.storyName);
    // Tested before the group lock, so a bought story opens even if the groups before it are
    // unfinished.
    if (isBugMode || bought) {
        enterStroy(storyId);
        return;
    }
    if (!isStoryUnlocked(storyId)) {
        ShowTip("previous theme", getFinishedStoryInTheme(storyId));
    } else if (!s.isCoinUnlock) {
        enterStroy(storyId);
        return;
    } else {
        // Stored before ShowTip, which reads the price and the group icon from these fields.
        // OnCostBtnClick later buys the story remembered here.
        currClickedStory = s;
        currStoryId = storyId;
        currGroupId = getGroupIdByStoryId(storyId);
        ShowTip("new theme", s.storyName);
    }
    cardClickable = true;
}

// --- Tip panel ---

void HomePageManager::ShowTip(std::string_view type, const std::string& content) {
    GameObject* tip = tipGo.get();
    if (!tip) return;
    // Each tip type has one child of the panel. An unknown type gives null: the children stay as
    // they are and the panel still opens.
    const char* child = type == "previous theme" ? kPreviousTheme
                        : type == "new theme"    ? kNewTheme
                        : type == "money not enough" ? kMoneyNotEnough
                        : type == "achieve"      ? kNewAchieve
                                                 : nullptr;
    // Exactly the chosen child is switched on, which lets tipShown name the tip by its active
    // child. The names are compared by content, not by pointer.
    if (child)
        for (const char* name : {kPreviousTheme, kNewTheme, kMoneyNotEnough, kNewAchieve})
            if (GameObject* c = tip->find(name)) c->setActive(std::string_view(name) == child);
    if (type == "previous theme") {
        setText(tip, "unlock previous theme/desp string2", content);
    } else if (type == "new theme") {
        setText(tip, "unlock new theme/desp string2", content);
        setText(tip, "unlock new theme/cost btn/ok desp",
                std::to_string(currClickedStory ? currClickedStory->unlockPrice : 0));
        if (GameObject* icon = tip->find("unlock new theme/curr theme icon"))
            if (Image* img = icon->getComponent<Image>())
                if (FoldableMenu* menu = foldableMenu.get()) img->setSprite(menu->getSpriteByIndex(currGroupId));
    } else if (type == "money not enough") {
        logEvent("game_notenough_pop_show", {{"name", currClickedStory ? currClickedStory->storyName : ""}});
    } else if (type == "achieve") {
        if (GameObject* icon = tip->find("obtain new achieve/icon bg/icon"))
            if (Image* img = icon->getComponent<Image>()) {
                // No badge for the group: the panel shows without one.
                const bool has = newerAchievementId >= 0 &&
                                 newerAchievementId < static_cast<int>(achieveIcons.size());
                // With 3 icons, groups 0 to 2 have a badge; 3 or the unset -1 clears the image.
                img->setSprite(has ? achieveIcons[static_cast<std::size_t>(newerAchievementId)] : nullptr);
            }
        setText(tip, "obtain new achieve/icon bg/achieve name", content);
    }
    // Activated last, when the texts and icons are already in place.
    tip->setActive(true);
}

void HomePageManager::OnCloseTipClick() {
    if (GameObject* tip = tipGo.get()) tip->setActive(false);
}

void HomePageManager::OnCostBtnClick() {
    // Does nothing until a tap on a locked coin story has chosen what to buy.
    if (!currClickedStory) return;
    const int price = currClickedStory->unlockPrice;
    // Having exactly the price is enough. At a price of 100, 250 coins leave 150, while 80 coins
    // switch the panel to the "money not enough" tip and nothing is spent.
    if (PixelBuilderModel::CointNumber() < price) {
        ShowTip("money not enough", "");
        return;
    }
    PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() - price);
    OnCloseTipClick();
    if (ResourcesManager* res = ResourcesManager::Instance.get()) res->unlockByCoin(currClickedStory->storyName);
    // Has to follow unlockByCoin: the card asks ResourcesManager whether the story is bought, and
    // would otherwise draw its lock and price again.
    if (auto it = storiesCards.find(currStoryId); it != storiesCards.end())
        if (HomeCardController* card = it->second.get()) card->refresh();
    logEvent("consume_coin",
             {{"product_type", "unlock_scene"}, {"coin_num", price}, {"origin", currClickedStory->storyName}});
}

void HomePageManager::OnRewardAdClick() {
    // Ignores repeated presses, for example while the ad is still being prepared or shown.
    if (!clickable) return;
    clickable = false;
    if (PixelBuilderModel::isRewardAdReady(kRewardPlacement, true)) {
        const Ref<HomePageManager> self(this);
        if (OvixADManager* ads = OvixADManager::Instance.get())
            ads->ShowReward(
                kRewardPlacement,
                [self](bool completed) {
                    // The page may be gone by the time the ad ends, so it is reached through the
                    // Ref. An ad that was not completed pays nothing and leaves the tip open.
                    HomePageManager* home = self.get();
                    if (!home || !completed) return;
                    // The coins are paid through the step callback during the flight; the last
                    // callback closes the tip and logs the reward.
                    UIUtils::FlyDiamond(
                        home->flyCoin.get(), UIUtils::coinCounter(), home->canvas.get(), kRewardIcons, kRewardCoins,
                        [](int step) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + step); },
                        [self] {
                            if (HomePageManager* h = self.get()) h->OnCloseTipClick();
                            logEvent("obtain_coin", {{"product_type", "reward"}, {"coin_num", kRewardCoins}});
                        });
                },
                kGameType);
    } else if (TipsManager* tips = TipsManager::Instance.get()) {
        tips->Show();
    }
    // Counts the accepted press whether or not an ad was ready.
    logEvent("game_video_button_click", {{"name", kRewardPlacement}});
}

// Closes the achievement tip, flies a copy of its badge to the achievements button and then opens
// the next group in the menu.
void HomePageManager::CloseAchieveProp() {
    GameObject* tip = tipGo.get();
    GameObject* badge = tip ? tip->find("obtain new achieve/icon bg") : nullptr;
    GameObject* parent = gameObject()->parent();
    GameObject* target = parent ? parent->find("bottom btns/achieve btn") : nullptr;
    // With the achievement for group 0, group 1 is opened. After the last group the index is past
    // the named ones, and ShowFirst ignores it.
    const int next = newerAchievementId + 1;
    OnCloseTipClick();
    // With nothing to fly, or nowhere to put the copy, the next group opens at once.
    if (!badge || !parent) {
        OnFirstEnterShow(next);
        return;
    }
    // The copy goes under the page's parent because the badge itself was just hidden with the tip.
    GameObject* copy = instantiate(*badge, parent);
    copy->transform()->setPosition(badge->transform()->position());
    // Without the button the copy stays in place, but the tween still runs, so its completion
    // still opens the group.
    glm::vec3 to = target ? target->transform()->position() : copy->transform()->position();
    to.z = 0.f;
    tween(copy->transform()).scaleTo(glm::vec3(kBadgeScale), kBadgeScaleSeconds);
    const Ref<HomePageManager> self(this);
    const Ref<GameObject> flying(copy);
    // The end of the move, not of the scaling, removes the copy and opens the group. Both objects
    // are held by Ref because either may be destroyed during the flight.
    tween(copy->transform()).moveTo(to, kBadgeMoveSeconds).ease(Ease::InOutExpo).onComplete([self, flying, next] {
        if (GameObject* c = flying.get()) destroy(c);
        if (HomePageManager* home = self.get()) home->OnFirstEnterShow(next);
    });
}

void HomePageManager::GotoAchievePageClick() {
    if (PageManager* pages = PageManager::Instance.get()) pages->OnAchieceClick();
    OnCloseTipClick();
}

void HomePageManager::OnSettingClick() {
    if (GameObject* panel = settingPage.get()) panel->setActive(true);
}

// --- The home finger tutorial ---

void HomePageManager::fingerTutor() {
    // Puts a finger on the next card to play while fewer than two stories are done, then once on
    // the topic button. The stored key ends the whole tutorial.
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv || kv->getInt(kFingerTutorKey, 0) == 1) return;
    const ResourcesManager* res = ResourcesManager::Instance.get();
    int counted = 0;
    int next = -1;
    // Counts finished stories in group order up to the first unfinished one. With groups {0,1} and
    // {2}, finishing 0 gives counted 1 and next 1; finishing 0 and 2 gives the same, as the search
    // stops at story 1.
    for (const std::vector<int>& group : groupInfo()) {
        for (int id : group) {
            if (res && res->isFinished(id)) {
                ++counted;
                continue;
            }
            next = id;
            break;
        }
        // The break above leaves only the inner loop.
        if (next >= 0) break;
    }
    if (next < 0) return; // every story is finished
    auto it = storiesCards.find(next);
    HomeCardController* card = it == storiesCards.end() ? nullptr : it->second.get();
    if (counted < 2) {
        if (card) card->DoFingetTutor();
        return;
    }
    // Stored before the checks below, so later showings return at the top even if the topic finger
    // could not be made this time.
    kv->setInt(kFingerTutorKey, 1);
    if (kv->getInt(kHome2TopicKey, 0) != 0 || Home2TopicFinger) return;
    GameObject* dot = card ? card->fingerDot.get() : nullptr;
    GameObject* topicBtn = bottomBtns ? bottomBtns.get()->find("topic btn") : nullptr;
    if (!dot || !topicBtn) return;
    // Uses the card's dot as a template, but places the copy under the page and over the topic
    // button.
    GameObject* finger = instantiate(*dot, gameObject());
    finger->setName("Home2TopicFinger");
    finger->transform()->setPosition(topicBtn->transform()->position());
    // Init hid the dot being copied, so the copy is switched on explicitly.
    finger->setActive(true);
    // The finger needs a Canvas of its own to get its own sorting order. One that came with the
    // copied dot is reused.
    Canvas* layer = finger->getComponent<Canvas>();
    if (!layer) layer = finger->addComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = kFingerLayer;
    // Kept so that OnHome2TopicFingerFinished can destroy it and no second finger is made while it
    // exists.
    Home2TopicFinger = finger;
}

// --- Driver ---

std::string HomePageManager::tipShown() const {
    // Names the active child of an open panel; the text is empty when the panel is closed or none
    // of the four children is active.
    const GameObject* tip = tipGo.get();
    if (!tip || !tip->activeSelf()) return "";
    for (const char* name : {kPreviousTheme, kNewTheme, kMoneyNotEnough, kNewAchieve})
        if (const GameObject* c = tip->find(name); c && c->activeSelf()) return name;
    return "";
}

nlohmann::json HomePageManager::inspectState() const {
    using json = nlohmann::json;
    json cards = json::array();
    for (const auto& [id, ref] : storiesCards)
        if (const HomeCardController* card = ref.get()) {
            json c = card->inspectState();
            // Replaces the -1 the card reports, since only the page knows which id the card
            // belongs to.
            c["storyId"] = id;
            c["group"] = groupIndexOf(id);
            cards.push_back(c);
        }
    json tip = {{"shown", tipShown()}};
    // The texts are read from all the tips, hidden ones included, so they may come from an earlier
    // tip; "shown" tells which one counts.
    if (const GameObject* t = tipGo.get(); t && t->activeSelf()) {
        auto textAt = [t](const char* path) {
            const GameObject* o = t->find(path);
            const Text* x = o ? o->getComponent<Text>() : nullptr;
            return x ? x->text : std::string();
        };
        tip["previousTheme"] = textAt("unlock previous theme/desp string2");
        tip["newTheme"] = textAt("unlock new theme/desp string2");
        tip["price"] = textAt("unlock new theme/cost btn/ok desp");
        tip["achieveName"] = textAt("obtain new achieve/icon bg/achieve name");
    }
    return {{"shown", gameObject()->activeInHierarchy()},
            {"initFinished", initFinished},
            {"isBugMode", isBugMode},
            {"cardClickable", cardClickable},
            {"clickable", clickable},
            {"currStoryId", currStoryId},
            {"newerAchievementId", newerAchievementId},
            {"olderAchieve", olderAchieve},
            {"home2TopicFinger", static_cast<bool>(Home2TopicFinger)},
            {"groupInfo", groupInfo()},
            {"tip", tip},
            {"cards", cards}};
}

} // namespace vb
