#pragma once
// VoxelBatch: draws every cube and tile of a voxel model in a few draw calls.
// It sits on the object the cells belong to (its transform is the cells'
// parent) and knows nothing about colouring: it draws plain cell records.
//
//   auto* batch = shapes->addComponent<VoxelBatch>();
//   VoxelBatch::Cell c;
//   c.grid = {3, 0, 4};                       // whole grid position: culling and chunks
//   c.position = glm::vec3(c.grid) - offset;  // the cell's plane point under `shapes`
//   c.color = {0.9f, 0.3f, 0.2f, 1};
//   c.glyph = number + 1;                     // the tile shows this number
//   int id = batch->add(c);
//   ...the player colours it...
//   c.cube = true; c.ao = factors; c.triangles = order;
//   c.growStart = c.burstStart = float(Clock::current().time());
//   batch->update(id, c);                     // only its chunk is rebuilt
//   batch->cameraDistance = distance;         // tiles fade toward their colour far away
//
// Index:
//   --- Cells ---        the record, add / update / clear
//   --- Look ---         tile tint, distance fade, animation time
//   --- Animation ---    grow and burst formulas (the shaders compute the same)
//   --- Building ---     chunks, culling, rebuilds (no GL; tests use this part)
//   --- Drawing ---      GL upload and draws, called by the Renderer
//
// Geometry. A cell's `position` is the centre of its tile, on the plane at the
// bottom of its voxel; the cube stands on that plane (its centre is position +
// (0, 0.5, 0)). Cube vertex i lies at VoxelCube::corner(i) from the cube's
// centre, coloured r g b = cell colour and darkened by ao[i] / 255; the shader
// adds the main light and the ambient. A tile is a flat quad at `position`
// showing glyph cell `glyph` of the number atlas, tinted by `selectColor` when
// `selected` and by white × 0.95 otherwise.
//
// Culling. A cube face is left out when the voxel across it holds a visible
// cube that covers it: for side faces one at least as grown (it started
// growing no later, or has finished); below, one that has finished growing;
// above, any cube once this one has finished. Cells are kept in chunks of
// 16 × 16 × 16 grid positions, each with its own vertex and index buffers of
// only the faces that show; a change rebuilds only the chunks it touches.
// Changes that can uncover faces rebuild at once; ones that only hide more
// faces (a neighbour finished growing) rebuild a few chunks per frame, since
// drawing a hidden face a little longer looks the same. When drawing, a
// chunk's faces are grouped by direction and a direction none of whose faces
// can be turned toward the camera is not sent at all.
//
// Animation. Grow (y scale 0.1 → 1 over 0.3 s, out-cubic, from the tile plane)
// and burst (a quad of the cell colour just above the plane, scale 1 → 2
// out-quad while its alpha fades out-sine, over 0.5 s) run in the shaders from
// the start times, so an animation needs no upload. Start times are scaled
// game time in seconds; negative means none.
//
// Distance fade. Far away a number is unreadable noise, so tiles blend toward
// their cell colour as the camera distance goes from fadeStart (70: numbers
// sharp) to fadeEnd (150: the layer reads as a coloured silhouette), smoothly.
// At the colouring camera's 60° view a tile covers about 14 pixels of a 960
// pixel high screen at 70 and 6 at 150.

#include "engine/core/Component.hpp"
#include "engine/render/GlDevice.hpp"
#include "engine/render/VoxelCube.hpp"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vb {

class GeometryBuffer;
struct RenderContext;

class VoxelBatch : public Component {
public:
    // --- Cells ---
    struct Cell {
        glm::ivec3 grid{0};
        glm::vec3 position{0.f};
        glm::vec4 color{1.f};
        std::array<std::uint8_t, 24> ao = filledAo();                   // factor × 255 per cube vertex
        std::array<std::uint8_t, 36> triangles = VoxelCube::kTriangles; // vertex numbers 0..23
        bool cube = false; // a coloured cube, else a numbered tile
        bool visible = true;
        bool selected = false; // tile tint: selectColor, else white × 0.95
        int glyph = 1;         // the atlas cell the tile shows, 0..63
        float growStart = -1.f;
        float burstStart = -1.f;

        static constexpr std::array<std::uint8_t, 24> filledAo() {
            std::array<std::uint8_t, 24> a{};
            for (auto& v : a)
                v = 255;
            return a;
        }
    };

    VoxelBatch();
    ~VoxelBatch() override;

    // Adds a cell; its id. A grid position holds one cell: a second one at the
    // same position is refused with an error and gives -1. A triangle order
    // that is not two triangles per face, each face once, is replaced by the
    // default order, with an error.
    int add(const Cell& cell);
    // Replaces cell `id`; only the chunks it touches are rebuilt. An unknown
    // id, or a move onto a taken position, logs an error and changes nothing.
    void update(int id, const Cell& cell);
    const Cell& cell(int id) const;
    int size() const { return static_cast<int>(cells_.size()); }
    // Drops every cell (and the GPU buffers).
    void clear();

