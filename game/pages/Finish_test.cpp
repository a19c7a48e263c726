/*
 * Checks the reward arithmetic on fixed cases, then the screen's way from hidden to shown and
 * back. The second test needs its ColoringTestWorld first, since it dereferences Finish::Instance
 * unchecked.
 */
#include "game/pages/Finish.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(Finish, TheBaseRewardIsShownAndPaidTwice) {
    struct Case {
        int cubes, colours, shown, paid;
    };
    // The first row tells the two divisors apart: 250 / 21 is 11, but the paid side takes 250 / 20
    // = 12 and doubles it to 24, not 22.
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

} // namespace
} // namespace vb
