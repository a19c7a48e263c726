#pragma once
// GlTestWindow: the base of the render tests that need a GPU. Each test suite
// gets a small hidden window with an OpenGL context and a Renderer; without a
// display (SDL cannot start video) the tests skip, naming the reason.
// tests/e2e/test_render.py runs every suite named RenderGL* under Xvfb, where
// they must run.
//
//   class RenderGLThing : public GlTestWindow {};
//   TEST_F(RenderGLThing, Draws) { renderer().renderToTexture(scene, *cam, *target); ... }

#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vb {

class GlTestWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        window() = Window::open({.width = 64, .height = 64, .title = "render tests", .hidden = true}, error);
        if (window())
            renderer() = std::make_unique<Renderer>();
        else
            skipReason() = error;
    }
    static void TearDownTestSuite() {
        renderer().reset(); // before its context
        window().reset();
    }
    void SetUp() override {
        if (!window()) GTEST_SKIP() << "no GL window: " << skipReason();
    }

    static std::unique_ptr<Window>& window() {
        static std::unique_ptr<Window> w;
        return w;
    }
    static Renderer& rendererRef() { return *renderer(); }
    static std::unique_ptr<Renderer>& renderer() {
        static std::unique_ptr<Renderer> r;
        return r;
    }
    static std::string& skipReason() {
        static std::string s;
        return s;
    }
};

} // namespace vb
