/*
 * Turns a version line and two GLSL bodies into a linked GL program, then binds it and sets its
 * uniforms. compile() sends each body through composeSource() and compileStage(), links the two
 * stages and returns a Shader only if every step succeeded. The set() overloads look up their
 * location through uniform(), which fills a per-object cache, and write to whichever program is
 * bound, so use() has to come first.
 */
#include "engine/render/Shader.hpp"

#include "engine/core/Log.hpp"

#include <epoxy/gl.h>

#include <vector>

namespace vb {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length, so 1 means an empty log just as 0 means none.
    if (length <= 1) return "(no log)";
    std::vector<char> text(static_cast<std::size_t>(length));
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string s(text.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\0'))
        s.pop_back();
    return s;
}

GLuint compileStage(const std::string& name, GLenum stage, const std::string& source) {
    const GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::error("shader {}: the {} stage does not compile: {}", name,
                   stage == GL_VERTEX_SHADER ? "vertex" : "fragment", infoLog(s, false));
        // A failed stage is deleted here, so callers have nothing to release when they get 0.
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

std::string Shader::composeSource(std::string_view versionLine, std::string_view body) {
    std::string s(versionLine);
    // The version directive needs a line of its own ahead of the precision statements. Testing for
    // empty first keeps back() off an empty string.
    if (s.empty() || s.back() != '\n') s += '\n';
    // Desktop GLSL accepts and ignores precision qualifiers; GLSL ES needs a
    // default float precision in fragment shaders. highp everywhere keeps the
    // grow and burst timings exact on phones too.
    s += "precision highp float;\nprecision highp int;\n#line 1\n";
    s += body;
    return s;
}

std::unique_ptr<Shader> Shader::compile(std::string name, std::string_view vertexBody,
                                        std::string_view fragmentBody, std::string_view versionLine) {
    const GLuint vs = compileStage(name, GL_VERTEX_SHADER, composeSource(versionLine, vertexBody));
    const GLuint fs =
        vs ? compileStage(name, GL_FRAGMENT_SHADER, composeSource(versionLine, fragmentBody)) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return nullptr;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL puts off deleting a shader while it is attached, so both are detached first. The linked
    // program no longer needs them, whether or not linking succeeded.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log::error("shader {}: the program does not link: {}", name, infoLog(p, true));
        glDeleteProgram(p);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<Shader> shader(new Shader());
    shader->name_ = std::move(name);
    // The id is kept with the device generation it was created in, and the destructor passes both
    // on.
    shader->program_ = {p, GlDevice::generation()};
    return shader;
}

Shader::~Shader() {
    GlDevice::deleteProgram(program_);
}

void Shader::use() const {
    glUseProgram(program_.id);
}

void Shader::useNone() {
    glUseProgram(0);
}

void Shader::set(std::string_view name, int value) const {
    glUniform1i(uniform(name), value);
}

void Shader::set(std::string_view name, float value) const {
    glUniform1f(uniform(name), value);
}

void Shader::set(std::string_view name, glm::vec2 value) const {
    glUniform2f(uniform(name), value.x, value.y);
}

void Shader::set(std::string_view name, const glm::vec4& value) const {
    glUniform4f(uniform(name), value.x, value.y, value.z, value.w);
}

int Shader::uniform(std::string_view name) const {
    auto it = locations_.find(std::string(name));
    if (it != locations_.end()) return it->second;
    // The view need not be null-terminated, but GL needs a C string.
    const std::string key(name);
    const int loc = glGetUniformLocation(program_.id, key.c_str());
    // A missing name is cached as -1 too, so it costs one GL query, not one per call. Entries stay
    // valid because the program is linked only once.
    locations_.emplace(key, loc);
    return loc;
}

} // namespace vb
