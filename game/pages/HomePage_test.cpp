// The home page in the whole main scene: its cards, unlocks, tips, the
// achievement pop-up, the finger tutorial and the reward button.
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/HomeTestWorld.hpp"
#include "game/pages/PageManager.hpp"
#include "game/services/OvixADManager.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using Row = HomeTestWorld::StoryRow;

// Three groups: Forest (0, 1, 2), Seaside (3, coin 4 at 300), Farm (5, coin 6 at 500).
HomeTestWorld themes(bool tutorialDone = true) {
    // A row's position is the story id and its first list holds mode ids, so the two differ: story
    // 4 has mode 5. A coin story adds true and its price.
    return HomeTestWorld({{{0, 1}}, {{2}}, {{3}}, {{4}}, {{5}, true, 300}, {{6}}, {{7}, true, 500}},
                         {{0, 1, 2}, {3, 4}, {5, 6}}, {"Forest", "Seaside", "Farm"}, tutorialDone);
}

TEST(HomePage, ACardPerStoryShowsItsProgressAndATapOpensIt) {
    HomeTestWorld w({{{0, 1, 2}}, {{12, 13}}}, {{0, 1}}, {"Forest"});
    w.kv().setInt("0_status", 1);
    w.kv().setInt("0_clickedShow", 1);
    w.kv().setInt("1_status", 1); // coloured, not yet revealed: not counted
    EXPECT_FALSE(w.homePage()->activeSelf()) << "the home page starts hidden";
    w.show();
    EXPECT_TRUE(w.home().initFinished) << "the first build is done in one frame";
    struct Want {
        int id;
        const char* progress;
        float fill;
    } wants[] = {{0, "1/3", 1.f / 3.f}, {1, "0/2", 0.f}};
    // A mode counts once both its status and its clickedShow are 1. Story 0 has that for mode 0
    // out of 0, 1 and 2, giving 1/3; mode 1 has the status alone.
    for (const Want& c : wants) {
        const nlohmann::json card = w.cardState(c.id);
        EXPECT_EQ(card["name"], HomeTestWorld::name(c.id));
        EXPECT_EQ(card["progress"], c.progress);
        EXPECT_TRUE(card["progressShown"]);
        EXPECT_NEAR(card["fill"].get<float>(), c.fill, 1e-5f);
    }
    // Revealing a mode shows on the next showing, re-initialised one card a frame.
    w.kv().setInt("13_status", 1);
    w.kv().setInt("13_clickedShow", 1);
    w.hide();
    // No frame is advanced between this activation and the checks, so card 1 still has its old
    // text. Two frames later its turn has come, and mode 13 of 12 and 13 makes 1/2.
    w.homePage()->setActive(true);
    EXPECT_FALSE(w.home().initFinished) << "later showings leave it cleared";
    EXPECT_EQ(w.cardState(0)["progress"], "1/3");
    EXPECT_EQ(w.cardState(1)["progress"], "0/2") << "one card a frame: the second is not yet done";
    w.frames(2);
    EXPECT_EQ(w.cardState(1)["progress"], "1/2");

    {
        Log::Capture log;
        // The table holds stories 0 and 1. An unknown id must be logged and leave the cards taking
        // taps, as no story page would open to give them back.
        w.home().enterStroy(7);
        EXPECT_TRUE(log.contains(LogLevel::Error, "there is no story 7 to open"));
        EXPECT_TRUE(w.home().cardClickable);
    }
    w.tap(1);
    EXPECT_FALSE(w.home().cardClickable) << "a second tap is ignored while the story opens";
    EXPECT_TRUE(w.homePage()->activeSelf()) << "until the cover is white";
    // Half a second is enough for the cover to turn white; the home page and the bar are hidden
    // behind it, and the story page is shown.
    w.advance(0.5);
    EXPECT_FALSE(w.homePage()->activeSelf());
    EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_TRUE(w.page().shown());
    EXPECT_EQ(w.page().CurrStoryID(), 1);
    w.advance(2.0);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf()) << "the strip lifts the cover";
    // Back: the home page and its bar again, the cards take taps again.
    w.page().OnReturnClick();
    EXPECT_TRUE(w.homePage()->activeSelf());
    EXPECT_TRUE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_TRUE(w.home().cardClickable);
}

