/*
 * Runs small tables, written in place, through parsing and then topic selection, and checks both
 * the indexes and the sorted result. A last table of bad texts checks that each is refused with
 * the source name and a reason that fits. No engine or data file is needed.
 */
#include "game/pages/ModelOrder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vb {
namespace {

TEST(ModelOrder, ATopicTakesItsEntriesInTableOrderAndSortsThemByOrder) {
    std::string error;
    auto table = ModelOrder::parseTable(R"([
        {"shapeID": "Home0", "order": 30}, {"shapeID": "Garden0", "order": 1},
        {"shapeID": "Home1", "order": 10}, {"shapeID": "Home2", "order": 20},
        {"shapeID": "Garden1", "order": 0}])",
                                        "pixel_model_order", error);
    // Stops the test here on a refused table, since the next line dereferences it.
    ASSERT_TRUE(table) << error;
    const std::vector<ModelOrder*> home = ModelOrder::ofTopic(*table, "Home");
    ASSERT_EQ(home.size(), 3u);
    // The index is the place among the topic's entries, whatever the order says.
    EXPECT_EQ(home[0]->shapeID, "Home1");
    // Home1 is second among the Home entries although it is third in the whole table, so Garden0
    // between them does not count.
    EXPECT_EQ(home[0]->fakeOrder, 1);
    EXPECT_EQ(home[1]->fakeOrder, 2);
    EXPECT_EQ(home[2]->shapeID, "Home0");
    EXPECT_EQ(home[2]->fakeOrder, 0);
    const std::vector<ModelOrder*> garden = ModelOrder::ofTopic(*table, "Garden");
    ASSERT_EQ(garden.size(), 2u);
    EXPECT_EQ(garden[0]->shapeID, "Garden1");
    // Garden1 sorts first with order 0 but keeps index 1, its place in the table.
    EXPECT_EQ(garden[0]->fakeOrder, 1);
    EXPECT_TRUE(ModelOrder::ofTopic(*table, "Animals").empty()) << "a topic without entries has an empty grid";
}

TEST(ModelOrder, EqualOrdersKeepBothEntries) {
    std::string error;
    auto table = ModelOrder::parseTable(R"([{"shapeID": "Home0", "order": 5}, {"shapeID": "Home1", "order": 5},
                                            {"shapeID": "Home2", "order": 1}])",
                                        "t", error);
    ASSERT_TRUE(table) << error;
    const std::vector<ModelOrder*> home = ModelOrder::ofTopic(*table, "Home");
    ASSERT_EQ(home.size(), 3u);
    EXPECT_EQ(home[0]->shapeID, "Home2");
    // The indexes are sorted before comparing, so this test asks only that neither of the tied
    // entries is lost, not which comes first.
    std::vector<int> tied{home[1]->fakeOrder, home[2]->fakeOrder};
    std::sort(tied.begin(), tied.end());
    EXPECT_EQ(tied, (std::vector<int>{0, 1})) << "either order, but both";
}

TEST(ModelOrder, ATableThatIsNotOneIsRefusedWithItsReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The number cases fail at different steps: 1.5 is no integer, 99999999999 fits long long but
    // not int, 18446744073709551615 does not fit long long either, and 1e309 is too large for a
    // double, so the text as a whole does not parse.
    for (const Case& c : {Case{"", "expected a JSON array"}, Case{R"({"shapeID": "Home0"})", "expected a JSON array"},
                          Case{R"([{"shapeID": "Home0"}])", "entry 0"},
                          Case{R"([{"shapeID": "Home0", "order": 1}, {"shapeID": 3, "order": 1}])", "entry 1"},
                          Case{R"([{"shapeID": "Home0", "order": 1.5}])", "entry 0"},
                          Case{R"([{"shapeID": "Home0", "order": 99999999999}])", "out of range"},
                          Case{R"([{"shapeID": "Home0", "order": 18446744073709551615}])", "out of range"},
                          Case{R"([{"shapeID": "Home0", "order": 1e309}])", "expected a JSON array"}}) {
        // Fresh for each case, so a reason left by the case before cannot satisfy the checks.
        std::string error;
        EXPECT_FALSE(ModelOrder::parseTable(c.text, "pixel_model_order", error)) << c.text;
        EXPECT_NE(error.find("pixel_model_order: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

} // namespace
} // namespace vb
