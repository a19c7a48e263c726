#pragma once
// VoxImporter: a .vox file's first model as a model record.
//
//   std::string error;
//   std::optional<Shape> shape = VoxImporter::importFile("car.vox", 16, error);
//   if (!shape) Log::error("{0}", error);
//
// Axes: the file is z up and right-handed (x right, y away from the viewer),
// the game is y up and left-handed (x right, z away from the camera). Both
// describe the same physical directions when our x = file x, our y = file z
// and our z = file y, so a model keeps its handedness (nothing is mirrored)
// and the side facing the editor's front camera (small file y) faces ours
// (small z). Empty space around the voxels is cropped away.

#include "game/model/Shape.hpp"
#include "game/model/VoxReader.hpp"

#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class VoxImporter {
public:
    // The model in our axes, cropped to its voxels; a voxel of colour index c
    // holds c - 1 (an index into rawPalette). nullopt with "SOURCE: reason"
    // when the model has no voxel.
    static std::optional<VoxelGrid> toGrid(const VoxReader::Model& model, std::string_view source,
                                           std::string& error);

    // The file's 255 colours: entry n is colour index n + 1.
    static std::vector<RGBAColor> rawPalette(const VoxReader::Scene& scene);

    // Reads the bytes, converts the first model and reduces its palette to
    // at most maxColors (1..63). The record's ShapeID and Name are empty and
    // its cameraData is the default; the caller names it (and `voxtool import`
    // moves the camera to fitDistance).
    static std::optional<Shape> import(std::span<const std::uint8_t> bytes, std::string_view source,
                                       int maxColors, std::string& error);
    static std::optional<Shape> importFile(const std::filesystem::path& path, int maxColors,
                                           std::string& error);

    // The camera distance at which a model of `size` voxels (x, y, z) fits the
    // colouring view however it is turned: its bounding sphere within the
    // narrower side of a 9:16 portrait screen at the scene's 16° vertical
    // field of view, rounded up to a multiple of 10 and kept within the
    // distances the colouring camera enters at (kMinDistance..kMaxDistance).
    // A model of about 12 × 21 × 12, the size of the shipped ones, gets 180.
    static int fitDistance(glm::ivec3 size);
    // The same fit before rounding and clamping.
    static double sphereFitDistance(glm::ivec3 size);
    // The colouring camera's entry range: its near spring-back limit and its
    // largest entry distance; the scene clamps a record's distance into it.
    static constexpr int kMinDistance = 60;
    static constexpr int kMaxDistance = 250;

private:
    static std::optional<Shape> fromScene(const VoxReader::Scene& scene, std::string_view source,
                                          int maxColors, std::string& error);
};

} // namespace vb
