/*
 * Checks the recipe parser through its public functions, using text held in the tests, so no
 * recipe file is needed. One sample is followed down to single voxels and the camera defaults, and
 * a table of faulty recipes pins down the exact wording and line number of each message. A changed
 * message in the parser therefore has to be changed here too.
 */
#include "tools/voxtool/ModelRecipe.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vb::voxtool {
namespace {

// Packs several rules into one sample: a comment and a blank line before the name, a ':' inside a
// note, upper-case hex digits, no rx, an unlisted layer 1 and a range of two layers.
constexpr std::string_view kArmchair = R"(# An armchair, seen from above layer by layer.

name: Armchair
camera: distance=160 ry=320.5
palette:
  R = #b03a2e  red cushion: the seat
  W = #8B5A2B  wood
layer 0:
W..W
....
W..W
layer 2-3:
RRRR
R..R
RWRR
)";

TEST(ModelRecipe, ParsesNameCameraPaletteAndLayers) {
    std::string error;
    const auto r = ModelRecipe::parse(kArmchair, "armchair.txt", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->name, "Armchair");
    ASSERT_EQ(r->palette.size(), 2u);
    EXPECT_EQ(r->palette[0].key, 'R');
    EXPECT_EQ(r->palette[0].color, (RGBAColor{0xb0, 0x3a, 0x2e, 255}));
    EXPECT_EQ(r->palette[0].note, "red cushion: the seat");
    EXPECT_EQ(r->palette[1].color, (RGBAColor{0x8b, 0x5a, 0x2b, 255}));
    EXPECT_EQ(r->palette[1].line, 7);

    // x from the row length, z from the row count, y from the highest layer.
    const VoxelGrid& g = r->points;
    // The sizes are compared in the order x, y, z: rows of 4 cells, top layer 3 and so 4 heights,
    // 3 rows.
    EXPECT_EQ((std::array{g.sizeX(), g.sizeY(), g.sizeZ()}), (std::array{4, 4, 3}));
    EXPECT_TRUE(g.layerEmpty(1)); // not listed
    // The last row is the front (z = 0), the first the back.
    EXPECT_EQ(g.at(1, 0, 2), 1); // the 'W' in the last row of layer 2
    EXPECT_EQ(g.at(1, 0, 3), 1); // ... repeated in layer 3
    EXPECT_EQ(g.at(1, 2, 2), 0); // first row: the back
    EXPECT_EQ(g.at(1, 1, 2), VoxelGrid::kEmpty);
    EXPECT_EQ(g.at(3, 2, 0), 1); // right back leg
    // Layer 0 has 4 filled cells. The other grid has 4 + 2 + 4 = 10 and stands at two heights,
    // giving 24 in all.
    EXPECT_EQ(g.countFilled(), 4 + 2 * 10);
}

TEST(ModelRecipe, CameraKeepsTheDefaultsItDoesNotGive) {
    std::string error;
    const auto r = ModelRecipe::parse(kArmchair, "armchair.txt", error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->hasCamera);
    const CameraData c = r->camera("7");
    // The sample sets distance and ry but not rx, so 20 has to come from the CameraData defaults.
    // The recipe without a camera line below shows all the defaults at once.
    EXPECT_EQ(c, (CameraData{"7", 160, 20.f, 320.5f, 0}));

    const auto bare = ModelRecipe::parse("name: Dot\npalette:\nA = #000000\nlayer 0:\nA\n", "dot.txt", error);
    ASSERT_TRUE(bare) << error;
    EXPECT_FALSE(bare->hasCamera);
    EXPECT_EQ(bare->camera("Home0"), (CameraData{"Home0", 180, 20.f, 330.f, 0}));
}

// Uses '=' as a key, the one most easily confused with the separator, and '~', the last printable
// ASCII character. A carriage return left on a row would show up as an extra cell.
TEST(ModelRecipe, AcceptsWindowsLineEndsAndAnyPrintablePaletteChar) {
    std::string error;
    const auto r = ModelRecipe::parse(
        "name: X\r\npalette:\r\n= = #ffffff\r\n~ = #000000 dark\r\nlayer 0:\r\n=~\r\n", "crlf.txt", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->points.at(0, 0, 0), 0);
    EXPECT_EQ(r->points.at(1, 0, 0), 1);
}

struct BadRecipe {
    const char* name;
    const char* text;
    const char* error; // the whole expected error
};