TEST(HomePage, ACardShowsItsLockPriceProgressOrFinishedFlag) {
    // Forest (open): 0 finished, 1 ordinary, 2 a coin story bought, 5 a coin
    // story not bought. Seaside (shut while Forest's 1 is not finished): 3
    // ordinary, 4 a coin story.
    HomeTestWorld w({{{0}}, {{1}}, {{2}, true, 100}, {{3}}, {{4}, true, 200}, {{5}, true, 50}},
                    {{0, 1, 2, 5}, {3, 4}}, {"Forest", "Seaside"});
    w.finishStory(0);
    // The purchase is written directly under the story's unlock key, so story 2 counts as bought
    // without coins being spent.
    w.kv().setInt(ResourcesManager::unlockKey(2), 1);
    w.show();
    struct Case {
        int id;
        const char* what;
        bool lock, price, progress, finished;
    } cases[] = {
        {0, "open, finished", false, false, false, true},
        {1, "open, ordinary", false, false, true, false},
        {2, "open, coin story bought", false, false, true, false},
        {5, "open, coin story not bought", true, true, false, false},
        {3, "locked, ordinary", true, false, false, false},
        {4, "locked, coin story (its lock as it was)", true, true, false, false},
    };
    // Price, progress and the finished flag exclude one another: at most one is shown on a card.
    // Story 3 shows none of them, while story 4 keeps its price although its group is shut.
    for (const Case& c : cases) {
        const nlohmann::json s = w.cardState(c.id);
        EXPECT_EQ(s["lock"], c.lock) << c.what;
        EXPECT_EQ(s["priceShown"], c.price) << c.what;
        EXPECT_EQ(s["progressShown"], c.progress) << c.what;
        EXPECT_EQ(s["finished"], c.finished) << c.what;
    }
    EXPECT_EQ(w.cardState(5)["price"], 50);
}

TEST(HomePage, ACoinStoryUnlocksWithExactlyItsPrice) {
    HomeTestWorld w = themes();
    // With Forest unfinished, a tap on story 4 would give the "previous theme" tip instead of the
    // offer.
    for (int id : {0, 1, 2}) w.finishStory(id); // Seaside open by progress
    w.show();
    struct Case {
        int coins;
        const char* tip;
        int left;
        bool bought;
    } cases[] = {{299, HomePageManager::kMoneyNotEnough, 299, false}, {300, "", 0, true}};
    // Both cases share one world, so the failing one has to come first: 299 is one short of 300
    // and nothing is spent, then 300 - 300 leaves 0. After the purchase a tap enters the story and
    // makes no further offer.
    for (const Case& c : cases) {
        // With an argument CointNumber sets the total and does not add to it; without one it reads
        // it.
        PixelBuilderModel::CointNumber(c.coins);
        w.tap(4);
        EXPECT_EQ(w.home().tipShown(), HomePageManager::kNewTheme) << c.coins;
        EXPECT_EQ(w.home().inspectState()["tip"]["price"], "300");
        EXPECT_EQ(w.home().inspectState()["tip"]["newTheme"], "Story 4");
        EXPECT_TRUE(w.home().cardClickable) << "the offer gives the cards their taps back";
        w.home().OnCostBtnClick();
        EXPECT_EQ(w.home().tipShown(), c.tip) << c.coins;
        EXPECT_EQ(PixelBuilderModel::CointNumber(), c.left) << c.coins;
        // The purchase is looked up by the story's name, not by its id.
        EXPECT_EQ(w.res().hasUnlockedByCoin("Story 4"), c.bought) << c.coins;
        EXPECT_EQ(w.cardState(4)["lock"], !c.bought) << "the card is redrawn";
        EXPECT_EQ(w.cardState(4)["progressShown"], c.bought);
        w.home().OnCloseTipClick();
    }
    // The next tap enters it.
    w.tap(4);
    w.advance(0.5);
    EXPECT_TRUE(w.page().shown());
    EXPECT_EQ(w.page().CurrStoryID(), 4);
}

