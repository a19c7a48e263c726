#include "engine/core/Utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vb {
namespace {

// Strict decoding: the first sequence of each input, or its refusal (and
// then the position stays where it was).
TEST(Utf8, DecodeTakesExactlyWhatTheStandardAllows) {
    struct Case {
        std::string in;
        bool ok;
        char32_t cp;      // when ok
        std::size_t used; // bytes consumed when ok
    };
    const Case cases[] = {
        {"A", true, U'A', 1},
        {std::string("\0", 1), true, 0, 1},
        {"\xc2\x80", true, 0x80, 2},       // the smallest two-byte form
        {"\xdf\xbf", true, 0x7FF, 2},      // the largest
        {"\xe0\xa0\x80", true, 0x800, 3},  // the smallest three-byte form
        {"\xed\x9f\xbf", true, 0xD7FF, 3}, // just below the surrogates
        {"\xee\x80\x80", true, 0xE000, 3}, // just above them
        {"\xef\xbf\xbf", true, 0xFFFF, 3},
        {"\xf0\x90\x80\x80", true, 0x10000, 4},  // the smallest four-byte form
        {"\xf4\x8f\xbf\xbf", true, 0x10FFFF, 4}, // the last scalar value
        {"\xc3\xa9tail", true, 0xE9, 2},         // only the first sequence
        {"\x80", false, 0, 0},                   // a stray continuation byte
        {"\xc0\xaf", false, 0, 0},               // overlong '/'
        {"\xc1\xbf", false, 0, 0},               // overlong
        {"\xe0\x9f\xbf", false, 0, 0},           // overlong below U+0800
        {"\xf0\x8f\xbf\xbf", false, 0, 0},       // overlong below U+10000
        {"\xed\xa0\x80", false, 0, 0},           // a surrogate
        {"\xf4\x90\x80\x80", false, 0, 0},       // above U+10FFFF
        {"\xf5\x80\x80\x80", false, 0, 0},       // no such lead byte
        {"\xff", false, 0, 0},
        {"\xe6\x97", false, 0, 0},  // cut short
        {"\xe6\x97z", false, 0, 0}, // a continuation that is not one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        const char* p = c.in.data();
        char32_t cp = 0;
        EXPECT_EQ(utf8::decode(p, c.in.data() + c.in.size(), cp), c.ok);
        if (c.ok) {
            EXPECT_EQ(cp, c.cp);
            EXPECT_EQ(static_cast<std::size_t>(p - c.in.data()), c.used);
        } else {
            EXPECT_EQ(p, c.in.data()) << "a refused sequence is not consumed";
        }
    }
}

// Every length of encoding decodes back to the same scalar value.
TEST(Utf8, AppendWritesWhatDecodeReadsBack) {
    for (char32_t cp : {U'\0', U'a', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                        char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFD}, char32_t{0xFFFF},
                        char32_t{0x10000}, char32_t{0x1F3A8}, char32_t{0x10FFFF}}) {
        std::string s;
        utf8::append(s, cp);
        const std::size_t expected = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        EXPECT_EQ(s.size(), expected) << std::hex << static_cast<unsigned>(cp);
        const char* p = s.data();
        char32_t back = 0;
        ASSERT_TRUE(utf8::decode(p, s.data() + s.size(), back));
        EXPECT_EQ(back, cp);
        EXPECT_EQ(p, s.data() + s.size());
    }
}

TEST(Utf8, CodePointsReplaceEachMalformedByte) {
    struct Case {
        std::string in;
        std::u32string out;
    };
    const Case cases[] = {
        {"ab", U"ab"},
        {"\xc3\xa9t\xc3\xa9", U"\u00e9t\u00e9"},
        {"\xe6\x97\xa5\xe6\x9c\xac", U"\u65e5\u672c"},
        {"\xf0\x9f\x8e\xa8", U"\U0001F3A8"},
        {"\xff", U"\uFFFD"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},           // overlong
        {"\xe6\x97", U"\uFFFD\uFFFD"},           // cut short
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a\xe6z", U"a\uFFFDz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8::toCodePoints(c.in), c.out) << c.in.size();
}

TEST(Utf8, ReplacingMalformedBytesKeepsValidText) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC3", "\xEF\xBF\xBD"},
        {std::string("nul\0in", 6), std::string("nul\0in", 6)},
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(utf8::replaceMalformed(in), out) << in;
}

} // namespace
} // namespace vb
