#pragma once
// Shader: one linked GLSL program. The bodies are written once in the subset
// shared by GLSL 3.30 core and GLSL ES 3.00 (layout locations on inputs and
// outputs, `in`/`out`, texture(), precision qualifiers); the version line is
// chosen at run time for the context at hand.
//
//   auto s = Shader::compile("Voxbloom/Unlit", vertexBody, fragmentBody, GlDevice::versionLine());
//   if (!s) return;                           // the error log names the shader and the stage
//   s->use();
//   s->set("_Color", color);                  // on the program in use
//
// A program that does not compile or link is an error log line with the
// shader's name and the driver's log; compile() then gives nullptr and the
// caller draws with a fallback or not at all.

#include "engine/render/GlDevice.hpp"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vb {

class Shader {
public:
    // Compiles and links a program; nullptr (with an error naming the shader,
    // the stage and the log) when the driver refuses it. A context must be current.
    static std::unique_ptr<Shader> compile(std::string name, std::string_view vertexBody,
                                           std::string_view fragmentBody, std::string_view versionLine);

    // The full text of one stage: the version line, default precisions, then
    // the body with its line numbers starting at 1 (so driver logs point into it).
    static std::string composeSource(std::string_view versionLine, std::string_view body);

    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& name() const { return name_; }
    unsigned program() const { return program_.id; }
    void use() const;
    // No program in use.
    static void useNone();
    // The location of a uniform, -1 when the program has none of that name
    // (setting -1 is a no-op in GL). Cached per name.
    int uniform(std::string_view name) const;

    // Sets a uniform of this program, which must be in use; a name the
    // program does not have is ignored. Samplers take their texture unit.
    void set(std::string_view name, int value) const;
    void set(std::string_view name, float value) const;
    void set(std::string_view name, glm::vec2 value) const;
    void set(std::string_view name, const glm::vec4& value) const;

private:
    Shader() = default;
    std::string name_;
    GlHandle program_;
    mutable std::unordered_map<std::string, int> locations_;
};

} // namespace vb
