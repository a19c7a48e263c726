/*
 * Checks the model record from its JSON text to its saves. The small cases start from one valid
 * record, change something in it and pass the text through parse, which calls Shape::fromJson
 * under the source name data/7; expectSameRecord compares what comes back. Larger boxes with a
 * shell of voxels exercise the compact form of Points, the size at which saves switch to it, and
 * snapshots. The save tests write through the key-value store of a test Engine and read the
 * records back from that store.
 */
#include "game/model/Shape.hpp"

#include "engine/runtime/Engine.hpp"
#include "game/model/VoxelRuns.hpp"

#include <gtest/gtest.h>


#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace vb {
namespace {

namespace fs = std::filesystem;

// A record with a bit of everything: three layers, two colours.
Shape sample() {
    Shape s;
    s.ShapeID = "7";
    // The grid takes its sides as x, z, y but ShapeSize as x, y, z, so (2, 1, 3) here and {2, 3,
    // 1} below are the same box.
    s.Points = VoxelGrid(2, 1, 3);
    // Cells not set stay 255. Layer 0 gets two voxels, layer 1 one and layer 2 none; the test of a
    // lowered Size.y relies on that empty top layer.
    s.Points.set(0, 0, 0, 0);
    s.Points.set(1, 0, 0, 1);
    s.Points.set(1, 0, 1, 1);
    s.Size = {2, 3, 1, 2.5f, 6.25f};
    s.Palette = {{255, 0.5f, 0, 255}, {0.1f, 1.f / 3.f, 254.99f, 128}};
    // A layer here has 2 * 1 cells, so position 12 lies outside it. fromJson still accepts the
    // record: the range of positions is progressError's rule, not one of validationError's.
    s.lastLayerStatus = {{0, true}, {12, false}};
    s.FinishedLayerID = 1;
    s.Name = "Armchair";
    s.cameraData = std::make_shared<CameraData>(CameraData{"7", 160, 25.f, 320.f, 0});
    s.FinishedCount = 2;
    return s;
}

// Returns void because ASSERT_TRUE requires it. A failed ASSERT leaves this helper only; the
// calling test goes on.
void expectSameRecord(const Shape& a, const Shape& b) {
    EXPECT_EQ(a.ShapeID, b.ShapeID);
    EXPECT_EQ(a.Points, b.Points);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Palette, b.Palette);
    EXPECT_EQ(a.lastLayerStatus, b.lastLayerStatus);
    EXPECT_EQ(a.FinishedLayerID, b.FinishedLayerID);
    EXPECT_EQ(a.Name, b.Name);
    // Guards the two dereferences below. The cameras are compared by value because a record read
    // back owns a CameraData object of its own.
    ASSERT_TRUE(a.cameraData && b.cameraData);
    EXPECT_EQ(*a.cameraData, *b.cameraData);
    EXPECT_EQ(a.FinishedCount, b.FinishedCount);
}

// The error is handed over on success too, so a string reused for several calls never keeps the
// message of an earlier one.
std::optional<Shape> parse(const std::string& json, std::string* error = nullptr) {
    std::string e;
    std::optional<Shape> s = Shape::fromJson(json, "data/7", e);
    if (error) *error = e;
    return s;
}

// --- The JSON form ---

TEST(ShapeTest, WritesTheFieldsInDeclarationOrder) {
    // The whole text is compared, so a change of member order, spacing or number format fails
    // here. Each innermost array is one column from layer 0 upwards: [1,1,255] is x = 1 with
    // voxels in layers 0 and 1. Floats appear with just enough digits to read back the same, 1/3
    // as 0.33333334 and 25.f as 25.
    EXPECT_EQ(
        sample().toJson(),
        R"({"ShapeID":"7","Points":[[[0,255,255]],[[1,1,255]]],)"
        R"("Size":{"x":2,"y":3,"z":1,"magnitude":2.5,"sqrMagnitude":6.25},)"
        R"("Palette":[{"r":255,"g":0.5,"b":0,"a":255},{"r":0.1,"g":0.33333334,"b":254.99,"a":128}],)"
        R"("lastLayerStatus":{"0":true,"12":false},"FinishedLayerID":1,"Name":"Armchair",)"
        R"("cameraData":{"shapeID":"7","distance":160,"rx":25,"ry":320,"isvideo":0},"FinishedCount":2})");
}

