#pragma once
// GlTestWindow: the base of the render tests that need a GPU. Each test suite
// gets a small hidden window with an OpenGL context and a Renderer; without a
// display (SDL cannot start video) the tests skip, naming the reason.
// tests/e2e/test_render.py runs every suite named RenderGL* under Xvfb, where
// they must run.
//
// The GL driver that the first window loads stays loaded for the rest of the
// test program. Closing the window would unload it, and allocations the
// driver never frees would then be reported by the leak checker as coming
// from an unknown module, which its suppressions (tests/lsan.supp) cannot name.
//
//   class RenderGLThing : public GlTestWindow {};
//   TEST_F(RenderGLThing, Draws) { renderer().renderToTexture(scene, *cam, *target); ... }

#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class GlTestWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<std::string> before = loadedObjects();
        std::string error;
        window() = Window::open({.width = 64, .height = 64, .title = "render tests", .hidden = true}, error);
        if (window())
            renderer() = std::make_unique<Renderer>();
        else
            skipReason() = error;
        for (const std::string& so : loadedObjects())
            if (std::find(before.begin(), before.end(), so) == before.end())
                dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD); // one more reference, never dropped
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
    static std::vector<std::string> loadedObjects() {
        std::vector<std::string> out;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                if (info->dlpi_name && info->dlpi_name[0])
                    static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
                return 0;
            },
            &out);
        return out;
    }
    static std::string& skipReason() {
        static std::string s;
        return s;
    }
};

} // namespace vb
