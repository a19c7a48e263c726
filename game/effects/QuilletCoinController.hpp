#pragma once
// QuilletCoinController: the coin counter, a scene object named "coin" with a
// coin icon and the balance beside it. While it is shown it follows the
// balance (PixelBuilderModel::OnCoinChanged); coins that fly to it
// (UIUtils::FlyDiamond) land on its icon, which pops with a "flystar" sound
// whenever the balance grows.
//
//   coin->addComponent<QuilletCoinController>()->coinNumber = numberText;
//   PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + 30);   // every shown counter follows
//
// Which pages show the counter is said by CoinCounterHost components on them.
//
// Driver: `inspect` "QuilletCoinController" (the counter shown, else the
// first one: shown, currNumber, text, path).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/tween/Sequence.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class Text;

class QuilletCoinController : public Component {
public:
    static constexpr float kPopScale = 1.18f;
    static constexpr float kPopUp = 0.08f, kPopDown = 0.14f; // seconds

    Ref<Text> coinNumber; // the balance, in decimal
    int currNumber = 0;   // the balance shown
    Sequence aniSeq;      // the pop of a growing balance

    // The counter shown now (the first one, should several be), or null.
    static QuilletCoinController* shownCounter();

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "QuilletCoinController"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void onCoinChanged(int to);
    void show(int balance);
};

} // namespace vb
