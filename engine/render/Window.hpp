#pragma once
// Window: the SDL window with its OpenGL 3.3 core context (shaders stay GLES 3
// compatible), portrait 540 × 960 by default, resizable and high-DPI aware.
// It turns SDL's mouse, touch and wheel events into the engine's pointer
// events, in drawable pixels with the origin at the bottom left.

#include "engine/input/Input.hpp"

#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace vb {

class Window {
public:
    struct Options {
        int width = 540;
        int height = 960;
        std::string title = "Voxbloom";
        // Not shown on screen (GL tests, benchmarks, offscreen rendering).
        bool hidden = false;
    };

    // Nullptr with `error` filled when there is no display or no GL 3.3.
    static std::unique_ptr<Window> open(const Options& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Moves pending SDL events into `input`; false once the window was closed.
    bool pollEvents(Input& input);
    void clear(glm::vec4 color);
    void present();

    // Writes the frame last drawn (the back buffer, before present) as PNG.
    bool savePng(const std::string& file, std::string& error) const;

    glm::ivec2 drawableSize() const;
    // Resizes the window as a player dragging its border would (screen
    // coordinates); the drawable follows.
    void setSize(int width, int height);
    // The UI scale for the 1080 × 1920 reference screen.
    float canvasScale() const;

private:
    Window() = default;
    glm::vec2 toScreen(int x, int y) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool rightDown_ = false;
};

} // namespace vb
