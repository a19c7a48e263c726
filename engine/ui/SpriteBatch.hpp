#pragma once
// SpriteBatch: the UI's triangles for one frame, gathered in drawing order and
// cut into as few draw calls as the order allows: consecutive pieces with the
// same clip rectangle share one call as long as they need no other sprite
// texture. Glyphs and plain rectangles need none (they read the font atlas,
// which is always bound, or no texture at all: texture 0), so a button's
// label and background join its sprite's call. It holds no GL object; the UI
// renderer uploads vertices() and indices() and issues one draw per batch.
//
//   batch.clear();
//   batch.setScissor(viewportPixels);             // or std::nullopt
//   batch.addQuad(texture, corners, {0, 0}, {1, 1}, color);
//   for (const SpriteBatch::Batch& b : batch.batches()) ... buffer.draw(b.firstIndex, b.indexCount)

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vb {

// One UI vertex: screen pixels (origin bottom left), texture coordinates as
// GL samples them, a straight (not premultiplied) RGBA colour, and what the
// colour is multiplied by.
struct UiVertex {
    enum Kind : std::uint32_t { Sprite = 0, Glyph = 1, Solid = 2 };
    glm::vec2 pos{0.f};
    glm::vec2 uv{0.f};
    glm::vec4 color{1.f};
    float kind = Sprite; // a float: GLES 3 vertex inputs of integer type need more care than this is worth
};

class SpriteBatch {
public:
    // x, y (lower left), width, height in screen pixels.
    using Scissor = glm::ivec4;

    struct Batch {
        std::uint64_t texture = 0; // the renderer's handle; 0: no sprite texture needed
        std::optional<Scissor> scissor;
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };

    void clear();
    // The clip rectangle for what is added from now on (nullopt: none).
    void setScissor(std::optional<Scissor> s) { scissor_ = s; }
    // Triangles: `indices` count into `vertices` (three per triangle);
    // texture 0 for pieces that sample no sprite.
    void add(std::uint64_t texture, std::span<const UiVertex> vertices,
             std::span<const std::uint32_t> indices);
    // A quad by its corners (lower left, upper left, upper right, lower right)
    // with texture coordinates from uvMin at the lower left to uvMax at the upper right.
    void addQuad(std::uint64_t texture, const std::array<glm::vec2, 4>& corners, glm::vec2 uvMin,
                 glm::vec2 uvMax, glm::vec4 color);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const std::vector<Batch>& batches() const { return batches_; }

private:
    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Batch> batches_;
    std::optional<Scissor> scissor_;
};

} // namespace vb
