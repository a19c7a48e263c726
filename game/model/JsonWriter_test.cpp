/*
 * Pins down the exact text JsonWriter produces for nesting, strings, numbers and byte grids. The
 * tests build their own writers and compare text() with a literal; the string test also reads the
 * text back through JsonReader, so escaping is checked in both directions.
 */
#include "game/model/JsonWriter.hpp"

#include "game/model/JsonReader.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vb {
namespace {

// The array under "a" mixes scalars with closed containers, so a comma has to follow a '}' or ']'
// as well as a number.
TEST(JsonWriterTest, NestsWithCommasInTheRightPlaces) {
    JsonWriter out;
    out.beginObject();
    out.key("a");
    out.beginArray();
    out.integer(1);
    out.beginObject();
    out.endObject();
    out.beginArray();
    out.endArray();
    out.boolean(false);
    out.null();
    out.endArray();
    out.key("b");
    out.number(0.1f);
    out.key("c");
    out.string("x");
    out.endObject();
    EXPECT_EQ(out.text(), R"({"a":[1,{},[],false,null],"b":0.1,"c":"x"})");
}

TEST(JsonWriterTest, StringsAreEscapedAndReadBack) {
    struct Case {
        std::string in;
        std::string json;
        std::string back; // what a reader gets
    };
    // The control-character case passes a length of 3, since its last byte is a NUL that would
    // otherwise end the literal. In the last case \xff and the cut-off \xc3 become one U+FFFD
    // each.
    const Case cases[] = {
        {"plain", R"("plain")", "plain"},
        {"q\"b\\s/", R"("q\"b\\s/")", "q\"b\\s/"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")", "\n\r\t\b\f"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")", std::string("\x01\x1f\0", 3)},
        {"\xc3\xa9\xf0\x9f\x8c\xb7", "\"\xc3\xa9\xf0\x9f\x8c\xb7\"", "\xc3\xa9\xf0\x9f\x8c\xb7"},
        // Bytes that are not UTF-8 become U+FFFD, so the text stays readable.
        {"a\xff\xc3", "\"a\xef\xbf\xbd\xef\xbf\xbd\"", "a\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonWriter out;
        out.string(c.in);
        EXPECT_EQ(out.text(), c.json);
        JsonReader in(out.text());
        std::string back;
        ASSERT_TRUE(in.readString("s", back)) << in.error();
        EXPECT_EQ(back, c.back);
    }
}

TEST(JsonWriterTest, NumbersInTheirShortestExactForm) {
    struct Case {
        float v;
        const char* text;
    };
    const Case cases[] = {{20.f, "20"},
                          {330.f, "330"},
                          {0.1f, "0.1"},
                          {-0.f, "-0"},
                          {1e-45f, "1e-45"},
                          {3.4028235e38f, "3.4028235e+38"},
                          {1.f / 3.f, "0.33333334"}};
    for (const Case& c : cases) {
        JsonWriter out;
        out.number(c.v);
        EXPECT_EQ(out.text(), c.text);
    }
    JsonWriter out;
    out.beginArray();
    out.number(std::numeric_limits<float>::quiet_NaN());
    out.number(std::numeric_limits<float>::infinity());
    // This is -(2^53 + 1), which a double cannot hold, so the digits survive only if the integer
    // is never turned into a floating-point value.
    out.integer(-9007199254740993LL);
    out.endArray();
    EXPECT_EQ(out.text(), "[0,0,-9007199254740993]");
}

TEST(JsonWriterTest, ByteGridMatchesTheNesting) {
    JsonWriter out;
    const std::vector<std::uint8_t> cells = {0, 9, 10, 99, 100, 255};
    out.byteGrid(1, 2, 3, cells);
    EXPECT_EQ(out.text(), "[[[0,9,10],[99,100,255]]]");
    JsonWriter empty;
    empty.beginArray();
    // Zero sizes keep the outer levels: 0,0,0 gives [], while 2,1,0 gives two x entries, each with
    // one empty z row.
    empty.byteGrid(0, 0, 0, {});
    empty.byteGrid(2, 1, 0, {});
    empty.endArray();
    EXPECT_EQ(empty.text(), "[[],[[[]],[[]]]]");
}

} // namespace
} // namespace vb
