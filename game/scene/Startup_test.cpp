// The game's start: the loading scene first, the main scene built behind its
// bar, then the page manager's start-up to the first page.

#include "game/scene/MainScene.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/Loading.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/story/ResourcesManager.hpp"
#include "engine/core/Automation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vb {
namespace {

constexpr const char* kStories =
    R"({"0": {"modesID": [0, 1], "storyName": "Log Cabin", "isCoinUnlock": false, "unlockPrice": 0},
        "1": {"modesID": [2], "storyName": "Pond", "isCoinUnlock": false, "unlockPrice": 0},
        "2": {"modesID": [3], "storyName": "Barn", "isCoinUnlock": true, "unlockPrice": 300}})";
constexpr const char* kGroups = "[[0, 1], [2]]";

// An engine for tests with small data tables of its own. Members are initialised before the
// constructor's body runs, so `e` is ready when the tables are written, and they are in place
// before a test builds any scene.
struct StartupWorld {
    StartupWorld(const std::string& stories, const std::string& groups) {
        put("pixel_story_modeIDs.json", stories);
        put("pixel_group_data.json", groups);
        put("pixel_camera_data.json", "[]");
    }
    void put(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it. A failed open is not reported here.
        std::ofstream(e.resources()->root() / name) << text;
    }
    // Frames until the start-up has finished; -1 when it has not in `max`.
    int runToFirstPage(int max = 400) {
        // Each frame runs before the check, so success returns at least 1 and callers test for
        // more than 0. The page manager may not exist during the early frames, hence the null
        // check.
        for (int frame = 1; frame <= max; ++frame) {
            e.runtime.runFrame();
            if (PageManager::Instance && PageManager::Instance->startupFinished()) return frame;
        }
        return -1;
    }
    Engine e = Engine::forTests();
};

TEST(Startup, TheLoadingScenesFirstFrameHasNoneOfTheMainScenesContent) {
    StartupWorld w(kStories, kGroups);
    bool activated = false;
    buildLoadingScene(w.e.runtime, [&] { activated = true; });
    Scene& scene = w.e.runtime.scene;
    ASSERT_NE(scene.find("loading"), nullptr);
    EXPECT_TRUE(Scene::isLive(*scene.find("loading")));
    ASSERT_NE(scene.find("services"), nullptr) << "the analytics the launch count logs to";
    // A single frame: the loading scene is in its intro, and neither the main scene's objects nor
    // its page manager may exist yet.
    w.e.runtime.runFrame();
    EXPECT_EQ(scene.find("canvas"), nullptr);
    EXPECT_EQ(scene.find("coloring"), nullptr);
    EXPECT_EQ(PageManager::Instance.get(), nullptr);
    ASSERT_NE(Loading::Instance.get(), nullptr);
    EXPECT_EQ(Loading::Instance->phase(), Loading::Phase::Intro);
    EXPECT_FALSE(activated);
}

TEST(Startup, AReturningPlayerLandsOnTheHomePageWithTheBarLaidOut) {
    StartupWorld w(kStories, kGroups);
    // Set before the loading scene is built, so that the whole start-up sees a returning player.
    PixelBuilderModel::isFirstEnter(false);
    bool activated = false;
    buildLoadingScene(w.e.runtime, [&] { activated = true; });
    // The main scene is built in steps behind the bar: held back, not yet
    // running, until the bar is full.
    bool sawHeldCanvas = false;
    // The callback sets `activated` from within runFrame, so the flag is checked again after the
    // frame: the canvas may be live in the very frame that activates it, and only earlier frames
    // count as held back.
    for (int i = 0; i < 200 && !activated; ++i) {
        w.e.runtime.runFrame();
        if (const GameObject* canvas = w.e.runtime.scene.find("canvas"); canvas && !activated) {
            sawHeldCanvas = sawHeldCanvas || !Scene::isLive(*canvas);
            EXPECT_NE(Loading::Instance.get(), nullptr);
        }
    }
    // Without this the test would also pass if the canvas had never been seen before activation.
    EXPECT_TRUE(sawHeldCanvas);
    ASSERT_TRUE(activated);
    ASSERT_GT(w.runToFirstPage(), 0);
    const PageManager& pages = *PageManager::Instance;
    EXPECT_EQ(pages.pageShown(), "home");
    // A snapshot: it does not follow later frames, which is why the button's height is read from a
    // fresh one below.
    const nlohmann::json state = pages.inspectState();
    EXPECT_EQ(state["startup"], "finished");
    EXPECT_EQ(state["loadingBg"], false);
    EXPECT_EQ(state["barShown"], true);
    EXPECT_EQ(state["buttons"]["work"]["shadow"], true);
    EXPECT_EQ(w.e.runtime.scene.find("loading"), nullptr) << "the loading scene has gone";
    // One launch has been counted, in this test engine's own store.
    EXPECT_EQ(w.e.store().getInt(Loading::kOpenTimesKey), 1);
    // The home button rises over its place.
    for (int i = 0; i < 60; ++i) w.e.runtime.runFrame();
    EXPECT_NEAR(PageManager::Instance->inspectState()["buttons"]["work"]["y"].get<float>(), PageManager::kRaisedY,
                0.01f);
}

