/*
 * Runs the achievement page inside the real main scene and checks its gallery, its tabs, the way
 * into a model and back, and its badges. Assets writes small story tables and pictures to a
 * temporary folder, and AchievementWorld builds the scene on that folder and adds helpers that
 * change the save data and the topic models. A gallery test finishes some models, shows the page,
 * calls openWorks() to wait for the build and its pictures, and then reads the result through
 * inspectState(). The order matters: a finished build is kept until the page is shown again, so
 * later changes need hideAndShow() before the next openWorks(). The page, the switch manager and
 * the topic models are reached through statics, so the helpers act on the world that is alive at
 * that moment.
 */
#include "game/pages/AchievementPageManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/TestImages.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/render/Texture.hpp"
#include "engine/testing/TempDir.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/pages/PixelAchievementController.hpp"
#include "game/pages/SwitchPagesManager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vb {
namespace {

using json = nlohmann::json;

// Creates the missing parent folders first, because an ofstream does not make them and would fail
// without a word. The stream is a temporary, so the file is flushed and closed by the time the
// function returns.
void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The story tables, group names and pictures the page reads while the scene
// is built: story 0 (modes 0, 1) and story 1 (mode 2) in the group Forest,
// story 2 (mode 3) in Seaside. Mode 1 has no icon.
struct Assets {
    testing::TempDir dir{"vb-achieve"};
    Assets() {
        // The temporary stream closes at the end of the statement, so each table is complete on
        // disk before the next one is written.
        const auto put = [&](const char* name, const std::string& text) {
            std::ofstream(dir.path() / name) << text;
        };
        put("pixel_story_modeIDs.json",
            R"({"0": {"modesID": [0, 1], "storyName": "Cabin", "isCoinUnlock": false, "unlockPrice": 0},
                "1": {"modesID": [2], "storyName": "Glade", "isCoinUnlock": false, "unlockPrice": 0},
                "2": {"modesID": [3], "storyName": "Cove", "isCoinUnlock": false, "unlockPrice": 0}})");
        // Position in this list is the group index and matches the position in the names below.
        // Badges count stories, not modes: group 0 holds three modes but has a total of 2.
        put("pixel_group_data.json", "[[0, 1], [2]]");
        put("pixel_group_names.json", R"(["Forest", "Seaside"])");
        // The 8 × 4 size is relied on by the gallery test, which expects exactly that size and a
        // scale of 320 / 8 = 40.
        for (int mode : {0, 2, 3})
            writeFile(dir.path() / "mode_icons" / (std::to_string(mode) + "_color.png"),
                      testing::encodeImage(8, 4, testing::Format::Png));
    }
};

// The main scene on those assets, with the thumbnails of topic models read
// from the asset folder (no content host), as the game does offline.
class AchievementWorld : Assets, public ColoringTestWorld {
public:
    // Assets is the first base, so its constructor has written the files before ColoringTestWorld
    // receives dir.path() and builds the scene. With the bases swapped, dir would be used before
    // it exists.
    AchievementWorld() : ColoringTestWorld(true, {.assets = dir.path()}) {
        engine.settings.set("content_host", "");
        engine.startNetwork(UrlCache::Options::forGame(contentHostUrl(), engine.paths.data / "cache"));
    }
    AchievementPageManager& page() { return *AchievementPageManager::Instance; }
    GameObject* pageObject() { return rt->scene.find("canvas/achievement page"); }

