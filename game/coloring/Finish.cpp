#include "game/coloring/Finish.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/StatisticsController.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vb {

namespace {

int atLeastOne(double divisor) {
    return std::max(1, static_cast<int>(divisor));
}

void setShown(const Ref<Button>& b, bool on) {
    if (Button* btn = b.get()) btn->gameObject()->setActive(on);
}

} // namespace

int Finish::shownReward(int t, int c) {
    const int d1 = atLeastOne(t / 100.0 + 20 + (5 - c) * 0.5);
    return t / d1;
}

int Finish::paidReward(int t, int c) {
    const int d2 = atLeastOne((t / 100) + 20 + (5 - c) * 0.5);
    return 2 * (t / d2);
}

void Finish::awake() {
    if (!claimInstance(this)) return;
    // Whatever the scene bound to them, both buttons take the reward.
    for (const Ref<Button>& b : {okBtn, singleRewardBtn})
        if (Button* btn = b.get()) {
            btn->onClick.clear();
            btn->onClick.add([this] { OnOkClick(); }, this);
        }
    Automation::addInspect("Finish", [] { return Instance ? Instance->inspectState() : nlohmann::json(nullptr); });
    Automation::addCall("Finish.Show", [](const nlohmann::json& args) {
        if (!Instance) throw std::runtime_error("there is no finish screen");
        Instance->Show(Automation::intArg(args, 0), Automation::intArg(args, 1));
        return Instance->inspectState();
    });
    Automation::addCall("Finish.OnOkClick", [](const nlohmann::json&) {
        if (!Instance) throw std::runtime_error("there is no finish screen");
        Instance->OnOkClick();
        return Instance->inspectState();
    });
}

void Finish::onEnable() {
    clickable = true;
    setShown(okBtn, true);
    setShown(singleRewardBtn, false);
    setShown(multyRewardBtn, false);
}

void Finish::Show(int t, int c) {
    if (Text* reward = baseRewardText.get()) reward->text = "+" + std::to_string(shownReward(t, c));
    totlaCubes = t;
    colorsCount = c;
    gameObject()->setActive(true);
}

void Finish::Hide() {
    gameObject()->setActive(false);
}

void Finish::OnOkClick() {
    if (!clickable) return;
    clickable = false;
    const int coins = paidReward(totlaCubes, colorsCount);
    logEvent("game_finish_reward");
    const Ref<Finish> self(this);
    flight_ = UIUtils::FlyDiamond(
        flyCoin.get(), UIUtils::coinCounter(), canvas.get(), kRewardCoins, coins,
        [](int step) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + step); },
        [self, coins] {
            if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->OnNextClick();
            if (self) self->logEvent("obtain_coin", {{"product_type", "finish_reward"}, {"coin_num", coins}});
        });
}

void Finish::logEvent(const std::string& name, const nlohmann::json& params) const {
    if (StatisticsController* stats = StatisticsController::Instance.get()) stats->LogEvent(name, params);
}

bool Finish::shown() const {
    return gameObject()->activeSelf();
}

nlohmann::json Finish::inspectState() const {
    return {{"shown", shown()},
            {"totlaCubes", totlaCubes},
            {"colorsCount", colorsCount},
            {"baseRewardText", baseRewardText ? baseRewardText->text : std::string()},
            {"paidReward", paidReward(totlaCubes, colorsCount)},
            {"clickable", clickable},
            {"okBtnShown", okBtn && okBtn->gameObject()->activeInHierarchy()},
            {"coinFly", flight_ ? nlohmann::json{{"icons", flight_->instanceCnt},
                                                 {"arrived", flight_->completeCnt},
                                                 {"paid", flight_->propertyAdded},
                                                 {"amount", flight_->propertyAddCnt}}
                                : nlohmann::json(nullptr)}};
}

} // namespace vb
