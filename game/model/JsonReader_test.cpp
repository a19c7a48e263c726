/*
 * Checks JsonReader from both sides: texts it must accept and texts it must refuse, together with
 * the wording of the fault. The grammar cases run whole texts through readsAsJson, while the other
 * tests call typed readers and look at the value or the message. Messages are compared as a
 * fragment, a prefix or, in one test, in full, so a change of wording in the reader has to be
 * repeated here.
 */
#include "game/model/JsonReader.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace vb {
namespace {

// Reads one whole text as any JSON value.
bool readsAsJson(std::string_view text, std::string* error = nullptr) {
    JsonReader in(text);
    // finish is what refuses "[1] x", where skipValue alone succeeds.
    const bool ok = in.skipValue() && in.finish();
    if (error) *error = in.error();
    return ok;
}

TEST(JsonReaderTest, AcceptsJson) {
    const char* cases[] = {
        "{}",
        "[]",
        " \t\r\n{ \"a\" : [ 1 , -2.5e+3 , 0.5E-2 , true , false , null , \"x\" ] } \n",
        "0",
        "-0",
        "\"\\/\\\"\"",
        "[[[[[]]]]]",
        "{\"\":{\"\":1}}",
        "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb7\"",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_TRUE(readsAsJson(text, &error)) << error;
    }
}

TEST(JsonReaderTest, RefusesWhatIsNotJsonAndSaysWhy) {
    // One level more than kMaxDepth; the brackets balance, so depth is the only thing wrong with
    // the text.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "end of the text"},
        {"{\"a\":1,}", "member name"},
        {"[1,]", "value after ','"},
        {"[01]", "leading zero"},
        {"[1.]", "after '.'"},
        {"[.5]", "JSON value"},
        {"[1e]", "exponent"},
        {"[+1]", "JSON value"},
        {"{\"a\" 1}", "':'"},
        {"{a:1}", "member name"},
        {"[1 2]", "',' or ']'"},
        {"{\"a\":1 \"b\":2}", "',' or '}'"},
        {"[\"a\x01\"]", "control character"},
        {"[\"\\q\"]", "unknown escape"},
        {"[\"\\u12\"]", "four hex digits"},
        {"[\"\\ud800\"]", "high surrogate"},
        {"[\"\\ud800\\u0041\"]", "high surrogate"},
        {"[\"\\udc00\"]", "low surrogate"},
        {"[\"\xc0\x80\"]", "UTF-8"},         // overlong
        {"[\"\xed\xa0\x80\"]", "UTF-8"},     // an encoded surrogate
        {"[\"\xf4\x90\x80\x80\"]", "UTF-8"}, // above U+10FFFF
        {"[\"\xe2\x82\"]", "UTF-8"},         // cut short
        {"[\"\x80\"]", "UTF-8"},             // a stray continuation byte
        {"[tru]", "JSON value"},
        {"[truex]", "JSON value"},
        {"[nul]", "JSON value"},
        {"[1] x", "after the JSON value"},
        {"\"abc", "unterminated"},
        {"[1", "',' or ']'"},
        {deep, "nested more than 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(readsAsJson(c.text, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("(byte "), std::string::npos) << error;
    }
}

TEST(JsonReaderTest, StringsAreUnescapedToUtf8) {
    // The raw string passes the backslashes through, so the reader and not the C++ compiler does
    // the unescaping. The last two escapes are a surrogate pair and must come out as the single
    // four-byte sequence f0 9f 8c b7.
    JsonReader in(R"("a\"b\\c\/d\b\f\n\r\t\u0041\u00e9\u20ac\ud83c\udf37")");
    std::string s;
    ASSERT_TRUE(in.readString("s", s)) << in.error();
    EXPECT_EQ(s, "a\"b\\c/d\b\f\n\r\tA\xc3\xa9\xe2\x82\xac\xf0\x9f\x8c\xb7");
}

TEST(JsonReaderTest, IntegersMustBeWholeAndInRange) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"0", true, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"1.0", false, 0},
        {"1e2", false, 0},
        {"\"1\"", false, 0},
        {"true", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonReader in(c.text);
        // A value no case expects, so the check below also shows that a refused integer leaves the
        // caller's variable alone.
        int v = -7;
        EXPECT_EQ(in.readInt("n", v), c.ok) << in.error();
        EXPECT_EQ(v, c.ok ? c.value : -7);
    }
}

