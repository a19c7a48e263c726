/*
 * Checks the finish screen's reward sums, its buttons and its payment over simulated time. The
 * sums are tested as plain functions, while the other tests run in a complete main scene. A shared
 * fixture colours a two-cell model to its end, then shows the screen again with larger counts so
 * that the payment is worth measuring. Balance, events and screen state are compared at chosen
 * moments of the coin flight.
 */
#include "game/coloring/Finish.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/effects/QuilletCoinController.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(Finish, TheBaseRewardIsShownAndPaidTwice) {
    struct Case {
        int cubes, colours, shown, paid;
    };
    // The first row is the one where the paths differ: divisors 21 and 20 give 11 shown but 24
    // paid. In the second both divisors are 26, so 46 is exactly twice 23. In the last, 1 / 22 is
    // 0.
    const Case cases[] = {
        {250, 8, 11, 24},
        {600, 5, 23, 46},
        {100, 63, 100, 200}, // divisors below 1 count as 1
        {1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cubes);
        EXPECT_EQ(Finish::shownReward(c.cubes, c.colours), c.shown);
        EXPECT_EQ(Finish::paidReward(c.cubes, c.colours), c.paid);
    }
}

TEST(Finish, ShowingItWritesTheRewardAndOffersOnlyOk) {
    ColoringTestWorld w;
    Finish& f = *Finish::Instance;
    // The screen must start hidden, since it is the activation in Show that arms the button.
    EXPECT_FALSE(f.shown());
    f.Show(250, 8);
    EXPECT_TRUE(f.shown());
    EXPECT_EQ(f.baseRewardText->text, "+11");
    EXPECT_TRUE(f.clickable);
    EXPECT_TRUE(f.okBtn->gameObject()->activeSelf());
    EXPECT_FALSE(f.singleRewardBtn->gameObject()->activeSelf());
    EXPECT_FALSE(f.multyRewardBtn->gameObject()->activeSelf());
    f.Hide();
    EXPECT_FALSE(f.shown());
}

// The finish screen of a finished story model, its coins still to be paid.
class FinishReward : public ::testing::Test {
protected:
    // Colouring both cells completes the model, and waiting just past the page delay lets the game
    // bring up the finish screen itself. The second Show then only replaces the counts and the
    // text.
    FinishReward() {
        PixelBuilderModel::CointNumber(100);
        w.putStory(0, ColoringTestWorld::layers({{0, 1}}));
        w.enterStory(0);
        w.game().colorOneCube(w.game().session().tileAt(0, 0, 0));
        w.game().colorOneCube(w.game().session().tileAt(1, 0, 0));
        w.advance(PixelBuilderManager::kFinishPageDelay + 0.1);
        f = Finish::Instance.get();
        // As if the model had 250 cells in 8 colours: +11 shown, 24 paid.
        f->Show(250, 8);
        // Drops the events of the set-up, so each test sees just those it causes.
        Automation::drainEvents();
    }
    // Reading empties the queue: a second call returns only what was logged since the first.
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        const nlohmann::json drained = Automation::drainEvents();
        for (const auto& e : drained["events"]) names.push_back(e["name"]);
        return names;
    }

    // Built before the constructor's body runs, so the scene and its Finish instance exist when
    // the body uses them.
    ColoringTestWorld w;
    Finish* f = nullptr;
};

TEST_F(FinishReward, OkPaysWithTheCoinFlyAndLeavesTheModel) {
    ASSERT_TRUE(f->shown());
    ASSERT_TRUE(w.game().modelOpen());
    EXPECT_EQ(f->baseRewardText->text, "+11");
    ASSERT_TRUE(f->okBtn->click());
    EXPECT_FALSE(f->clickable);
    auto events = Automation::drainEvents()["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "game_finish_reward");
    EXPECT_TRUE(events[0]["params"].is_null()) << "no parameters";

    // The waits add up: nothing has arrived at 2.0 s, some coins at 2.3 s and all of them at 2.8
    // s. Changing the flight's timing means changing these numbers.
    w.advance(2.0);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 100) << "no coin has arrived yet";
    EXPECT_TRUE(w.game().modelOpen());
    w.advance(0.3);
    EXPECT_GT(PixelBuilderModel::CointNumber(), 100) << "the first ones are in";
    w.advance(0.5);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 124);
    EXPECT_FALSE(w.game().modelOpen()) << "left once every coin is in";
    // Only the last event is checked, because leaving the model comes before "obtain_coin" and may
    // log events of its own.
    events = Automation::drainEvents()["events"];
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["name"], "obtain_coin");
    EXPECT_EQ(events.back()["params"], nlohmann::json({{"product_type", "finish_reward"}, {"coin_num", 24}}));
    w.advance(2.0);
    EXPECT_FALSE(f->shown()) << "hidden once the story page is back";
}

// Tries a second click, a direct call and the hidden button while the first flight is still under
// way. One start event, one payment event and a balance of 124, not 148, show that only the first
// press counted.
TEST_F(FinishReward, OkPressedTwicePaysOnce) {
    EXPECT_TRUE(f->okBtn->click());
    w.frames(3);
    EXPECT_TRUE(f->okBtn->click()) << "the button takes the press; the screen ignores it";
    f->OnOkClick();
    EXPECT_FALSE(f->singleRewardBtn->click()) << "hidden: it cannot be pressed at all";
    EXPECT_EQ(eventNames(), std::vector<std::string>{"game_finish_reward"});
    w.advance(5.0);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 124);
    const auto names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "obtain_coin"), 1);
}

// A count of exactly one shows that start-up cleared the scene's own bindings before adding the
// reward action; a leftover would make it two.
TEST_F(FinishReward, BothRewardButtonsAreBoundToTheOkActionAtStartUp) {
    for (Button* b : {f->okBtn.get(), f->singleRewardBtn.get()}) EXPECT_EQ(b->onClick.count(), 1u);
    // The single-reward button is hidden; shown, it takes the reward the same way.
    f->singleRewardBtn->gameObject()->setActive(true);
    ASSERT_TRUE(f->singleRewardBtn->click());
    EXPECT_FALSE(f->clickable);
    EXPECT_EQ(eventNames(), std::vector<std::string>{"game_finish_reward"});
}

// The counter must be the very transform the coins fly to, and both its number and its text must
// reach 100 + 24.
TEST_F(FinishReward, TheCoinCounterIsUpAndFollowsThePayment) {
    GameObject* coin = w.rt->scene.find("canvas/coin");
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->activeInHierarchy()) << "shown with the finish screen";
    EXPECT_EQ(UIUtils::coinCounter(), dynamic_cast<RectTransform*>(coin->transform()));
    const QuilletCoinController* counter = coin->getComponent<QuilletCoinController>();
    EXPECT_EQ(counter->currNumber, 100);
    f->OnOkClick();
    w.advance(2.8);
    EXPECT_EQ(counter->currNumber, 124);
    EXPECT_EQ(coin->find("coinNumber")->getComponent<Text>()->text, "124");
}

TEST_F(FinishReward, ShowingItAgainOffersTheRewardAgain) {
    f->OnOkClick();
    // Long enough for the first payment to finish and the screen to hide, so the next Show
    // activates it anew and arms the button.
    w.advance(5.0);
    f->Show(600, 5);
    EXPECT_TRUE(f->clickable);
    EXPECT_EQ(f->baseRewardText->text, "+23");
    f->OnOkClick();
    w.advance(3.0);
    // 600 cells in 5 colours have the divisor 6 + 20 = 26, so 2 * (600 / 26) = 46 joins the
    // earlier 124, making 170.
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 124 + 46);
}

} // namespace
} // namespace vb
