#pragma once
// Finish: the finish screen shown when a model has been coloured completely.
// It shows the base reward for the model; its OK button pays twice that with
// a coin fly and then leaves the model (PixelBuilderManager::OnNextClick).
//
//   finish->Show(totalCubesCount, static_cast<int>(shape.Palette.size()));
//   ...the next page is up...
//   finish->Hide();
//
// Base reward for T cells and C colours: shown T / D1 with
// D1 = trunc(T / 100.0 + 20 + (5 - C) * 0.5); paid 2 × (T / D2) with
// D2 = trunc(T / 100 + 20 + (5 - C) * 0.5), T / 100 in whole numbers. A
// divisor below 1 (more than about 43 colours on a small model) counts as 1,
// so the reward stays a number.
//
// The OK button (and the hidden single-reward button, bound to the same
// action at start-up) pays once per showing: the first press clears
// `clickable`, flies 10 coins to the coin counter, adding each step to the
// balance, and when the last one has arrived leaves the model. Events:
// "game_finish_reward" at the press, "obtain_coin" ("finish_reward") once the
// coins are in.
//
// Driver: `call` "Finish.Show" [cells, colours], "Finish.OnOkClick";
// `inspect` "Finish" (with `modelRect`, where the turning model shows).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"
#include "game/effects/UIUtils.hpp"

#include <nlohmann/json.hpp>

#include <glm/vec4.hpp>

#include <memory>
#include <optional>
#include <string>

namespace vb {

class Button;
class Canvas;
class GameObject;
class Text;

class Finish : public Component, public SingleInstance<Finish> {
public:
    static constexpr int kRewardCoins = 10; // icons of the coin fly

    Ref<GameObject> top, bottom;
    Ref<Button> singleRewardBtn; // stays hidden
    Ref<Button> multyRewardBtn;  // stays hidden
    Ref<Button> okBtn;
    Ref<GameObject> playPanel;
    float top_y = 0, bottom_y = 0;
    Sequence nothanksSeq;
    int totlaCubes = 0;  // cells of the model, from Show
    int colorsCount = 0; // palette entries of the model, from Show
    Ref<Text> baseRewardText;
    Ref<GameObject> flyCoin;
    Ref<Canvas> canvas;
    // The reward can still be taken; set whenever the screen appears.
    bool clickable = false;

    // Shows the screen for a model of t cells and c colours.
    void Show(int t, int c);
    void Hide();
    bool shown() const;
    // The OK action: pays the reward once, then leaves the model.
    void OnOkClick();

    // The reward the screen shows and the coins its OK button pays.
    static int shownReward(int t, int c);
    static int paidReward(int t, int c);

    // Where the model being coloured shows on the screen while it turns, in
    // screen pixels from the lower left (x, y, width, height): every corner
    // of its cubes at `steps` steps of a whole turn about its turning point.
    // Nothing without a model or a camera.
    static std::optional<glm::vec4> turningModelBounds(int steps = 16);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "Finish"; }

protected:
    void awake() override;
    void onEnable() override;

private:
    void logEvent(const std::string& name, const nlohmann::json& params = nullptr) const;

    // The coin fly of the last press, for the driver.
    std::shared_ptr<const UIUtils::Flight> flight_;
};

} // namespace vb
