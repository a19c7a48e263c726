/*
 * Checks how the argument readers turn JSON into C++ numbers. One table of JSON texts goes through
 * both the int and the float reader, each row stating the value expected or that the reader must
 * throw. After it come the list reader and the reader that takes a caller's own label.
 */
#include "engine/core/Automation.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace vb {
namespace {

using json = nlohmann::json;

// What the game's calls are given is read in range or refused with the
// argument's name; nothing is converted out of range (a double of 1e300 cast
// to an int is undefined, a 2^32 cut down to an int is 0).
TEST(Automation, ArgumentsAreReadInTheirTypesRangeOrRefusedNamingThem) {
    // An empty optional means the reader must refuse the argument; the two are separate because a
    // value may fit a float but not an int, as 0.5 does.
    struct Case {
        const char* args;
        std::size_t index;
        std::optional<int> asInt;
        std::optional<float> asFloat;
    };
    // The rows sit on the edges: 2147483647 is the last int, while its float expectation rounds to
    // 2147483648. Past the int range 4294967296 is still a float, and -1e39 lies beyond the float
    // range too. The last row indexes an object instead of an array.
    const Case cases[] = {
        {"[3]", 0, 3, 3.f},
        {"[1, 2.0]", 1, 2, 2.f},
        {"[-2147483648]", 0, INT_MIN, -2147483648.f},
        {"[2147483647]", 0, INT_MAX, 2147483647.f},
        {"[2147483648]", 0, std::nullopt, 2147483648.f},
        {"[4294967296]", 0, std::nullopt, 4294967296.f},
        {"[0.5]", 0, std::nullopt, 0.5f},
        {"[1e300]", 0, std::nullopt, std::nullopt},
        {"[-1e39]", 0, std::nullopt, std::nullopt},
        {"[\"3\"]", 0, std::nullopt, std::nullopt},
        {"[null]", 0, std::nullopt, std::nullopt},
        {"[]", 0, std::nullopt, std::nullopt},
        {"[1]", 1, std::nullopt, std::nullopt},
        {"{\"a\": 1}", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const json args = json::parse(c.args);
        const std::string name = "argument " + std::to_string(c.index + 1);
        if (c.asInt) {
            EXPECT_EQ(Automation::intArg(args, c.index), *c.asInt);
        } else {
            try {
                Automation::intArg(args, c.index);
                ADD_FAILURE() << "read as an int";
            } catch (const std::invalid_argument& e) {
                // Only the position is looked for, counted from 1, so index 1 must be reported as
                // "argument 2".
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        }
        if (c.asFloat) {
            EXPECT_EQ(Automation::floatArg(args, c.index), *c.asFloat);
        } else {
            EXPECT_THROW(Automation::floatArg(args, c.index), std::invalid_argument);
        }
    }
    // Index 1 skips the leading 0 and picks the inner array, where 41.0 counts as whole.
    EXPECT_EQ(Automation::intListArg(json::parse("[0, [40, 41.0]]"), 1), std::vector<int>({40, 41}));
    // The last text holds a bare number where a list is expected.
    for (const char* bad : {"[[40, 1e300]]", "[[40, \"41\"]]", "[40]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Automation::intListArg(json::parse(bad), 0), std::invalid_argument);
    }
    try {
        Automation::toInt(json(1e300), "\"index\"");
        ADD_FAILURE() << "read as an int";
    } catch (const std::invalid_argument& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("\"index\" must be a whole number", 0), 0u) << e.what();
    }
}

} // namespace
} // namespace vb
