/*
 * Runs ContentBuilder against a small content tree in a temporary folder and checks the bytes it
 * leaves in an asset folder, the reports it returns and what it refuses. The fixture writes two
 * story models and two topic models before each test; a test then adds, breaks or deletes sources,
 * builds or checks, and compares whole folder snapshots or parses the files back with the game's
 * own readers. Failing builds are judged by their error text and by the asset folder staying as it
 * was. The last test leaves the fixture aside and compares the repository's own assets with its
 * own sources.
 */
#include "tools/voxtool/ContentBuilder.hpp"

#include "engine/platform/Settings.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "game/model/VoxWriter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vb::voxtool {
namespace {

namespace fs = std::filesystem;

// The builder and readModel must use the same key, or the made files do not parse back.
constexpr int kKey = kDefaultScrambleKey;

constexpr const char* kChair = R"(name: Chair
camera: distance=150 rx=25
palette:
  W = #8b5a2b  wood
  U = #123456  unused
  R = #b03a2e  seat
layer 0:
W.W
W.W
layer 1:
RRR
RRR
)";

// The smallest recipe, one voxel. It has no camera line, so no entry for it may turn up in the
// camera table.
constexpr const char* kDot = "name: Dot\npalette:\nA = #ffffff\nlayer 0:\nA\n";
// "layer 0-1" repeats one drawing over two layers, which makes the model 2 high. The camera line
// sets only ry, so the other camera values must come from the defaults.
constexpr const char* kBar = "name: Bar\ncamera: ry=45\npalette:\nB = #000000\nlayer 0-1:\nB\n";

// Binary mode keeps the scrambled bytes untouched. A file that cannot be opened reads as an empty
// string, so compare against content rather than rely on a failure here.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file and makes missing parent folders. The stream is a temporary, so the
// file is flushed and closed when the statement ends and a build may read it right after.
void writeFile(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every file under root by relative path, with its bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
    // Keys use forward slashes and come out sorted, so two trees compare with == whatever order
    // the disk lists them in. Empty folders leave no trace, and a root that does not exist throws.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = readFile(e.path());
    return out;
}

// Scrambling is its own inverse with the same key, so the call that scrambles a record also
// restores its JSON. ASSERT macros need a void function, so a failure is only recorded here and
// callers must test the result before using it.
std::optional<Shape> readModel(const fs::path& p) {
    std::string error;
    const auto shape = Shape::fromJson(scrambleText(readFile(p), kKey), p.string(), error);
    EXPECT_TRUE(shape) << error;
    return shape;
}

// Gives each test its own content tree. The asset folder is named but not created, so a test can
// tell from its absence that a refused build wrote nothing.
class ContentBuilderTest : public testing::Test {
protected:
    // Test name and process id keep tests that run at the same time in separate folders. A
    // leftover folder of the same name is cleared first, as stray sources would change the models
    // and the reports.
    void SetUp() override {
        root = fs::temp_directory_path() /
               fmt::format("voxtool-{}-{}", testing::UnitTest::GetInstance()->current_test_info()->name(),
                           getpid());
        fs::remove_all(root);
        content = root / "content";
        assets = root / "assets";
        // Story numbers 1 and 3 leave a gap at 2, which stories may have and topics may not. Later
        // tests count on number 2 being free.
        writeFile(content / "stories/01-chair.txt", kChair);
        VoxReader::Scene vox;
        // The voxels fill x 1 to 2, y 1 and z 0 to 1 of a 3x3x3 box. The empty border is cut off
        // and the .vox z axis becomes the game's height, so the expected size is 2, 2, 1.
        vox.models.push_back({3, 3, 3, {{1, 1, 0, 5}, {1, 1, 1, 5}, {2, 1, 1, 9}}});
        const auto bytes = VoxWriter::write(vox);
        writeFile(content / "stories/03-little-tower.vox", std::string(bytes.begin(), bytes.end()));
        writeFile(content / "topics/Home/00-dot.txt", kDot);
        writeFile(content / "topics/Home/01-bar.txt", kBar);
        // Must be passed over without an error and without adding to the model count.
        writeFile(content / "topics/Home/README.md", "notes about the topic, not a model");
    }
    void TearDown() override { fs::remove_all(root); }

