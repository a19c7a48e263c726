/*
 * Gathers triangles into one shared vertex list and one index list, and cuts the index list into
 * contiguous batches. A non-empty piece either extends the last batch or opens a new one; earlier
 * batches are not reopened, which keeps the drawing order.
 */
#include "engine/ui/SpriteBatch.hpp"

#include "engine/core/Assert.hpp"

namespace vb {

void SpriteBatch::clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    // The clip goes too, so a caller sets it again after clearing.
    scissor_.reset();
}

void SpriteBatch::add(std::uint64_t texture, std::span<const UiVertex> vertices,
                      std::span<const std::uint32_t> indices) {
    VB_ASSERT(indices.size() % 3 == 0 && "UI geometry is a list of triangles");
    if (indices.empty()) return;
    const bool joins = !batches_.empty() && batches_.back().scissor == scissor_ &&
                       (texture == 0 || batches_.back().texture == 0 || batches_.back().texture == texture);
    if (!joins) batches_.push_back({texture, scissor_, static_cast<std::uint32_t>(indices_.size()), 0});
    // A batch begun without a texture adopts the first one it meets: pieces 0, 3, 0 end as one
    // batch of texture 3.
    if (texture != 0) batches_.back().texture = texture;
    // Taken before the insert: with 4 vertices stored, index 2 becomes 6.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : indices) {
        VB_ASSERT(i < vertices.size() && "a UI triangle index points past its vertices");
        indices_.push_back(base + i);
    }
    batches_.back().indexCount += static_cast<std::uint32_t>(indices.size());
}

void SpriteBatch::addQuad(std::uint64_t texture, const std::array<glm::vec2, 4>& c, glm::vec2 uvMin,
                          glm::vec2 uvMax, glm::vec4 color) {
    const UiVertex v[4] = {{c[0], uvMin, color},
                           {c[1], {uvMin.x, uvMax.y}, color},
                           {c[2], uvMax, color},
                           {c[3], {uvMax.x, uvMin.y}, color}};
    static constexpr std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    add(texture, v, kQuad);
}

} // namespace vb
