/*
 * Shares one list of hosts across all instances, so that a host being hidden can tell whether
 * another still needs the counter.
 */
#include "game/effects/CoinCounterHost.hpp"

#include "engine/core/GameObject.hpp"

#include <vector>

namespace vb {

namespace {
std::vector<Ref<CoinCounterHost>>& hosts() {
    static std::vector<Ref<CoinCounterHost>> all;
    return all;
}
} // namespace

void CoinCounterHost::awake() {
    hosts().emplace_back(this);
}

void CoinCounterHost::onEnable() {
    if (GameObject* c = counter.get()) c->setActive(true);
}

void CoinCounterHost::onDisable() {
    GameObject* c = counter.get();
    if (!c) return;
    // Another visible host of the same counter keeps it shown.
    for (const Ref<CoinCounterHost>& h : hosts())
        if (h && h.get() != this && h->counter == c && h->isActiveAndEnabled()) return;
    c->setActive(false);
}

void CoinCounterHost::onDestroy() {
    // Clears out references to hosts already gone as well.
    std::erase_if(hosts(), [this](const Ref<CoinCounterHost>& h) { return !h || h.get() == this; });
}

} // namespace vb