TEST(HomePage, ALockedCardTellsWhatToFinishFirst) {
    HomeTestWorld w = themes();
    w.finishStory(0);
    w.show();
    w.tap(3);
    EXPECT_EQ(w.home().tipShown(), HomePageManager::kPreviousTheme);
    // The tip names the group that must be finished first, with its count: story 0 of Forest's 0,
    // 1 and 2 is done, so 1/3.
    EXPECT_EQ(w.home().inspectState()["tip"]["previousTheme"], "Forest(1/3)");
    EXPECT_TRUE(w.home().cardClickable);
    // Waiting longer than an entry takes shows that no story is still about to open.
    w.advance(1.0);
    EXPECT_FALSE(w.page().shown());
    // A debug build opens every card.
    w.home().OnCloseTipClick();
    w.home().isBugMode = true;
    // Story 6 is an unbought coin story in a shut group, so both locks would stop it; with
    // isBugMode set, the tap skips the tips and goes straight in.
    w.tap(6);
    w.advance(0.5);
    EXPECT_EQ(w.page().CurrStoryID(), 6);
}

TEST(HomePage, BeforeTheColouringTutorialOnlyStoryZeroOpens) {
    HomeTestWorld w = themes(false);
    w.show();
    // Story 1 is an ordinary story in the open first group, so no lock explains the refusal; it
    // comes from the unfinished tutorial.
    w.tap(1);
    EXPECT_TRUE(w.home().cardClickable) << "refused: the cards take taps again";
    w.advance(1.0);
    EXPECT_FALSE(w.page().shown());
    w.tap(0);
    w.advance(0.5);
    EXPECT_TRUE(w.page().shown());
    EXPECT_EQ(w.page().CurrStoryID(), 0);
}

TEST(HomePage, TwoGroupsFinishedAwayGiveOnePopUpAndBothAreMarked) {
    HomeTestWorld w = themes();
    for (int id : {0, 1, 2, 3, 4}) {
        w.finishStory(id);
        // The story has to be finished before this call, which tests the whole group: story 2
        // completes group 0 and story 4 completes group 1, while 0, 1 and 3 add nothing.
        w.home().OnFinishedOnStory(id);
    }
    w.home().OnFinishedOnStory(4); // again: the list holds each group once
    EXPECT_EQ(HomePageManager::readList(HomePageManager::kGroupFinishedKey), (std::vector<int>{0, 1}));
    w.show();
    EXPECT_EQ(w.home().tipShown(), HomePageManager::kNewAchieve);
    // The lowest finished index is celebrated. Group 1 is marked in the same showing, so it gets
    // no pop-up of its own later.
    EXPECT_EQ(w.home().newerAchievementId, 0);
    EXPECT_EQ(w.home().inspectState()["tip"]["achieveName"], "Forest");
    EXPECT_EQ(HomePageManager::readList(HomePageManager::kAchievementsKey), (std::vector<int>{0, 1}));
    // Closing flies the badge to the bar and opens the next group's menu.
    w.home().CloseAchieveProp();
    EXPECT_EQ(w.home().tipShown(), "");
    w.advance(1.5);
    // The next group is counted from the celebrated one, 0 + 1, even though Seaside is itself
    // finished and Farm would be the first unfinished group.
    EXPECT_TRUE(w.menu().header(1)->isOpening());
    // Shown again: nothing new to celebrate.
    w.hide();
    w.show();
    EXPECT_EQ(w.home().tipShown(), "");
}

TEST(HomePage, StoredListsThatDoNotParseReadAsEmpty) {
    HomeTestWorld w = themes();
    // The values are broken text, an object, a list with a string and a list with a fraction. One
    // wrong element empties the whole list: the valid 1 in the third is not kept.
    for (const char* bad : {"not json", "{\"a\": 1}", "[1, \"x\"]", "[1.5]"}) {
        // Both keys are written again in each round, so no round depends on what an earlier
        // showing stored.
        w.kv().setString(HomePageManager::kGroupFinishedKey, bad);
        w.kv().setString(HomePageManager::kAchievementsKey, bad);
        Log::Capture log;
        EXPECT_TRUE(HomePageManager::readList(HomePageManager::kGroupFinishedKey).empty()) << bad;
        EXPECT_TRUE(log.contains(LogLevel::Error, "tessmora_group_finished")) << bad;
        w.show();
        EXPECT_EQ(w.home().tipShown(), "") << bad;
        w.hide();
    }
    // A finished group is recorded over a list that did not parse.
    w.finishStory(0), w.finishStory(1), w.finishStory(2);
    // One call is enough once all three stories are finished. The unreadable list counts as empty,
    // so the stored result is group 0 alone.
    w.home().OnFinishedOnStory(2);
    EXPECT_EQ(HomePageManager::readList(HomePageManager::kGroupFinishedKey), (std::vector<int>{0}));
}

