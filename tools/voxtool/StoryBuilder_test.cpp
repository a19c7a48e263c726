/*
 * Checks the story build from three sides. Fixture tests write small story sources into a
 * temporary folder, run the generator over them with three hand-made models, and parse the
 * resulting files to compare tables, templates and error texts. One test calls the ground maker
 * directly and inspects single voxels. Two more read the shipped assets, first as plain data
 * against the content folder and then through the game's own components. Mode ids are one less
 * than model numbers throughout, so most of the checks convert between the two.
 */
#include "tools/voxtool/StoryBuilder.hpp"

#include "engine/core/JsonInput.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"
#include "game/model/ModelBox.hpp"
#include "game/story/ModeController.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/Story.hpp"
#include "game/model/ShapeMaker.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace vb::voxtool {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The order of the themes sets the group numbers: Forest becomes group 0 and Seaside group 1,
// which is what the expected group table `[[0], [1]]` relies on.
constexpr const char* kThemes = "theme: Forest\ntheme: Seaside\n";
constexpr const char* kStoryA = R"(name: Alder Wood
theme: Forest
scale: 0.5
ground: 30x20 height=3 top=#6aa84f side=#7a5230
mode: 2 at=6,0
mode: 1 at=-6,0 turn=90
sun: angles=50,-30
light: mode=1 at=0,2,0 range=8 fade=0.5,1.5
particles: embers mode=2 at=0,3,0
)";
constexpr const char* kStoryB = R"(name: Bay
theme: Seaside
price: 300
ground: 20x20 height=3 shape=box top=#e9d3a0 side=#c7a874
pond: at=0,0 size=16x16 color=#4aa3c8
mode: 3 at=0,0 on=water
sun: angles=40,-20
animation: bob height=0.3 period=4
)";

// Builds a solid box of the first palette colour with one top corner in the second. Sizes come in
// as x, y, z, but the grid's constructor and `set` take x, z, y, so the last two swap places on
// the way in.
Shape model(const std::string& id, int sx, int sy, int sz) {
    VoxelGrid g(sx, sz, sy, 0);
    g.set(0, 0, sy - 1, 1); // a second colour, so the palette's order shows
    return ShapeMaker::make(id, "m" + id, std::move(g), {{200, 10, 10, 255}, {10, 200, 10, 255}}, CameraData{});
}

