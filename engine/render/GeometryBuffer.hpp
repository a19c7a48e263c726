#pragma once
// GeometryBuffer: geometry the CPU builds, on the GPU: one vertex array with
// its vertex buffer, its index buffer and the layout the shaders read the
// vertices with. Meshes, the voxel batch's chunks and bursts, the particles
// and the UI's triangles all upload and draw through it.
//
//   struct V { glm::vec3 position; std::uint8_t rgba[4]; };
//   const VertexLayout layout{sizeof(V), {{0, 3, VertexAttribute::Type::Float, offsetof(V, position)},
//                                         {3, 4, VertexAttribute::Type::NormalizedByte, offsetof(V, rgba)}}};
//   GeometryBuffer buffer;
//   buffer.upload(vertices, layout, indices, GeometryBuffer::Usage::Dynamic);
//   if (buffer.bind()) buffer.draw(0, buffer.indexCount());
//
// Indices are given as 32-bit numbers and kept 16-bit on the GPU when every
// one of them fits: half the index traffic. The GL objects are made on the
// first upload, with the context current then (GlDevice): once that context
// has gone the buffer is empty again (ready() is false) until it is uploaded
// anew, and destroying it never calls GL without its context.

#include "engine/render/GlDevice.hpp"

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vb {

struct VertexAttribute {
    // Float: 32-bit floats. UnsignedByte: bytes read as 0..255. NormalizedByte:
    // bytes read as 0..1.
    enum class Type { Float, UnsignedByte, NormalizedByte };
    unsigned location = 0;
    // Values per vertex, 1..4; 0: no array, every vertex reads `constant`.
    int components = 0;
    Type type = Type::Float;
    std::size_t offset = 0; // bytes from the start of the vertex data
    glm::vec4 constant{0.f, 0.f, 0.f, 1.f};
};

struct VertexLayout {
    // Bytes from one vertex to the next; 0: each attribute's values lie one
    // after the other from its offset (an array per attribute).
    std::size_t stride = 0;
    std::vector<VertexAttribute> attributes;
};

class GeometryBuffer {
public:
    // How often the data is replaced: rarely, now and then, or every frame.
    enum class Usage { Static, Dynamic, Stream };

    GeometryBuffer() = default;
    ~GeometryBuffer();
    GeometryBuffer(const GeometryBuffer&) = delete;
    GeometryBuffer& operator=(const GeometryBuffer&) = delete;

    // --- GL (a context must be current) ---
    // Replaces the vertices (`vertexCount` of them in `bytes`, read by `layout`).
    void setVertices(std::span<const std::byte> bytes, std::size_t vertexCount, const VertexLayout& layout,
                     Usage usage);
    template <class Vertex>
    void setVertices(std::span<const Vertex> vertices, const VertexLayout& layout, Usage usage) {
        setVertices(std::as_bytes(vertices), vertices.size(), layout, usage);
    }
    // Replaces the triangle list (three indices a triangle, counting into the vertices).
    void setIndices(std::span<const std::uint32_t> indices, Usage usage);
    // Both at once. Without indices nothing is sent (no GL object is made
    // for geometry that is not there): the buffer then draws nothing.
    template <class Vertex>
    void upload(std::span<const Vertex> vertices, const VertexLayout& layout,
                std::span<const std::uint32_t> indices, Usage usage) {
        if (indices.empty()) {
            indexCount_ = 0;
            return;
        }
        makeObjects();
        writeVertices(std::as_bytes(vertices), vertices.size(), layout, usage);
        writeIndices(indices, usage);
        unbind();
    }
    template <class Vertex>
    void upload(const std::vector<Vertex>& vertices, const VertexLayout& layout,
                const std::vector<std::uint32_t>& indices, Usage usage) {
        upload(std::span<const Vertex>(vertices), layout, std::span<const std::uint32_t>(indices), usage);
    }

    // Binds the vertex array and sets the constant attributes (context state,
    // not part of the array). False, binding nothing, when there is nothing
    // uploaded in the current context.
    bool bind() const;
    // Draws `count` indices from index `first` as triangles; bind() first.
    void draw(int first, int count) const;
    // No vertex array bound.
    static void unbind();

    // Whether GL objects of the current context hold the data.
    bool ready() const { return GlDevice::owns(vao_); }
    int indexCount() const { return ready() ? indexCount_ : 0; }
    std::size_t vertexCount() const { return ready() ? vertexCount_ : 0; }
    // Frees the GL objects (when their context is still the current one).
    void release();

private:
    // Both write into the vertex array they bind and leave it bound.
    void makeObjects();
    void writeVertices(std::span<const std::byte> bytes, std::size_t vertexCount, const VertexLayout& layout,
                       Usage usage);
    void writeIndices(std::span<const std::uint32_t> indices, Usage usage);

    GlHandle vao_, vbo_, ibo_;
    std::vector<VertexAttribute> constants_; // the attributes without an array
    unsigned enabled_ = 0;                   // bit n: location n reads an array
    std::size_t vertexCount_ = 0;
    int indexCount_ = 0;
    bool shortIndices_ = true;
};

} // namespace vb
