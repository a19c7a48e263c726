/*
 * Feeds scripted pointer and wheel events to the gesture recognizer and compares what it raises,
 * as text, with expected lines. A recorder subscribes to all six gesture events and turns each
 * into one string, so order, finger counts and distances are checked together. The first two tests
 * drive a bare input queue and recognizer; the last runs a test engine with a canvas, so that the
 * UI can claim fingers. Events must be queued before the frame begins, and the frame begun before
 * the recognizer reads it.
 */
#include "engine/input/GestureRecognizer.hpp"

#include "engine/input/Input.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vb {
namespace {

using P = PointerEvent::Phase;
using Frame = std::vector<PointerEvent>;

PointerEvent down(int id, float x, float y) { return {P::Down, id, {x, y}}; }
PointerEvent move(int id, float x, float y) { return {P::Move, id, {x, y}}; }
PointerEvent up(int id, float x, float y) { return {P::Up, id, {x, y}}; }

// Every event the recognizer raises, one line each, frame by frame.
struct Recorder {
    GestureRecognizer gestures;
    std::vector<std::string> seen;

    // The handlers capture this, so a Recorder must stay where it was built; the recognizer
    // member, which cannot be copied, already rules out copies.
    Recorder() {
        // {:g} prints 10.0 as "10", which keeps the expected strings short for the whole numbers
        // used here.
        auto pt = [](glm::vec2 v) { return fmt::format("{:g},{:g}", v.x, v.y); };
        gestures.touchHeld.add([this, pt](const Gesture& g) {
            seen.push_back(fmt::format("held {} {} n{}", g.fingerId, pt(g.position), g.fingerCount));
        });
        // Prints where the finger landed, not where it was lifted: down at 10,10 and up at 12,11
        // reads "from 10,10".
        gestures.touchUp.add([this, pt](const Gesture& g) {
            seen.push_back(fmt::format("up {} from {} n{}", g.fingerId, pt(g.startPosition), g.fingerCount));
        });
        gestures.drag.add([this, pt](const Gesture& g) {
            seen.push_back(fmt::format("drag {} d{} n{}", g.fingerId, pt(g.deltaPosition), g.fingerCount));
        });
        gestures.twoFingerDrag.add([this, pt](const Gesture& g) {
            seen.push_back(fmt::format("pan at {} d{} n{}", pt(g.position), pt(g.deltaPosition), g.fingerCount));
        });
        gestures.pinch.add([this, pt](const Gesture& g) {
            seen.push_back(fmt::format("pinch at {} {:g}/{:g}", pt(g.position), g.deltaPinch, g.fingerDistance));
        });
        gestures.dragEnd.add([this](const Gesture&) { seen.push_back("end"); });
    }

