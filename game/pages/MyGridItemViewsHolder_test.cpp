/*
 * Checks the progress text by itself and then real cells inside the topic page's grid. The Cells
 * fixture puts four models of Home into a test world and opens the topic, so the records and the
 * cells come from the page's own code. The tests then read the holder's parts directly, tap a
 * cell, or empty the grid.
 */
#include "game/pages/MyGridItemViewsHolder.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/net/ImageDownloader.hpp"
#include "game/pages/TopicTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// The pairs sit at the edges of the rounding: 1 of 1000 must not fall to 0%, 7 of 100 must not
// rise to 8%, and 199 of 200 already reads 100%. A zero total must give no text instead of
// dividing by zero.
TEST(MyGridItemViewsHolder, TheProgressTextRoundsUp) {
    struct Case {
        int done, total;
        const char* text;
    };
    for (const Case& c : {Case{0, 1000, ""}, Case{1, 1000, "1%"}, Case{57, 200, "29%"}, Case{7, 100, "7%"},
                          Case{199, 200, "100%"}, Case{200, 200, "100%"}, Case{-1, 0, ""}, Case{3, 0, ""}})
        EXPECT_EQ(MyGridItemViewsHolder::progressText(c.done, c.total), c.text) << c.done << " of " << c.total;
}

// Three models of Home in the grid: untouched, 57 of 200 cells, finished.
struct Cells : ::testing::Test {
    TopicTestWorld w;
    // The counts are picked for their text: 57 of 10 x 2 x 10 = 200 cubes is 29%, and 1 of 1000 is
    // 1%. The third has its 4 cubes and its single layer finished, so its card counts as finished.
    Cells() {
        Shape started = TopicTestWorld::cubes(10, 2, 10);
        started.FinishedCount = 57;
        Shape done = TopicTestWorld::cubes(2, 1, 2);
        done.FinishedLayerID = 1;
        done.FinishedCount = 4;
        Shape oneOfThousand = TopicTestWorld::cubes(10, 10, 10);
        oneOfThousand.FinishedCount = 1;
        w.putTopic("Home", {TopicTestWorld::cubes(3, 1, 3), std::move(started), std::move(done), std::move(oneOfThousand)},
                   {{"Home0", 0}, {"Home1", 1}, {"Home2", 2}, {"Home3", 3}});
        w.openPage();
        w.page().onTopicClick("Home");
    }
    MyGridItemViewsHolder& cell(int position) {
        return *w.grid().cellOf(position)->getComponent<MyGridItemViewsHolder>();
    }
};

TEST_F(Cells, EachCellShowsItsProgressOrItsFinishedLogo) {
    struct Case {
        int position;
        bool progressShown;
        const char* progress;
        bool logo;
    };
    for (const Case& c : {Case{0, false, "", false}, Case{1, true, "29%", false}, Case{2, false, "", true},
                          Case{3, true, "1%", false}}) {
        MyGridItemViewsHolder& h = cell(c.position);
        EXPECT_EQ(h.progressDesp->gameObject()->activeSelf(), c.progressShown) << c.position;
        if (c.progressShown) {
            EXPECT_EQ(h.progressDesp->text, c.progress) << c.position;
        }
        EXPECT_EQ(h.finishedLogo->activeSelf(), c.logo) << c.position;
        EXPECT_FALSE(h.videoFlag->activeSelf());
        EXPECT_TRUE(h.loadingState->activeSelf()) << "no network in this world: the picture never comes";
        EXPECT_EQ(h.ItemIndex, c.position);
        // A finished card takes the background colour of its grid position.
        const glm::vec4 want = c.logo ? PixelBuilderModel::BgColors[static_cast<std::size_t>(c.position)] : glm::vec4(1.f);
        EXPECT_EQ(h.stateColor->color, want) << c.position;
    }
    // Only the part from the last slash on is compared, which leaves the content host out. The
    // finished model has the coloured name and extension, the started one the grey pair.
    EXPECT_EQ(cell(2).imageLoader->ImageID().substr(cell(2).imageLoader->ImageID().rfind('/')), "/Home_2.png");
    EXPECT_EQ(cell(1).imageLoader->ImageID().substr(cell(1).imageLoader->ImageID().rfind('/')), "/Decorate_1.jpg");
    EXPECT_TRUE(cell(2).imageLoader->isFinished);
    EXPECT_FALSE(cell(1).imageLoader->isFinished);
}

TEST_F(Cells, ATapOnACellEntersItsModelOnly) {
    Button* b = cell(1).button.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gameObject()->name(), "model Home_1");
    EXPECT_EQ(b->onClick.count(), 1u) << "the fill leaves one listener";
    w.page().refreshModes("Home");
    // The refill may give position 1 another cell, so the button is looked up again before it is
    // used.
    b = cell(1).button.get();
    EXPECT_EQ(b->onClick.count(), 1u) << "a refill does not pile them up";
    b->click();
    w.advance(0.4);
    w.settle();
    EXPECT_EQ(w.game().topicId_Index(), "Home_1");
}

TEST_F(Cells, ATakenBackCellShowsItsLoadingStateAndLetsItsPictureGo) {
    MyGridItemViewsHolder& h = cell(0);
    GameObject* root = h.gameObject();
    // Emptying the grid takes every cell back. The holder and its root are still read below, since
    // a spare cell is hidden and kept, and its name returns to the plain one.
    w.grid().setItemCount(0);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(h.ItemIndex, -1);
    EXPECT_TRUE(h.loadingState->activeSelf());
    EXPECT_EQ(root->name(), "model card");
}

} // namespace
} // namespace vb
