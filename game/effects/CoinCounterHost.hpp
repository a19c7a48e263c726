#pragma once
// CoinCounterHost: marks a page that shows the coin counter. The counter is
// one object drawn over the pages; it is shown while at least one of its
// hosts is, so moving from one host page to another keeps it up.
//
//   playPanel->addComponent<CoinCounterHost>()->counter = coin;
//   finish->addComponent<CoinCounterHost>()->counter = coin;
//
// Wire `counter` before the host's object first appears.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

namespace vb {

class GameObject;

class CoinCounterHost : public Component {
public:
    Ref<GameObject> counter;

    const char* typeName() const override { return "CoinCounterHost"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

} // namespace vb
