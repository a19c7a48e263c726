/*
 * Drives the event system through a real engine: tests build a small UI, queue pointer or wheel
 * events, run frames, and check hits, clicks, pressed states and scroll offsets. Positions are
 * written in canvas units and turned into pixels by screenOf(), so the geometry can be worked out
 * by hand from element centres and sizes. Direct calls to raycast(), buttonAt() and
 * screenCenterOf() need no frame, while send() and tap() run one for each event. The fixture is
 * built anew for each test, so no press or element carries over.
 */
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Mask.hpp"

#include "engine/runtime/Engine.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

// A 540 × 960 screen: the canvas scale is 0.5 and the screen centre (270, 480)
// is the canvas origin.
struct UiEvents : ::testing::Test {
    // Members initialise in declaration order: rt refers into e, and the canvas objects are
    // created through rt, so this order must be kept.
    Engine e = Engine::forTests(); // runs the EventSystem in its gesture phase
    Runtime& rt = e.runtime;
    GameObject* root = rt.scene.createObject<RectTransform>("canvas");
    Canvas* canvas = root->addComponent<Canvas>();
    EventSystem* events = root->addComponent<EventSystem>();

    UiEvents() {
        canvas->setScreenSize({540, 960});
    }
    // An element of `size` units centred at `pos` units from its parent's centre.
    GameObject* element(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* o = rt.scene.createObject<RectTransform>(name, parent);
        auto* r = static_cast<RectTransform*>(o->transform());
        r->setSizeDelta(size);
        // The offset is measured from the parent's centre as long as the anchors and pivot stay
        // centred; tests that move the anchors to a corner read the same numbers from that corner.
        r->setAnchoredPosition(pos);
        return o;
    }
    Image* image(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        return element(name, parent, pos, size)->addComponent<Image>();
    }
    // A button with an image; counts its clicks in `clicks`.
    Button* button(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size, int& clicks) {
        Image* img = image(name, parent, pos, size);
        auto* b = img->gameObject()->addComponent<Button>();
        // The counter is captured by reference, so it must outlive any frame in which the button
        // can be clicked.
        b->onClick.add([&clicks] { ++clicks; });
        return b;
    }
    // The scale and centre are written out instead of asking the canvas, so an error in its
    // conversion would show up as a failed hit. For example, canvas (300, 0) becomes pixel (420,
    // 480).
    static glm::vec2 screenOf(glm::vec2 canvasUnits) { return canvasUnits * 0.5f + glm::vec2(270, 480); }
    // Runs a full frame for this single event. Tests that need several events in the same frame
    // queue them directly.
    void send(PointerEvent::Phase phase, glm::vec2 screen, int id = 0) {
        rt.input.queue(PointerEvent{phase, id, screen});
        rt.runFrame();
    }
    void tap(glm::vec2 screen, int id = 0) {
        send(PointerEvent::Phase::Down, screen, id);
        send(PointerEvent::Phase::Up, screen, id);
    }
};

TEST_F(UiEvents, TheTopmostActiveRaycastTargetIsHit) {
    Image* back = image("back", root, {0, 0}, {1080, 1920});
    Image* card = image("card", root, {0, 0}, {400, 400});
    // The three images share a centre but shrink from 1080 × 1920 to 400 to 100 units, so the one
    // that is hit shows how far down the test went.
    Image* badge = image("badge", card->gameObject(), {0, 0}, {100, 100}); // a child draws over its parent
    Text* label = element("label", badge->gameObject(), {0, 0}, {100, 100})->addComponent<Text>();
    const glm::vec2 centre = screenOf({0, 0});

    EXPECT_EQ(events->raycast(centre), badge) << "texts are no raycast targets by default";
    label->raycastTarget = true;
    EXPECT_EQ(events->raycast(centre), label);
    label->raycastTarget = false;

    // Each way of leaving the hit test hands the point to what is below.
    badge->raycastTarget = false;
    EXPECT_EQ(events->raycast(centre), card);
    badge->raycastTarget = true;
    badge->setEnabled(false);
    EXPECT_EQ(events->raycast(centre), card);
    badge->setEnabled(true);
    card->gameObject()->setActive(false);
    EXPECT_EQ(events->raycast(centre), back) << "an inactive parent hides its children too";
    card->gameObject()->setActive(true);

    // Outside the card, inside the screen: the background; outside the screen: nothing.
    EXPECT_EQ(events->raycast(screenOf({300, 0})), back);
    // The card reaches 200 units up from the centre, so 201 just misses it and 199 just hits it.
    EXPECT_EQ(events->raycast(screenOf({0, 201})), back);
    EXPECT_EQ(events->raycast(screenOf({0, 199})), card);
    // Pixel x -5 is canvas x -550, past the background's left edge at -540.
    EXPECT_EQ(events->raycast({-5, 480}), nullptr);

    // A later sibling is drawn, and hit, over an earlier one.
    Image* cover = image("cover", root, {150, 0}, {200, 200});
    // The cover spans x 50 to 250. At 100 it lies over the card, while at 0 it is not reached and
    // the badge, 50 units either side of the centre, is still on top.
    EXPECT_EQ(events->raycast(screenOf({100, 0})), cover);
    EXPECT_EQ(events->raycast(screenOf({0, 0})), badge);
}

