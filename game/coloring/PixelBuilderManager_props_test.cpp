// The props: the bomb button's cases, the bomb's use through a tapped tile,
// the colouring prop's video button, countdown and 60-second timer.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "game/services/OvixADManager.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using W = ColoringTestWorld;
using M = PixelBuilderModel;

// Scans the "events" array of what drainEvents returned and stops at the first match. The JSON is
// const, so a missing key is not created on access: the object must hold "events", and each entry
// looked at must hold "name".
bool loggedEvent(const nlohmann::json& drained, const std::string& name) {
    for (const auto& e : drained["events"])
        if (e["name"] == name) return true;
    return false;
}

// Layer 0: tiles numbered 3 1 3 3 0 along x; layer 1: one tile of 2. The
// palette has a fifth colour that no cell uses.
Shape bombModel() { return W::layers({{3, 1, 3, 3, 0}, {2}}, 5); }

// One coloring scene for one test: the shape is stored as story 0 first, because enterStory(0)
// then opens that story. Tests set their model values after building this, since they change the
// state of a world already entered.
struct Props {
    W w; // its engine runs the gesture phase, as the app's does
    explicit Props(Shape s = bombModel(), bool tutorialDone = true) : w(tutorialDone) {
        w.putStory(0, std::move(s));
        w.enterStory(0);
        // Throws away the events logged on the way in, so a later drain holds only what the test
        // itself caused.
        Automation::drainEvents();
    }
    PixelBuilderManager& game() { return w.game(); }
    PlayPanel& panel() { return *PlayPanel::Instance; }
    // A null button reference counts as hidden, so EXPECT_FALSE on this does not prove that the
    // button exists.
    bool bombButtonShown() { return game().scene().bombPropBtn && game().scene().bombPropBtn->activeSelf(); }
    // Turns a cell into a screen point and sends a press and a release there, each followed by its
    // own frame, so one tap costs two frames. The ASSERT leaves only this helper when the cell has
    // no screen point; the calling test goes on without a tap.
    void tap(int x, int y = 0) {
        std::string error;
        const auto at = game().cellScreenPoint(x, y, 0, error);
        ASSERT_TRUE(at) << error;
        for (auto phase : {PointerEvent::Phase::Down, PointerEvent::Phase::Up}) {
            w.rt->input.queue(PointerEvent{phase, 0, *at});
            w.rt->runFrame();
        }
    }
};