    // For builds that must succeed; the errors are printed if one does not. The target is a
    // parameter so that the same sources can be built into a second folder.
    ContentBuilder::Report build(const fs::path& to) const {
        ContentBuilder::Report report;
        EXPECT_TRUE(ContentBuilder(content, to, kKey).build(report)) << testing::PrintToString(report.errors);
        return report;
    }

    fs::path root, content, assets;
};

TEST_F(ContentBuilderTest, MakesScrambledRecordsWithTheGamesIdsAndTheCameraTable) {
    const ContentBuilder::Report report = build(assets);
    EXPECT_EQ(report.models, 4);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(report.warnings[0].find("01-chair.txt:5: colour 'U' is used by no voxel"), std::string::npos);

    const auto files = tree(assets);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    // The exact list also shows that no temporary file is left, and that without .story sources no
    // story tables are made.
    EXPECT_EQ(names, (std::vector<std::string>{"data/1.txt", "data/3.txt", "pixel_camera_data.json",
                                               "pixel_model_counts.json", "pixel_model_order.json",
                                               "topic models/Home/0.txt", "topic models/Home/1.txt"}));
    // The counts table: each topic model's voxels and layers, as its file has them.
    std::string countsError;
    const auto counts = ModelCounts::parse(files.at("pixel_model_counts.json"), "counts", countsError);
    ASSERT_TRUE(counts) << countsError;
    ASSERT_EQ(counts->size(), 1u);
    ASSERT_EQ(counts->at("Home").size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto model = readModel(assets / fmt::format("topic models/Home/{}.txt", i));
        ASSERT_TRUE(model);
        EXPECT_EQ(counts->at("Home")[static_cast<std::size_t>(i)],
                  (ModelCounts::Entry{model->Points.countFilled(), model->Size.y}));
    }
    // Without a topic.json the grid shows a topic's models in index order.
    EXPECT_EQ(files.at("pixel_model_order.json"),
              "[\n  {\"shapeID\":\"Home0\",\"order\":0},\n  {\"shapeID\":\"Home1\",\"order\":1}\n]\n");
    // Shipped files are not plain JSON: '{' comes out scrambled.
    EXPECT_EQ(files.at("data/1.txt")[0], static_cast<char>('{' ^ kKey));

    const auto chair = readModel(assets / "data/1.txt");
    ASSERT_TRUE(chair);
    EXPECT_EQ(chair->ShapeID, "1");
    EXPECT_EQ(chair->Name, "Chair");
    EXPECT_EQ(chair->FinishedLayerID, 0);
    EXPECT_EQ(chair->FinishedCount, 0);
    EXPECT_TRUE(chair->lastLayerStatus.empty());
    // Distance and rx come from the recipe; 330 and 0 are the defaults for what it leaves out.
    EXPECT_EQ(*chair->cameraData, (CameraData{"1", 150, 25.f, 330.f, 0}));
    // The unused colour is left out; the others keep their listed order.
    EXPECT_EQ(chair->Palette, (std::vector<RGBAColor>{{0x8b, 0x5a, 0x2b, 255}, {0xb0, 0x3a, 0x2e, 255}}));
    EXPECT_EQ((std::array{chair->Size.x, chair->Size.y, chair->Size.z}), (std::array{3, 2, 2}));
    // Points hold palette indices, addressed as x, layer, row. The first cell of layer 0 is W,
    // index 0; the last cell of layer 1 is R, index 1 now that U is gone.
    EXPECT_EQ(chair->Points.at(0, 0, 0), 0);
    EXPECT_EQ(chair->Points.at(2, 1, 1), 1);

    const auto tower = readModel(assets / "data/3.txt");
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->ShapeID, "3");
    // A .vox source has no name line, so the name is the file name without its number and
    // extension.
    EXPECT_EQ(tower->Name, "little-tower");
    EXPECT_EQ((std::array{tower->Size.x, tower->Size.y, tower->Size.z}), (std::array{2, 2, 1}));
    EXPECT_EQ(*tower->cameraData, (CameraData{"3", 180, 20.f, 330.f, 0}));

    const auto bar = readModel(assets / "topic models/Home/1.txt");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->ShapeID, "Home1");
    EXPECT_EQ(bar->Size.y, 2);

    std::string error;
    const auto table = CameraData::listFromJson(files.at("pixel_camera_data.json"), "table", error);
    ASSERT_TRUE(table) << error;
    // Only the two recipes with a camera line are listed. Bar keeps the default 180 and 20 and
    // takes just ry=45 from its recipe.
    EXPECT_EQ(*table, (std::vector<CameraData>{{"1", 150, 25.f, 330.f, 0}, {"Home1", 180, 20.f, 45.f, 0}}));
}

