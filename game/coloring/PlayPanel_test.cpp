/*
 * Drives the panel through a test world and checks what the player would see: hints, dialogs,
 * badges and what takes touches. Most checks read the panel's inspected state or its child
 * objects, and time moves only when a test advances the world, so the waits can be tested just
 * before and just after they end. The hint tests rely on the words passed to FingerTutor choosing
 * the hand: "Tap To Color" shows the tile hand, "Choose the right color" the pin hand.
 */
#include "game/coloring/PlayPanel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vb {
namespace {

using json = nlohmann::json;

// The world is declared before the panel reference because members are initialised in that order,
// and PlayPanel::Instance is dereferenced right after the world is built.
struct Panel {
    ColoringTestWorld w{/*tutorialDone=*/false};
    PlayPanel& p = *PlayPanel::Instance;
    Panel() { p.Show(); }
    bool shown(const char* hand) { return p.inspectState()[hand]["shown"].get<bool>(); }
    bool lineShown() { return p.inspectState()["tutorTextShown"].get<bool>(); }
    Button* buttonOf(const char* panel, const char* which) {
        return p.obtainProp->find(panel)->find(which)->getComponent<Button>();
    }
};

TEST(PlayPanel, ShowingHidesTheHintsAndShowsTheBombBadge) {
    Panel t;
    EXPECT_TRUE(t.p.shown());
    EXPECT_EQ(t.p.openTip(), "");
    EXPECT_FALSE(t.shown("finger_dot_slide"));
    EXPECT_FALSE(t.p.inspectState()["timerShown"].get<bool>());
    EXPECT_TRUE(t.p.bombStatus_left->activeSelf());
    EXPECT_EQ(t.p.bombStatus_left->find("prop count")->getComponent<Text>()->text, "3");
    // Changing the model alone is not relied on to update the badge; RefreshBombPropStatus is
    // called to swap the count for the purchase mark.
    PixelBuilderModel::Prop_BombRemained(0);
    t.p.RefreshBombPropStatus();
    EXPECT_FALSE(t.p.bombStatus_left->activeSelf());
    EXPECT_TRUE(t.p.bombStatus_purchase->activeSelf());
    t.p.Hide();
    EXPECT_FALSE(t.p.shown());
}

// Over the model only buttons and the palette take touches: the timer box,
// the progress bar, the labels and the hints let them through to the tiles.
// The dialog's veil alone holds them, while a dialog is up.
TEST(PlayPanel, OnlyButtonsThePaletteAndTheDialogTakeTouches) {
    Panel t;
    std::vector<std::string> catching;
    // Starts at the object itself and climbs to the root, so a graphic on the button's own object
    // counts as under a button.
    auto under = [](const GameObject* o, auto pred) {
        for (; o; o = o->parent())
            if (pred(o)) return true;
        return false;
    };
    // Whatever takes touches without belonging to a button, a scroll list or the dialog is
    // collected by path, so a failure names the culprit.
    for (const Graphic* g : t.p.gameObject()->getComponentsInChildren<Graphic>(true)) {
        if (!g->raycastTarget) continue;
        const GameObject* o = g->gameObject();
        if (under(o, [](const GameObject* a) { return a->getComponent<Button>() || a->getComponent<ScrollRect>(); }))
            continue;
        if (under(o, [&](const GameObject* a) { return a == t.p.obtainProp.get(); })) continue;
        catching.push_back(o->path());
    }
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(catching.empty()) << catching.front();
    const GameObject* timer = t.p.timeCountDown->gameObject()->parent();
    ASSERT_TRUE(timer->getComponent<Image>());
    EXPECT_FALSE(timer->getComponent<Image>()->raycastTarget) << "the timer box";
    EXPECT_TRUE(t.p.obtainProp->getComponent<Image>()->raycastTarget) << "the dialog's veil";
}

TEST(PlayPanel, AnInterruptBringsTheTileHandBackThreeSecondsAfterTheLastOne) {
    Panel t;
    t.p.FingerTutor(PlayPanel::anchorAt({100, 200}), "Tap To Color");
    EXPECT_TRUE(t.shown("finger_dot_slide"));
    EXPECT_FALSE(t.shown("fingerDot"));
    EXPECT_EQ(t.p.TutorDespText->text, "Tap To Color");
    t.p.OnFingerTutorInterrupt(PlayPanel::anchorAt({300, 400}));
    EXPECT_FALSE(t.shown("finger_dot_slide"));
    EXPECT_FALSE(t.lineShown());
    t.w.advance(2.0);
    // The second interrupt comes 2 s after the first. At 4.5 s the first wait would long be over,
    // but only 2.5 s of the new one have passed, so the hand is still hidden; 0.6 s more takes it
    // past three seconds.
    t.p.OnFingerTutorInterrupt(PlayPanel::anchorAt({500, 600})); // starts the wait again
    t.w.advance(2.5);
    EXPECT_FALSE(t.shown("finger_dot_slide"));
    t.w.advance(0.6);
    EXPECT_TRUE(t.shown("finger_dot_slide"));
    EXPECT_TRUE(t.lineShown());
    // The anchor of the last interrupt wins over the earlier one.
    EXPECT_EQ(t.p.slideFingerPoint(), glm::vec2(500, 600));
}

TEST(PlayPanel, AShownHandFollowsItsAnchorEveryFrameAndStaysWhereItWasOnceTheAnchorIsGone) {
    Panel t;
    std::optional<glm::vec2> where = glm::vec2(100, 200);
    // The lambda reads the variable by reference, so assigning to it moves the target, and
    // emptying it stands for a target that has gone.
    auto anchor = [&where] { return where; };
    GameObject* hand = t.p.finger_dot_slide.get();
    t.p.FingerTutor(anchor, "Tap To Color");
    const glm::vec3 first = hand->transform()->position();
    where = glm::vec2(400, 900);
    t.w.frames(1);
    EXPECT_EQ(t.p.slideFingerPoint(), glm::vec2(400, 900));
    const glm::vec3 moved = hand->transform()->position();
    EXPECT_NE(moved, first);
    where = std::nullopt;
    t.w.frames(1);
    EXPECT_EQ(t.p.slideFingerPoint(), glm::vec2(400, 900));
    EXPECT_EQ(hand->transform()->position(), moved);
    // The pin hand likewise; the tile hand, hidden now, is left alone.
    where = glm::vec2(700, 80);
    // These words switch to the pin hand. The anchor now feeds that hand only, which is why the
    // tile hand's point stays at 400, 900 below.
    t.p.FingerTutor(anchor, "Choose the right color");
    where = glm::vec2(720, 80);
    t.w.frames(1);
    EXPECT_EQ(t.p.dotFingerPoint(), glm::vec2(720, 80));
    EXPECT_EQ(t.p.slideFingerPoint(), glm::vec2(400, 900));
}

TEST(PlayPanel, WhileAPinIsPointedAtOnlyTheLineComesBack) {
    Panel t;
    t.p.FingerTutor(PlayPanel::anchorAt({100, 200}), "Choose the right color");
    EXPECT_TRUE(t.shown("fingerDot"));
    EXPECT_FALSE(t.shown("finger_dot_slide"));
    t.p.OnFingerTutorInterrupt(PlayPanel::anchorAt({300, 400}));
    // Just past the three-second wait: the line returns, but the tile hand does not, although the
    // interrupt was given a tile anchor.
    t.w.advance(3.1);
    EXPECT_TRUE(t.lineShown());
    EXPECT_FALSE(t.shown("finger_dot_slide"));
}

TEST(PlayPanel, TheDialogPanelsGetTheirButtonActions) {
    Panel t;
    // Events logged while the world was set up are thrown away, so the count at the end covers
    // only the tips opened here.
    Automation::drainEvents();
    int clicked = 0, closed = 0;
    t.p.ShowTip("get more coloring", [&] { ++clicked; }, [&] { ++closed; });
    EXPECT_EQ(t.p.openTip(), "get more coloring");
    EXPECT_TRUE(t.buttonOf("get more coloring", "button")->click());
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(t.buttonOf("get more coloring", "close btn")->click());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(t.p.openTip(), "");
    // A tip without actions must still close from its close button.
    t.p.ShowTip("unlock bomb prop", nullptr, nullptr);
    EXPECT_TRUE(t.buttonOf("unlock bomb prop", "close btn")->click());
    EXPECT_EQ(t.p.openTip(), "");
    t.p.ShowTip("tutor finish", [&] { ++clicked; }, nullptr);
    // For this tip the close button runs the click action, so the count goes to 2 although no
    // close action was given.
    EXPECT_TRUE(t.buttonOf("tutor finish", "close btn")->click());
    EXPECT_EQ(clicked, 2);
    const json events = Automation::drainEvents()["events"];
    ASSERT_EQ(events.size(), 2u); // "tutor finish" is not logged
    for (const json& e : events) EXPECT_EQ(e, (json{{"name", "game_prop_pop_show"}, {"params", {{"name", ""}}}}));
}

TEST(PlayPanel, FinishingTheTutorialPointsAtThePinForTwoSeconds) {
    Panel t;
    t.p.FingerTutor(PlayPanel::anchorAt({100, 200}), "Tap To Color");
    t.p.GameFingerTutorFinished(PlayPanel::anchorAt({700, 80}));
    EXPECT_TRUE(PixelBuilderModel::FingerTutorFinished());
    EXPECT_EQ(t.p.openTip(), "tutor finish");
    EXPECT_FALSE(t.shown("finger_dot_slide"));
    // The hand turns to the pin only after the tip is dismissed, not when the tutorial is marked
    // finished.
    EXPECT_TRUE(t.buttonOf("tutor finish", "button")->click());
    EXPECT_EQ(t.p.openTip(), "");
    EXPECT_TRUE(t.shown("fingerDot"));
    EXPECT_EQ(t.p.dotFingerPoint(), glm::vec2(700, 80));
    EXPECT_EQ(t.p.tutorWords, "Choose the right color");
    // Just past two seconds the hand has gone, while the line of text stays.
    t.w.advance(2.1);
    EXPECT_FALSE(t.shown("fingerDot"));
    EXPECT_TRUE(t.lineShown());
}

} // namespace
} // namespace vb