    // Topic models of Home: the first `finished` of `n` are done. Their
    // coloured thumbnails are shipped unless `withoutPicture`.
    void putHome(int n, int finished, std::vector<int> withoutPicture = {}) {
        std::vector<Shape> models;
        for (int i = 0; i < n; ++i) {
            Shape s = layers({{0}});
            // The shape's own id has no underscore ("Home0"), while the picture file and the
            // gallery's id for the same model do ("Home_0").
            s.ShapeID = "Home" + std::to_string(i);
            // A model counts as finished when its finished layer reaches its height, Size.y. With
            // putHome(9, 8), models 0 to 7 get that value and model 8 stays at 0.
            s.FinishedLayerID = i < finished ? s.Size.y : 0;
            models.push_back(std::move(s));
            if (std::find(withoutPicture.begin(), withoutPicture.end(), i) == withoutPicture.end())
                writeFile(dir.path() / "quillet/headimg_color" / ("Home_" + std::to_string(i) + ".png"),
                          testing::encodeImage(6, 12, testing::Format::Png));
        }
        // Replaces the whole Home list, so a second call does not add to the first.
        PixelBuilderModel::AllShapes_topic["Home"] = std::move(models);
    }
    // Writes two separate save keys. The gallery goes by the status key alone: a mode with
    // revealed = false is still listed as a work.
    void finishMode(int mode, bool revealed = true) {
        kv().setInt(std::to_string(mode) + "_status", 1);
        kv().setInt(std::to_string(mode) + "_clickedShow", revealed ? 1 : 0);
    }
    // Clears only the status; the revealed key keeps its value. A gallery already built does not
    // notice until the page is shown again and rebuilt.
    void unfinishMode(int mode) { kv().setInt(std::to_string(mode) + "_status", 0); }

    void show() {
        pageObject()->setActive(true);
        frames(1);
    }
    // One frame passes while the page is hidden, then the new showing clears modelsRefreshed.
    // Without this, openWorks() would find the flag still set and return with the old list.
    void hideAndShow() {
        pageObject()->setActive(false);
        frames(1);
        show();
    }
    // The works tab, and frames until its build has ended and the pictures
    // that come have come.
    void openWorks() {
        // Two waits share one deadline of 10 seconds of real time: first for the build, then for
        // the pictures. Running out of time is not reported here; the loops just end, so that a
        // stuck build shows up in the caller's expectations instead of hanging the test run.
        page().OnWorkClick();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!page().modelsRefreshed && std::chrono::steady_clock::now() < deadline)
            frames(1);
        // Every request must have ended in one of three ways. With 3 requests, 2 succeeded and 1
        // failed, 3 == 3 and the wait is over; a missing picture therefore does not hold it up. No
        // requests at all also passes, as 0 == 0.
        const auto answered = [] {
            const UrlCache::Stats st = UrlCache::current()->stats();
            return st.requests == st.succeeded + st.failed + st.cancelled;
        };
        while (!answered() && std::chrono::steady_clock::now() < deadline) {
            rt->dispatcher->waitForJobs(std::chrono::milliseconds(5));
            frames(1);
        }
        frames(3); // the answers' callbacks
    }
    json state() { return page().inspectState(); }
    // Skips hidden cards, so a position in this list is not a card index: when Home_1 has no
    // picture, "topic Home_2" can be entry 4 here and card 5 on the page.
    std::vector<std::string> shownWorks() {
        std::vector<std::string> out;
        // The state is kept in a named variable because the loop walks a reference into it;
        // looping over state()["works"] directly could leave that reference pointing into a
        // destroyed temporary.
        const json s = state();
        for (const json& w : s["works"])
            if (w["shown"].get<bool>())
                out.push_back(w["kind"].get<std::string>() + " " + w["id"].get<std::string>());
        return out;
    }
};

glm::vec4 colorOf(GameObject* card) {
    return card->find("state color")->getComponent<Image>()->color;
}

TEST(AchievementPage, TheFirstShowingOpensTheBadgesAndEveryShowingForgetsTheGallery) {
    AchievementWorld w;
    w.show();
    EXPECT_EQ(w.page().tabSelected(), "achievement");
    GameObject* achieve = w.page().achieveBtn.get();
    GameObject* work = w.page().workBtn.get();
    // The pair is the button's own image and its "unselect" image. Exactly one is on: (true,
    // false) for the chosen tab, (false, true) for the other.
    const auto look = [](GameObject* b) {
        return std::pair{b->getComponent<Image>()->enabled(),
                         b->find("unselect")->getComponent<Image>()->enabled()};
    };
    EXPECT_EQ(look(achieve), std::pair(true, false));
    EXPECT_EQ(look(work), std::pair(false, true));

    // Nothing is finished yet, so this build finds no works, and it must still end with
    // modelsRefreshed set.
    w.openWorks();
    EXPECT_EQ(w.page().tabSelected(), "work");
    EXPECT_EQ(look(achieve), std::pair(false, true));
    EXPECT_EQ(look(work), std::pair(true, false));
    EXPECT_TRUE(isShown(w.page().workParent));
    EXPECT_FALSE(isShown(w.page().achievementParent));
    EXPECT_TRUE(w.page().modelsRefreshed);

    // Finishing a model elsewhere: the gallery shows the old list until the
    // tab is tapped again; the tab itself stays.
    w.finishMode(0);
    w.hideAndShow();
    EXPECT_EQ(w.page().tabSelected(), "work");
    EXPECT_FALSE(w.page().modelsRefreshed);
    // The showing only forgets the build and does not start a new one, so the story finished above
    // is not listed until the tab is tapped.
    EXPECT_TRUE(w.shownWorks().empty());
    w.openWorks();
    EXPECT_EQ(w.shownWorks(), std::vector<std::string>{"story 0"});
    EXPECT_FALSE(isShown(w.page().emptyTip));
    // With the list up to date a tap only switches tabs.
    w.page().OnAchieveClick();
    w.page().OnWorkClick();
    EXPECT_FALSE(isShown(w.page().loading));
    EXPECT_TRUE(w.page().modelsRefreshed);
}

