/*
 * Checks the tile patterns from outside, through the public static functions alone, without a GPU.
 * One helper rasterises a number's pattern into on/off pixels and another measures how much of it
 * is on; the distinctness test builds on both. The other tests sample the number mapping, the edge
 * blending and the fade directly, and the shader source is checked only as text, not compiled.
 */
#include "engine/render/TilePattern.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vb;

namespace {

constexpr int kSide = 64;

// The marks of a number's pattern at 64 pixels a tile, as on/off pixels.
std::vector<bool> picture(int number) {
    std::vector<bool> px;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Samples pixel centres, with row 0 at the top although y points up: pixel (0, 0)
            // lands on (-0.492, 0.492).
            const glm::vec2 p{(x + 0.5f) / kSide - 0.5f, 0.5f - (y + 0.5f) / kSide};
            // Strength is part of coverage, so marks faded to half or less would count as off
            // here.
            px.push_back(TilePattern::coverage(number, p, 1.f / kSide) > 0.5f);
        }
    return px;
}

// Needs a non-empty picture, as the division is by its size.
double share(const std::vector<bool>& px) {
    int on = 0;
    for (bool b : px)
        on += b ? 1 : 0;
    return static_cast<double>(on) / static_cast<double>(px.size());
}

TEST(TilePattern, NumbersMapToKindsThenToDensities) {
    std::set<int> kinds;
    for (int n = 0; n < TilePattern::kKinds; ++n) {
        kinds.insert(TilePattern::kindOf(n));
        EXPECT_EQ(TilePattern::densityOf(n), TilePattern::densityOf(0)) << n;
    }
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(TilePattern::kKinds)) << "the first numbers all differ in kind";
    std::set<float> densities;
    for (int v = 0; v < TilePattern::kVariants; ++v) {
        // Numbers 3, 19, 35 and 51: the same kind, one for each variant.
        const int n = 3 + v * TilePattern::kKinds;
        EXPECT_EQ(TilePattern::kindOf(n), TilePattern::kindOf(3));
        densities.insert(TilePattern::densityOf(n));
    }
    EXPECT_EQ(densities.size(), static_cast<std::size_t>(TilePattern::kVariants));
    std::set<std::string> names;
    for (int k = 0; k < TilePattern::kKinds; ++k)
        names.insert(std::string(TilePattern::kindName(k)));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(TilePattern::kKinds));
    EXPECT_EQ(TilePattern::kindName(-1), "none");
}

// Every palette number's pattern (63 at most) covers a fair share of its tile,
// never all of it, and differs from every other number's in a good part of
// its pixels, so no two read as the same pattern.
TEST(TilePattern, EveryNumberHasItsOwnClearlyDifferentPattern) {
    std::vector<std::vector<bool>> all;
    // 16 kinds at 4 densities give 64 combinations, so 0 to 62 never repeats one.
    for (int n = 0; n < 63; ++n) {
        all.push_back(picture(n));
        const double s = share(all.back());
        EXPECT_GT(s, 0.08) << "number " << n << " (" << TilePattern::kindName(TilePattern::kindOf(n)) << ")";
        EXPECT_LT(s, 0.62) << "number " << n << " (" << TilePattern::kindName(TilePattern::kindOf(n)) << ")";
    }
    for (std::size_t a = 0; a < all.size(); ++a)
        for (std::size_t b = a + 1; b < all.size(); ++b) {
            int differ = 0;
            for (std::size_t i = 0; i < all[a].size(); ++i)
                differ += all[a][i] != all[b][i] ? 1 : 0;
            // More than 512 of the 4096 pixels must differ, for each pair.
            EXPECT_GT(differ, kSide * kSide / 8) << "numbers " << a << " and " << b;
        }
}

// The edge is one pixel wide at any size: coverage runs from 0 to 1 within
// about a pixel of where the distance crosses 0.
TEST(TilePattern, EdgesAreCrispAtEverySizeAndTooFineMarksFadeOut) {
    for (float pixel : {1.f / 256.f, 1.f / 64.f, 1.f / 40.f}) {
        for (int n : {0, 1, 3, 4, 6}) {
            for (int i = 0; i < 200; ++i) {
                const glm::vec2 p{-0.5f + i / 200.f, 0.37f - i / 330.f};
                const float d = TilePattern::distance(n, p);
                // Dividing by strength undoes the fade and leaves the edge blend alone; it needs a
                // strength above 0 at all three pixel sizes. Samples within a pixel of the edge go
                // unchecked, since they may be partly covered.
                const float c = TilePattern::coverage(n, p, pixel) / TilePattern::strength(n, pixel);
                if (d < -pixel) {
                    EXPECT_FLOAT_EQ(c, 1.f) << n << " at " << p.x;
                } else if (d > pixel) {
                    EXPECT_FLOAT_EQ(c, 0.f) << n << " at " << p.x;
                }
            }
        }
    }
    EXPECT_FLOAT_EQ(TilePattern::strength(0, 1.f / 64.f), 1.f) << "16 pixels a mark";
    EXPECT_FLOAT_EQ(TilePattern::strength(0, 1.f / 20.f), 1.f) << "5 pixels a mark";
    EXPECT_FLOAT_EQ(TilePattern::strength(0, 1.f / 8.f), 0.f) << "2 pixels a mark";
    // Number 0 has 4 marks a side, so 15 pixels a tile leave 3.75 a mark, between the faded 2 and
    // the full 5.
    const float between = TilePattern::strength(0, 1.f / 15.f);
    EXPECT_GT(between, 0.f);
    EXPECT_LT(between, 1.f);
}

TEST(TilePattern, TheShaderGetsTheSameFunctions) {
    const std::string src = TilePattern::glsl();
    // Matched character by character, so even a change of spacing in a signature fails.
    for (const char* fn : {"float tpDistance(int number, vec2 p)", "float tpCoverage(int number, vec2 p, float pixel)",
                           "float tpStrength(int number, float pixel)"})
        EXPECT_NE(src.find(fn), std::string::npos) << fn;
    EXPECT_EQ(src.find("namespace"), std::string::npos);
}

} // namespace
