#pragma once
// Light: a directional light shining along its transform's forward (+z), and
// the scene's ambient light, flat or a sky / equator / ground gradient. The
// renderer lights with the first enabled Light that is active in the
// hierarchy (the main light) plus the ambient.
//
//   auto* sun = scene.createObject("light")->addComponent<Light>();
//   sun->transform()->setEulerAngles({50, -30, 0});
//   sun->intensity = 0.5f;
//   Light::ambient().setGradient(sky, equator, ground);     // colours 0..1
//   Light::ambient().setFlat(glm::vec4(204.f / 255.f));
//
// Lit colour = albedo × (ambient(normal) + colour × intensity × max(0, n · −direction)).

#include "engine/core/Component.hpp"

#include <glm/glm.hpp>

namespace vb {

class Scene;

class Light : public Component {
public:
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};
    float intensity = 1.f;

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

    // The main light of a scene: the first enabled Light active in the
    // hierarchy, depth first; nullptr when there is none.
    static Light* mainIn(const Scene& scene);

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Light"; }
};

} // namespace vb
