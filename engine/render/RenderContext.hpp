#pragma once
// RenderContext: what one camera pass hands to everything it draws: the
// camera's matrices and axes, the lighting, the renderer's shaders and shared
// textures, and the counters of the frame.
//
//   const Shader* s = ctx.shader(ShaderRegistry::kVoxelCube);
//   s->use();
//   ctx.applyCommon(*s, modelMatrix);          // uMVP, uModel, uNormalMatrix, lighting
//   glDrawElements(...);
//   ctx.countDraw(indexCount / 3);

#include <glm/glm.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vb {

class Renderer;
class Shader;
class Texture;

struct RenderStats {
    int drawCalls = 0;
    std::int64_t triangles = 0;
};

struct RenderContext {
    glm::mat4 view{1.f};
    glm::mat4 projection{1.f};
    glm::mat4 viewProjection{1.f};
    glm::vec3 cameraPosition{0.f};
    glm::vec3 cameraRight{1.f, 0.f, 0.f};
    glm::vec3 cameraUp{0.f, 1.f, 0.f};

    glm::vec3 lightDirection{0.f, -1.f, 0.f}; // the way the light travels
    glm::vec3 lightColor{0.f};                // colour × intensity
    glm::vec3 ambientSky{0.5f}, ambientEquator{0.5f}, ambientGround{0.5f};

    // A point light of the pass, in world space.
    struct PointLight {
        glm::vec3 position{0.f};
        glm::vec3 color{0.f}; // colour × intensity
        float range = 1.f;
    };
    // Every point light of the pass that gives light (switched on, active).
    std::vector<PointLight> pointLights;
    // The point lights that reach a sphere (a mesh's world bounds), strongest
    // at its nearest point first, at most Light::kMaxPointLights.
    std::vector<PointLight> pointLightsFor(glm::vec3 centre, float radius) const;
    // Sets uPointLightCount, uPointLightPosition[], uPointLightColor[] and
    // uPointLightRange[] of a program that declares them.
    void applyPointLights(const Shader& shader, std::span<const PointLight> lights) const;

    Renderer* renderer = nullptr;
    RenderStats* stats = nullptr;

    // The compiled program of a registered shader, or nullptr (logged once).
    Shader* shader(std::string_view name) const;
    Texture& numberAtlas() const;
    // The light reaching a surface with this unit world normal: the ambient
    // gradient plus the main light, as the shaders' lighting() computes it.
    glm::vec3 lightAt(glm::vec3 normal) const;
    // Sets the matrices and lighting uniforms every program shares.
    void applyCommon(const Shader& shader, const glm::mat4& model) const;
    void countDraw(std::int64_t triangles) const;
};

} // namespace vb
