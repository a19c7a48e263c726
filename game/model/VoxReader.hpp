#pragma once
// VoxReader: reads a MagicaVoxel .vox file into its models and palette, without
// trusting a single byte of it.
//
//   std::string error;
//   std::optional<VoxReader::Scene> scene = VoxReader::readFile("chair.vox", error);
//   if (!scene) { Log::error("{0}", error); return; }
//   const VoxReader::Model& first = scene->models.front();
//   VoxColor c = scene->palette[first.voxels[0].colorIndex];
//
// The file is a tree of chunks (id, content size, children size). Every size is
// checked against the bytes that are really there before anything is read, so a
// truncated or lying file is an error naming the file and what is wrong, never
// a read past the end. Only the first model's voxels are kept (the importer uses
// that one); later models are checked and counted. Unknown chunks (materials,
// the scene graph, layers, notes) are skipped.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// One palette entry as the file stores it.
struct VoxColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const VoxColor&, const VoxColor&) = default;
};

class VoxReader {
public:
    // Largest .vox file read at all; the biggest real models are a few MB.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
    // A model side in the file's own coordinates; the format stores voxel
    // coordinates as bytes, and the game takes at most 256 a side.
    static constexpr int kMaxSide = 256;

    // A voxel in the file's coordinates (z up); colorIndex is 1..255.
    struct Voxel {
        std::uint8_t x = 0, y = 0, z = 0, colorIndex = 0;
    };

    struct Model {
        int sizeX = 0, sizeY = 0, sizeZ = 0;
        std::vector<Voxel> voxels;
    };

    struct Scene {
        std::vector<Model> models; // at most the first model
        int modelCount = 0;        // models in the file
        int version = 0;           // the header's version number (150, 200, ...)
        bool hasPalette = false;   // false: palette is the format's default
        // Indexed by colour index: entry 0 is unused, 1..255 are the colours.
        std::array<VoxColor, 256> palette{};
    };

    // Parses the bytes of a .vox file. source names the input in error texts.
    // nullopt with error = "SOURCE: reason" when the bytes are not a usable file.
    static std::optional<Scene> parse(std::span<const std::uint8_t> bytes, std::string_view source,
                                      std::string& error);

    // Reads and parses a file: a regular file of at most kMaxFileBytes, else
    // an error naming it (a folder, a FIFO, /dev/zero are never read).
    static std::optional<Scene> readFile(const std::filesystem::path& path, std::string& error);

    // The palette the format defines for files without an RGBA chunk, indexed
    // like Scene::palette.
    static const std::array<VoxColor, 256>& defaultPalette();
};

} // namespace vb
