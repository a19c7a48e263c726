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
// Here now: showing, hiding and the reward. The OK button's coin fly comes
// with the coin counter.
//
// Driver: `inspect` "Finish".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class Button;
class Canvas;
class GameObject;
class Text;

class Finish : public Component, public SingleInstance<Finish> {
public:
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

    // The reward the screen shows and the coins its OK button pays.
    static int shownReward(int t, int c);
    static int paidReward(int t, int c);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "Finish"; }

protected:
    void awake() override;
    void onEnable() override;
};

} // namespace vb
