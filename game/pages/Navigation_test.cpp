// The bottom bar, the canvas ratio, the settings panel and the tutorial
// pager, in the main scene as the game builds it.
#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PagedScrollView.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/common/MusicController.hpp"
#include "game/pages/CanvasScreenAutoFix.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/SettingsPanel.hpp"
#include "game/pages/TutorVideoController.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using json = nlohmann::json;

// The game as the main scene builds it. Two frames run first and the events logged during the
// start are thrown away, so a test sees only those it causes.
struct World : ColoringTestWorld {
    explicit World(bool tutorialDone = true) : ColoringTestWorld(tutorialDone) {
        frames(2);
        Automation::drainEvents();
    }
    Canvas& canvas() { return *rt->scene.find("canvas")->getComponent<Canvas>(); }
    PageManager& pages() { return *PageManager::Instance; }
    // The screen changes as the window's drawable does (the UI renderer
    // tells the canvas while the frame is drawn): what follows it must have
    // followed at once, before any other frame.
    void screen(glm::vec2 pixels) { canvas().setScreenSize(pixels); }
    // The cast is unchecked: pass only objects that live in the UI and so have a RectTransform.
    static RectTransform* rect(GameObject* o) { return static_cast<RectTransform*>(o->transform()); }
    GameObject* bar(const char* name) { return rt->scene.find(std::string("canvas/bottom btns/") + name); }
    // Reading the events also empties the queue, so a second call returns only what was logged
    // since the first.
    static std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        const json drained = Automation::drainEvents();
        for (const json& e : drained["events"])
            names.push_back(e["name"].get<std::string>());
        return names;
    }
};

// --- The canvas ratio ---

TEST(CanvasScreenAutoFix, TheReferenceScreenKeepsRatioOneAndOthersTakeTheCanvasRule) {
    World w;
    const CanvasScreenAutoFix* fix = CanvasScreenAutoFix::instance.get();
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->gameObject(), w.rt->scene.find("canvas"));
    struct Case {
        glm::vec2 screen;
        float ratio;
    };
    // The ratio is the smaller of width / 1080 and height / 1920. For 1280 x 720 these are 1.185
    // and 0.375, so height decides; for 1079 x 1920 width does, by a hair; and the extra row of
    // 1080 x 1921 changes nothing.
    const Case cases[] = {{{1080, 1920}, 1.f},
                          {{540, 960}, 0.5f},
                          {{1280, 720}, 0.375f},
                          {{2160, 3840}, 2.f},
                          {{1079, 1920}, 1079.f / 1080.f},
                          {{1080, 1921}, 1.f},
                          {{720, 1280}, 2.f / 3.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << " x " << c.screen.y);
        // No frame is run after the change, so the ratio has to follow within this call.
        w.screen(c.screen);
        EXPECT_FLOAT_EQ(fix->scaleRatio, c.ratio);
        EXPECT_FLOAT_EQ(CanvasScreenAutoFix::ratioFor(c.screen), c.ratio);
        EXPECT_FLOAT_EQ(w.canvas().scaleFactor(), c.ratio) << "one rule for the canvas and the ratio";
    }
    // On the reference screen the canvas is exactly the reference layout.
    w.screen({1080, 1920});
    // Compared exactly, without the tolerance used above: 1080 / 1080 and 1920 / 1920 leave no
    // rounding error.
    EXPECT_EQ(fix->scaleRatio, 1.f);
    EXPECT_EQ(w.canvas().rectTransform()->rect().size(), glm::vec2(1080, 1920));
}

// --- The bottom bar ---

TEST(PageManager, TheBarsFourSlotsSpanTheScreenByTheGapRule) {
    // W is the width of the bar and w that of a button; x holds the slot centres measured from the
    // middle. The space left over is shared by five gaps, (W - 4w) / 5. For 1080 and 220 that is
    // 40, so the first centre is -540 + 40 + 110 = -390 and the next ones follow at steps of 260.
    struct Case {
        float W, w;
        std::array<float, 4> x;
    };
    const Case cases[] = {
        {1080.f, 220.f, {-390.f, -130.f, 130.f, 390.f}}, // gap 40
        {1080.f, 270.f, {-405.f, -135.f, 135.f, 405.f}}, // no gap: the slots touch
        {3413.3333f, 220.f, {-1090.f, -363.3333f, 363.3333f, 1090.f}},
        {800.f, 250.f, {-315.f, -105.f, 105.f, 315.f}}, // too narrow: the gap is negative and they overlap
    };
    for (const Case& c : cases) {
        const std::array<float, 4> x = PageManager::barSlots(c.W, c.w);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(x[k], c.x[k], 1e-3f) << "W " << c.W << " slot " << k + 1;
    }
}

