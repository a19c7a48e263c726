/*
 * Reads small pieces of text strictly: a parser takes its whole input or returns false, and none
 * of them trims first, so callers cut the text with trim or tokens beforehand. The number readers
 * rest on std::from_chars, which ignores the locale, and the vector readers are built on
 * parseFloat.
 */
#include "tools/voxtool/SourceText.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace vb::voxtool::SourceText {

// The newline is not in this list but '\r' is, so trimming also drops the carriage return left on
// a line that ended in "\r\n".
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    return trimRight(s);
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool parseCount(std::string_view s, int& out) {
    // Nine digits make at most 999999999, which fits a 32-bit int, so the conversion cannot
    // overflow; the digit loop turns away a minus sign.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    // In fixed format from_chars stops at the e of "1e5", and the end check then refuses it;
    // isfinite refuses "inf" and "nan", which from_chars does read.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <int N> bool parseList(std::string_view s, float (&out)[N]) {
    for (int i = 0; i < N; ++i) {
        const std::size_t comma = s.find(',');
        const bool last = i == N - 1;
        // Only the last number may lack a comma after it: for N = 2, "3" fails on the first pass
        // and "1,2,3" on the second.
        if (last != (comma == std::string_view::npos)) return false;
        if (!parseFloat(last ? s : s.substr(0, comma), out[i])) return false;
        if (!last) s.remove_prefix(comma + 1);
    }
    return true;
}

} // namespace

bool parseColor(std::string_view s, RGBAColor& out) {
    if (s.size() != 7 || s[0] != '#') return false;
    std::array<int, 3> ch{};
    for (int i = 0; i < 3; ++i) {
        const int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        ch[static_cast<std::size_t>(i)] = hi * 16 + lo;
    }
    out = RGBAColor{static_cast<float>(ch[0]), static_cast<float>(ch[1]), static_cast<float>(ch[2]), 255.f};
    return true;
}

bool parseFloats(std::string_view s, glm::vec2& out) {
    float v[2];
    if (!parseList(s, v)) return false;
    out = {v[0], v[1]};
    return true;
}

bool parseFloats(std::string_view s, glm::vec3& out) {
    float v[3];
    if (!parseList(s, v)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

std::string showChar(char c) {
    // Unsigned, so that a byte above 0x7f shows as, say, 0xe2 and not as a negative number.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return fmt::format("'{}'", c);
    if (c == ' ') return "' ' (a space)";
    if (c == '\t') return "a tab";
    return fmt::format("byte 0x{:02x}", u);
}

std::vector<Token> tokens(std::string_view value) {
    std::vector<Token> out;
    while (!(value = trim(value)).empty()) {
        std::size_t cut = 0;
        while (cut < value.size() && !isSpace(value[cut]))
            ++cut;
        const std::string_view token = value.substr(0, cut);
        value.remove_prefix(cut);
        // Cuts at the first '=', so a=b=c gives the name a and the value b=c. The views point into
        // the caller's text, which must outlive the tokens.
        const std::size_t eq = token.find('=');
        if (eq == std::string_view::npos)
            out.push_back({{}, token});
        else
            out.push_back({token.substr(0, eq), token.substr(eq + 1)});
    }
    return out;
}

} // namespace vb::voxtool::SourceText