// Colours a colour-blind player would mix up are reported with the model,
// the numbers the game gives them, the recipe's keys and notes and the
// deficiency; the build still succeeds.
TEST_F(ContentBuilderTest, PaletteColoursThatLookAlikeAreWarnedAbout) {
    writeFile(content / "topics/Home/02-apple.txt",
              "name: Apple\npalette:\n  R = #e04a4f  red skin\n  G = #4f9d4a  leaf\n  K = #101010  stalk\n"
              "layer 0:\nRGK\n");
    const ContentBuilder::Report report = build(assets);
    EXPECT_EQ(report.models, 5);
    std::vector<std::string> apple;
    // The fixture's chair adds palette warnings of its own, so the apple's are picked out by file
    // name.
    for (const std::string& w : report.paletteWarnings)
        if (w.find("02-apple.txt") != std::string::npos) apple.push_back(w);
    ASSERT_EQ(apple.size(), 1u) << testing::PrintToString(report.paletteWarnings);
    // The numbers count from 1, so palette index 0 is shown as 1. The dark stalk pairs with
    // neither colour, which leaves a single warning.
    EXPECT_NE(apple[0].find("1 'R' (#e04a4f red skin) and 2 'G' (#4f9d4a leaf) look alike with deuteranopia"),
              std::string::npos)
        << apple[0];
    // The chair's wood and seat, for two kinds; they stay apart from the other warnings.
    EXPECT_EQ(report.paletteWarnings.size(), 3u) << testing::PrintToString(report.paletteWarnings);
    // Just the chair's unused colour; palette advice must not spill into this list.
    EXPECT_EQ(report.warnings.size(), 1u);
}

// Builds into two folders to show that the target path does not leak into the bytes, then builds
// again over the first to show that unchanged files are left alone.
TEST_F(ContentBuilderTest, SameSourcesGiveTheSameBytes) {
    build(assets);
    build(root / "again");
    EXPECT_EQ(tree(assets), tree(root / "again"));
    const ContentBuilder::Report second = build(assets);
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.removed, 0);
    std::vector<std::string> differences;
    ContentBuilder::Report report;
    ASSERT_TRUE(ContentBuilder(content, assets, kKey).check(differences, report));
    EXPECT_TRUE(differences.empty()) << testing::PrintToString(differences);
}