TEST(JsonReaderTest, ATypeMismatchNamesThePathAndBothTypes) {
    JsonReader in("{\"Name\": 5}");
    std::string key, name;
    ASSERT_TRUE(in.beginObject(""));
    ASSERT_TRUE(in.nextMember(key));
    EXPECT_FALSE(in.readString("Name", name));
    // The 5 is the tenth character of the text, hence byte 9 counting from 0; the space before it
    // was skipped before the fault was recorded.
    EXPECT_EQ(in.error(), "Name: expected a string, found a number (byte 9)");
    // Nothing more is read after a fault.
    EXPECT_FALSE(in.nextMember(key));
    EXPECT_FALSE(in.finish());
}

TEST(JsonReaderTest, FloatsOutsideTheFloatRangeAreRefused) {
    for (const char* text : {"1e39", "-3.5e38", "1e-50"}) {
        JsonReader in(text);
        float f = 0;
        EXPECT_FALSE(in.readFloat("f", f)) << text;
    }
    // The largest finite float in its shortest spelling must still pass, so the limit is tested
    // from the inside as well.
    JsonReader in("3.4028235e38");
    float f = 0;
    EXPECT_TRUE(in.readFloat("f", f));
    EXPECT_EQ(f, 3.4028235e38f);
}

TEST(JsonReaderTest, ByteGridReadsTheNestingInOrder) {
    // The uneven spacing exercises both ways of reading a value: "1," takes the fast path, while
    // the 2 after a space takes the careful one. Value [x][z][y] ends up at (x * nz + z) * ny + y,
    // so [1][0][1] is cells[5], which is 6.
    JsonReader in(" [ [ [1, 2] ,[3,4]], [[5,6],[7,255]] ] ");
    JsonReader::ByteGrid g;
    ASSERT_TRUE(in.readByteGrid("Points", 256, g)) << in.error();
    EXPECT_TRUE(in.finish());
    EXPECT_EQ(g.nx, 2);
    EXPECT_EQ(g.nz, 2);
    EXPECT_EQ(g.ny, 2);
    EXPECT_EQ(g.cells, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 255}));

    JsonReader empty("[]");
    // g still holds the grid read above, so this also shows that the old nx and cells are cleared.
    ASSERT_TRUE(empty.readByteGrid("Points", 256, g));
    EXPECT_EQ(g.nx, 0);
    EXPECT_TRUE(g.cells.empty());
}

TEST(JsonReaderTest, ByteGridFaultsNameTheEntry) {
    struct Case {
        const char* text;
        const char* error; // the start of the error
    };
    const Case cases[] = {
        {"[[[1,2],[3]]]", "Points[0][1]: has 1 entries where Points[0][0] has 2"},
        {"[[[1]],[[2],[3]]]", "Points[1]: has 2 entries where Points[0] has 1"},
        {"[[[1,256]]]", "Points[0][0][1]: expected an integer 0..255, found more"},
        {"[[[1,-1]]]", "Points[0][0][1]: expected an integer 0..255, found a negative number"},
        {"[[[1.5]]]", "Points[0][0][0]: expected an integer 0..255, found a fraction"},
        {"[[[\"1\"]]]", "Points[0][0][0]: expected an integer 0..255"},
        {"[[[01]]]", "Points[0][0][0]: malformed number (leading zero)"},
        {"[[[1,]]]", "Points[0][0][1]: expected an integer"},
        {"[[[1] ]", "Points: expected ',' or ']'"},
        {"[[1]]", "Points[0][0]: expected an array"},
        {"{}", "Points: expected an array, found an object"},
        {"[[[0,0,0]]]", "Points[0][0]: has more than 2 entries"},
        {"[[[0]],[[0]],[[0]]]", "Points: has more than 2 entries"},
        {"[[[0],[0],[0]]]", "Points[0]: has more than 2 entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonReader in(c.text);
        JsonReader::ByteGrid g;
        EXPECT_FALSE(in.readByteGrid("Points", 2, g));
        // rfind from position 0 can only match at the start, so this is a prefix test; the byte
        // number at the end is not compared.
        EXPECT_EQ(in.error().rfind(c.error, 0), 0u) << in.error();
    }
}

} // namespace
} // namespace vb
