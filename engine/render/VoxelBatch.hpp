#pragma once
// VoxelBatch: draws every cube and tile of a voxel model in a few draw calls,
// and is where the cells live: one record per voxel, written by whoever owns
// the model (the colouring controller) and drawn from as it is. It sits on the
// object the cells belong to (its transform is the cells' parent) and knows
// nothing about colouring: it draws plain cell records.
//
//   auto* batch = shapes->addComponent<VoxelBatch>();
//   VoxelBatch::Cell c;
//   c.grid = {3, 0, 4};                       // whole grid position: culling and chunks
//   c.position = glm::vec3(c.grid) - offset;  // the cell's plane point under `shapes`
//   c.color = {0.9f, 0.3f, 0.2f, 1};
//   c.glyph = number + 1;                     // the tile shows this number
//   c.burst = true;                           // becoming a cube plays the colour burst
//   VoxelBatch::Handle h = batch->add(c);
//   ...the player colours it...
//   batch->edit(h, [&](VoxelBatch::Cell& cell) {
//       cell.ao = factors;                    // occlusion; the quad splits follow
//       cell.becomeCube(float(batch->time()));  // grows (and bursts) from now
//   });                                       // only its chunk is rebuilt
//   batch->cameraDistance = distance;         // tiles fade toward their colour far away
//   batch->patterns = true;                   // every number's pattern on its tiles
//   batch->clear();                           // the model is left: every handle goes stale
//
// Index:
//   --- Cells ---        the record, handles, add / edit / clear
//   --- Look ---         tile tint, distance fade, glyph turn, animation time
//   --- Building ---     chunks, culling, rebuilds (no GL; tests use this part)
//   --- Drawing ---      GL upload and draws, called by the Renderer
//
// Handles. A cell is named by a Handle: its slot and the generation of the
// batch when it was added. clear() starts a new generation, so a handle kept
// from before reads as gone (contains() is false) instead of naming whatever
// cell took its slot.
//
// Geometry. A cell's `position` is the centre of its tile, on the plane at the
// bottom of its voxel; the cube stands on that plane (its centre is position +
// (0, 0.5, 0)). Cube vertex i lies at VoxelCube::corner(i) from the cube's
// centre, coloured r g b = cell colour and darkened by ao[i] / 255; the shader
// multiplies in the light of the face's direction (the main light and the
// ambient). Each face is split along the diagonal that suits its occlusion
// (VoxelCube::resplit), worked out whenever `ao` changes. A tile is a flat
// quad at `position`: paper tinted by the batch's `selectColor` when
// `selected` and by white × VoxelLook::kTileTint otherwise, a thin rim, and
// number `glyph` of the number atlas in dark ink with a light outline, turned
// a quarter turn at a time so that it stands upright for the camera.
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
// can be turned toward the camera is not sent at all (facingDirections), and
// a chunk whose box lies outside the view is not drawn at all, cubes or tiles
// (cullChunks; Frustum). With many chunks in view, near ones are drawn first,
// with every chunk whose faces showed the last time it was drawn (a query
// around its draw, read a frame later, so nobody waits for it); the boxes of
// the others are then tested against the depth drawn so far (occlusion
// queries, one wait per wave of chunks), and a chunk whose box would not show
// a pixel is not drawn: its faces could not have shown either. With the
// camera still, what shows is all drawn before the first test, so every
// hidden chunk is found (occlusionTests turns the tests off).
//
// Merged faces. Where neighbouring faces of one direction and plane would
// look exactly alike, a rebuild sends them as one quad: each must belong to a
// fully grown cube (time only goes forward: a grown cube stays grown), have
// the same colour, and the same occlusion factor at all four of its corners:
// a flat shade, so the merged quad gives every pixel the very colour the
// single faces gave it. A merged rectangle is drawn as a fan around its
// centre through every single-face corner on its rim, so no edge ends in the
// middle of a neighbour's (a T-junction, where rounding opens one-pixel
// seams); that costs 2 (w + h) triangles against 2 w h, so strips and 2 × 2
// squares stay single faces. A face whose corners differ keeps its own quad,
// split for its occlusion. Merging
// works within a chunk and needs the cells' positions to follow their grid
// (position = grid + one offset); otherwise faces are sent one by one.
// stats().cubeFaces counts the faces that show, quads what is sent (a merged
// rectangle counts once).
//
// Animation. The grow and the burst (VoxelLook) run in the shaders from the
// start times, so an animation needs no upload. Start times are scaled game
// time in seconds; negative means none.
//
// Distance fade. Far away a number is unreadable noise, so tiles blend toward
// their cell colour as the camera distance goes from fadeStart (70: numbers
// sharp) to fadeEnd (150: the layer reads as a coloured silhouette), smoothly.

