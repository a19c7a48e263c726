/*
 * Runs the coin fly frame by frame on a simulated clock and checks what is paid, when the icons
 * arrive and where they land. The fixture builds one canvas with a counter and a hidden icon
 * template; a test starts a flight on them and runs frames until the returned state says it is
 * done. The callbacks write into locals of the test by reference, so a flight has to finish while
 * those locals still exist. The last two tests look at how the counter is found and what a copied
 * template keeps.
 */
#include "game/effects/UIUtils.hpp"
#include "engine/core/Prefab.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/effects/StarFlashEff.hpp"
#include "game/common/MusicController.hpp"
#include "game/effects/QuilletCoinController.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

// Null when the object has a plain transform, so it is used here only on objects created with a
// RectTransform.
RectTransform* rectOf(GameObject* o) { return dynamic_cast<RectTransform*>(o->transform()); }

// A canvas with a coin counter in its top right corner and a hidden coin
// icon template, in simulated time.
class CoinFly : public ::testing::Test {
protected:
    CoinFly() {
        // The icons appear at random places and angles; a fixed seed gives each test the same
        // flight on every run.
        Random::seed(3);
        canvasObj = rt.scene.createObject<RectTransform>("canvas");
        canvas = canvasObj->addComponent<Canvas>();
        canvas->setScreenSize(Canvas::kReferenceSize);
        GameObject* coin = rt.scene.createObject<RectTransform>("coin", canvasObj);
        target = rectOf(coin);
        // Both anchors sit in the top right corner, so the position below counts from there: 182
        // units to the left and 68 down.
        target->anchorMin = target->anchorMax = {1.f, 1.f};
        target->setSizeDelta({76.f, 76.f});
        target->setAnchoredPosition({-182.f, -68.f});
        // coinCounter() needs this component as well as the name "coin"; the name alone does not
        // make a counter.
        coin->addComponent<QuilletCoinController>();
        icon = rt.scene.createObject<RectTransform>("flyCoin", canvasObj);
        rectOf(icon)->setSizeDelta({96.f, 96.f});
        icon->addComponent<Image>()->setSprite(UiArt::kCoin);
        icon->setActive(false);
    }

    // Runs until the flight is done (at most `limit` seconds); the seconds it took.
    double flyOut(const UIUtils::Flight& f, double limit = 5.0) {
        // The limit keeps a stalled flight from hanging the test: the loop ends and the
        // expectations after it fail. Ten icons need about 2.6 s, well inside the default of 5.
        const double start = rt.clock.time();
        while (!f.done() && rt.clock.time() - start < limit) rt.runFrame();
        return rt.clock.time() - start;
    }
    // Counts copies only. They share the template's name, so the template is left out by pointer,
    // and an icon that has arrived but still waits for removal is not counted.
    int iconsFlying() const {
        int n = 0;
        for (const auto& c : canvasObj->children())
            if (c->name() == "flyCoin" && c.get() != icon && !c->destroyPending()) ++n;
        return n;
    }

    Engine e = Engine::forTests();
    // Refers into e, so it must stay declared after it: members are initialised in the order of
    // declaration.
    Runtime& rt = e.runtime;
    GameObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* target = nullptr;
    GameObject* icon = nullptr;
};