// The shipped content, as the game starts with it.
Engine shippedGame() { return Engine::forTests({.assets = std::filesystem::path(VB_SOURCE_DIR) / "assets"}); }

// The same loop as StartupWorld's for a bare Engine: the number of frames it took, or -1 when
// `max` frames were not enough.
int runToFirstPage(Engine& e, int max = 400) {
    for (int frame = 1; frame <= max; ++frame) {
        e.runtime.runFrame();
        if (PageManager::Instance && PageManager::Instance->startupFinished()) return frame;
    }
    return -1;
}

TEST(Startup, TheVeryFirstStartGoesStraightIntoTheFirstStory) {
    Engine e = shippedGame();
    // Guards the premise: nothing has marked the first entry as done, so this run takes the first
    // start's path.
    ASSERT_TRUE(PixelBuilderModel::isFirstEnter());
    buildLoadingScene(e.runtime);
    ASSERT_GT(runToFirstPage(e), 0);
    // The cover has gone before the story's white transition comes.
    EXPECT_EQ(PageManager::Instance->inspectState()["loadingBg"], false);
    // The story may open some frames after the start-up has finished, so it gets up to 120 more,
    // and the loop stops at the first frame that shows it.
    bool storyShown = false;
    for (int i = 0; i < 120 && !storyShown; ++i) {
        e.runtime.runFrame();
        storyShown = StoryPageManager::Instance && StoryPageManager::Instance->shown();
    }
    ASSERT_TRUE(storyShown);
    EXPECT_EQ(StoryPageManager::Instance->inspectState()["storyID"], 0);
    // No page counts as shown while the story is open, and the bottom bar is hidden with it.
    EXPECT_EQ(PageManager::Instance->pageShown(), "");
    EXPECT_FALSE(e.runtime.scene.find("canvas/bottom btns")->activeSelf());
    bool entered = false;
    // Kept in a local because the loop below refers into it; iterating over a member of the
    // temporary itself could leave that reference dangling.
    const nlohmann::json drained = Automation::drainEvents();
    // Other events may be among those drained, so one match on both the event's name and the first
    // story's name is enough.
    for (const auto& ev : drained["events"])
        entered = entered || (ev["name"] == "home_scene_click" && ev["params"]["name"] ==
                                                                     HomePageManager::Instance->stories.at(0).storyName);
    EXPECT_TRUE(entered);
}

TEST(Startup, AReturningPlayerOfTheShippedGameLandsOnTheHomePage) {
    Engine e = shippedGame();
    PixelBuilderModel::isFirstEnter(false);
    buildLoadingScene(e.runtime);
    ASSERT_GT(runToFirstPage(e), 0);
    // Another 60 frames, so that a story opening late, as on a first start, would be noticed.
    for (int i = 0; i < 60; ++i) e.runtime.runFrame();
    EXPECT_EQ(PageManager::Instance->pageShown(), "home");
    EXPECT_FALSE(StoryPageManager::Instance->shown());
    ASSERT_NE(HomePageManager::Instance.get(), nullptr);
    EXPECT_FALSE(HomePageManager::Instance->storiesData.empty()) << "the first build was made";
    // Compared with the loaded table rather than a fixed number, so adding stories to the content
    // does not break the test.
    EXPECT_EQ(HomePageManager::Instance->stories.size(), ResourcesManager::Instance->allStoryModesInfo.size())
        << "the story table was handed over";
}

TEST(Startup, AnEmptyStoryTableStillReachesAPage) {
    // Even on the very first start, which has no first story to go into.
    StartupWorld w("{}", "[]");
    // The first entry is still pending here, so the home page is reached because there is no
    // story, not because the player has returned.
    ASSERT_TRUE(PixelBuilderModel::isFirstEnter());
    buildLoadingScene(w.e.runtime);
    ASSERT_GT(w.runToFirstPage(), 0);
    EXPECT_EQ(PageManager::Instance->pageShown(), "home");
    EXPECT_EQ(PageManager::Instance->inspectState()["loadingBg"], false);
}

TEST(Startup, TheOneShotBuildLeavesThePagesToItsCaller) {
    StartupWorld w(kStories, kGroups);
    // Builds the main scene directly, with no loading scene or activation callback before it.
    buildMainScene(w.e.runtime.scene);
    GameObject* topic = w.e.runtime.scene.find("canvas/topic page");
    ASSERT_NE(topic, nullptr);
    // Noted before any frame runs. The start-up must leave the topic page as the build left it,
    // whichever state that is, so the test compares and does not expect a fixed value.
    const bool topicShown = topic->activeSelf();
    ASSERT_GT(w.runToFirstPage(), 0);
    EXPECT_EQ(topic->activeSelf(), topicShown);
    EXPECT_EQ(PageManager::Instance->inspectState()["loadingBg"], false);
}

} // namespace
} // namespace vb
