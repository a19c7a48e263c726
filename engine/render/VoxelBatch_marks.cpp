// VoxelBatch: the marks, a few cells called out over the picture. Their
// geometry is a handful of quads, so it is built on the CPU every frame they
// show and streamed: a wash over each marked cell while the pulse runs
// (depth-tested, pulled in front of the tile), then the rings of the
// outlined ones with the depth test off, so they show through the cubes.

#include "engine/render/VoxelBatch.hpp"

#include "engine/core/Transform.hpp"
#include "engine/render/GeometryBuffer.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/ShaderRegistry.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

namespace vb {

namespace {

struct MarkVertex {
    glm::vec3 position;
    std::uint8_t rgba[4];
};

const VertexLayout kMarkLayout{sizeof(MarkVertex),
                               {{0, 3, VertexAttribute::Type::Float, offsetof(MarkVertex, position)},
                                {2, 4, VertexAttribute::Type::NormalizedByte, offsetof(MarkVertex, rgba)}}};

std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

struct QuadSink {
    std::vector<MarkVertex> vertices;
    std::vector<std::uint32_t> indices;
    // A flat quad in the plane y from (x0, z0) to (x1, z1).
    void quad(float y, float x0, float z0, float x1, float z1, glm::vec4 c) {
        const auto base = static_cast<std::uint32_t>(vertices.size());
        const std::uint8_t rgba[4] = {byteOf(c.r), byteOf(c.g), byteOf(c.b), byteOf(c.a)};
        for (glm::vec2 p : {glm::vec2(x0, z0), glm::vec2(x0, z1), glm::vec2(x1, z1), glm::vec2(x1, z0)})
            vertices.push_back({{p.x, y, p.y}, {rgba[0], rgba[1], rgba[2], rgba[3]}});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
    }
    // A square frame around the tile at p: from `in` to `out` off its middle.
    void ring(glm::vec3 p, float in, float out, glm::vec4 c) {
        const float y = p.y + 0.02f;
        quad(y, p.x - out, p.z - out, p.x + out, p.z - in, c); // −z side, full width
        quad(y, p.x - out, p.z + in, p.x + out, p.z + out, c); // +z side
        quad(y, p.x - out, p.z - in, p.x - in, p.z + in, c);   // −x between them
        quad(y, p.x + in, p.z - in, p.x + out, p.z + in, c);   // +x
    }
};

} // namespace

void VoxelBatch::setMarks(std::vector<Mark> marks, float pulseStart) {
    marks_ = std::move(marks);
    markPulseStart_ = pulseStart;
}

bool VoxelBatch::markCounts(const Mark& m) const {
    if (!contains(m.cell)) return false;
    const Cell& c = entries_[m.cell.index].cell;
    return c.visible && !c.cube;
}

std::vector<VoxelBatch::Mark> VoxelBatch::marks() const {
    std::vector<Mark> out;
    for (const Mark& m : marks_)
        if (markCounts(m)) out.push_back(m);
    return out;
}

void VoxelBatch::drawMarks(const RenderContext& ctx) {
    if (marks_.empty()) return;
    const float pulse = VoxelLook::markPulse(markPulseStart_, time());
    QuadSink wash, rings;
    const float in = 0.5f + VoxelLook::kMarkRingOut - VoxelLook::kMarkRingWidth;
    const float out = 0.5f + VoxelLook::kMarkRingOut;
    for (const Mark& m : marks_) {
        if (!markCounts(m)) continue;
        const glm::vec3 p = entries_[m.cell.index].cell.position;
        if (pulse > 0.f)
            wash.quad(p.y + 0.01f, p.x - 0.5f, p.z - 0.5f, p.x + 0.5f, p.z + 0.5f,
                      glm::vec4(VoxelLook::kMarkWash, VoxelLook::kMarkWashAlpha * pulse));
        if (m.outline) {
            // Brighter while the wash pulses, so the two read as one call-out.
            glm::vec4 c = VoxelLook::kMarkRing;
            c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(1.f), 0.35f * pulse), c.a);
            rings.ring(p, in, out, c);
        }
    }
    if (wash.indices.empty() && rings.indices.empty()) return;
    Shader* s = ctx.shader(ShaderRegistry::kVoxelMark);
    if (!s) return;
    if (!markGpu_) markGpu_ = std::make_unique<GeometryBuffer>();
    s->use();
    ctx.applyCommon(*s, transform()->localToWorldMatrix());
    glDisable(GL_CULL_FACE); // a flat quad is seen from above and below
    if (!wash.indices.empty()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-2.f, -4.f); // in front of the tile it lies on
        markGpu_->upload(wash.vertices, kMarkLayout, wash.indices, GeometryBuffer::Usage::Stream);
        if (markGpu_->bind()) markGpu_->draw(0, markGpu_->indexCount());
        ctx.countDraw(markGpu_->indexCount() / 3);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (!rings.indices.empty()) {
        const GLboolean depthOn = glIsEnabled(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_TEST);
        markGpu_->upload(rings.vertices, kMarkLayout, rings.indices, GeometryBuffer::Usage::Stream);
        if (markGpu_->bind()) markGpu_->draw(0, markGpu_->indexCount());
        ctx.countDraw(markGpu_->indexCount() / 3);
        if (depthOn) glEnable(GL_DEPTH_TEST);
    }
    glEnable(GL_CULL_FACE);
    GeometryBuffer::unbind();
}

} // namespace vb
