/*
 * Works out a model's reward and puts it on the finish screen. Show fills the text and the two
 * totals before it activates the object, whose onEnable offers the OK button alone and sets
 * clickable.
 */
#include "game/pages/Finish.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <string>

namespace vb {

namespace {

// The cast drops the fraction, so 0.9 becomes 0 and is raised to 1; this also keeps the callers
// from dividing by zero.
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
    // t / 100 is whole-number division here: 250 cells and 8 colours give trunc(2 + 20 - 1.5) = 20
    // and 2 × 12 = 24, while shownReward divides by 21 and gives 11.
    const int d2 = atLeastOne((t / 100) + 20 + (5 - c) * 0.5);
    return 2 * (t / d2);
}

void Finish::awake() {
    if (!claimInstance(this)) return;
    Automation::addInspect("Finish", [] { return Instance ? Instance->inspectState() : nlohmann::json(nullptr); });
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

bool Finish::shown() const {
    return gameObject()->activeSelf();
}

nlohmann::json Finish::inspectState() const {
    return {{"shown", shown()},
            {"totlaCubes", totlaCubes},
            {"colorsCount", colorsCount},
            {"baseRewardText", baseRewardText ? baseRewardText->text : std::string()},
            {"paidReward", paidReward(totlaCubes, colorsCount)},
            {"clickable", clickable}};
}

} // namespace vb