TEST(AchievementPage, NoFinishedModelHidesTheLoadingLineAfterTwoFrames) {
    AchievementWorld w;
    w.show();
    // Calls OnWorkClick() directly, because openWorks() would run past the frames in which the
    // loading line is visible.
    w.page().OnWorkClick();
    EXPECT_TRUE(isShown(w.page().loading));
    w.frames(1);
    EXPECT_TRUE(isShown(w.page().loading));
    EXPECT_FALSE(w.page().modelsRefreshed);
    w.frames(1);
    EXPECT_FALSE(isShown(w.page().loading));
    EXPECT_TRUE(w.page().modelsRefreshed);
    EXPECT_EQ(w.state()["cards"], 0);
    EXPECT_TRUE(isShown(w.page().emptyTip)) << "an empty gallery says where the works will be";
    // Back to the badges: the loading line never stays.
    w.page().OnWorkClick();
    w.page().OnAchieveClick();
    EXPECT_FALSE(isShown(w.page().loading));
}

TEST(AchievementPage, StoryWorksComeFirstThenTopicWorksAndColoursRepeatEveryTen) {
    AchievementWorld w;
    // Finished out of order; shown in table order. Mode 3 is finished but
    // not revealed yet: it is a work all the same.
    for (int mode : {3, 0, 1})
        w.finishMode(mode, mode != 3);
    // Home_8 is left unfinished and must not appear. The 3 stories and 8 topic models make 11
    // cards, just enough for card 10 to wrap round to colour 0.
    w.putHome(9, 8);
    w.show();
    w.openWorks();
    const std::vector<std::string> expected = {"story 0",      "story 1",      "story 3",      "topic Home_0",
                                               "topic Home_1", "topic Home_2", "topic Home_3", "topic Home_4",
                                               "topic Home_5", "topic Home_6", "topic Home_7"};
    EXPECT_EQ(w.shownWorks(), expected);
    // Stops the test here if the count is wrong, since the loops below index cards up to 10.
    ASSERT_EQ(w.page().totalWorkGos.size(), 11u);
    EXPECT_EQ(w.page().storyWorkGos.size(), 3u);
    EXPECT_EQ(w.page().topicWorkGos.size(), 8u);
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(colorOf(w.page().totalWorkGos[i].get()), w.page().workCradColors[i % 10]) << "card " << i;
    EXPECT_EQ(colorOf(w.page().totalWorkGos[10].get()), colorOf(w.page().totalWorkGos[0].get()));
    // Guards the colour checks above: they would also pass if all the palette's entries were the
    // same.
    EXPECT_NE(colorOf(w.page().totalWorkGos[1].get()), colorOf(w.page().totalWorkGos[0].get()));

    // Pictures: a story icon (8 × 4) and a topic thumbnail (6 × 12) fitted
    // into the 320 box; mode 1 has no icon and keeps the placeholder at scale 1.
    struct Case {
        std::size_t card;
        glm::vec2 size;
        float scale;
    };
    // The scale is 320 divided by the longer side: 320 / 8 for the icon, 320 / 12 for the
    // thumbnail. Stories take cards 0 to 2, so card 3 is Home_0 and card 1 is mode 1.
    const Case cases[] = {{0, {8, 4}, 40.f}, {3, {6, 12}, 320.f / 12.f}, {1, {320, 320}, 1.f}};
    for (const Case& c : cases) {
        RawImage* icon = w.page().totalWorkGos[c.card]->find("plate/model icon")->getComponent<RawImage>();
        ASSERT_TRUE(icon->texture) << "card " << c.card << " shows a picture";
        EXPECT_EQ(icon->rectTransform()->sizeDelta(), c.size) << "card " << c.card;
        EXPECT_FLOAT_EQ(icon->transform()->localScale().x, c.scale) << "card " << c.card;
        EXPECT_FLOAT_EQ(icon->transform()->localScale().y, c.scale) << "card " << c.card;
    }
}

