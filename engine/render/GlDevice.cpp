/*
 * Keeps a process-wide generation count and availability flag, which the renderer's start and end
 * change. Each create function stamps its handle with the current generation, and each delete
 * function calls GL only if owns() finds that stamp current. The other functions query the current
 * context for its version, extensions and errors.
 */
#include "engine/render/GlDevice.hpp"

#include "engine/core/Log.hpp"

#include <epoxy/gl.h>

#include <set>
#include <utility>

namespace vb {

namespace {
std::uint64_t gGeneration = 0;
bool gAvailable = false;
std::set<std::pair<std::string, unsigned>> gReported;
} // namespace

void GlDevice::contextCreated() {
    ++gGeneration;
    gAvailable = true;
}

// Both ends of a context raise the count: the first context is generation 1, its loss makes it 2
// and the next context is 3, so handles stamped 1 never match again.
void GlDevice::contextLost() {
    gAvailable = false;
    ++gGeneration;
}

bool GlDevice::available() {
    return gAvailable;
}
std::uint64_t GlDevice::generation() {
    return gGeneration;
}

std::string GlDevice::versionLineFor(std::string_view glVersion) {
    return glVersion.find("OpenGL ES") != std::string_view::npos ? "#version 300 es" : "#version 330 core";
}

std::string GlDevice::versionLine() {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A null version string becomes an empty one, which gets the desktop line.
    return versionLineFor(v ? std::string_view(v) : std::string_view());
}

bool GlDevice::isGles() {
    return !epoxy_is_desktop_gl();
}

bool GlDevice::hasExtension(std::string_view name) {
    GLint n = 0;
    // Extensions are read one by one because core profiles do not offer the single GL_EXTENSIONS
    // string.
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && name == e) return true;
    }
    return false;
}

bool GlDevice::checkErrors(const char* where) {
    bool clean = true;
    // Several error flags can be pending and each call clears one, so the loop runs until none is
    // left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        clean = false;
        // The insert succeeds only for a new pair of place and code; a repeat is not logged but
        // still makes the result false.
        if (gReported.emplace(where, e).second) Log::error("OpenGL error 0x{:04x} in {}", e, where);
    }
    return clean;
}

GlHandle GlDevice::createBuffer() {
    GlHandle h{0, gGeneration};
    glGenBuffers(1, &h.id);
    return h;
}

GlHandle GlDevice::createVertexArray() {
    GlHandle h{0, gGeneration};
    glGenVertexArrays(1, &h.id);
    return h;
}

GlHandle GlDevice::createTexture() {
    GlHandle h{0, gGeneration};
    glGenTextures(1, &h.id);
    return h;
}

GlHandle GlDevice::createQuery() {
    GlHandle h{0, gGeneration};
    glGenQueries(1, &h.id);
    return h;
}

// The handle is reset whether or not GL was called, so deleting it twice does nothing the second
// time. The other delete functions work the same way.
void GlDevice::deleteQuery(GlHandle& h) {
    if (owns(h)) glDeleteQueries(1, &h.id);
    h = {};
}

void GlDevice::deleteBuffer(GlHandle& h) {
    if (owns(h)) glDeleteBuffers(1, &h.id);
    h = {};
}

void GlDevice::deleteVertexArray(GlHandle& h) {
    if (owns(h)) glDeleteVertexArrays(1, &h.id);
    h = {};
}

void GlDevice::deleteTexture(GlHandle& h) {
    if (owns(h)) glDeleteTextures(1, &h.id);
    h = {};
}

void GlDevice::deleteFramebuffer(GlHandle& h) {
    if (owns(h)) glDeleteFramebuffers(1, &h.id);
    h = {};
}

void GlDevice::deleteRenderbuffer(GlHandle& h) {
    if (owns(h)) glDeleteRenderbuffers(1, &h.id);
    h = {};
}

void GlDevice::deleteProgram(GlHandle& h) {
    if (owns(h)) glDeleteProgram(h.id);
    h = {};
}

} // namespace vb
