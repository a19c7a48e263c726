/*
 * Turns the lighting and matrices gathered for one camera pass into uniforms, and computes the
 * same light on the CPU. For a lit mesh, pointLightsFor() picks the lights and applyPointLights()
 * uploads them, next to applyCommon(). The uploads go to the program in use, so the shader's use()
 * has to come first. Shader and atlas lookups go through the renderer pointer, which must be set.
 */
#include "engine/render/RenderContext.hpp"

#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/Texture.hpp"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>

namespace vb {

Shader* RenderContext::shader(std::string_view name) const {
    return renderer->shader(name);
}

Texture& RenderContext::numberAtlas() const {
    return *renderer->numberAtlas();
}

// n.y blends the ambient colours: 0.5 gives half equator and half sky, -1 gives pure ground. A
// longer normal would push the mix past its end colours.
glm::vec3 RenderContext::lightAt(glm::vec3 n) const {
    const glm::vec3 ambient = n.y >= 0.f ? glm::mix(ambientEquator, ambientSky, n.y)
                                         : glm::mix(ambientEquator, ambientGround, -n.y);
    return ambient + lightColor * std::max(glm::dot(n, -lightDirection), 0.f);
}

void RenderContext::applyCommon(const Shader& s, const glm::mat4& model) const {
    const glm::mat4 mvp = viewProjection * model;
    // Keeps normals perpendicular under uneven scale: a model scaled by (2, 1, 1) gives the
    // diagonal (0.5, 1, 1).
    const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
    glUniformMatrix4fv(s.uniform("uMVP"), 1, GL_FALSE, &mvp[0][0]);
    glUniformMatrix4fv(s.uniform("uModel"), 1, GL_FALSE, &model[0][0]);
    glUniformMatrix3fv(s.uniform("uNormalMatrix"), 1, GL_FALSE, &normal[0][0]);
    glUniform3fv(s.uniform("uLightDir"), 1, &lightDirection.x);
    glUniform3fv(s.uniform("uLightColor"), 1, &lightColor.x);
    glUniform3fv(s.uniform("uAmbientSky"), 1, &ambientSky.x);
    glUniform3fv(s.uniform("uAmbientEquator"), 1, &ambientEquator.x);
    glUniform3fv(s.uniform("uAmbientGround"), 1, &ambientGround.x);
}

std::vector<RenderContext::PointLight> RenderContext::pointLightsFor(glm::vec3 centre, float radius) const {
    std::vector<std::pair<float, const PointLight*>> reaching;
    for (const PointLight& l : pointLights) {
        // Distance to the sphere's surface: a light 5 away from a sphere of radius 2 counts as 3
        // away, one inside it as 0.
        const float nearest = std::max(0.f, glm::distance(centre, l.position) - radius);
        const float share = Light::falloff(nearest, l.range);
        if (share <= 0.f) continue;
        const float strength = glm::dot(l.color, glm::vec3(0.2126f, 0.7152f, 0.0722f)) * share;
        reaching.emplace_back(strength, &l);
    }
    // Stable, so equally strong lights keep the order of pointLights and the cut at the maximum
    // picks the same ones each time.
    std::stable_sort(reaching.begin(), reaching.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<PointLight> out;
    for (std::size_t i = 0; i < reaching.size() && i < static_cast<std::size_t>(Light::kMaxPointLights); ++i)
        out.push_back(*reaching[i].second);
    return out;
}

void RenderContext::applyPointLights(const Shader& s, std::span<const PointLight> lights) const {
    const int countAt = s.uniform("uPointLightCount");
    if (countAt < 0) return;
    glm::vec3 position[Light::kMaxPointLights], color[Light::kMaxPointLights];
    float range[Light::kMaxPointLights];
    const int n = static_cast<int>(std::min<std::size_t>(lights.size(), Light::kMaxPointLights));
    for (int i = 0; i < n; ++i) {
        position[i] = lights[static_cast<std::size_t>(i)].position;
        color[i] = lights[static_cast<std::size_t>(i)].color;
        range[i] = lights[static_cast<std::size_t>(i)].range;
    }
    glUniform1i(countAt, n);
    // The count is sent even when it is 0, because a program keeps its uniforms and would still
    // show the previous mesh's lights.
    if (n == 0) return;
    glUniform3fv(s.uniform("uPointLightPosition"), n, &position[0].x);
    glUniform3fv(s.uniform("uPointLightColor"), n, &color[0].x);
    glUniform1fv(s.uniform("uPointLightRange"), n, range);
}

void RenderContext::countDraw(std::int64_t triangles) const {
    if (!stats) return;
    ++stats->drawCalls;
    stats->triangles += triangles;
}

} // namespace vb