#include "engine/core/Component.hpp"
#include "engine/render/GlDevice.hpp"
#include "engine/render/VoxelCube.hpp"
#include "engine/render/VoxelLook.hpp"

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
        std::array<std::uint8_t, 24> ao = filledAo(); // factor × 255 per cube vertex
        float growStart = -1.f;
        float burstStart = -1.f;
        std::uint8_t glyph = 1; // the atlas cell the tile shows, 0..63 (0: blank)
        bool cube = false;      // a coloured cube, else a numbered tile
        bool visible = true;
        bool selected = false; // tile tint: selectColor, else white × VoxelLook::kTileTint
        bool burst = false;    // becomeCube() plays the colour burst too

        // The tile turns into a cube growing from `now` (game seconds), with
        // the colour burst when `burst` is set.
        void becomeCube(float now) {
            cube = true;
            growStart = now;
            burstStart = burst ? now : -1.f;
        }
        static constexpr std::array<std::uint8_t, 24> filledAo() {
            std::array<std::uint8_t, 24> a{};
            for (auto& v : a)
                v = 255;
            return a;
        }
    };

    struct Handle {
        static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        std::uint32_t index = kNone;
        std::uint32_t generation = 0;
        // False for the empty handle (no cell at all); a stale one is still
        // true here: ask the batch (contains) whether it names a cell.
        explicit operator bool() const { return index != kNone; }
        friend bool operator==(Handle, Handle) = default;
    };

    VoxelBatch();
    ~VoxelBatch() override;

    // Adds a cell; its handle. A grid position holds one cell: a second one at
    // the same position is refused with an error and gives the empty handle.
    Handle add(const Cell& cell);
    // Changes cell h in place: change(Cell&) edits the record, then only the
    // chunks the change touches are rebuilt. A handle that names no cell, or
    // a move onto a taken position, logs an error and changes nothing.
    template <class F> void edit(Handle h, F&& change) {
        if (!checked(h, "edit")) return;
        Entry& e = entries_[h.index];
        const Cell before = e.cell;
        change(e.cell);
        changed(h.index, before);
    }
    // Replaces cell h (edit with the whole record).
    void update(Handle h, const Cell& cell);
    // Whether h names a cell of this batch (of its current generation).
    bool contains(Handle h) const { return h.index < entries_.size() && h.generation == generation_; }
    // The record of a cell this batch contains.
    const Cell& cell(Handle h) const;
    // The handle of the index-th cell added since the last clear().
    Handle handle(int index) const;
    int size() const { return static_cast<int>(entries_.size()); }
    // Room for n cells without moving the records (a model's voxel count).
    void reserve(std::size_t n) { entries_.reserve(n); }
    // Drops every cell (and the GPU buffers) and starts a new generation.
    void clear();
    std::uint32_t generation() const { return generation_; }
    // The quad splits of cell h (VoxelCube split mask), as its occlusion gave them.
    std::uint8_t split(Handle h) const;

    // --- Look ---
    glm::vec4 selectColor = VoxelLook::kSelectColor;
    // Tiles wear their number's pattern (TilePattern) around the number.
    bool patterns = false;
    // Tiles draw their numbers in black or white with an outline of the other.
    bool highContrast = false;
    float cameraDistance = 0.f;
    float fadeStart = 70.f;
    float fadeEnd = 150.f;
    // How far tiles have faded toward their colour at cameraDistance, 0..1.
    float fadeAmount() const;
    // The quarter turn the tiles' numbers are drawn with: 0 upright along the
    // cells' +z, 1 along +x, 2 along -z, 3 along -x. Picked every frame from
    // the camera (glyphTurnFor).
    int glyphTurn() const { return glyphTurn_; }
    // The turn whose up axis shows most nearly up on the screen, given the
    // camera's up direction in the cells' space; the current turn is kept
    // until another one is clearly better (no flicker near 45°).
    static int glyphTurnFor(glm::vec3 cameraUpLocal, int current);
    // The time animations are evaluated at: the clock's scaled time, unless
    // pinned (tests, benchmarks, tools rendering a still).
    double time() const;
    void pinTime(double t) { pinnedTime_ = t; }
    void unpinTime() { pinnedTime_.reset(); }
    // Chunks rebuilt per frame for changes that only hide faces.
    int lazyRebuildsPerFrame = 16;
    // Whether chunks wholly outside the view are left out of a draw.
    bool cullChunks = true;
    // Whether, with cullChunks, far chunks are tested against the depth
    // drawn so far (occlusion queries) and left out when hidden; off only to
    // measure what the tests cost and save.
    bool occlusionTests = true;
    // Whether alike faces are sent as merged quads (see Merged faces); a
    // change rebuilds every chunk.
    void setMergeFaces(bool on);
    bool mergeFaces() const { return mergeFaces_; }
    static bool grown(const Cell& c, double now);
    static bool bursting(const Cell& c, double now);

    // --- Building ---
    static constexpr int kChunkSide = 16;
    static constexpr int kChunkCells = kChunkSide * kChunkSide * kChunkSide;
    static glm::ivec3 chunkOf(glm::ivec3 grid);
    // The face directions (bit f: VoxelCube face f) that some cube standing on
    // a plane point in [lo, hi] can turn toward a camera at `eye` (all in the
    // cells' space); a cube's top may be lower while it grows.
    static std::uint8_t facingDirections(glm::vec3 lo, glm::vec3 hi, glm::vec3 eye);

    // Rebuilds the vertex data of changed chunks for the time `now` (every
    // urgent one, then up to lazyRebuildsPerFrame others) and the list of
    // running bursts. The renderer calls it once a frame; the number of chunks
    // rebuilt.
    int prepare(double now);
    // The cube faces of cell h at its chunk's last rebuild: bit f for
    // VoxelCube face f. 0 for tiles and hidden cells.
    std::uint8_t faceMask(Handle h) const;
    bool chunkDirty(glm::ivec3 chunk) const;

    struct Stats {
        int chunks = 0;      // chunks holding cells
        int dirtyChunks = 0; // waiting for a rebuild
        int cubeFaces = 0;   // cube faces that show
        int quads = 0;       // cube quads in the vertex data (merged faces count once)
        int tiles = 0;
        int bursts = 0;
        int rebuilt = 0;     // by the last prepare()
        int drawnChunks = 0; // chunks whose cubes the last drawOpaque sent
        int drawnTileChunks = 0; // and whose tiles
    };
    Stats stats() const;

    // --- Marks ---
    // A few cells called out over the picture (the last tiles a player looks
    // for). Each gets a wash that pulses from `pulseStart` (batch time; see
    // VoxelLook::markPulse); an `outline` one also gets a ring around its
    // tile drawn over everything, so it shows through the cubes in front of
    // it. A mark whose cell is gone or has become a cube no longer counts.
    struct Mark {
        Handle cell;
        bool outline = false;
    };
    void setMarks(std::vector<Mark> marks, float pulseStart);
    void clearMarks() { marks_.clear(); }
    // The marks that still count.
    std::vector<Mark> marks() const;
    float markPulseStart() const { return markPulseStart_; }

    // --- Drawing (the Renderer; a GL context must be current) ---
    // Sends rebuilt chunks to the GPU.
    void upload();
    // Cubes and tiles, depth-tested and written.
    void drawOpaque(const RenderContext& ctx);
    // The bursts, blended over what is drawn.
    void drawTransparent(const RenderContext& ctx);

    const char* typeName() const override { return "VoxelBatch"; }
    void inspect(nlohmann::json& out) const override;