class StoryBuilderTest : public ::testing::Test {
protected:
    // Also called by hand inside tests to put the three sources back. Opening each file for
    // writing truncates it, so an altered source is fully replaced and a removed one returns, but
    // additional files in the folder stay.
    void SetUp() override {
        write("themes.story", kThemes);
        write("0-alder-wood.story", kStoryA);
        write("1-bay.story", kStoryB);
        models = {{1, &m1}, {2, &m2}, {3, &m3}};
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the generator reads the folder. Binary mode keeps the newlines as written on each
        // platform.
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. Text that does not parse is recorded as a failure and yields a
    // null document; a path that was not generated makes `at` throw.
    json parsed(const std::string& rel) {
        std::string why;
        auto doc = JsonInput::parse(files.at(rel), why);
        EXPECT_TRUE(doc) << rel << ": " << why;
        return doc ? *doc : json();
    }
    // Clears both outputs first, so files or errors left by an earlier run in the same test cannot
    // satisfy a later check.
    bool generate() {
        files.clear();
        errors.clear();
        return StoryBuilder::generate(dir.path(), models, files, errors);
    }

    vb::testing::TempDir dir;
    // The models map holds pointers to these members, so they must live as long as the map is
    // used. Sizes are x, y, z: model 1 covers 4 x 2 cells and is 3 high.
    Shape m1 = model("1", 4, 3, 2), m2 = model("2", 2, 5, 2), m3 = model("3", 3, 2, 3);
    StoryBuilder::Models models;
    StoryBuilder::Files files;
    std::vector<std::string> errors;
};

// Looks at direct children only and returns the first with that name, or null. The pointer leads
// into the node passed in, so that document must outlive it.
const json* child(const json& node, const std::string& name) {
    if (!node.contains("children")) return nullptr;
    for (const json& c : node.at("children"))
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

TEST_F(StoryBuilderTest, TablesAndTemplatesAgree) {
    ASSERT_TRUE(generate()) << ::testing::PrintToString(errors);
    const json table = parsed(StoryBuilder::kStoryTable);
    // A story with a price is unlocked by coins; without a price line the flag is false and the
    // price 0.
    EXPECT_EQ(table, json::parse(R"({"0": {"modesID": [0, 1], "storyName": "Alder Wood", "isCoinUnlock": false,
                                           "unlockPrice": 0},
                                     "1": {"modesID": [2], "storyName": "Bay", "isCoinUnlock": true,
                                           "unlockPrice": 300}})"));
    EXPECT_EQ(parsed(StoryBuilder::kGroupTable), json::parse("[[0], [1]]"));
    EXPECT_EQ(parsed(StoryBuilder::kGroupNames), json::parse(R"(["Forest", "Seaside"])"));

    // Lives outside the loop over stories, so a mode placed by two stories fails on its second
    // insert, and the final comparison shows that none is left out.
    std::set<int> seenModes;
    for (const auto& [id, info] : table.items()) {
        const json t = parsed(fmt::format("stories_complete/story_{}.json", id));
        const json& root = t["root"];
        EXPECT_EQ(root["name"], "story_" + id);
        const json& story = root["components"]["Story"];
        EXPECT_EQ(story["storyID"], std::stoi(id));
        EXPECT_EQ(story["storyName"], info["storyName"]);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(story["storyModes"].size(), info["modesID"].size());
        const json& diorama = root["children"][0];
        EXPECT_EQ(diorama["name"], "diorama");
        for (std::size_t i = 0; i < info["modesID"].size(); ++i) {
            const int modeId = info["modesID"][i];
            EXPECT_TRUE(seenModes.insert(modeId).second) << "mode " << modeId << " is in two stories";
            const std::string name = std::to_string(modeId + 1);
            EXPECT_EQ(story["storyModes"][i], "diorama/" + name);
            const json* mode = child(diorama, name);
            ASSERT_TRUE(mode) << name;
            EXPECT_TRUE((*mode)["components"].contains("ModeController"));
            // The anchor first, at the model's top centre; then the model's mesh,
            // the very grid and palette of the colouring record.
            const Shape& shape = *models.at(modeId + 1);
            EXPECT_EQ((*mode)["children"][0]["name"], "anchor");
            EXPECT_EQ((*mode)["children"][0]["position"], json::array({0, shape.Points.sizeY(), 0}));
            const std::string meshName = (*mode)["children"][1]["mesh"];
            const json& mesh = t["meshes"][meshName];
            // The template lists the size as x, y, z, unlike the x, z, y order of the grid's
            // constructor.
            EXPECT_EQ(mesh["size"], json::array({shape.Points.sizeX(), shape.Points.sizeY(), shape.Points.sizeZ()}));
            // Colours are written as hex without their alpha: 200, 10, 10 gives c8, 0a, 0a.
            EXPECT_EQ(mesh["palette"], json::array({"#c80a0a", "#0ac80a"}));
            EXPECT_EQ(mesh["voxels"], SceneTemplate::encodeVoxels(modelBox(shape.Points, shape.Palette)));
        }
        EXPECT_TRUE(child(diorama, "ground"));
        const json* lights = child(diorama, "lights");
        ASSERT_TRUE(lights);
        EXPECT_EQ((*lights)["children"][0]["light"]["type"], "directional");
    }
    EXPECT_EQ(seenModes, (std::set<int>{0, 1, 2}));

    // Story 0: a fading light at mode 1 (turned 90, so its offset turns too),
    // its range in world units; a floating mode sits a layer down.
    const json a = parsed("stories_complete/story_0.json");
    // Child 0 is the sun, so the story's own light is child 1. Its height of 5 is the ground's 3
    // layers plus the offset of 2, measured from the foot of the mode and not from its top. The
    // position stays in cells because the diorama carries the scale, while the range is scaled
    // here: 8 * 0.5 = 4.
    const json& lamp = (*child(a["root"]["children"][0], "lights"))["children"][1];
    EXPECT_EQ(lamp["position"], json::array({-6, 5, 0}));
    EXPECT_EQ(lamp["light"]["range"], 4);
    EXPECT_EQ(lamp["components"]["PixelStoryLightFade"], json::parse(R"({"minIntensity": 0.5, "maxIntensity": 1.5})"));
    EXPECT_FALSE(a["root"].contains("animation"));
    const json b = parsed("stories_complete/story_1.json");
    // The ground is 3 layers high, so a mode on land would stand at 3; on the sunken water it
    // stands at 2.
    EXPECT_EQ((*child(b["root"]["children"][0], "3"))["position"], json::array({0, 2, 0}));
    EXPECT_EQ(b["root"]["animation"]["keys"].size(), 3u);
    // Passes both when the flag is absent and when it is written as false, so the animation must
    // not be marked as enabled in the template.
    EXPECT_FALSE(b["root"]["animation"].value("enabled", false));
}

TEST_F(StoryBuilderTest, SameSourcesGiveTheSameBytes) {
    ASSERT_TRUE(generate());
    // A copy is needed because the next run clears `files`. The comparison covers the set of paths
    // as well as their bytes.
    const StoryBuilder::Files first = files;
    ASSERT_TRUE(generate());
    EXPECT_EQ(files, first);
}

// Each case rewrites one source (or removes it with empty text) and expects
// the build to fail with an error holding `want`.
struct CrossCase {
    std::string file, text, want;
};

TEST_F(StoryBuilderTest, ChecksAcrossAndWithinStories) {
    // Replaces the first match only. A missing match is reported and then makes `replace` throw,
    // so a case cannot run on unchanged text after its source is edited.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string a = kStoryA, b = kStoryB;
    // The positions sit just past the limits. Model 2 at -4 spans x -5 to -3, and model 1 turned
    // by 90 spans -7 to -5: they merely touch, yet count as overlapping because a free cell is
    // required. At 16, model 2 spans 15 to 17 while the ground ends at 15. At 7, model 3 spans 5.5
    // to 8.5 while the pond ends at 8.
    const std::vector<CrossCase> cases = {
        {"0-alder-wood.story", replaced(a, "mode: 2 at=6,0", "mode: 2 at=6,0\nmode: 9 at=0,7"),
         "0-alder-wood.story:6: model 9 is not made by any model source"},
        {"1-bay.story", replaced(b, "mode: 3 at=0,0 on=water", "mode: 1 at=0,0 on=water"),
         "1-bay.story:6: model 1 is already a mode of story 0"},
        {"1-bay.story", replaced(b, "name: Bay", "name: Alder Wood"), "1-bay.story:1: the name 'Alder Wood' is also story 0's"},
        {"1-bay.story", replaced(b, "theme: Seaside", "theme: Desert"), "1-bay.story:2: theme 'Desert' is not listed"},
        {"themes.story", "theme: Forest\ntheme: Seaside\ntheme: Farm\n", "themes.story:3: theme 'Farm' has no stories"},
        {"themes.story", "theme: Forest\ntheme: Space\n", "themes.story:2: theme 'Space' would play the list 'space'"},
        {"1-bay.story", "", "themes.story:2: theme 'Seaside' has no stories"},
        {"1-cove.story", b, "1-cove.story: story 1 is also made by"},
        {"themes.story", "", "themes.story: missing"},
        {"0-alder-wood.story", replaced(a, "mode: 2 at=6,0", "mode: 2 at=-4,0"),
         "0-alder-wood.story:5: mode 2 overlaps mode 1 (line 6)"},
        {"0-alder-wood.story", replaced(a, "mode: 2 at=6,0", "mode: 2 at=16,0"),
         "0-alder-wood.story:5: mode 2 (2 x 2 cells at 16,0) is off its ground: it reaches over the edge"},
        {"0-alder-wood.story", replaced(a, "mode: 2 at=6,0", "mode: 2 at=6,0 on=water"),
         "0-alder-wood.story:5: mode 2 (2 x 2 cells at 6,0) is off its ground: it reaches out of the water"},
        {"0-alder-wood.story", replaced(a, "mode: 2 at=6,0", "pond: at=6,0 size=6x6 color=#0000ff\nmode: 2 at=6,0"),
         "0-alder-wood.story:6: mode 2 (2 x 2 cells at 6,0) is off its ground: it reaches over the edge or into water"},
        {"1-bay.story", replaced(b, "mode: 3 at=0,0 on=water", "mode: 3 at=7,0 on=water"),
         "1-bay.story:6: mode 3 (3 x 3 cells at 7,0) is off its ground: it reaches out of the water"},
    };
    for (const CrossCase& c : cases) {
        SetUp();
        // Restoring the sources does not remove files that an earlier case added, such as the
        // second source for story 1, so they are deleted here before the next case is written.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "themes.story" && e.path().filename() != "0-alder-wood.story" &&
                e.path().filename() != "1-bay.story")
                fs::remove(e.path());
        if (c.text.empty())
            fs::remove(dir.path() / c.file);
        else
            write(c.file, c.text);
        EXPECT_FALSE(generate()) << c.want;
        // One wanted text among the errors is enough, since a single change can cause several:
        // listing Space in place of Seaside also leaves the Bay story with an unlisted theme.
        const bool found = std::any_of(errors.begin(), errors.end(),
                                       [&](const std::string& e) { return e.find(c.want) != std::string::npos; });
        EXPECT_TRUE(found) << "want " << c.want << "\ngot " << ::testing::PrintToString(errors);
    }
    // A gap in the ids: only story 1 is left, so there is no story 0.
    SetUp();
    fs::remove(dir.path() / "0-alder-wood.story");
    // Forest has to leave the list along with its only story, or the build would also fail for a
    // theme without stories.
    write("themes.story", "theme: Seaside\n");
    EXPECT_FALSE(generate());
    EXPECT_NE(::testing::PrintToString(errors).find("there is no story 0"), std::string::npos)
        << ::testing::PrintToString(errors);
}

