/*
 * Keeps one list of live tweens and sequences and steps it once per frame. New nodes enter through
 * adopt(), which stamps them with the current frame number; update() compares that stamp to hold
 * back time from new nodes, then drops those that ended or joined a sequence. Target queries
 * filter the same list, and the free functions forward to the current manager, which must exist by
 * then.
 */
#include "engine/tween/TweenManager.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Current.hpp"

#include <algorithm>

namespace vb {

TweenManager::~TweenManager() = default;

TweenManager& TweenManager::current() {
    TweenManager* m = Current<TweenManager>::get();
    VB_ASSERT(m && "no TweenManager: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *m;
}

Tween TweenManager::punch(TweenTarget target, TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                          glm::vec3 punch, float duration, float vibrato, float elasticity) {
    return Tween(adopt(detail::makePunch(std::move(target), std::move(getter), std::move(setter), punch,
                                         duration, vibrato, elasticity)));
}

Sequence TweenManager::sequence() {
    return Sequence(adopt(detail::makeSequence()));
}

std::shared_ptr<detail::TweenNode> TweenManager::adopt(std::shared_ptr<detail::TweenNode> node) {
    node->createdFrame = frame_;
    live_.push_back(node);
    return node;
}

void TweenManager::update(float scaledDt, float unscaledDt) {
    VB_ASSERT(!updating_ && "TweenManager::update runs once per frame, never from a tween callback");
    updating_ = true;
    // By index: callbacks may add tweens, which then start in this update.
    for (std::size_t i = 0; i < live_.size(); ++i) {
        // A copy, not a reference: a callback that makes a tween can make live_ reallocate.
        const std::shared_ptr<detail::TweenNode> node = live_[i]; // lives through its own callbacks
        if (!node->isActive() || node->nested) continue;
        // A node made before or during update 5 is stamped 5 and gets 0 in that update, which
        // still starts it; in update 6 the stamp differs and it gains dt.
        const float dt = node->createdFrame == frame_ ? 0.f : node->unscaled ? unscaledDt : scaledDt;
        node->update(dt);
    }
    // Done after the loop, since erasing inside it would shift the indices and skip nodes.
    std::erase_if(live_, [](const auto& n) { return !n->isActive() || n->nested; });
    ++frame_;
    updating_ = false;
}

std::vector<std::shared_ptr<detail::TweenNode>> TweenManager::ofTarget(const void* targetKey) const {
    std::vector<std::shared_ptr<detail::TweenNode>> out;
    if (!targetKey) return out;
    for (const auto& n : live_)
        if (n->isActive() && !n->nested && n->target.key == targetKey) out.push_back(n);
    return out;
}

void TweenManager::killAll(const void* targetKey, bool complete) {
    // Walks the copy that ofTarget returns, because completing runs callbacks that may add to
    // live_.
    for (const auto& n : ofTarget(targetKey)) {
        if (complete)
            n->complete();
        else
            n->stop();
    }
}

void TweenManager::completeAll(const void* targetKey) {
    killAll(targetKey, true);
}

bool TweenManager::isTweening(const void* targetKey) const {
    return !ofTarget(targetKey).empty();
}

void TweenManager::killAll() {
    for (const auto& n : live_)
        n->stop(); // stopping runs no callback: the list stays as it is
}

// Filters instead of using live_.size(): ended nodes stay in the list until an update removes
// them.
std::size_t TweenManager::count() const {
    return static_cast<std::size_t>(
        std::count_if(live_.begin(), live_.end(), [](const auto& n) { return n->isActive() && !n->nested; }));
}

Tween tweenPunch(TweenTarget target, TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                 glm::vec3 punch, float duration, float vibrato, float elasticity) {
    return TweenManager::current().punch(std::move(target), std::move(getter), std::move(setter), punch,
                                         duration, vibrato, elasticity);
}

Sequence sequence() {
    return TweenManager::current().sequence();
}

} // namespace vb