TEST(ShapeTest, RoundTripKeepsEveryFieldExactly) {
    Shape s = sample();
    // UTF-8 sequences of two, three and four bytes, plus a quote and a line break, which JSON only
    // allows escaped inside a string.
    s.Name = "Sessel \xc3\xa4 \xe6\xa4\x85\xe5\xad\x90 \xf0\x9f\x8c\xb7 \"quoted\"\n";
    // Reading takes any decimal integer as a member name, also a negative one or one beyond the
    // layer, so these must survive unchanged.
    s.lastLayerStatus = {{-3, true}, {0, false}, {123456, true}};
    // The smallest and the largest positive float: the number format has to carry both ends of the
    // range without rounding to 0 or overflowing.
    s.Size.magnitude = std::numeric_limits<float>::denorm_min();
    s.Size.sqrMagnitude = std::numeric_limits<float>::max();
    s.Palette[0] = {-0.f, 16777216.f, 123.456f, 1e-7f};
    std::string error;
    const std::optional<Shape> back = parse(s.toJson(), &error);
    ASSERT_TRUE(back.has_value()) << error;
    expectSameRecord(*back, s);
    // -0 equals 0 under ==, so the record comparison above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(back->Palette[0].r));
    EXPECT_EQ(back->toJson(), s.toJson());
}