TEST_F(CoinFly, EachArrivalPaysItsShareAndTheLastOneTheRest) {
    struct Case {
        int icons, amount;
        std::vector<int> steps;
    };
    // The share is a whole-number division: 7 over 10 icons is 0, so nine icons pay 0 and the last
    // pays 7 - 0 = 7. A step of 0 is still reported, which is why 3 icons paying nothing expect
    // three calls.
    const Case cases[] = {
        {10, 30, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {10, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {10, 25, {2, 2, 2, 2, 2, 2, 2, 2, 2, 7}},
        {3, 0, {0, 0, 0}},
        {1, 46, {46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.icons << " icons paying " << c.amount);
        std::vector<int> steps;
        int completed = 0;
        auto f = UIUtils::FlyDiamond(
            icon, target, canvas, c.icons, c.amount, [&](int s) { steps.push_back(s); },
            [&] {
                ++completed;
                EXPECT_EQ(steps.size(), static_cast<std::size_t>(c.icons)) << "complete comes after the last step";
            });
        EXPECT_EQ(f->propertyPerStep, c.amount / c.icons);
        // Read before any frame has run: the copies are made inside the call itself, while the
        // payments wait for arrivals.
        EXPECT_EQ(iconsFlying(), c.icons);
        EXPECT_TRUE(steps.empty()) << "nothing is paid before an icon arrives";
        flyOut(*f);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(f->propertyAdded, c.amount);
        EXPECT_EQ(f->completeCnt, c.icons);
        rt.runFrame();
        EXPECT_EQ(iconsFlying(), 0) << "icons are destroyed on arrival";
    }
}

TEST_F(CoinFly, IconsStartHiddenAroundTheMiddleAndLandOnTheCounterInTime) {
    // The count is static and may include sounds of earlier tests, so only its growth is checked.
    const int played = MusicController::soundsPlayed();
    std::vector<double> arrivals;
    auto f = UIUtils::FlyDiamond(icon, target, canvas, 10, 10, [&](int) { arrivals.push_back(rt.clock.time()); }, {});
    EXPECT_EQ(MusicController::lastSound(), "statfly");
    EXPECT_EQ(MusicController::soundsPlayed(), played + 1);
    const double t0 = rt.clock.time();
    for (const auto& c : canvasObj->children()) {
        if (c->name() != "flyCoin" || c.get() == icon) continue;
        ASSERT_TRUE(c->activeSelf()) << "the copy of a hidden template is shown";
        RectTransform* r = rectOf(c.get());
        EXPECT_EQ(r->anchorMin, target->anchorMin) << "the counter's anchors";
        EXPECT_EQ(r->anchorMax, target->anchorMax);
        // The anchored position would count from the counter's corner; the rectangle's centre in
        // root units can be compared with the spread around the middle. The extra 0.01 is for
        // float rounding.
        const glm::vec2 at = r->rootRect().center(); // canvas units from the middle
        EXPECT_LE(std::abs(at.x), UIUtils::kSpreadX + 0.01f);
        EXPECT_LE(std::abs(at.y), UIUtils::kSpreadY + 0.01f);
        EXPECT_EQ(c->getComponent<Image>()->color.a, 0.f) << "faded in later";
    }
    // Half-way through the bobbing every icon has faded in fully.
    while (rt.clock.time() - t0 < 1.5) rt.runFrame();
    // The tenth icon starts its fade at 0.5 + 9 * 0.05 = 0.95 s and ends it at 1.45 s, just before
    // this check.
    for (const auto& c : canvasObj->children()) {
        if (c->name() == "flyCoin" && c.get() != icon) {
            EXPECT_FLOAT_EQ(c->getComponent<Image>()->color.a, 1.f);
        }
    }
    flyOut(*f);
    ASSERT_EQ(arrivals.size(), 10u);
    // Three bobs of 0.5 s and the 0.7 s glide; from the third icon on, each
    // starts 0.05 s after the one before. (Within three frames: a tween
    // starts in the frame after it is made, and each leg ends on a frame.)
    const double frames3 = 3.0 / 48.0;
    EXPECT_NEAR(arrivals.front() - t0, 2.2, frames3);
    // Ten icons give eight delays, not nine, because the first two start together: the last one
    // lands at about 2.6 s.
    EXPECT_NEAR(arrivals.back() - t0, 2.2 + 8 * 0.05, frames3);
    // The frame tolerance above works both ways; this bound allows only rounding on the early
    // side.
    EXPECT_GE(arrivals.front() - t0, 2.2 - 1e-6) << "never early";
}

TEST_F(CoinFly, EachIconLandsExactlyOnTheCounter) {
    // On arrival (before it is removed at the end of the frame) each icon
    // stands where the counter is.
    std::vector<Ref<GameObject>> flying;
    // The step callback reads `flying`, which is filled only after this call. That works because
    // no step is paid until frames run.
    auto f = UIUtils::FlyDiamond(
        icon, target, canvas, 4, 4,
        [&](int) {
            int landed = 0;
            // The reference is tested first, since icons from earlier frames may already be gone.
            // What remains are the icons that landed in this frame.
            for (const Ref<GameObject>& r : flying)
                if (r && r->destroyPending()) {
                    ++landed;
                    // Exact equality, not nearness: the icon shares the counter's parent and
                    // anchors, so the same anchored position means the same place.
                    EXPECT_EQ(rectOf(r.get())->anchoredPosition(), target->anchoredPosition());
                    EXPECT_EQ(rectOf(r.get())->rootRect().center(), target->rootRect().center());
                }
            // An icon is already marked for removal when its step is paid. Icons that start
            // together can land in one frame, so there may be more than one.
            EXPECT_GE(landed, 1);
        },
        {});
    for (const auto& c : canvasObj->children())
        if (c->name() == "flyCoin" && c.get() != icon) flying.emplace_back(c.get());
    ASSERT_EQ(flying.size(), 4u);
    flyOut(*f);
    EXPECT_EQ(f->completeCnt, 4);
}

TEST_F(CoinFly, ATemplateThatIsNotUiCompletesWithoutPaying) {
    GameObject* plain = rt.scene.createObject("not ui");
    Log::Capture log;
    int paid = 0, completed = 0;
    auto f = UIUtils::FlyDiamond(plain, target, canvas, 10, 30, [&](int s) { paid += s; }, [&] { ++completed; });
    EXPECT_TRUE(log.contains(LogLevel::Error, "instance of diamond should be a canvas object typeof(RectTransform)"));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(f->propertyAdded, 0);
    // The two children are the counter and the hidden template; the plain object is a root of the
    // scene and does not count.
    EXPECT_EQ(canvasObj->childCount(), 2u) << "no icon was made";
}

// The coins are owed whatever the scene looks like: with nothing to divide
// by, or nowhere to fly to, the whole amount is paid at once.
TEST_F(CoinFly, NoIconsOrNoCounterPayAtOnce) {
    // No frame is run before the checks, so both callbacks must have been called by the time
    // FlyDiamond returns.
    for (int icons : {0, -3}) {
        int paid = 0, completed = 0;
        UIUtils::FlyDiamond(icon, target, canvas, icons, 40, [&](int s) { paid += s; }, [&] { ++completed; });
        EXPECT_EQ(paid, 40);
        EXPECT_EQ(completed, 1);
    }
    int paid = 0, completed = 0;
    UIUtils::FlyDiamond(icon, nullptr, canvas, 10, 40, [&](int s) { paid += s; }, [&] { ++completed; });
    EXPECT_EQ(paid, 40);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(iconsFlying(), 0);
}

TEST_F(CoinFly, TheCoinsFlyToTheCounterShown) {
    // A picture of a coin earlier in the scene is not a counter.
    GameObject* picture = rt.scene.createObject<RectTransform>("coin");
    // Puts the picture ahead of the canvas, so a search by name alone meets it first. The
    // assertion below makes sure this trap is really set.
    picture->setSiblingIndex(0);
    ASSERT_EQ(rt.scene.findActiveByName("coin"), picture);
    EXPECT_EQ(UIUtils::coinCounter(), target);
    // With the counter hidden the answer must be null, not the picture that is still active under
    // the same name.
    target->gameObject()->setActive(false);
    EXPECT_EQ(UIUtils::coinCounter(), nullptr);
}

TEST_F(CoinFly, ACopyKeepsTheLookOfItsTemplate) {
    GameObject* badge = rt.scene.createObject<RectTransform>("badge", canvasObj);
    RectTransform* br = rectOf(badge);
    br->anchorMin = {0.f, 1.f};
    br->anchorMax = {0.2f, 1.f};
    br->pivot = {0.f, 1.f};
    br->setSizeDelta({40.f, 60.f});
    br->setAnchoredPosition({12.f, -30.f});
    br->setLocalScale({2.f, 2.f, 1.f});
    badge->layer = 5;
    Image* img = badge->addComponent<Image>();
    img->setSprite(UiArt::kStar);
    img->color = {0.2f, 0.4f, 0.6f, 0.8f};
    img->type = Image::Type::Filled;
    img->setFillAmount(0.25f);
    img->raycastTarget = false;
    badge->addComponent<Button>()->interactable = false;
    badge->addComponent<StarFlashEff>()->setEnabled(false);
    GameObject* label = rt.scene.createObject<RectTransform>("label", badge);
    Text* t = label->addComponent<Text>();
    t->text = "+12";
    t->fontSize = 61.f;
    t->bold = true;
    // Only the child is hidden, so the copy has to carry the active state of each object, not just
    // that of the root.
    label->setActive(false);

    GameObject* copy = instantiate(*badge, canvasObj);
    EXPECT_NE(copy, badge);
    EXPECT_EQ(copy->name(), "badge");
    EXPECT_EQ(copy->layer, 5);
    RectTransform* cr = rectOf(copy);
    EXPECT_EQ(cr->anchorMin, br->anchorMin);
    EXPECT_EQ(cr->anchorMax, br->anchorMax);
    EXPECT_EQ(cr->pivot, br->pivot);
    EXPECT_EQ(cr->sizeDelta(), br->sizeDelta());
    EXPECT_EQ(cr->anchoredPosition(), br->anchoredPosition());
    EXPECT_EQ(cr->localScale(), br->localScale());
    const Image* ci = copy->getComponent<Image>();
    ASSERT_TRUE(ci);
    EXPECT_EQ(ci->sprite, UiArt::kStar);
    EXPECT_EQ(ci->spriteAsset(), img->spriteAsset()) << "the same picture, not a reload";
    EXPECT_EQ(ci->color, img->color);
    EXPECT_EQ(ci->type, Image::Type::Filled);
    EXPECT_FLOAT_EQ(ci->fillAmount(), 0.25f);
    EXPECT_FALSE(ci->raycastTarget);
    EXPECT_FALSE(copy->getComponent<Button>()->interactable);
    ASSERT_TRUE(copy->getComponent<StarFlashEff>());
    EXPECT_FALSE(copy->getComponent<StarFlashEff>()->enabled());
    // The search has to reach an inactive child, as the copied label is hidden like its original.
    GameObject* copiedLabel = copy->find("label");
    ASSERT_TRUE(copiedLabel);
    EXPECT_FALSE(copiedLabel->activeSelf());
    EXPECT_EQ(copiedLabel->getComponent<Text>()->text, "+12");
    EXPECT_FLOAT_EQ(copiedLabel->getComponent<Text>()->fontSize, 61.f);
    EXPECT_TRUE(copiedLabel->getComponent<Text>()->bold);

    // A kind the copy does not know is left out, and said so.
    struct Odd : Component {
        const char* typeName() const override { return "Odd"; }
    };
    // Added after the first copy, so the badge now mixes known kinds with an unknown one; the copy
    // must still be made without it.
    badge->addComponent<Odd>();
    Log::Capture log;
    GameObject* again = instantiate(*badge, nullptr);
    EXPECT_EQ(again->parent(), nullptr) << "a root of the scene";
    EXPECT_FALSE(again->getComponent<Odd>());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "its Odd is not copied"));
}

} // namespace
} // namespace vb
