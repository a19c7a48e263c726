/*
 * Checks scene templates from text to living objects, using one sample document, storyDoc(), that
 * the tests take whole or edit in one place; the run-length test works on bare strings instead. A
 * document goes through the local parse() helper, which fixes the source name, so expected errors
 * can be compared in full as "story_3.json: " plus a path and a reason. The tests that instantiate
 * need a Factories object alive first, because the sample names the component types "Story" and
 * "Mode". TestStory and TestMode then record the order of building: the story fills its mode list
 * in a deferred step, and the mode notes on waking whether that list was filled. The cache test
 * writes files to a temporary directory and tells a cached template from a fresh one by pointer.
 */
#include "engine/core/Scene.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SceneTemplate.hpp"
#include "engine/testing/TempDir.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace vb;
using nlohmann::json;

namespace {

// A small diorama: a ground mesh, a mode object "1" with its anchor and one
// part, a lamp and a spark effect; the root carries a test "Story" whose
// modes are paths below the root, and an animation.
json storyDoc() {
    // Error paths and find() calls in the tests count on this layout: child 0 of the root is
    // "diorama", whose children are ground (0), "1" (1) and lamp (2), and child 1 is "sparks".
    // Inserting a child shifts the indices in the expected messages. Ground holds 3*1*2 = 6 cells,
    // covered by "4*0 - 1" as 4 + 1 + 1.
    return json::parse(R"({
      "format": "voxbloom-scene-template",
      "version": 1,
      "meshes": {
        "ground": {"size": [3, 1, 2], "palette": ["#5f9e4a", "#8B5A2B"], "voxels": "4*0 - 1"},
        "tree": {"size": [1, 2, 1], "palette": ["#206020"], "voxels": "2*0"}
      },
      "root": {
        "name": "story_3",
        "animation": {"duration": 4, "keys": [{"time": 0, "rotation": [0, 0, 0]}, {"time": 4, "rotation": [0, 360, 0]}]},
        "components": {"Story": {"storyID": 3, "storyModes": ["diorama/1"]}},
        "children": [
          {"name": "diorama", "position": [0, -1, 0], "children": [
            {"name": "ground", "mesh": "ground", "scale": [2, 1, 2]},
            {"name": "1", "active": false, "rotation": [0, 90, 0], "components": {"Mode": {}}, "children": [
              {"name": "anchor", "position": [0, 3, 0]},
              {"name": "tree", "mesh": "tree", "position": [1, 1, 0]}
            ]},
            {"name": "lamp", "position": [0, 4, 0], "light": {"type": "point", "color": [1, 0.8, 0.5, 1], "range": 6}}
          ]},
          {"name": "sparks", "particles": {"startSize": [0.1, 0.2], "burst": 12, "gravity": [0, -2, 0], "additive": true}}
        ]
      }
    })");
}

// The test's game components: a story that keeps its modes, and a mode that
// notes whether the story's references were there when it woke.
class TestStory : public Component {
public:
    // Stays 0 when the fields leave storyID out, since read() keeps the old value for a missing
    // member.
    int storyID = 0;
    std::vector<GameObject*> modes;
};
// Must sit exactly two levels below the object with the TestStory, as "1" does under "diorama"
// under the root, because awake() climbs two parents without checking them.
class TestMode : public Component {
public:
    // Written only in awake(), so false means either that the component never woke or that it woke
    // before the story had its modes.
    bool sawStory = false;
    void awake() override {
        auto* s = gameObject()->parent()->parent()->getComponent<TestStory>();
        sawStory = s && !s->modes.empty();
    }
};

