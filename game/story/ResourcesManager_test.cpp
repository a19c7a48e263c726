/*
 * Exercises ResourcesManager through real files, a test HTTP server and the captured log. The
 * thumbnail tests run in a NetTestWorld and pump frames with runUntil until a callback sets a
 * flag, because the image arrives later than the call. The table parser tests need no engine and
 * call the static parse functions directly. The remaining tests build an engine and add the
 * component with keeper; tables must be on disk before that, since they are read as the component
 * wakes. Stories are checked from the JSON template to the copy that is shown.
 */
#include "game/story/ResourcesManager.hpp"

#include "engine/platform/KeyValueStore.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/core/Prefab.hpp"
#include "game/story/Story.hpp"

#include "engine/core/Log.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/net/NetTestWorld.hpp"
#include "game/common/LanguageHelper.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

// Gives a new object with its own RawImage on each call, so a texture found on the view can only
// come from the download under test.
RawImage* makeView(NetTestWorld& w) {
    return w.rt->scene.createObject<RectTransform>("thumb")->addComponent<RawImage>();
}

// The two images differ in width, 4 for the PNG and 6 for the JPEG, so the width of the loaded
// texture tells which folder it came from.
TEST(ResourcesManager, TopicThumbnailsComeFromTheColourOrGreyFolderOfTheContentHost) {
    NetTestWorld w;
    w.server.route("/quillet/headimg_color/Home_3.png",
                   {.body = testing::asText(testing::encodeImage(4, 4, testing::Format::Png))});
    w.server.route("/quillet/headimg_gray/Home_3.jpg",
                   {.body = testing::asText(testing::encodeImage(6, 6, testing::Format::Jpeg))});
    auto* res = w.addComponent<ResourcesManager>();
    struct Case {
        bool isGray;
        const char* folder;
        const char* file;
        int width;
    };
    for (const Case& c : {Case{false, "/quillet/headimg_color/", "Home_3.png", 4},
                          Case{true, "/quillet/headimg_gray/", "Home_3.jpg", 6}}) {
        RawImage* view = makeView(w);
        bool done = false;
        // No failure callback is passed here: a failed download leaves done false, and the wait
        // below then fails the test.
        res->LoadTopicModelSprite(
            "Home_3", Ref<RawImage>(view), c.isGray, [&] { done = true; }, nullptr);
        // Checked before any further frame runs, so the folder has to be chosen in the call itself
        // and not when the image arrives.
        EXPECT_EQ(res->topicSpritePath, w.server.base() + c.folder);
        ASSERT_TRUE(w.runUntil([&] { return done; }));
        ASSERT_NE(view->texture, nullptr);
        EXPECT_EQ(view->texture->width(), c.width);
        // The first case expects a request that begins "GET
        // /quillet/headimg_color/Home_3.png?language=", then the locale code and "&device=android
        // HTTP/1.1". The rfind at position 0 is a prefix test, so the headers after the request
        // line don't matter.
        const std::string target = std::string("GET ") + c.folder + c.file +
                                   "?language=" + LanguageHelper::GetLocaleCodeSystemLanguage() +
                                   "&device=android HTTP/1.1";
        EXPECT_EQ(w.server.lastRequest(std::string(c.folder) + c.file).rfind(target, 0), 0u);
    }
}

