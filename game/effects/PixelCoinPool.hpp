#pragma once
// PixelCoinPool: the game's one pool of coin icons, reached through
// PixelCoinPool::Instance. A second pool destroys itself when it starts.
//
//   if (GameObject* coin = PixelCoinPool::Instance->GetPooledObject()) coin->setActive(true);

#include "engine/core/SingleInstance.hpp"
#include "game/effects/ObjectPool.hpp"

namespace vb {

class PixelCoinPool : public ObjectPool, public SingleInstance<PixelCoinPool> {
public:
    const char* typeName() const override { return "PixelCoinPool"; }

protected:
    void start() override;
};

} // namespace vb
