/*
 * Checks the seeded generator and its mappings to ints, floats and chances. Exact tests compare
 * draws with fixed numbers or feed chosen bits to the mappings, and statistical ones count many
 * draws against a tolerance. The generator is shared by the whole program, so the tests that draw
 * from it seed it first and do not depend on the order they run in. A fixed seed also makes the
 * statistical tests give the same counts on each run.
 */
#include "engine/core/Random.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace vb {
namespace {

constexpr float kStep = 1.0f / 16777216.0f; // 2^-24

// One of each kind of draw, so a change in any mapping shows.
std::vector<double> mixedDraws(int rounds) {
    std::vector<double> out;
    for (int i = 0; i < rounds; ++i) {
        // The ints, floats and bools all fit a double exactly, so one vector holds them and ==
        // compares whole sequences.
        out.push_back(Random::intInclusive(-50, 50));
        out.push_back(Random::intExclusive(0, 7));
        out.push_back(Random::real(-2.0f, 3.0f));
        out.push_back(Random::value());
        out.push_back(Random::chance(0.5f));
    }
    return out;
}

TEST(RandomTest, TheGeneratorIsTheStandard64BitTwister) {
    // The standard fixes the 10000th output for the default seed.
    Random::seed(5489u);
    std::uint64_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = Random::bits();
    EXPECT_EQ(v, 9981545732273789042ull);
}

TEST(RandomTest, ASeedGivesTheSameDrawsEverywhere) {
    // Worked out by hand from the twister's definition and the mappings
    // (multiply-and-reject for ints, top 24 bits for floats), not by this code.
    Random::seed(42);
    // Each die is 1 + floor(top 32 bits * 6 / 2^32), unless the draw is thrown back.
    std::vector<int> dice;
    for (int i = 0; i < 12; ++i)
        dice.push_back(Random::intInclusive(1, 6));
    EXPECT_EQ(dice, (std::vector<int>{5, 4, 5, 1, 6, 1, 4, 3, 2, 3, 1, 4}));
    std::vector<int> wide;
    for (int i = 0; i < 4; ++i)
        wide.push_back(Random::intInclusive(-1000, 1000));
    EXPECT_EQ(wide, (std::vector<int>{371, 275, 653, 892}));
    // Exact comparison is right here: the integer is below 2^24, so a float holds it, and scaling
    // by a power of two does not round.
    EXPECT_EQ(Random::value(), 12636909 * kStep);
    EXPECT_EQ(Random::value(), 7531561 * kStep);
    EXPECT_EQ(Random::value(), 785224 * kStep);
}

TEST(RandomTest, SameSeedSameSequenceOtherSeedOtherSequence) {
    Random::seed(7);
    const std::vector<double> first = mixedDraws(200);
    Random::seed(7);
    EXPECT_EQ(mixedDraws(200), first);
    Random::seed(8);
    EXPECT_NE(mixedDraws(200), first);
}

TEST(RandomTest, IntInclusiveHitsEveryValueAndBothEnds) {
    struct Case {
        int a, b, lo, hi;
    };
    const Case cases[] = {
        {1, 6, 1, 6},
        {-3, 3, -3, 3},
        {6, 1, 1, 6}, // reversed ends are swapped
        {5, 5, 5, 5},
        {INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 2},
        {INT_MAX, INT_MAX - 3, INT_MAX - 3, INT_MAX},
    };
    Random::seed(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        // For -3..3 this is 7 values and 14000 draws, so about 2000 hits each. The standard
        // deviation of a count is below 45, which puts the tolerance of 200 more than four
        // deviations out.
        const int values = c.hi - c.lo + 1;
        const int draws = 2000 * values;
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i) {
            const int v = Random::intInclusive(c.a, c.b);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            ++counts[v];
        }
        // The map gains a key only for a value that was drawn, so its size shows that none was
        // missed.
        ASSERT_EQ(static_cast<int>(counts.size()), values);
        for (const auto& [v, n] : counts)
            EXPECT_NEAR(n, 2000, 200) << v;
    }
}

// The span here is 2^32, which does not fit in 32 bits and takes its own branch in below(): the
// top 32 bits of one draw, unscaled. About half the results must be negative.
TEST(RandomTest, IntInclusiveCoversTheWholeIntRange) {
    Random::seed(2);
    int negative = 0;
    for (int i = 0; i < 10000; ++i)
        negative += Random::intInclusive(INT_MIN, INT_MAX) < 0;
    EXPECT_NEAR(negative, 5000, 300);
}

TEST(RandomTest, IntInclusiveHasNoBiasOnHugeRanges) {
    // A range of 3 * 2^30 values: taking the draw modulo the range would make
    // the lowest third come up half the time instead of a third.
    Random::seed(3);
    const int draws = 60000;
    int lowestThird = 0;
    // The values run from -2^31 to 2^30 - 1, and the lowest third ends below -2^30. 2^32 mod the
    // span is 2^30, so one draw in four is thrown back on average.
    for (int i = 0; i < draws; ++i)
        lowestThird += Random::intInclusive(INT_MIN, (1 << 30) - 1) < INT_MIN + (1 << 30);
    EXPECT_NEAR(lowestThird / double(draws), 1.0 / 3.0, 0.01);
}

