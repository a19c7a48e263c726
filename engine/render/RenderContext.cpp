#include "engine/render/RenderContext.hpp"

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

glm::vec3 RenderContext::lightAt(glm::vec3 n) const {
    const glm::vec3 ambient = n.y >= 0.f ? glm::mix(ambientEquator, ambientSky, n.y)
                                         : glm::mix(ambientEquator, ambientGround, -n.y);
    return ambient + lightColor * std::max(glm::dot(n, -lightDirection), 0.f);
}

void RenderContext::applyCommon(const Shader& s, const glm::mat4& model) const {
    const glm::mat4 mvp = viewProjection * model;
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

void RenderContext::countDraw(std::int64_t triangles) const {
    if (!stats) return;
    ++stats->drawCalls;
    stats->triangles += triangles;
}

} // namespace vb
