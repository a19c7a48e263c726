#include "game/story/StoryGroups.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vb {
namespace {

// Three groups: [0 1 2*] [3 4* 5] [6 7], where * is a coin story; and an
// empty fourth group.
struct Fixture {
    std::map<int, StoryInfo> stories;
    std::vector<std::vector<int>> groups{{0, 1, 2}, {3, 4, 5}, {6, 7}, {}};
    std::set<int> done;
    StoryGroups rules{stories, groups, [this](int id) { return done.count(id) > 0; }};

    Fixture() {
        for (int id = 0; id < 8; ++id) stories[id] = StoryInfo{{id}, "story " + std::to_string(id), false, 0};
        stories[2].isCoinUnlock = true;
        stories[2].unlockPrice = 300;
        stories[4].isCoinUnlock = true;
        stories[4].unlockPrice = 500;
    }
};

TEST(StoryGroups, StoriesOpenByTheirGroupsProgressAndThePreviousGroupsOrdinaryStories) {
    struct Case {
        std::set<int> done;
        int story;
        bool open;
    } cases[] = {
        {{}, 0, true},          // the first group is always open
        {{}, 2, true},          // its coin story too (the price is asked on the card)
        {{}, 3, false},         // nothing done before it
        {{0}, 3, false},        // one of the two ordinary stories before it
        {{0, 1}, 3, true},      // both: the coin story 2 does not hold it back
        {{0, 1}, 4, true},      // and the whole group opens, coin story included
        {{0, 1, 2}, 6, false},  // group 1 not played
        {{3}, 3, true},         // an ordinary story of its own group done keeps it open
        {{4}, 5, false},        // a finished coin story does not open its group
        {{0, 1, 3, 5}, 7, true},// group 1's coin story 4 unfinished does not hold group 2 back
        {{}, 99, true},         // in no group
    };
    for (const Case& c : cases) {
        Fixture f;
        f.done = c.done;
        EXPECT_EQ(f.rules.isStoryUnlocked(c.story), c.open) << "story " << c.story;
    }
}

TEST(StoryGroups, GroupsOpenFinishAndCountAtTheEdgesOfTheTable) {
    Fixture f;
    f.done = {0, 1, 2};
    EXPECT_FALSE(f.rules.isGroupUnlocked(-1));
    EXPECT_TRUE(f.rules.isGroupUnlocked(0));
    EXPECT_TRUE(f.rules.isGroupUnlocked(1));
    EXPECT_FALSE(f.rules.isGroupUnlocked(2));
    EXPECT_FALSE(f.rules.isGroupUnlocked(4));

    EXPECT_TRUE(f.rules.isGroupFinished(0));
    EXPECT_FALSE(f.rules.isGroupFinished(1));
    EXPECT_TRUE(f.rules.isGroupFinished(3)) << "an empty group counts as finished";
    EXPECT_FALSE(f.rules.isGroupFinished(4));
    EXPECT_FALSE(f.rules.isGroupFinished(-1));

    int finished = 0, total = 0;
    EXPECT_EQ(f.rules.getFinishedStoryContents(0, finished, total), "(3/3)");
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(f.rules.getFinishedStoryContents(3, finished, total), "(0/0)");
    EXPECT_EQ(f.rules.getFinishedStoryContents(7, finished, total), "(-1/-1)");
    EXPECT_EQ(finished, -1);
    EXPECT_EQ(total, -1);
}

TEST(StoryGroups, ThePreviousThemeTextCountsOnlyOrdinaryStories) {
    Fixture f;
    f.done = {0, 2};
    auto name = [](int g) { return "group" + std::to_string(g); };
    EXPECT_EQ(f.rules.getFinishedStoryInTheme(3, name), "group0(1/2)");
    f.done = {0, 3, 4};
    EXPECT_EQ(f.rules.getFinishedStoryInTheme(6, name), "group1(1/2)");
    for (int story : {0, 1, 42}) {
        Log::Capture log;
        EXPECT_EQ(f.rules.getFinishedStoryInTheme(story, name), "-1(-1/-1)");
        EXPECT_TRUE(log.contains(LogLevel::Error, "storyid is invalid"));
    }
}

TEST(StoryGroups, GroupIdsByStoryAndTheFirstGroupStillBeingPlayed) {
    Fixture f;
    EXPECT_EQ(f.rules.getGroupIdByStoryId(5), 1);
    for (int bad : {-1, 8}) {
        Log::Capture log;
        EXPECT_EQ(f.rules.getGroupIdByStoryId(bad), -1);
        EXPECT_TRUE(log.contains(LogLevel::Error, "storyid is invalid " + std::to_string(bad)));
    }
    EXPECT_EQ(f.rules.getFirstDoingGroupId(), 0);
    f.done = {0, 1, 2, 3};
    EXPECT_EQ(f.rules.getFirstDoingGroupId(), 1);
    f.done = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(f.rules.getFirstDoingGroupId(), 0) << "all finished (the empty group has nothing to play)";
}

} // namespace
} // namespace vb