// Registers the two factories for one test and removes them afterwards.
struct Factories {
    // The registry is shared by the whole run, so an object of this type has to live through every
    // instantiate() call that expects the two types to exist.
    Factories() {
        SceneTemplate::registerComponent("Story", [](GameObject& o, const json& f, SceneTemplate::Context& ctx) {
            // The component is added before its fields are checked because read() writes straight
            // into storyID. A half-filled one does no harm: returning false fails the whole
            // instantiation, which removes the tree with it.
            auto* s = o.addComponent<TestStory>();
            std::vector<std::string> paths;
            // The checks stop at the first failure, so the error reported is that of the first one
            // that refuses. onlyMembers() goes first and also rejects fields that are not an
            // object.
            if (!ctx.onlyMembers(f, {"storyID", "storyModes"}) || !ctx.read(f, "storyID", s->storyID, 0, 1000) ||
                !ctx.read(f, "storyModes", paths))
                return false;
            // Looking the paths up has to wait: the root's components are made before its
            // children, so "diorama/1" does not exist while this factory runs. The paths are
            // captured by value because the factory's local vector is gone by the time the step
            // runs; the component pointer stays good since the object owning it is still in the
            // tree.
            ctx.defer([s, paths](SceneTemplate::Context& c) {
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    GameObject* m = c.find(paths[i]);
                    // The index goes into the member path, so a bad second entry is reported at
                    // root/components/Story/storyModes/1 and not just at the list.
                    if (!m) return c.fail("storyModes/" + std::to_string(i), "no object at " + paths[i]);
                    s->modes.push_back(m);
                }
                return true;
            });
            return true;
        });
        // "Mode" takes no fields at all: the empty list makes any member an error, and {} is the
        // one accepted value.
        SceneTemplate::registerComponent("Mode", [](GameObject& o, const json& f, SceneTemplate::Context& ctx) {
            if (!ctx.onlyMembers(f, {})) return false;
            o.addComponent<TestMode>();
            return true;
        });
    }
    // Removes the types even when a failed ASSERT leaves the test early, so no test depends on
    // what an earlier one registered.
    ~Factories() {
        SceneTemplate::unregisterComponent("Story");
        SceneTemplate::unregisterComponent("Mode");
    }
};

// Goes through text on purpose, so each edited document takes the same road as a file. An edit
// must therefore leave something that dump() can write as JSON.
std::optional<SceneTemplate> parse(const json& doc, std::string& error) {
    return SceneTemplate::parse(doc.dump(), "story_3.json", error);
}

