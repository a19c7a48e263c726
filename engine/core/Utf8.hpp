#pragma once
// Utf8: the one UTF-8 decoder and encoder of the game: model files and
// records, texts drawn by the UI, replies from the network.
//
//   const char* p = text.data();
//   char32_t cp;
//   if (!utf8::decode(p, text.data() + text.size(), cp)) ...refuse the text...
//   utf8::append(out, U'\u00e9');
//   std::u32string letters = utf8::toCodePoints(label);     // malformed bytes read as U+FFFD
//   std::string shown = utf8::replaceMalformed(replyBytes);  // the same, kept as UTF-8
//
// Decoding is strict: what the standard allows and nothing else, so no
// overlong forms, no encoded surrogates, nothing above U+10FFFF, no stray
// continuation bytes. Where text is shown rather than refused, each byte that
// does not start a valid sequence becomes one U+FFFD and decoding goes on
// with the next byte.

#include <string>
#include <string_view>

namespace vb::utf8 {

// Decodes the sequence at p (p < end) into cp and moves p past it. Returns
// false and leaves p where it was when the bytes there are not valid UTF-8.
inline bool decode(const char*& p, const char* end, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(*p);
    if (b0 < 0x80) {
        cp = b0;
        ++p;
        return true;
    }
    int extra = 0;
    unsigned lo = 0x80, hi = 0xBF; // the range the second byte may take
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0; // overlong below U+0800
        if (b0 == 0xED) hi = 0x9F; // surrogates U+D800..U+DFFF
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90; // overlong below U+10000
        if (b0 == 0xF4) hi = 0x8F; // above U+10FFFF
    } else {
        return false;
    }
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < (i == 1 ? lo : 0x80u) || b > (i == 1 ? hi : 0xBFu)) return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    p += extra + 1;
    return true;
}

// Appends cp (a scalar value: not a surrogate, at most U+10FFFF) as UTF-8.
inline void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The code points of a text, each malformed byte read as U+FFFD.
std::u32string toCodePoints(std::string_view text);

// The text with each malformed byte replaced by U+FFFD (as UTF-8); valid
// sequences, NUL included, are kept as they are.
std::string replaceMalformed(std::string_view text);

} // namespace vb::utf8
