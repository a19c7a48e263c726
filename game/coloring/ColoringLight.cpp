/*
 * Sets the shared flat ambient and hangs a light under the model's tilt, its strength derived from
 * that ambient.
 */
#include "game/coloring/ColoringLight.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Light.hpp"

#include <glm/trigonometric.hpp>

#include <cmath>

namespace vb {

float ColoringLight::intensity() {
    // The top gets cos 35 = 0.819 of the light: 0.28 / 0.819 = 0.342, and 0.72 + 0.342 * 0.819 =
    // 1.
    return (1.f - kAmbient) / std::cos(glm::radians(kFromVertical));
}

GameObject* ColoringLight::add(Scene& s, GameObject* tilt) {
    Light::ambient().setFlat({kAmbient, kAmbient, kAmbient, 1.f});
    GameObject* sun = s.createObject("light", tilt);
    sun->transform()->setLocalEulerAngles({90.f - kFromVertical, kTurn, 0.f});
    sun->addComponent<Light>()->intensity = intensity();
    return sun;
}

} // namespace vb
