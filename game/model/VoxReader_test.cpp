/*
 * Checks the .vox parser against byte strings built in memory with VoxWriter, so no sample files
 * are needed. Good scenes go through VoxWriter::write and must come back with the same values.
 * Damaged inputs are put together from chunks whose sizes or contents disagree, and must give
 * nullopt plus an error text that starts with the source name. Two small helpers join byte strings
 * and write raw integers, which lets a test state a size that VoxWriter::chunk would never
 * produce.
 */
#include "game/model/VoxReader.hpp"

#include "game/model/VoxWriter.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using Bytes = VoxWriter::Bytes;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each value takes 4 little-endian bytes, so ints({-12, 0}) is 8 bytes and can stand in for the
// two size fields of a chunk header.
Bytes ints(std::initializer_list<std::int32_t> values) {
    Bytes out;
    for (auto v : values)
        VoxWriter::appendInt(out, v);
    return out;
}

// The second model exists to show that later models are counted but not kept. Red equals the
// colour index and green is 255 minus it, so a palette read one entry off cannot pass: index 200
// gives {200, 55, 7, 255}.
VoxReader::Scene twoModels() {
    VoxReader::Scene s;
    s.models.push_back({3, 2, 4, {{0, 0, 0, 1}, {2, 1, 3, 200}}});
    s.models.push_back({1, 1, 1, {{0, 0, 0, 5}}});
    s.hasPalette = true;
    for (int i = 1; i < 256; ++i)
        s.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7, 255};
    return s;
}

TEST(VoxReader, ReadsTheFirstModelItsVoxelsAndThePalette) {
    const Bytes bytes = VoxWriter::write(twoModels());
    std::string error;
    const auto scene = VoxReader::parse(bytes, "two.vox", error);
    // An assertion that stops the test, because the lines below dereference the optional.
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->modelCount, 2);
    ASSERT_EQ(scene->models.size(), 1u);
    const auto& m = scene->models[0];
    EXPECT_EQ((std::array{m.sizeX, m.sizeY, m.sizeZ}), (std::array{3, 2, 4}));
    // The size must be settled before voxels[1] is read.
    ASSERT_EQ(m.voxels.size(), 2u);
    EXPECT_EQ((std::array{m.voxels[1].x, m.voxels[1].y, m.voxels[1].z, m.voxels[1].colorIndex}),
              (std::array<std::uint8_t, 4>{2, 1, 3, 200}));
    EXPECT_TRUE(scene->hasPalette);
    // Entry i of the RGBA chunk is colour index i + 1.
    EXPECT_EQ(scene->palette[200], (VoxColor{200, 55, 7, 255}));
    EXPECT_EQ(scene->palette[1], (VoxColor{1, 254, 7, 255}));
}

// With hasPalette false, write leaves out the RGBA chunk, so the parser has to fill in the whole
// table itself.
TEST(VoxReader, WithoutAnRgbaChunkTheDefaultPaletteApplies) {
    VoxReader::Scene s;
    s.models.push_back({1, 1, 1, {{0, 0, 0, 1}}});
    std::string error;
    const auto scene = VoxReader::parse(VoxWriter::write(s), "plain.vox", error);
    ASSERT_TRUE(scene) << error;
    EXPECT_FALSE(scene->hasPalette);
    EXPECT_EQ(scene->palette, VoxReader::defaultPalette());
    // Table entries are 0xAABBGGRR: 1 is white, 2 is 0xffccffff (r ff, g ff, b cc),
    // 36 is 0xff0000ff (pure red), 255 is 0xff111111.
    EXPECT_EQ(scene->palette[1], (VoxColor{255, 255, 255, 255}));
    EXPECT_EQ(scene->palette[2], (VoxColor{255, 255, 204, 255}));
    EXPECT_EQ(scene->palette[36], (VoxColor{255, 0, 0, 255}));
    EXPECT_EQ(scene->palette[255], (VoxColor{17, 17, 17, 255}));
}

TEST(VoxReader, SkipsUnknownChunksAndTheirChildren) {
    // The inner XYZI says 99 voxels, holds none and has no SIZE before it. A parser that stepped
    // into the children of an unknown chunk would fail on it, so success shows the children are
    // skipped along with the content.
    const Bytes nested = VoxWriter::chunk("nTRN", ints({0, 0}), VoxWriter::chunk("XYZI", ints({99})));
    const Bytes bytes =
        VoxWriter::file(cat({VoxWriter::chunk("PACK", ints({1})), nested, VoxWriter::sizeChunk(2, 2, 2),
                             VoxWriter::xyziChunk(std::vector<VoxReader::Voxel>{{1, 1, 1, 9}}),
                             VoxWriter::chunk("MATL", ints({1, 0}))}),
                        200);
    std::string error;
    const auto scene = VoxReader::parse(bytes, "graph.vox", error);
    ASSERT_TRUE(scene) << error;
    EXPECT_EQ(scene->version, 200);
    EXPECT_EQ(scene->models[0].voxels.size(), 1u);
}

