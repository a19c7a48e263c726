#pragma once
// VoxelFrames: generated voxel models and the time of a frame that draws them,
// for the benchmarks (bench_frames here, and the scaling table). Header-only:
// every benchmark is one program.
//
//   Engine engine = Engine::forTests();
//   engine.openWindow({.width = 1280, .height = 720, .title = "bench"}, error);
//   const bench::VoxelModel m = bench::VoxelModel::generate(bench::Shape::HalfRandom, 300'000);
//   bench::FrameResult r = bench::measureFrames(*engine.renderer(), {1280, 720}, m, {});
//   fmt::print("{} ms\n", r.medianMs);
//
// Models, the same shapes as the scaling table's (bench_scale). Solid: a
// cube of about n voxels. Hollow: a cube's shell three voxels thick, about n
// voxels. Half-random: a box of about 2n positions, each filled at even odds
// (the engine's random numbers from seed 7, so every run draws the same
// model). Colours come in 8-voxel bands of six colours, like the regions of a
// real model (fromGrid takes a record's own); occlusion is the colouring
// scene's rule (open 1, one neighbour 0.87, two 0.82, both sides 0.63).
//
// Frames. The colouring view: the camera on −z at the model's camera distance
// (the import's fit, clamped to what the game enters at unless `wholeModel`),
// 16° field of view, the model tilted by the default 20° and turned by 330°.
// Every frame ends with glFinish, so its time is the GPU's work too.

#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "engine/render/VoxelLook.hpp"
#include "game/model/RGBAColor.hpp"
#include "game/model/VoxelGrid.hpp"
#include "game/model/VoxImporter.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vb::bench {

enum class Shape { Solid, Hollow, HalfRandom };

inline const char* shapeName(Shape s) {
    switch (s) {
    case Shape::Solid:
        return "solid";
    case Shape::Hollow:
        return "hollow";
    case Shape::HalfRandom:
        return "half-random";
    }
    return "?";
}

struct VoxelModel {
    glm::ivec3 size{0};
    std::vector<std::uint8_t> solid; // by index()
    std::vector<VoxelBatch::Cell> cells;

    std::size_t index(glm::ivec3 p) const {
        return (static_cast<std::size_t>(p.x) * static_cast<std::size_t>(size.z) + static_cast<std::size_t>(p.z)) *
                   static_cast<std::size_t>(size.y) +
               static_cast<std::size_t>(p.y);
    }
    bool at(glm::ivec3 p) const {
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < size.x && p.y < size.y && p.z < size.z && solid[index(p)];
    }

    // The occlusion factors of the colouring scene for the voxel at p.
    std::array<std::uint8_t, 24> occlusion(glm::ivec3 p) const {
        std::array<std::uint8_t, 24> ao{};
        for (int i = 0; i < 24; ++i) {
            const auto& a = VoxelCube::kAxes[static_cast<std::size_t>(i)];
            float f = 1.f;
            if (!at(p + a.n)) {
                f = VoxelLook::occlusion(at(p + a.n + a.s1), at(p + a.n + a.s2),
                                          at(p + a.n + a.s1 + a.s2));
            }
            ao[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f * 255.f + 0.5f);
        }
        return ao;
    }

    // Colours by position; empty: the bands below.
    std::vector<glm::vec4> colors; // by index()

    // Cells for every filled position (call once `solid` is complete): fully
    // coloured cubes, centred on the origin.
    void makeCells() {
        static constexpr std::array<glm::vec3, 6> kBands = {
            {{0.85f, 0.33f, 0.28f}, {0.95f, 0.75f, 0.3f}, {0.4f, 0.7f, 0.35f},
             {0.3f, 0.55f, 0.85f}, {0.6f, 0.4f, 0.75f}, {0.9f, 0.9f, 0.85f}}};
        cells.clear();
        const glm::vec3 offset = glm::vec3(size) * 0.5f;
        for (int x = 0; x < size.x; ++x)
            for (int z = 0; z < size.z; ++z)
                for (int y = 0; y < size.y; ++y) {
                    const glm::ivec3 p{x, y, z};
                    if (!solid[index(p)]) continue;
                    VoxelBatch::Cell c;
                    c.grid = p;
                    c.position = glm::vec3(p) - offset;
                    c.color = colors.empty()
                                  ? glm::vec4(kBands[static_cast<std::size_t>((x / 8 + y / 8 + z / 8) % 6)], 1.f)
                                  : colors[index(p)];
                    c.cube = true;
                    c.ao = occlusion(p);
                    cells.push_back(c);
                }
    }

    // A model record's grid ([x][z][y], kEmpty for none) in its palette's colours.
    static VoxelModel fromGrid(const VoxelGrid& grid, const std::vector<RGBAColor>& palette) {
        VoxelModel m;
        m.size = {grid.sizeX(), grid.sizeY(), grid.sizeZ()};
        const std::size_t n = static_cast<std::size_t>(m.size.x) * static_cast<std::size_t>(m.size.y) *
                              static_cast<std::size_t>(m.size.z);
        m.solid.assign(n, 0);
        m.colors.assign(n, glm::vec4(1.f));
        for (int x = 0; x < m.size.x; ++x)
            for (int z = 0; z < m.size.z; ++z)
                for (int y = 0; y < m.size.y; ++y) {
                    const std::uint8_t v = grid.at(x, z, y);
                    if (v == VoxelGrid::kEmpty) continue;
                    m.solid[m.index({x, y, z})] = 1;
                    if (v < palette.size()) {
                        const RGBAColor& c = palette[v];
                        m.colors[m.index({x, y, z})] = glm::vec4(c.r, c.g, c.b, 255.f) / 255.f;
                    }
                }
        m.makeCells();
        return m;
    }

