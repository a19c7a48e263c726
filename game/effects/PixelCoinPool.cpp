/*
 * Starts the pool's filling only if this one claims the instance.
 */
#include "game/effects/PixelCoinPool.hpp"

namespace vb {

void PixelCoinPool::start() {
    if (!claimInstance(this)) return;
    ObjectPool::start();
}

} // namespace vb
