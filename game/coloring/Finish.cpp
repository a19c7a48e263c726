/*
 * Works out the reward for a finished model, pays it once and reports the screen's state to
 * automation. Showing the screen stores the cell and colour counts, and activating its object arms
 * the button. A press disarms it, computes the payment from the stored counts and starts a coin
 * flight whose steps raise the balance. When the flight ends, the game leaves the model and the
 * payment is logged. A separate static calculation projects the turning model onto the screen.
 */
#include "game/coloring/Finish.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/coloring/ShapeDescription.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/StatisticsController.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>
#include <stdexcept>
#include <string>

namespace vb {

namespace {

// The cast drops the fraction towards zero, so 20.5 gives 20. Zero and negative results become 1,
// which keeps the integer divisions of both rewards defined.
int atLeastOne(double divisor) {
    return std::max(1, static_cast<int>(divisor));
}

// An unassigned or vanished button is skipped, so a scene may leave any of them out.
void setShown(const Ref<Button>& b, bool on) {
    if (Button* btn = b.get()) btn->gameObject()->setActive(on);
}

} // namespace

std::optional<glm::vec4> Finish::turningModelBounds(int steps) {
    const PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    const Camera* cam = Camera::main();
    const Transform* parent = game ? game->scene().shapes.get() : nullptr;
    const Transform* turn = game ? game->scene().shapeParentTrans.get() : nullptr;
    // The null checks come first because the last test reads the session through `game`.
    if (!game || !cam || !parent || !turn || game->session().cells().size() == 0) return std::nullopt;
    // The model turns about the vertical through its turning point: every
    // corner of every cube at each step of the turn.
    const glm::vec3 pivot = turn->position();
    // Start values far beyond any pixel, reversed, so the first projected corner replaces both.
    glm::vec2 lo{1e30f}, hi{-1e30f};
    // Corners are collected once in world space, unturned, and reused for every step: 3 filled
    // cells give 24 corners and, at 16 steps, 384 projections.
    std::vector<glm::vec3> corners;
    const CellStore& cells = game->session().cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ShapeDescription c = cells.cell(i);
        // Slots the store does not count as contained add no corners, so they cannot widen the
        // rectangle.
        if (!cells.contains(c)) continue;
        for (int k = 0; k < 8; ++k) {
            // Each bit of k picks the side on one axis: k = 5 gives (+0.5, -0.5, +0.5).
            const glm::vec3 d{k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f};
            corners.push_back(parent->transformPoint(c.pos() + d));
        }
    }
    for (int i = 0; i < steps; ++i) {
        // With 16 steps the turn advances 22.5 degrees at a time and stops at 337.5, as 360 would
        // repeat step 0.
        const glm::quat q = glm::angleAxis(glm::radians(360.f * static_cast<float>(i) / static_cast<float>(steps)),
                                           glm::vec3(0.f, 1.f, 0.f));
        for (const glm::vec3& w : corners) {
            const glm::vec2 p = glm::vec2(cam->worldToScreenPoint(pivot + q * (w - pivot)));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    return glm::vec4(lo, hi - lo);
}

// Dividing by 100.0 keeps the fraction of t: 250 cells in 8 colours give 2.5 + 20 - 1.5 = 21, and
// 250 / 21 = 11.
int Finish::shownReward(int t, int c) {
    const int d1 = atLeastOne(t / 100.0 + 20 + (5 - c) * 0.5);
    return t / d1;
}

// Here t / 100 is a whole-number division, so the divisor can be smaller than the shown one: 250
// cells in 8 colours give 2 + 20 - 1.5 = 20.5, cut to 20, and 2 * (250 / 20) = 24, not twice the
// shown 11.
int Finish::paidReward(int t, int c) {
    const int d2 = atLeastOne((t / 100) + 20 + (5 - c) * 0.5);
    return 2 * (t / d2);
}

void Finish::awake() {
    // An object that fails to claim the single instance stops here, before binding buttons or
    // replacing the automation entries.
    if (!claimInstance(this)) return;
    // Whatever the scene bound to them, both buttons take the reward.
    for (const Ref<Button>& b : {okBtn, singleRewardBtn})
        if (Button* btn = b.get()) {
            btn->onClick.clear();
            btn->onClick.add([this] { OnOkClick(); }, this);
        }
    // The handlers capture nothing and look the instance up at each call, so they outlive the
    // screen: inspection then yields null and the calls throw.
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

// Arming happens on activation, not in Show, so a Show on a screen that is already up does not arm
// a spent button again.
void Finish::onEnable() {
    clickable = true;
    setShown(okBtn, true);
    setShown(singleRewardBtn, false);
    setShown(multyRewardBtn, false);
}

// The text and counts are written before the object is activated, so the screen never appears with
// the previous model's reward.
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
    // Cleared before anything else starts, so a further press during the flight returns at once.
    clickable = false;
    const int coins = paidReward(totlaCubes, colorsCount);
    logEvent("game_finish_reward");
    // The flight can end after the screen is gone, so its last callback holds a checked reference
    // instead of a bare `this`.
    const Ref<Finish> self(this);
    flight_ = UIUtils::FlyDiamond(
        flyCoin.get(), UIUtils::coinCounter(), canvas.get(), kRewardCoins, coins,
        [](int step) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + step); },
        [self, coins] {
            // The model is left before "obtain_coin" is logged, so that event follows whatever
            // leaving logs.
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

// The payment and the model rectangle are recomputed at each call. `coinFly` is null before the
// first press and afterwards keeps describing the latest flight, even a completed one.
nlohmann::json Finish::inspectState() const {
    return {{"shown", shown()},
            {"totlaCubes", totlaCubes},
            {"colorsCount", colorsCount},
            {"baseRewardText", baseRewardText ? baseRewardText->text : std::string()},
            {"paidReward", paidReward(totlaCubes, colorsCount)},
            {"clickable", clickable},
            {"okBtnShown", okBtn && okBtn->gameObject()->activeInHierarchy()},
            {"modelRect", [] {
                 const std::optional<glm::vec4> r = turningModelBounds();
                 return r ? nlohmann::json({r->x, r->y, r->z, r->w}) : nlohmann::json(nullptr);
             }()},
            {"coinFly", flight_ ? nlohmann::json{{"icons", flight_->instanceCnt},
                                                 {"arrived", flight_->completeCnt},
                                                 {"paid", flight_->propertyAdded},
                                                 {"amount", flight_->propertyAddCnt}}
                                : nlohmann::json(nullptr)}};
}

} // namespace vb