    static VoxelModel generate(Shape shape, int voxels) {
        VoxelModel m;
        const double n = std::max(voxels, 8);
        int side = 2;
        switch (shape) {
        case Shape::Solid:
            side = static_cast<int>(std::lround(std::cbrt(n)));
            break;
        case Shape::Hollow: // s³ − (s − 6)³ voxels
            side = 1;
            while (side < 256 && (side <= 6 ? side * side * side
                                            : side * side * side - (side - 6) * (side - 6) * (side - 6)) < n)
                ++side;
            break;
        case Shape::HalfRandom:
            side = static_cast<int>(std::lround(std::cbrt(2.0 * n)));
            break;
        }
        side = std::max(side, 2);
        m.size = glm::ivec3(side);
        m.solid.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                       0);
        Random::seed(7);
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side; ++z)
                for (int y = 0; y < side; ++y) {
                    bool on = true;
                    if (shape == Shape::Hollow)
                        on = std::min({x, y, z, side - 1 - x, side - 1 - y, side - 1 - z}) < 3;
                    else if (shape == Shape::HalfRandom)
                        on = Random::intExclusive(0, 2) == 0;
                    m.solid[m.index({x, y, z})] = on ? 1 : 0;
                }
        m.makeCells();
        return m;
    }
};

struct FrameOptions {
    int frames = 15;
    // The view: the model tilted by −rx and turned by −ry (degrees).
    float rx = 20.f, ry = 330.f;
    // Read the last frame's pixels into FrameResult::pixels.
    bool keepPixels = false;
    // Camera at the model's full fit even past the distance the game enters at.
    bool wholeModel = false;
    // The batch's drawing savings (merged faces, chunk culling); off draws
    // every face that shows, in every chunk, as a plain batch did.
    bool savings = true;
    // With savings: whether hidden far chunks are left out (occlusion tests).
    bool occlusionTests = true;
    // Only one pixel is drawn (a scissor): the vertex work of the frame is
    // all there, the pixel work none. Where the time goes.
    bool onePixel = false;
};

struct FrameResult {
    double medianMs = 0;
    double firstMs = 0; // the first frame: builds and uploads every chunk
    std::int64_t triangles = 0;
    int drawCalls = 0;
    int chunks = 0;      // holding cells
    int drawnChunks = 0; // whose cubes the last frame drew
    int faces = 0, quads = 0;
    float distance = 0;
    std::vector<std::uint8_t> pixels; // RGBA rows, bottom first (keepPixels)
};

inline double frameMillis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Draws `model` fully coloured for options.frames frames (after the first,
// which builds everything) into the framebuffer of `size` pixels.
inline FrameResult measureFrames(Renderer& renderer, glm::ivec2 size, const VoxelModel& model,
                                 const FrameOptions& options) {
    FrameResult out;
    Scene scene;
    GameObject* camObj = scene.createObject("camera");
    auto* cam = camObj->addComponent<Camera>();
    cam->backgroundColor = {0.96f, 0.94f, 0.9f, 1.f};
    cam->fieldOfView = 16.f;
    out.distance = options.wholeModel ? static_cast<float>(VoxImporter::sphereFitDistance(model.size))
                                      : static_cast<float>(VoxImporter::fitDistance(model.size));
    cam->farClip = std::max(1000.f, out.distance * 2.f);
    camObj->transform()->setPosition({0, 0, -out.distance});
    GameObject* sun = scene.createObject("light");
    sun->transform()->setEulerAngles({50, -30, 0});
    sun->addComponent<Light>()->intensity = 0.6f;
    Light::ambient().setFlat(glm::vec4(0.55f));
    GameObject* pivot = scene.createObject("pivot");
    pivot->transform()->setEulerAngles({-options.rx, 0, 0});
    GameObject* shapes = scene.createObject("shapes", pivot);
    shapes->transform()->setLocalEulerAngles({0, -options.ry, 0});
    auto* batch = shapes->addComponent<VoxelBatch>();
    batch->setMergeFaces(options.savings);
    batch->cullChunks = options.savings;
    batch->occlusionTests = options.occlusionTests;
    batch->reserve(model.cells.size());
    batch->pinTime(100.0);
    for (const auto& c : model.cells)
        batch->add(c);
    auto frame = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (options.onePixel) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(size.x / 2, size.y / 2, 1, 1);
        }
        renderer.render(scene, size);
        glFinish();
        if (options.onePixel) glDisable(GL_SCISSOR_TEST);
        return frameMillis(std::chrono::steady_clock::now() - t0);
    };
    out.firstMs = frame();
    std::vector<double> times;
    for (int i = 0; i < options.frames; ++i)
        times.push_back(frame());
    out.medianMs = medianOf(times);
    out.triangles = renderer.lastPass().triangles;
    out.drawCalls = renderer.lastPass().drawCalls;
    out.chunks = batch->stats().chunks;
    out.drawnChunks = batch->stats().drawnChunks;
    out.faces = batch->stats().cubeFaces;
    out.quads = batch->stats().quads;
    if (options.keepPixels) {
        out.pixels.resize(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    }
    return out;
}

} // namespace vb::bench
