/*
 * Runs the strict decoder over a whole text, once to collect code points and once to rebuild
 * UTF-8, with the same replacement rule in both.
 */
#include "engine/core/Utf8.hpp"

namespace vb::utf8 {

namespace {
constexpr char32_t kReplacement = U'\uFFFD';
}

std::u32string toCodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        if (decode(p, end, cp)) {
            out += cp;
        } else {
            out += kReplacement;
            // A failed decode leaves p in place, so without this step the loop would never end.
            ++p;
        }
    }
    return out;
}

std::string replaceMalformed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* start = p;
        char32_t cp = 0;
        if (decode(p, end, cp)) {
            // Copies the original bytes, so valid text needs no encoding again.
            out.append(start, p);
        } else {
            append(out, kReplacement);
            ++p;
        }
    }
    return out;
}

} // namespace vb::utf8