TEST(PageManager, TheBarIsLaidOutForEveryWindowShape) {
    World w;
    struct Case {
        glm::vec2 screen;
        float topic, work, achieve;
    };
    // Positions are in canvas units, so 540 x 960 and 1080 x 1920 agree. At 1280 x 720 the scale
    // is 0.375 and the canvas 1280 / 0.375 = 3413.33 units wide, which spreads the slots.
    // Returning to the first shape shows that the layout does not build on the one before.
    const Case cases[] = {{{540, 960}, -390.f, -130.f, 130.f},
                          {{1080, 1920}, -390.f, -130.f, 130.f},
                          {{1280, 720}, -1090.f, -363.3333f, 363.3333f},
                          {{540, 960}, -390.f, -130.f, 130.f}}; // back again
    // Raises the work button, and the second that follows lets the rise finish, so that a change
    // of shape can be seen to leave the height alone.
    w.pages().OnWorkClick();
    w.advance(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << " x " << c.screen.y);
        w.screen(c.screen);
        EXPECT_NEAR(w.rect(w.bar("topic btn"))->anchoredPosition().x, c.topic, 1e-2f);
        EXPECT_NEAR(w.rect(w.bar("work btn"))->anchoredPosition().x, c.work, 1e-2f);
        EXPECT_NEAR(w.rect(w.bar("achieve btn"))->anchoredPosition().x, c.achieve, 1e-2f);
        // Each keeps its height: the raised one stays raised.
        EXPECT_FLOAT_EQ(w.rect(w.bar("work btn"))->anchoredPosition().y, PageManager::kRaisedY);
        EXPECT_FLOAT_EQ(w.rect(w.bar("topic btn"))->anchoredPosition().y, 0.f);
    }
}

TEST(PageManager, TheBarButtonsBeforeAndAfterTheColouringTutorial) {
    // The click is a pointer to a member function, so one body runs all the buttons. Before the
    // tutorial only the work button switches pages; the other two make their sound and leave page,
    // bar and events as they were.
    struct Case {
        bool tutorialDone;
        void (PageManager::*click)();
        const char* pressed; // the button that rises, or null when the press only clicks
        const char* page;    // the page shown after it
        std::vector<std::string> events;
    };
    const Case cases[] = {
        // The home page logs its showing as it appears.
        {false, &PageManager::OnWorkClick, "work btn", "home", {"home_page_show", "home_page_click"}},
        {false, &PageManager::OnTopicClick, nullptr, "achievement", {}},
        {false, &PageManager::OnAchieceClick, nullptr, "achievement", {}},
        {true, &PageManager::OnWorkClick, "work btn", "home", {"home_page_show", "home_page_click"}},
        {true, &PageManager::OnTopicClick, "topic btn", "topic", {"home_topicpage_click"}},
        {true, &PageManager::OnAchieceClick, "achieve btn", "achievement", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tutorialDone ? "after" : "before") << " the tutorial, "
                                        << (c.pressed ? c.pressed : "a gated button"));
        World w(c.tutorialDone);
        // From the achievement page with its button raised, the bar hidden.
        PixelBuilderModel::FingerTutorFinished(true);
        // The tutorial flag is raised just for this press, because the achievement button is gated
        // without it. It is then set to the case's own value, and the bar is hidden by hand so
        // that its return can be put down to the press under test.
        w.pages().OnAchieceClick();
        w.advance(1.0);
        PixelBuilderModel::FingerTutorFinished(c.tutorialDone);
        w.pages().bottomBtns->setActive(false);
        Automation::drainEvents();
        // Taken after the setup press, which made a sound of its own.
        const int sounds = MusicController::soundsPlayed();

        (w.pages().*c.click)();
        EXPECT_EQ(MusicController::soundsPlayed(), sounds + 1) << "every press clicks";
        EXPECT_EQ(MusicController::lastSound(), "button");
        EXPECT_EQ(w.pages().pageShown(), c.page);
        EXPECT_EQ(World::eventNames(), c.events);
        EXPECT_EQ(w.pages().bottomBtns->activeSelf(), c.pressed != nullptr) << "a real switch shows the bar";
        w.advance(PageManager::kRaiseSeconds + 0.05);
        for (const char* name : {"topic btn", "work btn", "achieve btn"}) {
            SCOPED_TRACE(name);
            // A gated press raises nothing, so the achievement button from the setup must still be
            // the raised one, with its shadow.
            const char* marked = c.pressed ? c.pressed : "achieve btn";
            const bool isMarked = std::string(name) == marked;
            EXPECT_FLOAT_EQ(w.rect(w.bar(name))->anchoredPosition().y,
                            isMarked ? PageManager::kRaisedY : 0.f);
            EXPECT_EQ(w.bar(name)->find("shadow")->activeSelf(), isMarked);
        }
    }
}

