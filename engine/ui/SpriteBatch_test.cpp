/*
 * Checks how SpriteBatch cuts pieces into batches and how it renumbers indices. A table of quad
 * sequences is replayed into a fresh batch for each case and compared with the expected quads per
 * batch; a second test covers index offsets, empty input, quad corners and clear().
 */
#include "engine/ui/SpriteBatch.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vb;

namespace {

// Quads described by texture (0: none needed) and clip: the batches they make.
TEST(SpriteBatch, ConsecutiveQuadsShareADrawCallWhileTextureAndClipStay) {
    // The two clips differ by one pixel of height only, so a comparison that skipped a field would
    // merge them.
    const std::optional<SpriteBatch::Scissor> none, viewport = SpriteBatch::Scissor{10, 20, 100, 50},
                                                    other = SpriteBatch::Scissor{10, 20, 100, 51};
    struct Piece {
        std::uint64_t texture;
        std::optional<SpriteBatch::Scissor> clip;
    };
    struct Case {
        std::string what;
        std::vector<Piece> pieces;
        // Counted in quads; each is 6 indices and 4 vertices, which the checks below multiply out.
        std::vector<std::uint32_t> quadsPerBatch;
    };
    const Case cases[] = {
        {"one texture, no clip", {{1, none}, {1, none}, {1, none}}, {3}},
        {"a texture change splits", {{1, none}, {2, none}, {2, none}, {1, none}}, {1, 2, 1}},
        {"a clip change splits", {{1, none}, {1, viewport}, {1, viewport}, {1, none}}, {1, 2, 1}},
        {"clips compare by value", {{1, viewport}, {1, other}}, {1, 1}},
        {"order is kept, never merged across", {{1, none}, {2, none}, {1, none}, {2, none}}, {1, 1, 1, 1}},
        {"texture 0 joins whatever is there",
         {{1, none}, {0, none}, {1, none}, {0, none}, {2, none}},
         {4, 1}},
        {"a batch of texture 0 takes the first sprite",
         {{0, none}, {0, none}, {3, none}, {0, none}, {3, none}},
         {5}},
        {"but not across a clip", {{1, none}, {0, viewport}, {1, viewport}}, {1, 2}},
    };
    const std::array<glm::vec2, 4> corners{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
    for (const Case& c : cases) {
        SpriteBatch b;
        for (const Piece& p : c.pieces) {
            b.setScissor(p.clip);
            b.addQuad(p.texture, corners, {0, 0}, {1, 1}, glm::vec4(1));
        }
        ASSERT_EQ(b.batches().size(), c.quadsPerBatch.size()) << c.what;
        // Batches must tile the index list without gaps: for {1, 2, 1} quads they start at 0, 6
        // and 18.
        std::uint32_t first = 0;
        for (std::size_t i = 0; i < c.quadsPerBatch.size(); ++i) {
            EXPECT_EQ(b.batches()[i].firstIndex, first) << c.what;
            EXPECT_EQ(b.batches()[i].indexCount, c.quadsPerBatch[i] * 6) << c.what;
            EXPECT_NE(b.batches()[i].texture, 0u) << c.what << ": every case here has a sprite in each batch";
            first += c.quadsPerBatch[i] * 6;
        }
        EXPECT_EQ(b.vertices().size(), c.pieces.size() * 4) << c.what;
    }
}

TEST(SpriteBatch, IndicesAreRebasedOntoTheSharedVertexList) {
    SpriteBatch b;
    // Only positions are given; the other vertex fields keep their defaults.
    const UiVertex tri[3] = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    const std::uint32_t idx[3] = {2, 1, 0};
    b.add(7, tri, idx);
    b.add(7, tri, idx);
    // The second triangle starts at vertex 3, so its 2, 1, 0 are stored as 5, 4, 3.
    EXPECT_EQ(b.indices(), (std::vector<std::uint32_t>{2, 1, 0, 5, 4, 3}));
    b.add(7, tri, std::span<const std::uint32_t>{}); // nothing to draw adds no batch
    // A new clip and a new texture would both force a split, so this shows that empty input
    // returns before a batch is opened.
    b.setScissor(SpriteBatch::Scissor{0, 0, 1, 1});
    b.add(8, tri, std::span<const std::uint32_t>{});
    EXPECT_EQ(b.batches().size(), 1u);

    // Quad corners keep their texture corners: lower left to upper right.
    b.clear();
    b.addQuad(1, {{{0, 0}, {0, 4}, {8, 4}, {8, 0}}}, {0.25f, 0.5f}, {0.75f, 1.f}, {1, 0, 0, 1});
    ASSERT_EQ(b.vertices().size(), 4u);
    EXPECT_EQ(b.vertices()[1].pos, glm::vec2(0, 4));
    // The upper left corner pairs the smallest u with the largest v.
    EXPECT_EQ(b.vertices()[1].uv, glm::vec2(0.25f, 1.f));
    EXPECT_EQ(b.vertices()[3].uv, glm::vec2(0.75f, 0.5f));
    EXPECT_FALSE(b.batches()[0].scissor) << "clear() also drops the clip";
}

} // namespace
