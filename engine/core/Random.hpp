#pragma once
// Random: the one seeded generator behind every random draw of the game.
//
//   Random::seed(42);                          // tests and replays: same draws every run
//   int slot = Random::intInclusive(1, 6);     // 1..6, both ends
//   int pick = Random::intExclusive(0, n);     // an index 0..n-1
//   float x  = Random::real(-0.5f, 0.5f);      // [-0.5, 0.5)
//   if (Random::chance(0.25f)) ...             // one time in four
//
// The generator is a 64-bit Mersenne Twister and the mapping of its bits to
// ranges is written here rather than taken from the standard distributions,
// whose results differ between standard libraries: a seed gives the same
// draws on every platform the game ships on. Main thread only.

#include <cstdint>

namespace vb {

class Random {
public:
    // Restarts the sequence. Before the first call the generator runs from a
    // fixed seed; the app seeds it once at start-up.
    static void seed(std::uint64_t seed);

    // Uniform in a..b, both ends included; a > b is read as b..a. Any int range.
    static int intInclusive(int a, int b);
    // Uniform in a..b-1; a when b <= a (without drawing).
    static int intExclusive(int a, int b);
    // Uniform in [a, b): never b, also when float rounding would give it. a > b
    // gives (b, a]; a == b gives a.
    static float real(float a, float b);
    // Uniform in [0, 1), on a grid of 2^-24.
    static float value();
    // True with probability p (p <= 0: never, p >= 1: always). Always draws,
    // so the sequence after it does not depend on p.
    static bool chance(float p);

    // The next 64 raw bits of the generator.
    static std::uint64_t bits();

    // The mappings from raw bits, exposed so their edges can be checked with
    // chosen bits.
    static float unitFromBits(std::uint64_t bits);
    static float realFromBits(std::uint64_t bits, float a, float b);
};

} // namespace vb