TEST_F(StoryBuilderTest, TheGroundSinksPondsAndKeepsScatterOffTheModes) {
    std::string error;
    const auto s = StorySource::parse(R"(name: G
theme: Forest
ground: 20x12 height=3 shape=box taper=1 top=#00ff00 side=#884400
pond: at=6,0 size=4x4 color=#0000ff
path: from=-10,-5 to=10,-5 width=1 color=#ccaa66
scatter: color=#ff00ff count=200 seed=1
mode: 1 at=-4,1
sun: angles=50,-30
)",
                                      "g.story", 0, error);
    ASSERT_TRUE(s) << error;
    // The models are passed along because the mode's footprint, which scatter must avoid, comes
    // from the model's size and not from the story source.
    const StoryBuilder::Ground g = StoryBuilder::makeGround(*s, models);
    ASSERT_EQ(g.grid.sizeX(), 20);
    ASSERT_EQ(g.grid.sizeZ(), 12);
    ASSERT_EQ(g.grid.sizeY(), 4); // three layers and the scatter's
    // Takes x, z, y like the grid and returns the colour as hex without alpha, or "-" for an empty
    // voxel, so one string comparison covers both.
    auto colourAt = [&](int x, int z, int y) {
        const std::uint8_t v = g.grid.at(x, z, y);
        return v == VoxelGrid::kEmpty ? std::string("-") : fmt::format("{:02x}{:02x}{:02x}",
                                                                          static_cast<int>(g.palette[v].r),
                                                                          static_cast<int>(g.palette[v].g),
                                                                          static_cast<int>(g.palette[v].b));
    };
    // The pond's middle (x = 16, z = 6) is sunk one layer into water.
    EXPECT_EQ(colourAt(16, 6, 2), "-");
    EXPECT_EQ(colourAt(16, 6, 1), "0000ff");
    EXPECT_EQ(g.cells[16 + 6 * 20], StoryBuilder::Cell::Water);
    // The path runs along z = 1 (centre -5 + 6 - 0.5); the side is below the top.
    EXPECT_EQ(colourAt(10, 0, 2), "ccaa66");
    EXPECT_EQ(colourAt(10, 6, 0), "884400");
    // The taper leaves the bottom layer's edge empty under a full top.
    EXPECT_EQ(colourAt(10, 0, 0), "-");
    // Index 10 is x = 10, z = 0, the same column whose bottom voxel is empty: the cell map
    // describes the top layer, so the taper does not turn land into nothing.
    EXPECT_EQ(g.cells[10], StoryBuilder::Cell::Land);
    // Scatter lies on bare top cells only, never on the mode (4 x 2 around -4,1)
    // nor within a cell of it.
    int scattered = 0;
    for (int z = 0; z < 12; ++z)
        for (int x = 0; x < 20; ++x) {
            if (colourAt(x, z, 3) == "-") continue;
            ++scattered;
            EXPECT_EQ(colourAt(x, z, 2), "00ff00") << x << "," << z;
            // Turns a cell index into the story's centred coordinates, taken at the middle of the
            // cell. Half the footprint plus one cell gives the limits 3 and 2, which rule out x 3
            // to 8 and z 5 to 8.
            const float cx = x + 0.5f - 10.f, cz = z + 0.5f - 6.f;
            EXPECT_FALSE(std::abs(cx + 4.f) <= 3.f && std::abs(cz - 1.f) <= 2.f) << x << "," << z;
        }
    // Keeps the loop above from passing simply because there was no scatter to look at.
    EXPECT_GT(scattered, 50);
}

} // namespace
} // namespace vb::voxtool