TEST_F(UiEvents, HigherSortingOrderCanvasesAreHitFirstAndRotationCounts) {
    Image* low = image("low", root, {0, 0}, {1080, 1920});
    GameObject* popupRoot = rt.scene.createObject<RectTransform>("popup canvas");
    auto* popup = popupRoot->addComponent<Canvas>();
    // The same size as the main canvas gives both the same scale and centre, so screenOf() holds
    // for points on either.
    popup->setScreenSize({540, 960});
    Image* high = image("dialog", popupRoot, {0, 0}, {200, 200});

    popup->sortingOrder = 5;
    EXPECT_EQ(events->raycast(screenOf({0, 0})), high);
    // The dialog reaches 100 units from the centre, so a point 150 up falls through to the lower
    // canvas.
    EXPECT_EQ(events->raycast(screenOf({0, 150})), low);
    popup->sortingOrder = -1;
    EXPECT_EQ(events->raycast(screenOf({0, 0})), low) << "the popup now draws under the full-screen image";
    popup->sortingOrder = 5;

    // Turned 45°, the square's corner region is empty and its diagonal reaches further.
    high->transform()->setLocalEulerAngles({0, 0, 45});
    // Turned, the square reaches 100 × √2, about 141 units, along the axes. The point (0, 135) is
    // now inside, while (90, 90) has coordinates adding up to 180, beyond 141, and is outside.
    // Without the rotation both results would be the other way round.
    EXPECT_EQ(events->raycast(screenOf({90, 90})), low);
    EXPECT_EQ(events->raycast(screenOf({0, 135})), high);
}

// A dialog inside a page, with a canvas of its own that sorts on its own,
// covers what the main canvas draws after the page (a coin counter).
TEST_F(UiEvents, ANestedCanvasThatSortsOnItsOwnIsItsOwnLayer) {
    GameObject* page = element("page", root, {0, 0}, {1080, 1920});
    GameObject* dialog = element("dialog", page, {0, 0}, {600, 600});
    Image* veil = dialog->addComponent<Image>();
    auto* own = dialog->addComponent<Canvas>();
    // As a later child of the root it draws after the whole page subtree, dialog included, until
    // the dialog's canvas sorts separately.
    Image* counter = image("counter", root, {0, 0}, {200, 200}); // built after the page
    EXPECT_EQ(events->raycast(screenOf({0, 0})), counter) << "in its place in the tree";
    own->overrideSorting = true;
    own->sortingOrder = 1;
    EXPECT_EQ(events->raycast(screenOf({0, 0})), veil) << "over everything of the main canvas";
    EXPECT_EQ(static_cast<RectTransform*>(dialog->transform())->rect().size(), glm::vec2(600, 600))
        << "a nested canvas keeps its own rectangle";
    // The nested canvas is not its own UI root, so this call must not replace the 600 × 600
    // rectangle with a full-screen one.
    own->setScreenSize({540, 960});
    EXPECT_EQ(static_cast<RectTransform*>(dialog->transform())->rect().size(), glm::vec2(600, 600));
    GameObject* topRoot = rt.scene.createObject<RectTransform>("cover canvas");
    topRoot->addComponent<Canvas>()->sortingOrder = 2;
    topRoot->getComponent<Canvas>()->setScreenSize({540, 960});
    Image* cover = image("cover", topRoot, {0, 0}, {100, 100});
    EXPECT_EQ(events->raycast(screenOf({0, 0})), cover) << "a root canvas of a higher order is above it";
    // Order 3 beats the cover canvas's 2, which shows that a nested overriding canvas and a root
    // canvas are compared by the same number.
    own->sortingOrder = 3;
    EXPECT_EQ(events->raycast(screenOf({0, 0})), veil);
}

