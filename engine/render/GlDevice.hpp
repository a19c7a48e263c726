#pragma once
// GlDevice: what the render code needs to know about the OpenGL context it
// draws with: whether one is current, which GLSL version line its shaders get,
// and a generation number that lets GL objects outlive their context safely.
//
//   GlDevice::contextCreated();                   // the Renderer, on a current context
//   std::string v = GlDevice::versionLine();       // "#version 330 core" or "#version 300 es"
//   GlHandle buffer = GlDevice::createBuffer();    // deleted with its context, never after
//   GlDevice::contextLost();                       // the Renderer, before the window goes
//
// Every GL object (buffers, textures, programs) records the generation it was
// made in. Meshes and textures belong to scene objects, which may be destroyed
// after the window (and its context) is gone; deleting then would call GL
// without a context, so a handle of an older generation is simply forgotten:
// the context took its objects with it.

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// A GL object name with the context generation it belongs to.
struct GlHandle {
    unsigned id = 0;
    std::uint64_t generation = 0;
    explicit operator bool() const { return id != 0; }
};

class GlDevice {
public:
    // A context was made current and the renderer starts on it.
    static void contextCreated();
    // The renderer ends; the context is about to go.
    static void contextLost();
    // A context is current and owned by a live renderer.
    static bool available();
    static std::uint64_t generation();
    // Whether a handle still names an object of the current context.
    static bool owns(const GlHandle& h) { return h.id != 0 && available() && h.generation == generation(); }

    // The first line of every shader: "#version 300 es" on GLES contexts,
    // "#version 330 core" on desktop ones. Read from the current context.
    static std::string versionLine();
    // The version line for a GL_VERSION string (no context needed).
    static std::string versionLineFor(std::string_view glVersion);
    static bool isGles();
    // Whether the current context offers an extension ("GL_ARB_ES3_compatibility").
    static bool hasExtension(std::string_view name);

    // Logs (once per place and code) any pending GL errors; true when there were none.
    static bool checkErrors(const char* where);

    // --- Object helpers (only with a current context) ---
    static GlHandle createBuffer();
    static GlHandle createVertexArray();
    static GlHandle createTexture();
    static GlHandle createQuery();
    static void deleteBuffer(GlHandle& h);
    static void deleteVertexArray(GlHandle& h);
    static void deleteTexture(GlHandle& h);
    static void deleteFramebuffer(GlHandle& h);
    static void deleteRenderbuffer(GlHandle& h);
    static void deleteProgram(GlHandle& h);
    static void deleteQuery(GlHandle& h);
};

} // namespace vb
