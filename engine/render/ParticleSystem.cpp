/*
 * Emits particles into one vector, advances them in place and drops the expired ones. Each frame
 * lateUpdate passes the clock's delta to simulate, which moves the living particles first and then
 * adds continuous emission, so new particles start moving on the next step. Bursts and continuous
 * emission both go through emit, which stops at maxParticles.
 */
#include "engine/render/ParticleSystem.hpp"

#include "engine/core/GameObject.hpp"

#include "engine/core/Random.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/Clock.hpp"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

float ParticleSystem::Range::draw() const {
    return Random::real(min, max);
}

void ParticleSystem::emit(int count) {
    emit(count, transform()->position());
}

void ParticleSystem::emit(int count, glm::vec3 at) {
    const glm::quat orient = transform()->rotation();
    // The clamp matters because cosine rises again past 180 degrees, which would narrow the cone.
    // A coneAngle of 90 gives a limit of 0, the upper half; 180 gives -1, the full sphere.
    const float cosLimit = std::cos(glm::radians(std::clamp(coneAngle, 0.f, 180.f)));
    for (int i = 0; i < count && particles_.size() < maxParticles; ++i) {
        // Uniform over the spherical cap around up: cos(theta) uniform in [cosLimit, 1].
        const float c = Random::real(cosLimit, 1.f);
        const float phi = glm::radians(Random::real(0.f, 360.f));
        // Rounding can push c * c slightly above 1, and the square root of a negative would be
        // NaN.
        const float s = std::sqrt(std::max(0.f, 1.f - c * c));
        const glm::vec3 dir = orient * glm::vec3(s * std::cos(phi), c, s * std::sin(phi));
        Particle p;
        p.position = at;
        p.velocity = dir * startSpeed.draw();
        // The floor keeps lifetime above zero, since colorOf divides by it.
        p.lifetime = std::max(1e-3f, startLifetime.draw());
        p.size = startSize.draw();
        p.color = glm::mix(startColorMin, startColorMax, Random::value());
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.f) return;
    // Clamped at 0 so that a long step stops a particle instead of reversing it: damping 2 with dt
    // 0.75 would otherwise give -0.5.
    const float keep = std::max(0.f, 1.f - damping * dt);
    std::size_t n = 0;
    for (Particle& p : particles_) {
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        // Survivors slide down over expired entries in their original order. n never passes the
        // element being read, so no unread particle is overwritten.
        particles_[n++] = p;
    }
    particles_.resize(n);
    if (playing_ && rateOverTime > 0.f) {
        pendingEmission_ += rateOverTime * dt;
        // The fraction carries over, so low rates still emit: rate 10 with dt 0.25 gives 2.5,
        // emitting 2 and keeping 0.5, then 3 on the next step. Particles refused by the cap are
        // not carried.
        const int whole = static_cast<int>(pendingEmission_);
        pendingEmission_ -= static_cast<float>(whole);
        emit(whole);
    }
}

glm::vec4 ParticleSystem::colorOf(const Particle& p) const {
    glm::vec4 c = p.color;
    if (fadeOut) c.a *= std::clamp(1.f - p.age / p.lifetime, 0.f, 1.f);
    return c;
}

void ParticleSystem::play() {
    if (burst > 0) emit(burst);
    playing_ = true;
}

void ParticleSystem::onEnable() {
    if (playOnEnable) play();
}

void ParticleSystem::onDisable() {
    // A hidden effect shows nothing when it comes back.
    stop();
    clear();
    pendingEmission_ = 0.f;
}

void ParticleSystem::lateUpdate() {
    if (Clock::hasCurrent()) simulate(Clock::current().deltaTime());
}

void ParticleSystem::inspect(nlohmann::json& out) const {
    out["particles"] = particles_.size();
    out["playing"] = playing_;
}

bool ParticleSystem::copyTo(GameObject& target) const {
    auto* p = target.addComponent<ParticleSystem>();
    p->startSpeed = startSpeed;
    p->startLifetime = startLifetime;
    p->startSize = startSize;
    p->startColorMin = startColorMin;
    p->startColorMax = startColorMax;
    p->gravity = gravity;
    p->damping = damping;
    p->coneAngle = coneAngle;
    p->rateOverTime = rateOverTime;
    p->fadeOut = fadeOut;
    p->playOnEnable = playOnEnable;
    p->additive = additive;
    p->burst = burst;
    p->maxParticles = maxParticles;
    p->texture = texture;
    p->setEnabled(enabled());
    return true;
}

} // namespace vb
