// PixelBuilderManager: the two props. The bomb colours, in one go, every
// tile of the layer being coloured that has the number of the next tile
// tapped; the colouring prop lets any tile be coloured for 60 seconds of
// real time. Both raise the pins of the colours left and highlight the
// layer's tiles while armed or running.
//
// Index:
//   --- Pins and tiles while a prop is on ---
//   --- Bomb ---          the button's four cases, the use, the bomb video
//   --- Colouring prop --- start and its timer
//   --- Driver ---

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TweenManager.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/effects/UIUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"

#include <stdexcept>

namespace vb {

namespace {

constexpr const char* kBombPlacement = "tessmora_prop_bomb";
constexpr const char* kColoringPlacement = "tessmora_prop_coloring";
constexpr const char* kGameType = "tessmora";

double realNow() {
    return Clock::hasCurrent() ? Clock::current().realtimeSinceStartup() : 0.0;
}

} // namespace

// --- Pins and tiles while a prop is on ---

void PixelBuilderManager::raisePinsForProp() {
    for (std::size_t i = 0; i < colorPins_.size(); ++i) {
        ColorPinController* pin = colorPins_[i].get();
        if (!pin || !session_.colorLeft(static_cast<int>(i))) continue;
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, kPinRaised);
        pin->selectedState(true);
    }
    session_.lightAllTiles(true);
    refreshBombButton();
}

void PixelBuilderManager::OnPropFinished() {
    for (const Ref<ColorPinController>& ref : colorPins_) {
        ColorPinController* pin = ref.get();
        if (!pin) continue;
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, kPinLowered);
        pin->selectedState(false);
    }
    session_.endPropSelection();
    refreshBombButton();
}

void PixelBuilderManager::refreshBombButton() {
    setShown(refs_.bombPropBtn, !session_.propClicked_Bomb() && !session_.propClicked_Coloring());
}

// --- Bomb ---

void PixelBuilderManager::OnBombPropClicked() {
    if (success_ || session_.propClicked_Bomb() || session_.propClicked_Coloring() ||
        !PixelBuilderModel::FingerTutorFinished() || session_.leftCount() == 0)
        return;
    PlayPanel* panel = refs_.playPanel.get();
    if (!PixelBuilderModel::PropTutorFinished_Bomb()) {
        // The first bomb of a player is a present.
        session_.propClicked_Bomb(true);
        raisePinsForProp();
        if (panel) panel->ShowTip("unlock bomb prop", nullptr, nullptr);
        PixelBuilderModel::PropTutorFinished_Bomb(true);
        return;
    }
    if (const int left = PixelBuilderModel::Prop_BombRemained(); left > 0) {
        PixelBuilderModel::Prop_BombRemained(left - 1);
        session_.propClicked_Bomb(true);
        raisePinsForProp();
        if (panel) panel->RefreshBombPropStatus();
        return;
    }
    if (const int coins = PixelBuilderModel::CointNumber(); coins >= kBombPrice) {
        session_.propClicked_Bomb(true);
        raisePinsForProp();
        PixelBuilderModel::CointNumber(coins - kBombPrice);
        return;
    }
    if (panel) panel->ShowTip("ad ensure get bomb", [this] { VideoBtnClicked(); }, nullptr);
}

void PixelBuilderManager::bombPropUse(const ShapeDescription& clickedShape) {
    // Its own list of the layer's cells of that number, in cell order; the
    // ones that are cubes already stay as they are.
    for (const ShapeDescription& cell : session_.currAllShapesWithSameColor(clickedShape.number()))
        if (!cell.isFilled()) colorOneCubeJust(cell);
    afterAllCubesColored();
    OnPropFinished();
}

void PixelBuilderManager::VideoBtnClicked() {
    if (!PixelBuilderModel::isRewardAdReady(kBombPlacement, true)) return;
    OvixADManager* ads = OvixADManager::Instance.get();
    if (!ads) return;
    Ref<PixelBuilderManager> self(this);
    ads->ShowReward(
        kBombPlacement,
        [self](bool earned) {
            PixelBuilderManager* me = self.get();
            if (!me) return;
            if (PlayPanel* panel = me->refs_.playPanel.get()) panel->CloseObtainProp();
            if (earned) me->payBombVideo();
        },
        kGameType);
}

void PixelBuilderManager::payBombVideo() {
    // Ten coins fly to the counter, each paying its share as it lands.
    Ref<PixelBuilderManager> self(this);
    UIUtils::FlyDiamond(
        refs_.flyCoin.get(), UIUtils::coinCounter(), refs_.canvas.get(), kBombVideoIcons, kBombVideoCoins,
        [](int coins) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + coins); },
        [self] {
            if (PixelBuilderManager* me = self.get())
                me->logEvent("obtain_coin", {{"product_type", kBombPlacement}, {"coin_num", kBombVideoCoins}});
        });
}

// --- Colouring prop ---

void PixelBuilderManager::OnColoringPropStart() {
    const Shape* shape = record();
    if (!shape || shape->FinishedLayerID >= shape->Size.y || session_.propClicked_Coloring()) return;
    session_.propClicked_Coloring(true);
    raisePinsForProp();
    if (propCountDownCor_) propCountDownCor_.stop();
    propCountDownCor_ = startRoutine(this, timeCountDown(realNow()));
}

Routine PixelBuilderManager::timeCountDown(double startTime) {
    PlayPanel* panel = refs_.playPanel.get();
    for (;;) {
        const double left = kColoringPropSeconds - (realNow() - startTime);
        if (left < 0.0) break;
        if (panel) panel->ViewTimeCountDonwn(static_cast<float>(left));
        co_await nextFrame();
    }
    session_.propClicked_Coloring(false);
    if (panel) {
        if (PixelBuilderModel::isRewardAdReady(kColoringPlacement, false))
            panel->ShowTip(
                "get more coloring", [panel] { panel->OnRewardVideoClicked(); },
                [panel] { panel->OnColoringPropAdLoop(); });
        panel->HideCountDown();
    }
    OnPropFinished();
}

// --- Driver ---

void PixelBuilderManager::registerPropAutomation() {
    using json = nlohmann::json;
    auto game = &PixelBuilderManager::driverInstance;
    Automation::addCall("PixelBuilderManager.OnBombPropClicked", [game](const json&) {
        game().OnBombPropClicked();
        return json();
    });
    Automation::addCall("PixelBuilderManager.VideoBtnClicked", [game](const json&) {
        game().VideoBtnClicked();
        return json();
    });
    Automation::addCall("PixelBuilderManager.OnColoringPropStart", [game](const json&) {
        game().OnColoringPropStart();
        return json();
    });
}

namespace {
[[maybe_unused]] const bool gPropCallsRegistered = (PixelBuilderManager::registerPropAutomation(), true);
} // namespace

} // namespace vb