TEST(ShapeTest, MembersTheTextLeavesOutKeepTheirDefaults) {
    // Size must be given because its default sides of 0 are refused, and Points must match it. The
    // unknown member holds a nested value, so the reader has to skip a whole object and not just a
    // single token.
    const std::string json =
        R"({"Points":[[[0]]],"Size":{"x":1,"y":1,"z":1},"Palette":[{"r":1}],"unknown":{"a":[]}})";
    std::string error;
    const std::optional<Shape> s = parse(json, &error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_EQ(s->ShapeID, "");
    EXPECT_EQ(s->Name, "");
    EXPECT_EQ(s->FinishedLayerID, 0);
    EXPECT_EQ(s->FinishedCount, 0);
    EXPECT_TRUE(s->lastLayerStatus.empty());
    EXPECT_EQ(s->Palette, (std::vector<RGBAColor>{{1, 0, 0, 0}}));
    ASSERT_NE(s->cameraData, nullptr);
    EXPECT_EQ(*s->cameraData, (CameraData{"", 180, 20.f, 330.f, 0}));

    // A record written without a start view reads back with the defaults.
    Shape noCamera = sample();
    noCamera.cameraData = nullptr;
    const std::optional<Shape> back = parse(noCamera.toJson(), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back->cameraData, CameraData{});
}

// Size.y lowered below the height of Points (the set-up does this when the
// top layers are empty) is what later saves write; it must read back.
TEST(ShapeTest, ALoweredSizeYWithEmptyTopLayersIsValid) {
    Shape s = sample(); // layer 2 is empty
    s.Size.y = 2;
    std::string error;
    const std::optional<Shape> back = parse(s.toJson(), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->Size.y, 2);
    // Only Size.y is lowered. The grid keeps its full height, here 3 layers, through the round
    // trip.
    EXPECT_EQ(back->Points.sizeY(), 3);
}

// --- Validation at the boundary ---

TEST(ShapeTest, RefusesBrokenRecordsWithTheSourceAndTheReason) {
    // Each case replaces one member of a valid record: 2 x 1 x 3, two colours.
    const std::string base = sample().toJson();
    // Works on the text rather than on a Shape, so a value of the wrong type can be put in. For
    // "Size" it replaces everything between "Size": and the following ,"Palette": and leaves the
    // rest as it was.
    auto with = [&](const std::string& member, const std::string& value) {
        Shape s = sample();
        std::string json = s.toJson();
        // The search is case-sensitive, so "ShapeID": cannot match the camera's "shapeID": by
        // mistake.
        const std::string head = "\"" + member + "\":";
        const std::size_t at = json.find(head);
        EXPECT_NE(at, std::string::npos) << member;
        // The old value ends at the next top-level member name.
        static const char* order[] = {"ShapeID", "Points",          "Size",
                                      "Palette", "lastLayerStatus", "FinishedLayerID",
                                      "Name",    "cameraData",      "FinishedCount"};
        // The end for FinishedCount, which has no next member: the position of the closing brace,
        // which must stay.
        std::size_t end = json.size() - 1;
        for (std::size_t i = 0; i + 1 < std::size(order); ++i)
            if (member == order[i]) end = json.find(std::string(",\"") + order[i + 1] + "\":", at);
        json.replace(at + head.size(), end - at - head.size(), value);
        return json;
    };
    // One colour more than kMaxPalette. Each {} is a valid colour with default values, so only the
    // count can be refused.
    std::string palette64 = "[";
    for (int i = 0; i < 64; ++i)
        palette64 += (i ? ",{}" : "{}");
    palette64 += "]";
    // One entry more than kMaxSide. The expected reason names the limit of 256 and not the
    // mismatch with Size.x = 2, so the limit has to be applied before the sides are compared.
    std::string wide = "[";
    for (int i = 0; i < 257; ++i)
        wide += (i ? ",[[0]]" : "[[0]]");
    wide += "]";

    struct Case {
        std::string json;
        const char* reason;
    };
    // Errors found while reading a value begin with its path, such as "Points[1][0]:"; broken
    // rules of the whole record are worded as sentences. With Size.y = 1 the voxel at x = 1 in
    // layer 1 lies above the top and is refused. Palette numbers start at 0, so with two colours
    // the value 2 is already too large.
    const Case cases[] = {
        {"", "expected an object, found the end of the text"},
        {"[1]", "expected an object, found an array"},
        {base + "x", "unexpected text after the JSON value"},
        {base.substr(0, base.size() - 1), "expected ',' or '}'"},
        {with("Size", R"({"x":3,"y":3,"z":1})"), "Points has 2 entries but Size.x is 3"},
        {with("Size", R"({"x":2,"y":3,"z":2})"), "each Points[x] has 1 entries but Size.z is 2"},
        {with("Size", R"({"x":2,"y":4,"z":1})"), "each Points[x][z] has 3 entries but Size.y is 4"},
        {with("Size", R"({"x":2,"y":1,"z":1})"), "layer 1 of Points has voxels but lies above Size.y = 1"},
        {with("Size", R"({"x":2,"y":0,"z":1})"), "Size.y is 0; each side must be 1..256"},
        {with("Size", R"({"x":-2,"y":3,"z":1})"), "Size.x is -2"},
        {with("Size", R"({"x":257,"y":3,"z":1})"), "Size.x is 257"},
        {with("Points", wide), "Points: has more than 256 entries"},
        {with("Points", "[[[0,0,0]],[[0,0]]]"), "Points[1][0]: has 2 entries where Points[0][0] has 3"},
        {with("Points", "[[[0,2,255]],[[1,1,255]]]"), "Points[0][0][1] is 2 but the palette has 2 colours"},
        {with("Points", "[[[0,256,255]],[[1,1,255]]]"), "Points[0][0][1]: expected an integer 0..255"},
        {with("Points", "[[[0,-1,255]],[[1,1,255]]]"), "negative"},
        {with("Points", "[[[0,1.0,255]],[[1,1,255]]]"), "fraction"},
        {with("Points", "{}"), "Points: expected an array, found an object"},
        {with("Palette", palette64), "Palette has 64 colours; at most 63"},
        {with("Palette", "[1]"), "Palette[0]: expected an object, found a number"},
        {with("Palette", R"([{"r":"red"}])"), "Palette[0].r: expected a number, found a string"},
        {with("Name", "5"), "Name: expected a string, found a number"},
        {with("ShapeID", "null"), "ShapeID: expected a string, found null"},
        {with("FinishedLayerID", "\"1\""), "FinishedLayerID: expected an integer, found a string"},
        {with("FinishedLayerID", "1.5"), "FinishedLayerID: expected an integer, found 1.5"},
        {with("FinishedCount", "99999999999"), "FinishedCount: 99999999999 is outside the integer range"},
        {with("lastLayerStatus", R"({"a":true})"), "lastLayerStatus: member name \"a\" is not a cell number"},
        {with("lastLayerStatus", R"({"1.0":true})"), "member name \"1.0\" is not a cell number"},
        {with("lastLayerStatus", R"({"0":1})"), "lastLayerStatus.0: expected a boolean, found a number"},
        {with("lastLayerStatus", "[]"), "lastLayerStatus: expected an object, found an array"},
        {with("Size", "[]"), "Size: expected an object, found an array"},
        {with("cameraData", "5"), "cameraData: expected an object, found a number"},
        {with("cameraData", R"({"distance":"far"})"), "cameraData.distance: expected an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 200));
        std::string error;
        EXPECT_FALSE(parse(c.json, &error).has_value());
        // rfind with start 0 can only match at the very beginning, so this requires the message to
        // start with the source name.
        EXPECT_EQ(error.rfind("data/7: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The base itself is valid, so each case fails for its own reason.
    EXPECT_TRUE(parse(base).has_value());
}

// --- Progress ---

TEST(ShapeTest, FinishedAndChanged) {
    struct Case {
        int finishedLayer;
        bool cellColoured;
        bool finished;
        bool changed;
    };
    // Size.y is 3. Layer 0 counts as changed only with a coloured cell, layers 1 and 2 always do.
    // From 3 on the model is finished and never changed, even with a cell left in the map, and 4
    // behaves like 3.
    const Case cases[] = {
        {0, false, false, false}, {0, true, false, true}, {1, false, false, true}, {2, true, false, true},
        {3, false, true, false},  {3, true, true, false}, {4, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finishedLayer << (c.cellColoured ? " with a cell" : ""));
        Shape s = sample(); // Size.y = 3
        s.FinishedLayerID = c.finishedLayer;
        s.lastLayerStatus.clear();
        if (c.cellColoured) s.lastLayerStatus[0] = true;
        EXPECT_EQ(s.Finished(), c.finished);
        EXPECT_EQ(s.Changed(), c.changed);
    }
    // FinishedLayerID starts at 1. Passing false is no undo and leaves it there; passing true sets
    // it to Size.y.
    Shape s = sample();
    s.setFinished(false);
    EXPECT_EQ(s.FinishedLayerID, 1);
    s.setFinished(true);
    EXPECT_EQ(s.FinishedLayerID, 3);
}

// Records are saved to the engine's store.
class ShapeSaveTest : public ::testing::Test {
protected:
    // An absent key gives nullopt quietly, so a test can tell it apart; a stored text that does
    // not parse is a test failure in itself.
    std::optional<Shape> saved(const std::string& key) {
        if (!store->has(key)) return std::nullopt;
        std::string error;
        std::optional<Shape> s = Shape::fromJson(store->getString(key), key, error);
        EXPECT_TRUE(s.has_value()) << error;
        return s;
    }

    Engine e = Engine::forTests();
    // Must stay below e: members are initialised in the order of declaration, and this one takes
    // its address from the engine.
    KeyValueStore* const store = &e.store();
};

TEST_F(ShapeSaveTest, SaveDataCopiesTheMapAndWritesTheWholeRecord) {
    Shape s = sample();
    std::map<int, bool> status = {{0, true}, {1, true}, {4, true}};
    s.SaveData(&status, 5);
    status.clear(); // the colouring scene clears its map after saving
    // Still full after the caller's map was cleared, so the record holds a copy and no reference
    // to that map.
    EXPECT_EQ(s.lastLayerStatus, (std::map<int, bool>{{0, true}, {1, true}, {4, true}}));
    EXPECT_EQ(s.FinishedCount, 5);
    const std::optional<Shape> back = saved("7_save");
    ASSERT_TRUE(back.has_value());
    expectSameRecord(*back, s);
}

TEST_F(ShapeSaveTest, SavingWithoutAColouredCell) {
    struct Case {
        const char* name;
        bool absentMap;
        int finishedLayer;
        bool written;
    };
    // Without a coloured cell FinishedLayerID alone decides: 0 writes nothing, 1 or 2 writes the
    // record. A null map must act like an empty one.
    const Case cases[] = {
        {"empty map, untouched model", false, 0, false},
        {"no map, untouched model", true, 0, false},
        // A layer finished just before leaving must not be lost.
        {"empty map after a finished layer", false, 2, true},
        {"no map after a finished layer", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, so a record left by an earlier case would make has() answer
        // for the wrong one.
        store->deleteAll();
        Shape s = sample();
        s.FinishedLayerID = c.finishedLayer;
        const std::map<int, bool> empty;
        s.SaveData(c.absentMap ? nullptr : &empty, 9);
        // The count is set in the record even in the cases where nothing is written.
        EXPECT_EQ(s.FinishedCount, 9);
        EXPECT_EQ(store->has("7_save"), c.written);
        if (c.written) {
            // sample() starts with two entries, so an empty map shows that the save removed them.
            EXPECT_TRUE(s.lastLayerStatus.empty());
            const std::optional<Shape> back = saved("7_save");
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->FinishedLayerID, c.finishedLayer);
            EXPECT_EQ(back->FinishedCount, 9);
            EXPECT_TRUE(back->lastLayerStatus.empty());
        } else {
            EXPECT_EQ(s.lastLayerStatus, sample().lastLayerStatus); // left as it was
        }
    }
}

TEST_F(ShapeSaveTest, ClearDataEmptiesTheStatusAndWrites) {
    Shape s = sample();
    s.ClearData();
    EXPECT_TRUE(s.lastLayerStatus.empty());
    const std::optional<Shape> back = saved("7_save");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->lastLayerStatus.empty());
    // Only the cells of the current layer are dropped; the layer finished before stays counted.
    EXPECT_EQ(back->FinishedLayerID, 1);
}

} // namespace
} // namespace vb

namespace vb {
namespace {

// --- The compact form of Points ---

// A box of sx * sz * sy with a shell of voxels in two colours.
Shape shell(int sx, int sz, int sy) {
    Shape s = sample();
    s.Points = VoxelGrid(sx, sz, sy);
    // Only cells on the outside of the box are set, alternating between palette numbers 0 and 1;
    // the inside stays 255. In a box with a side of 1 or 2, such as 2 x 1 x 3, every cell is on
    // the outside.
    for (int x = 0; x < sx; ++x)
        for (int z = 0; z < sz; ++z)
            for (int y = 0; y < sy; ++y)
                if (x == 0 || z == 0 || y == 0 || x == sx - 1 || z == sz - 1 || y == sy - 1)
                    s.Points.set(x, z, y, static_cast<std::uint8_t>((x + z + y) % 2));
    s.Size = {sx, sy, sz, 1.f, 1.f};
    return s;
}

// Matches the exact start of the compact object, so it relies on encoding being its first member
// and on text without spaces.
bool compactText(const std::string& json) { return json.find(R"("Points":{"encoding":"runs1")") != std::string::npos; }

// Each form reads back as the same record; the saves' choice goes by the
// box's size.
TEST(ShapeTest, BothFormsOfPointsRoundTripAndSavesChooseBySize) {
    // Plain and Compact hold whatever the size: 6 cells can be written as runs. BySize compares
    // the cell count with kCompactFromCells. A layer of 50 * 50 has 2 500 cells, so 39 layers stay
    // plain and 40 reach exactly 100 000, which already counts as compact.
    const struct Case {
        const char* name;
        int sx, sz, sy;
        Shape::Encoding encoding;
        bool compact;
    } cases[] = {
        {"plain", 30, 30, 30, Shape::Encoding::Plain, false},
        {"compact, a small box", 2, 1, 3, Shape::Encoding::Compact, true},
        {"compact, a big box", 60, 50, 40, Shape::Encoding::Compact, true},
        {"by size, one cell short", 50, 50, 39, Shape::Encoding::BySize, false}, // 97 500 cells
        {"by size, at the size", 50, 50, 40, Shape::Encoding::BySize, true},    // 100 000 cells
        {"by size, a large box", 200, 200, 100, Shape::Encoding::BySize, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape s = shell(c.sx, c.sz, c.sy);
        const std::string json = s.toJson(c.encoding);
        EXPECT_EQ(compactText(json), c.compact);
        std::string error;
        const std::optional<Shape> back = parse(json, &error);
        ASSERT_TRUE(back.has_value()) << error;
        expectSameRecord(*back, s);
        // Written plain again, the record is what the plain form of the
        // original is: the shipped form is untouched by the compact one.
        EXPECT_EQ(back->toJson(), s.toJson());
    }
    // Of the 4 000 000 cells, 198 * 198 * 98, about 3.84 million, are empty inside ones. Each
    // costs four characters as "255," in the plain form, over 15 MB together, while runs cover
    // long stretches of them at once.
    const Shape big = shell(200, 200, 100);
    EXPECT_LT(big.toJson(Shape::Encoding::BySize).size(), big.toJson().size() / 20);
}

TEST(ShapeTest, RefusesBrokenCompactPoints) {
    const Shape s = shell(4, 3, 5);
    const std::string good = s.toJson(Shape::Encoding::Compact);
    // 9 is the length of "Points": with its quotes and colon, so from is the first character of
    // the value and to is the comma after it.
    const std::size_t from = good.find(R"("Points":)") + 9, to = good.find(R"(,"Size")");
    auto with = [&](const std::string& points) { return good.substr(0, from) + points + good.substr(to); };
    const std::string runs = VoxelRuns::encode(s.Points.cells());
    // The same runs, made for 4 * 3 * 5 = 60 cells, serve nearly every case. With y = 6 the grid
    // would need 72 cells, and the mismatch is refused. An object without encoding is not taken as
    // compact, so the reader asks for the plain array; a missing side is reported as -1.
    const struct Case {
        std::string json;
        const char* reason;
    } cases[] = {
        {with(R"({"encoding":"runs9","x":4,"z":3,"y":5,"runs":")" + runs + "\"}"),
         R"(Points.encoding: "runs9" is not an encoding this game reads)"},
        {with(R"({"x":4,"z":3,"y":5,"runs":")" + runs + "\"}"), "Points: expected an array, found an object"},
        {with(R"({"encoding":"runs1","x":4,"z":3,"y":5})"), "Points.runs: missing"},
        {with(R"({"encoding":"runs1","x":4,"y":5,"runs":")" + runs + "\"}"), "Points.z: -1 is missing"},
        {with(R"({"encoding":"runs1","x":257,"z":3,"y":5,"runs":")" + runs + "\"}"), "Points.x: 257"},
        {with(R"({"encoding":"runs1","x":4,"z":3,"y":6,"runs":")" + runs + "\"}"),
         "Points.runs: the runs give 60 cells; the grid has 72"},
        {with(R"({"encoding":"runs1","x":4,"z":3,"y":5,"runs":"!!!!"})"), "Points.runs: byte 0"},
        {with(R"({"encoding":5,"x":4,"z":3,"y":5,"runs":")" + runs + "\"}"), "Points.encoding: expected a string"},
        // Runs that fit their own sides but not Size: the record's rules still apply.
        {with(R"({"encoding":"runs1","x":3,"z":4,"y":5,"runs":")" + runs + "\"}"),
         "Points has 3 entries but Size.x is 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 160));
        std::string error;
        EXPECT_FALSE(parse(c.json, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_TRUE(parse(good).has_value());
}

// A snapshot shares the grid, copies the rest, and is what the record was
// when it was taken, whatever the record does after.
TEST(ShapeTest, ASnapshotSharesTheGridAndKeepsItsMoment) {
    // Exactly 100 000 cells, so BySize gives the compact form for the expected text and for the
    // snapshot alike.
    Shape s = shell(50, 50, 40);
    std::map<int, bool> status = {{1, true}, {7, true}};
    // Taken before anything changes. The progress passed in, layer 2 and count 11, replaces the
    // record's own 1 and 2 in the text.
    const std::string expected = s.toJson({2, &status, 11}, Shape::Encoding::BySize);
    const std::shared_ptr<const Shape::Snapshot> snap = s.snapshot({2, &status, 11});
    EXPECT_TRUE(snap->record.Points.sharesCellsWith(s.Points));
    EXPECT_NE(snap->record.cameraData, s.cameraData); // the table's entry is the main thread's
    // From here everything the snapshot could still be tied to is changed: the caller's map, the
    // grid, the name and the camera object. A reference kept to any of them would show up in
    // text() below.
    status[9] = true;
    s.Points.set(1, 1, 1, 0); // a change copies the record's cells first
    s.Name = "changed";
    s.cameraData->distance = 1;
    EXPECT_FALSE(snap->record.Points.sharesCellsWith(s.Points));
    EXPECT_EQ(snap->text(), expected);
}

TEST(VoxelGridTest, CopiesShareTheirCellsUntilOneChanges) {
    // The fourth argument fills the grid, so every cell starts as 1 and not as the empty value
    // 255.
    VoxelGrid a(4, 4, 4, 1);
    VoxelGrid b = a;
    EXPECT_TRUE(b.sharesCellsWith(a));
    b.set(0, 0, 0, 2);
    EXPECT_FALSE(b.sharesCellsWith(a));
    EXPECT_EQ(a.at(0, 0, 0), 1);
    EXPECT_EQ(b.at(0, 0, 0), 2);
    VoxelGrid c = b;
    // c shared b's cells since the line above; giving it another grid lets go of them and leaves b
    // as their sole owner.
    c = VoxelGrid(1, 1, 1);
    b.set(0, 0, 1, 3); // no other owner: changed in place
    EXPECT_EQ(b.at(0, 0, 1), 3);
    EXPECT_NE(a, b);
    // Puts back the two cells in which b differed, 2 and 3, to 1. The grids no longer share
    // storage, so the equality below must come from comparing cells.
    b.set(0, 0, 0, 1);
    b.set(0, 0, 1, 1);
    EXPECT_EQ(a, b);
}

// Saves go to the store's writer: the record reads back at once, is written
// by the time the writer is done, and the last save of a record wins.
TEST_F(ShapeSaveTest, SavesGoToTheWriterAndTheLastWins) {
    Shape s = shell(50, 50, 40); // saved in the compact form
    std::map<int, bool> first = {{0, true}};
    s.SaveData(&first, 1);
    std::map<int, bool> second = {{0, true}, {3, true}};
    s.FinishedLayerID = 2;
    s.SaveData(&second, 2);
    // The count 5 goes into the written text only; s.FinishedCount stays 2 from the save before.
    // Reading 5 back therefore proves that this third save won.
    s.writeSavedLater({2, &second, 5}); // the autosave after it
    // Read before flush(), while the write may still be waiting: the store has to answer with the
    // newest text, not with what is already committed.
    std::optional<Shape> back = saved("7_save");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->FinishedCount, 5);
    // Waits for the writer, after which nothing may be pending. The checks that follow repeat the
    // reading, now on the committed record.
    store->flush();
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_TRUE(compactText(store->getString("7_save")));
    back = saved("7_save");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->FinishedLayerID, 2);
    EXPECT_EQ(back->lastLayerStatus, second);
    EXPECT_EQ(back->FinishedCount, 5);
    EXPECT_EQ(back->Points, s.Points);
}

} // namespace
} // namespace vb
