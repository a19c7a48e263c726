/*
 * Checks JSON text and numbers before the rest of the program relies on them. parse runs
 * nestingDepth over the raw characters first and calls the library parser only when the depth is
 * within the limit, turning its exceptions into an error text. The number readers take a parsed
 * value and return nullopt instead of converting one that does not fit, with whole using integer
 * for values that are not floats.
 */
#include "engine/core/JsonInput.hpp"

#include <fmt/format.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace vb {

int JsonInput::nestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character, a quote included, does not end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // For "[[1],[2]]" depth runs 1, 2, 1, 2, 1, 0, and deepest stays 2.
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return limit + 1;
            }
            break;
        case ']':
        case '}':
            // Stray closing brackets must not take the depth below zero, or later opening ones
            // would be undercounted.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> JsonInput::parse(std::string_view text, std::string& error, int maxDepth) {
    if (nestingDepth(text, maxDepth) > maxDepth) {
        error = fmt::format("nested deeper than {} levels", maxDepth);
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.data(), text.data() + text.size());
    } catch (const std::exception& e) {
        // parse_error for bad text, out_of_range for a number like 1e309.
        error = e.what();
        return std::nullopt;
    }
}

std::optional<long long> JsonInput::integer(const nlohmann::json& v) {
    // Tested first because is_number_integer is also true for unsigned values, and those above
    // LLONG_MAX would change value in the conversion.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(LLONG_MAX)) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    return std::nullopt;
}

std::optional<double> JsonInput::number(const nlohmann::json& v, double lo, double hi) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // NaN compares false with both bounds, so the range test alone would let it through.
    if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
    return d;
}

std::optional<long long> JsonInput::whole(const nlohmann::json& v, long long lo, long long hi) {
    std::optional<long long> n;
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // -2^63 <= d < 2^63: the range a long long holds exactly at these magnitudes.
        if (std::isfinite(d) && d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            n = static_cast<long long>(d);
    } else {
        n = integer(v);
    }
    // The empty case comes first, since reading *n without a value is undefined.
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return n;
}

} // namespace vb