TEST(AchievementPage, CardsPastTheWorksOrWithoutTheirPictureAreHiddenAndCannotBeTapped) {
    AchievementWorld w;
    for (int mode : {0, 2, 3})
        w.finishMode(mode);
    w.putHome(3, 3, {1}); // Home_1 has no thumbnail
    w.show();
    w.openWorks();
    EXPECT_EQ(w.shownWorks(),
              (std::vector<std::string>{"story 0", "story 2", "story 3", "topic Home_0", "topic Home_2"}));
    // Home_1 still takes card 4 although its picture is missing; the card is hidden rather than
    // handed to Home_2.
    ASSERT_EQ(w.page().totalWorkGos.size(), 6u);
    EXPECT_FALSE(w.state()["works"][4]["shown"].get<bool>());
    EXPECT_FALSE(w.state()["works"][4]["tappable"].get<bool>()) << "a card without its picture takes no tap";
    EXPECT_FALSE(w.page().tapWorkCard(4));
    // The movie button shows and takes a tap with its card, and only then.
    for (std::size_t i : {0u, 3u, 4u}) {
        GameObject* movie = w.page().totalWorkGos[i]->find("movie btn");
        ASSERT_TRUE(movie) << "card " << i;
        const bool cardShown = w.page().totalWorkGos[i]->activeSelf();
        EXPECT_EQ(movie->activeSelf(), cardShown) << "card " << i;
        EXPECT_EQ(movie->getComponent<Button>()->onClick.empty(), !cardShown) << "card " << i;
    }

    // Two works fewer: the cards are kept, but the last two are hidden with no tap left.
    w.unfinishMode(2);
    w.unfinishMode(3);
    w.hideAndShow();
    w.openWorks();
    // Four works remain, on cards 0 to 3, with Home_1 hidden on card 2. Cards 4 and 5 are left
    // over from the first build.
    EXPECT_EQ(w.shownWorks(), (std::vector<std::string>{"story 0", "topic Home_0", "topic Home_2"}));
    EXPECT_EQ(w.page().totalWorkGos.size(), 6u) << "cards are never removed";
    for (std::size_t i : {4u, 5u}) {
        GameObject* card = w.page().totalWorkGos[i].get();
        EXPECT_FALSE(card->activeSelf()) << "card " << i;
        EXPECT_TRUE(card->getComponent<Button>()->onClick.empty()) << "card " << i << " keeps no stale tap";
        EXPECT_TRUE(card->find("movie btn")->getComponent<Button>()->onClick.empty()) << "card " << i;
        EXPECT_FALSE(w.page().tapWorkCard(i));
    }
    // Counts only the cards past the works. Card 2 is hidden too, for want of its picture, but it
    // belongs to a work and is not counted.
    EXPECT_EQ(w.state()["hiddenSpareCards"], 2);
}

TEST(AchievementPage, AWorkOpensWithTheAchievementEntryAndLeavingItComesBackHere) {
    AchievementWorld w;
    w.finishMode(0);
    // Gives mode 0 a small model to open; finishMode() only writes the save keys.
    w.putStory(0, ColoringTestWorld::layers({{0, 1}, {1}}));
    w.show();
    w.openWorks();
    ASSERT_TRUE(w.page().tapWorkCard(0));
    EXPECT_TRUE(SwitchPagesManager::Instance->isCovering()) << "the white cover first";
    EXPECT_TRUE(w.pageObject()->activeSelf()) << "the page stays until the screen is white";
    w.page().tapWorkCard(0); // a second tap while the cover comes is ignored
    w.advance(0.5);
    w.settle();
    EXPECT_FALSE(w.pageObject()->activeSelf());
    EXPECT_FALSE(isShown(w.page().bottomBtns));
    EXPECT_EQ(w.game().enterType(), "achievement");
    EXPECT_EQ(w.game().inspectState()["currModeID"], 0);

    w.game().ReturnLevelsPanel();
    w.frames(1);
    EXPECT_TRUE(w.pageObject()->activeSelf()) << "back on the gallery";
    EXPECT_TRUE(isShown(w.page().bottomBtns));
    EXPECT_EQ(w.page().tabSelected(), "work");
    EXPECT_FALSE(w.page().modelsRefreshed);
    // Coming back is a new showing, which forgot the build, so the gallery has to be built again
    // before its card can take a tap.
    w.openWorks();
    EXPECT_TRUE(w.page().tapWorkCard(0)) << "a card can be tapped again after coming back";
}