// Each recipe is meant to break one rule. Whole messages are compared, so the line number, the
// column counted from 1 and the prefix are covered as well; errors about the whole text carry no
// line number.
TEST(ModelRecipe, ErrorsNameTheFileAndLine) {
    const BadRecipe cases[] = {
        {"unknown char", "name: A\npalette:\nA = #000000\nlayer 0:\nA.A\nA A\n",
         "m.txt:6: unknown char ' ' (a space) in column 2"},
        {"ragged row", "name: A\npalette:\nA = #000000\nlayer 0:\nAAA\nAA\n",
         "m.txt:6: ragged row: 2 cells where the first row has 3"},
        {"ragged across layers", "name: A\npalette:\nA = #000000\nlayer 0:\nAA\nlayer 1:\nAAA\n",
         "m.txt:7: ragged row: 3 cells where the first row has 2"},
        {"row count differs", "name: A\npalette:\nA = #000000\nlayer 0:\nAA\nAA\nlayer 1:\nAA\n",
         "m.txt:7: layer 1 has 1 rows, layer 0 has 2; every layer needs the same"},
        {"colour not in palette", "name: A\npalette:\nA = #000000\nlayer 0:\nAB\n",
         "m.txt:5: colour 'B' in column 2 is not in the palette"},
        {"missing name", "palette:\nA = #000000\nlayer 0:\nA\n", "m.txt: no 'name:' line"},
        {"bad colour", "name: A\npalette:\nA = #00000g\nlayer 0:\nA\n",
         "m.txt:3: bad colour '#00000g' for 'A'; write it as #rrggbb"},
        {"short colour", "name: A\npalette:\nA = #fff\nlayer 0:\nA\n",
         "m.txt:3: bad colour '#fff' for 'A'; write it as #rrggbb"},
        {"duplicate palette char", "name: A\npalette:\nA = #000000\nA = #ffffff\nlayer 0:\nA\n",
         "m.txt:4: 'A' is already in the palette (line 3)"},
        {"reserved palette char", "name: A\npalette:\n. = #000000\nlayer 0:\n.\n",
         "m.txt:3: '.' cannot stand for a colour; use a printable char other than '.', '#' and ':'"},
        {"layers out of order", "name: A\npalette:\nA = #000000\nlayer 2:\nA\nlayer 1:\nA\n",
         "m.txt:6: layer 1 comes after layer 2; list layers bottom up, each once"},
        {"overlapping range", "name: A\npalette:\nA = #000000\nlayer 0-2:\nA\nlayer 2:\nA\n",
         "m.txt:6: layer 2 comes after layer 2; list layers bottom up, each once"},
        {"bad layer header", "name: A\npalette:\nA = #000000\nlayer one:\nA\n",
         "m.txt:4: 'layer one:' is not 'layer N:' or 'layer A-B:'"},
        {"no layers", "name: A\npalette:\nA = #000000\n", "m.txt: no 'layer N:' section"},
        {"no voxels", "name: A\npalette:\nA = #000000\nlayer 0:\n..\n", "m.txt: the model has no voxels"},
        {"unknown camera value", "name: A\ncamera: zoom=3\npalette:\nA = #000000\nlayer 0:\nA\n",
         "m.txt:2: unknown camera value 'zoom'; use distance, rx and ry"},
        {"bad distance", "name: A\ncamera: distance=-5\npalette:\nA = #000000\nlayer 0:\nA\n",
         "m.txt:2: distance '-5' is not a positive whole number"},
        {"unknown header", "name: A\ncolour: red\n",
         "m.txt:2: unknown line 'colour:'; expected 'name:', "
         "'camera:', 'palette:' or 'layer N:'"},
        {"row before any layer", "name: A\nAAA\n",
         "m.txt:2: unexpected line; expected 'name:', 'camera:', 'palette:' or 'layer N:'"},
        {"layer too high", "name: A\npalette:\nA = #000000\nlayer 256:\nA\n",
         "m.txt:4: layer 256 is above the top; a model has at most 256 layers"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so a message left by the previous one can't satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(ModelRecipe::parse(c.text, "m.txt", error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ModelRecipe, AtMostSixtyThreeColours) {
    std::string text = "name: A\npalette:\n";
    const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%&";
    for (char k : keys)
        text += fmt::format("{} = #000000\n", k);
    text += "layer 0:\nA\n";
    std::string error;
    EXPECT_FALSE(ModelRecipe::parse(text, "m.txt", error));
    EXPECT_EQ(error, "m.txt:66: more than 63 colours in the palette");
}

} // namespace
} // namespace vb::voxtool