    // Plays the frames through an input queue; returns the lines of each frame.
    std::vector<std::vector<std::string>> play(Input& input, const std::vector<Frame>& frames) {
        std::vector<std::vector<std::string>> out;
        // An inner list is one frame, so an empty one still runs the recognizer and shows what a
        // resting finger raises. Finger state carries over from frame to frame.
        for (const Frame& f : frames) {
            for (const PointerEvent& e : f) input.queue(e);
            input.beginFrame();
            seen.clear();
            gestures.processFrame(input);
            out.push_back(seen);
        }
        return out;
    }
};

using Lines = std::vector<std::vector<std::string>>;

TEST(GestureRecognizer, FingersBecomeHoldsDragsPinchesAndPans) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        Lines expected;
    };
    // The default threshold is 20 and must be exceeded. A move to 14,14 is about 19.8 long, so it
    // is no drag; a move to 15,0 raises none either, and the next to 30,0 reports the full 30.
    // Fingers at x 100 and 200 moving to 85 and 215 go from 100 to 130 apart around an unmoved
    // centre of 150: pinch 30/130, no pan. In the last case the remaining finger is measured from
    // 30,0, so 45 (15 away) is silent and 60 gives a drag of 30.
    const Case cases[] = {
        {"a tap is held, then lifted",
         {{down(0, 10, 10)}, {}, {up(0, 12, 11)}},
         {{"held 0 10,10 n1"}, {"held 0 10,10 n1"}, {"up 0 from 10,10 n1"}}},
        {"a tap inside one frame is still held once",
         {{down(0, 10, 10), up(0, 10, 10)}},
         {{"held 0 10,10 n1", "up 0 from 10,10 n1"}}},
        {"movement within the threshold is no drag",
         {{down(0, 0, 0)}, {move(0, 14, 14)}, {up(0, 14, 14)}},
         {{"held 0 0,0 n1"}, {"held 0 14,14 n1"}, {"up 0 from 0,0 n1"}}},
        {"a drag catches up with the finger, comes before the hold and ends after the lift",
         {{down(0, 0, 0)}, {move(0, 15, 0)}, {move(0, 30, 0)}, {move(0, 40, 5)}, {}, {up(0, 40, 5)}},
         {{"held 0 0,0 n1"},
          {"held 0 15,0 n1"},
          {"drag 0 d30,0 n1", "held 0 30,0 n1"},
          {"drag 0 d10,5 n1", "held 0 40,5 n1"},
          {"held 0 40,5 n1"},
          {"up 0 from 0,0 n1", "end"}}},
        {"nothing moves in the frame a finger lands",
         {{down(0, 0, 0), move(0, 50, 0)}, {move(0, 60, 0)}, {up(0, 60, 0)}},
         {{"held 0 50,0 n1"}, {"drag 0 d60,0 n1", "held 0 60,0 n1"}, {"up 0 from 0,0 n1", "end"}}},
        {"two fingers spreading pinch (the first step carries the whole change) and do not pan",
         {{down(0, 100, 100), down(1, 200, 100)},
          {move(0, 85, 100), move(1, 215, 100)},
          {move(0, 70, 100), move(1, 230, 100)},
          {up(0, 70, 100), up(1, 230, 100)}},
         {{"held 0 100,100 n2", "held 1 200,100 n2"},
          {"pinch at 150,100 30/130", "held 0 85,100 n2", "held 1 215,100 n2"},
          {"pinch at 150,100 30/160", "held 0 70,100 n2", "held 1 230,100 n2"},
          {"up 0 from 100,100 n2", "up 1 from 200,100 n2", "end"}}},
        {"two fingers moving together pan and do not pinch",
         {{down(10, 100, 100), down(11, 180, 100)},
          {move(10, 130, 110), move(11, 210, 110)},
          {move(10, 140, 110), move(11, 220, 110)},
          {up(10, 140, 110), up(11, 220, 110)}},
         {{"held 10 100,100 n2", "held 11 180,100 n2"},
          {"pan at 170,110 d30,10 n2", "held 10 130,110 n2", "held 11 210,110 n2"},
          {"pan at 180,110 d10,0 n2", "held 10 140,110 n2", "held 11 220,110 n2"},
          {"up 10 from 100,100 n2", "up 11 from 180,100 n2", "end"}}},
        {"a second finger ends the drag; the finger left must move again before it drags",
         {{down(0, 0, 0)},
          {move(0, 30, 0)},
          {down(1, 300, 0)},
          {up(1, 300, 0)},
          {move(0, 45, 0)},
          {move(0, 60, 0)}},
         {{"held 0 0,0 n1"},
          {"drag 0 d30,0 n1", "held 0 30,0 n1"},
          {"end", "held 0 30,0 n2", "held 1 300,0 n2"},
          {"held 0 30,0 n2", "up 1 from 300,0 n2"},
          {"held 0 45,0 n1"},
          {"drag 0 d30,0 n1", "held 0 60,0 n1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case, so no finger or unfinished drag leaks into the next.
        Input input;
        Recorder r;
        EXPECT_EQ(r.play(input, c.frames), c.expected);
    }
}

TEST(GestureRecognizer, TheWheelIsAPinchStepAndTheThresholdFollowsTheScreen) {
    Input input;
    Recorder r;
    input.queue(WheelEvent{{50, 60}, 1.f});
    // Both steps fall in one frame and are raised separately: 1 × 0.1 × 200 = 20 and -0.5 × 0.1 ×
    // 200 = -10.
    input.queue(WheelEvent{{50, 60}, -0.5f});
    input.beginFrame();
    r.gestures.processFrame(input);
    // One notch away from the player: the fingers spread by a tenth, so the
    // game zooms in by 10 %; half a notch back zooms out by 5 %.
    EXPECT_EQ(r.seen, (std::vector<std::string>{"pinch at 50,60 20/200", "pinch at 50,60 -10/200"}));

    EXPECT_FLOAT_EQ(r.gestures.dragThreshold(), 20.f);
    // Half the reference size on both axes gives a scale of min(0.5, 0.5), so 20 becomes 10.
    r.gestures.setScreenSize({540, 960});
    EXPECT_FLOAT_EQ(r.gestures.dragThreshold(), 10.f);
    // 11 pixels is over the new threshold but under the old one, so a drag here shows that the
    // scale is applied.
    const Lines lines = r.play(input, {{down(0, 0, 0)}, {move(0, 11, 0)}});
    EXPECT_EQ(lines[1], (std::vector<std::string>{"drag 0 d11,0 n1", "held 0 11,0 n1"}));
}

TEST(GestureRecognizer, TouchesThatStartOnTheUiBelongToIt) {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* root = rt.scene.createObject<RectTransform>("canvas");
    root->addComponent<Canvas>()->setScreenSize({1080, 1920});
    root->addComponent<EventSystem>();
    // A bar along the bottom of the screen, 200 pixels high.
    GameObject* bar = rt.scene.createObject<RectTransform>("bar", root);
    auto* rect = static_cast<RectTransform*>(bar->transform());
    rect->setSizeDelta({1080, 200});
    // Measured from the canvas centre at y 960, this puts the bar's centre at y 100, so it covers
    // 0 to 200.
    rect->setAnchoredPosition({0, -860});
    bar->addComponent<Image>();

    Recorder r; // read after the engine's UI pass, as the engine's own recognizer is
    rt.onGestures.add([&] { r.gestures.processFrame(rt.input); });
    auto frame = [&](Frame f) {
        for (const PointerEvent& e : f) rt.input.queue(e);
        r.seen.clear();
        rt.runFrame();
        return r.seen;
    };
    using S = std::vector<std::string>;
    // The finger on the bar slides up onto the model: still the UI's.
    EXPECT_EQ(frame({down(5, 500, 50)}), S{});
    EXPECT_EQ(frame({move(5, 500, 900)}), S{});
    // Another finger, above the bar, is a lone finger of the game's.
    EXPECT_EQ(frame({down(6, 500, 1000)}), S{"held 6 500,1000 n1"});
    // Finger 6 has moved 40, over the threshold of 20. Finger 5 moves in the same frame, yet the
    // count stays 1 and no pair forms.
    EXPECT_EQ(frame({move(6, 540, 1000), move(5, 300, 900)}), (S{"drag 6 d40,0 n1", "held 6 540,1000 n1"}));
    EXPECT_EQ(frame({up(5, 300, 900)}), S{"held 6 540,1000 n1"});
    EXPECT_EQ(frame({up(6, 540, 1000)}), (S{"up 6 from 500,1000 n1", "end"}));
    // The lifted finger was still counted in its own touchUp (n1) but is gone once that frame is
    // done.
    EXPECT_EQ(r.gestures.fingerCount(), 0);

    // The step at y 50 lies on the bar and raises nothing; the one at y 1000 becomes the single
    // pinch.
    rt.input.queue(WheelEvent{{500, 50}, 1.f});
    rt.input.queue(WheelEvent{{500, 1000}, 1.f});
    EXPECT_EQ(frame({}), S{"pinch at 500,1000 20/200"});
}

} // namespace
} // namespace vb