TEST_F(UiEvents, ScrollViewportsClipHitsAndScreenCentres) {
    Image* back = image("back", root, {0, 0}, {1080, 1920});
    Image* view = image("scroll", root, {0, 0}, {400, 200});
    auto* scroll = view->gameObject()->addComponent<ScrollRect>();
    scroll->vertical = false;
    GameObject* content = element("content", view->gameObject(), {0, 0}, {1200, 200});
    auto* crt = static_cast<RectTransform*>(content->transform());
    // Anchors and pivot at the top left pin the content's corner to the viewport's corner at
    // canvas (-200, 100), so content offsets count right and down from there.
    crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
    scroll->content = crt;
    int clicks = 0;
    // Content x from 0 to 1200 at the viewport's left edge (-200): this pin sits
    // at canvas x 400, beyond the viewport's right edge at 200.
    Button* far = button("far pin", content, {600, -100}, {100, 100}, clicks);
    auto* farRt = static_cast<RectTransform*>(far->transform());
    // Anchored to the content's corner, the pin's centre is at canvas x -200 + 600 = 400 and y 100
    // - 100 = 0.
    farRt->anchorMin = farRt->anchorMax = {0, 1};

    const glm::vec2 farScreen = screenOf({400, 0});
    EXPECT_EQ(events->raycast(farScreen), back) << "hidden by the viewport";
    EXPECT_FALSE(EventSystem::screenCenterOf(*far->gameObject()));

    // The pin's centre moves from 400 to 220. The viewport ends at 200, so x 170 to 200 stays
    // visible, with its middle at 185.
    scroll->scrollBy({-180, 0}); // the pin now spans canvas x 170..270: half of it shows
    const auto half = EventSystem::screenCenterOf(*far->gameObject());
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->x, screenOf({185, 0}).x, 1e-3f) << "the centre of the part in view";
    EXPECT_NEAR(half->y, screenOf({0, 0}).y, 1e-3f);
    EXPECT_EQ(events->buttonAt(*half), far);
    // x 250 is on the pin's rectangle but past the viewport's edge, so the hit goes to the
    // background. The same point hits the pin once the clipping is gone.
    EXPECT_EQ(events->raycast(screenOf({250, 0})), back);

    // Disabling the scroll view lifts its clipping.
    scroll->setEnabled(false);
    EXPECT_EQ(events->raycast(screenOf({250, 0})), far->gameObject()->getComponent<Image>());
}

TEST_F(UiEvents, AMaskClipsWhatIsBelowItButNotItself) {
    Image* back = image("back", root, {0, 0}, {1080, 1920});
    Image* pad = image("pad", root, {0, 0}, {200, 200});
    Image* streak = image("streak", pad->gameObject(), {150, 0}, {200, 60}); // reaches x 50..250
    // The pad ends at x 100, so 220 is on the part of the streak that sticks out. This first check
    // proves that the later miss comes from the mask.
    EXPECT_EQ(events->raycast(screenOf({220, 0})), streak) << "no mask yet";
    auto* mask = pad->gameObject()->addComponent<Mask>();
    EXPECT_EQ(events->raycast(screenOf({220, 0})), back) << "outside the pad";
    EXPECT_EQ(events->raycast(screenOf({80, 0})), streak) << "inside it";
    mask->setEnabled(false);
    EXPECT_EQ(events->raycast(screenOf({220, 0})), streak);
}

