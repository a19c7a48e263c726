#include "engine/core/Log.hpp"
#include "engine/render/NumberAtlas.hpp"
#include "engine/render/VoxelLook.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vb;

namespace {

TEST(NumberAtlas, OffsetsPickColumnKMod8AndRowKDiv8FromTheBottom) {
    const struct {
        int glyph;
        glm::vec2 offset;
    } rows[] = {{1, {0.125f, 0.f}},    {7, {0.875f, 0.f}},     {8, {0.f, 0.125f}},
                {9, {0.125f, 0.125f}}, {63, {0.875f, 0.875f}}, {0, {0.f, 0.f}}};
    for (const auto& r : rows)
        EXPECT_EQ(NumberAtlas::offset(r.glyph), r.offset) << "glyph " << r.glyph;
    // The cell rectangle in image rows (top to bottom) is the same cell as the
    // offset in texture space (bottom to top).
    for (int k = 0; k < NumberAtlas::kGlyphs; ++k) {
        const glm::ivec4 r = NumberAtlas::cellRect(k, 512);
        const glm::vec2 o = NumberAtlas::offset(k);
        EXPECT_EQ(r.z, 64);
        EXPECT_EQ(r.w, 64);
        EXPECT_FLOAT_EQ(static_cast<float>(r.x) / 512.f, o.x) << k;
        EXPECT_FLOAT_EQ(static_cast<float>(512 - r.y - r.w) / 512.f, o.y) << k;
    }
}

// Ink is where the distance field is inside the glyph (0.5 and up).
struct Ink {
    int count = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int width() const { return count ? x1 - x0 + 1 : 0; }
};

Ink inkIn(const NumberAtlas::Image& img, int glyph) {
    const glm::ivec4 r = NumberAtlas::cellRect(glyph, img.size);
    Ink ink;
    for (int y = r.y; y < r.y + r.w; ++y)
        for (int x = r.x; x < r.x + r.z; ++x) {
            const std::uint8_t d = img.rgba[(static_cast<std::size_t>(y) * img.size + x) * 4];
            if (d < 128) continue;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x - r.x);
            ink.y0 = std::min(ink.y0, y - r.y);
            ink.x1 = std::max(ink.x1, x - r.x);
            ink.y1 = std::max(ink.y1, y - r.y);
        }
    return ink;
}

void expectNumbersInTheirCells(const NumberAtlas::Image& img) {
    ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(img.size * img.size * 4));
    const int cell = img.size / 8;
    EXPECT_EQ(inkIn(img, 0).count, 0) << "cell 0 is a blank tile";
    int widestSingle = 0, narrowestDouble = cell;
    for (int k = 1; k < NumberAtlas::kGlyphs; ++k) {
        const Ink ink = inkIn(img, k);
        ASSERT_GT(ink.count, 0) << "glyph " << k << " has no ink";
        // Centred, clear of the rim.
        EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, cell / 2.0, 2.0) << k;
        EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, cell / 2.0, 2.0) << k;
        EXPECT_GT(ink.x0, cell / 32) << k;
        EXPECT_LT(ink.x1, cell - cell / 32) << k;
        if (k < 10)
            widestSingle = std::max(widestSingle, ink.width());
        else
            narrowestDouble = std::min(narrowestDouble, ink.width());
    }
    EXPECT_LT(widestSingle, narrowestDouble) << "two digits from 10 on, one before";
}

// The atlas from the system font, built once for the tests that read it.
class NumberAtlasFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(NumberAtlas::kDefaultFont))
            shared = new NumberAtlas::Image(NumberAtlas::build(NumberAtlas::kDefaultFont, 512));
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        if (!shared) GTEST_SKIP() << "no " << NumberAtlas::kDefaultFont;
        img = *shared;
    }
    static inline NumberAtlas::Image* shared = nullptr;
    NumberAtlas::Image img;
};

TEST_F(NumberAtlasFont, DrawsEveryNumberCentredInItsCellWithTheFont) {
    EXPECT_TRUE(img.fromFont);
    EXPECT_EQ(img.size, 512);
    expectNumbersInTheirCells(img);
    // All opaque, the three colour channels alike.
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        ASSERT_EQ(img.rgba[i + 3], 255);
        ASSERT_EQ(img.rgba[i + 1], img.rgba[i]);
        ASSERT_EQ(img.rgba[i + 2], img.rgba[i]);
    }
}

// The numbers are as tall as the tile allows, two digits pressed to the same
// width limit rather than shrunk.
TEST_F(NumberAtlasFont, NumbersFillTheTileHeight) {
    const int cell = img.size / 8;
    for (int k : {1, 4, 8, 10, 27, 63}) {
        const Ink ink = inkIn(img, k);
        EXPECT_NEAR(ink.y1 - ink.y0 + 1, NumberAtlas::kInkHeight * cell, 2.0) << k;
        EXPECT_LE(ink.width(), NumberAtlas::kInkWidth * cell + 1) << k;
    }
    EXPECT_NEAR(inkIn(img, 10).y1 - inkIn(img, 10).y0, inkIn(img, 1).y1 - inkIn(img, 1).y0, 2)
        << "10 is as tall as 1";
}

// The field: 0.5 on the outline, rising inward and falling outward by
// 1 / (2 × kSpread) a pixel, 0 beyond the spread.
TEST_F(NumberAtlasFont, TheFieldMeasuresTheDistanceToTheOutline) {
    const glm::ivec4 r = NumberAtlas::cellRect(1, img.size);
    auto value = [&](int x, int y) {
        return int(
            img.rgba[(static_cast<std::size_t>(r.y + y) * img.size + static_cast<std::size_t>(r.x + x)) * 4]);
    };
    const int mid = r.w / 2;
    // Along the middle row from the left edge of the cell into the stem of "1".
    int first = -1;
    for (int x = 0; x < r.z && first < 0; ++x)
        if (value(x, mid) >= 128) first = x;
    ASSERT_GT(first, 8);
    EXPECT_EQ(value(0, mid), 0) << "far outside";
    const int step = value(first, mid) - value(first - 1, mid);
    EXPECT_NEAR(step, 255.0 / (2 * NumberAtlas::kSpread), 6.0) << "one pixel across the outline";
    EXPECT_NEAR(value(first - 4, mid), 128 - 4 * 255.0 / 16, 12.0) << "four pixels out";
    EXPECT_GT(value(first + 3, mid), value(first, mid)) << "rising inward";
    // Nothing of the number or its outline reaches the next cell.
    const int outline = static_cast<int>(255 * (0.5f - VoxelLook::kOutlineWidth));
    for (int x = 0; x < r.z; ++x) {
        EXPECT_LT(value(x, 0), outline) << x;
        EXPECT_LT(value(x, r.w - 1), outline) << x;
    }
}

TEST(NumberAtlas, FallsBackToBlockDigitsWithoutAFont) {
    Log::Capture log;
    const NumberAtlas::Image img = NumberAtlas::build("/nonexistent/font.ttf", 256);
    EXPECT_FALSE(img.fromFont);
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent/font.ttf"));
    expectNumbersInTheirCells(img);
}

} // namespace
