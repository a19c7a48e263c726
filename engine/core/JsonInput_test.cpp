/*
 * Pins down the limits of JsonInput with tables of inputs and expected results. The first test
 * counts nesting alone, the second runs the same kind of deep text through parse together with
 * malformed text and overflowing numbers, and the third reads each value with all three number
 * readers to show where they differ.
 */
#include "engine/core/JsonInput.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vb {
namespace {

using json = nlohmann::json;

// Wraps inner in depth pairs of brackets: nested(2) gives "[[1]]".
std::string nested(int depth, const char* inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(JsonInput, NestingIsCountedOnTheRawTextWithStringsSkipped) {
    // The third row opens an object, an array, an object and an array in turn, which makes 4.
    const std::pair<std::string, int> cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a":[1,{"b":[]}]})", 4},
        {R"("[[[{{{")", 0},                   // brackets inside a string
        {R"(["\"[[[", "\\", []])", 2},        // escaped quotes and backslashes do not end it early
        {"[1],[2],[[3]]", 2},                 // siblings do not add up
        {nested(64), 64},
        {nested(65), 65},
        {nested(200000), 65},                 // counting stops past the limit
        {std::string(200000, '['), 65},       // unclosed
    };
    for (const auto& [text, depth] : cases) {
        // Cut to 40 characters so that a failure does not print 200000 brackets.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(JsonInput::nestingDepth(text, 64), depth);
    }
}

TEST(JsonInput, ParseRefusesDeepTextAndNumbersBeyondTheDoubleRangeWithoutThrowing) {
    struct Case {
        std::string text;
        bool ok;
        // Matched as a part of the error, because the parser's own messages carry more detail
        // around it.
        const char* reason;
    };
    const Case cases[] = {
        {R"({"cmd":"frames","n":3})", true, ""},
        {nested(64), true, ""},
        {nested(65), false, "nested deeper than 64 levels"},
        {nested(200000), false, "nested deeper than 64 levels"},
        {R"({"n":1e309})", false, "number overflow"},
        {R"({"n":-1e309})", false, "number overflow"},
        {R"([1e308, -1e308, 5e-324])", true, ""},
        {R"({"cmd":)", false, "parse error"},
        {"", false, "parse error"},
        {"\xff\xfe", false, "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Fresh for each case, so a reason left by an earlier row cannot satisfy the check.
        std::string error;
        const std::optional<json> doc = JsonInput::parse(c.text, error);
        EXPECT_EQ(doc.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
    std::string error;
    // Ten levels pass the default of 64, so only the limit passed in can refuse them.
    EXPECT_FALSE(JsonInput::parse(nested(10), error, 9)) << "a smaller limit of the caller's own";
}

TEST(JsonInput, NumbersAreReadOnlyWhenTheyFitTheRangeAskedFor) {
    struct Case {
        const char* text;
        std::optional<long long> integer;
        std::optional<double> number;    // within [-1000, 1000]
        std::optional<long long> whole;  // within [-5, 100]
    };
    // The ranges differ on purpose: 101 suits integer and number but exceeds the 100 allowed by
    // whole, and -6 falls just below its -5. 3.0 is refused by integer yet read as 3 by whole.
    const Case cases[] = {
        {"3", 3, 3.0, 3},
        {"3.0", std::nullopt, 3.0, 3},
        {"3.5", std::nullopt, 3.5, std::nullopt},
        {"-5", -5, -5.0, -5},
        {"-6", -6, -6.0, std::nullopt},
        {"101", 101, 101.0, std::nullopt},
        {"1e300", std::nullopt, std::nullopt, std::nullopt},
        {"-1e18", std::nullopt, std::nullopt, std::nullopt},
        {"9223372036854775807", 9223372036854775807LL, std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt}, // unsigned, beyond long long
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"9.3e18", std::nullopt, std::nullopt, std::nullopt},
        {"\"3\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"[3]", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Parsed directly by the library, since each text here is valid and only the readers are
        // under test.
        const json v = json::parse(c.text);
        EXPECT_EQ(JsonInput::integer(v), c.integer);
        EXPECT_EQ(JsonInput::number(v, -1000, 1000), c.number);
        EXPECT_EQ(JsonInput::whole(v, -5, 100), c.whole);
    }
    // JSON text has no way to write NaN or infinity, so these values are built in code.
    EXPECT_EQ(JsonInput::number(json(std::numeric_limits<double>::quiet_NaN()), -1e9, 1e9), std::nullopt);
    // With infinite bounds the range test would accept infinity, so this passes only through the
    // finite check.
    EXPECT_EQ(JsonInput::number(json(std::numeric_limits<double>::infinity()), -INFINITY, INFINITY), std::nullopt);
}

} // namespace
} // namespace vb
