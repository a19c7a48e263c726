/*
 * Builds .vox bytes from the inside out: a chunk is finished as its own byte vector before its
 * parent takes it in, so the size fields come from vector lengths. write gathers the model and
 * palette chunks, and file wraps them in MAIN behind the header. Values are not checked against
 * the format, which is what lets tests produce broken files.
 */
#include "game/model/VoxWriter.hpp"

namespace vb {

void VoxWriter::appendInt(Bytes& out, std::int32_t v) {
    // The unsigned form keeps the bits, so -1 is written as four 0xFF bytes and 150 as 96 00 00 00
    // in hex.
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(u >> shift));
}

VoxWriter::Bytes VoxWriter::chunk(std::string_view id, const Bytes& content, const Bytes& children) {
    Bytes out;
    // An id longer than 4 characters is cut, so the header keeps its length.
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '));
    appendInt(out, static_cast<std::int32_t>(content.size()));
    appendInt(out, static_cast<std::int32_t>(children.size()));
    out.insert(out.end(), content.begin(), content.end());
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

VoxWriter::Bytes VoxWriter::sizeChunk(int x, int y, int z) {
    Bytes content;
    appendInt(content, x);
    appendInt(content, y);
    appendInt(content, z);
    return chunk("SIZE", content);
}

VoxWriter::Bytes VoxWriter::xyziChunk(std::span<const VoxReader::Voxel> voxels) {
    Bytes content;
    appendInt(content, static_cast<std::int32_t>(voxels.size()));
    for (const auto& v : voxels)
        content.insert(content.end(), {v.x, v.y, v.z, v.colorIndex});
    return chunk("XYZI", content);
}

VoxWriter::Bytes VoxWriter::rgbaChunk(const std::array<VoxColor, 256>& palette) {
    Bytes content;
    // Index i lands at file position i - 1. The last position has no palette entry, and
    // palette[256] would be out of bounds, so zeros go there.
    for (std::size_t i = 1; i <= 256; ++i) {
        const VoxColor c = i < 256 ? palette[i] : VoxColor{};
        content.insert(content.end(), {c.r, c.g, c.b, c.a});
    }
    return chunk("RGBA", content);
}

VoxWriter::Bytes VoxWriter::file(const Bytes& mainChildren, int version) {
    Bytes out{'V', 'O', 'X', ' '};
    appendInt(out, version);
    const Bytes main = chunk("MAIN", {}, mainChildren);
    out.insert(out.end(), main.begin(), main.end());
    return out;
}

VoxWriter::Bytes VoxWriter::write(const VoxReader::Scene& scene) {
    Bytes children;
    auto append = [&](const Bytes& b) { children.insert(children.end(), b.begin(), b.end()); };
    if (scene.models.size() > 1) {
        Bytes count;
        appendInt(count, static_cast<std::int32_t>(scene.models.size()));
        append(chunk("PACK", count));
    }
    for (const auto& m : scene.models) {
        append(sizeChunk(m.sizeX, m.sizeY, m.sizeZ));
        append(xyziChunk(m.voxels));
    }
    if (scene.hasPalette) append(rgbaChunk(scene.palette));
    // A Scene built in code has version 0 unless it is set.
    return file(children, scene.version == 0 ? 150 : scene.version);
}

} // namespace vb
