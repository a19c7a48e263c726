/*
 * Follows a GLSL body from source text to linked program: the lines put in front of it, the
 * compile through the renderer and again as GLSL ES 3.00, and the failures, which give null and an
 * error in the log. The first test works on strings alone; the others use a fixture derived from
 * GlTestWindow and capture the log, so that errors can be counted and searched.
 */
#include "engine/core/Log.hpp"
#include "engine/render/GlTestWindow.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/ShaderRegistry.hpp"

#include <gtest/gtest.h>

using namespace vb;

namespace {

TEST(Shader, SourcesStartWithTheChosenVersionAndDefaultPrecisions) {
    const std::string s = Shader::composeSource("#version 300 es", "void main() {}\n");
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(s.rfind("#version 300 es\n", 0), 0u) << "the version line must come first";
    EXPECT_NE(s.find("precision highp float;"), std::string::npos) << "GLES fragment shaders need one";
    EXPECT_NE(s.find("#line 1\nvoid main() {}"), std::string::npos)
        << "driver logs count lines from the body";
    EXPECT_EQ(GlDevice::versionLineFor("OpenGL ES 3.2 Mesa 22.3.6"), "#version 300 es");
    EXPECT_EQ(GlDevice::versionLineFor("4.5 (Core Profile) Mesa 22.3.6"), "#version 330 core");
}

class RenderGLShaders : public GlTestWindow {};

TEST_F(RenderGLShaders, EveryBuiltInCompilesForThisContextAndAsGles3) {
    Log::Capture log;
    const std::string builtIn = "Voxbloom/";
    for (const std::string& name : ShaderRegistry::names()) {
        // The registry is shared by the whole process, and the last test adds a source to it that
        // cannot compile; the prefix keeps such names out of the loop.
        if (name.rfind(builtIn, 0) != 0) continue;
        EXPECT_NE(rendererRef().shader(name), nullptr) << name;
    }
    // Desktop drivers with the ES 3 compatibility extension compile GLSL ES
    // 3.00 too: the same bodies must pass, so the shaders ship to phones as they are.
    if (!GlDevice::isGles()) {
        ASSERT_TRUE(GlDevice::hasExtension("GL_ARB_ES3_compatibility"))
            << "cannot check the GLES 3 subset here";
        for (const std::string& name : ShaderRegistry::names()) {
            if (name.rfind(builtIn, 0) != 0) continue;
            const ShaderSource* s = ShaderRegistry::find(name);
            // Compiled directly, since this call takes the version line as an argument.
            EXPECT_NE(Shader::compile(name, s->vertex, s->fragment, "#version 300 es"), nullptr) << name;
        }
    }
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(RenderGLShaders, BrokenShadersAreLoggedWithTheirNameAndTheDriversWords) {
    Log::Capture log;
    // Reads vX as a vec4. The second vertex stage below writes it as a vec3, so both stages
    // compile and only the link can fail.
    const char* fragment = "layout(location = 0) out vec4 c;\nin vec4 vX;\nvoid main() { c = vX; }\n";
    EXPECT_EQ(Shader::compile("Test/Broken", "void main() { gl_Position = vec4(notDeclared); }", fragment,
                              GlDevice::versionLine()),
              nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "shader Test/Broken: the vertex stage does not compile"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "notDeclared")) << "the driver's log is in the line";
    log.clear();
    // Stages that compile alone but do not fit together.
    EXPECT_EQ(Shader::compile("Test/Mismatch",
                              "out vec3 vX;\nvoid main() { vX = vec3(1.0); gl_Position = vec4(0.0); }",
                              fragment, GlDevice::versionLine()),
              nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "shader Test/Mismatch: the program does not link"));

    // The registry keeps a broken source from being compiled again every frame.
    log.clear();
    ShaderRegistry::add({"Test/BrokenRegistered", "void main() { nope; }", fragment, {}});
    EXPECT_EQ(rendererRef().shader("Test/BrokenRegistered"), nullptr);
    EXPECT_EQ(rendererRef().shader("Test/BrokenRegistered"), nullptr);
    // Two requests but one error: the second null comes from the remembered failure, where a new
    // compile would have logged again.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_EQ(rendererRef().shader("Nobody/Wrote"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "no shader named \"Nobody/Wrote\""));
}

} // namespace
