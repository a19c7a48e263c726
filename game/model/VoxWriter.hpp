#pragma once
// VoxWriter: writes .vox bytes, chunk by chunk or a whole scene at once. The
// importer's tests and the fuzz seeds are built with it, including files that
// are broken on purpose (a chunk is just an id and the bytes given to it).
//
//   VoxReader::Scene scene;
//   scene.models.push_back({2, 1, 1, {{0, 0, 0, 1}, {1, 0, 0, 2}}});
//   std::vector<std::uint8_t> bytes = VoxWriter::write(scene);
//
//   auto lying = VoxWriter::file(VoxWriter::chunk("SIZE", {1, 0, 0}));   // SIZE too short

#include "game/model/VoxReader.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vb {

class VoxWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Appends v as 4 little-endian bytes.
    static void appendInt(Bytes& out, std::int32_t v);

    // One chunk: the 4-char id (padded with spaces), the sizes, content, children.
    static Bytes chunk(std::string_view id, const Bytes& content, const Bytes& children = {});
    static Bytes sizeChunk(int x, int y, int z);
    static Bytes xyziChunk(std::span<const VoxReader::Voxel> voxels);
    // Colour indices 1..255 in file order, then the unused 256th entry.
    static Bytes rgbaChunk(const std::array<VoxColor, 256>& palette);

    // The header and a MAIN chunk holding mainChildren.
    static Bytes file(const Bytes& mainChildren, int version = 150);

    // A whole file: a PACK chunk when there are several models, every model's
    // SIZE and XYZI, and the RGBA chunk when scene.hasPalette.
    static Bytes write(const VoxReader::Scene& scene);
};

} // namespace vb
