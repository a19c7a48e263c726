/*
 * Runs voxtool commands in-process through VoxTool::run and judges them by exit code, by the text
 * on the two streams and by the files they leave behind. Each test on the fixture starts with a
 * fresh temporary folder holding a tiny in.vox, adds whatever other inputs it needs, and passes
 * full paths, so the repository's own content/ and assets/ stay out of it. Several tests chain
 * commands, feeding the JSON that import writes to info, unscramble or check-palette. The last
 * test needs no folder and looks up the root of the real source tree.
 */
#include "tools/voxtool/VoxTool.hpp"

#include "engine/platform/Settings.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "game/model/VoxImporter.hpp"
#include "game/model/VoxWriter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vb::voxtool {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string out, err;
};

// Puts the program name in front, because run() takes its arguments in the form of argv; callers
// list only what a user would type after it.
Outcome voxtool(std::vector<std::string> args) {
    args.insert(args.begin(), "voxtool");
    std::ostringstream out, err;
    const int code = VoxTool::run(args, out, err);
    return {code, out.str(), err.str()};
}

// Binary mode keeps the bytes exact for comparisons. A file that can't be opened reads as an empty
// string, not as an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VoxToolTest : public testing::Test {
protected:
    void SetUp() override {
        // The test name and the process id keep tests that run at the same time in separate
        // processes out of each other's folder.
        dir = fs::temp_directory_path() /
              fmt::format("voxtool-cli-{}-{}", testing::UnitTest::GetInstance()->current_test_info()->name(),
                          getpid());
        // Process ids get reused, so a folder left by a killed run could otherwise lend its files
        // to this one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Four colours of the default palette: white, red and two greys.
        VoxReader::Scene s;
        // The grid is 4 x 1 x 2 with z pointing up. Import turns that into a shape of 4 x 2 x 1,
        // the file's z becoming the shape's y, which the import test checks.
        s.models.push_back({4, 1, 2, {{0, 0, 0, 1}, {1, 0, 0, 36}, {2, 0, 0, 250}, {3, 0, 1, 251}}});
        const auto bytes = VoxWriter::write(s);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before a command opens the file.
        std::ofstream(dir / "in.vox", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(VoxToolTest, ExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // 2 is for a command line that can't be right whatever the files hold: --colors 0 and 64 give
    // it although in.vox exists. A readable file of the wrong kind gives 1, as info does for a
    // .vox. --help wins over the missing paths of import.
    const std::vector<Case> cases = {
        {{"--help"}, 0},
        {{"import", "--help"}, 0},
        {{}, 2},
        {{"explode"}, 2},
        {{"info"}, 2},
        {{"info", "a", "b"}, 2},
        {{"build", "--fast"}, 2},
        {{"import", path("in.vox"), path("out.json"), "--colors", "64"}, 2},
        {{"import", path("in.vox"), path("out.json"), "--colors", "0"}, 2},
        {{"import", path("missing.vox"), path("out.json")}, 1},
        {{"info", path("in.vox")}, 1},
        {{"unscramble", path("missing.txt")}, 1},
    };
    for (const auto& c : cases) {
        const Outcome r = voxtool(c.args);
        EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << "\n" << r.out << r.err;
    }
    EXPECT_NE(voxtool({"--help"}).out.find("unscramble"), std::string::npos);
    EXPECT_NE(voxtool({"import", path("missing.vox"), path("out.json")}).err.find(path("missing.vox")),
              std::string::npos);
}

// `voxtool import` enters a model from where it fits: a small one close, a
// big one as far as the colouring camera goes; the rest of the view stays the
// default.
TEST_F(VoxToolTest, ImportSetsACameraDistanceThatFitsTheModel) {
    struct Case {
        const char* what;
        // Left empty for the two larger models, which the loops below fill in.
        std::vector<VoxReader::Voxel> voxels;
        int distance;
    } cases[] = {
        {"one voxel", {{0, 0, 0, 1}}, VoxImporter::kMinDistance},
        {"a 30-voxel line", {}, 200},
        {"a 60-voxel diagonal", {}, VoxImporter::kMaxDistance},
    };
    for (std::uint8_t i = 0; i < 30; ++i)
        cases[1].voxels.push_back({3, i, 3, 1});
    // A diagonal spans a 60 x 60 x 60 box with only 60 voxels.
    for (std::uint8_t i = 0; i < 60; ++i)
        cases[2].voxels.push_back({i, i, i, 1});
    for (const Case& c : cases) {
        VoxReader::Scene s;
        // The declared grid is 64 x 64 x 64 for all three models, so the different distances can
        // only come from the space the voxels really take up.
        s.models.push_back({64, 64, 64, c.voxels});
        const auto bytes = VoxWriter::write(s);
        std::ofstream(dir / "big.vox", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // From the second pass on big.json already exists, so this also needs import to replace an
        // earlier output.
        const Outcome imported = voxtool({"import", path("big.vox"), path("big.json")});
        ASSERT_EQ(imported.code, 0) << c.what << ": " << imported.err;
        std::string error;
        const auto shape = Shape::fromJson(readFile(dir / "big.json"), "big.json", error);
        ASSERT_TRUE(shape && shape->cameraData) << c.what << ": " << error;
        EXPECT_EQ(shape->cameraData->distance, c.distance) << c.what;
        // The table pins the number; this ties it to fitDistance() applied to the size of the
        // imported shape.
        EXPECT_EQ(shape->cameraData->distance,
                  VoxImporter::fitDistance({shape->Size.x, shape->Size.y, shape->Size.z}))
            << c.what;
        EXPECT_EQ(shape->cameraData->rx, CameraData{}.rx) << c.what;
        EXPECT_EQ(shape->cameraData->ry, CameraData{}.ry) << c.what;
    }
}

TEST_F(VoxToolTest, ImportWritesAPlainRecordThatInfoAndUnscrambleRead) {
    const Outcome imported = voxtool({"import", path("in.vox"), path("out.json"), "--colors", "2"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    const std::string json = readFile(dir / "out.json");
    std::string error;
    const auto shape = Shape::fromJson(json, "out.json", error);
    ASSERT_TRUE(shape) << error;
    // The model is named after the input file without its extension, not after out.json.
    EXPECT_EQ(shape->Name, "in");
    EXPECT_EQ(shape->Palette.size(), 2u);
    EXPECT_EQ((std::array{shape->Size.x, shape->Size.y, shape->Size.z}), (std::array{4, 2, 1}));

    const Outcome plain = voxtool({"info", path("out.json")});
    EXPECT_EQ(plain.code, 0);
    // Merging four colours into two repaints voxels but drops none: all 4 are still counted.
    EXPECT_EQ(plain.out, path("out.json") + ": 4 x 2 x 1 (x, y, z), 4 voxels, 2 colours, plain JSON\n");

    // The same JSON in scrambled form. The commands below are given no key, so they have to
    // recognise the form and use the default one themselves.
    std::ofstream(dir / "shipped.txt", std::ios::binary) << scrambleText(json, kDefaultScrambleKey);
    const Outcome scrambled = voxtool({"info", path("shipped.txt")});
    EXPECT_EQ(scrambled.out, path("shipped.txt") + ": 4 x 2 x 1 (x, y, z), 4 voxels, 2 colours, scrambled\n");
    const Outcome printed = voxtool({"unscramble", path("shipped.txt")});
    EXPECT_EQ(printed.code, 0);
    EXPECT_EQ(printed.out, json + "\n");
}

// Inputs that are not model files of a sane size, and an output that is the
// input: each an error naming the file (exit 1), with nothing read whole and
// nothing written over.
TEST_F(VoxToolTest, BadInputsAndAnOutputThatIsTheInputAreRefused) {
    fs::create_directories(dir / "folder.vox");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. A tool
    // that opened it before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo.vox").c_str(), 0600), 0);
    std::ofstream(dir / "huge.txt", std::ios::binary) << "{";
    // One byte over the limit: 64 x 1048576 + 1 = 67108865. The leading brace makes the file look
    // like plain JSON, so only its size can get it refused.
    fs::resize_file(dir / "huge.txt", (std::size_t{64} << 20) + 1); // sparse: nothing is written
    fs::create_symlink(dir / "in.vox", dir / "link.json");
    // A hard link has a path of its own that resolves to nothing else, so comparing paths, even
    // with symlinks resolved, would miss that it is the input. The files themselves have to be
    // compared.
    fs::create_hard_link(dir / "in.vox", dir / "hard.json");
    const std::string source = readFile(dir / "in.vox");
    struct Case {
        std::vector<std::string> args;
        std::string names; // the file the error names
        const char* reason;
    };
    const std::vector<Case> cases = {
        // Read whole, /dev/zero would grow until memory runs out.
        {{"info", "/dev/zero"}, "/dev/zero", "a device"},
        {{"unscramble", "/dev/zero"}, "/dev/zero", "a device"},
        {{"import", "/dev/zero", path("out.json")}, "/dev/zero", "a device"},
        {{"info", path("folder.vox")}, path("folder.vox"), "a folder"},
        {{"unscramble", path("folder.vox")}, path("folder.vox"), "a folder"},
        {{"import", path("folder.vox"), path("out.json")}, path("folder.vox"), "a folder"},
        {{"info", path("fifo.vox")}, path("fifo.vox"), "a FIFO"},
        {{"import", path("fifo.vox"), path("out.json")}, path("fifo.vox"), "a FIFO"},
        {{"info", path("huge.txt")}, path("huge.txt"), "more than the 64 MB accepted"},
        {{"import", path("in.vox"), path("in.vox")}, path("in.vox"), "is the input itself"},
        {{"import", path("in.vox"), (dir / "." / "in.vox").string()}, (dir / "." / "in.vox").string(),
         "is the input itself"},
        {{"import", path("in.vox"), path("link.json")}, path("link.json"), "is the input itself"},
        {{"import", path("in.vox"), path("hard.json")}, path("hard.json"), "is the input itself"},
        {{"import", path("in.vox"), path("folder.vox")}, path("folder.vox"), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome r = voxtool(c.args);
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The links share these bytes, so this also covers the attempts to write through link.json and
    // hard.json.
    EXPECT_EQ(readFile(dir / "in.vox"), source) << "the source is untouched";
    EXPECT_FALSE(fs::exists(dir / "out.json"));
}

TEST_F(VoxToolTest, BuildUsesTheGivenFolders) {
    fs::create_directories(dir / "content/stories");
    // The smallest recipe: one colour and one voxel. The assets folder isn't created here; the
    // build has to make it.
    std::ofstream(dir / "content/stories/02-dot.txt") << "name: Dot\npalette:\nA = #ffffff\nlayer 0:\nA\n";
    const Outcome r = voxtool({"build", "--content", path("content"), "--assets", path("assets")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 models; 4 files written, 0 stale files removed\n");
    // Nothing changed since the build above, so --check finds the assets up to date.
    EXPECT_EQ(voxtool({"build", "--check", "--content", path("content"), "--assets", path("assets")}).code,
              0);

    // Five hex digits instead of six, on the third line of the recipe, which is the line number
    // the error has to give.
    std::ofstream(dir / "content/stories/02-dot.txt") << "name: Dot\npalette:\nA = #fffff\nlayer 0:\nA\n";
    const Outcome bad = voxtool({"build", "--content", path("content"), "--assets", path("assets")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("02-dot.txt:3: bad colour '#fffff'"), std::string::npos) << bad.err;
}

TEST_F(VoxToolTest, CheckPaletteReportsLookAlikeColoursOfModelsAndRecipes) {
    // The words after each colour are its label, which the report quotes next to the hex value.
    // Red and green are far apart to normal sight, so a pair is found only when colour blindness
    // is simulated; with the threshold lowered to 1 the same file passes.
    std::ofstream(dir / "apple.txt") << "name: Apple\npalette:\n  R = #e04a4f  red skin\n  G = #4f9d4a  leaf\n"
                                        "layer 0:\nRG\n";
    std::ofstream(dir / "clear.txt") << "name: Clear\npalette:\n  K = #000000\n  W = #ffffff\nlayer 0:\nKW\n";
    ASSERT_EQ(voxtool({"import", path("in.vox"), path("model.json")}).code, 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        // Exit code 1 stands both for look-alike colours and for an unreadable file, so the text
        // tells them apart. Empty for command line errors, where the code is enough.
        std::vector<std::string> said; // on out, or err for a bad file
    };
    const std::vector<Case> cases = {
        {{path("clear.txt")}, 0, {"1 files; 0 pairs"}},
        {{path("apple.txt")}, 1,
         {path("apple.txt") + ": 'R' (#e04a4f red skin) and 'G' (#4f9d4a leaf) look alike with deuteranopia",
          "1 files; 1 pairs"}},
        {{path("apple.txt"), "--min-delta-e", "1"}, 0, {"0 pairs of colours closer than CIEDE2000 ΔE 1 "}},
        // The imported model: white, red and two greys that are 1 and 2 of
        // the default palette's steps apart.
        {{path("model.json"), path("clear.txt")}, 1, {path("model.json") + ": ", "2 files;"}},
        {{path("missing.txt")}, 1, {path("missing.txt")}},
        {{path("in.vox")}, 1, {"neither a model file nor a model recipe"}},
        {{}, 2, {}},
        {{path("clear.txt"), "--min-delta-e", "-1"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"check-palette"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = voxtool(args);
        EXPECT_EQ(r.code, c.code) << testing::PrintToString(args) << "\n" << r.out << r.err;
        for (const std::string& s : c.said)
            EXPECT_NE((r.out + r.err).find(s), std::string::npos) << s << "\n" << r.out << r.err;
    }
}

TEST(VoxToolRoot, FindsTheFolderHoldingContentAndAssets) {
    // Starts two folders below the root, so the search has to climb. An empty result compares
    // unequal to a path and fails the test as well.
    EXPECT_EQ(VoxTool::findRepoRoot(fs::path(VB_SOURCE_DIR) / "tools" / "voxtool"), fs::path(VB_SOURCE_DIR));
}

} // namespace
} // namespace vb::voxtool