TEST_F(ContentBuilderTest, ATopicFileOrdersTheGridAndNamesTheIcon) {
    writeFile(content / "topics/Garden/00-dot.txt", kDot);
    writeFile(content / "topics/Garden/01-bar.txt", kBar);
    writeFile(content / "topics/Garden/02-dot.txt", kDot);
    // Model 1 is left out of the order, so it must follow the listed ones.
    writeFile(content / "topics/Garden/topic.json", R"({"icon": 2, "order": [2, 0]})");
    build(assets);
    // Topics by folder name, each by index; the listed models first, then the rest.
    EXPECT_EQ(tree(assets).at("pixel_model_order.json"),
              "[\n  {\"shapeID\":\"Garden0\",\"order\":1},\n  {\"shapeID\":\"Garden1\",\"order\":2},"
              "\n  {\"shapeID\":\"Garden2\",\"order\":0},\n  {\"shapeID\":\"Home0\",\"order\":0},"
              "\n  {\"shapeID\":\"Home1\",\"order\":1}\n]\n");
    std::string error;
    const auto info = ContentBuilder::readTopicInfo(content / "topics/Garden", 3, error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->icon, 2);
    // The result is indexed by model, not by place: model 2 is listed first and gets rank 0, model
    // 0 gets 1, and the unlisted model 1 gets 2.
    EXPECT_EQ(ContentBuilder::displayRanks(*info, 3), (std::vector<int>{1, 2, 0}));
}

TEST_F(ContentBuilderTest, ABadTopicFileStopsTheBuild) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Home has models 0 and 1, so icon 2 is the first index out of range. The quoted "0" shows
    // that a number written as text is refused, not converted.
    for (const Case& c : {Case{"[1, 2]", "expected a JSON object"}, Case{R"({"icon": 2})", "not a model of this topic"},
                          Case{R"({"icon": "0"})", "not a model"}, Case{R"({"order": 1})", "a list of model indices"},
                          Case{R"({"order": [1, 1]})", "listed twice"}, Case{R"({"order": [-1]})", "not a model"}}) {
        writeFile(content / "topics/Home/topic.json", c.text);
        ContentBuilder::Report report;
        // Builds into a folder that does not exist yet, so its absence afterwards proves that
        // nothing was written.
        EXPECT_FALSE(ContentBuilder(content, root / "refused", kKey).build(report)) << c.text;
        ASSERT_EQ(report.errors.size(), 1u) << c.text;
        EXPECT_NE(report.errors[0].find("topic.json: "), std::string::npos) << report.errors[0];
        EXPECT_NE(report.errors[0].find(c.reason), std::string::npos) << c.text << " -> " << report.errors[0];
        EXPECT_FALSE(fs::exists(root / "refused")) << "nothing is written";
    }
}

TEST_F(ContentBuilderTest, RemovesModelFilesNoSourceMakesAndNothingElse) {
    build(assets);
    writeFile(assets / "data/notes.md", "kept");
    // Numbered like a model but not a .txt file, so it must survive the cleanup.
    writeFile(assets / "data/7.json", "kept: not a file the pipeline makes");
    writeFile(assets / "Locales/en.json", "{}");
    fs::remove(content / "stories/03-little-tower.vox");
    fs::remove_all(content / "topics/Home");

    std::vector<std::string> differences;
    ContentBuilder::Report checkReport;
    // The check runs before the build and must only look: the build below still finds all three
    // stale files to remove.
    ASSERT_TRUE(ContentBuilder(content, assets, kKey).check(differences, checkReport));
    // The tables are still made without their models, so they are out of date, while a model file
    // with no source is stale. The camera table changes because Home1 had an entry.
    EXPECT_EQ(differences,
              (std::vector<std::string>{"out of date: pixel_camera_data.json", "out of date: pixel_model_counts.json",
                                        "out of date: pixel_model_order.json",
                                        "stale: data/3.txt", "stale: topic models/Home/0.txt",
                                        "stale: topic models/Home/1.txt"}));

    const ContentBuilder::Report report = build(assets);
    EXPECT_EQ(report.removed, 3);
    EXPECT_FALSE(fs::exists(assets / "data/3.txt"));
    // The topic folder goes too once its last model file is removed.
    EXPECT_FALSE(fs::exists(assets / "topic models/Home"));
    EXPECT_TRUE(fs::exists(assets / "data/1.txt"));
    EXPECT_TRUE(fs::exists(assets / "data/notes.md"));
    EXPECT_TRUE(fs::exists(assets / "data/7.json"));
    EXPECT_TRUE(fs::exists(assets / "Locales/en.json"));
}