TEST(RandomTest, IntExclusiveLeavesOutTheUpperEnd) {
    Random::seed(4);
    std::map<int, int> counts;
    for (int i = 0; i < 5000; ++i)
        ++counts[Random::intExclusive(0, 5)];
    EXPECT_EQ(counts.size(), 5u);
    // The map is sorted by key, so its first and last entries are the smallest and largest values
    // drawn.
    EXPECT_EQ(counts.begin()->first, 0);
    EXPECT_EQ(counts.rbegin()->first, 4);
    EXPECT_EQ(Random::intExclusive(INT_MAX - 1, INT_MAX), INT_MAX - 1);
}

TEST(RandomTest, IntExclusiveOfAnEmptyRangeIsItsStartAndDrawsNothing) {
    Random::seed(5);
    // The first output after seed 5. If intExclusive drew anything, the bits() call after it would
    // return the second output instead.
    const std::uint64_t next = Random::bits();
    // With b at INT_MIN, b - 1 would overflow, so the empty range has to be caught before the
    // subtraction.
    for (auto [a, b] :
         {std::pair{3, 3}, std::pair{3, 1}, std::pair{INT_MIN, INT_MIN}, std::pair{INT_MAX, INT_MIN}}) {
        Random::seed(5);
        EXPECT_EQ(Random::intExclusive(a, b), a);
        EXPECT_EQ(Random::bits(), next);
    }
}

TEST(RandomTest, UnitFromBitsUsesTheTop24Bits) {
    EXPECT_EQ(Random::unitFromBits(0), 0.0f);
    // All ones shifted right by 40 leaves 2^24 - 1, and that times 2^-24 is 1 - 2^-24.
    EXPECT_EQ(Random::unitFromBits(~0ull), 1.0f - kStep);
    EXPECT_EQ(Random::unitFromBits(1ull << 40), kStep);
    // The low 40 bits are dropped, so setting all of them still gives zero.
    EXPECT_EQ(Random::unitFromBits((1ull << 40) - 1), 0.0f);
    EXPECT_EQ(Random::unitFromBits(1ull << 63), 0.5f);
}

TEST(RandomTest, RealNeverReachesTheOpenEnd) {
    struct Case {
        float a, b;
    };
    // With the largest draw, a + (b - a) * u rounds to b in all of these.
    const Case cases[] = {{1.0f, 2.0f}, {100.0f, 101.0f}, {-1.0f, 1e-8f},
                          {0.0f, 1.0f}, {2.0f, 1.0f},     {-5.0f, -6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        // For 1..2 the sum is 2 - 2^-24, halfway between two floats, and rounds to 2; realFromBits
        // then steps back to 2 - 2^-23.
        const float top = Random::realFromBits(~0ull, c.a, c.b);
        const float bottom = Random::realFromBits(0, c.a, c.b);
        EXPECT_EQ(bottom, c.a);
        EXPECT_NE(top, c.b);
        // Written as an equality so that one line serves both directions: top lies below b on a
        // rising range and above it on a falling one.
        EXPECT_EQ(c.a < c.b, top < c.b);
        EXPECT_EQ(c.a<c.b, top> c.a);
    }
    EXPECT_EQ(Random::realFromBits(~0ull, 3.0f, 3.0f), 3.0f);
}

TEST(RandomTest, RealAndValueStayInRangeAndSpreadEvenly) {
    Random::seed(6);
    int buckets[10] = {};
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // The index stays within 0..9: even the largest value, 1 - 2^-24, times 10 rounds to a
        // float just below 10.
        ++buckets[static_cast<int>(v * 10)];
        const float r = Random::real(-2.5f, 4.0f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LT(r, 4.0f);
    }
    for (int n : buckets)
        EXPECT_NEAR(n, 2000, 200);
}

TEST(RandomTest, ChanceFollowsItsProbabilityAndAlwaysDraws) {
    Random::seed(9);
    int never = 0, always = 0, quarter = 0;
    for (int i = 0; i < 20000; ++i) {
        never += Random::chance(0.0f);
        // value() stays below 1, so a probability of 1 holds on each draw.
        always += Random::chance(1.0f);
        quarter += Random::chance(0.25f);
    }
    EXPECT_EQ(never, 0);
    EXPECT_EQ(always, 20000);
    EXPECT_NEAR(quarter, 5000, 300);

    Random::seed(10);
    Random::chance(0.0f);
    // Both probabilities must use up one output, so the next raw bits after the same seed have to
    // agree.
    const std::uint64_t afterNever = Random::bits();
    Random::seed(10);
    Random::chance(1.0f);
    EXPECT_EQ(Random::bits(), afterNever);
}

} // namespace
} // namespace vb
