/*
 * Implements the nodes that animate a value, one running from a start to an end and one shaking
 * around a start, with the factories and handle settings that go with them. The node classes are
 * local to this file, so callers get them as TweenNode pointers from makeValueTween and makePunch.
 * Settings are stored in the node first; begin() then fixes the start and end values, and play()
 * turns progress into a value for the setter. from() and setRelative() therefore have to be called
 * before the tween starts.
 */
#include "engine/tween/Tween.hpp"

#include <cmath>
#include <optional>
#include <type_traits>

namespace vb {

namespace detail {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

template <class T> class ValueTween final : public TweenNode {
public:
    ValueTween(TweenTarget t, TweenGetter<T> getter, TweenSetter<T> setter, T end, float duration)
        : TweenNode(Ease::OutQuad, "value", duration), getter_(std::move(getter)), setter_(std::move(setter)),
          end_(end) {
        target = std::move(t);
    }

    // Empty means the getter is read at the start; an optional is used because any value, zero
    // included, can be a real start.
    std::optional<T> from;

protected:
    // Rewrites end_ from an offset to a real end when relative, so it counts on running once: a
    // second run would apply the offset again.
    void begin() override {
        start_ = from ? *from : getter_();
        if constexpr (std::is_same_v<T, glm::quat>) {
            if (relative) end_ = start_ * end_;
            // For 0 to 270 degrees about y, the end has w = cos(135) = -0.71 and its dot with the
            // identity is negative, so it is flipped to the -90 degree form. The exact end that
            // play() writes then has the same sign as the steps before it.
            if (glm::dot(start_, end_) < 0.f) end_ = -end_; // the same rotation, the short way round
        } else if (relative) {
            end_ = start_ + end_;
        }
    }

    void play(float progress, bool) override {
        const float e = evaluate(ease, progress);
        if constexpr (std::is_same_v<T, glm::quat>)
            setter_(e == 1.f ? end_ : glm::slerp(start_, end_, e));
        else
            setter_(start_ * (1.f - e) + end_ * e); // exact at both ends
    }

private:
    TweenGetter<T> getter_;
    TweenSetter<T> setter_;
    T start_{};
    T end_;
};

// offset = punch * (1 - s) * w, with s the eased progress and w a sine of
// `vibrato` oscillations per second whose negative swings are scaled by
// `elasticity`. At the end (1 - s) is 0, so it rests exactly at the start.
class PunchTween final : public TweenNode {
public:
    PunchTween(TweenTarget t, TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, glm::vec3 punch,
               float duration, float vibrato, float elasticity)
        : TweenNode(Ease::OutQuad, "punch", duration), getter_(std::move(getter)), setter_(std::move(setter)),
          punch_(punch), vibrato_(vibrato), elasticity_(glm::clamp(elasticity, 0.f, 1.f)) {
        target = std::move(t);
    }

protected:
    void begin() override { start_ = getter_(); }

    void play(float progress, bool) override {
        const float s = evaluate(ease, progress);
        // The sine follows plain time, so the ease shapes only the fade. With vibrato 10 the first
        // peak of the sine is at 0.025 s and its first trough at 0.075 s, where elasticity 0.5
        // halves the swing and 0 removes it.
        const float seconds = progress * static_cast<float>(duration_);
        float w = std::sin(kTwoPi * vibrato_ * seconds);
        if (w < 0.f) w *= elasticity_;
        setter_(start_ + punch_ * ((1.f - s) * w));
    }

private:
    TweenGetter<glm::vec3> getter_;
    TweenSetter<glm::vec3> setter_;
    glm::vec3 start_{0.f};
    glm::vec3 punch_;
    float vibrato_;
    float elasticity_;
};

} // namespace

template <class T>
std::shared_ptr<TweenNode> makeValueTween(TweenTarget target, TweenGetter<T> getter, TweenSetter<T> setter,
                                          T endValue, float duration) {
    VB_ASSERT(getter && setter && "a tween needs a getter and a setter of its value");
    return std::make_shared<ValueTween<T>>(std::move(target), std::move(getter), std::move(setter), endValue,
                                           duration);
}

// The template's body is visible only here, so each animated type needs its instantiation in this
// list; a new type also has to pass the static_assert in TweenManager::to.
template std::shared_ptr<TweenNode> makeValueTween<float>(TweenTarget, TweenGetter<float>, TweenSetter<float>,
                                                          float, float);
template std::shared_ptr<TweenNode> makeValueTween<glm::vec2>(TweenTarget, TweenGetter<glm::vec2>,
                                                              TweenSetter<glm::vec2>, glm::vec2, float);
template std::shared_ptr<TweenNode> makeValueTween<glm::vec3>(TweenTarget, TweenGetter<glm::vec3>,
                                                              TweenSetter<glm::vec3>, glm::vec3, float);
template std::shared_ptr<TweenNode> makeValueTween<glm::vec4>(TweenTarget, TweenGetter<glm::vec4>,
                                                              TweenSetter<glm::vec4>, glm::vec4, float);
template std::shared_ptr<TweenNode> makeValueTween<glm::quat>(TweenTarget, TweenGetter<glm::quat>,
                                                              TweenSetter<glm::quat>, glm::quat, float);

std::shared_ptr<TweenNode> makePunch(TweenTarget target, TweenGetter<glm::vec3> getter,
                                     TweenSetter<glm::vec3> setter, glm::vec3 punch, float duration,
                                     float vibrato, float elasticity) {
    VB_ASSERT(getter && setter && "a punch needs a getter and a setter of its value");
    return std::make_shared<PunchTween>(std::move(target), std::move(getter), std::move(setter), punch,
                                        duration, vibrato, elasticity);
}

} // namespace detail

template <class T> Tween& Tween::setFrom(const T& value) {
    if (auto n = lock()) {
        // The node must be a ValueTween of exactly T: a punch, or a float tween given a glm::vec3,
        // fails the assert.
        auto* v = dynamic_cast<detail::ValueTween<T>*>(n.get());
        VB_ASSERT(v && "from() takes a value of the type the tween animates");
        v->from = value;
    }
    return *this;
}

Tween& Tween::from(float value) {
    return setFrom(value);
}
Tween& Tween::from(glm::vec2 value) {
    return setFrom(value);
}
Tween& Tween::from(glm::vec3 value) {
    return setFrom(value);
}
Tween& Tween::from(glm::vec4 value) {
    return setFrom(value);
}
Tween& Tween::from(glm::quat value) {
    return setFrom(value);
}

Tween& Tween::setRelative(bool on) {
    if (auto n = lock()) n->relative = on;
    return *this;
}

} // namespace vb