// Each row breaks one thing in a fresh copy of the sample, so the expected message can only come
// from that edit.
TEST(SceneTemplate, RefusesABadFileNamingThePathInIt) {
    using Edit = std::function<void(json&)>;
    // The expected texts are compared whole, which pins down the path, the reason and the limits
    // named in it. A limit may depend on the document: the key time of -1 is refused against 0..4
    // because the animation's duration is 4.
    const struct {
        const char* what;
        Edit edit;
        const char* expect; // the error after "story_3.json: "
    } rows[] = {
        {"unknown top member", [](json& d) { d["extra"] = 1; }, "extra: unknown member"},
        {"other format", [](json& d) { d["format"] = "scene"; }, "format: expected \"voxbloom-scene-template\""},
        {"newer version", [](json& d) { d["version"] = 2; }, "version: this game reads version 1"},
        {"no root", [](json& d) { d.erase("root"); }, "root: missing"},
        {"unknown node member", [](json& d) { d["root"]["children"][0]["colour"] = 1; },
         "root/children/0/colour: unknown member"},
        {"position not a vector", [](json& d) { d["root"]["children"][0]["position"] = "up"; },
         "root/children/0/position: expected [x, y, z]"},
        {"position of strings", [](json& d) { d["root"]["children"][0]["position"][1] = "1"; },
         "root/children/0/position/1: expected a number"},
        {"name missing", [](json& d) { d["root"]["children"][1].erase("name"); }, "root/children/1/name: missing"},
        {"name with a slash", [](json& d) { d["root"]["name"] = "a/b"; }, "root/name: a name cannot contain '/'"},
        {"active not a bool", [](json& d) { d["root"]["active"] = 1; }, "root/active: expected true or false"},
        {"children not an array", [](json& d) { d["root"]["children"] = json::object(); },
         "root/children: expected an array of objects"},
        {"mesh not in meshes", [](json& d) { d["root"]["children"][0]["children"][0]["mesh"] = "rock"; },
         "root/children/0/children/0/mesh: no mesh named \"rock\" in meshes"},
        {"range below zero", [](json& d) { d["root"]["children"][0]["children"][2]["light"]["range"] = -1; },
         "root/children/0/children/2/light/range: expected a number in 0.001..10000"},
        {"range a string", [](json& d) { d["root"]["children"][0]["children"][2]["light"]["range"] = "far"; },
         "root/children/0/children/2/light/range: expected a number"},
        {"spot light", [](json& d) { d["root"]["children"][0]["children"][2]["light"]["type"] = "spot"; },
         "root/children/0/children/2/light/type: expected \"directional\" or \"point\""},
        {"colour above 1", [](json& d) { d["root"]["children"][0]["children"][2]["light"]["color"][0] = 2; },
         "root/children/0/children/2/light/color/0: expected a number in 0..1"},
        {"particle range upside down", [](json& d) { d["root"]["children"][1]["particles"]["startSize"] = {2, 1}; },
         "root/children/1/particles/startSize: min is above max"},
        {"burst not whole", [](json& d) { d["root"]["children"][1]["particles"]["burst"] = 1.5; },
         "root/children/1/particles/burst: expected a whole number in 0..10000"},
        {"unknown particle setting", [](json& d) { d["root"]["children"][1]["particles"]["maxParticles"] = 9; },
         "root/children/1/particles/maxParticles: unknown member"},
        {"zero duration", [](json& d) { d["root"]["animation"]["duration"] = 0; },
         "root/animation/duration: must be above 0"},
        {"keys out of order", [](json& d) { d["root"]["animation"]["keys"][1]["time"] = -1; },
         "root/animation/keys/1/time: expected a number in 0..4"},
        {"keys unsorted",
         [](json& d) {
             // Times 3 and 2 both lie within the duration of 4, so each passes the range check and
             // only their order is left to refuse.
             d["root"]["animation"]["keys"][0]["time"] = 3;
             d["root"]["animation"]["keys"][1]["time"] = 2;
         },
         "root/animation/keys/1/time: keys must be sorted by time"},
        {"component fields not an object", [](json& d) { d["root"]["components"]["Story"] = 3; },
         "root/components/Story: expected an object of fields"},
        {"size zero", [](json& d) { d["meshes"]["tree"]["size"][0] = 0; },
         "meshes/tree/size/0: expected a whole number in 1..256"},
        {"size too big", [](json& d) { d["meshes"]["tree"]["size"][2] = 257; },
         "meshes/tree/size/2: expected a whole number in 1..256"},
        {"bad palette colour", [](json& d) { d["meshes"]["ground"]["palette"][1] = "#12345"; },
         "meshes/ground/palette/1: expected \"#rrggbb\""},
        {"voxel colour outside the palette", [](json& d) { d["meshes"]["tree"]["voxels"] = "0 1"; },
         "meshes/tree/voxels: run 2 (\"1\"): colour 1 is not in the palette of 1"},
        {"runs short of the box", [](json& d) { d["meshes"]["tree"]["voxels"] = "0"; },
         "meshes/tree/voxels: the runs cover 1 of the box's 2 cells"},
        {"unknown mesh member", [](json& d) { d["meshes"]["tree"]["origin"] = "bottom"; },
         "meshes/tree/origin: unknown member"},
        {"voxels missing", [](json& d) { d["meshes"]["tree"].erase("voxels"); }, "meshes/tree/voxels: missing"},
    };
    for (const auto& r : rows) {
        // A new document for each row keeps one row's damage out of the next.
        json doc = storyDoc();
        r.edit(doc);
        std::string error;
        EXPECT_FALSE(parse(doc, error)) << r.what;
        EXPECT_EQ(error, std::string("story_3.json: ") + r.expect) << r.what;
    }
    std::string error;
    // The unedited sample must parse; otherwise the rows above could be failing for a reason of
    // the sample's own.
    EXPECT_TRUE(parse(storyDoc(), error)) << error;

    // Text that is not a template at all.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // The bracket string and "[1, 2]" are well-formed JSON of the wrong shape, "1e999" is beyond
    // the range of a double, and the other two are cut short or empty. The view of the bracket
    // string stays valid because the string outlives the loop.
    for (std::string_view text : {std::string_view("{\"format\": "), std::string_view("[1, 2]"),
                                  std::string_view(deep), std::string_view("1e999"), std::string_view("")}) {
        // Calls the class directly because the helper takes a JSON value: text handed to it would
        // become a quoted JSON string and no longer be the input meant here.
        EXPECT_FALSE(SceneTemplate::parse(text, "story_3.json", error)) << text;
        // Only the start is compared, so the wording of the reason is left open for these inputs.
        EXPECT_EQ(error.rfind("story_3.json: ", 0), 0u) << error;
    }
}

