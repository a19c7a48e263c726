/*
 * Runs a coin bonus as three sequences side by side. StartAnimation draws the multiplier first, so
 * the reel merely displays a result that is already fixed. The end of the second reel writes that
 * result on the first text, and the end of the pointer's sequence calls payOut, which flies the
 * coins and hides the overlay. Between the press and the end of the fly, rolling_ blocks both
 * another press and the reset in onEnable. Rolls list themselves in a static vector, where the
 * driver's calls find them.
 */
#include "game/coloring/PixelFarewellSystem.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "game/effects/UIUtils.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"
#include "game/services/StatisticsController.hpp"

#include <stdexcept>
#include <string>

namespace vb {

namespace {

using json = nlohmann::json;

std::vector<Ref<PixelFarewellSystem>>& rolls() {
    static std::vector<Ref<PixelFarewellSystem>> all;
    return all;
}

// The roll shown, else the first one.
PixelFarewellSystem& someRoll() {
    auto& all = rolls();
    // Drops rolls that no longer exist, so that front() below refers to a live one.
    std::erase_if(all, [](const Ref<PixelFarewellSystem>& r) { return !r; });
    if (all.empty()) throw std::runtime_error("there is no farewell roll in the scene");
    for (const auto& r : all)
        if (r->isActiveAndEnabled()) return *r;
    return *all.front();
}

std::string times(int multiplier) {
    return "X" + std::to_string(multiplier);
}

void place(Text* t, glm::vec3 local) {
    if (t) t->transform()->setLocalPosition(local);
}

} // namespace

// Both random calls run on each pass, even when the 5..9 number is not used, so a roll takes the
// same number of draws from the generator whatever comes up. With u = 0.5 and t = 7 a draw gives
// 7; with u = 0.95 it gives 10.
int PixelFarewellSystem::drawResult() {
    int r = 1;
    for (int i = 0; i < kDraws; ++i) {
        const float u = Random::value();
        const int t = Random::intInclusive(5, 9);
        r = u <= kTopChance ? t : 10;
    }
    return r;
}

void PixelFarewellSystem::awake() {
    rolls().emplace_back(this);
    Automation::addCall("PixelFarewellSystem.Show", [](const json&) {
        PixelFarewellSystem& roll = someRoll();
        // The roll counts as shown just when its parent is active too, so both are switched on.
        if (GameObject* parent = roll.gameObject()->parent()) parent->setActive(true);
        roll.gameObject()->setActive(true);
        return json{{"shown", roll.isActiveAndEnabled()}};
    });
    Automation::addCall("PixelFarewellSystem.StartAnimation", [](const json&) {
        PixelFarewellSystem& roll = someRoll();
        roll.StartAnimation();
        // If a roll was already under way, these are its values, since the new press was ignored.
        return json{{"result", roll.result}, {"rolling", roll.rolling()}};
    });
    Automation::addInspect("PixelFarewellSystem", [] {
        auto& all = rolls();
        // Cleared here first because someRoll throws on an empty list, while an inspection should
        // answer null.
        std::erase_if(all, [](const Ref<PixelFarewellSystem>& r) { return !r; });
        return all.empty() ? json(nullptr) : someRoll().inspectState();
    });
}

void PixelFarewellSystem::onDestroy() {
    std::erase_if(rolls(), [this](const Ref<PixelFarewellSystem>& r) { return !r || r.get() == this; });
}

void PixelFarewellSystem::onEnable() {
    if (rolling_) return; // shown again while its coins are on the way: the roll goes on
    result = 1;
    if (texts.size() < 2 || !texts[0] || !texts[1]) {
        Log::error("the farewell roll on {0} needs two texts", gameObject()->path());
        return;
    }
    texts[0]->text = times(10);
    place(texts[0].get(), glm::vec3(0.f));
    place(texts[1].get(), kRowAbove);
}

void PixelFarewellSystem::StartAnimation() {
    if (rolling_) {
        Log::info("the farewell roll is under way; the press is ignored");
        return;
    }
    if (texts.size() < 2 || !texts[0] || !texts[1]) {
        Log::error("the farewell roll on {0} needs two texts", gameObject()->path());
        return;
    }
    // Set after the checks, so a roll without its texts is not left locked.
    rolling_ = true;
    Text* first = texts[0].get();
    Text* second = texts[1].get();
    place(first, kRowAbove);
    place(second, kRowAbove);
    result = drawResult();

    // Each row: the text falls through the window, then waits above it again
    // with another number.
    auto row = [](Text* t) {
        // The callback runs later, so it holds a Ref and checks that the text still exists.
        const Ref<Text> ref(t);
        return tween(t->transform())
            .localMoveTo(kRowAbove + kRowMove, kRowTime)
            .from(kRowAbove)
            .ease(Ease::InOutSine)
            .onComplete([ref] {
                Text* text = ref.get();
                if (!text) return;
                MusicController::PlayMusicByName("farewell");
                place(text, kRowAbove);
                // For show: the number paid was drawn before the first row.
                text->text = times(Random::intInclusive(7, 10));
            });
    };
    reel0_ = sequence().setTarget(this);
    // The lag makes this reel end last, at 0.15 + 8 × 0.3 = 2.55 s against 2.4 s, so the result is
    // written from its completion.
    reel1_ = sequence().setTarget(this).appendInterval(kSecondTextLag);
    for (int i = 0; i < kDraws; ++i) {
        reel0_.append(row(first));
        reel1_.append(row(second));
    }
    const Ref<PixelFarewellSystem> self(this);
    reel1_.onComplete([self] {
        if (!self) return;
        MusicController::PlayMusicByName("farewell");
        if (Text* t = self->texts[0].get()) {
            t->text = times(self->result);
            place(t, glm::vec3(0.f));
        }
    });

    pointerSeq_ = sequence().setTarget(this);
    if (GameObject* p = pointer.get()) {
        for (int i = 0; i < kPunches; ++i)
            pointerSeq_.append(tween(p->transform()).punchPosition(kPunch, kPunchTime, 10.f, 1.f).ease(Ease::InOutSine));
    } else {
        // Without a pointer the sequence waits for the same 2.72 s, so the coins still start after
        // the reel has stopped.
        pointerSeq_.appendInterval(kPunches * kPunchTime);
    }
    // Fixed at the press and passed on by value: a 7 pays 700.
    const int coins = result * kCoinsPerStep;
    pointerSeq_.onComplete([self, coins] {
        if (self) self->payOut(coins);
    });

    // Logged at the press, before the coins are added.
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("obtain_coin", {{"product_type", "scene_reward"}, {"coin_num", coins}});
}

void PixelFarewellSystem::payOut(int coins) {
    const Ref<PixelFarewellSystem> self(this);
    // The first callback reads the total when it is called, so coins gained or spent during the
    // fly are kept. The second clears rolling_ before hiding, so the next showing resets the roll.
    UIUtils::FlyDiamond(
        flyCoin.get(), UIUtils::coinCounter(), canvas.get(), kCoinIcons, coins,
        [](int coins) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + coins); },
        [self] {
            if (!self) return;
            self->rolling_ = false;
            GameObject* overlay = self->gameObject()->parent();
            (overlay ? overlay : self->gameObject())->setActive(false);
        });
}

json PixelFarewellSystem::inspectState() const {
    json reel = json::array();
    for (const Ref<Text>& t : texts) {
        if (!t) {
            // A lost text keeps its place as null, so the indices still match the reel.
            reel.push_back(nullptr);
            continue;
        }
        const glm::vec3 p = t->transform()->localPosition();
        reel.push_back({{"text", t->text}, {"localPosition", {p.x, p.y, p.z}}});
    }
    return {{"shown", isActiveAndEnabled()}, {"result", result}, {"rolling", rolling_}, {"texts", reel}};
}

} // namespace vb
