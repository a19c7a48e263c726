#pragma once
// TweenManager: owns every live tween and sequence and advances them once per
// frame. Game code reaches the current manager through the free functions:
//
//   tween(rotateFlage).moveTo(modelInitialPos, 0.09f).ease(Ease::Linear);   // TransformTweens.hpp
//   tweenTo(&cell, [&] { return cell.grow; }, [&](float v) { cell.grow = v; }, 1.f, 0.3f)
//       .ease(Ease::OutCubic)
//       .onComplete([&] { cell.grown = true; });
//   Sequence wait = sequence().appendInterval(3.f).appendCallback([this] { showTip(); });
//   TweenManager::current().completeAll(pin);   // finish the pin's running tweens
//
// Timing. The frame loop calls update() once per frame. A tween's clock starts
// in the frame it is made: the first update after its creation (or the update
// that is running, when a callback makes it) starts it and gives it no time;
// every later update adds its dt. So a 1 s tween made in frame N ends exactly
// in the update of frame N + 48 at 1/48 s steps. Tweens are advanced in the
// order they were made; tweens made, killed or completed from callbacks are
// safe.
//
// Targets. "All tweens of this target" (killAll, completeAll, isTweening)
// looks at tweens and sequences by their target key; tweens inside a sequence
// belong to the sequence and are not counted on their own.

#include "engine/tween/Sequence.hpp"
#include "engine/tween/Tween.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace vb {

class TweenManager {
public:
    TweenManager() = default;
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The running engine's manager, which the free functions below use.
    static TweenManager& current();

    // Tweens a value from what `getter` reads at the start to `endValue` in
    // `duration` seconds, writing it through `setter`. T: float, glm::vec2,
    // glm::vec3, glm::vec4 (colours) or glm::quat (the shortest way).
    template <class T>
    Tween to(TweenTarget target, std::type_identity_t<TweenGetter<T>> getter,
             std::type_identity_t<TweenSetter<T>> setter, T endValue, float duration) {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, glm::vec2> ||
                          std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> ||
                          std::is_same_v<T, glm::quat>,
                      "a tween animates a float, glm::vec2, glm::vec3, glm::vec4 or glm::quat");
        return Tween(adopt(detail::makeValueTween<T>(std::move(target), std::move(getter), std::move(setter),
                                                     endValue, duration)));
    }
    // Shakes a vector around its start and comes back exactly to it: `vibrato`
    // oscillations per second, `elasticity` (0..1) how far it swings back.
    Tween punch(TweenTarget target, TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                glm::vec3 punch, float duration, float vibrato = 10.f, float elasticity = 1.f);
    Sequence sequence();

    // One frame: scaled tweens gain scaledDt, unscaled ones unscaledDt (seconds).
    void update(float scaledDt, float unscaledDt);

    // The tweens of one target (nullptr matches none); the ones made by their
    // callbacks meanwhile are left alone.
    void killAll(const void* targetKey, bool complete = false);
    void completeAll(const void* targetKey);
    bool isTweening(const void* targetKey) const;
    // Kills every tween, without callbacks.
    void killAll();
    // Live tweens and sequences (the tweens inside a sequence not counted).
    std::size_t count() const;

private:
    // Registers a new node, made in the current frame.
    std::shared_ptr<detail::TweenNode> adopt(std::shared_ptr<detail::TweenNode> node);
    std::vector<std::shared_ptr<detail::TweenNode>> ofTarget(const void* targetKey) const;

    std::vector<std::shared_ptr<detail::TweenNode>> live_;
    unsigned long long frame_ = 0; // updates so far
    bool updating_ = false;
};

// --- The current manager's, for game code ---

template <class T>
Tween tweenTo(TweenTarget target, std::type_identity_t<TweenGetter<T>> getter,
              std::type_identity_t<TweenSetter<T>> setter, T endValue, float duration) {
    return TweenManager::current().to<T>(std::move(target), std::move(getter), std::move(setter), endValue,
                                         duration);
}
Tween tweenPunch(TweenTarget target, TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                 glm::vec3 punch, float duration, float vibrato = 10.f, float elasticity = 1.f);
Sequence sequence();

} // namespace vb
