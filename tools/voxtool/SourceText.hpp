#pragma once
// SourceText: the small text readers shared by the content sources (model
// recipes, story sources): trimming, whole-token numbers, "#rrggbb" colours
// and "name=value" tokens.
//
//   std::vector<SourceText::Token> tokens = SourceText::tokens("at=3,-4 turn=90 big");
//   // {"at", "3,-4"}, {"turn", "90"}, {"", "big"}
//   glm::vec2 at;
//   SourceText::parseFloats(tokens[0].value, at);   // false unless exactly two numbers

#include "game/model/RGBAColor.hpp"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool::SourceText {

bool isSpace(char c);
std::string_view trim(std::string_view s);
std::string_view trimRight(std::string_view s);

// The whole token as a non-negative decimal integer (at most nine digits).
bool parseCount(std::string_view s, int& out);
// The whole token as a decimal integer, signed.
bool parseInt(std::string_view s, int& out);
// The whole token as a finite decimal number ("1.5", "-3", no exponent).
bool parseFloat(std::string_view s, float& out);
// "#rrggbb" exactly; alpha 255, channels 0..255.
bool parseColor(std::string_view s, RGBAColor& out);
// N comma-separated numbers ("3,-4.5"), exactly as many as the vector has.
bool parseFloats(std::string_view s, glm::vec2& out);
bool parseFloats(std::string_view s, glm::vec3& out);

// A char as an error shows it: 'x', "' ' (a space)", "a tab", "byte 0x07".
std::string showChar(char c);

struct Token {
    std::string_view name;  // before '='; empty for a bare word
    std::string_view value; // after '=', or the bare word
};
// The space-separated tokens of a line's value.
std::vector<Token> tokens(std::string_view value);

// Calls line(text, number) for every line of a source (numbered from 1, a
// leading UTF-8 mark that some editors add skipped) until it returns false;
// false when it did.
template <class F> bool eachLine(std::string_view text, F&& line) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!line(text.substr(start, end - start), ++number)) return false;
        start = end + 1;
    }
    return true;
}

} // namespace vb::voxtool::SourceText