TEST(ResourcesManager, ByDefaultTheThumbnailsShippedWithTheGameAreShownOffline) {
    // No content host: the network starts as the app starts it, reading file:// below the assets.
    NetTestWorld w({.settings = [](Settings& s) { s.set("content_host", ""); }});
    // The folder below the assets matches the one on the content host, so only the base in front
    // of it changes between the two sources.
    std::filesystem::create_directories(w.dir / "assets/quillet/headimg_color");
    const auto png = testing::encodeImage(3, 2, testing::Format::Png);
    std::ofstream(w.dir / "assets/quillet/headimg_color/Sea_0.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    auto* res = w.addComponent<ResourcesManager>();
    RawImage* view = makeView(w);
    bool done = false, failed = false;
    res->LoadTopicModelSprite(
        "Sea_0", Ref<RawImage>(view), false, [&] { done = true; }, [&] { failed = true; });
    EXPECT_EQ(res->topicSpritePath.rfind("file://", 0), 0u);
    // Waits for either callback, so a failure ends the wait at once and the next assertion can
    // print the component's state.
    ASSERT_TRUE(w.runUntil([&] { return done || failed; }));
    ASSERT_TRUE(done) << res->inspectState().dump();
    EXPECT_EQ(view->texture->width(), 3);
    // The file must pass through the network layer's local reads, and be read just once for one
    // thumbnail.
    EXPECT_EQ(w.net->stats().localReads, 1u);
}

TEST(ResourcesManager, AFailedDownloadRaisesTheFailureAndLogsTwoLines) {
    // No route is set up for Home_404, so the server answers with HTTP 404.
    NetTestWorld w;
    auto* res = w.addComponent<ResourcesManager>();
    RawImage* view = makeView(w);
    Log::Capture log;
    int failed = 0, done = 0;
    res->LoadTopicModelSprite(
        "Home_404", Ref<RawImage>(view), true, [&] { ++done; }, [&] { ++failed; });
    ASSERT_TRUE(w.runUntil([&] { return failed > 0; }));
    // Two more frames give a repeated or late callback the chance to run before the counts are
    // compared.
    w.runFrames(2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(view->texture, nullptr);
    // The first line names the full address and the second the reason, so both must be logged to
    // find the image and the cause.
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ImageDownload下载图片失败：" + w.server.base() +
                                                    "/quillet/headimg_gray/Home_404.jpg"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ImageDownload下载图片失败：HTTP 404"));
    EXPECT_EQ(res->inspectState()["last"]["ok"], false);
}

// --- Tables ---

TEST(ResourcesManagerTables, TheGroupTableIsAnArrayOfArraysOfStoryIds) {
    struct Case {
        const char* text;
        bool ok;
        const char* why;
    };
    // Ids must be whole numbers that fit an int: 2147483648 is one above the largest 32-bit value.
    // 1e309 is beyond the range of a double, so it is refused as a JSON error and never reaches
    // the id check. The empty inner array is accepted at this stage; the load refuses an empty
    // group later.
    const Case cases[] = {
        {"[[0, 1], [], [2]]", true, ""},
        {"[[0], \"1\"]", false, "group 1 is not an array"},
        {"[[0, 1.5]]", false, "group 0 holds 1.5"},
        {"{\"0\": [1]}", false, "expected an array"},
        {"[[0]", false, "not JSON"},
        // An unsigned id that a signed read would wrap round to -1.
        {"[[0, 18446744073709551615]]", false, "group 0 holds 18446744073709551615"},
        {"[[0, 2147483648]]", false, "group 0 holds 2147483648"},
        {"[[1e309]]", false, "not JSON (" },
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
         false, "nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto table = ResourcesManager::parseGroupTable(c.text, "pixel_group_data", error);
        EXPECT_EQ(table.has_value(), c.ok);
        if (c.ok) {
            // The expected table is that of the single valid case; another valid case would need
            // its own expected value.
            EXPECT_EQ(*table, (std::vector<std::vector<int>>{{0, 1}, {}, {2}}));
        } else {
            // The second argument of the parser is the table's name, which has to appear in the
            // error so that the two tables can be told apart.
            EXPECT_NE(error.find("pixel_group_data: "), std::string::npos) << error;
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

TEST(ResourcesManagerTables, ABrokenStoryTableIsNamedInTheError) {
    // 65 levels, one more than the limit of 64 that the group table's error names.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    struct Case {
        std::string text;
        const char* why;
    };
    // Keys must be plain numbers: refusing "01" keeps it from naming the same story as "1". Types
    // aren't converted either, so 1 is no boolean and "2" is no mode id. Unknown members are
    // errors, which catches a misspelt name.
    const Case cases[] = {
        {"[1, 2]", "expected a JSON object"},
        {R"({"x": {"storyName": "A"}})", "\"x\" is not a story id"},
        {R"({"01": {"storyName": "A"}})", "\"01\" is not a story id"},
        {R"({"1": {"modesID": []}})", "story 1 has no storyName"},
        {"{", "not JSON"},
        {R"({"1": {"storyName": "A", "n": 1e309}})", "not JSON"},
        {deep, "not JSON"},
        {R"({"0": {"storyName": "A", "colour": 1}})", "unknown member \"colour\""},
        {R"({"0": {"storyName": 7}})", "storyName is not a text"},
        {R"({"0": {"storyName": "A", "modesID": [1, "2"]}})", "modesID holds \"2\""},
        {R"({"0": {"storyName": "A", "modesID": 3}})", "modesID is not an array"},
        {R"({"0": {"storyName": "A", "isCoinUnlock": 1}})", "isCoinUnlock is not true or false"},
        {R"({"0": {"storyName": "A", "unlockPrice": 2.5}})", "unlockPrice is not a price"},
        {R"({"0": []})", "story 0 is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ResourcesManager::parseStoryTable(c.text, "pixel_story_modeIDs", error));
        // Stricter than the group test above: the message has to begin with the table's name, not
        // just contain it.
        EXPECT_EQ(error.rfind("pixel_story_modeIDs: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Writes both tables into the test engine's assets.
void writeTables(Engine& e, const std::string& stories, const std::string& groups) {
    // Each temporary stream is closed at the end of its statement, so the files are complete when
    // the function returns. Opening them truncates, so a second call replaces both tables.
    std::ofstream(e.resources()->root() / "pixel_story_modeIDs.json") << stories;
    std::ofstream(e.resources()->root() / "pixel_group_data.json") << groups;
}

// Adding the component wakes it, and waking loads the tables, so a test can ask questions without
// running a frame. The reference is good only as long as the engine that owns the scene.
ResourcesManager& keeper(Engine& e) {
    return *e.runtime.scene.createObject("services")->addComponent<ResourcesManager>();
}

// The stories differ in number of modes, coin flag and price, so an answer taken from the wrong
// story shows.
constexpr const char* kTwoStories =
    R"({"0": {"modesID": [0, 1], "storyName": "Cabin", "isCoinUnlock": false, "unlockPrice": 0},
        "1": {"modesID": [4, 5, 6], "storyName": "Pond", "isCoinUnlock": true, "unlockPrice": 300}})";

TEST(ResourcesManagerTables, BothTablesAreReadOnceWhenItWakes) {
    Engine e = Engine::forTests();
    // The group lists 1 before 0, so a load that sorted the ids would fail the comparison below.
    writeTables(e, kTwoStories, "[[1, 0]]");
    ResourcesManager& res = keeper(e);
    EXPECT_EQ(res.tableError(), "");
    ASSERT_EQ(res.allStoryModesInfo.size(), 2u);
    // The values stand in the order modes, name, coin flag, price.
    EXPECT_EQ(res.allStoryModesInfo.at(1), (StoryInfo{{4, 5, 6}, "Pond", true, 300}));
    EXPECT_EQ(res.groupInfo, (std::vector<std::vector<int>>{{1, 0}}));
    // Never read again: a changed file changes nothing.
    writeTables(e, R"({"0": {"storyName": "Other"}})", "[[0]]");
    e.runtime.runFrame();
    EXPECT_EQ(res.storyInfo(0)->storyName, "Cabin");
}

TEST(ResourcesManagerTables, ATableThatBreaksTheRulesIsALoadErrorAndTheGameHasNoStories) {
    struct Case {
        const char* what;
        std::string stories;
        const char* groups;
        const char* why;
    };
    // Several of these tables pass the parsers and fail only when checked as a whole: ids with a
    // gap, an empty group, a name used twice, or a group that holds story 2 when only 0 and 1
    // exist.
    const Case cases[] = {
        {"a gap in the ids", R"({"0": {"storyName": "A"}, "2": {"storyName": "B"}})", "[[0, 2]]",
         "pixel_story_modeIDs: story ids must run from 0 without gaps; 1 is missing"},
        {"ids not from 0", R"({"1": {"storyName": "A"}})", "[[1]]", "pixel_story_modeIDs: story ids must run"},
        {"an empty group", kTwoStories, "[[0], [], [1]]", "pixel_group_data: group 1 is empty"},
        {"an unknown member", R"({"0": {"storyName": "A", "price": 3}})", "[[0]]",
         "pixel_story_modeIDs: story 0: unknown member \"price\""},
        {"a wrong type", R"({"0": {"storyName": "A", "modesID": "0 1"}})", "[[0]]",
         "pixel_story_modeIDs: story 0: modesID is not an array"},
        {"a group of a wrong type", kTwoStories, "[[0], 1]", "pixel_group_data: group 1 is not an array"},
        {"a grouped story that is not there", kTwoStories, "[[0, 1, 2]]",
         "pixel_group_data: group 0 holds story 2"},
        {"a name twice", R"({"0": {"storyName": "A"}, "1": {"storyName": "A"}})", "[[0, 1]]",
         "pixel_story_modeIDs: story 1 has the name \"A\""},
        {"no group table", kTwoStories, nullptr, "pixel_group_data: the group table is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that no table file or stored state is carried over from
        // the one before.
        Engine e = Engine::forTests();
        std::ofstream(e.resources()->root() / "pixel_story_modeIDs.json") << c.stories;
        // A null pointer leaves the file out altogether, which is the case of the missing group
        // table.
        if (c.groups) std::ofstream(e.resources()->root() / "pixel_group_data.json") << c.groups;
        // The capture has to start before keeper, because the error is logged while the component
        // wakes.
        Log::Capture log;
        ResourcesManager& res = keeper(e);
        EXPECT_TRUE(log.contains(LogLevel::Error, c.why)) << res.tableError();
        EXPECT_NE(res.tableError().find(c.why), std::string::npos) << res.tableError();
        // One bad table empties both: with a broken group table the valid stories are dropped too,
        // so groups and stories can't disagree.
        EXPECT_TRUE(res.allStoryModesInfo.empty());
        EXPECT_TRUE(res.groupInfo.empty());
        EXPECT_EQ(res.storyModesCount("A"), 0);
    }
}

// --- Questions ---

struct Keys {
    // Bound when Keys is built, so the engine has to be created first for the store to exist.
    KeyValueStore& kv = *KeyValueStore::instance();
    // Mode 5, for example, is stored as "5_status" and "5_clickedShow".
    void mode(int id, int status, int clicked) {
        kv.setInt(std::to_string(id) + "_status", status);
        kv.setInt(std::to_string(id) + "_clickedShow", clicked);
    }
};

TEST(ResourcesManagerQuestions, ProgressIsReadFromTheModesKeys) {
    Engine e = Engine::forTests();
    writeTables(e, kTwoStories, "[[0, 1]]");
    ResourcesManager& res = keeper(e);
    Keys k;
    // The keys are written after the component woke, so the answers must be read from the store
    // when asked, not kept from the load.
    k.mode(0, 1, 1);
    k.mode(1, 1, 1);
    k.mode(4, 1, 1);
    k.mode(5, 1, 0); // finished, not yet revealed
    k.mode(6, 2, 1); // counts as finished elsewhere, but not here
    // A story is finished only when each of its modes is: Cabin has 0 and 1 done, while Pond lacks
    // 5 and 6.
    EXPECT_TRUE(res.isFinished(0));
    EXPECT_TRUE(res.isFinished("Cabin"));
    EXPECT_FALSE(res.isFinished(1));
    EXPECT_FALSE(res.isFinished("Pond"));
    // Of 4, 5 and 6 only mode 4 has status 1 and is revealed as well.
    EXPECT_EQ(res.storyFinishedModeCount("Pond"), 1);
    EXPECT_EQ(res.storyModesCount("Pond"), 3);
    // This list looks at the status alone: 5 is in it though unrevealed, and 6 is not because its
    // status is 2.
    EXPECT_EQ(res.StoryFinishedModelsID(), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(res.GetStoryIDByName("Pond"), 1);
}

TEST(ResourcesManagerQuestions, AStoryThatIsNotInTheTableGetsTheNeutralAnswers) {
    Engine e = Engine::forTests();
    writeTables(e, kTwoStories, "[[0, 1]]");
    ResourcesManager& res = keeper(e);
    Log::Capture log;
    // An unknown story counts as finished and unlocked, with nothing in it.
    EXPECT_TRUE(res.isFinished(7));
    EXPECT_TRUE(res.isFinished("pond")); // names compare exactly
    EXPECT_TRUE(res.hasUnlockedByCoin("Lake"));
    EXPECT_EQ(res.storyFinishedModeCount("Lake"), 0);
    // The four questions above must stay silent, so this count has to come before the two below
    // that log an error.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    // 0 is also Cabin's id, so the returned value alone doesn't tell an unknown name from the
    // first story.
    EXPECT_EQ(res.GetStoryIDByName("Lake"), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the story Lake is ont exits"));
    EXPECT_EQ(res.storyModesCount("Lake"), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the story Lake contain nothing!"));
}

TEST(ResourcesManagerQuestions, UnlockByCoinWritesTheStorysKey) {
    Engine e = Engine::forTests();
    writeTables(e, kTwoStories, "[[0, 1]]");
    ResourcesManager& res = keeper(e);
    EXPECT_FALSE(res.hasUnlockedByCoin("Pond"));
    res.unlockByCoin("Pond");
    EXPECT_TRUE(res.hasUnlockedByCoin("Pond"));
    // The key is built from the story's id, not its name: Pond is story 1.
    EXPECT_EQ(KeyValueStore::instance()->getInt("pixel_story_1_hasUnlockedByCoin", 0), 1);
    // Cabin's coin flag is false in the table and the answer is still false, since it reports the
    // stored key only.
    EXPECT_FALSE(res.hasUnlockedByCoin("Cabin"));
}

TEST(ResourcesManagerIcons, AnIconIsCachedAndAMissingOneIsAskedForAgain) {
    Engine e = Engine::forTests();
    ResourcesManager& res = keeper(e);
    std::filesystem::create_directories(e.resources()->root() / "mode_icons");
    const auto png = testing::encodeImage(2, 2, testing::Format::Png);
    std::ofstream(e.resources()->root() / "mode_icons/3_color.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Started after keeper, so whatever is logged while waking isn't part of the counts below.
    Log::Capture log;
    const std::shared_ptr<Sprite> icon = res.GetIconByName("3_color");
    ASSERT_NE(icon, nullptr);
    // With the file gone, the same pointer can only come from the cache.
    std::filesystem::remove(e.resources()->root() / "mode_icons/3_color.png");
    EXPECT_EQ(res.GetIconByName("3_color"), icon); // from the cache
    // A miss isn't remembered: the first ask brings the error count to 1 and the second to 2.
    for (int ask = 1; ask <= 2; ++ask) {
        EXPECT_EQ(res.GetIconByName("3_gray"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Error), static_cast<std::size_t>(ask));
    }
    EXPECT_TRUE(log.contains(LogLevel::Error, "the icon 3_gray is not exist "));
    // A missing icon that arrives later is found.
    std::ofstream(e.resources()->root() / "mode_icons/3_gray.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_NE(res.GetIconByName("3_gray"), nullptr);
    // Just 3_color and 3_gray; the failed asks left no entry behind.
    EXPECT_EQ(res.allIcons.size(), 2u);
}

TEST(ResourcesManagerStories, AddLoadedStoryKeepsTheFirstOfAName) {
    Engine e = Engine::forTests();
    ResourcesManager& res = keeper(e);
    // The object is switched off before Story is added, so the story isn't shown; onEnable would
    // log an error for a story without modes.
    auto story = [&](const char* name) {
        GameObject* obj = e.runtime.scene.createObject(name);
        obj->setActive(false);
        Story* s = obj->addComponent<Story>();
        // Both share this name while their objects are named differently, so it is the story's
        // name that decides what counts as a duplicate.
        s->storyName = "Pond";
        return s;
    };
    Story* first = story("first");
    Story* second = story("second");
    res.AddLoadedStory(first);
    res.AddLoadedStory(second);
    EXPECT_EQ(res.loadedStory.size(), 1u);
    EXPECT_EQ(res.GetLoadedStory("Pond"), first);
    EXPECT_EQ(res.GetLoadedStory("Cabin"), nullptr);
}

// A small story template: a ground, a light with a pulse, two modes.
std::string storyTemplate(const std::string& modes) {
    // The argument is spliced in as raw JSON for storyModes, a list of paths below the root. The
    // objects are named 5 and 6 but give the mode ids 4 and 5, one less than the name. The anchor
    // comes first among a mode's children because the hint code in Story takes child 0.
    return R"({"format": "voxbloom-scene-template", "version": 1,
      "meshes": {"box": {"size": [2, 2, 1], "palette": ["#5f9e4a"], "voxels": "4*0"}},
      "root": {"name": "story_1",
        "components": {"Story": {"storyID": 1, "storyName": "Pond", "storyModes": )" + modes + R"(}},
        "children": [{"name": "diorama", "mesh": "box", "children": [
          {"name": "sun", "light": {"type": "directional"},
           "components": {"PixelStoryLightFade": {"minIntensity": 0.5, "maxIntensity": 1.5}}},
          {"name": "5", "components": {"ModeController": {}},
           "children": [{"name": "anchor", "position": [0, 2, 0]}, {"name": "part", "mesh": "box"}]},
          {"name": "6", "components": {"ModeController": {}},
           "children": [{"name": "anchor"}, {"name": "part", "mesh": "box"}]}]}]}})";
}

TEST(ResourcesManagerStories, AStoryIsBuiltOnceFromItsTemplateAndCopiedInactive) {
    Engine e = Engine::forTests();
    std::filesystem::create_directories(e.resources()->root() / "stories_complete");
    std::ofstream(e.resources()->root() / "stories_complete/story_1.json")
        << storyTemplate(R"(["diorama/5", "diorama/6"])");
    ResourcesManager& res = keeper(e);
    Story* t = res.GetStoryById(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(res.GetStoryById(1), t); // built once
    EXPECT_FALSE(t->gameObject()->activeSelf());
    EXPECT_EQ(t->storyName, "Pond");
    // The copy gets its Story through copyTo, which hands over the paths and not the resolved
    // modes.
    GameObject* copy = instantiate(*t->gameObject(), e.runtime.scene.createObject("pivot"));
    Story* s = copy->getComponent<Story>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(copy->activeSelf());
    res.AddLoadedStory(s);
    // Show activates the copy, which wakes it: only then are its lights and renderers collected.
    // No mode is finished, so it appears grey.
    s->Show();
    EXPECT_EQ(s->ModesId(), (std::vector<int>{4, 5}));
    EXPECT_FLOAT_EQ(s->whiteScale(), Story::kGrey);
    EXPECT_EQ(s->allLights.size(), 1u);
    EXPECT_EQ(res.GetLoadedStory("Pond"), s);
}

TEST(ResourcesManagerStories, ABrokenTemplateIsLoggedWithItsFileAndGivesNoStory) {
    Engine e = Engine::forTests();
    std::filesystem::create_directories(e.resources()->root() / "stories_complete");
    // There is no diorama/7. It is entry 1 of the list, hence "storyModes/1" in the log, and the
    // valid entry 0 doesn't save the story.
    std::ofstream(e.resources()->root() / "stories_complete/story_1.json") << storyTemplate(R"(["diorama/5", "diorama/7"])");
    ResourcesManager& res = keeper(e);
    Log::Capture log;
    EXPECT_EQ(res.GetStoryById(1), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "story_1.json")) ;
    EXPECT_TRUE(log.contains(LogLevel::Error, "storyModes/1"));
    EXPECT_EQ(res.GetStoryById(2), nullptr); // no template at all
}

} // namespace
} // namespace vb