// Counts are tested past two integer widths. 4294967297 is 2^32 + 1 and would wrap to 1 in 32
// bits, just filling the one-cell box, so it must be refused as too many cells;
// 99999999999999999999 does not fit in 64 bits and has a message of its own.
TEST(SceneTemplate, RunLengthCodeCoversTheBoxExactly) {
    const std::uint8_t E = VoxelBox::kEmpty;
    // Colour indices run from 0 to palette - 1: with 255 colours, 254 is accepted and 255 refused.
    // In the first row the runs give 2 + 1 + 3 + 1 = 7 cells. A tab does not separate runs, and
    // the error shows it as '?'.
    const struct {
        const char* text;
        std::size_t cells, palette;
        std::vector<std::uint8_t> expect; // empty: refused
        const char* error = "";
    } rows[] = {
        {"2*0 1 3*- 2", 7, 3, {0, 0, 1, E, E, E, 2}},
        {"-", 1, 0, {E}},
        {"  1*1   2*0 ", 3, 2, {1, 0, 0}},       // spaces around runs do not matter
        {"01", 1, 2, {1}},
        {"254", 1, 255, {254}},
        {"", 1, 1, {}, "the runs cover 0 of the box's 1 cells"},
        {"4*0", 3, 1, {}, "run 1 (\"4*0\"): the runs cover more than the box's 3 cells"},
        {"0*1", 1, 2, {}, "run 1 (\"0*1\"): a run of 0 cells"},
        {"*1", 1, 2, {}, "run 1 (\"*1\"): the count before '*' is not a whole number"},
        {"2*", 2, 2, {}, "run 1 (\"2*\"): expected a colour index or '-'"},
        {"1**0", 1, 2, {}, "run 1 (\"1**0\"): expected a colour index or '-'"},
        {"0 -1", 2, 2, {}, "run 2 (\"-1\"): expected a colour index or '-'"},
        {"+1", 1, 2, {}, "run 1 (\"+1\"): expected a colour index or '-'"},
        {"1\t0", 2, 2, {}, "run 1 (\"1?0\"): expected a colour index or '-'"},
        {"1*255", 1, 255, {}, "run 1 (\"1*255\"): colour 255 is not in the palette of 255"},
        {"1*0001", 1, 2, {}, "run 1 (\"1*0001\"): the colour is not in the palette"},
        {"99999999999999999999*0", 5, 1, {}, "run 1 (\"99999999999999999999*0\"): more cells than the box holds"},
        {"4294967297*0", 1, 1, {}, "run 1 (\"4294967297*0\"): the runs cover more than the box's 1 cells"},
    };
    for (const auto& r : rows) {
        std::string error;
        const auto got = SceneTemplate::decodeVoxels(r.text, r.cells, r.palette, error);
        // An empty list marks a refused row, so a row that should succeed needs at least one cell.
        if (r.expect.empty()) {
            EXPECT_FALSE(got) << r.text;
            EXPECT_EQ(error, r.error) << r.text;
        } else {
            // Has to be an ASSERT, as the next line dereferences the result.
            ASSERT_TRUE(got) << r.text << ": " << error;
            EXPECT_EQ(*got, r.expect) << r.text;
        }
    }
    // Written back: runs of one drop their count, empty cells are '-'.
    VoxelBox box{.size = {7, 1, 1}, .palette = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
                 .cells = {0, 0, 1, E, E, E, 2}};
    EXPECT_EQ(SceneTemplate::encodeVoxels(box), "2*0 1 3*- 2");
    // Empty cells are joined into runs just like coloured ones: seven in a row give a single run.
    box.cells = {E, E, E, E, E, E, E};
    EXPECT_EQ(SceneTemplate::encodeVoxels(box), "7*-");
}