// The story sources beside the models make the story tables and templates;
// --check finds a template that was changed by hand or that no story makes
// any more, and a build puts both right.
TEST_F(ContentBuilderTest, StoryAssetsAreCheckedAndStaleTemplatesRemoved) {
    writeFile(content / "stories/themes.story", "theme: Forest\n");
    // The number in the file name becomes the template's number, and stories may start at 0. The
    // mode lines place story models 1 and 3, the two the fixture makes.
    writeFile(content / "stories/0-yard.story", R"(name: Yard
theme: Forest
ground: 24x16 height=2 top=#6aa84f side=#7a5230
mode: 1 at=-5,0
mode: 3 at=6,0
sun: angles=50,-30
)");
    build(assets);
    for (const char* f : {"pixel_story_modeIDs.json", "pixel_group_data.json", "pixel_group_names.json",
                          "stories_complete/story_0.json"})
        EXPECT_TRUE(fs::exists(assets / f)) << f;
    // Recipes name models by their file number, from 1, while the table counts from 0: modes 1 and
    // 3 become 0 and 2.
    EXPECT_NE(readFile(assets / "pixel_story_modeIDs.json").find(R"("modesID":[0,2])"), std::string::npos);

    // Starts with an empty list and report on each call, so results of an earlier check do not
    // pile up.
    auto differences = [&] {
        std::vector<std::string> out;
        ContentBuilder::Report report;
        EXPECT_TRUE(ContentBuilder(content, assets, kKey).check(out, report)) << testing::PrintToString(report.errors);
        return out;
    };
    EXPECT_TRUE(differences().empty()) << testing::PrintToString(differences());
    writeFile(assets / "stories_complete/story_0.json", "{}");
    writeFile(assets / "stories_complete/story_4.json", "{}");
    writeFile(assets / "stories_complete/notes.md", "kept");
    EXPECT_EQ(differences(), (std::vector<std::string>{"out of date: stories_complete/story_0.json",
                                                       "stale: stories_complete/story_4.json"}));
    const ContentBuilder::Report report = build(assets);
    // Only story_4.json counts as removed; the changed story_0.json is written anew.
    EXPECT_EQ(report.removed, 1);
    EXPECT_FALSE(fs::exists(assets / "stories_complete/story_4.json"));
    EXPECT_TRUE(fs::exists(assets / "stories_complete/notes.md"));
    EXPECT_TRUE(differences().empty());

    // A story that places a model no source makes stops the whole build.
    writeFile(content / "stories/0-yard.story", "name: Yard\ntheme: Forest\nground: 24x16 height=2 top=#6aa84f "
                                                "side=#7a5230\nmode: 2 at=0,0\nsun: angles=50,-30\n");
    // Model 2 falls in the gap between the fixture's stories 1 and 3. The mode line is the fourth
    // of the recipe, hence the 4 in the expected error.
    ContentBuilder::Report bad;
    EXPECT_FALSE(ContentBuilder(content, assets, kKey).build(bad));
    EXPECT_NE(testing::PrintToString(bad.errors).find("0-yard.story:4: model 2 is not made by any model source"),
              std::string::npos)
        << testing::PrintToString(bad.errors);
}

