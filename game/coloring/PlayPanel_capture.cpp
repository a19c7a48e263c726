// PlayPanel: pictures of a finished model. The capture camera renders the
// model against black; the picture is cut to its content and saved coloured
// and grey, for the cards of the topic page.

#include "game/coloring/PlayPanel.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/routine/Awaitables.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/CameraData.hpp"
#include "game/model/Shape.hpp"

#include <cstring>
#include <system_error>

namespace vb {

namespace {

// Rows bottom first, as the scans read them.
std::size_t at(int x, int y, int width) {
    // Widening each factor before multiplying keeps the offset out of int overflow. In a picture 6
    // wide, pixel (3, 2) starts at byte (2 * 6 + 3) * 4 = 60.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

bool counted(std::span<const std::uint8_t> px, std::size_t i) {
    // Alpha takes part in the test, so transparent black counts as content. Opaque black parts of
    // a model look like background and can be cropped away at its rim.
    return !(px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0 && px[i + 3] == 255);
}

std::vector<std::uint8_t> flipRows(std::span<const std::uint8_t> px, int width, int height) {
    std::vector<std::uint8_t> out(px.size());
    // Source row y lands in row height - 1 - y, so the same call turns either row order into the
    // other. px must hold height full rows.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[row * static_cast<std::size_t>(height - 1 - y)], &px[row * static_cast<std::size_t>(y)], row);
    return out;
}

// A picture name becomes a file name and nothing else.
bool plainName(const std::string& name) {
    // A lone "." needs its own test because the search for ".." misses it. That search also
    // refuses names such as "a..b".
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool writeInto(const std::filesystem::path& folder, const std::string& name, int w, int h,
               const std::vector<std::uint8_t>& topFirst, std::vector<std::filesystem::path>& written) {
    std::error_code ec;
    // With the error_code overload a failure comes back in ec instead of being thrown, and a
    // folder that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        Log::error("cannot make the picture folder {0}: {1}", folder.string(), ec.message());
        return false;
    }
    const std::filesystem::path file = folder / (name + ".png");
    std::string error;
    if (!RenderTexture::writePng(file, w, h, topFirst, error)) {
        Log::error("cannot write the picture {0}: {1}", file.string(), error);
        return false;
    }
    // The path is recorded after the write has succeeded, so the list holds no file that failed.
    written.push_back(file);
    return true;
}

} // namespace

// Scans whole columns from the left and stops at the first with content. The fallback 0 pairs with
// width - 1 in getMaxX, so an all-black picture is kept whole and the crop is never empty.
int PlayPanel::getMinX(std::span<const std::uint8_t> pixels, int width, int height) {
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (counted(pixels, at(x, y, width))) return x;
    return 0;
}

int PlayPanel::getMaxX(std::span<const std::uint8_t> pixels, int width, int height) {
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if (counted(pixels, at(x, y, width))) return x;
    return width - 1;
}

// Rows are bottom first, so the smallest y is the lowest content row of the picture.
int PlayPanel::getMinY(std::span<const std::uint8_t> pixels, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (counted(pixels, at(x, y, width))) return y;
    return 0;
}

int PlayPanel::getMaxY(std::span<const std::uint8_t> pixels, int width, int height) {
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            if (counted(pixels, at(x, y, width))) return y;
    return height - 1;
}

std::vector<std::uint8_t> PlayPanel::greyCopy(std::span<const std::uint8_t> rgba) {
    std::vector<std::uint8_t> out(rgba.begin(), rgba.end());
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        if (out[i] == 255 && out[i + 1] == 255 && out[i + 2] == 255 && out[i + 3] == 255) continue;
        // For (200, 100, 50) this gives 60 + 59 + 5.5 = 124.5; adding 0.5 before the cast
        // truncates rounds it to 125.
        const float v = 0.3f * out[i] + 0.59f * out[i + 1] + 0.11f * out[i + 2];
        const auto g = static_cast<std::uint8_t>(std::min(255.f, v + 0.5f));
        out[i] = out[i + 1] = out[i + 2] = g;
        out[i + 3] = 255;
    }
    return out;
}

Routine PlayPanel::FinishedCaptureScreen(std::string imgName) {
    // Cleared before any check, so a refused or failed capture doesn't leave the previous one's
    // paths behind.
    lastCapture_.clear();
    if (!plainName(imgName)) {
        Log::error("the picture name \"{0}\" is not a plain file name; nothing is saved", imgName);
        co_return;
    }
    Camera* camera = cam.get();
    PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    const Shape* shape = game ? game->record() : nullptr;
    // shape is null when there is no game, so this check also covers the later use of game.
    if (!camera || !shape) {
        Log::error("no model or capture camera: the pictures of \"{0}\" are not made", imgName);
        co_return;
    }
    const CameraData view = shape->cameraData ? *shape->cameraData : CameraData{};
    Transform* eye = camera->transform();
    // The rotation must be set first, as the position is computed from it. The camera backs off
    // along its own view axis: unrotated, with distance 10 and middle point (2, 3, 4), it stands
    // at (2, 3, -6).
    eye->setEulerAngles({view.rx, view.ry, 0.f});
    eye->setPosition(eye->rotation() * glm::vec3(0.f, 0.f, -static_cast<float>(view.distance)) +
                     game->modelMiddlePoint());
    co_await endOfFrame();

    Renderer* renderer = Renderer::current();
    if (!renderer) {
        Log::error("there is no renderer (headless): the pictures of \"{0}\" are not made", imgName);
        co_return;
    }
    std::string error;
    std::unique_ptr<RenderTexture> target = RenderTexture::create(captureSize, captureSize, error);
    if (!target) {
        Log::error("cannot make the capture target: {0}", error);
        co_return;
    }
    const glm::vec4 keep = camera->backgroundColor;
    camera->backgroundColor = {0.f, 0.f, 0.f, 1.f}; // the crop takes opaque black for background
    renderer->renderToTexture(Runtime::current().scene, *camera, *target);
    // The scene camera keeps its own background; without this it would stay black after the
    // capture.
    camera->backgroundColor = keep;
    const int w = captureSize, h = captureSize;
    const std::vector<std::uint8_t> pixels = flipRows(target->readPixels(), w, h);

    const int minX = getMinX(pixels, w, h), maxX = getMaxX(pixels, w, h);
    const int minY = getMinY(pixels, w, h), maxY = getMaxY(pixels, w, h);
    // Both bounds are inclusive, hence the + 1: minX = maxX = 3 is one column wide.
    const int cw = maxX - minX + 1, ch = maxY - minY + 1;
    // The content's rectangle, top row first for the PNG.
    std::vector<std::uint8_t> cropped(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch) * 4);
    // Output row 0 is read from maxY and later rows step down to minY, which turns the
    // bottom-first pixels round for the PNG.
    for (int row = 0; row < ch; ++row)
        std::memcpy(&cropped[static_cast<std::size_t>(row) * static_cast<std::size_t>(cw) * 4],
                    &pixels[at(minX, maxY - row, w)], static_cast<std::size_t>(cw) * 4);

    const std::filesystem::path data = Paths::current().data;
    // The grey picture is tried after the coloured one is written, so a failure here ends the
    // capture with lastCapture_ empty.
    if (!writeInto(data / "Topic-Colored", imgName, cw, ch, cropped, lastCapture_)) co_return;
    writeInto(data / "Topic-Gray", imgName, cw, ch, greyCopy(cropped), lastCapture_);
}

} // namespace vb
