#include "engine/core/Random.hpp"

#include <cmath>
#include <random>
#include <utility>

namespace vb {

namespace {

std::mt19937_64& engine() {
    // The generator's own default seed: a fixed, documented starting point.
    static std::mt19937_64 e(std::mt19937_64::default_seed);
    return e;
}

// Uniform in 0..span-1 for 1 <= span <= 2^32, by Lemire's multiply-and-reject:
// the top 32 bits of a draw times span, with the few low products that would
// favour some results thrown back. Exact, and usually one draw.
std::uint32_t below(std::uint64_t span) {
    if (span == (std::uint64_t{1} << 32)) return static_cast<std::uint32_t>(engine()() >> 32);
    const auto s = static_cast<std::uint32_t>(span);
    std::uint64_t m = (engine()() >> 32) * s;
    auto low = static_cast<std::uint32_t>(m);
    if (low < s) {
        const std::uint32_t threshold = (0u - s) % s; // 2^32 mod s
        while (low < threshold) {
            m = (engine()() >> 32) * s;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

} // namespace

void Random::seed(std::uint64_t seed) {
    engine().seed(seed);
}

std::uint64_t Random::bits() {
    return engine()();
}

int Random::intInclusive(int a, int b) {
    if (a > b) std::swap(a, b);
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    return static_cast<int>(static_cast<std::int64_t>(a) + below(span));
}

int Random::intExclusive(int a, int b) {
    if (b <= a) return a;
    return intInclusive(a, b - 1);
}

float Random::unitFromBits(std::uint64_t bits) {
    // 24 bits is all a float holds below 1, so every result is exact and
    // equally likely.
    return static_cast<float>(bits >> 40) * (1.0f / 16777216.0f);
}

float Random::realFromBits(std::uint64_t bits, float a, float b) {
    const float r = a + (b - a) * unitFromBits(bits);
    // a + (b - a) * u rounds to b for u just below 1 in many ranges ([1, 2)
    // among them), and the rounded b - a can even carry it past b; the open
    // end must stay open.
    if ((a < b && r >= b) || (a > b && r <= b)) return std::nextafter(b, a);
    return r;
}

float Random::real(float a, float b) {
    return realFromBits(bits(), a, b);
}

float Random::value() {
    return unitFromBits(bits());
}

bool Random::chance(float p) {
    return value() < p;
}

} // namespace vb
