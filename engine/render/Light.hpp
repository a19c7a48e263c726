#pragma once
// Light: a directional light shining along its transform's forward (+z), or
// a point light shining from its position out to its range; and the scene's
// ambient light, flat or a sky / equator / ground gradient. The renderer
// lights with the first enabled directional Light that is active in the
// hierarchy (the main light) plus the ambient; the story shader also takes
// the point lights that reach each mesh (up to kMaxPointLights, the
// strongest at the mesh first).
//
//   auto* sun = scene.createObject("light")->addComponent<Light>();
//   sun->transform()->setEulerAngles({50, -30, 0});
//   sun->intensity = 0.5f;
//   auto* lamp = scene.createObject("lamp", diorama)->addComponent<Light>();
//   lamp->type = Light::Type::Point;
//   lamp->range = 6.f;
//   Light::ambient().setGradient(sky, equator, ground);     // colours 0..1
//   Light::ambient().setFlat(glm::vec4(204.f / 255.f));
//
// Lit colour = albedo × (ambient(normal) + colour × intensity × max(0, n · −direction)
//                        + Σ point: colour × intensity × falloff(d, range) × max(0, n · to the light)).
// A point light's fall-off is (1 − (d / range)²)², clamped to 0..1: full at
// the light, smooth to nothing at its range.

#include "engine/core/Component.hpp"

#include <glm/glm.hpp>

namespace vb {

class Scene;

class Light : public Component {
public:
    enum class Type { Directional, Point };
    static constexpr int kMaxPointLights = 4;

    Type type = Type::Directional;
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    float intensity = 1.f;
    // Point lights: the distance in world units at which the light is gone.
    float range = 10.f;

    // The share of a point light's radiance that reaches distance d (0..1).
    static float falloff(float distance, float range);
    // What a point light gives at a world point (radiance × falloff); zero
    // for a directional light or a switched-off one.
    glm::vec3 radianceAt(glm::vec3 worldPoint) const;

    // The world direction the light travels (unit length).
    glm::vec3 direction() const;
    // Colour × intensity; zero while the component is disabled or its object
    // is not active in the hierarchy.
    glm::vec3 radiance() const;

    struct Ambient {
        enum class Mode { Flat, Gradient };
        Mode mode = Mode::Flat;
        glm::vec4 color{0.5f, 0.5f, 0.5f, 1.f}; // flat
        glm::vec4 skyColor{0.5f, 0.5f, 0.5f, 1.f};
        glm::vec4 equatorColor{0.5f, 0.5f, 0.5f, 1.f};
        glm::vec4 groundColor{0.5f, 0.5f, 0.5f, 1.f};

        void setFlat(glm::vec4 c);
        void setGradient(glm::vec4 sky, glm::vec4 equator, glm::vec4 ground);
        // The ambient light reaching a surface with this unit normal: flat, or
        // the gradient from the ground (down) through the equator to the sky (up).
        glm::vec3 at(glm::vec3 normal) const;
    };
    // The one ambient setting of the game.
    static Ambient& ambient();

    // The main light of a scene: the first enabled directional Light active
    // in the hierarchy, depth first; nullptr when there is none.
    static Light* mainIn(const Scene& scene);

    void inspect(nlohmann::json& out) const override;
    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "Light"; }
};

} // namespace vb