// Compares data with data and then JSON with JSON. The first shows that nothing is lost on the way
// out and back, the second that writing is stable.
TEST(SceneTemplate, WritesWhatItReads) {
    std::string error;
    auto first = parse(storyDoc(), error);
    ASSERT_TRUE(first) << error;
    const json written = first->toJson();
    // Written with an indent of 2, so line breaks and spaces between members must not matter to
    // parse().
    auto second = SceneTemplate::parse(written.dump(2), "story_3.json", error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->meshes, first->meshes);
    EXPECT_EQ(second->root, first->root);
    EXPECT_EQ(second->toJson(), written) << "a second round changes nothing";

    // The data as read: defaults where members were left out.
    const SceneTemplate::Node& ground = first->root.children[0].children[0];
    EXPECT_EQ(ground.shader, "Ovix/StoryDiffuse");
    EXPECT_EQ(ground.scale, glm::vec3(2, 1, 2));
    const SceneTemplate::Node& mode = first->root.children[0].children[1];
    EXPECT_FALSE(mode.active);
    ASSERT_TRUE(first->root.children[0].children[2].light);
    EXPECT_EQ(first->root.children[0].children[2].light->intensity, 1.f);
    // Each pair of hex digits is divided by 255, so 8B is 139 / 255, about 0.545. The palette text
    // has no alpha, which becomes 1. The comparison is exact, so parse() must arrive at the very
    // same floats.
    EXPECT_EQ(first->meshes.at("ground").palette[1], glm::vec4(0x8b / 255.f, 0x5a / 255.f, 0x2b / 255.f, 1.f));
    EXPECT_EQ(written["meshes"]["ground"]["voxels"], "4*0 - 1");
    // The sample spells this colour "#8B5A2B"; either case is read, but lower case is written.
    EXPECT_EQ(written["meshes"]["ground"]["palette"][1], "#8b5a2b");
    EXPECT_FALSE(written["root"]["children"][0]["children"][0].contains("position")) << "defaults stay out";
    // The floats cannot simply be widened: 0.1f as a double is about 0.10000000149, which differs
    // from 0.1 and would fail here.
    EXPECT_EQ(written["root"]["children"][1]["particles"]["startSize"], json({0.1, 0.2})) << "floats read tidy";

    // What the content pipeline builds in code is checked the same way.
    SceneTemplate made = *first;
    // A copy takes the data only, so the edits below touch neither the first template nor its
    // meshes.
    EXPECT_EQ(made.check(), "");
    // The tree has two cells and one colour, so its cells now encode as "0 7", and the second run
    // is the one reported.
    made.meshes["tree"].cells[1] = 7;
    EXPECT_EQ(made.check(), "story_3.json: meshes/tree/voxels: run 2 (\"7\"): colour 7 is not in the palette of 1");
    // Starts again from the good data, since check() reports only the first problem and the bad
    // cell would still be there.
    made = *first;
    made.root.children[0].children[1].mesh = "bush";
    EXPECT_EQ(made.check(), "story_3.json: root/children/0/children/1/mesh: no mesh named \"bush\" in meshes");
}

