/*
 * Checks GroupNames in two layers: parse against a table of good and bad texts, and read against a
 * test engine's resource folder, before and after the file exists.
 */
#include "game/scene/GroupNames.hpp"

#include "engine/platform/Resources.hpp"
#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

TEST(GroupNames, AnArrayOfNames) {
    struct Case {
        const char* text;
        std::vector<std::string> names; // when it reads
        const char* why;                // when it does not
    };
    const Case cases[] = {
        {R"(["Forest", "Seaside", "Farm"])", {"Forest", "Seaside", "Farm"}, ""},
        {"[]", {}, ""},
        {R"(["Forest", 3])", {}, "group 1's name is 3"},
        {R"(["Forest", ""])", {}, "group 1's name is \"\""},
        {R"({"0": "Forest"})", {}, "expected an array"},
        {R"(["Forest")", {}, "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto names = GroupNames::parse(c.text, "pixel_group_names", error);
        // An empty why marks a case that must parse, so "[]" has to give an empty list rather than
        // nullopt.
        EXPECT_EQ(names.has_value(), *c.why == '\0');
        if (names) {
            EXPECT_EQ(*names, c.names);
        } else {
            EXPECT_NE(error.find("pixel_group_names: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

TEST(GroupNames, ReadFromTheAssetsOrNone) {
    Engine e = Engine::forTests();
    Resources& res = *e.resources();
    EXPECT_TRUE(GroupNames::read(res).empty());
    // The temporary stream closes at the end of this statement, so the text is flushed to the file
    // before the next read, which must find it despite the earlier miss.
    std::ofstream(res.root() / "pixel_group_names.json") << R"(["Forest", "Farm"])";
    EXPECT_EQ(GroupNames::read(res), (std::vector<std::string>{"Forest", "Farm"}));
}

} // namespace
} // namespace vb
