// The palette strip: where the pins stand, what is selected first, what a pin
// tap does, and the finger tutorial that follows the palette.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/common/MusicController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/PlayPanel.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace vb {
namespace {

using W = ColoringTestWorld;

TEST(PixelBuilderManagerPalette, TwelveColoursStandEvery198UnitsOnAStrip2456Wide) {
    W w;
    std::vector<int> numbers(11);
    std::iota(numbers.begin(), numbers.end(), 0); // number 11 occurs nowhere
    // Eleven numbers in the row but twelve in the palette, so pin 11 has no tile and must be
    // marked as used from the start.
    w.putStory(0, W::layers({numbers}, 12));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    ASSERT_EQ(g.colorPins().size(), 12u);
    const nlohmann::json pins = g.inspectState()["colorPins"];
    for (int i = 0; i < 12; ++i) {
        // Pins start at 90 and stand 198 apart, so the last one is at 90 + 11 × 198 = 2268.
        EXPECT_FLOAT_EQ(pins[i]["x"].get<float>(), 90.f + 198.f * static_cast<float>(i)) << i;
        EXPECT_EQ(g.colorPins()[static_cast<std::size_t>(i)]->ColorNumber(), i);
        EXPECT_EQ(g.colorPins()[static_cast<std::size_t>(i)]->used(), i == 11) << i;
    }
    EXPECT_FLOAT_EQ(g.colorPinsWidth(), 2456.f);
}

// Local y within the strip's content: -85 for a raised pin, -105 for a lowered one.
float heightOf(const PixelBuilderManager& g, int pin) {
    return g.colorPins()[static_cast<std::size_t>(pin)]->transform()->localPosition().y;
}

TEST(PixelBuilderManagerPalette, TheFirstTilesNumberIsSelectedAndItsPinRises) {
    W w;
    // The row starts with 2, so selecting the first tile's number cannot be mistaken for selecting
    // the lowest number or the first pin.
    w.putStory(0, W::layers({{2, 0, 2}, {1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    EXPECT_EQ(g.session().currSelectColorNumber(), 2);
    EXPECT_EQ(g.currSelectColorPin().get(), g.colorPins()[2].get());
    // The pin rises over time; its height is final after this wait, while the selection itself is
    // there at once.
    w.advance(0.25);
    EXPECT_FLOAT_EQ(heightOf(g, 2), -85.f);
    EXPECT_TRUE(g.colorPins()[2]->selected());
    EXPECT_FALSE(g.colorPins()[0]->selected());
    // The tiles of the selected number are lit along with the pin: the 2 at x 0 is, the 0 beside
    // it is not.
    EXPECT_TRUE(g.session().tileAt(0, 0, 0).tileSelected());
    EXPECT_FALSE(g.session().tileAt(1, 0, 0).tileSelected());
}

// Every pin starts at the lowered height, and a selected pin beyond the
// strip's edge is scrolled into view: the player sees the colour that is on.
TEST(PixelBuilderManagerPalette, PinsStartLoweredAndTheSelectedOneIsInView) {
    W w;
    // The first tile has number 10, whose pin stands at 90 + 10 × 198 = 2070, far to the right.
    // All twelve numbers occur, so no pin is used up.
    w.putStory(0, W::layers({{10, 0, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 11}}, 12));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    w.advance(0.25);
    ASSERT_EQ(g.session().currSelectColorNumber(), 10);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(heightOf(g, i), i == 10 ? -85.f : -105.f) << i;
    ScrollRect* strip = g.scene().colorPinsScroll.get();
    ASSERT_TRUE(strip);
    // Both rectangles are in the root's coordinates, so they can be compared although the pin sits
    // inside the scrolled content.
    const Rect view = dynamic_cast<RectTransform*>(strip->transform())->rootRect();
    const Rect pin = dynamic_cast<RectTransform*>(g.colorPins()[10]->transform())->rootRect();
    EXPECT_GE(pin.x, view.x);
    EXPECT_LE(pin.max().x, view.max().x) << "pin 11 of 12 shows";
    // Shows that the strip really scrolled and did not just happen to be wide enough for the pin.
    EXPECT_GT(strip->normalizedPosition().x, 0.f);

    g.colorPins()[0]->onclick(); // the player taps the first pin
    // Checked without a frame in between: the strip jumps to the pin within the tap itself.
    EXPECT_FLOAT_EQ(strip->normalizedPosition().x, 0.f) << "and the strip follows to it";
}

TEST(PixelBuilderManagerPalette, AFinishedModelSelectsNothing) {
    W w;
    Shape s = W::layers({{0, 1}});
    // One layer, one finished: nothing is left to colour, so there is no first tile to take a
    // number from.
    s.FinishedLayerID = 1;
    w.putStory(0, s);
    w.enterStory(0);
    // -1 stands for no selection.
    EXPECT_EQ(w.game().session().currSelectColorNumber(), -1);
    EXPECT_FALSE(w.game().currSelectColorPin());
    for (const auto& pin : w.game().colorPins()) {
        EXPECT_TRUE(pin->used());
        EXPECT_FALSE(pin->selected());
    }
}

TEST(PixelBuilderManagerPalette, APinTapMovesTheSelectionUnlessItIsSelectedOrUsed) {
    W w;
    w.putStory(0, W::layers({{0, 1, 2, 1}, {1, 2}}, 4)); // number 3 occurs nowhere
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    w.advance(0.3);
    // The sound counter is static and may already have counted earlier sounds, so the test
    // compares with its value at this point.
    const int sounds = MusicController::soundsPlayed();
    // 0 is refused because it is selected, 3 because no tile has it.
    for (int refused : {0, 3}) {
        g.colorPins()[static_cast<std::size_t>(refused)]->onclick();
        EXPECT_EQ(g.session().currSelectColorNumber(), 0);
    }
    // Both refused taps still made their click.
    EXPECT_EQ(MusicController::soundsPlayed(), sounds + 2);
    g.colorPins()[1]->onclick();
    EXPECT_EQ(g.session().currSelectColorNumber(), 1);
    // The pin selected before is remembered, which is how the tap knows which one to lower.
    EXPECT_EQ(g.preSelectColorPin().get(), g.colorPins()[0].get());
    w.advance(0.25);
    EXPECT_FLOAT_EQ(heightOf(g, 1), -85.f);
    EXPECT_FLOAT_EQ(heightOf(g, 0), -105.f);
    EXPECT_TRUE(g.colorPins()[1]->selected());
    EXPECT_FALSE(g.colorPins()[0]->selected());
    std::vector<bool> lit;
    for (const ShapeDescription& c : g.session().currfilledLayers()[0]) lit.push_back(c.tileSelected());
    // The row is 0 1 2 1, so selecting 1 lights the second and the fourth tile and puts out the
    // first.
    EXPECT_EQ(lit, (std::vector<bool>{false, true, false, true}));
}

TEST(PixelBuilderManagerPalette, DuringTheTutorialOneNumberIsFinishedBeforeTheNext) {
    W w(/*tutorialDone=*/false);
    w.putStory(0, W::layers({{0, 1, 0}, {0, 1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    PlayPanel& panel = *PlayPanel::Instance;
    // The set-up points at the first tile.
    EXPECT_EQ(panel.tutorWords, "Tap To Color");
    // The hand must stand exactly where the tile's screen point is, as both come from the same
    // function.
    EXPECT_EQ(panel.slideFingerPoint(), g.screenPointOf(g.session().tileAt(0, 0, 0)));

    // Refused: unlike in normal play, a tutorial tap cannot leave a number that still has open
    // tiles in this layer.
    g.colorPins()[1]->onclick();
    EXPECT_EQ(g.session().currSelectColorNumber(), 0); // tiles of 0 are left
    // Both 0s of the layer are coloured, yet the upper layer has another, so two colours remain
    // and the tutorial goes on.
    g.colorOneCube(g.session().tileAt(0, 0, 0));
    g.colorOneCube(g.session().tileAt(2, 0, 0));
    // No 0 is left in the layer: the tutorial points at the pin of the next tile.
    EXPECT_EQ(panel.tutorWords, "Choose the right color");
    EXPECT_TRUE(panel.inspectState()["fingerDot"]["shown"].get<bool>());
    EXPECT_EQ(panel.dotFingerPoint(), g.pinScreenPoint(*g.colorPins()[1]));

    // The same tap as before is now accepted, because the layer has no open 0 any more.
    g.colorPins()[1]->onclick();
    EXPECT_EQ(g.session().currSelectColorNumber(), 1);
    EXPECT_EQ(panel.tutorWords, "Tap To Color");
    EXPECT_EQ(panel.slideFingerPoint(), g.screenPointOf(g.session().tileAt(1, 0, 0)));
    EXPECT_TRUE(panel.inspectState()["finger_dot_slide"]["shown"].get<bool>());
    EXPECT_FALSE(PixelBuilderModel::FingerTutorFinished());
}

TEST(PixelBuilderManagerPalette, TheTutorialHandStaysOnItsTileAsTheModelTurnsAndOnItsPinAsTheStripScrolls) {
    W w(/*tutorialDone=*/false);
    w.putStory(0, W::layers({{0, 1, 0}, {0, 1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    PlayPanel& panel = *PlayPanel::Instance;
    const ShapeDescription& tile = g.session().tileAt(0, 0, 0);
    const glm::vec2 before = panel.slideFingerPoint();
    // Turning and shifting the model moves the tile on the screen without any touch, so nothing
    // but the anchor can tell the hand about it.
    g.scene().shapeParentTrans->rotate({0.f, 90.f, 0.f});
    g.scene().rotateFlage->setPosition(g.scene().rotateFlage->position() + glm::vec3(2.f, 1.f, 0.f));
    // The anchor is asked once a frame, so the hand needs this frame to catch up.
    w.frames(1);
    // Needed beside the next check: it shows that the tile's point really changed and the hand did
    // not pass by standing still.
    EXPECT_NE(panel.slideFingerPoint(), before);
    EXPECT_EQ(panel.slideFingerPoint(), g.screenPointOf(tile));

    g.colorOneCube(g.session().tileAt(0, 0, 0));
    g.colorOneCube(g.session().tileAt(2, 0, 0));
    ASSERT_EQ(panel.tutorWords, "Choose the right color");
    const ColorPinController& pin = *g.colorPins()[1];
    const glm::vec2 pinBefore = panel.dotFingerPoint();
    // The content is moved directly, as a scroll would leave it; the pin goes with it and the hand
    // has to follow.
    g.scene().colorPinsScroll->content->setLocalPosition({-150.f, 0.f, 0.f});
    w.frames(1);
    EXPECT_NE(panel.dotFingerPoint(), pinBefore);
    EXPECT_EQ(panel.dotFingerPoint(), g.pinScreenPoint(pin));
}

TEST(PixelBuilderManagerPalette, TheTutorialEndsWhenOneColourIsLeft) {
    W w(/*tutorialDone=*/false);
    // Once the single 0 is coloured, just number 1 is left, in both layers. One colour leaves no
    // choice to teach, so the tutorial ends although tiles remain.
    w.putStory(0, W::layers({{0, 1}, {1}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    g.colorOneCube(g.session().tileAt(0, 0, 0));
    EXPECT_TRUE(PixelBuilderModel::FingerTutorFinished());
    EXPECT_EQ(PlayPanel::Instance->openTip(), "tutor finish");
}

} // namespace
} // namespace vb

namespace vb {
namespace {

// The colour-aid settings reach the tiles and every pin when a model is
// entered, and again the moment either one changes.
TEST(PixelBuilderManagerPalette, ColourAidsFollowTheSettings) {
    ColoringTestWorld w;
    w.putStory(0, ColoringTestWorld::layers({{0, 1, 2}, {1}}));
    // Set before entering, so the first checks cover what entering passes on; the later ones cover
    // changes made during play.
    PixelBuilderModel::patterns_on(true);
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    VoxelBatch* batch = g.session().cells().batch();
    ASSERT_NE(batch, nullptr);
    // True when all pins show exactly these two aids. An empty strip gives false, so a missing
    // palette cannot pass.
    auto pinsShow = [&](bool patterns, bool contrast) {
        for (const auto& pin : g.colorPins())
            if (pin->patternShown() != patterns || pin->highContrast() != contrast) return false;
        return !g.colorPins().empty();
    };
    EXPECT_TRUE(batch->patterns);
    EXPECT_FALSE(batch->highContrast);
    EXPECT_TRUE(pinsShow(true, false));
    // No frame runs between a change and its checks: the setting has to reach the tiles and the
    // pins at once.
    PixelBuilderModel::high_contrast_on(true);
    EXPECT_TRUE(batch->highContrast);
    EXPECT_TRUE(pinsShow(true, true));
    PixelBuilderModel::patterns_on(false);
    EXPECT_FALSE(batch->patterns);
    // Each switch acts on its own: turning the patterns off leaves the high contrast on.
    EXPECT_TRUE(pinsShow(false, true));
    PixelBuilderModel::high_contrast_on(false);
    EXPECT_FALSE(batch->highContrast);
    EXPECT_TRUE(pinsShow(false, false));
}

} // namespace
} // namespace vb
