#pragma once
// ParticleSystem: small bursts and fireworks. Particles are emitted at the
// object's world position (or a given point) with a random direction, speed,
// lifetime, size and colour drawn from vb::Random, fall with gravity, slow
// with damping, fade out, and are drawn by the renderer as round,
// camera-facing quads.
//
//   auto* fx = obj->addComponent<ParticleSystem>();
//   fx->startSpeed = {4, 7};
//   fx->startColorMin = {1, 0.3f, 0.2f, 1};  fx->startColorMax = {1, 0.9f, 0.3f, 1};
//   fx->emit(120);                                 // one firework
//   fx->emit(80, transform()->position() + glm::vec3(3, 2, 0));
//
// Time: lateUpdate advances the particles by the frame's scaled delta time
// (tests call simulate() with their own steps). Particles live in world space,
// so moving the emitter does not drag the ones already out.

#include "engine/core/Component.hpp"
#include "engine/render/Texture.hpp"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace vb {

class ParticleSystem : public Component {
public:
    struct Range {
        float min = 0.f, max = 0.f;
        // Uniform in [min, max) through vb::Random.
        float draw() const;
    };
    struct Particle {
        glm::vec3 position{0.f};
        glm::vec3 velocity{0.f};
        glm::vec4 color{1.f};
        float size = 0.f;
        float age = 0.f;
        float lifetime = 1.f;
    };

    Range startSpeed{2.f, 5.f};      // world units per second
    Range startLifetime{0.8f, 1.4f}; // seconds
    Range startSize{0.2f, 0.45f};    // world units, the quad's side
    // Each particle takes a colour between these two (one draw, per channel alike).
    glm::vec4 startColorMin{1.f, 1.f, 1.f, 1.f};
    glm::vec4 startColorMax{1.f, 1.f, 1.f, 1.f};
    glm::vec3 gravity{0.f, -9.81f, 0.f};
    // Fraction of the velocity lost per second (air drag of fireworks).
    float damping = 0.f;
    // Directions within this many degrees of the object's up; 180 is every way.
    float coneAngle = 180.f;
    // Particles per second while playing (0: bursts only).
    float rateOverTime = 0.f;
    // Alpha goes from the start colour's to 0 over each particle's life.
    bool fadeOut = true;
    bool playOnEnable = false;
    bool additive = false;
    // Particles each play() emits at once, before the continuous emission.
    int burst = 0;
    std::size_t maxParticles = 4000;
    // Optional sprite, multiplied with the round shape; white when unset.
    std::shared_ptr<Texture> texture;

    // Emits the burst and starts the continuous emission (rateOverTime).
    void play();
    // Stops emitting; particles already out live on.
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // count particles at the object's world position (at `at` in the other form).
    void emit(int count);
    void emit(int count, glm::vec3 at);
    void clear() { particles_.clear(); }
    // Ages, moves and drops particles, and emits for `dt` seconds of playing.
    void simulate(float dt);

    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t particleCount() const { return particles_.size(); }
    // The colour a particle shows now (its start colour, faded by age).
    glm::vec4 colorOf(const Particle& p) const;

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    void inspect(nlohmann::json& out) const override;
    // The copy has the same settings and no particles.
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "ParticleSystem"; }

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float pendingEmission_ = 0.f;
};

} // namespace vb