// The inactive object "1" is what makes the waking order visible: its TestMode cannot wake during
// instantiate(), only when the test shows it.
TEST(SceneTemplate, InstantiateBuildsTheTreeAndResolvesReferencesBeforeAnythingWakes) {
    Factories factories;
    std::string error;
    auto t = parse(storyDoc(), error);
    ASSERT_TRUE(t) << error;
    Scene scene;
    GameObject* holder = scene.createObject("stories");
    GameObject* story = t->instantiate(scene, holder, error);
    ASSERT_NE(story, nullptr) << error;
    EXPECT_EQ(story->parent(), holder);
    // The tree is built under an inactive root, so this shows that the root was given its own flag
    // at the end.
    EXPECT_TRUE(story->activeSelf());

    // Names and transforms.
    EXPECT_EQ(story->child(0)->name(), "diorama");
    EXPECT_EQ(story->child(1)->name(), "sparks");
    // find() must also reach objects that are switched off, as this one is, and those below it.
    GameObject* mode = story->find("diorama/1");
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->activeSelf());
    EXPECT_NEAR(mode->transform()->localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(mode->child(0)->name(), "anchor");
    EXPECT_EQ(mode->child(0)->transform()->localPosition(), glm::vec3(0, 3, 0));
    EXPECT_EQ(story->find("diorama/ground")->transform()->localScale(), glm::vec3(2, 1, 2));
    // The quarter turn takes (1, 1, 0) to (0, 1, -1), and the diorama's offset of -1 in y then
    // gives (0, 0, -1). The holder and the root add nothing, as neither is moved.
    EXPECT_NEAR(glm::distance(story->find("diorama/1/tree")->transform()->position(), glm::vec3(0, 0, -1)), 0.f,
                1e-4f)
        << "(1, 1, 0) turned 90° about y, under a parent lowered by 1";

    // Meshes share one material per shader; the tree mesh is two cells high.
    auto* groundR = story->find("diorama/ground")->getComponent<MeshRenderer>();
    auto* treeR = story->find("diorama/1/tree")->getComponent<MeshRenderer>();
    ASSERT_TRUE(groundR && treeR);
    EXPECT_EQ(groundR->sharedMaterial, treeR->sharedMaterial);
    EXPECT_EQ(groundR->sharedMaterial->shaderName(), "Ovix/StoryDiffuse");
    // One cell is one unit, so the box of 1 by 2 by 1 cells has bounds of that size.
    EXPECT_EQ(treeR->mesh->bounds().size(), glm::vec3(1, 2, 1));
    EXPECT_EQ(treeR->mesh, t->meshFor("tree")) << "the template's mesh, built once";

    // Light, particles, animation.
    auto* lamp = story->find("diorama/lamp")->getComponent<Light>();
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->type, Light::Type::Point);
    EXPECT_EQ(lamp->range, 6.f);
    EXPECT_EQ(lamp->color, glm::vec4(1, 0.8f, 0.5f, 1));
    auto* sparks = story->find("sparks")->getComponent<ParticleSystem>();
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->burst, 12);
    EXPECT_TRUE(sparks->additive);
    // The pair [0.1, 0.2] in the file becomes a min and a max on the component.
    EXPECT_EQ(sparks->startSize.max, 0.2f);
    EXPECT_EQ(sparks->gravity, glm::vec3(0, -2, 0));
    sparks->play();
    // Exactly 12, because playOnEnable and rateOverTime keep their defaults of false and 0 and no
    // time passes between the play and the count.
    EXPECT_EQ(sparks->particleCount(), 12u) << "a play emits the burst";
    auto* anim = story->getComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->enabled()) << "off until the game switches it on";
    EXPECT_EQ(anim->clip.keys.size(), 2u);

    // The game's components, with the deferred reference resolved before the
    // mode woke (it wakes when its object is shown).
    auto* s = story->getComponent<TestStory>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->storyID, 3);
    ASSERT_EQ(s->modes.size(), 1u);
    EXPECT_EQ(s->modes[0], mode);
    // Showing the object wakes the mode now. By this time the story's list holds it, which awake()
    // recorded in sawStory.
    mode->setActive(true);
    ASSERT_NE(mode->getComponent<TestMode>(), nullptr);
    EXPECT_TRUE(mode->getComponent<TestMode>()->sawStory);

    // A second instance is a tree of its own that shares the meshes.
    GameObject* again = t->instantiate(scene, nullptr, error);
    // With no parent given, the new tree becomes a root of the scene, beside "stories".
    ASSERT_NE(again, nullptr) << error;
    EXPECT_NE(again, story);
    EXPECT_EQ(again->find("diorama/1/tree")->getComponent<MeshRenderer>()->mesh, treeR->mesh);
    // Meshes belong to the template but materials to the instance, so a value set on one story's
    // material does not reach the other story.
    EXPECT_NE(again->find("diorama/1/tree")->getComponent<MeshRenderer>()->sharedMaterial, treeR->sharedMaterial);
}

