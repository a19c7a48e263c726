/*
 * A single scenario walks the list through its whole use on a world with two stories: building the
 * cards, refreshing progress, refusing an unknown story, opening a known one and coming back. The
 * steps build on each other, so their order matters.
 */
#include "game/pages/StoryList.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "game/pages/StoryPageTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(StoryList, ACardPerStoryWithItsProgressAndATapOpensIt) {
    // Story 0 has three modes and story 1 has two, which gives the totals in "1/3" and "0/2"
    // below.
    StoryPageTestWorld w({{0, 1, 2}, {12, 13}});
    w.reveal(0);
    w.finish(1); // finished, not yet revealed: not counted
    GameObject* home = w.rt->scene.find("canvas/home page");
    EXPECT_FALSE(home->activeSelf()) << "the home page starts hidden";
    // Activating the page enables the list, and that is what builds the cards read next.
    home->setActive(true);
    StoryList& list = *StoryList::Instance;
    const nlohmann::json cards = list.inspectState()["cards"];
    ASSERT_EQ(cards.size(), 2u);
    struct Row {
        int id;
        const char* name;
        const char* progress;
    } rows[] = {{0, "Story 0", "1/3"}, {1, "Story 1", "0/2"}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cards[i]["storyId"], rows[i].id);
        EXPECT_EQ(cards[i]["name"], rows[i].name);
        EXPECT_EQ(cards[i]["progress"], rows[i].progress);
    }
    w.reveal(13);
    // Revealing a mode does not write to the cards; their progress texts change in Refresh.
    list.Refresh();
    EXPECT_EQ(list.inspectState()["cards"][1]["progress"], "1/2");

    {
        Log::Capture log;
        list.openStory(7);
        EXPECT_TRUE(log.contains(LogLevel::Error, "there is no story 7 to open"));
        // Leaves time for a delayed cover callback, to show that the unknown story did not start
        // one.
        w.advance(1.0);
        EXPECT_TRUE(home->activeSelf());
        EXPECT_FALSE(w.page().shown());
    }
    list.openStory(1);
    EXPECT_TRUE(home->activeSelf()) << "until the cover is white";
    w.advance(0.5);
    EXPECT_FALSE(home->activeSelf());
    EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_TRUE(w.page().shown());
    EXPECT_EQ(w.page().CurrStoryID(), 1);
    w.advance(2.0);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf()) << "the strip lifts the cover";
    // Back: the home page and its tab bar again.
    w.page().OnReturnClick();
    EXPECT_TRUE(home->activeSelf());
    EXPECT_TRUE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
}

} // namespace
} // namespace vb