// One damaged input. name labels a failing case in the test output.
struct BrokenCase {
    const char* name;
    Bytes bytes;
    const char* reason; // a piece of the error text
};

// The voxel sits at the origin with a valid colour, so it fits even a 1 x 1 x 1 model and adds no
// second fault to the cases that use it.
Bytes oneVoxel() {
    return VoxWriter::xyziChunk(std::vector<VoxReader::Voxel>{{0, 0, 0, 1}});
}

TEST(VoxReader, BrokenFilesAreErrorsNamingTheFile) {
    const Bytes size1 = VoxWriter::sizeChunk(1, 1, 1);
    // Cases that need a false size write the header by hand, since VoxWriter::chunk takes both
    // sizes from its arguments. In "child claims more than main" the header states 4000 bytes and
    // 12 follow. In "lying voxel count" the content is 8 bytes: 4 for the count and 4 left, which
    // is room for one voxel.
    const std::vector<BrokenCase> cases = {
        {"empty", {}, "too short"},
        {"wrong magic", cat({{'V', 'O', 'X', '!'}, ints({150})}), "not a .vox file"},
        {"no main", cat({{'V', 'O', 'X', ' '}, ints({150}), VoxWriter::chunk("PACK", ints({1}))}),
         "not 'MAIN'"},
        {"header cut", cat({{'V', 'O', 'X', ' '}, ints({150}), {'M', 'A', 'I', 'N', 0, 0}}),
         "truncated chunk header"},
        {"main claims more",
         [] {
             // Cutting the finished file leaves MAIN's header stating the full size, 3 bytes more
             // than remain.
             Bytes b = VoxWriter::file(cat({VoxWriter::sizeChunk(1, 1, 1), oneVoxel()}));
             b.resize(b.size() - 3);
             return b;
         }(),
         "claims"},
        {"negative size", VoxWriter::file(cat({Bytes{'S', 'I', 'Z', 'E'}, ints({-12, 0})})), "negative size"},
        {"child claims more than main",
         VoxWriter::file(cat({Bytes{'S', 'I', 'Z', 'E'}, ints({4000, 0}), ints({1, 1, 1})})),
         "claims 4000 bytes"},
        {"size too short", VoxWriter::file(VoxWriter::chunk("SIZE", ints({1, 1}))), "12 needed"},
        {"side zero", VoxWriter::file(cat({VoxWriter::sizeChunk(0, 1, 1), oneVoxel()})), "1 to 256"},
        {"side too big", VoxWriter::file(cat({VoxWriter::sizeChunk(1, 257, 1), oneVoxel()})), "1 to 256"},
        {"xyzi without size", VoxWriter::file(oneVoxel()), "no 'SIZE' chunk before it"},
        {"size without xyzi", VoxWriter::file(size1), "no 'XYZI' chunk after it"},
        {"two sizes", VoxWriter::file(cat({size1, size1, oneVoxel()})), "follows another 'SIZE'"},
        {"lying voxel count", VoxWriter::file(cat({size1, VoxWriter::chunk("XYZI", ints({1000, 0}))})),
         "says 1000 voxels but holds room for 1"},
        {"negative voxel count", VoxWriter::file(cat({size1, VoxWriter::chunk("XYZI", ints({-1}))})),
         "says -1"},
        {"voxel outside",
         VoxWriter::file(cat({VoxWriter::sizeChunk(2, 2, 2),
                              VoxWriter::xyziChunk(std::vector<VoxReader::Voxel>{{0, 2, 0, 1}})})),
         "outside its size"},
        {"colour index 0",
         VoxWriter::file(cat({size1, VoxWriter::xyziChunk(std::vector<VoxReader::Voxel>{{0, 0, 0, 0}})})),
         "colour index 0"},
        {"short palette", VoxWriter::file(cat({size1, oneVoxel(), VoxWriter::chunk("RGBA", Bytes(100, 1))})),
         "1024 needed"},
        {"no model", VoxWriter::file({}), "no model"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so text left by an earlier one cannot satisfy the checks.
        std::string error;
        EXPECT_FALSE(VoxReader::parse(c.bytes, "bad/model.vox", error)) << c.name;
        EXPECT_TRUE(error.starts_with("bad/model.vox: ")) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// MAIN's header states the size of everything after it, so a shorter prefix either cuts a header
// or leaves fewer bytes than MAIN claims. The loop stops one byte before the full length, which is
// the good file.
TEST(VoxReader, EveryTruncationOfAGoodFileIsAnError) {
    const Bytes whole = VoxWriter::write(twoModels());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        std::string error;
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
        EXPECT_FALSE(VoxReader::parse(cut, "cut.vox", error)) << n << " bytes";
        EXPECT_FALSE(error.empty()) << n << " bytes";
    }
}

TEST(VoxReader, MissingFileIsAnErrorNamingIt) {
    std::string error;
    EXPECT_FALSE(VoxReader::readFile("/nonexistent/folder/model.vox", error));
    EXPECT_NE(error.find("/nonexistent/folder/model.vox"), std::string::npos) << error;
}

} // namespace
} // namespace vb