    // --- Look ---
    glm::vec4 selectColor{0.72f, 0.86f, 1.f, 1.f};
    float cameraDistance = 0.f;
    float fadeStart = 70.f;
    float fadeEnd = 150.f;
    // How far tiles have faded toward their colour at cameraDistance, 0..1.
    float fadeAmount() const;
    // The time animations are evaluated at: the clock's scaled time, unless
    // pinned (tests, benchmarks, tools rendering a still).
    double time() const;
    void pinTime(double t) { pinnedTime_ = t; }
    void unpinTime() { pinnedTime_.reset(); }
    // Chunks rebuilt per frame for changes that only hide faces.
    int lazyRebuildsPerFrame = 16;

    // --- Animation ---
    static constexpr float kGrowSeconds = 0.3f;
    static constexpr float kGrowFrom = 0.1f;
    static constexpr float kBurstSeconds = 0.5f;
    static constexpr float kBurstTo = 2.f;
    // The cube's y scale at `now` (1 without a grow).
    static float growScale(float growStart, double now);
    static bool grown(const Cell& c, double now);
    static float burstScale(float burstStart, double now);
    // The burst's alpha factor at `now`: 1 → 0.
    static float burstAlpha(float burstStart, double now);
    static bool bursting(const Cell& c, double now);

    // --- Building ---
    static constexpr int kChunkSide = 16;
    static constexpr int kChunkCells = kChunkSide * kChunkSide * kChunkSide;
    static glm::ivec3 chunkOf(glm::ivec3 grid);

    // Rebuilds the vertex data of changed chunks for the time `now` (every
    // urgent one, then up to lazyRebuildsPerFrame others) and the list of
    // running bursts. The renderer calls it once a frame; the number of chunks
    // rebuilt.
    int prepare(double now);
    // The cube faces of cell `id` at its chunk's last rebuild: bit f for
    // VoxelCube face f. 0 for tiles and hidden cells.
    std::uint8_t faceMask(int id) const;
    bool chunkDirty(glm::ivec3 chunk) const;

    struct Stats {
        int chunks = 0;      // chunks holding cells
        int dirtyChunks = 0; // waiting for a rebuild
        int cubeFaces = 0;   // faces in the vertex data
        int tiles = 0;
        int bursts = 0;
        int rebuilt = 0; // by the last prepare()
    };
    Stats stats() const;

    // --- Drawing (the Renderer; a GL context must be current) ---
    // Sends rebuilt chunks to the GPU.
    void upload();
    // Cubes and tiles, depth-tested and written.
    void drawOpaque(const RenderContext& ctx);
    // The bursts, blended over what is drawn.
    void drawTransparent(const RenderContext& ctx);

    const char* typeName() const override { return "VoxelBatch"; }
    void inspect(nlohmann::json& out) const override;

private:
    struct Chunk;
    struct Growing {
        double end;
        int id;
        float start;
        bool operator>(const Growing& o) const { return end > o.end; }
    };

    Chunk* findChunk(glm::ivec3 coord) const;
    int chunkIndexFor(glm::ivec3 coord); // creates it
    const Cell* cellAt(glm::ivec3 grid) const;
    void markUrgent(int chunk);
    void markLazy(int chunk);
    // The chunks across the faces of `grid` (bit f: face f) that are not its
    // own chunk and hold a cell there.
    void markNeighbours(glm::ivec3 grid, bool urgent, std::uint8_t faces = 0x3F);
    bool covered(const Cell& a, int face, const Cell* b, double now) const;
    void rebuild(Chunk& chunk, double now);
    void rebuildBursts(double now);
    void trackAnimations(int id, const Cell* before);

    std::array<std::vector<std::uint32_t>, VoxelCube::kFaces> groups_; // rebuild scratch
    std::vector<std::pair<float, Chunk*>> drawOrder_;                  // draw scratch
    std::vector<Cell> cells_;
    std::vector<int> chunkOfCell_;
    std::vector<std::uint8_t> faceMask_;
    std::vector<std::uint8_t> inBursts_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::unordered_map<std::uint64_t, int> chunkIndex_;
    std::vector<int> urgent_, lazy_;
    std::vector<Growing> growing_; // min-heap on end
    std::vector<int> bursts_;
    bool burstsDirty_ = false;
    std::unique_ptr<GeometryBuffer> burstGpu_;
    int burstIndexCount_ = 0;
    struct BurstStage;
    std::unique_ptr<BurstStage> burstStage_;
    int lastRebuilt_ = 0;
    std::optional<double> pinnedTime_;
};

} // namespace vb
