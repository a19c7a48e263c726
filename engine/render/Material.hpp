#pragma once
// Material: a shader (by name) and its property values: named floats, colours
// and textures, plus the offset and tiling of "_MainTex". Unset properties
// read as the shader's declared defaults.
//
//   auto tile = std::make_shared<Material>(ShaderRegistry::kTile);
//   tile->setTexture("_MainTex", renderer.numberAtlas());
//   tile->textureOffset = NumberAtlas::offset(number + 1);     // tiling is 1/8 already
//   tile->setColor("_Color", glm::vec4(0.95f));
//   story->setFloat("_WhiteScale", 0.15f);                      // grey diorama
//
// Materials are shared through shared_ptr; a renderer that must change only
// its own copy asks MeshRenderer::material(), which clones a shared one.

#include "engine/render/ShaderRegistry.hpp"
#include "engine/render/Texture.hpp"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vb {

class Material {
public:
    enum class Blend { Opaque, Alpha, Additive };
    enum class Cull { Back, Off };

    explicit Material(std::string shaderName = ShaderRegistry::kUnlit);
    std::shared_ptr<Material> clone() const;

    const std::string& shaderName() const { return shaderName_; }
    // Changes the shader; the property values stay (a shader reads those it
    // declares). The blend mode follows the new shader's default.
    void setShader(std::string name);
    // The registered source, or nullptr for a name nobody registered.
    const ShaderSource* shaderSource() const { return ShaderRegistry::find(shaderName_); }

    // --- Properties ---
    void setFloat(std::string_view name, float value);
    // The value set here, else the shader's default, else 0.
    float getFloat(std::string_view name) const;
    void setColor(std::string_view name, glm::vec4 value);
    // The value set here, else the shader's default, else (0, 0, 0, 0).
    glm::vec4 getColor(std::string_view name) const;
    void setTexture(std::string_view name, std::shared_ptr<Texture> texture);
    // The texture set here, or nullptr (the shader then samples white).
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    // Set here or declared by the shader.
    bool hasProperty(std::string_view name) const;

    // "_Color", the tint most shaders have.
    glm::vec4 color() const { return getColor("_Color"); }
    void setColor(glm::vec4 c) { setColor("_Color", c); }

    // Offset and tiling of "_MainTex": uv' = uv × tiling + offset.
    glm::vec2 textureOffset{0.f, 0.f};
    glm::vec2 textureScale{1.f, 1.f};

    Blend blend = Blend::Opaque;
    Cull cull = Cull::Back;
    bool transparent() const { return blend != Blend::Opaque; }

    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, glm::vec4, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

private:
    std::string shaderName_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, glm::vec4, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

} // namespace vb
