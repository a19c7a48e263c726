/*
 * Turns a parsed .vox scene into a Shape: both import entry points read through VoxReader and meet
 * in fromScene, which crops the first model into a grid, reduces the colours and builds the
 * record. Grid values and raw palette entries share one numbering, colour index minus 1, and must
 * change together. The fit functions stand apart and work from a size alone.
 */
#include "game/model/VoxImporter.hpp"

#include "game/model/PaletteReducer.hpp"
#include "game/model/ShapeMaker.hpp"

#include <fmt/format.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

std::optional<VoxelGrid> VoxImporter::toGrid(const VoxReader::Model& model, std::string_view source,
                                             std::string& error) {
    if (model.voxels.empty()) {
        error = fmt::format("{}: the first model has no voxels", source);
        return std::nullopt;
    }
    // Starts inverted so that the first voxel sets both bounds; coordinates are bytes, so 0 to 255
    // covers them. File x values 5 and 6 give lo 5, hi 6 and a side of 2.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (const auto& v : model.voxels) {
        const int c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    // Our (x, y, z) = the file's (x, z, y); VoxelGrid takes its sides as x, z, y.
    VoxelGrid grid(hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1);
    // Index 0 would wrap to 255 here; VoxReader refuses such voxels.
    for (const auto& v : model.voxels)
        grid.set(v.x - lo[0], v.y - lo[1], v.z - lo[2], static_cast<std::uint8_t>(v.colorIndex - 1));
    return grid;
}

int VoxImporter::fitDistance(glm::ivec3 size) {
    // For 12 x 21 x 12 the sphere fit is about 171.3, which rounds up to 180.
    const double fit = std::ceil(sphereFitDistance(size) / 10.0) * 10.0;
    return static_cast<int>(std::clamp(fit, double(kMinDistance), double(kMaxDistance)));
}

double VoxImporter::sphereFitDistance(glm::ivec3 size) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kHalfFovY = 8.0 * kPi / 180.0; // the colouring camera's 16°
    constexpr double kPortrait = 9.0 / 16.0;
    const double halfFovX = std::atan(std::tan(kHalfFovY) * kPortrait);
    const glm::dvec3 s(std::max(size.x, 1), std::max(size.y, 1), std::max(size.z, 1));
    const double radius = glm::length(s) * 0.5;
    // Sine, not tangent: the view's edge touches the sphere's side, nearer than its centre plane.
    return radius / std::sin(halfFovX);
}

std::vector<RGBAColor> VoxImporter::rawPalette(const VoxReader::Scene& scene) {
    std::vector<RGBAColor> out;
    out.reserve(255);
    for (std::size_t i = 1; i < 256; ++i) {
        const VoxColor c = scene.palette[i];
        out.push_back(RGBAColor{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                                static_cast<float>(c.a)});
    }
    return out;
}

std::optional<Shape> VoxImporter::fromScene(const VoxReader::Scene& scene, std::string_view source,
                                            int maxColors, std::string& error) {
    std::optional<VoxelGrid> grid = toGrid(scene.models.front(), source, error);
    if (!grid) return std::nullopt;
    // The front() above relies on VoxReader returning a scene only when it holds a model.
    const std::vector<RGBAColor> palette = rawPalette(scene);
    const PaletteReducer::Result reduced = PaletteReducer(maxColors).reduce(*grid, palette);
    // Rewrites the grid to the reduced palette's numbering, so it must run before the grid is
    // moved into the shape.
    PaletteReducer::apply(*grid, reduced);
    return ShapeMaker::make("", "", std::move(*grid), reduced.palette, CameraData{});
}

std::optional<Shape> VoxImporter::import(std::span<const std::uint8_t> bytes, std::string_view source,
                                         int maxColors, std::string& error) {
    const std::optional<VoxReader::Scene> scene = VoxReader::parse(bytes, source, error);
    if (!scene) return std::nullopt;
    return fromScene(*scene, source, maxColors, error);
}

std::optional<Shape> VoxImporter::importFile(const std::filesystem::path& path, int maxColors,
                                             std::string& error) {
    const std::optional<VoxReader::Scene> scene = VoxReader::readFile(path, error);
    if (!scene) return std::nullopt;
    return fromScene(*scene, path.string(), maxColors, error);
}

} // namespace vb
