#include "game/pages/StoryStrip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vb {
namespace {

TEST(StoryStrip, ProgressTextRoundsUpAndHidesTheEnds) {
    struct Case {
        int done, cells;
        const char* text;
        int percent;
    } cases[] = {
        {372, 1000, "38%", 38},  // 37.2 % rounds up
        {1, 1000, "1%", 1},      // a single cell already shows
        {999, 1000, "", 100},  // 99.9 % rounds up to 100: no text
        {0, 250, "", 0},         // nothing coloured
        {250, 250, "", 100},     // finished
        {300, 250, "", 100},     // more than the cells (a stale count)
        {0, 0, "", 0},           // a model without cells: never NaN
        {5, 0, "", 0},
        {-3, 10, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << "/" << c.cells);
        EXPECT_EQ(StoryStrip::progressText(c.done, c.cells), c.text);
        EXPECT_EQ(StoryStrip::progressPercent(c.done, c.cells), c.percent);
    }
}

TEST(StoryStrip, TwentyFiveTilesAreBuiltOverThreeFrames) {
    int frames = 1;
    std::vector<int> firstOfFrame{0};
    for (int i = 0; i < 25; ++i) {
        if (i > 0 && StoryStrip::pauseAfter(i - 1)) {
            ++frames;
            firstOfFrame.push_back(i);
        }
    }
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(firstOfFrame, (std::vector<int>{0, 11, 21}));
    EXPECT_FALSE(StoryStrip::pauseAfter(0));
    EXPECT_FLOAT_EQ(StoryStrip::tileX(0), 10.f);
    EXPECT_FLOAT_EQ(StoryStrip::tileX(3), 766.f);
    EXPECT_FLOAT_EQ(StoryStrip::contentWidth(25), 6300.f);
}

TEST(StoryStrip, OpeningScrollStopsAtTheStripsEnd) {
    struct Case {
        int revealed, tiles;
        float screen;
        bool complete;
        float scroll;
    } cases[] = {
        {4, 12, 1080.f, false, 1008.f}, // 3024 wide: 1944 beyond the screen
        {4, 8, 1080.f, false, 936.f},   // 2016 wide: only 936 beyond it, the end shows
        {4, 6, 1080.f, false, 432.f},
        {4, 4, 1080.f, false, 0.f},     // the strip fits: no scroll
        {0, 12, 1080.f, false, 0.f},
        {4, 12, 1080.f, true, 0.f},     // a complete story is not scrolled
        {2, 12, 2276.f, false, 504.f},  // a wide screen in UI units
        {6, 8, 2276.f, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.revealed << " of " << c.tiles << " on " << c.screen);
        EXPECT_FLOAT_EQ(StoryStrip::openingScroll(c.revealed, StoryStrip::contentWidth(c.tiles), c.screen, c.complete),
                        c.scroll);
    }
}

TEST(StoryStrip, IconScaleFitsLargeIconsAndKeepsSmallOrMissingOnes) {
    struct Case {
        glm::vec2 size;
        float scale;
    } cases[] = {
        {{180.f, 180.f}, 1.f}, {{120.f, 90.f}, 1.f},   {{360.f, 360.f}, 0.5f}, {{360.f, 180.f}, 0.5f},
        {{180.f, 240.f}, 0.75f}, {{181.f, 10.f}, 180.f / 181.f},
        {{0.f, 0.f}, 1.f},      {{0.f, 400.f}, 1.f},   {{400.f, 0.f}, 1.f}, // no picture: the placeholder stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        EXPECT_FLOAT_EQ(StoryStrip::iconScale(c.size), c.scale);
    }
}

TEST(StoryStrip, CanFadePicksTheNextModeToColour) {
    struct Case {
        const char* what;
        std::vector<int> modes;
        std::set<int> finished;
        std::set<int> pulsing; // the modes of the list (and 0) that pulse
    } cases[] = {
        {"mode 0 waits first", {0, 1, 2, 3}, {}, {0}},
        {"mode 0 waits even after others", {0, 1, 2, 3}, {1, 2}, {0}},
        {"the next after the finished ones", {0, 1, 2, 3}, {0, 1}, {2}},
        {"a gap: the first unfinished after a finished", {0, 1, 2, 3}, {0, 2}, {1}},
        {"all finished: none", {0, 1, 2, 3}, {0, 1, 2, 3}, {}},
        {"another story: its first mode", {12, 13, 14}, {0}, {12}},
        {"another story, first done", {12, 13, 14}, {0, 12}, {13}},
        {"another story: mode 0 is not its own", {12, 13, 14}, {}, {12}},
        // The first mode while unfinished, and the first unfinished after a finished one.
        {"another story, only a later one done", {12, 13, 14}, {0, 13}, {12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mode the story does not have counts as finished, like the story answers.
        auto finished = [&](int id) {
            const bool inStory = std::find(c.modes.begin(), c.modes.end(), id) != c.modes.end();
            return !inStory || c.finished.count(id) > 0;
        };
        std::vector<int> ids = c.modes;
        ids.push_back(0);
        for (int id : ids)
            EXPECT_EQ(StoryStrip::canFade(id, c.modes, finished), c.pulsing.count(id) > 0) << "mode " << id;
    }
    EXPECT_FALSE(StoryStrip::canFade(5, {}, [](int) { return true; }));
}

TEST(StoryStrip, FingerPositionIsTheViewportInUiUnits) {
    struct Case {
        glm::vec2 viewport, screen;
        float scale;
        glm::vec2 at;
    } cases[] = {
        {{0.5f, 0.5f}, {540.f, 960.f}, 0.5f, {540.f, 960.f}},
        {{0.25f, 0.75f}, {1280.f, 720.f}, 0.375f, {853.3333f, 1440.f}},
        {{1.f, 1.f}, {1080.f, 1920.f}, 0.f, {1080.f, 1920.f}}, // no scale: taken as 1
    };
    for (const Case& c : cases) {
        const glm::vec2 p = StoryStrip::fingerPosition(c.viewport, c.screen, c.scale);
        EXPECT_NEAR(p.x, c.at.x, 1e-3f);
        EXPECT_NEAR(p.y, c.at.y, 1e-3f);
    }
}

} // namespace
} // namespace vb