TEST(AchievementPage, TopicWorksSplitAtTheLastUnderscore) {
    struct Case {
        const char* text;
        std::optional<std::pair<std::string, int>> id;
    };
    // Besides a missing underscore, these are refused: an empty topic name, an empty number,
    // letters in or after the number, a minus sign, and a number too big for an int. Only the last
    // underscore splits, so "My_Models_3" keeps its first one in the name.
    const Case cases[] = {
        {"Home_12", std::pair<std::string, int>{"Home", 12}},
        {"My_Models_3", std::pair<std::string, int>{"My_Models", 3}},
        {"Home_0", std::pair<std::string, int>{"Home", 0}},
        {"Home", std::nullopt},
        {"Home_", std::nullopt},
        {"_3", std::nullopt},
        {"Home_x", std::nullopt},
        {"Home_1x", std::nullopt},
        {"Home_-1", std::nullopt},
        {"Home_99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AchievementPageManager::splitTopicWork(c.text), c.id) << c.text;
}

TEST(AchievementPage, APictureFitsItsBoxAndNoPictureKeepsScaleOne) {
    Engine e = Engine::forTests();
    // The object is made with a RectTransform because the picture's size is written to its
    // sizeDelta.
    GameObject* obj = e.runtime.scene.createObject<RectTransform>("icon");
    auto* img = obj->addComponent<RawImage>();
    struct Case {
        int w, h;
        float scale;
    };
    // The longer side decides: 320 / 200 = 1.6 for a wide picture, 320 / 400 = 0.8 for a tall one.
    // Small pictures are scaled up as well as large ones down.
    const Case cases[] = {{200, 100, 1.6f}, {100, 400, 0.8f}, {320, 320, 1.f}, {640, 160, 0.5f}};
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.w * c.h * 4));
        std::string error;
        img->texture = Texture::fromPixels(c.w, c.h, pixels, error);
        ASSERT_TRUE(img->texture) << error;
        AchievementPageManager::reSetImageSize(img, 320.f);
        EXPECT_EQ(img->rectTransform()->sizeDelta(), glm::vec2(c.w, c.h));
        EXPECT_FLOAT_EQ(img->transform()->localScale().x, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(img->transform()->localScale().y, c.scale) << c.w << "x" << c.h;
    }
    // The last case left the scale at 0.5, so finding 1 here shows that a missing picture resets
    // the scale instead of leaving it alone.
    img->texture = nullptr;
    AchievementPageManager::reSetImageSize(img, 320.f);
    EXPECT_EQ(img->transform()->localScale(), glm::vec3(1.f));
}

// --- Badges ---

PixelAchievementController* badge(AchievementWorld& w, int g) {
    // Searches by groupIndex, not by position in the list, and returns null when no badge has that
    // group; callers assert on the result before using it.
    for (PixelAchievementController* b : w.page().badges())
        if (b->groupIndex == g) return b;
    return nullptr;
}