TEST(HomePage, TheRewardButtonServesOncePerShowing) {
    HomeTestWorld w = themes();
    w.show();
    // The total is zeroed so that any coin paid by mistake shows up in the later check.
    PixelBuilderModel::CointNumber(0);
    OvixADManager& ads = *OvixADManager::Instance;
    w.home().OnRewardAdClick();
    EXPECT_FALSE(w.home().clickable);
    ASSERT_TRUE(ads.isShowing());
    EXPECT_EQ(ads.showingPlacement(), HomePageManager::kRewardPlacement);
    ads.CloseReward(); // closed early: no coins
    w.frames(2);
    w.home().OnRewardAdClick();
    // Closing the video does not set clickable again; that waits for the next showing of the page.
    EXPECT_FALSE(ads.isShowing()) << "a second tap in the same showing does nothing";
    // The wait leaves time for a late payment to arrive before the total is read.
    w.advance(5.0);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 0);
    w.hide();
    w.show();
    EXPECT_TRUE(w.home().clickable) << "a new showing serves it again";
}

TEST(HomePage, AVideoWatchedToTheEndPaysThirtyCoinsAndClosesTheTip) {
    HomeTestWorld w = themes();
    for (int id : {0, 1, 2}) w.finishStory(id);
    w.show();
    // Ten coins are below the price of 300, so the offer's button leads to the "money not enough"
    // panel. The video then adds 30, making 40.
    PixelBuilderModel::CointNumber(10);
    w.tap(4); // the offer, then "money not enough" with the video button
    w.home().OnCostBtnClick();
    ASSERT_EQ(w.home().tipShown(), HomePageManager::kMoneyNotEnough);
    w.home().OnRewardAdClick();
    ASSERT_TRUE(OvixADManager::Instance->isShowing());
    w.advance(20.0); // the video, then the coins' flight
    EXPECT_FALSE(OvixADManager::Instance->isShowing());
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 40);
    EXPECT_EQ(w.home().tipShown(), "") << "hidden when the last coin has arrived";
    // The achievement panel's second button opens the achievement page.
    w.home().ShowTip("achieve", "Forest");
    w.home().GotoAchievePageClick();
    EXPECT_EQ(w.home().tipShown(), "");
    EXPECT_EQ(PageManager::Instance->pageShown(), "achievement");
}

TEST(HomePage, TheFingerLeadsOverTheFirstCardsThenToTheTopicButtonOnce) {
    HomeTestWorld w = themes();
    struct Step {
        int finished;       // stories 0..finished-1 finished
        int fingerOn;       // card showing the finger, -1 none
        bool topicFinger;
    } steps[] = {{0, 0, false}, {1, 1, false}, {2, -1, true}};
    // Progress builds up in one world, so the steps must run in this order: with nothing finished
    // the finger is on card 0, with story 0 finished on card 1, and with both finished it moves to
    // the topic button.
    for (const Step& s : steps) {
        for (int id = 0; id < s.finished; ++id) w.finishStory(id);
        w.show();
        // Later showings set up one card a frame, so ten frames cover all seven cards before the
        // fingers are checked.
        w.frames(10);
        for (int id = 0; id < 7; ++id)
            EXPECT_EQ(w.cardState(id)["finger"], id == s.fingerOn) << s.finished << " story " << id;
        EXPECT_EQ(static_cast<bool>(w.home().Home2TopicFinger), s.topicFinger) << s.finished;
        // The last step leaves the page showing, because the topic finger must still be there for
        // the click below.
        if (!s.topicFinger) w.hide();
    }
    EXPECT_EQ(w.kv().getInt(HomePageManager::kFingerTutorKey), 1);
    // Opening the topic page is what ends this part: the finger goes and its key is stored as 1,
    // which keeps it away in the showing that follows.
    PageManager::Instance->OnTopicClick();
    EXPECT_FALSE(w.home().Home2TopicFinger);
    EXPECT_EQ(w.kv().getInt(HomePageManager::kHome2TopicKey), 1);
    w.hide();
    w.show();
    w.frames(10);
    EXPECT_FALSE(w.home().Home2TopicFinger) << "never again";
}

} // namespace
} // namespace vb
