/*
 * Decodes UTF-8 to code points, XORs their UTF-16 units and encodes the result again. Both public
 * functions run one loop; its strict flag decides whether an invalid byte ends the work or becomes
 * U+FFFD.
 */
#include "game/model/Scramble.hpp"

#include "engine/core/Utf8.hpp"

#include <fmt/format.h>

namespace vb {

namespace {

// Scrambles one scalar value by its UTF-16 units.
char32_t scrambleCodePoint(char32_t cp, char32_t key) {
    if (cp < 0x10000) return cp ^ key;
    // A surrogate pair is split, each half XORed, then joined. The joining holds only while key
    // fits 8 bits, which scramble ensures by masking.
    const char32_t v = cp - 0x10000;
    const char32_t high = (0xD800 + (v >> 10)) ^ key;
    const char32_t low = (0xDC00 + (v & 0x3FF)) ^ key;
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// strict: stop at the first invalid byte (returns false with its offset).
bool scramble(std::string_view utf8, int key, bool strict, std::string& out, std::size_t& badAt) {
    const auto k = static_cast<char32_t>(key & 0xFF);
    out.clear();
    out.reserve(utf8.size());
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        // Most of a model file is ASCII; with a key below 0x80 it stays ASCII.
        if (k < 0x80) {
            // 'A' (0x41) with key 0x80 would become 0xC1, which takes two bytes in UTF-8, so such
            // keys skip this byte-wise path.
            const char* run = p;
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                ++p;
            const std::size_t start = out.size();
            out.append(run, static_cast<std::size_t>(p - run));
            for (std::size_t i = start; i < out.size(); ++i)
                out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ k);
            if (p == end) break;
        }
        char32_t cp = 0;
        // On failure p must still be at the bad byte: the offset and the one-byte step both start
        // from it.
        if (!utf8::decode(p, end, cp)) {
            if (strict) {
                badAt = static_cast<std::size_t>(p - utf8.data());
                return false;
            }
            cp = U'\uFFFD';
            ++p;
        }
        utf8::append(out, scrambleCodePoint(cp, k));
    }
    return true;
}

} // namespace

std::string scrambleText(std::string_view utf8, int key) {
    std::string out;
    std::size_t badAt = 0;
    scramble(utf8, key, false, out, badAt);
    return out;
}

std::optional<std::string> scrambleTextChecked(std::string_view utf8, int key, std::string& error) {
    std::string out;
    std::size_t badAt = 0;
    if (!scramble(utf8, key, true, out, badAt)) {
        error = fmt::format("the text is not valid UTF-8 (byte {})", badAt);
        return std::nullopt;
    }
    return out;
}

} // namespace vb
