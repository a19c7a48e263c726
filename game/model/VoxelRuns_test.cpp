#include "game/model/VoxelRuns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vb {
namespace {

using Cells = std::vector<std::uint8_t>;

Cells repeat(std::size_t n, std::uint8_t v) { return Cells(n, v); }
Cells join(std::initializer_list<Cells> parts) {
    Cells out;
    for (const Cells& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Cells counting(std::size_t n) {
    Cells out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(i * 37 % 256));
    return out;
}

// Every kind of stretch, at the lengths where the form changes: runs below,
// at and above the shortest one kept, literals, and lengths whose counts take
// one, two and three bytes.
TEST(VoxelRunsTest, RoundTripsEveryShapeOfCells) {
    const struct Case {
        const char* name;
        Cells cells;
    } cases[] = {
        {"nothing", {}},
        {"one cell", {7}},
        {"two alike", {255, 255}},
        {"three alike (a run)", {255, 255, 255}},
        {"a literal between runs", join({repeat(5, 255), {1, 2, 1, 2}, repeat(4, 3)})},
        {"pairs stay literal", {1, 1, 2, 2, 1, 1, 2, 2}},
        {"a run of 64 (one-byte count edge)", repeat(64, 9)},
        {"a run of 65 (two-byte count)", repeat(65, 9)},
        {"a run of 8193 (three-byte count)", repeat(8193, 0)},
        {"a literal of 300", counting(300)},
        {"every value", counting(256)},
        {"a hollow column", join({{4, 5, 6}, repeat(232, 255), {6, 5, 4}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = VoxelRuns::encode(c.cells);
        EXPECT_EQ(text.size() % 4, 0u);
        Cells back = {42}; // replaced, not appended to
        std::string why;
        ASSERT_TRUE(VoxelRuns::decode(text, c.cells.size(), back, why)) << why;
        EXPECT_EQ(back, c.cells);
    }
}

// The point of the form: a big, mostly empty box is small.
TEST(VoxelRunsTest, AMostlyEmptyBoxIsAFewBytesPerColumn) {
    const int n = 64;
    Cells cells;
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y) {
                const bool wall = x == 0 || z == 0 || y == 0 || x == n - 1 || z == n - 1 || y == n - 1;
                cells.push_back(wall ? static_cast<std::uint8_t>((x + y + z) % 5) : 255);
            }
    const std::string text = VoxelRuns::encode(cells);
    // 4096 columns of 64 cells, the walls in changing colours: under 12
    // bytes of text per column, where plain JSON takes 2 to 4 per cell.
    EXPECT_LT(text.size(), 12u * n * n);
    Cells back;
    std::string why;
    ASSERT_TRUE(VoxelRuns::decode(text, cells.size(), back, why)) << why;
    EXPECT_EQ(back, cells);
}

// Damaged or hostile text is refused with the reason, and never gives more
// cells than the grid has.
TEST(VoxelRunsTest, RefusesDamagedText) {
    const std::string good = VoxelRuns::encode(join({repeat(10, 255), {1, 2, 3}}));
    const struct Case {
        const char* name;
        std::string text;
        std::size_t cells;
        const char* reason;
    } cases[] = {
        {"not a multiple of 4", "AAA", 1, "not a multiple of 4"},
        {"a character outside base64", "AA*A", 1, "not base64"},
        {"padding in the middle", "AA==AAAA", 1, "not base64"},
        {"fewer cells than the grid", good, 14, "the runs give 13 cells; the grid has 14"},
        {"more cells than the grid", good, 12, "goes past the grid's 12 cells"},
        // 0x81 0x80 0x80 ...: a count that never ends.
        {"a count cut off", "gYCA", 1000, "cut off"},
        {"a literal cut off", "BwE=", 4, "cut off"},   // 7 = literal of 4, one byte given
        {"a run without its value", "Ag==", 2, "cut off"}, // 2 = run of 2, no value
        {"a huge run", "/v////////8PAA==", 10, "goes past the grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cells cells;
        std::string why;
        EXPECT_FALSE(VoxelRuns::decode(c.text, c.cells, cells, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_LE(cells.size(), c.cells);
    }
}

} // namespace
} // namespace vb