TEST(PageManager, ThePressedButtonRisesWithAnOutBackOvershoot) {
    World w;
    w.pages().OnTopicClick();
    float highest = 0.f;
    // The peak lies somewhere in the middle of the motion, so the height is sampled on each frame.
    // The final height alone would not tell an overshoot from a plain rise.
    for (int i = 0; i < 60; ++i) {
        w.frames(1);
        highest = std::max(highest, w.rect(w.bar("topic btn"))->anchoredPosition().y);
    }
    EXPECT_GT(highest, PageManager::kRaisedY + 1.f) << "out-back passes the end and comes back";
    EXPECT_FLOAT_EQ(w.rect(w.bar("topic btn"))->anchoredPosition().y, PageManager::kRaisedY);
    // A second press of another button stops the rise at once and drops it.
    w.pages().OnTopicClick();
    w.frames(3);
    w.pages().OnWorkClick();
    // Checked twice: at once, to see the button dropped by the press itself, and again some frames
    // later, when a rise still running would have lifted it.
    EXPECT_FLOAT_EQ(w.rect(w.bar("topic btn"))->anchoredPosition().y, 0.f);
    w.frames(3);
    EXPECT_FLOAT_EQ(w.rect(w.bar("topic btn"))->anchoredPosition().y, 0.f) << "its rise was stopped";
}

TEST(PageManager, OpeningTheTopicPageEndsTheFingerToItsButton) {
    World w;
    // A stand-alone object takes the finger's place, so the test does not depend on the tutorial
    // having put one on the screen.
    GameObject* finger = w.rt->scene.createObject("finger");
    HomePageManager::Instance->Home2TopicFinger = finger;
    w.pages().OnWorkClick();
    // Showing the home page must not count as having found the topic button; only the press that
    // opens the topic page stores the 1.
    EXPECT_EQ(w.kv().getInt(HomePageManager::kHome2TopicKey), 0);
    w.pages().OnTopicClick();
    EXPECT_EQ(w.kv().getInt(HomePageManager::kHome2TopicKey), 1);
    w.frames(1);
    EXPECT_FALSE(HomePageManager::Instance->Home2TopicFinger);
}

// --- The settings panel ---

struct Settings : World {
    SettingsPanel& panel() { return *SettingsPanel::Instance; }
    // The row is named as in the scene, "sound" or "vibrat". A wrong name gives null, which the
    // callers use unchecked.
    GameObject* knob(const char* row) {
        return panel().gameObject()->find(std::string(row) + "/button/Checkmark");
    }
    std::string track(const char* row) {
        return panel().gameObject()->find(std::string(row) + "/button")->getComponent<Image>()->sprite;
    }
    void open() {
        HomePageManager::Instance->OnSettingClick();
        frames(1);
    }
};

TEST(SettingsPanel, TheGearOpensItAndItDrawsBothSwitchesFromTheFlags) {
    struct Case {
        bool music, vibrate;
    };
    // All four combinations are run, so a switch drawn from the other one's flag would show up in
    // the two mixed cases.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << " vibrate " << c.vibrate);
        Settings w;
        EXPECT_FALSE(w.panel().gameObject()->activeSelf()) << "hidden until asked for";
        // The flags change while the panel is still hidden, so it must read them when it opens. A
        // knob sits at 35 for on and at -35 for off.
        PixelBuilderModel::music_on(c.music);
        PixelBuilderModel::vibrate_on(c.vibrate);
        w.open();
        EXPECT_TRUE(w.panel().gameObject()->activeSelf());
        EXPECT_EQ(w.knob("sound")->transform()->localPosition(), glm::vec3(c.music ? 35.f : -35.f, 0.f, 0.f));
        EXPECT_EQ(w.knob("vibrat")->transform()->localPosition(),
                  glm::vec3(c.vibrate ? 35.f : -35.f, 0.f, 0.f));
        EXPECT_EQ(w.track("sound"), c.music ? UiArt::kSwitchOn : UiArt::kSwitchOff);
        EXPECT_EQ(w.track("vibrat"), c.vibrate ? UiArt::kSwitchOn : UiArt::kSwitchOff);
    }
}

