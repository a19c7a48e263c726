/*
 * Checks the odds of the multiplier over many seeded draws, then plays the whole roll in a test
 * world whose time is advanced by hand. The fixture starts from 50 coins and an open overlay with
 * the roll not yet started, so the tests can compare exact coin totals at chosen moments.
 */
#include "game/coloring/PixelFarewellSystem.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Random.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/coloring/Finish.hpp"
#include "game/common/MusicController.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vb {
namespace {

using json = nlohmann::json;

// Many seeded rolls: 5 to 10, 10 about one roll in ten, 5..9 evenly in the rest.
TEST(PixelFarewellSystem, TheMultiplierIsFiveToTenAndTenOnlyOneRollInTen) {
    // A fixed seed makes the counts the same on each run.
    Random::seed(2024);
    constexpr int kRolls = 20000;
    std::map<int, int> seen;
    for (int i = 0; i < kRolls; ++i) ++seen[PixelFarewellSystem::drawResult()];
    // The map is sorted, so its ends are the smallest and largest results. These checks come
    // before seen[...], which would insert a missing key and hide its absence.
    EXPECT_EQ(seen.begin()->first, 5);
    EXPECT_EQ(seen.rbegin()->first, 10);
    EXPECT_EQ(seen.size(), 6u);
    // Binomial spread: the 10s are 2000 ± 42 (one standard deviation).
    EXPECT_NEAR(seen[10], kRolls / 10, 200);
    // Nine tenths of the rolls shared by five numbers: 20000 × 9 / 50 = 3600 each.
    for (int m = 5; m <= 9; ++m) EXPECT_NEAR(seen[m], kRolls * 9 / 50, 250) << m;
}

// The whole roll in the main scene, over the finish screen.
class FarewellRoll : public ::testing::Test {
protected:
    FarewellRoll() {
        PixelBuilderModel::CointNumber(50);
        Finish::Instance->Show(250, 8);
        overlay = w.rt->scene.find("canvas/finish/farewell");
        roll = overlay->find("roll")->getComponent<PixelFarewellSystem>();
        overlay->setActive(true);
        // Comes last, so events logged while setting up don't count as the roll's.
        Automation::drainEvents();
    }
    std::string text(int i) const { return roll->texts[static_cast<std::size_t>(i)]->text; }
    glm::vec3 at(int i) const { return roll->texts[static_cast<std::size_t>(i)]->transform()->localPosition(); }

    ColoringTestWorld w;
    GameObject* overlay = nullptr;
    PixelFarewellSystem* roll = nullptr;
};

TEST_F(FarewellRoll, ShowsXTenUntilItRolls) {
    EXPECT_EQ(roll->result, 1);
    EXPECT_EQ(text(0), "X10");
    EXPECT_EQ(at(0), glm::vec3(0.f));
    EXPECT_EQ(at(1), PixelFarewellSystem::kRowAbove);
    EXPECT_FALSE(roll->rolling());
}

TEST_F(FarewellRoll, RollsPaysTheMultiplierTimesAHundredOnceAndHides) {
    Button* spin = overlay->find("roll/spin btn")->getComponent<Button>();
    ASSERT_TRUE(spin->click());
    // Kept to compare after the second press, which must not draw again.
    const int result = roll->result;
    EXPECT_GE(result, 5);
    EXPECT_LE(result, 10);
    EXPECT_EQ(at(0), PixelFarewellSystem::kRowAbove) << "both texts start above the window";
    EXPECT_EQ(at(1), PixelFarewellSystem::kRowAbove);
    json events = Automation::drainEvents()["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "obtain_coin");
    EXPECT_EQ(events[0]["params"], json({{"product_type", "scene_reward"}, {"coin_num", result * 100}}));

    w.advance(1.0);
    EXPECT_TRUE(spin->click()) << "the button still takes the press...";
    EXPECT_EQ(roll->result, result) << "...but a roll under way ignores it";
    // An ignored press must not log a second coin event either.
    EXPECT_TRUE(Automation::drainEvents()["events"].empty());

    // The second text's last row ends at 0.15 + 8 × 0.3 s: the first shows the multiplier.
    w.advance(2.55 - 1.0 + 0.05);
    // The clock stands at 2.6 s: past the reel's end at 2.55 s, but before the pointer's at 2.72
    // s, which is why no coin has been paid.
    EXPECT_EQ(text(0), "X" + std::to_string(result));
    EXPECT_EQ(at(0), glm::vec3(0.f));
    EXPECT_EQ(MusicController::lastSound(), "farewell");
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 50) << "paid as the coins arrive, after the pointer";

    // Moves on to 2.72 + 2.7 = 5.42 s after the press, enough for the coins to land.
    w.advance(16 * 0.17 - 2.6 + 2.7);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 50 + result * 100);
    EXPECT_FALSE(overlay->activeSelf()) << "the overlay hides with the last coin";
    EXPECT_FALSE(roll->rolling());
    // Leaves time for a second payment to turn up, if there were one.
    w.advance(6.0);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 50 + result * 100) << "paid once";
}

TEST_F(FarewellRoll, TheDriverShowsAndStartsIt) {
    // Hidden first, so that the call has something to show.
    overlay->setActive(false);
    json shown = (*Automation::findCall("PixelFarewellSystem.Show"))(json::array());
    EXPECT_EQ(shown["shown"], true);
    EXPECT_TRUE(overlay->activeSelf());
    json started = (*Automation::findCall("PixelFarewellSystem.StartAnimation"))(json::array());
    EXPECT_EQ(started["rolling"], true);
    json state = (*Automation::findInspect("PixelFarewellSystem"))();
    EXPECT_EQ(state["result"], started["result"]);
    EXPECT_EQ(state["texts"].size(), 2u);
}

} // namespace
} // namespace vb