protected:
    // Ends the animations that are over, also when nothing draws the batch
    // (headless runs), so their lists stay short.
    void lateUpdate() override;

private:
    struct Chunk;
    struct Entry {
        Cell cell;
        std::int32_t chunk = -1;
        std::uint8_t faceMask = 0;
        std::uint8_t split = 0;
        std::uint8_t inBursts = 0;
    };
    struct Growing {
        double end;
        std::uint32_t id;
        float start;
        bool operator>(const Growing& o) const { return end > o.end; }
    };

    bool checked(Handle h, const char* what) const;
    void changed(std::uint32_t id, const Cell& before);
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
    // Sends the merged quads of the faces rebuild() set aside.
    void emitMerged(Chunk& chunk);
    void markAllUrgent();
    // Tests the boxes of drawOrder_[from, to) against the depth drawn so far,
    // one query each (queries_[i - from]; an empty one: draw it anyway).
    void drawHiddenTests(const glm::mat4& mvp, int mvpAt, glm::vec3 eye, std::size_t from, std::size_t to);
    // Fewer chunks in view than this are all drawn without testing.
    static constexpr std::size_t kQueryFrom = 16;
    // Chunks sending fewer indices than this are drawn without a test.
    static constexpr int kTestWorthIndices = 1200;
    // The indices of the directions in `show` (facingDirections bits).
    static int shownIndices(const Chunk& chunk, std::uint8_t show);
    void retire(double now);
    void rebuildBursts(double now);
    void trackAnimations(std::uint32_t id, const Cell* before);
    // The washes and rings of the marks (VoxelBatch_marks.cpp), blended.
    void drawMarks(const RenderContext& ctx);
    bool markCounts(const Mark& m) const;

    // Rebuild scratch: the indices of each direction, by slice along its normal.
    std::array<std::array<std::vector<std::uint32_t>, kChunkSide>, VoxelCube::kFaces> groups_;
    // Faces set aside for merging, per direction: by slot (slice along the
    // face's normal, then the two in-face axes), what must match (colour,
    // shade) and whether one is there.
    struct MergeScratch {
        std::vector<std::uint64_t> key = std::vector<std::uint64_t>(kChunkCells, 0);
        std::vector<std::uint8_t> used = std::vector<std::uint8_t>(kChunkCells, 0);
        std::uint16_t slices = 0; // bit s: slice s has a face
    };
    std::array<MergeScratch, VoxelCube::kFaces> merge_;
    glm::vec3 mergeOffset_{0.f}; // position − grid of the chunk being rebuilt
    bool mergeFaces_ = true;
    int drawnChunks_ = 0, drawnTileChunks_ = 0;
    std::unique_ptr<GeometryBuffer> boxGpu_;
    std::vector<GlHandle> queries_;
    std::vector<std::pair<float, Chunk*>> drawOrder_;                  // draw scratch
    std::vector<Chunk*> tileOrder_;
    std::vector<Entry> entries_;
    std::uint32_t generation_ = 1;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::unordered_map<std::uint64_t, int> chunkIndex_;
    // The chunk last looked up: cells are mostly added and read in runs.
    mutable std::uint64_t lastKey_ = ~std::uint64_t{0};
    mutable int lastChunk_ = -1;
    std::vector<int> urgent_, lazy_;
    std::vector<Growing> growing_; // min-heap on end
    std::vector<std::uint32_t> bursts_;
    bool burstsDirty_ = false;
    std::unique_ptr<GeometryBuffer> burstGpu_;
    int burstIndexCount_ = 0;
    struct BurstStage;
    std::unique_ptr<BurstStage> burstStage_;
    int lastRebuilt_ = 0;
    int glyphTurn_ = 0;
    std::optional<double> pinnedTime_;
    std::vector<Mark> marks_;
    float markPulseStart_ = -1.f;
    std::unique_ptr<GeometryBuffer> markGpu_;
};

} // namespace vb