TEST(SettingsPanel, TheSoundSwitchClicksWhenTurningSoundOffNotOn) {
    Settings w;
    w.open();
    struct Step {
        bool musicAfter;
        int clicks; // sounds heard from the tap
        float knobX;
    };
    // PlayMusicByName drops a sound while music is off, so these counts need the click to be asked
    // for before the flag flips: heard on the way to off, dropped on the way to on. Flipping first
    // would turn the counts around.
    const Step steps[] = {{false, 1, -35.f}, {true, 0, 35.f}, {false, 1, -35.f}, {true, 0, 35.f}};
    for (const Step& s : steps) {
        const int before = MusicController::soundsPlayed();
        w.panel().gameObject()->find("sound/button")->getComponent<Button>()->onClick();
        EXPECT_EQ(PixelBuilderModel::music_on(), s.musicAfter);
        EXPECT_EQ(MusicController::soundsPlayed() - before, s.clicks)
            << "to " << (s.musicAfter ? "on" : "off");
        EXPECT_FLOAT_EQ(w.knob("sound")->transform()->localPosition().x, s.knobX);
        // PlaySoundPlayList does nothing while the flag is off, so turning the music on must set
        // the flag before it starts the list.
        EXPECT_EQ(MusicController::isPlayListPlaying(), s.musicAfter) << "the music follows the switch";
    }
}

TEST(SettingsPanel, TheVibrationSwitchClicksFlipsAndSilencesTheHaptics) {
    Settings w;
    w.open();
    w.panel().gameObject()->find("vibrat/button")->getComponent<Button>()->onClick();
    EXPECT_FALSE(PixelBuilderModel::vibrate_on());
    EXPECT_EQ(w.kv().getInt("vibrate_switch"), 0) << "kept at once";
    EXPECT_FLOAT_EQ(w.knob("vibrat")->transform()->localPosition().x, -35.f);
    EXPECT_EQ(MusicController::lastSound(), "button");
    // Counts from earlier haptics are cleared, so the 0 and the 1 below come from the two plays in
    // this test alone.
    Haptics::resetCounts();
    Haptics::play(HapticKind::HeavyImpact);
    EXPECT_EQ(Haptics::played(HapticKind::HeavyImpact), 0);
    // Called directly instead of through the button; it must bring back both the haptics and the
    // knob.
    w.panel().OnVibrateClick();
    Haptics::play(HapticKind::HeavyImpact);
    EXPECT_EQ(Haptics::played(HapticKind::HeavyImpact), 1);
    EXPECT_FLOAT_EQ(w.knob("vibrat")->transform()->localPosition().x, 35.f);
}

TEST(SettingsPanel, CloseClicksAndReturnDoesNot) {
    struct Case {
        const char* path;
        int clicks;
    };
    // Both ways must hide the panel, and only the sound tells them apart. Each case gets a fresh
    // world, since the first one leaves the panel closed.
    for (const Case c : {Case{"box/close btn", 1}, Case{"veil", 0}}) {
        SCOPED_TRACE(c.path);
        Settings w;
        w.open();
        const int before = MusicController::soundsPlayed();
        w.panel().gameObject()->find(c.path)->getComponent<Button>()->onClick();
        EXPECT_FALSE(w.panel().gameObject()->activeSelf());
        EXPECT_EQ(MusicController::soundsPlayed() - before, c.clicks);
    }
}

// --- The tutorial pager ---

TEST(TutorVideoController, NextMovesToTheFollowingPageAndTheThirdHidesThePager) {
    World w;
    TutorVideoController& tutor = *TutorVideoController::Instance;
    tutor.Show();
    w.frames(2);
    ASSERT_TRUE(tutor.scroll);
    EXPECT_EQ(tutor.scroll->pageCount(), 3);
    struct Step {
        int pageBefore;
        int pageAfter;
        bool shownAfter;
    };
    // The last page has nowhere to go, so the third press hides the pager at once: no move starts
    // and the page number stays 2.
    const Step steps[] = {{0, 1, true}, {1, 2, true}, {2, 2, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "on page " << s.pageBefore);
        EXPECT_EQ(tutor.scroll->currentPage(), s.pageBefore);
        tutor.OnNextClick();
        if (s.shownAfter) {
            EXPECT_TRUE(tutor.isMoveing);
            tutor.OnNextClick(); // ignored while the page moves
            // The ignored press must leave no trace: once the move's time is over the pager is one
            // page further, not two.
            w.advance(TutorVideoController::kMoveSeconds + 0.05);
        }
        EXPECT_FALSE(tutor.isMoveing);
        EXPECT_EQ(tutor.scroll->currentPage(), s.pageAfter);
        EXPECT_EQ(tutor.gameObject()->activeSelf(), s.shownAfter);
        if (s.shownAfter) {
            // The content slides left under a fixed window, so page 2 sits at minus two page
            // widths.
            EXPECT_FLOAT_EQ(tutor.scroll->scroll()->content.get()->anchoredPosition().x,
                            -tutor.scroll->pageWidth() * static_cast<float>(s.pageAfter));
        }
    }
    // Shown again, it starts over on its first page.
    tutor.Show();
    // The pager was hidden on its third page, so finding page 0 proves that Show resets it.
    w.frames(1);
    EXPECT_EQ(tutor.scroll->currentPage(), 0);
}

} // namespace
} // namespace vb
