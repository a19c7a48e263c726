/*
 * Plays keyed poses on an object's local transform. Time flows one way: update passes the clock's
 * delta to advance, which adds it to elapsed_, clipTime folds that into the clip, sample builds a
 * pose from three independent channels, and apply writes the channels that have a value. play and
 * advance both end in apply, so the transform matches elapsed_ as soon as they return.
 */
#include "engine/tween/Animation.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include <cmath>

namespace vb {

namespace {

// One channel at time t: the keys that carry it, interpolated linearly
// between the last one at or before t and the first one after it.
std::optional<glm::vec3> channel(const std::vector<AnimationKey>& keys, float t,
                                 std::optional<glm::vec3> AnimationKey::*member) {
    const AnimationKey* before = nullptr;
    const AnimationKey* after = nullptr;
    for (const AnimationKey& k : keys) {
        if (!(k.*member)) continue;
        if (k.time <= t) {
            // Overwritten by each later match, so of several keys at one time the last wins.
            before = &k;
        } else {
            after = &k;
            break;
        }
    }
    if (!before && !after) return std::nullopt;
    if (!before) return *(after->*member);
    if (!after) return *(before->*member);
    const float span = after->time - before->time;
    const float u = span > 0.f ? (t - before->time) / span : 1.f;
    return glm::mix(*(before->*member), *(after->*member), u);
}

} // namespace

AnimationClip::Pose AnimationClip::sample(float t) const {
    return {channel(keys, t, &AnimationKey::position), channel(keys, t, &AnimationKey::rotation),
            channel(keys, t, &AnimationKey::scale)};
}

float AnimationClip::clipTime(double elapsed) const {
    // The negated tests also catch NaN, which compares false with everything.
    if (!(duration > 0.f) || !(elapsed > 0.0)) return 0.f;
    if (!loop) return elapsed >= duration ? duration : static_cast<float>(elapsed);
    // Wraps in double before narrowing: 9.5 s of a 4 s clip gives 1.5, and exactly 4 s gives 0.
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(duration)));
}

Animation::Animation() {
    setEnabled(false);
}

void Animation::play() {
    elapsed_ = 0.0;
    setEnabled(true);
    apply();
}

void Animation::advance(float dt) {
    // A zero or negative dt adds nothing, but the pose is still applied below.
    if (dt > 0.f) elapsed_ += dt;
    // A clip that has ended stays at its end; keep the count from growing.
    if (!clip.loop && elapsed_ > clip.duration) elapsed_ = clip.duration;
    apply();
}

void Animation::apply() {
    const AnimationClip::Pose pose = clip.sample(clip.clipTime(elapsed_));
    Transform* t = transform();
    if (pose.position) t->setLocalPosition(*pose.position);
    if (pose.rotation) t->setLocalEulerAngles(*pose.rotation);
    if (pose.scale) t->setLocalScale(*pose.scale);
}

void Animation::update() {
    if (Clock::hasCurrent()) advance(Clock::current().deltaTime());
}

void Animation::inspect(nlohmann::json& out) const {
    out["playing"] = enabled();
    // Reports the wrapped or clamped clip time, not the running total in elapsed_.
    out["time"] = clip.clipTime(elapsed_);
    out["duration"] = clip.duration;
    out["loop"] = clip.loop;
}

bool Animation::copyTo(GameObject& target) const {
    auto* a = target.addComponent<Animation>();
    a->clip = clip;
    // elapsed_ is not carried over, so the copy begins at 0.
    a->setEnabled(enabled());
    return true;
}

} // namespace vb