TEST_F(UiEvents, AnEllipticMaskClipsHitsToItsEllipse) {
    Image* back = image("back", root, {0, 0}, {1080, 1920});
    Image* disc = image("disc", root, {0, 0}, {200, 200});
    disc->gameObject()->addComponent<Mask>()->shape = Mask::Shape::Ellipse;
    Image* streak = image("streak", disc->gameObject(), {0, 0}, {200, 200});
    EXPECT_EQ(events->raycast(screenOf({0, 0})), streak) << "the middle";
    EXPECT_EQ(events->raycast(screenOf({0, 96})), streak) << "just inside the rim";
    // The point is about 120 units from the centre, outside the radius of 100, so the streak is
    // cut off there. The disc still catches it, since a mask does not clip its own graphic.
    EXPECT_EQ(events->raycast(screenOf({85, 85})), disc) << "a corner of the square, outside the circle";
    EXPECT_EQ(events->raycast(screenOf({120, 0})), back) << "outside the square";
    disc->transform()->setLocalScale({2.f, 1.f, 1.f}); // an ellipse 400 wide
    // With half axes of 200 and 100, x 180 gives 0.9² = 0.81, inside the ellipse. Adding y 60
    // gives 0.81 + 0.36 = 1.17, outside it but still on the disc's rectangle.
    EXPECT_EQ(events->raycast(screenOf({180, 0})), streak);
    EXPECT_EQ(events->raycast(screenOf({180, 60})), disc);
}

TEST_F(UiEvents, AButtonIsPressedWhileAFingerHoldsItOverIt) {
    int clicks = 0;
    Button* ok = button("ok", root, {-200, 0}, {300, 150}, clicks);
    // The button spans x -350 to -50 and y -75 to 75, so the second point is well clear of it.
    const glm::vec2 on = screenOf({-200, 0}), off = screenOf({300, 300});
    EXPECT_FALSE(ok->pressed());
    send(PointerEvent::Phase::Down, on);
    EXPECT_TRUE(ok->pressed());
    send(PointerEvent::Phase::Move, off);
    EXPECT_FALSE(ok->pressed()) << "the finger left it";
    // The trip away is far beyond the drag threshold, but with no scroll view to take the drag the
    // button can become pressed again.
    send(PointerEvent::Phase::Move, on);
    EXPECT_TRUE(ok->pressed()) << "and came back";
    send(PointerEvent::Phase::Up, on);
    EXPECT_FALSE(ok->pressed());
    EXPECT_EQ(clicks, 1);

    // Two fingers on it: pressed until the last one lifts.
    send(PointerEvent::Phase::Down, on, 1);
    // Ten pixels are 20 units, still on the button, so both fingers hold the same one.
    send(PointerEvent::Phase::Down, on + glm::vec2(10, 0), 2);
    send(PointerEvent::Phase::Up, on, 1);
    EXPECT_TRUE(ok->pressed());
    send(PointerEvent::Phase::Up, on, 2);
    EXPECT_FALSE(ok->pressed());

    // Not while it cannot be clicked, nor once the UI goes away.
    send(PointerEvent::Phase::Down, on);
    // No frame runs between these checks, so pressed() has to take interactable into account when
    // it is called.
    ok->interactable = false;
    EXPECT_FALSE(ok->pressed());
    ok->interactable = true;
    EXPECT_TRUE(ok->pressed());
    // Disabling drops the presses at once, again without a frame. The finger never goes up in this
    // test, so the release can come from nowhere else.
    events->setEnabled(false);
    EXPECT_FALSE(ok->pressed());
    events->setEnabled(true);
}

TEST_F(UiEvents, DownAndUpOnTheSameButtonClickIt) {
    int okClicks = 0, noClicks = 0;
    Button* ok = button("ok", root, {-200, 0}, {300, 150}, okClicks);
    button("no", root, {200, 0}, {300, 150}, noClicks);
    const glm::vec2 onOk = screenOf({-200, 0}), onNo = screenOf({200, 0});

    tap(onOk);
    EXPECT_EQ(okClicks, 1);
    send(PointerEvent::Phase::Down, onOk);
    send(PointerEvent::Phase::Up, onNo);
    EXPECT_EQ(okClicks + noClicks, 1) << "released over another button: no click";
    // Leaving and coming back before the release still clicks: no scroll view took the drag.
    send(PointerEvent::Phase::Down, onOk);
    // The 200 pixels moved are 400 units, which marks the press as a drag. A drag without a scroll
    // view still clicks if it ends on its button.
    send(PointerEvent::Phase::Move, onNo);
    send(PointerEvent::Phase::Up, onOk + glm::vec2(5, 0));
    EXPECT_EQ(okClicks, 2);

    ok->interactable = false;
    tap(onOk);
    ok->interactable = true;
    ok->gameObject()->setActive(false);
    // An inactive button is not hit at all, whereas the one that is not interactable is hit but
    // does not count a click.
    tap(onOk);
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(noClicks, 0);

    // Two fingers press and release independently.
    ok->gameObject()->setActive(true);
    // Both downs arrive in one frame and the ups come in the opposite order, so each release must
    // be matched by pointer id and not by arrival.
    rt.input.queue(PointerEvent{PointerEvent::Phase::Down, 1, onOk});
    rt.input.queue(PointerEvent{PointerEvent::Phase::Down, 2, onNo});
    rt.runFrame();
    rt.input.queue(PointerEvent{PointerEvent::Phase::Up, 2, onNo});
    rt.input.queue(PointerEvent{PointerEvent::Phase::Up, 1, onOk});
    rt.runFrame();
    EXPECT_EQ(okClicks, 3);
    EXPECT_EQ(noClicks, 1);
}