namespace vb::voxtool {
namespace {

// The shipped story assets hang together: every story model is a mode of
// one story, every story is in one group whose name is a play list, every
// template says what the table says and reads as the game reads it, and
// every mode and every story card has both icons.
TEST(StoryAssetsRepo, TablesTemplatesPlayListsAndIconsAgree) {
    const fs::path repo = VB_SOURCE_DIR, assets = repo / "assets";
    if (!StoryBuilder::hasStories(repo / "content/stories")) GTEST_SKIP() << "no story sources yet";
    auto load = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string why;
        auto doc = JsonInput::parse(text, why);
        EXPECT_TRUE(doc) << p << ": " << why;
        return doc ? *doc : json();
    };
    const json table = load(assets / StoryBuilder::kStoryTable);
    const json groups = load(assets / StoryBuilder::kGroupTable);
    const json names = load(assets / StoryBuilder::kGroupNames);
    ASSERT_TRUE(table.is_object() && groups.is_array() && names.is_array());
    // Groups and names are paired by index, and the lookup of the play list further down depends
    // on equal lengths.
    ASSERT_EQ(names.size(), groups.size());

    std::set<int> models; // every story model the content makes, as mode ids
    for (const auto& e : fs::directory_iterator(repo / "content/stories"))
        if (e.path().extension() == ".txt" || e.path().extension() == ".vox")
            models.insert(std::stoi(e.path().filename().string()) - 1);
    std::set<int> modes;
    for (const auto& [id, info] : table.items()) {
        for (const json& m : info["modesID"]) {
            EXPECT_TRUE(modes.insert(m.get<int>()).second) << "mode " << m << " is in two stories";
            for (const char* look : {"color", "gray"})
                EXPECT_TRUE(fs::exists(assets / fmt::format("mode_icons/{}_{}.png", m.get<int>(), look)))
                    << "run `voxtool icons`: mode " << m << " has no " << look << " icon";
        }
        for (const char* card : {"", "_gray"})
            EXPECT_TRUE(fs::exists(assets / fmt::format("mode_icons/story_{}{}.png", id, card)))
                << "run `voxtool icons`: story " << id << " has no card icon story_" << id << card;
        const fs::path file = assets / fmt::format("stories_complete/story_{}.json", id);
        const json t = load(file);
        {
            // Reads the same file again as raw text, because the template parser checks the format
            // itself, beyond being valid JSON.
            std::ifstream in(file, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::string error;
            EXPECT_TRUE(SceneTemplate::parse(text, file.filename().string(), error)) << error;
        }
        const json& story = t["root"]["components"]["Story"];
        EXPECT_EQ(story["storyName"], info["storyName"]);
        ASSERT_EQ(story["storyModes"].size(), info["modesID"].size());
        for (std::size_t i = 0; i < info["modesID"].size(); ++i)
            EXPECT_EQ(story["storyModes"][i], fmt::format("diorama/{}", info["modesID"][i].get<int>() + 1));

        // The colouring scene plays the list named after the story's group.
        int group = -1;
        // The table goes from group to stories, so the group is found by searching them all. The
        // loop does not stop at a match, which lets it notice a story listed twice.
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (const json& s : groups[g])
                if (s == std::stoi(id)) {
                    EXPECT_EQ(group, -1) << "story " << id << " is in two groups";
                    group = static_cast<int>(g);
                }
        ASSERT_GE(group, 0) << "story " << id << " is in no group";
        // This is a copy, so lowering its case for the folder name leaves the names table as it
        // was: "Forest" looks for the folder "forest".
        std::string list = names[static_cast<std::size_t>(group)];
        for (char& c : list)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(fs::is_directory(assets / "sounds/lists" / list)) << "story " << id << " plays " << list;
    }
    // Comparing whole sets catches both directions: a model that no story places and a mode that
    // has no model source.
    EXPECT_EQ(modes, models) << "every story model is a mode of a story";
}

} // namespace
} // namespace vb::voxtool

