#pragma once
// Utf8: strict UTF-8 decoding and encoding for the model files and records.
// Strict means what the standard allows and nothing else: no overlong forms,
// no encoded surrogates, nothing above U+10FFFF, no stray continuation bytes.

#include <string>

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

} // namespace vb::utf8