// The rows fix the order of payment: the free first bomb, then one of today's bombs, then 30
// coins, and with none of these a dialog. Row one keeps 2 bombs and 50 coins untouched; row two
// goes from 2 bombs to 1 and still spends no coins.
TEST(BombButton, PaysWithTheFreeFirstBombTodaysBombsCoinsOrOffersTheVideo) {
    struct Case {
        const char* name;
        bool firstGiven;
        int remained, coins;
        // What the press does.
        bool armed;
        // An empty string means that no dialog is open after the press.
        std::string dialog;
        int remainedAfter, coinsAfter;
    };
    const Case cases[] = {
        {"the first bomb is free, even with bombs left", false, 2, 50, true, "unlock bomb prop", 2, 50},
        {"a free bomb of today", true, 2, 50, true, "", 1, 50},
        {"30 coins buy one", true, 0, 30, true, "", 0, 0},
        {"29 coins are not enough", true, 0, 29, false, "ad ensure get bomb", 0, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Props p;
        M::PropTutorFinished_Bomb(c.firstGiven);
        M::Prop_BombRemained(c.remained);
        M::CointNumber(c.coins);
        // Read before the press, because pin 4 has to be compared with its own earlier height and
        // not with a fixed one.
        const float unusedPinY = p.game().colorPins()[4]->transform()->localPosition().y;
        p.game().OnBombPropClicked();
        EXPECT_EQ(p.game().session().propClicked_Bomb(), c.armed);
        EXPECT_EQ(p.panel().openTip(), c.dialog);
        EXPECT_EQ(M::Prop_BombRemained(), c.remainedAfter);
        EXPECT_EQ(M::CointNumber(), c.coinsAfter);
        // Expected in the unpaid case too: there the flag was already true before the press, and
        // only the first row has to change it.
        EXPECT_TRUE(M::PropTutorFinished_Bomb());
        EXPECT_EQ(p.bombButtonShown(), !c.armed) << "hidden while armed";
        if (!c.armed) continue;
        // Every pin of a colour left is raised and selected, every tile lit.
        p.w.advance(0.3);
        // Pin 2 belongs here although its only tile lies in layer 1: pins rise for colours left
        // anywhere in the model, not just in the layer being coloured.
        for (int n : {0, 1, 2, 3}) {
            const ColorPinController* pin = p.game().colorPins()[static_cast<std::size_t>(n)].get();
            EXPECT_FLOAT_EQ(pin->transform()->localPosition().y, PixelBuilderManager::kPinRaised) << "pin " << n;
        }
        EXPECT_FLOAT_EQ(p.game().colorPins()[4]->transform()->localPosition().y, unusedPinY)
            << "the palette's fifth colour has no cell: its pin stays";
        for (int x = 0; x < 5; ++x) EXPECT_TRUE(p.game().session().tileAt(x, 0, 0).tileSelected()) << x;
    }
}

// Each case starts with 3 bombs and 100 coins, enough for a press to succeed, so unchanged counts
// show that the state set up by the case refused it.
TEST(BombButton, PressesThatDoNothing) {
    struct Case {
        const char* name;
        void (*before)(Props&);
    };
    const Case cases[] = {
        {"during the finger tutorial", [](Props&) { M::FingerTutorFinished(false); }},
        {"while the colouring prop runs", [](Props& p) { p.game().OnColoringPropStart(); }},
        {"with the bomb already armed", [](Props& p) { p.game().session().propClicked_Bomb(true); }},
        {"once the finish has begun",
         [](Props& p) {
             // Ends because each pass colours the tile it was given, and firstTile yields an empty
             // description, which tests false, once none is left. Layers raised on the way are
             // coloured by the same loop.
             PixelBuilderManager& g = p.game();
             while (const ShapeDescription tile = g.session().firstTile()) g.colorOneCube(tile);
             // Holds without running a frame: the last colorOneCube starts onSuccess, which sets
             // the flag before its first wait.
             ASSERT_TRUE(g.success());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Props p;
        M::PropTutorFinished_Bomb(true);
        M::Prop_BombRemained(3);
        M::CointNumber(100);
        c.before(p);
        // Read after the setup, since the third case arms the bomb itself; the press must leave
        // the flag as it was, whichever value that is.
        const bool armed = p.game().session().propClicked_Bomb();
        p.game().OnBombPropClicked();
        EXPECT_EQ(p.game().session().propClicked_Bomb(), armed);
        EXPECT_EQ(M::Prop_BombRemained(), 3);
        EXPECT_EQ(M::CointNumber(), 100);
        EXPECT_EQ(p.panel().openTip(), "");
    }
}

// Layer 0 reads 3 1 3 3 0. Tile 2 is coloured by hand and the bomb on tile 0 adds tiles 0 and 3,
// so colouredCount is 1 + 2 = 3. Tiles 1 and 4 carry other numbers and stay, which also keeps the
// layer from being raised.
TEST(BombUse, ATappedThreeColoursTheLayersThreeTilesAndLeavesItsCubes) {
    Props p;
    PixelBuilderManager& g = p.game();
    M::PropTutorFinished_Bomb(true);
    M::Prop_BombRemained(1);
    // Colours are picked by hand before the bomb, so the -1 expected at the end is a selection
    // that was cleared and not one that was never made.
    g.onColorPinClicked(1, g.colorPins()[1].get());
    g.onColorPinClicked(3, g.colorPins()[3].get());
    g.colorOneCube(g.session().tileAt(2, 0, 0)); // one 3 is a cube already
    g.OnBombPropClicked();
    ASSERT_TRUE(g.session().propClicked_Bomb());
    p.tap(0);
    EXPECT_FALSE(g.session().propClicked_Bomb()) << "the tap used it";
    // tileAt gives an empty description for a cell that is already a cube, so a false result here
    // means coloured.
    for (int x : {0, 2, 3}) EXPECT_FALSE(g.session().tileAt(x, 0, 0)) << x << " is a cube";
    for (int x : {1, 4}) {
        ASSERT_TRUE(g.session().tileAt(x, 0, 0)) << x;
        EXPECT_FALSE(g.session().tileAt(x, 0, 0).tileSelected()) << "the prop's highlight is gone";
    }
    EXPECT_EQ(g.session().colouredCount(), 3);
    EXPECT_EQ(g.session().currSelectColorNumber(), -1) << "no colour is selected after a prop";
    EXPECT_TRUE(p.bombButtonShown());
    // Gives the pin movement time to end before the heights are compared.
    p.w.advance(0.3);
    for (const auto& pin : g.colorPins()) EXPECT_FLOAT_EQ(pin->transform()->localPosition().y, PixelBuilderManager::kPinLowered);
    EXPECT_EQ(p.panel().inspectState()["bombStatus_purchase"], true) << "the last free bomb went: the badge shows the price";
}

// All of layer 0 is the number 3, so one tap fills it and raises layer 1. The bomb had lit the
// tiles, and the new layer must not inherit that light.
TEST(BombUse, ABombThatCompletesTheLayerRaisesTheNextOneUnlit) {
    Props p(W::layers({{3, 3, 3}, {1, 2}}));
    PixelBuilderManager& g = p.game();
    M::PropTutorFinished_Bomb(false);
    g.OnBombPropClicked();
    // The free first bomb opens the "unlock bomb prop" dialog, which is closed before the tile is
    // tapped.
    p.panel().CloseObtainProp();
    p.tap(1);
    EXPECT_EQ(g.session().CurrLayerIndex(), 1);
    ASSERT_TRUE(g.session().tileAt(0, 1, 0));
    EXPECT_FALSE(g.session().tileAt(0, 1, 0).tileSelected());
    EXPECT_FALSE(g.session().tileAt(1, 1, 0).tileSelected());
    EXPECT_EQ(g.session().currSelectColorNumber(), -1);
}

// At 48 frames to a real second, 1445 frames are about 30.1 s, which leaves 29.9 s and a text
// starting with 00:29. Another 1440 frames bring the total just past 60 s. A timer running on
// scaled time would have used only about 15 s by then.
TEST(ColoringProp, RunsSixtyRealSecondsWhateverTheTimeScaleThenOffersMore) {
    Props p;
    PixelBuilderManager& g = p.game();
    OvixADManager::Instance->overrideReady(true);
    p.w.rt->clock.setTimeScale(0.25f);
    g.OnColoringPropStart();
    EXPECT_TRUE(g.session().propClicked_Coloring());
    EXPECT_FALSE(p.bombButtonShown());
    p.w.frames(48 * 30 + 5);
    EXPECT_TRUE(g.session().propClicked_Coloring());
    const std::string text = p.panel().inspectState()["timerText"];
    EXPECT_EQ(text.substr(0, 5), "00:29") << text;
    p.w.frames(48 * 30);
    EXPECT_FALSE(g.session().propClicked_Coloring()) << "60 s of real time, though only 15 s of game time went by";
    EXPECT_EQ(p.panel().openTip(), "get more coloring");
    EXPECT_TRUE(p.bombButtonShown());
    EXPECT_EQ(g.session().currSelectColorNumber(), -1);

    // Started again on a model with nothing left to colour: ignored.
    g.record()->FinishedLayerID = g.record()->Size.y;
    // The record now reads as finished, with FinishedLayerID equal to the number of layers, the
    // same state in which a completed model is saved.
    g.OnColoringPropStart();
    EXPECT_FALSE(g.session().propClicked_Coloring());
}

TEST(ColoringProp, TheTimerReadsSecondsAndHundredths) {
    struct Case {
        float left;
        const char* text;
        // The bar is the time left divided by 30 and capped at 1: 15.5 / 30 gives 0.5167, while
        // 59.07 and 60 both show it full.
        float fill;
    };
    // Sixty seconds stay 60 and do not become a minute. Hundredths are cut, not rounded: 0.999
    // gives 99. The float nearest 59.07 lies slightly below it, and the text must still end in 07,
    // not 06.
    const Case cases[] = {
        {60.f, "00:60:00", 1.f}, {59.07f, "00:59:07", 1.f}, {30.f, "00:30:00", 1.f},
        {15.5f, "00:15:50", 0.5167f}, {5.f, "00:05:00", 0.1667f}, {0.999f, "00:00:99", 0.0333f}, {0.f, "00:00:00", 0.f},
    };
    Props p;
    for (const Case& c : cases) {
        p.panel().ViewTimeCountDonwn(c.left);
        EXPECT_EQ(PlayPanel::timerText(c.left), c.text);
        EXPECT_EQ(p.panel().inspectState()["timerText"], c.text);
        EXPECT_NEAR(p.panel().countDownSlider->fillAmount(), c.fill, 1e-3f) << c.left;
    }
}

// With the first prop not yet given, the button comes after the 30 s wait and stays, unlike later
// offers, which leave after ten seconds. Pressing it opens a dialog instead of a video, and the
// dialog's button starts the countdown.
TEST(ColoringProp, TheFirstIsFreeAndCountsDownFourThreeTwoOne) {
    Props p;
    M::PropTutorFinished_Coloring(false);
    OvixADManager::Instance->overrideReady(true);
    PlayPanel& panel = p.panel();
    panel.OnColoringPropAdLoop();
    p.w.advance(30.1);
    auto state = panel.inspectState();
    EXPECT_TRUE(state["videoReward"]);
    EXPECT_TRUE(state["fingerDot"]["shown"]) << "the hand shows the free prop";
    p.w.advance(60);
    EXPECT_TRUE(panel.inspectState()["videoReward"]) << "it waits to be pressed";

    panel.OnRewardVideoClicked();
    EXPECT_EQ(panel.openTip(), "unlock coloring prop");
    EXPECT_FALSE(panel.inspectState()["fingerDot"]["shown"]);
    panel.obtainProp->find("unlock coloring prop/button")->getComponent<Button>()->click();
    EXPECT_TRUE(M::PropTutorFinished_Coloring());
    EXPECT_EQ(panel.openTip(), "");
    EXPECT_FALSE(panel.inspectState()["videoReward"]);
    // One frame plus 0.99 s is slightly more than a second, so each pass begins with the next
    // digit already up. The prop must not be running while any digit shows.
    for (const char* digit : {"countdown/4", "countdown/3", "countdown/2", "countdown/1"}) {
        p.w.frames(1);
        EXPECT_EQ(panel.inspectState()["countdown"], digit);
        EXPECT_FALSE(p.game().session().propClicked_Coloring());
        p.w.advance(0.99);
    }
    p.w.advance(0.05);
    EXPECT_TRUE(p.game().session().propClicked_Coloring());
    EXPECT_EQ(panel.inspectState()["countdown"], nullptr);
    EXPECT_TRUE(panel.inspectState()["timerShown"]);
}

// Three presses in turn: no video ready, a video closed before its reward, and a video watched to
// the end. Only the last leads to the prop.
TEST(ColoringProp, LaterPropsCostAVideoAndThePressIsLoggedEvenWithoutOne) {
    Props p;
    M::PropTutorFinished_Coloring(true);
    PlayPanel& panel = p.panel();
    OvixADManager& ads = *OvixADManager::Instance;

    ads.overrideReady(false);
    panel.OnRewardVideoClicked();
    EXPECT_FALSE(ads.isShowing());
    EXPECT_TRUE(loggedEvent(Automation::drainEvents(), "tessmora_prop_coloring"));

    // A video closed early restarts the loop; one watched starts the countdown.
    ads.overrideReady(true);
    panel.OnRewardVideoClicked();
    EXPECT_TRUE(ads.isShowing());
    ads.CloseReward();
    p.w.frames(2);
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "30");
    EXPECT_FALSE(p.game().session().propClicked_Coloring());

    ads.overrideReady(true);
    ads.overrideReward(true);
    panel.OnRewardVideoClicked();
    // Runs past the full length of the video, so it ends by itself with the reward granted.
    p.w.advance(Settings::current().adVideoSeconds() + 0.2);
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "") << "the loop waits stop for the prop";
    // Covers the four digits of one second each; the prop starts when the last one goes.
    p.w.advance(4.1);
    EXPECT_TRUE(p.game().session().propClicked_Coloring());
}

// The waits add up from Show: at 31 s no video is ready and a new wait runs. At 61 s the button is
// up, at 71 s it has gone, and at 101 s the loop is back in its "30" wait.
TEST(VideoButtonLoop, ShownTenSecondsThenAwayThirtyAndOnlyOnceTheTutorialIsOver) {
    {
        // The inner braces end this world before the next one is built, as both are reached
        // through the same static Instance pointers.
        Props p(bombModel(), false);
        p.panel().Show();
        EXPECT_EQ(p.panel().inspectState()["loopWaiting"], "") << "no loop during the finger tutorial";
    }
    Props p;
    M::PropTutorFinished_Coloring(true);
    OvixADManager::Instance->overrideReady(false);
    PlayPanel& panel = p.panel();
    panel.Show();
    p.w.advance(31);
    EXPECT_FALSE(panel.inspectState()["videoReward"]) << "no video ready: it waits again";
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "30");
    OvixADManager::Instance->overrideReady(true);
    p.w.advance(30);
    EXPECT_TRUE(panel.inspectState()["videoReward"]);
    p.w.advance(10);
    EXPECT_FALSE(panel.inspectState()["videoReward"]);
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "away");
    p.w.advance(30);
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "30");
    // Hiding the panel has to stop the loop as well, or its wait would still be reported
    // afterwards.
    panel.Hide();
    EXPECT_EQ(panel.inspectState()["loopWaiting"], "");
}

} // namespace
} // namespace vb
