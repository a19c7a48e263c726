/*
 * Uploads run in a fixed order: the GL objects are made if the current context holds none, the
 * vertex and index writers fill them with the vertex array bound, and the array is unbound at the
 * end. The vertex array remembers the attribute pointers, the enabled locations and the index
 * buffer, so drawing binds that one object. Attributes without an array are kept on the CPU side
 * and set again at each bind. Handles carry their context's generation, which decides whether the
 * stored counts still mean anything.
 */
#include "engine/render/GeometryBuffer.hpp"

#include "engine/core/Assert.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace vb {

namespace {

GLenum glUsage(GeometryBuffer::Usage u) {
    switch (u) {
    case GeometryBuffer::Usage::Static:
        return GL_STATIC_DRAW;
    case GeometryBuffer::Usage::Dynamic:
        return GL_DYNAMIC_DRAW;
    case GeometryBuffer::Usage::Stream:
        return GL_STREAM_DRAW;
    }
    return GL_DYNAMIC_DRAW;
}

// Locations a layout may use: GL 3.3 and GLES 3 guarantee 16.
constexpr unsigned kMaxLocations = 16;

} // namespace

GeometryBuffer::~GeometryBuffer() {
    release();
}

void GeometryBuffer::release() {
    GlDevice::deleteVertexArray(vao_);
    GlDevice::deleteBuffer(vbo_);
    GlDevice::deleteBuffer(ibo_);
    enabled_ = 0;
    vertexCount_ = 0;
    indexCount_ = 0;
}

// The vertex array stands for all three objects, since they are made and released together. The
// enabled bits must restart at zero with it, or writeVertices would take locations of the new
// array for already switched on.
void GeometryBuffer::makeObjects() {
    if (GlDevice::owns(vao_)) return;
    // Handles of a context that has gone are forgotten, not deleted.
    vao_ = GlDevice::createVertexArray();
    vbo_ = GlDevice::createBuffer();
    ibo_ = GlDevice::createBuffer();
    enabled_ = 0;
    vertexCount_ = 0;
    indexCount_ = 0;
}

void GeometryBuffer::setVertices(std::span<const std::byte> bytes, std::size_t vertexCount,
                                 const VertexLayout& layout, Usage usage) {
    makeObjects();
    writeVertices(bytes, vertexCount, layout, usage);
    unbind();
}

void GeometryBuffer::setIndices(std::span<const std::uint32_t> indices, Usage usage) {
    makeObjects();
    writeIndices(indices, usage);
    unbind();
}

void GeometryBuffer::writeVertices(std::span<const std::byte> bytes, std::size_t vertexCount,
                                   const VertexLayout& layout, Usage usage) {
    // The array has to be bound first: the pointer and enable calls below are recorded in
    // whichever vertex array is bound.
    glBindVertexArray(vao_.id);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_.id);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), glUsage(usage));
    constants_.clear();
    unsigned enabled = 0;
    const auto stride = static_cast<GLsizei>(layout.stride);
    for (const VertexAttribute& a : layout.attributes) {
        VB_ASSERT(a.location < kMaxLocations && a.components >= 0 && a.components <= 4 &&
                  "a vertex attribute has a location below 16 and 0 to 4 components");
        // A constant attribute leaves its bit out of the mask, so its array is switched off below
        // and the shader reads the value bind() sets.
        if (a.components == 0) {
            constants_.push_back(a);
            continue;
        }
        enabled |= 1u << a.location;
        // With a buffer bound to GL_ARRAY_BUFFER, GL takes this pointer argument as a byte offset
        // into it.
        const void* offset = reinterpret_cast<const void*>(a.offset);
        switch (a.type) {
        case VertexAttribute::Type::Float:
            glVertexAttribPointer(a.location, a.components, GL_FLOAT, GL_FALSE, stride, offset);
            break;
        case VertexAttribute::Type::UnsignedByte:
            glVertexAttribPointer(a.location, a.components, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset);
            break;
        case VertexAttribute::Type::NormalizedByte:
            glVertexAttribPointer(a.location, a.components, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
            break;
        }
    }
    // Only what changed: a fresh vertex array has every location off.
    for (unsigned loc = 0; loc < kMaxLocations; ++loc) {
        const unsigned bit = 1u << loc;
        // For example, going from locations 0 and 1 to 0 and 3 enables 3, disables 1 and leaves 0
        // alone.
        if ((enabled & bit) && !(enabled_ & bit)) glEnableVertexAttribArray(loc);
        if (!(enabled & bit) && (enabled_ & bit)) glDisableVertexAttribArray(loc);
    }
    enabled_ = enabled;
    vertexCount_ = vertexCount;
}

void GeometryBuffer::writeIndices(std::span<const std::uint32_t> indices, Usage usage) {
    glBindVertexArray(vao_.id);
    // This binding is part of the vertex array's state, which is why draw() needs no index buffer
    // bind of its own.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_.id);
    // An empty list must not dereference max_element's result, which would be the end iterator.
    const std::uint32_t largest = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
    // A largest index of 65535 still fits in 16 bits; 65536 switches the whole buffer to 32 bits.
    // draw() relies on this flag matching the last upload.
    shortIndices_ = largest <= 0xFFFFu;
    if (shortIndices_) {
        // Reused from upload to upload: GL is driven from one thread.
        static std::vector<std::uint16_t> shorts;
        shorts.assign(indices.begin(), indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)),
                     shorts.data(), glUsage(usage));
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), glUsage(usage));
    }
    indexCount_ = static_cast<int>(indices.size());
}

bool GeometryBuffer::bind() const {
    if (!ready()) return false;
    glBindVertexArray(vao_.id);
    for (const VertexAttribute& a : constants_)
        glVertexAttrib4f(a.location, a.constant.x, a.constant.y, a.constant.z, a.constant.w);
    return true;
}

void GeometryBuffer::draw(int first, int count) const {
    if (count <= 0) return;
    // The offset is in bytes, so it depends on the stored index size: first = 6 starts at byte 12
    // with 16-bit indices and at byte 24 with 32-bit ones.
    const std::size_t size = shortIndices_ ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    glDrawElements(GL_TRIANGLES, count, shortIndices_ ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * size));
}

void GeometryBuffer::unbind() {
    // With no array bound, a later index buffer bind elsewhere cannot replace the one recorded in
    // this buffer's array.
    glBindVertexArray(0);
}

} // namespace vb
