/*
 * Checks the counter against the real coin store: the text follows the balance, sound and pop come
 * only with a gain, and a hidden counter stops listening and catches up when shown. The fixture
 * resets the store, gives it 120 coins and then wakes one wired counter, so the tests start from a
 * shown "120". The last test drives the same counter through two host pages instead of switching
 * it directly.
 */
#include "game/effects/QuilletCoinController.hpp"

#include "engine/core/Automation.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/effects/CoinCounterHost.hpp"
#include "game/common/MusicController.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using M = PixelBuilderModel;

// A counter on a fresh key-value store (the test engine's), shown.
class CoinCounter : public ::testing::Test {
protected:
    CoinCounter() {
        M::resetForTests();
        M::CointNumber(120);
        coin = rt.scene.createObject<RectTransform>("coin");
        number = rt.scene.createObject<RectTransform>("coinNumber", coin)->addComponent<Text>();
        coin->setActive(false); // wired before it wakes, as the scene does
        counter = coin->addComponent<QuilletCoinController>();
        counter->coinNumber = number;
        coin->setActive(true);
    }
    // The scene is cleared first, so that the counter unsubscribes while the engine is still
    // alive: members are destroyed only after this body has run.
    ~CoinCounter() override {
        rt.scene.clear();
        M::resetForTests();
    }

    // The engine is declared before rt, which refers into it, and both are ready before the
    // constructor's body uses them.
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject* coin = nullptr;
    Text* number = nullptr;
    QuilletCoinController* counter = nullptr;
};

TEST_F(CoinCounter, ShowsTheBalanceAndFollowsIt) {
    EXPECT_EQ(number->text, "120");
    EXPECT_EQ(counter->currNumber, 120);
    M::CointNumber(150);
    EXPECT_EQ(number->text, "150");
    EXPECT_EQ(counter->currNumber, 150);
    M::CointNumber(-5); // stored as 0: the counter says what the store holds
    EXPECT_EQ(number->text, "0");
    EXPECT_EQ(counter->currNumber, 0);
}

TEST_F(CoinCounter, PlaysFlystarOnlyWhenTheBalanceGrows) {
    struct Step {
        int to;
        bool sound;
    };
    // Each step is compared with the one before, starting from 120: 130 is a gain, 130 again is
    // none, 100 is a loss, and 101 counts as a gain over 100 although 130 was reached earlier.
    const Step steps[] = {{130, true}, {130, false}, {100, false}, {101, true}, {0, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to);
        // soundsPlayed is a running total, so only the difference over this step is meaningful.
        const int before = MusicController::soundsPlayed();
        M::CointNumber(s.to);
        EXPECT_EQ(MusicController::soundsPlayed() - before, s.sound ? 1 : 0);
        if (s.sound) {
            EXPECT_EQ(MusicController::lastSound(), "flystar");
        }
        rt.runFrame();
    }
}

TEST_F(CoinCounter, AGrowingBalancePopsTheCounterAndHidingSettlesIt) {
    M::CointNumber(200);
    // Three frames of 1/48 s make about 0.06 s, which is inside the 0.08 s of the growing leg, so
    // the scale is still on its way up.
    for (int i = 0; i < 3; ++i) rt.runFrame();
    EXPECT_GT(coin->transform()->localScale().x, 1.01f) << "popping";
    coin->setActive(false);
    EXPECT_EQ(coin->transform()->localScale(), glm::vec3(1.f)) << "completed when hidden";
    EXPECT_FALSE(TweenManager::current().isTweening(coin->transform()));
}

TEST_F(CoinCounter, FollowsOnlyWhileShown) {
    // The count is taken as a baseline because the test needs only the change, not the exact
    // number of handlers.
    const std::size_t handlers = M::OnCoinChanged.count();
    coin->setActive(false);
    EXPECT_EQ(M::OnCoinChanged.count(), handlers - 1) << "unsubscribed";
    M::CointNumber(300);
    EXPECT_EQ(number->text, "120");
    coin->setActive(true);
    EXPECT_EQ(number->text, "300") << "caught up when shown again";
    EXPECT_EQ(M::OnCoinChanged.count(), handlers);

    // This goes the driver's way: the function registered in awake finds the shown counter by
    // itself.
    const auto state = (*Automation::findInspect("QuilletCoinController"))();
    EXPECT_EQ(state["currNumber"], 300);
    EXPECT_EQ(state["text"], "300");
    EXPECT_EQ(state["shown"], true);
}

// One counter over two pages: shown while either page is.
TEST_F(CoinCounter, IsShownWhileAnyOfItsHostsIs) {
    GameObject* play = rt.scene.createObject<RectTransform>("play panel");
    GameObject* finish = rt.scene.createObject<RectTransform>("finish");
    // The pages are hidden before they get their hosts, so neither counts as showing the counter
    // at the outset.
    for (GameObject* page : {play, finish}) {
        page->setActive(false);
        page->addComponent<CoinCounterHost>()->counter = coin;
    }
    // Hidden by hand, so that its next appearance can only be the work of a host.
    coin->setActive(false);
    play->setActive(true);
    EXPECT_TRUE(coin->activeSelf());
    finish->setActive(true);
    play->setActive(false);
    EXPECT_TRUE(coin->activeSelf()) << "the finish screen still shows it";
    finish->setActive(false);
    EXPECT_FALSE(coin->activeSelf());
}

} // namespace
} // namespace vb
