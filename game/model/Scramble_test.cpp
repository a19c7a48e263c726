#include "game/model/Scramble.hpp"

#include "engine/platform/Settings.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// The number of UTF-16 code units of a UTF-8 text: scrambling keeps it.
std::size_t utf16Length(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n; // a lead byte
        if ((c & 0xF8) == 0xF0) ++n; // four bytes: a surrogate pair
    }
    return n;
}

TEST(ScrambleTest, EveryTextSurvivesTheRoundTrip) {
    const std::string texts[] = {
        "",
        R"({"ShapeID":"1","Name":"Armchair"})",
        "Sessel \xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f",                                  // Latin-1 range
        "\xe6\xa4\x85\xe5\xad\x90 \xd0\xba\xd1\x80\xd0\xb5\xd1\x81\xd0\xbb\xd0\xbe", // CJK, Cyrillic
        "\xf0\x9f\x8c\xb7\xf0\x9f\xaa\x91 \xf0\x9d\x84\x9e",                         // outside the BMP
        std::string("nul \0 inside", 12),
        "\xef\xbf\xbd\xef\xbf\xbf", // U+FFFD, U+FFFF
    };
    for (int key : {kDefaultScrambleKey, 0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::Message() << "key " << key << ": " << text);
            const std::string scrambled = scrambleText(text, key);
            if (key != 0 && !text.empty()) {
                EXPECT_NE(scrambled, text);
            }
            EXPECT_EQ(utf16Length(scrambled), utf16Length(text));
            std::string error;
            const std::optional<std::string> checked = scrambleTextChecked(scrambled, key, error);
            ASSERT_TRUE(checked.has_value()) << error; // the scrambled text is valid UTF-8
            EXPECT_EQ(*checked, text);
            EXPECT_EQ(scrambleText(scrambled, key), text);
        }
    }
}

TEST(ScrambleTest, XorsEveryUtf16Unit) {
    // '{' 0x7B ^ 0x5A = 0x21 '!'; 'Z' ^ 0x5A = NUL; U+00E9 ^ 0x5A = U+00B3;
    // U+1F337 is D83C DF37 in UTF-16; ^ 0x5A gives D866 DF6D = U+29B6D.
    EXPECT_EQ(scrambleText("{Z\xc3\xa9", 0x5A), std::string("!\0\xc2\xb3", 4));
    EXPECT_EQ(scrambleText("\xf0\x9f\x8c\xb7", 0x5A), "\xf0\xa9\xad\xad");
    // Only the low 8 bits of the key count.
    EXPECT_EQ(scrambleText("abc", 0x15A), scrambleText("abc", 0x5A));
}

TEST(ScrambleTest, TextThatIsNotUtf8) {
    const std::string bad = "ok\xc3(";
    std::string error;
    EXPECT_FALSE(scrambleTextChecked(bad, 0x5A, error).has_value());
    EXPECT_EQ(error, "the text is not valid UTF-8 (byte 2)");
    // The unchecked form takes the byte as U+FFFD, as a text decoder does.
    EXPECT_EQ(scrambleText(bad, 0), "ok\xef\xbf\xbd(");
}

} // namespace
} // namespace vb
