/*
 * Opens an SDL window with an OpenGL context, feeds the player's input from it to the engine, and
 * shows or saves the drawn frame. Mouse, wheel and finger positions are turned into drawable
 * pixels with y growing upwards before they reach Input, so its readers need not know the device.
 * The left button, the right button's pair and real touches use separate pointer ids. A frame goes
 * through clear, the drawing, an optional savePng and then present, with the window's context
 * current.
 */
#include "engine/render/Window.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

namespace vb {

namespace {
// The right mouse button stands in for two fingers moving together.
constexpr int kRightFingerA = 10;
constexpr int kRightFingerB = 11;
constexpr float kRightSpread = 40.f;
// SDL finger ids are large numbers; ours start here.
constexpr int kTouchBase = 100;
} // namespace

std::unique_ptr<Window> Window::open(const Options& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = fmt::format("cannot start video: {}", SDL_GetError());
        return nullptr;
    }
    // Otherwise SDL would also report a touch as a mouse event, and one finger would act as two
    // pointers.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // SDL uses these attributes when it creates the window and the context, so they are set before
    // either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // From here on w owns whatever has been made, so an early return lets ~Window undo a
    // half-finished start.
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                      (o.hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!w->window_) {
        error = fmt::format("cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    // This also makes the context current, which the swap interval and glGetString below depend
    // on.
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = fmt::format("cannot create an OpenGL 3.3 context: {}", SDL_GetError());
        return nullptr;
    }
    // The frame loop paces itself at the target frame rate; vsync would fight it.
    SDL_GL_SetSwapInterval(0);
    Log::info("window {}x{}, OpenGL {}", o.width, o.height, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

// The context goes before its window; either can be null when open failed halfway. The last call
// balances SDL_InitSubSystem in open, which SDL counts.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

void Window::setSize(int width, int height) {
    SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
}

// The smaller ratio wins, so the whole reference screen fits: a 1080 × 960 drawable gives min(1,
// 0.5) = 0.5.
float Window::canvasScale() const {
    const glm::ivec2 s = drawableSize();
    return std::min(static_cast<float>(s.x) / 1080.f, static_cast<float>(s.y) / 1920.f);
}

// Scales window coordinates to drawable pixels and flips y. With a 540 × 960 window on a 1080 ×
// 1920 drawable, (100, 200) becomes (200, 1920 − 400) = (200, 1520).
glm::vec2 Window::toScreen(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::ivec2 d = drawableSize();
    const float sx = static_cast<float>(d.x) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(d.y) / static_cast<float>(std::max(wh, 1));
    return {static_cast<float>(x) * sx, static_cast<float>(d.y) - static_cast<float>(y) * sy};
}

// Drains the whole queue even after SDL_QUIT. Only the call that meets the quit event returns
// false, since `open` starts as true each time, so the caller must act on it at once.
bool Window::pollEvents(Input& input) {
    bool open = true;
    SDL_Event e;
    const glm::ivec2 d = drawableSize();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // the touch itself arrives as a finger
            const auto phase = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Phase::Down : PointerEvent::Phase::Up;
            const glm::vec2 p = toScreen(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT) {
                input.queue(PointerEvent{phase, 0, p});
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                rightDown_ = phase == PointerEvent::Phase::Down;
                // A click at (300, 500) puts the fingers at (260, 500) and (340, 500); they keep
                // that spacing while moving, so they pan and never pinch.
                input.queue(PointerEvent{phase, kRightFingerA, p - glm::vec2(kRightSpread, 0)});
                input.queue(PointerEvent{phase, kRightFingerB, p + glm::vec2(kRightSpread, 0)});
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 p = toScreen(e.motion.x, e.motion.y);
            // Hovering queues nothing: a move is sent only while a button is held.
            if (e.motion.state & SDL_BUTTON_LMASK) input.queue(PointerEvent{PointerEvent::Phase::Move, 0, p});
            if (rightDown_) {
                input.queue(PointerEvent{PointerEvent::Phase::Move, kRightFingerA, p - glm::vec2(kRightSpread, 0)});
                input.queue(PointerEvent{PointerEvent::Phase::Move, kRightFingerB, p + glm::vec2(kRightSpread, 0)});
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // The wheel position is read from the mouse state, in window coordinates like the
            // button events.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            input.queue(WheelEvent{toScreen(mx, my), e.wheel.preciseY});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const auto phase = e.type == SDL_FINGERDOWN ? PointerEvent::Phase::Down
                               : e.type == SDL_FINGERUP ? PointerEvent::Phase::Up
                                                        : PointerEvent::Phase::Move;
            // SDL gives finger positions as fractions of the window with y downwards: (0.25, 0.25)
            // on 1080 × 1920 becomes (270, 1440).
            const glm::vec2 p{e.tfinger.x * static_cast<float>(d.x), (1.f - e.tfinger.y) * static_cast<float>(d.y)};
            // Finger 2345 becomes pointer 100 + 345 = 445, clear of the mouse ids 0, 10 and 11.
            input.queue(PointerEvent{phase, kTouchBase + static_cast<int>(e.tfinger.fingerId % 1000), p});
            break;
        }
        case SDL_DROPFILE: {
            if (e.drop.file) {
                // SDL hands over ownership of the name, so it is queued first and then freed here.
                input.queueDroppedFile(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        }
        default: break;
        }
    }
    return open;
}

// The viewport is set again on each clear, so a resized window is drawn at its new size.
void Window::clear(glm::vec4 c) {
    const glm::ivec2 d = drawableSize();
    glViewport(0, 0, d.x, d.y);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Window::present() { SDL_GL_SwapWindow(window_); }

} // namespace vb

namespace vb {

bool Window::savePng(const std::string& file, std::string& error) const {
    const glm::ivec2 d = drawableSize();
    if (d.x <= 0 || d.y <= 0) {
        error = "the window has no size";
        return false;
    }
    std::vector<unsigned char> rgba(static_cast<std::size_t>(d.x) * static_cast<std::size_t>(d.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, d.x, d.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top; PNG rows top to bottom.
    const std::size_t row = static_cast<std::size_t>(d.x) * 4;
    std::vector<unsigned char> flipped(rgba.size());
    // With 960 rows, output row 0 is copied from GL row 959.
    for (int y = 0; y < d.y; ++y)
        std::copy_n(&rgba[static_cast<std::size_t>(d.y - 1 - y) * row], row, &flipped[static_cast<std::size_t>(y) * row]);
    // The surface only borrows the pixels, so `flipped` must live until SDL_FreeSurface, which
    // leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), d.x, d.y, 32, static_cast<int>(row),
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    // The result is kept so that the surface is freed whether or not the write worked.
    const int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = fmt::format("cannot write {}: {}", file, IMG_GetError());
        return false;
    }
    return true;
}

} // namespace vb
