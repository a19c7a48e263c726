/*
 * Works out what a light gives: its radiance, the share of it left at a distance, the ambient
 * colour for a normal, and which light of a scene is the main one. radianceAt() goes through
 * radiance(), so a switched-off light is dark there too. The ambient setting is one static object
 * that belongs to no scene.
 */
#include "engine/render/Light.hpp"

#include "engine/core/GameObject.hpp"

#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"

#include <nlohmann/json.hpp>

namespace vb {

glm::vec3 Light::direction() const {
    return glm::normalize(transform()->forward());
}

glm::vec3 Light::radiance() const {
    if (!isActiveAndEnabled()) return glm::vec3(0.f);
    return glm::vec3(color) * intensity;
}

float Light::falloff(float distance, float range) {
    // Both tests are negated because a comparison with NaN is false; a range of zero or less also
    // leaves here, before the division.
    if (!(range > 0.f) || !(distance < range)) return 0.f; // also NaN
    const float q = distance / range;
    // At 9 of 10, q is 0.9 and f is 0.19, which leaves 0.0361.
    const float f = 1.f - q * q;
    return f * f;
}

glm::vec3 Light::radianceAt(glm::vec3 p) const {
    if (type != Type::Point) return glm::vec3(0.f);
    return radiance() * falloff(glm::distance(p, transform()->position()), range);
}

void Light::Ambient::setFlat(glm::vec4 c) {
    mode = Mode::Flat;
    color = c;
}

void Light::Ambient::setGradient(glm::vec4 sky, glm::vec4 equator, glm::vec4 ground) {
    mode = Mode::Gradient;
    skyColor = sky;
    equatorColor = equator;
    groundColor = ground;
}

glm::vec3 Light::Ambient::at(glm::vec3 n) const {
    if (mode == Mode::Flat) return glm::vec3(color);
    // n.y is the blend weight and mix() does not clamp it, so n must have unit length. At n.y = 0
    // both branches give the equator colour.
    return n.y >= 0.f ? glm::mix(glm::vec3(equatorColor), glm::vec3(skyColor), n.y)
                      : glm::mix(glm::vec3(equatorColor), glm::vec3(groundColor), -n.y);
}

Light::Ambient& Light::ambient() {
    static Ambient a;
    return a;
}

Light* Light::mainIn(const Scene& scene) {
    for (const auto& root : scene.roots()) {
        if (!Scene::isLive(*root)) continue;
        for (Light* l : root->getComponentsInChildren<Light>())
            if (l->enabled() && l->type == Type::Directional) return l;
    }
    return nullptr;
}

void Light::inspect(nlohmann::json& out) const {
    out["type"] = type == Type::Point ? "point" : "directional";
    out["lightColor"] = {color.r, color.g, color.b, color.a};
    if (type == Type::Point) out["range"] = range;
    out["intensity"] = intensity;
    out["enabled"] = enabled();
}

bool Light::copyTo(GameObject& target) const {
    auto* l = target.addComponent<Light>();
    l->type = type;
    l->color = color;
    l->intensity = intensity;
    l->range = range;
    l->setEnabled(enabled());
    return true;
}

} // namespace vb