// Every row parses, since parse() checks only that component fields are an object and does not
// look up types or shaders. The failures come at different stages: the "Mode" row fails after the
// root and its story exist, and the deferred row fails once the whole tree is built, so there are
// objects to take away again.
TEST(SceneTemplate, AFailedInstantiationLeavesNothingInTheScene) {
    using Edit = std::function<void(json&)>;
    const struct {
        const char* what;
        Edit edit;
        const char* expect;
    } rows[] = {
        {"unregistered type", [](json& d) { d["root"]["children"][1]["components"]["Nobody"] = json::object(); },
         "root/children/1/components/Nobody: no component of type \"Nobody\" is registered"},
        {"factory refuses a field", [](json& d) { d["root"]["components"]["Story"]["storyID"] = "three"; },
         "root/components/Story/storyID: expected a whole number"},
        {"factory refuses a member", [](json& d) { d["root"]["children"][0]["children"][1]["components"]["Mode"]["x"] = 1; },
         "root/children/0/children/1/components/Mode/x: unknown member"},
        {"deferred reference missing", [](json& d) { d["root"]["components"]["Story"]["storyModes"].push_back("diorama/9"); },
         "root/components/Story/storyModes/1: no object at diorama/9"},
        {"unregistered shader", [](json& d) { d["root"]["children"][0]["children"][0]["shader"] = "Nobody/Made"; },
         "root/children/0/children/0/shader: no shader named \"Nobody/Made\" is registered"},
    };
    // Registered for all rows, so that each fails for its own edit and not for a missing "Story"
    // or "Mode".
    Factories factories;
    for (const auto& r : rows) {
        json doc = storyDoc();
        r.edit(doc);
        std::string error;
        auto t = parse(doc, error);
        ASSERT_TRUE(t) << r.what << ": " << error;
        // A scene for each row, so leftovers of one failure cannot be counted in another.
        Scene scene;
        GameObject* holder = scene.createObject("stories");
        EXPECT_EQ(t->instantiate(scene, holder, error), nullptr) << r.what;
        EXPECT_EQ(error, std::string("story_3.json: ") + r.expect) << r.what;
        EXPECT_EQ(holder->childCount(), 0u) << r.what;
        // The one root is the holder. Together with the child count this catches a failed tree
        // left either under its parent or loose in the scene.
        EXPECT_EQ(scene.roots().size(), 1u) << r.what;
    }
}

TEST(SceneTemplate, TheCacheReadsAndParsesATemplateOnce) {
    vb::testing::TempDir dir;
    // Opening a file for writing does not create its directory, so it has to be there first.
    std::filesystem::create_directories(dir / "stories_complete");
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before the cache reads it.
    std::ofstream(dir / "stories_complete" / "story_3.json") << storyDoc().dump();
    json bad = storyDoc();
    // The double braces make an object with one member. The light's other members may be left out,
    // so the range is the only thing wrong.
    bad["root"]["children"][0]["light"] = {{"range", "far"}};
    std::ofstream(dir / "stories_complete" / "story_4.json") << bad.dump();
    Resources res(dir.path());
    SceneTemplateCache cache;
    std::string error;
    auto a = cache.get(res, "stories_complete/story_3", error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->source, "story_3.json");
    // Equal pointers show that the second call returned the kept template and did not parse again.
    EXPECT_EQ(cache.get(res, "stories_complete/story_3", error), a);
    EXPECT_EQ(cache.size(), 1u);

    EXPECT_FALSE(cache.get(res, "stories_complete/story_4", error));
    EXPECT_EQ(error, "story_4.json: root/children/0/light/range: expected a number");
    // With no file to name, the error starts with the resource name as it was asked for, not with
    // a file name.
    EXPECT_FALSE(cache.get(res, "stories_complete/story_9", error));
    EXPECT_EQ(error, "stories_complete/story_9: no such template");
    EXPECT_EQ(cache.size(), 1u) << "failures are not kept";

    // Fixed on disk, it loads on the next ask.
    std::ofstream(dir / "stories_complete" / "story_4.json") << storyDoc().dump();
    // Opening the file again replaced its old text. Because the earlier failure was not kept, this
    // call reads the new one, and it also builds the meshes.
    EXPECT_TRUE(cache.preload(res, "stories_complete/story_4", error)) << error;
    cache.clear();
    // The test still holds the first template, so its address cannot be reused and a different
    // pointer really means a new parse. Clearing drops only the cache's own share.
    EXPECT_NE(cache.get(res, "stories_complete/story_3", error), a) << "cleared: read again";
}

} // namespace