// Mixes a valid edit, a broken recipe and a deletion. A build that handled its sources one by one
// could write data/1.txt or remove data/3.txt before meeting the broken one, and the snapshot
// would show it.
TEST_F(ContentBuilderTest, ABadSourceStopsTheBuildBeforeAnythingIsWritten) {
    build(assets);
    const auto before = tree(assets);
    writeFile(content / "stories/01-chair.txt",
              std::string(kChair) + "layer 2:\nRRR\nRRR\n"); // a good change
    writeFile(content / "stories/02-broken.txt", "name: Broken\npalette:\nA = #000000\nlayer 0:\nAB\n");
    fs::remove(content / "stories/03-little-tower.vox"); // would make data/3.txt stale

    ContentBuilder::Report report;
    EXPECT_FALSE(ContentBuilder(content, assets, kKey).build(report));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0], (content / "stories/02-broken.txt").string() +
                                    ":5: colour 'B' in column 2 is not in the palette");
    EXPECT_EQ(tree(assets), before); // no temp files left, nothing replaced or removed
}

TEST_F(ContentBuilderTest, SourceNamesThatCannotBeShippedAreErrors) {
    struct Case {
        const char* file;
        const char* error; // a piece of it
    };
    // Each file is added alone to valid sources, so exactly one error is due. "1-again" clashes
    // with "01-chair" because leading zeros do not count, and 03 leaves Home without a 2. A topic
    // name ending in a digit would make ids ambiguous: model 0 of Home2 and model 20 of Home would
    // both be "Home20".
    const Case cases[] = {
        {"stories/chair.txt", "is named NN-anything.txt"},
        {"stories/00-zero.txt", "story models are numbered from 1"},
        {"stories/1-again.txt", "model number 1 is also made by"},
        {"topics/Home/03-gap.txt", "topic Home has no model 2"},
        {"topics/Home2/00-x.txt", "does not end in a digit"},
    };
    for (const auto& c : cases) {
        writeFile(content / c.file, kDot);
        ContentBuilder::Report report;
        EXPECT_FALSE(ContentBuilder(content, assets, kKey).build(report)) << c.file;
        ASSERT_EQ(report.errors.size(), 1u) << c.file << testing::PrintToString(report.errors);
        EXPECT_NE(report.errors[0].find(c.error), std::string::npos) << report.errors[0];
        // No build succeeds in this test, so the asset folder must not appear at all.
        EXPECT_FALSE(fs::exists(assets)) << c.file;
        fs::remove_all(content / c.file);
        // Deleting the file leaves its Home2 folder behind, so that goes too and a case added
        // later starts from the fixture's sources alone. Home itself must stay, as it holds the
        // valid models.
        if (std::string_view(c.file).starts_with("topics/Home2")) fs::remove_all(content / "topics/Home2");
    }
}

// The shipped assets must be what the shipped sources make, so a recipe
// change without a rebuild fails here.
TEST(ContentBuilderRepo, CommittedAssetsAreAFreshBuildOfContent) {
    // Works on the real source tree, so it must use check(), which reports differences without
    // writing, and not build().
    const fs::path repo = VB_SOURCE_DIR;
    bool any = false;
    for (const char* dir : {"stories", "topics"}) {
        std::error_code ec;
        // With the error code a missing folder ends the loop instead of throwing, so a tree
        // without stories or topics reaches the skip below.
        for (fs::recursive_directory_iterator it(repo / "content" / dir, ec), end; !ec && it != end;
             it.increment(ec))
            any = any || (it->is_regular_file() &&
                          (it->path().extension() == ".txt" || it->path().extension() == ".vox"));
    }
    if (!any) GTEST_SKIP() << "content/ has no model sources yet";
    std::vector<std::string> differences;
    ContentBuilder::Report report;
    ASSERT_TRUE(
        ContentBuilder(repo / "content", repo / "assets", kDefaultScrambleKey).check(differences, report))
        << testing::PrintToString(report.errors);
    // The printed list names each file that differs, and the message gives the command that brings
    // the assets up to date.
    EXPECT_TRUE(differences.empty()) << "run `voxtool build`: " << testing::PrintToString(differences);
}

} // namespace
} // namespace vb::voxtool
