/*
 * Stores property values by name in one map per kind and falls back to the shader's declared
 * defaults when a float or colour is not set. The shader is looked up by name at each read, so
 * defaults follow the registry as it is at that moment. Values set here win over defaults and
 * survive a change of shader.
 */
#include "engine/render/Material.hpp"

namespace vb {

Material::Material(std::string shaderName) {
    setShader(std::move(shaderName));
}

std::shared_ptr<Material> Material::clone() const {
    // The maps are copied, but the textures in them are shared pointers, so both materials use the
    // same Texture objects.
    return std::make_shared<Material>(*this);
}

void Material::setShader(std::string name) {
    shaderName_ = std::move(name);
    // Overwrites blend and textureScale, so set your own values after the shader. An unregistered
    // name leaves both as they were.
    if (const ShaderSource* s = shaderSource()) {
        blend = s->transparent ? Blend::Alpha : Blend::Opaque;
        textureScale = s->mainTextureScale;
    }
}

void Material::setFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(name), value);
}

float Material::getFloat(std::string_view name) const {
    if (auto it = floats_.find(name); it != floats_.end()) return it->second;
    // A property declared as another kind does not count: asking for a colour as a float gives 0.
    if (const ShaderSource* s = shaderSource())
        if (const ShaderProperty* p = s->property(name); p && p->kind == ShaderProperty::Kind::Float)
            return p->value.x;
    return 0.f;
}

void Material::setColor(std::string_view name, glm::vec4 value) {
    auto it = colors_.find(name);
    if (it != colors_.end())
        it->second = value;
    else
        colors_.emplace(std::string(name), value);
}

glm::vec4 Material::getColor(std::string_view name) const {
    if (auto it = colors_.find(name); it != colors_.end()) return it->second;
    if (const ShaderSource* s = shaderSource())
        if (const ShaderProperty* p = s->property(name); p && p->kind == ShaderProperty::Kind::Color)
            return p->value;
    return glm::vec4(0.f);
}

void Material::setTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    auto it = textures_.find(name);
    if (it != textures_.end())
        it->second = std::move(texture);
    else
        textures_.emplace(std::string(name), std::move(texture));
}

std::shared_ptr<Texture> Material::getTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::hasProperty(std::string_view name) const {
    if (floats_.count(name) || colors_.count(name) || textures_.count(name)) return true;
    const ShaderSource* s = shaderSource();
    return s && s->property(name);
}

} // namespace vb
