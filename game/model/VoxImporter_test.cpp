#include "game/model/VoxImporter.hpp"

#include "game/model/PaletteReducer.hpp"
#include "game/model/VoxWriter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

namespace vb {
namespace {

namespace fs = std::filesystem;

// An L of four voxels with a different colour on each arm, placed away from
// the origin so cropping shows too: the corner (colour 1) at file (5, 6, 7),
// one step along file x (colour 2), file y (colour 3) and file z (colour 4).
VoxReader::Scene armsModel() {
    VoxReader::Scene s;
    s.models.push_back({10, 10, 10, {{5, 6, 7, 1}, {6, 6, 7, 2}, {5, 7, 7, 3}, {5, 6, 8, 4}}});
    s.hasPalette = true;
    s.palette[1] = {255, 255, 255, 255};
    s.palette[2] = {255, 0, 0, 255};
    s.palette[3] = {0, 255, 0, 255};
    s.palette[4] = {0, 0, 255, 255};
    return s;
}

TEST(VoxImporter, MapsZUpToYUpWithoutMirroringAndCrops) {
    std::string error;
    const auto grid = VoxImporter::toGrid(armsModel().models[0], "arms.vox", error);
    ASSERT_TRUE(grid) << error;
    EXPECT_EQ((std::array{grid->sizeX(), grid->sizeY(), grid->sizeZ()}), (std::array{2, 2, 2}));
    // Values are colour index - 1. at() takes (x, z, y).
    EXPECT_EQ(grid->at(0, 0, 0), 0); // the corner, moved to the origin
    EXPECT_EQ(grid->at(1, 0, 0), 1); // file x stays our x
    EXPECT_EQ(grid->at(0, 1, 0), 2); // file y (away from the viewer) is our z (away from the camera)
    EXPECT_EQ(grid->at(0, 0, 1), 3); // file z (up) is our y (up)
    EXPECT_EQ(grid->countFilled(), 4);

    // With all three arms pinned the shape keeps its handedness: the file's
    // right-handed (x, y, z) and our left-handed (x, z, y) name the same
    // physical directions. A mirror would swap exactly one arm's side.
}

TEST(VoxImporter, ImportGivesAValidRecordWithTheReducedPalette) {
    const auto bytes = VoxWriter::write(armsModel());
    std::string error;
    const auto shape = VoxImporter::import(bytes, "arms.vox", 16, error);
    ASSERT_TRUE(shape) << error;
    EXPECT_EQ(shape->validationError(), "");
    EXPECT_EQ((std::array{shape->Size.x, shape->Size.y, shape->Size.z}), (std::array{2, 2, 2}));
    // Numbered by first appearance in layer order: y = 0 holds white (x 0, z 0),
    // green (x 0, z 1), red (x 1, z 0); blue is above.
    ASSERT_EQ(shape->Palette.size(), 4u);
    EXPECT_EQ(shape->Palette[0], (RGBAColor{255, 255, 255, 255}));
    EXPECT_EQ(shape->Palette[1], (RGBAColor{0, 255, 0, 255}));
    EXPECT_EQ(shape->Palette[2], (RGBAColor{255, 0, 0, 255}));
    EXPECT_EQ(shape->Palette[3], (RGBAColor{0, 0, 255, 255}));
    EXPECT_EQ(shape->Points.at(1, 0, 0), 2);
}

TEST(VoxImporter, AModelWithoutVoxelsIsAnError) {
    VoxReader::Scene s;
    s.models.push_back({4, 4, 4, {}});
    std::string error;
    EXPECT_FALSE(VoxImporter::import(VoxWriter::write(s), "hollow.vox", 16, error));
    EXPECT_EQ(error, "hollow.vox: the first model has no voxels");
}

// The start view fits the model: shipped-size models keep the usual 180,
// small ones come closer, big ones go as far as the colouring camera enters.
TEST(VoxImporter, CameraDistanceFitsTheModelsSize) {
    struct Case {
        glm::ivec3 size;
        int distance;
    };
    const Case cases[] = {
        {{1, 1, 1}, VoxImporter::kMinDistance},   // never nearer than the near limit
        {{12, 21, 12}, 180},                      // a shipped chair
        {{25, 11, 12}, 190},                      // wide: the sphere counts, not one side
        {{20, 20, 20}, 220},
        {{40, 40, 40}, VoxImporter::kMaxDistance},  // past the farthest entry
        {{256, 256, 256}, VoxImporter::kMaxDistance},
        {{0, 0, 0}, VoxImporter::kMinDistance},   // degenerate sides count as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoxImporter::fitDistance(c.size), c.distance) << c.size.x << " x " << c.size.y << " x " << c.size.z;
    // A bigger model is never entered nearer.
    int last = 0;
    for (int side = 1; side <= 64; ++side) {
        const int d = VoxImporter::fitDistance({side, side, side});
        EXPECT_GE(d, last) << side;
        last = d;
    }
}

// --- Every .vox file of the shared test data ---

std::vector<std::string> testDataFiles() {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path root = fs::path(VB_TESTDATA_DIR) / "vox";
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".vox")
            out.push_back(fs::relative(it->path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

class VoxImporterTestData : public testing::TestWithParam<std::string> {};

TEST_P(VoxImporterTestData, ImportsIntoAValidRecordOrFailsClearly) {
    const fs::path path = fs::path(VB_TESTDATA_DIR) / "vox" / GetParam();
    std::string error;
    const auto scene = VoxReader::readFile(path, error);
    const auto shape = VoxImporter::importFile(path, PaletteReducer::kDefaultColors, error);
    if (!shape) {
        EXPECT_FALSE(scene && !scene->models[0].voxels.empty()) << "a readable model failed: " << error;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(scene);
    EXPECT_EQ(shape->validationError(), "");
    EXPECT_LE(shape->Palette.size(), static_cast<std::size_t>(PaletteReducer::kDefaultColors));

    // Same voxels (a file may list a position twice; the last one wins).
    std::set<std::tuple<int, int, int>> positions;
    for (const auto& v : scene->models[0].voxels)
        positions.emplace(v.x, v.y, v.z);
    EXPECT_EQ(shape->Points.countFilled(), static_cast<int>(positions.size()));

    // Every voxel took the kept colour nearest to its own.
    const auto grid = VoxImporter::toGrid(scene->models[0], path.string(), error);
    ASSERT_TRUE(grid);
    const auto raw = VoxImporter::rawPalette(*scene);
    std::array<double, 256> nearest{};
    for (std::size_t c = 0; c < raw.size(); ++c) {
        nearest[c] = 1e9;
        for (const auto& kept : shape->Palette)
            nearest[c] = std::min(nearest[c], PaletteReducer::distance(raw[c], kept));
    }
    for (int x = 0; x < grid->sizeX(); ++x)
        for (int z = 0; z < grid->sizeZ(); ++z)
            for (int y = 0; y < grid->sizeY(); ++y) {
                const std::uint8_t before = grid->at(x, z, y), after = shape->Points.at(x, z, y);
                ASSERT_EQ(before == VoxelGrid::kEmpty, after == VoxelGrid::kEmpty);
                if (before == VoxelGrid::kEmpty) continue;
                ASSERT_NEAR(PaletteReducer::distance(raw[before], shape->Palette[after]), nearest[before],
                            1e-12)
                    << GetParam() << " at " << x << ", " << y << ", " << z;
            }

    // And the record reads back from its own JSON unchanged.
    const std::string json = shape->toJson();
    const auto back = Shape::fromJson(json, GetParam(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->toJson(), json);
}

INSTANTIATE_TEST_SUITE_P(SharedModels, VoxImporterTestData, testing::ValuesIn(testDataFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Without the shared test models (a checkout on its own) there is nothing to
// import; say so instead of failing.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VoxImporterTestData);

TEST(VoxImporter, TheSharedTestDataIsThere) {
    if (!fs::is_directory(fs::path(VB_TESTDATA_DIR) / "vox")) GTEST_SKIP() << "no test models at " << VB_TESTDATA_DIR;
    EXPECT_FALSE(testDataFiles().empty()) << VB_TESTDATA_DIR;
}

} // namespace
} // namespace vb
