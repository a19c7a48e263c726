// The capture's crop and grey copy, and the picture names it accepts.

#include "game/coloring/PlayPanel.hpp"

#include "engine/core/Log.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/routine/Scheduler.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vb {
namespace {

using Pixels = std::vector<std::uint8_t>;

// A w × h picture of opaque black, rows bottom first, with the listed pixels set.
Pixels picture(int w, int h, std::initializer_list<std::pair<glm::ivec2, glm::u8vec4>> set) {
    Pixels px(static_cast<std::size_t>(w * h) * 4, 0);
    // Starts at byte 3, the first alpha, and steps a pixel at a time, making the zeroed picture
    // opaque. Left transparent, each pixel would count as content.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    for (const auto& [at, c] : set) {
        std::uint8_t* p = &px[static_cast<std::size_t>(at.y * w + at.x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
    return px;
}

TEST(Capture, ContentBoundsFallBackToTheWholePictureAndReachTheEdges) {
    const glm::u8vec4 red{200, 20, 20, 255}, clear{0, 0, 0, 0};
    struct Case {
        const char* name;
        Pixels px;
        int minX, maxX, minY, maxY;
    };
    // Expected values follow minX, maxX, minY, maxY. In the left and bottom case, pixels (0, 1)
    // and (2, 0) each set different bounds, giving 0, 2, 0, 1.
    const Case cases[] = {
        {"all black: the whole picture", picture(6, 4, {}), 0, 5, 0, 3},
        {"one pixel inside", picture(6, 4, {{{3, 2}, red}}), 3, 3, 2, 2},
        {"touching the left and the bottom edge", picture(6, 4, {{{0, 1}, red}, {{2, 0}, red}}), 0, 2, 0, 1},
        {"touching the right and the top edge", picture(6, 4, {{{5, 1}, red}, {{1, 3}, red}}), 1, 5, 1, 3},
        {"transparent black counts as content", picture(6, 4, {{{4, 2}, clear}}), 4, 4, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayPanel::getMinX(c.px, 6, 4), c.minX) << c.name;
        EXPECT_EQ(PlayPanel::getMaxX(c.px, 6, 4), c.maxX) << c.name;
        EXPECT_EQ(PlayPanel::getMinY(c.px, 6, 4), c.minY) << c.name;
        EXPECT_EQ(PlayPanel::getMaxY(c.px, 6, 4), c.maxY) << c.name;
    }
}

TEST(Capture, TheGreyCopyKeepsWhiteAndBlackAndWeighsTheChannels) {
    const Pixels in = {255, 255, 255, 255, /**/ 0, 0, 0, 255, /**/ 200, 100, 50, 255, /**/ 10, 200, 30, 128};
    const Pixels grey = PlayPanel::greyCopy(in);
    // The third pixel checks rounding: 124.5 becomes 125. The fourth sums to 3 + 118 + 3.3 =
    // 124.3, giving 124, and its alpha of 128 becomes 255.
    const Pixels expected = {255, 255, 255, 255, /**/ 0, 0, 0, 255, /**/ 125, 125, 125, 255, /**/ 124, 124, 124, 255};
    EXPECT_EQ(grey, expected);
}

TEST(Capture, APictureNameIsOnlyEverAFileName) {
    ColoringTestWorld w;
    w.putStory(0, ColoringTestWorld::layers({{0, 1}}));
    // A story is entered so that a model is set up; the last capture below has to get past the
    // model check to reach the renderer one.
    w.enterStory(0);
    PlayPanel& panel = *PlayPanel::Instance;
    const std::filesystem::path data = Paths::current().data;
    for (const char* name : {"../escape", "a/b", "..", "", "x\\y"}) {
        // A fresh log for each name, so a message from an earlier name can't satisfy the check.
        Log::Capture log;
        startRoutine(&panel, panel.FinishedCaptureScreen(name));
        w.frames(2);
        EXPECT_TRUE(log.contains(LogLevel::Error, "not a plain file name")) << name;
        EXPECT_TRUE(panel.lastCapture().empty()) << name;
    }
    // Folders are made just before writing, so a missing folder shows that the refused names never
    // got that far.
    EXPECT_FALSE(std::filesystem::exists(data / "Topic-Colored"));
    EXPECT_FALSE(std::filesystem::exists(data.parent_path() / "escape.png"));

    // A good name without a window says why no picture is made.
    Log::Capture log;
    startRoutine(&panel, panel.FinishedCaptureScreen("Home3"));
    // The renderer is looked up after the routine's wait for the end of the frame, so frames have
    // to run before the message can appear.
    w.frames(2);
    EXPECT_TRUE(log.contains(LogLevel::Error, "no renderer"));
}

} // namespace
} // namespace vb