TEST_F(UiEvents, ADragOnAScrollViewScrollsItAndClicksNothing) {
    Image* view = image("scroll", root, {0, 0}, {1000, 300});
    auto* scroll = view->gameObject()->addComponent<ScrollRect>();
    scroll->vertical = false;
    GameObject* content = element("content", view->gameObject(), {0, 0}, {3000, 300});
    auto* crt = static_cast<RectTransform*>(content->transform());
    crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
    scroll->content = crt;
    int clicks = 0, begins = 0, ends = 0;
    Button* pin = button("pin", content, {0, 0}, {400, 200}, clicks);
    auto* pinRt = static_cast<RectTransform*>(pin->transform());
    // The pin's top left corner sits on the content's, so it covers canvas x -500 to -100 and y
    // -50 to 150, and the start point (-400, 50) is on it.
    pinRt->anchorMin = pinRt->anchorMax = pinRt->pivot = {0, 1};
    scroll->onBeginDrag.add([&] { ++begins; });
    scroll->onEndDrag.add([&] { ++ends; });

    const glm::vec2 start = screenOf({-400, 50}); // on the pin
    ASSERT_EQ(events->buttonAt(start), pin);
    send(PointerEvent::Phase::Down, start);
    EXPECT_TRUE(events->pointerOverUi(0));
    for (int step = 1; step <= 4; ++step)
        send(PointerEvent::Phase::Move, start - glm::vec2(25.f * step, 0));
    // Released where the last move ended, so the Up adds no further scrolling.
    send(PointerEvent::Phase::Up, start - glm::vec2(100, 0));
    // 100 pixels at scale 0.5 are 200 reference units, all of them: the content
    // follows the finger from where it touched.
    EXPECT_FLOAT_EQ(crt->anchoredPosition().x, -200.f);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // A wobble below the threshold (20 units = 10 pixels) is still a tap.
    const glm::vec2 pinNow = start; // the pin, 400 wide, is still under this point
    send(PointerEvent::Phase::Down, pinNow);
    // The offset (4, 3) is 5 pixels long, or 10 units, half the threshold.
    send(PointerEvent::Phase::Move, pinNow + glm::vec2(4, 3));
    send(PointerEvent::Phase::Up, pinNow + glm::vec2(4, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(crt->anchoredPosition().x, -200.f);
    EXPECT_EQ(begins, 1);

    // A press that becomes a drag lets the pin go.
    send(PointerEvent::Phase::Down, pinNow);
    EXPECT_TRUE(pin->pressed());
    send(PointerEvent::Phase::Move, pinNow - glm::vec2(30, 0));
    EXPECT_FALSE(pin->pressed()) << "the drag scrolls instead";
    send(PointerEvent::Phase::Up, pinNow - glm::vec2(30, 0));
    send(PointerEvent::Phase::Move, pinNow); // no finger down: nothing
    // The 30 pixel drag moved the content by another 60 units; putting it back keeps the pin under
    // the same point for the next press.
    crt->setAnchoredPosition({-200.f, 0.f});

    // The drag stays inside the content's range.
    send(PointerEvent::Phase::Down, pinNow);
    // No Move is sent: the Up itself must start the drag, scroll and end it. It asks for 10000
    // units where the range is 3000 - 1000 = 2000, so the view stops at its end. The click count
    // stays at the 1 from the earlier tap.
    send(PointerEvent::Phase::Up, pinNow - glm::vec2(5000, 0));
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 1.f);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, PointerOverUiFollowsWhereEachTouchStarted) {
    image("play button", root, {0, -800}, {300, 200});
    // The image covers y -900 to -700, so the second point, at y 300, has no UI under it.
    const glm::vec2 onUi = screenOf({0, -800}), onModel = screenOf({0, 300});
    EXPECT_FALSE(events->pointerOverUi(0)) << "no touch yet";
    send(PointerEvent::Phase::Down, onUi);
    EXPECT_TRUE(events->pointerOverUi(0));
    send(PointerEvent::Phase::Move, onModel);
    EXPECT_TRUE(events->pointerOverUi(0))
        << "it started on the UI; moving off does not give it to the gestures";
    // Starts out false, so the check passes only if the handler ran and the ended touch was still
    // known in the frame of its Up.
    bool sawUpOverUi = false;
    // The gesture layer runs after the UI in the same phase and asks about the up too.
    rt.onGestures.add([&] {
        for (const PointerEvent& e : rt.input.pointerEvents())
            if (e.phase == PointerEvent::Phase::Up) sawUpOverUi = events->isPointerOverGameObject(e.id);
    });
    send(PointerEvent::Phase::Up, onModel);
    EXPECT_TRUE(sawUpOverUi);

    // A second id keeps its own record: starting off the UI does not change the answer for pointer
    // 0, whose touch has already ended.
    send(PointerEvent::Phase::Down, onModel, 101);
    EXPECT_FALSE(events->pointerOverUi(101));
    EXPECT_TRUE(events->pointerOverUi(0));
    EXPECT_TRUE(events->isOverUi(onUi));
    EXPECT_FALSE(events->isOverUi(onModel));
}

TEST_F(UiEvents, TappingTheScreenCentreOfAButtonClicksItUnlessCovered) {
    int clicks = 0;
    GameObject* panel = element("panel", root, {0, 600}, {800, 400});
    Button* start = button("start", panel, {100, 50}, {300, 120}, clicks);
    const auto centre = EventSystem::screenCenterOf(*start->gameObject());
    ASSERT_TRUE(centre);
    // The panel's centre (0, 600) plus the button's offset (100, 50) gives (100, 650), which is
    // pixel (320, 805).
    EXPECT_EQ(*centre, screenOf({100, 650}));
    tap(*centre);
    EXPECT_EQ(clicks, 1);

    Image* veil = image("veil", root, {0, 0}, {1080, 1920});
    // The search for a button climbs from the veil to the root and finds none; it does not look at
    // the covered siblings underneath.
    EXPECT_EQ(events->buttonAt(*centre), nullptr) << "a full-screen veil catches the tap";
    tap(*centre);
    EXPECT_EQ(clicks, 1);
    veil->raycastTarget = false;
    tap(*centre);
    EXPECT_EQ(clicks, 2);

    // The canvas ends at x 540, so at 2000 no part of the button overlaps it.
    start->transform()->setLocalPosition({2000, 0, 0});
    EXPECT_FALSE(EventSystem::screenCenterOf(*start->gameObject())) << "off the screen";
    // Created without a RectTransform, so it has no rectangle to find a centre for.
    GameObject* plain = rt.scene.createObject("3d thing");
    EXPECT_FALSE(EventSystem::screenCenterOf(*plain));
}

TEST_F(UiEvents, TheWheelScrollsTheScrollViewUnderTheMouse) {
    Image* view = image("list", root, {0, 0}, {600, 600});
    auto* scroll = view->gameObject()->addComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* content = element("content", view->gameObject(), {0, 0}, {600, 2000});
    auto* crt = static_cast<RectTransform*>(content->transform());
    crt->anchorMin = crt->anchorMax = crt->pivot = {0, 1};
    scroll->content = crt;
    // The content is 2000 units tall in a view of 600, so the bottom is at an offset of 2000 - 600
    // = 1400. One wheel step of 120 then leaves 1280.
    scroll->setNormalizedPosition({0, 0}); // at the bottom

    rt.input.queue(WheelEvent{screenOf({0, 0}), 1.f});
    rt.runFrame();
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 1400.f - EventSystem::kWheelStep)
        << "a step up shows what is above";
    // The list ends 300 units above the centre and nothing else is on this canvas, so the wheel
    // finds no target and the offset must stay as it was.
    rt.input.queue(WheelEvent{screenOf({0, 500}), 1.f}); // outside the list
    rt.runFrame();
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 1400.f - EventSystem::kWheelStep);
}

} // namespace
