/*
 * Renders a model in a temporary scene and returns the picture cropped to the model, in colour and
 * grey. The voxel grid is first copied into an occupancy shape, which the shading of each cube
 * then reads, and the cubes go into one batch. A camera placed from the model's view data draws
 * them into a square texture. The pixels are read back, scanned for the model's extent and copied
 * out row by row.
 */
#include "game/coloring/ModelPortrait.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/VoxelBatch.hpp"
#include "game/coloring/ColoringLight.hpp"
#include "game/coloring/PaintedShape.hpp"
#include "game/coloring/PlayPanel.hpp"
#include "game/coloring/VertexAOUtils.hpp"
#include "game/model/Shape.hpp"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cstring>

namespace vb {

namespace {

// `i` is the byte index of a pixel's red value. Only exact opaque black is ground, so a pixel
// differing in a single channel value counts as model.
bool ground(const std::vector<std::uint8_t>& px, std::size_t i) {
    return px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0 && px[i + 3] == 255;
}

} // namespace

// Every failure returns nothing; the checks made here write `error` themselves, and a failed
// texture leaves that to `RenderTexture::create`.
std::optional<ModelPortrait::Shots> ModelPortrait::take(const Shape& shape, int side, std::string& error) {
    Renderer* renderer = Renderer::current();
    if (!renderer) {
        error = "there is no renderer (headless): no pictures of the model";
        return std::nullopt;
    }
    const VoxelGrid& grid = shape.Points;
    if (grid.countFilled() == 0) {
        error = "the model has no voxel";
        return std::nullopt;
    }
    // A local scene, so its objects last only for this call.
    Scene scene;
    GameObject* tilt = scene.createObject("tilt");
    GameObject* cells = scene.createObject("cells", tilt);
    auto* batch = cells->addComponent<VoxelBatch>();
    ColoringLight::add(scene, tilt);

    // Every voxel a grown cube, shaded by its neighbours as a finished model
    // is in the colouring scene.
    ShapeSize size = shape.Size;
    // The grid's own extent replaces the recorded size, so every index of the loops below fits the
    // occupancy shape.
    size.x = grid.sizeX();
    size.y = grid.sizeY();
    size.z = grid.sizeZ();
    // This must be complete before any cube is added, because a cube's shading looks at neighbours
    // on all sides, including those later in the loop. The grid takes (x, z, y) but this shape
    // takes (x, y, z).
    PaintedShape filled(size);
    std::uint32_t n = 0;
    for (int x = 0; x < grid.sizeX(); ++x)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int y = 0; y < grid.sizeY(); ++y)
                if (grid.at(x, z, y) != VoxelGrid::kEmpty) filled.set(x, y, z, n++);
    // Centres the model in x and z but leaves its bottom layer at height 0: a grid 4 wide gets x
    // positions -2 to 1.
    const glm::vec3 offset(grid.sizeX() / 2.f, 0.f, grid.sizeZ() / 2.f);
    batch->reserve(n);
    for (int x = 0; x < grid.sizeX(); ++x)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int y = 0; y < grid.sizeY(); ++y) {
                const std::uint8_t v = grid.at(x, z, y);
                // A voxel whose number has no palette entry is not drawn, though it still shades
                // its neighbours through `filled`. `n` counts it too, so the reservation is an
                // upper bound.
                if (v == VoxelGrid::kEmpty || v >= shape.Palette.size()) continue;
                VoxelBatch::Cell c;
                c.grid = {x, y, z};
                c.position = glm::vec3(c.grid) - offset;
                c.color = shape.Palette[v].toDisplay();
                c.cube = true;
                c.ao = VertexAOUtils::aoCodesAt(filled, c.grid);
                batch->add(c);
            }

    // The capture's view: the camera data's angles, at its distance from the
    // middle of the model.
    const CameraData view = shape.cameraData ? *shape.cameraData : CameraData{};
    GameObject* eye = scene.createObject("portrait camera");
    auto* camera = eye->addComponent<Camera>();
    camera->fieldOfView = ColoringLight::kFieldOfView;
    camera->backgroundColor = {0.f, 0.f, 0.f, 1.f}; // the crop takes opaque black for background
    camera->setPixelSize({static_cast<float>(side), static_cast<float>(side)});
    Transform* t = eye->transform();
    t->setEulerAngles({view.rx, view.ry, 0.f});
    const glm::vec3 middle(0.f, grid.sizeY() / 2.f, 0.f);
    // Backing away along the camera's own turned axis keeps the middle of the model in the centre
    // of the view at any angle. With zero angles, distance 120 and 4 layers, the camera stands at
    // (0, 2, -120).
    t->setPosition(t->rotation() * glm::vec3(0.f, 0.f, -static_cast<float>(view.distance)) + middle);

    std::unique_ptr<RenderTexture> target = RenderTexture::create(side, side, error);
    if (!target) return std::nullopt;
    renderer->renderToTexture(scene, *camera, *target);
    const std::vector<std::uint8_t> px = target->readPixels(); // rows top first

    // Reversed start values: the first model pixel sets all four, and `maxX` stays -1 if there is
    // none.
    int minX = side, minY = side, maxX = -1, maxY = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (!ground(px, (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) * 4)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Reached when no voxel had a palette entry, for example; without this exit the crop would get
    // a negative size.
    if (maxX < 0) {
        error = "the model drew no pixel";
        return std::nullopt;
    }
    Shots shots;
    Picture& c = shots.colour;
    // Both edges are inclusive, hence the + 1: columns 100 to 299 make a width of 200.
    c.width = maxX - minX + 1;
    c.height = maxY - minY + 1;
    c.rgba.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4);
    // Rows are copied singly because the strides differ: `side` pixels in the render, `c.width` in
    // the crop.
    for (int row = 0; row < c.height; ++row)
        std::memcpy(&c.rgba[static_cast<std::size_t>(row) * static_cast<std::size_t>(c.width) * 4],
                    &px[(static_cast<std::size_t>(minY + row) * static_cast<std::size_t>(side) + static_cast<std::size_t>(minX)) * 4],
                    static_cast<std::size_t>(c.width) * 4);
    // `c` refers to `shots.colour`, so the grey picture is made from the cropped pixels and
    // matches its size.
    shots.grey = Picture{c.width, c.height, PlayPanel::greyCopy(c.rgba)};
    return shots;
}

} // namespace vb