TEST(AchievementBadges, OneBadgePerGroupWithItsCountFillAndDetail) {
    struct Case {
        std::vector<int> revealed; // modes finished and revealed
        int group;
        const char* text;
        float fill;
        bool complete;
        const char* detail;
    };
    // The fill is finished stories over all stories of the group, so one of two gives 0.5. A
    // complete group's detail shows the name as written in the table, without the count; until
    // then it shows the badge's upper-case text.
    const Case cases[] = {
        {{}, 0, "FOREST (0/2)", 0.f, false, "<color=#4B707A>FINISH  <color=#F2729B>FOREST (0/2)"},
        // Story 0 needs both its modes.
        {{0}, 0, "FOREST (0/2)", 0.f, false, "<color=#4B707A>FINISH  <color=#F2729B>FOREST (0/2)"},
        {{0, 1}, 0, "FOREST (1/2)", 0.5f, false, "<color=#4B707A>FINISH  <color=#F2729B>FOREST (1/2)"},
        {{0, 1, 2}, 0, "FOREST (2/2)", 1.f, true, "<color=#4B707A>Forest"},
        {{3}, 1, "SEASIDE (1/1)", 1.f, true, "<color=#4B707A>Seaside"},
        {{0, 1, 2}, 1, "SEASIDE (0/1)", 0.f, false, "<color=#4B707A>FINISH  <color=#F2729B>SEASIDE (0/1)"},
    };
    // Each case builds its own world, and its modes are finished before the page is shown. The
    // badge must then be right without a call to refresh().
    for (const Case& c : cases) {
        AchievementWorld w;
        ASSERT_EQ(w.page().badges().size(), 2u) << "one badge per group";
        for (int mode : c.revealed)
            w.finishMode(mode);
        w.show();
        PixelAchievementController* b = badge(w, c.group);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->showContents->text, c.text);
        EXPECT_FLOAT_EQ(b->icon_Progress->fillAmount(), c.fill) << c.text;
        EXPECT_EQ(isShown(b->bg_Color), c.complete) << c.text;

        b->OnClicked(0);
        GameObject* panel = b->detailsContent.get();
        ASSERT_TRUE(panel->activeSelf());
        EXPECT_EQ(panel->find("bg/desp2")->getComponent<Text>()->text, c.detail);
        Image* colored = panel->find("bg/gray/colored")->getComponent<Image>();
        EXPECT_FLOAT_EQ(colored->fillAmount(), c.fill);
        EXPECT_EQ(colored->spriteAsset(), b->icon_Progress->spriteAsset()) << "the badge's own pictures";
        // The grey picture is the sprite on the parent of the badge's progress image, so the panel
        // relies on that nesting in the scene.
        EXPECT_EQ(panel->find("bg/gray")->getComponent<Image>()->spriteAsset(),
                  b->icon_Progress->gameObject()->parent()->getComponent<Image>()->spriteAsset());
        b->OnCloseClicked();
        EXPECT_FALSE(panel->activeSelf());
    }
}

TEST(AchievementBadges, AGroupOutsideTheTableIsNeverComplete) {
    AchievementWorld w;
    // All modes are finished, so an empty badge below can only come from the group index.
    for (int mode : {0, 1, 2, 3})
        w.finishMode(mode);
    w.show();
    PixelAchievementController* b = badge(w, 0);
    ASSERT_TRUE(b);
    // The table has groups 0 and 1: these are one below it, one just past its end and one far
    // outside.
    for (int g : {-1, 2, 40}) {
        b->groupIndex = g;
        // Setting groupIndex alone changes nothing on screen; refresh() recounts and redraws the
        // badge.
        b->refresh();
        EXPECT_EQ(b->finishedCnt, -1);
        EXPECT_EQ(b->totalCnt, -1);
        EXPECT_EQ(b->showContents->text, "DEFAULT ERROR (-1/-1)") << g;
        EXPECT_FLOAT_EQ(b->icon_Progress->fillAmount(), 0.f) << "-1 of -1 is not all of it";
        EXPECT_FALSE(isShown(b->bg_Color));
        EXPECT_FALSE(b->complete());
        EXPECT_EQ(b->detailText(), "<color=#4B707A>FINISH  <color=#F2729B>DEFAULT ERROR (-1/-1)");
    }
    struct Case {
        int finished, total;
        float progress;
    };
    // A total of zero or less gives 0, which covers both the division by zero and -1 / -1, which
    // would otherwise come out as full. More finished than the total, 4 of 3, is held at 1.
    const Case cases[] = {{0, 0, 0.f},       {-1, -1, 0.f}, {3, 0, 0.f},
                          {1, 3, 1.f / 3.f}, {3, 3, 1.f},   {4, 3, 1.f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PixelAchievementController::progress(c.finished, c.total), c.progress)
            << c.finished << "/" << c.total;
}

} // namespace
} // namespace vb
