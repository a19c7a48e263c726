#include "engine/core/Log.hpp"
#include "engine/render/NumberAtlas.hpp"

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

// Ink is where a pixel is clearly darker than both paper and rim.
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
            const std::uint8_t g = img.rgba[(static_cast<std::size_t>(y) * img.size + x) * 4 + 1];
            if (g >= 150) continue;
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

TEST(NumberAtlas, DrawsEveryNumberCentredInItsCellWithTheFont) {
    if (!std::filesystem::exists(NumberAtlas::kDefaultFont))
        GTEST_SKIP() << "no " << NumberAtlas::kDefaultFont;
    const NumberAtlas::Image img = NumberAtlas::build(NumberAtlas::kDefaultFont, 512);
    EXPECT_TRUE(img.fromFont);
    EXPECT_EQ(img.size, 512);
    expectNumbersInTheirCells(img);
    // Paper in the middle of the blank cell, rim on its edge, all opaque.
    const glm::ivec4 r = NumberAtlas::cellRect(0, 512);
    auto px = [&](int x, int y) { return &img.rgba[(static_cast<std::size_t>(y) * 512 + x) * 4]; };
    EXPECT_EQ(px(r.x + 32, r.y + 32)[0], NumberAtlas::kPaper.r);
    EXPECT_EQ(px(r.x, r.y + 32)[0], NumberAtlas::kRim.r);
    for (std::size_t i = 3; i < img.rgba.size(); i += 4)
        ASSERT_EQ(img.rgba[i], 255);
}

TEST(NumberAtlas, FallsBackToBlockDigitsWithoutAFont) {
    Log::Capture log;
    const NumberAtlas::Image img = NumberAtlas::build("/nonexistent/font.ttf", 256);
    EXPECT_FALSE(img.fromFont);
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent/font.ttf"));
    expectNumbersInTheirCells(img);
}

} // namespace
