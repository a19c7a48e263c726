#pragma once
// Animation: a clip of transform keys played on its object's local transform,
// looping by default. It is off until it is switched on: a diorama's idle
// motion waits for the story to be complete.
//
//   auto* anim = obj->addComponent<Animation>();     // off
//   anim->clip.duration = 4.f;
//   anim->clip.keys = {{0.f, std::nullopt, glm::vec3(0.f), std::nullopt},
//                      {4.f, std::nullopt, glm::vec3(0.f, 360.f, 0.f), std::nullopt}};  // a turn in 4 s
//   anim->setEnabled(true);                           // plays on from where it was
//   anim->play();                                     // from the start, switched on
//
// Channels. A key may set any of position, rotation (local Euler angles in
// degrees, interpolated as numbers, so 0 → 360 is a full turn) and scale. Each
// channel is interpolated linearly between the keys that carry it; before
// its first key and after its last it holds that key's value, and a channel
// no key carries is left alone. Time: update advances the clip by the frame's
// scaled delta time (tests call advance() with their own steps); a looping
// clip wraps at `duration`, one that does not loop stops at its end and stays
// there.

#include "engine/core/Component.hpp"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace vb {

struct AnimationKey {
    float time = 0.f; // seconds from the clip's start
    std::optional<glm::vec3> position;
    std::optional<glm::vec3> rotation; // local Euler angles, degrees
    std::optional<glm::vec3> scale;

    bool operator==(const AnimationKey&) const = default;
};

struct AnimationClip {
    float duration = 1.f; // seconds, > 0
    bool loop = true;
    // Sorted by time (equal times allowed: a jump).
    std::vector<AnimationKey> keys;

    struct Pose {
        std::optional<glm::vec3> position, rotation, scale;
    };
    // The channels at clip time t (already wrapped or clamped to [0, duration]).
    Pose sample(float t) const;
    // Clip time after `elapsed` seconds of playing: wrapped when looping,
    // clamped to the duration when not.
    float clipTime(double elapsed) const;

    bool operator==(const AnimationClip&) const = default;
};

class Animation : public Component {
public:
    Animation();

    AnimationClip clip;

    // Switches the animation on and starts the clip from its beginning.
    void play();
    // Seconds played since the start (not wrapped).
    double elapsed() const { return elapsed_; }
    // Plays on by dt seconds and applies the pose (what update does each frame).
    void advance(float dt);
    // Applies the pose at the current time to the object's local transform.
    void apply();

    void update() override;
    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Animation"; }
    bool copyTo(GameObject& target) const override;

private:
    double elapsed_ = 0.0;
};

} // namespace vb
