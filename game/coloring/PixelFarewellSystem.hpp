#pragma once
// PixelFarewellSystem: the farewell roll, a bonus that pays 100 coins times a
// multiplier from 5 to 10. Its button starts a reel of two texts that roll
// "X7", "X9"... past a window while a pointer above it shivers; the reel
// stops on the multiplier, and the coins fly to the coin counter. Then the
// roll's parent (the whole overlay) hides.
//
//   rollButton->onClick.add([roll = Ref<PixelFarewellSystem>(roll)] { if (roll) roll->StartAnimation(); });
//   overlay->setActive(true);   // shows "X10"; the player presses the button
//
// The multiplier: eight draws, the last one stands; each is 5..9 nine times
// in ten and 10 otherwise, so the roll pays 500 to 1000 in steps of 100 and
// 1000 about once in ten rolls. Timeline from the press: eight rows of 0.3 s
// per text (the second text 0.15 s behind), the pointer's 16 shivers of
// 0.17 s (2.72 s), then the coin fly (about 2.6 s). A press while a roll is
// under way is ignored: one roll pays once.
//
// Driver: `call` "PixelFarewellSystem.Show" (shows the overlay) and
// "PixelFarewellSystem.StartAnimation"; `inspect` "PixelFarewellSystem".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Sequence.hpp"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <vector>

namespace vb {

class Canvas;
class GameObject;
class Text;

class PixelFarewellSystem : public Component {
public:
    static constexpr int kDraws = 8;
    static constexpr float kTopChance = 0.9f;     // a draw is 5..9 up to this value, else 10
    static constexpr int kCoinsPerStep = 100;
    static constexpr int kCoinIcons = 10;
    static constexpr float kRowTime = 0.3f, kSecondTextLag = 0.15f;
    static constexpr glm::vec3 kRowAbove{0.f, 110.f, 0.f};  // where a text waits above the window
    static constexpr glm::vec3 kRowMove{0.f, -220.f, 0.f};  // one row: from above to below the window
    static constexpr int kPunches = 16;
    static constexpr float kPunchTime = 0.17f;
    static constexpr glm::vec3 kPunch{0.f, -15.f, 0.f};

    std::vector<Ref<Text>> texts; // the reel's two texts (more are left alone)
    Ref<GameObject> pointer;
    Ref<GameObject> flyCoin;      // the coin icon template
    Ref<Canvas> canvas;
    int result = 1;               // the multiplier

    // The press of the roll's button.
    void StartAnimation();
    // The eight draws of a roll, with the game's random generator.
    static int drawResult();
    // A roll has started and its coins have not all arrived.
    bool rolling() const { return rolling_; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "PixelFarewellSystem"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void payOut(int coins);

    Sequence reel0_, reel1_, pointerSeq_;
    bool rolling_ = false;
};

} // namespace vb