namespace vb::voxtool {
namespace {

// The game builds every shipped template with its own components: the Story
// names its modes in order, each with its ModeController and anchor.
TEST(StoryAssetsRepo, TheGameBuildsEveryShippedStory) {
    const fs::path repo = VB_SOURCE_DIR;
    if (!StoryBuilder::hasStories(repo / "content/stories")) GTEST_SKIP() << "no story sources yet";
    Engine e = Engine::forTests({.assets = repo / "assets"});
    ResourcesManager& res = *e.runtime.scene.createObject("resources")->addComponent<ResourcesManager>();
    // A frame has to run before the component's tables are read below.
    e.runtime.runFrame();
    // These counts and groups are written out by hand, so adding, removing or regrouping a shipped
    // story means changing them too.
    ASSERT_EQ(res.allStoryModesInfo.size(), 8u);
    ASSERT_EQ(res.groupInfo, (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}, {5, 6, 7}}));
    for (const auto& [id, info] : res.allStoryModesInfo) {
        Story* story = res.GetStoryById(id);
        ASSERT_TRUE(story) << "story " << id;
        EXPECT_EQ(story->StoryName(), info.storyName);
        // Compares order as well as content, since both sides are lists.
        EXPECT_EQ(story->ModesId(), info.modesID) << "story " << id;
        for (int mode : info.modesID) {
            GameObject* m = story->gameObject()->find(fmt::format("diorama/{}", mode + 1));
            ASSERT_TRUE(m) << "story " << id << " mode " << mode;
            EXPECT_TRUE(m->getComponent<ModeController>());
            // Must stop the test when there are no children, as `front` on an empty list is
            // undefined.
            ASSERT_FALSE(m->children().empty());
            EXPECT_EQ(m->children().front()->name(), "anchor");
        }
    }
}

} // namespace
} // namespace vb::voxtool
