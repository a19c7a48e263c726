#include "engine/render/VoxelBatch.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/Clock.hpp"
#include "engine/render/Frustum.hpp"
#include "engine/render/GeometryBuffer.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Shader.hpp"
#include "engine/render/ShaderRegistry.hpp"
#include "engine/render/Texture.hpp"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace vb {

// Index:
//   --- Vertex layouts ---
//   --- Chunks ---
//   --- Cells ---
//   --- Look and animation ---      fade, glyph turn, time, retiring animations
//   --- Building ---
//   --- Drawing ---

namespace {

// --- Vertex layouts ---

// 24 bytes. Cubes: the vertex at the cube's full height, its face and whether
// it is on the cube's top (info), colour with the occlusion factor in alpha,
// the grow start. Bursts use the same layout: the cell's plane point, the
// quad corner as info.x, the colour, the burst start.
struct CubeVertex {
    glm::vec3 position;
    std::uint8_t info[4];
    std::uint8_t rgba[4];
    float start;
};
static_assert(sizeof(CubeVertex) == 24);

// 20 bytes: plane point, (tile corner 0..3, glyph, selected flag), cell colour.
struct TileVertex {
    glm::vec3 cell;
    std::uint8_t info[4];
    std::uint8_t rgba[4];
};
static_assert(sizeof(TileVertex) == 20);

// The order of the face groups in a chunk's index buffer. Opposite faces are
// three apart, so the three a camera outside a chunk can see (one per axis)
// are mostly one run and at worst three.
constexpr std::array<int, 6> kDrawOrder = {VoxelCube::NegX, VoxelCube::PosY, VoxelCube::NegZ,
                                           VoxelCube::PosX, VoxelCube::NegY, VoxelCube::PosZ};

// Per face and split: the six indices into the face's own four vertices
// (VoxelCube::kFaceVertices order), as the rebuild writes them.
constexpr auto kSplitSlots = [] {
    std::array<std::array<std::array<std::uint8_t, 6>, 2>, VoxelCube::kFaces> out{};
    for (int f = 0; f < VoxelCube::kFaces; ++f)
        for (int other = 0; other < 2; ++other) {
            const auto run = VoxelCube::faceRun(f, other != 0);
            for (int k = 0; k < 6; ++k)
                out[static_cast<std::size_t>(f)][static_cast<std::size_t>(other)][static_cast<std::size_t>(k)] =
                    VoxelCube::kSlotInFace[run[static_cast<std::size_t>(k)]];
        }
    return out;
}();

// Tile corners (−x −z), (−x +z), (+x +z), (+x −z): clockwise seen from above.
constexpr std::uint32_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

std::uint64_t chunkKey(glm::ivec3 c) {
    constexpr std::int64_t kBias = 1 << 20;
    auto part = [](int v) {
        return static_cast<std::uint64_t>((static_cast<std::int64_t>(v) + kBias) & 0x1FFFFF);
    };
    return part(c.x) << 42 | part(c.y) << 21 | part(c.z);
}

int slotOf(glm::ivec3 local) {
    return (local.y * VoxelBatch::kChunkSide + local.z) * VoxelBatch::kChunkSide + local.x;
}

glm::ivec3 localOf(glm::ivec3 grid) {
    return {grid.x & (VoxelBatch::kChunkSide - 1), grid.y & (VoxelBatch::kChunkSide - 1),
            grid.z & (VoxelBatch::kChunkSide - 1)};
}

// For merging the faces of one direction: the axis of its normal (the slice),
// then the two in-face axes (u across a row, v from row to row).
std::array<int, 3> mergeAxes(int face) {
    const glm::ivec3 n = VoxelCube::kFaceNormals[static_cast<std::size_t>(face)];
    const int a = n.x != 0 ? 0 : n.y != 0 ? 1 : 2;
    return {a, (a + 1) % 3, (a + 2) % 3};
}

// A grow start as an ordering key: no grow sorts before every start time.
double growKey(const VoxelBatch::Cell& c) {
    return c.growStart < 0.f ? -std::numeric_limits<double>::infinity() : static_cast<double>(c.growStart);
}

bool solid(const VoxelBatch::Cell& c) {
    return c.cube && c.visible;
}

// Cube and tile vertices begin alike: position, packed cell data, colour.
// Cubes (and bursts) add their start time; tiles read none.
using Type = VertexAttribute::Type;
const VertexLayout kCubeLayout{sizeof(CubeVertex),
                               {{0, 3, Type::Float, offsetof(CubeVertex, position)},
                                {1, 4, Type::UnsignedByte, offsetof(CubeVertex, info)},
                                {2, 4, Type::NormalizedByte, offsetof(CubeVertex, rgba)},
                                {3, 1, Type::Float, offsetof(CubeVertex, start)}}};
const VertexLayout kTileLayout{sizeof(TileVertex),
                               {{0, 3, Type::Float, offsetof(TileVertex, cell)},
                                {1, 4, Type::UnsignedByte, offsetof(TileVertex, info)},
                                {2, 4, Type::NormalizedByte, offsetof(TileVertex, rgba)}}};

} // namespace

// --- Chunks ---

struct VoxelBatch::Chunk {
    glm::ivec3 coord{0};
    std::vector<std::int32_t> slots = std::vector<std::int32_t>(kChunkCells, -1);
    int cells = 0;
    bool urgent = false;
    bool lazy = false;
    // Rebuilt vertex data waiting for upload.
    bool staged = false;
    std::vector<CubeVertex> cubeVertices;
    std::vector<std::uint32_t> cubeIndices;
    std::vector<TileVertex> tileVertices;
    std::vector<std::uint32_t> tileIndices;
    int cubeFaces = 0;
    int quads = 0;
    int tiles = 0;
    // The cube indices come grouped by face direction, in kDrawOrder; group g
    // is [groupStart[g], groupStart[g + 1]).
    std::array<int, VoxelCube::kFaces + 1> groupStart{};
    // The plane points of the chunk's cubes: which face directions can be
    // turned toward a camera.
    glm::vec3 lo{0.f}, hi{0.f};
    // The plane points of its tiles.
    glm::vec3 tileLo{0.f}, tileHi{0.f};
    std::uint64_t uploadedGeneration = 0;
    GeometryBuffer cube, tile;
    // Whether some of its faces showed when it was last drawn: such a chunk
    // is drawn outright next time, and the others are tested against it.
    bool seen = false;
    // Counts the samples its faces passed when drawn outright; read at the
    // next draw (that frame is done by then), so nobody waits for it.
    GlHandle seenQuery;
    bool seenQueryIssued = false;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk() { GlDevice::deleteQuery(seenQuery); }
};

struct VoxelBatch::BurstStage {
    std::vector<CubeVertex> vertices;
    std::vector<std::uint32_t> indices;
    bool staged = false;
    std::uint64_t uploadedGeneration = 0;
};

VoxelBatch::VoxelBatch()
    : boxGpu_(std::make_unique<GeometryBuffer>()), burstGpu_(std::make_unique<GeometryBuffer>()),
      burstStage_(std::make_unique<BurstStage>()) {}

VoxelBatch::~VoxelBatch() {
    for (GlHandle& q : queries_)
        GlDevice::deleteQuery(q);
}

glm::ivec3 VoxelBatch::chunkOf(glm::ivec3 grid) {
    // Arithmetic shifts round toward −infinity, so −1 is in chunk −1.
    return {grid.x >> 4, grid.y >> 4, grid.z >> 4};
}
static_assert(VoxelBatch::kChunkSide == 16, "chunkOf shifts by 4");

VoxelBatch::Chunk* VoxelBatch::findChunk(glm::ivec3 coord) const {
    const std::uint64_t key = chunkKey(coord);
    if (key == lastKey_) return chunks_[static_cast<std::size_t>(lastChunk_)].get();
    auto it = chunkIndex_.find(key);
    if (it == chunkIndex_.end()) return nullptr;
    lastKey_ = key;
    lastChunk_ = it->second;
    return chunks_[static_cast<std::size_t>(it->second)].get();
}

int VoxelBatch::chunkIndexFor(glm::ivec3 coord) {
    const std::uint64_t key = chunkKey(coord);
    if (key == lastKey_) return lastChunk_;
    auto [it, added] = chunkIndex_.emplace(key, static_cast<int>(chunks_.size()));
    if (added) {
        chunks_.push_back(std::make_unique<Chunk>());
        chunks_.back()->coord = coord;
    }
    lastKey_ = key;
    lastChunk_ = it->second;
    return it->second;
}

const VoxelBatch::Cell* VoxelBatch::cellAt(glm::ivec3 grid) const {
    const Chunk* ch = findChunk(chunkOf(grid));
    if (!ch) return nullptr;
    const int id = ch->slots[static_cast<std::size_t>(slotOf(localOf(grid)))];
    return id < 0 ? nullptr : &entries_[static_cast<std::size_t>(id)].cell;
}

void VoxelBatch::markUrgent(int chunk) {
    Chunk& ch = *chunks_[static_cast<std::size_t>(chunk)];
    if (!ch.urgent) urgent_.push_back(chunk);
    ch.urgent = true;
}

void VoxelBatch::markLazy(int chunk) {
    Chunk& ch = *chunks_[static_cast<std::size_t>(chunk)];
    if (!ch.lazy) lazy_.push_back(chunk);
    ch.lazy = true;
}

void VoxelBatch::markNeighbours(glm::ivec3 grid, bool urgent, std::uint8_t faces) {
    const glm::ivec3 own = chunkOf(grid);
    for (int f = 0; f < VoxelCube::kFaces; ++f) {
        if (!(faces & (1u << f))) continue;
        const glm::ivec3 g = grid + VoxelCube::kFaceNormals[static_cast<std::size_t>(f)];
        if (chunkOf(g) == own || !cellAt(g)) continue;
        const int c = chunkIndex_.at(chunkKey(chunkOf(g)));
        if (urgent)
            markUrgent(c);
        else
            markLazy(c);
    }
}

// --- Cells ---

bool VoxelBatch::checked(Handle h, const char* what) const {
    if (contains(h)) return true;
    if (h.index < entries_.size())
        Log::error("voxel batch: cell {} is of a cleared batch (generation {}, now {}); nothing to {}", h.index,
                   h.generation, generation_, what);
    else
        Log::error("voxel batch: no cell {} to {} ({} cells)", h.index == Handle::kNone ? -1 : int(h.index), what,
                   size());
    return false;
}

VoxelBatch::Handle VoxelBatch::add(const Cell& in) {
    Cell c = in;
    c.glyph = std::min<std::uint8_t>(c.glyph, 63);
    const int ci = chunkIndexFor(chunkOf(c.grid));
    Chunk& ch = *chunks_[static_cast<std::size_t>(ci)];
    std::int32_t& slot = ch.slots[static_cast<std::size_t>(slotOf(localOf(c.grid)))];
    if (slot >= 0) {
        Log::error("voxel batch: the grid position ({}, {}, {}) already has a cell", c.grid.x, c.grid.y,
                   c.grid.z);
        return {};
    }
    const auto id = static_cast<std::uint32_t>(entries_.size());
    VB_ASSERT(id < Handle::kNone && "more cells than a handle can number");
    entries_.push_back({c, ci, 0, VoxelCube::resplit(0, c.ao), 0});
    slot = static_cast<std::int32_t>(id);
    ++ch.cells;
    markUrgent(ci);
    // A new cube can only hide its neighbours' faces.
    if (solid(c)) markNeighbours(c.grid, false);
    trackAnimations(id, nullptr);
    return {id, generation_};
}

void VoxelBatch::update(Handle h, const Cell& cell) {
    edit(h, [&](Cell& c) { c = cell; });
}

void VoxelBatch::changed(std::uint32_t id, const Cell& before) {
    Entry& e = entries_[id];
    Cell& c = e.cell;
    c.glyph = std::min<std::uint8_t>(c.glyph, 63);
    if (c.grid != before.grid) {
        const int ni = chunkIndexFor(chunkOf(c.grid));
        std::int32_t& to =
            chunks_[static_cast<std::size_t>(ni)]->slots[static_cast<std::size_t>(slotOf(localOf(c.grid)))];
        if (to >= 0) {
            Log::error("voxel batch: cannot move cell {} onto ({}, {}, {}): it already has a cell", id, c.grid.x,
                       c.grid.y, c.grid.z);
            c = before;
            return;
        }
        const int oi = e.chunk;
        Chunk& from = *chunks_[static_cast<std::size_t>(oi)];
        from.slots[static_cast<std::size_t>(slotOf(localOf(before.grid)))] = -1;
        --from.cells;
        markUrgent(oi);
        if (solid(before)) markNeighbours(before.grid, true);
        to = static_cast<std::int32_t>(id);
        ++chunks_[static_cast<std::size_t>(ni)]->cells;
        e.chunk = ni;
        markUrgent(ni);
        if (solid(c)) markNeighbours(c.grid, false);
    } else {
        markUrgent(e.chunk);
        const bool wasSolid = solid(before), isSolid = solid(c);
        const bool cullingChanged = wasSolid != isSolid || (isSolid && before.growStart != c.growStart);
        if (cullingChanged) {
            // Gone, or growing again from a later start: faces beside it show again now.
            const bool uncovers = wasSolid && (!isSolid || growKey(c) > growKey(before));
            markNeighbours(c.grid, uncovers);
        }
    }
    if (c.ao != before.ao) e.split = VoxelCube::resplit(e.split, c.ao);
    trackAnimations(id, &before);
}

const VoxelBatch::Cell& VoxelBatch::cell(Handle h) const {
    VB_ASSERT(contains(h) && "VoxelBatch::cell: use a handle that add() of this generation returned");
    return entries_[h.index].cell;
}

VoxelBatch::Handle VoxelBatch::handle(int index) const {
    VB_ASSERT(index >= 0 && index < size() && "VoxelBatch::handle: index past the last cell");
    return {static_cast<std::uint32_t>(index), generation_};
}

std::uint8_t VoxelBatch::split(Handle h) const {
    return contains(h) ? entries_[h.index].split : 0;
}

void VoxelBatch::clear() {
    entries_.clear();
    chunks_.clear();
    chunkIndex_.clear();
    lastKey_ = ~std::uint64_t{0};
    lastChunk_ = -1;
    urgent_.clear();
    lazy_.clear();
    growing_.clear();
    bursts_.clear();
    burstsDirty_ = true;
    lastRebuilt_ = 0;
    ++generation_;
}

void VoxelBatch::trackAnimations(std::uint32_t id, const Cell* before) {
    Entry& e = entries_[id];
    const Cell& c = e.cell;
    const bool newGrow = !before || !solid(*before) || before->growStart != c.growStart;
    if (solid(c) && c.growStart >= 0.f && newGrow) {
        growing_.push_back({static_cast<double>(c.growStart) + VoxelLook::kGrowSeconds, id, c.growStart});
        std::push_heap(growing_.begin(), growing_.end(), std::greater<>());
    }
    if (e.inBursts) {
        // Its colour or place may have changed.
        if (!before || before->color != c.color || before->position != c.position ||
            before->burstStart != c.burstStart || solid(*before) != solid(c))
            burstsDirty_ = true;
    } else if (solid(c) && c.burstStart >= 0.f) {
        bursts_.push_back(id);
        e.inBursts = 1;
        burstsDirty_ = true;
    }
}

// --- Look and animation ---

float VoxelBatch::fadeAmount() const {
    if (!(fadeEnd > fadeStart)) return cameraDistance >= fadeStart ? 1.f : 0.f;
    const float t = std::clamp((cameraDistance - fadeStart) / (fadeEnd - fadeStart), 0.f, 1.f);
    return t * t * (3.f - 2.f * t); // smoothstep, as GLSL
}

double VoxelBatch::time() const {
    if (pinnedTime_) return *pinnedTime_;
    return Clock::hasCurrent() ? Clock::current().time() : 0.0;
}

int VoxelBatch::glyphTurnFor(glm::vec3 up, int current) {
    // How far up on the screen each turn's up axis points: +z, +x, -z, -x.
    const float along[4] = {up.z, up.x, -up.z, -up.x};
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (along[k] > along[best]) best = k;
    const float span = std::sqrt(up.x * up.x + up.z * up.z);
    if (current < 0 || current > 3) return best;
    // Looking along the tiles' plane: nothing is up in it, keep the turn.
    if (span < 1e-4f) return current;
    // Another turn wins only once it is about 5° past the halfway angle.
    return along[best] > along[current] + 0.12f * span ? best : current;
}

bool VoxelBatch::grown(const Cell& c, double now) {
    return c.growStart < 0.f || now >= static_cast<double>(c.growStart) + VoxelLook::kGrowSeconds;
}

bool VoxelBatch::bursting(const Cell& c, double now) {
    return solid(c) && c.burstStart >= 0.f && now < static_cast<double>(c.burstStart) + VoxelLook::kBurstSeconds;
}

void VoxelBatch::lateUpdate() {
    retire(time());
}

void VoxelBatch::retire(double now) {
    while (!growing_.empty() && growing_.front().end <= now) {
        std::pop_heap(growing_.begin(), growing_.end(), std::greater<>());
        const Growing g = growing_.back();
        growing_.pop_back();
        if (g.id >= entries_.size()) continue;
        const Entry& e = entries_[g.id];
        if (!solid(e.cell) || e.cell.growStart != g.start) continue; // changed since; tracked anew
        // Fully grown: it now hides its own top, the bottom of the cube above
        // and the sides of its neighbours; the cube below never depended on it.
        markLazy(e.chunk);
        markNeighbours(e.cell.grid, false, static_cast<std::uint8_t>(0x3F & ~(1u << VoxelCube::NegY)));
    }
    std::size_t n = 0;
    for (std::uint32_t id : bursts_) {
        if (bursting(entries_[id].cell, now)) {
            bursts_[n++] = id;
        } else {
            entries_[id].inBursts = 0;
            burstsDirty_ = true;
        }
    }
    bursts_.resize(n);
}

// --- Building ---

bool VoxelBatch::covered(const Cell& a, int face, const Cell* b, double now) const {
    if (!b || !solid(*b)) return false;
    switch (face) {
    case VoxelCube::PosY:
        return grown(a, now); // b stands on a's full height
    case VoxelCube::NegY:
        return grown(*b, now); // a stands on b's top
    default:
        return grown(*b, now) || growKey(*b) <= growKey(a);
    }
}

void VoxelBatch::rebuild(Chunk& ch, double now) {
    ch.cubeVertices.clear();
    ch.cubeIndices.clear();
    ch.tileVertices.clear();
    ch.tileIndices.clear();
    ch.cubeFaces = 0;
    ch.quads = 0;
    ch.tiles = 0;
    for (auto& face : groups_)
        for (auto& g : face)
            g.clear();
    ch.lo = ch.tileLo = glm::vec3(std::numeric_limits<float>::max());
    ch.hi = ch.tileHi = glm::vec3(std::numeric_limits<float>::lowest());
    bool haveOffset = false;
    Chunk* across[VoxelCube::kFaces];
    for (int f = 0; f < VoxelCube::kFaces; ++f)
        across[f] = findChunk(ch.coord + VoxelCube::kFaceNormals[f]);

    for (int s = 0; s < kChunkCells; ++s) {
        const std::int32_t id = ch.slots[static_cast<std::size_t>(s)];
        if (id < 0) continue;
        Entry& e = entries_[static_cast<std::size_t>(id)];
        const Cell& c = e.cell;
        std::uint8_t& mask = e.faceMask;
        mask = 0;
        if (!c.visible) continue;
        const std::uint8_t r = toByte(c.color.r), g = toByte(c.color.g), b = toByte(c.color.b);
        if (!c.cube) {
            const auto base = static_cast<std::uint32_t>(ch.tileVertices.size());
            for (std::uint8_t k = 0; k < 4; ++k)
                ch.tileVertices.push_back({c.position,
                                           {k, static_cast<std::uint8_t>(c.glyph),
                                            static_cast<std::uint8_t>(c.selected ? 1 : 0), 0},
                                           {r, g, b, 255}});
            for (std::uint32_t i : kQuadIndices)
                ch.tileIndices.push_back(base + i);
            ch.tileLo = glm::min(ch.tileLo, c.position);
            ch.tileHi = glm::max(ch.tileHi, c.position);
            ++ch.tiles;
            continue;
        }
        const glm::ivec3 local{s % kChunkSide, s / (kChunkSide * kChunkSide), (s / kChunkSide) % kChunkSide};
        ch.lo = glm::min(ch.lo, c.position);
        ch.hi = glm::max(ch.hi, c.position);
        if (!haveOffset) {
            mergeOffset_ = c.position - glm::vec3(c.grid);
            haveOffset = true;
        }
        // Faces of a grown cube placed on the common grid may merge; a growing
        // one keeps its own (its top is still moving).
        const bool canMerge = mergeFaces_ && grown(c, now) && c.position == mergeOffset_ + glm::vec3(c.grid);
        for (int face = 0; face < VoxelCube::kFaces; ++face) {
            const glm::ivec3 n = local + VoxelCube::kFaceNormals[static_cast<std::size_t>(face)];
            std::int32_t other = -1;
            if (n.x >= 0 && n.y >= 0 && n.z >= 0 && n.x < kChunkSide && n.y < kChunkSide && n.z < kChunkSide)
                other = ch.slots[static_cast<std::size_t>(slotOf(n))];
            else if (const Chunk* o = across[face])
                other = o->slots[static_cast<std::size_t>(slotOf(localOf(n)))];
            if (covered(c, face, other < 0 ? nullptr : &entries_[static_cast<std::size_t>(other)].cell, now))
                continue;
            mask = static_cast<std::uint8_t>(mask | (1u << face));
            ++ch.cubeFaces;
            const auto& fv = VoxelCube::kFaceVertices[static_cast<std::size_t>(face)];
            const std::uint8_t shade = c.ao[fv[0]];
            if (canMerge && c.ao[fv[1]] == shade && c.ao[fv[2]] == shade && c.ao[fv[3]] == shade) {
                // Set aside: emitMerged() sends it with its alike neighbours.
                const auto axes = mergeAxes(face);
                const int slot = (local[axes[0]] * kChunkSide + local[axes[2]]) * kChunkSide + local[axes[1]];
                MergeScratch& m = merge_[static_cast<std::size_t>(face)];
                m.key[static_cast<std::size_t>(slot)] =
                    std::uint64_t{r} << 24 | std::uint64_t{g} << 16 | std::uint64_t{b} << 8 | shade;
                m.used[static_cast<std::size_t>(slot)] = 1;
                m.slices = static_cast<std::uint16_t>(m.slices | (1u << local[axes[0]]));
                continue;
            }
            const auto base = static_cast<std::uint32_t>(ch.cubeVertices.size());
            for (std::uint8_t v : VoxelCube::kFaceVertices[static_cast<std::size_t>(face)]) {
                // The cube stands on the cell's plane: its centre is half a unit up.
                const glm::vec3 corner = VoxelCube::corner(v);
                const glm::vec3 p = c.position + glm::vec3(corner.x, corner.y + 0.5f, corner.z);
                const auto top = static_cast<std::uint8_t>(corner.y > 0.f ? 1 : 0);
                ch.cubeVertices.push_back(
                    {p, {static_cast<std::uint8_t>(face), top, 0, 0}, {r, g, b, c.ao[v]}, c.growStart});
            }
            auto& group = groups_[static_cast<std::size_t>(face)]
                                 [static_cast<std::size_t>(local[mergeAxes(face)[0]])];
            for (std::uint8_t v : kSplitSlots[face][(e.split >> face) & 1u])
                group.push_back(base + v);
            ++ch.quads;
        }
    }
    emitMerged(ch);
    ch.groupStart[0] = 0;
    for (int g = 0; g < VoxelCube::kFaces; ++g) {
        // Within a direction, the outermost slice first: a camera that sees
        // these faces is on their outer side, so they come near to far and
        // what they cover fails the depth test early.
        const int face = kDrawOrder[static_cast<std::size_t>(g)];
        const glm::ivec3 n = VoxelCube::kFaceNormals[static_cast<std::size_t>(face)];
        const bool outward = n.x + n.y + n.z > 0;
        for (int k = 0; k < kChunkSide; ++k) {
            const auto& slice = groups_[static_cast<std::size_t>(face)]
                                       [static_cast<std::size_t>(outward ? kChunkSide - 1 - k : k)];
            ch.cubeIndices.insert(ch.cubeIndices.end(), slice.begin(), slice.end());
        }
        ch.groupStart[static_cast<std::size_t>(g) + 1] = static_cast<int>(ch.cubeIndices.size());
    }
    ch.urgent = false;
    ch.lazy = false;
    ch.staged = true;
}

void VoxelBatch::emitMerged(Chunk& ch) {
    const glm::ivec3 origin = ch.coord * kChunkSide;
    for (int face = 0; face < VoxelCube::kFaces; ++face) {
        MergeScratch& m = merge_[static_cast<std::size_t>(face)];
        if (!m.slices) continue;
        const auto axes = mergeAxes(face);
        const auto& fv = VoxelCube::kFaceVertices[static_cast<std::size_t>(face)];
        for (int slice = 0; slice < kChunkSide; ++slice) {
            if (!(m.slices & (1u << slice))) continue;
            auto& group = groups_[static_cast<std::size_t>(face)][static_cast<std::size_t>(slice)];
            const int sliceBase = slice * kChunkSide * kChunkSide;
            for (int v = 0; v < kChunkSide; ++v)
                for (int u = 0; u < kChunkSide; ++u) {
                    const auto at = static_cast<std::size_t>(sliceBase + v * kChunkSide + u);
                    if (!m.used[at]) continue;
                    const std::uint64_t key = m.key[at];
                    auto alike = [&](std::size_t i) { return m.used[i] && m.key[i] == key; };
                    // Greedy: as wide as the row allows, then as many rows as
                    // match over that whole width.
                    int w = 1;
                    while (u + w < kChunkSide && alike(at + static_cast<std::size_t>(w)))
                        ++w;
                    int h = 1;
                    for (; v + h < kChunkSide; ++h) {
                        const std::size_t row = at + static_cast<std::size_t>(h * kChunkSide);
                        bool whole = true;
                        for (int k = 0; k < w && whole; ++k)
                            whole = alike(row + static_cast<std::size_t>(k));
                        if (!whole) break;
                    }
                    for (int j = 0; j < h; ++j)
                        std::fill_n(m.used.begin() + static_cast<std::ptrdiff_t>(at) + j * kChunkSide, w,
                                    std::uint8_t{0});
                    glm::ivec3 first{0};
                    first[axes[0]] = slice;
                    first[axes[1]] = u;
                    first[axes[2]] = v;
                    const glm::ivec3 grid0 = origin + first;
                    const std::uint8_t rgba[4] = {
                        static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
                        static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
                    // A vertex as the single face of `cell` has it: the very
                    // same floats, so every edge meets its neighbours exactly.
                    auto vertexOf = [&](glm::ivec3 cell, std::uint8_t vi) {
                        const glm::vec3 corner = VoxelCube::corner(vi);
                        const glm::vec3 position = mergeOffset_ + glm::vec3(cell);
                        const auto top = static_cast<std::uint8_t>(corner.y > 0.f ? 1 : 0);
                        return CubeVertex{position + glm::vec3(corner.x, corner.y + 0.5f, corner.z),
                                          {static_cast<std::uint8_t>(face), top, 0, 0},
                                          {rgba[0], rgba[1], rgba[2], rgba[3]},
                                          -1.f}; // grown: no grow left to run
                    };
                    auto cellOf = [&](std::uint8_t vi) {
                        const glm::vec3 corner = VoxelCube::corner(vi);
                        glm::ivec3 cell = grid0;
                        if (corner[axes[1]] > 0.f) cell[axes[1]] += w - 1;
                        if (corner[axes[2]] > 0.f) cell[axes[2]] += h - 1;
                        return cell;
                    };
                    if (w + h >= w * h) {
                        // A strip or a 2 x 2: single faces are as few triangles.
                        for (int j = 0; j < h; ++j)
                            for (int i = 0; i < w; ++i) {
                                glm::ivec3 cell = grid0;
                                cell[axes[1]] += i;
                                cell[axes[2]] += j;
                                const auto base = static_cast<std::uint32_t>(ch.cubeVertices.size());
                                for (std::uint8_t vi : fv)
                                    ch.cubeVertices.push_back(vertexOf(cell, vi));
                                for (std::uint8_t k : kSplitSlots[face][0])
                                    group.push_back(base + k);
                                ++ch.quads;
                            }
                        continue;
                    }
                    // The rectangle as a fan around its centre over every
                    // corner of the single faces along its rim: a long edge
                    // would leave its neighbours' corners in its middle (a
                    // T-junction), where rounding can open a one-pixel seam.
                    const auto run = VoxelCube::faceRun(face, false); // a, b, c, a, c, d: the winding
                    const std::uint8_t rim[4] = {run[0], run[1], run[2], run[5]};
                    const auto centre = static_cast<std::uint32_t>(ch.cubeVertices.size());
                    CubeVertex mid = vertexOf(cellOf(rim[0]), rim[0]);
                    mid.position = (mid.position + vertexOf(cellOf(rim[2]), rim[2]).position) * 0.5f;
                    mid.info[1] = 0;
                    ch.cubeVertices.push_back(mid);
                    for (int e = 0; e < 4; ++e) {
                        const std::uint8_t from = rim[e], to = rim[(e + 1) % 4];
                        const glm::ivec3 a = cellOf(from), b = cellOf(to);
                        const int along = a[axes[1]] != b[axes[1]] ? axes[1] : axes[2];
                        const int steps = along == axes[1] ? w : h;
                        const int dir = b[along] > a[along] ? 1 : -1; // w, h ≥ 2: the corners' cells differ
                        for (int k = 0; k < steps; ++k) {
                            glm::ivec3 cell = a;
                            cell[along] += k * dir;
                            ch.cubeVertices.push_back(vertexOf(cell, from));
                        }
                    }
                    const auto rimCount = static_cast<std::uint32_t>(ch.cubeVertices.size()) - centre - 1;
                    for (std::uint32_t k = 0; k < rimCount; ++k) {
                        group.push_back(centre);
                        group.push_back(centre + 1 + k);
                        group.push_back(centre + 1 + (k + 1) % rimCount);
                    }
                    ++ch.quads;
                }
        }
        m.slices = 0;
    }
}

void VoxelBatch::setMergeFaces(bool on) {
    if (on == mergeFaces_) return;
    mergeFaces_ = on;
    markAllUrgent();
}

void VoxelBatch::markAllUrgent() {
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (chunks_[i]->cells > 0) markUrgent(static_cast<int>(i));
}

void VoxelBatch::rebuildBursts(double now) {
    retire(now);
    if (!burstsDirty_) return;
    BurstStage& st = *burstStage_;
    st.vertices.clear();
    st.indices.clear();
    for (std::uint32_t id : bursts_) {
        const Cell& c = entries_[id].cell;
        const auto base = static_cast<std::uint32_t>(st.vertices.size());
        const std::uint8_t rgba[4] = {toByte(c.color.r), toByte(c.color.g), toByte(c.color.b),
                                      toByte(c.color.a)};
        for (std::uint8_t k = 0; k < 4; ++k)
            st.vertices.push_back(
                {c.position, {k, 0, 0, 0}, {rgba[0], rgba[1], rgba[2], rgba[3]}, c.burstStart});
        for (std::uint32_t i : kQuadIndices)
            st.indices.push_back(base + i);
    }
    st.staged = true;
    burstsDirty_ = false;
}

int VoxelBatch::prepare(double now) {
    rebuildBursts(now);

    int rebuilt = 0;
    for (int ci : urgent_) {
        Chunk& ch = *chunks_[static_cast<std::size_t>(ci)];
        if (!ch.urgent) continue;
        rebuild(ch, now);
        ++rebuilt;
    }
    urgent_.clear();
    std::size_t k = 0;
    for (int budget = lazyRebuildsPerFrame; k < lazy_.size() && budget > 0; ++k) {
        Chunk& ch = *chunks_[static_cast<std::size_t>(lazy_[k])];
        if (!ch.lazy) continue;
        rebuild(ch, now);
        ++rebuilt;
        --budget;
    }
    lazy_.erase(lazy_.begin(), lazy_.begin() + static_cast<std::ptrdiff_t>(k));
    lastRebuilt_ = rebuilt;
    return rebuilt;
}

std::uint8_t VoxelBatch::facingDirections(glm::vec3 lo, glm::vec3 hi, glm::vec3 eye) {
    // A face of direction N on a cube standing on plane point p can face the
    // eye when the eye is beyond the face's plane: for +x beyond p.x + ½, for
    // the top beyond the lowest a growing top can be.
    unsigned out = 0;
    auto set = [&](int face, bool on) { out |= on ? 1u << face : 0u; };
    set(VoxelCube::PosX, eye.x > lo.x + 0.5f);
    set(VoxelCube::NegX, eye.x < hi.x - 0.5f);
    set(VoxelCube::PosZ, eye.z > lo.z + 0.5f);
    set(VoxelCube::NegZ, eye.z < hi.z - 0.5f);
    set(VoxelCube::PosY, eye.y > lo.y + VoxelLook::kGrowFrom);
    set(VoxelCube::NegY, eye.y < hi.y);
    return static_cast<std::uint8_t>(out);
}

std::uint8_t VoxelBatch::faceMask(Handle h) const {
    return contains(h) ? entries_[h.index].faceMask : 0;
}

bool VoxelBatch::chunkDirty(glm::ivec3 chunk) const {
    const Chunk* ch = findChunk(chunk);
    return ch && (ch->urgent || ch->lazy);
}

VoxelBatch::Stats VoxelBatch::stats() const {
    Stats s;
    for (const auto& ch : chunks_) {
        if (ch->cells > 0) ++s.chunks;
        if (ch->urgent || ch->lazy) ++s.dirtyChunks;
        s.cubeFaces += ch->cubeFaces;
        s.quads += ch->quads;
        s.tiles += ch->tiles;
    }
    s.bursts = static_cast<int>(bursts_.size());
    s.rebuilt = lastRebuilt_;
    s.drawnChunks = drawnChunks_;
    s.drawnTileChunks = drawnTileChunks_;
    return s;
}

void VoxelBatch::inspect(nlohmann::json& out) const {
    const Stats s = stats();
    out["cells"] = size();
    out["chunks"] = s.chunks;
    out["cubeFaces"] = s.cubeFaces;
    out["quads"] = s.quads;
    out["tiles"] = s.tiles;
    out["bursts"] = s.bursts;
    out["glyphTurn"] = glyphTurn_;
    out["cameraDistance"] = cameraDistance;
    out["fade"] = fadeAmount();
    out["patterns"] = patterns;
    out["highContrast"] = highContrast;
}

// --- Drawing ---

void VoxelBatch::upload() {
    const std::uint64_t gen = GlDevice::generation();
    for (auto& p : chunks_) {
        Chunk& ch = *p;
        // A new context (the window was made again) has none of our buffers.
        if (!ch.staged && ch.uploadedGeneration != gen) rebuild(ch, time());
        if (!ch.staged) continue;
        ch.cube.upload(ch.cubeVertices, kCubeLayout, ch.cubeIndices, GeometryBuffer::Usage::Dynamic);
        ch.tile.upload(ch.tileVertices, kTileLayout, ch.tileIndices, GeometryBuffer::Usage::Dynamic);
        // The GPU has it now; the CPU copy would only double the memory.
        std::vector<CubeVertex>().swap(ch.cubeVertices);
        std::vector<std::uint32_t>().swap(ch.cubeIndices);
        std::vector<TileVertex>().swap(ch.tileVertices);
        std::vector<std::uint32_t>().swap(ch.tileIndices);
        ch.staged = false;
        ch.uploadedGeneration = gen;
    }
    BurstStage& st = *burstStage_;
    if (!st.staged && st.uploadedGeneration != gen) {
        burstsDirty_ = true;
        rebuildBursts(time());
    }
    if (st.staged) {
        burstGpu_->upload(st.vertices, kCubeLayout, st.indices, GeometryBuffer::Usage::Dynamic);
        st.staged = false;
        st.uploadedGeneration = gen;
    }
}

void VoxelBatch::drawOpaque(const RenderContext& ctx) {
    upload();
    const glm::mat4 model = transform()->localToWorldMatrix();
    const Frustum view = Frustum::of(ctx.viewProjection * model);
    drawnChunks_ = drawnTileChunks_ = 0;
    if (Shader* s = ctx.shader(ShaderRegistry::kVoxelCube)) {
        s->use();
        ctx.applyCommon(*s, model);
        glUniform1f(s->uniform("uTime"), static_cast<float>(time()));
        // Every face of a direction gets the same light: work it out here once
        // instead of in every vertex.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
        glm::vec3 faceLight[VoxelCube::kFaces];
        for (int f = 0; f < VoxelCube::kFaces; ++f)
            faceLight[f] = ctx.lightAt(glm::normalize(
                normalMatrix * glm::vec3(VoxelCube::kFaceNormals[static_cast<std::size_t>(f)])));
        glUniform3fv(s->uniform("uFaceLight"), VoxelCube::kFaces, &faceLight[0].x);
        // Faces turned away from the camera are not even sent: per chunk, a
        // direction is drawn only when one of its faces' planes can face the
        // camera. Saves about half the vertex work, which is what a software
        // rasteriser spends most of its frame on.
        const glm::vec3 eye = glm::vec3(glm::inverse(model) * glm::vec4(ctx.cameraPosition, 1.f));
        // Near chunks first: what they cover fails the depth test early.
        drawOrder_.clear();
        for (const auto& ch : chunks_) {
            if (ch->cube.indexCount() == 0) continue;
            // The cubes stand on their plane points, a unit wide and tall.
            if (cullChunks && !view.mayShow(ch->lo - glm::vec3(0.5f, 0.f, 0.5f), ch->hi + glm::vec3(0.5f, 1.f, 0.5f)))
                continue;
            const glm::vec3 d = (ch->lo + ch->hi) * 0.5f - eye;
            drawOrder_.emplace_back(glm::dot(d, d), ch.get());
        }
        std::sort(drawOrder_.begin(), drawOrder_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        auto drawChunk = [&](Chunk& ch) {
            const std::uint8_t show = facingDirections(ch.lo, ch.hi, eye);
            ch.cube.bind();
            int run = -1; // start of the current run of groups to draw
            for (int g = 0; g <= VoxelCube::kFaces; ++g) {
                const bool draw = g < VoxelCube::kFaces && (show >> kDrawOrder[static_cast<std::size_t>(g)] & 1u);
                if (draw && run < 0) run = g;
                if (draw || run < 0) continue;
                const int first = ch.groupStart[static_cast<std::size_t>(run)];
                const int count = ch.groupStart[static_cast<std::size_t>(g)] - first;
                run = -1;
                if (count == 0) continue;
                ch.cube.draw(first, count);
                ctx.countDraw(count / 3);
            }
            ++drawnChunks_;
        };
        const std::size_t n = drawOrder_.size();
        if (!cullChunks || !occlusionTests || n < kQueryFrom) {
            for (const auto& [distance, ch] : drawOrder_)
                drawChunk(*ch);
        } else {
            // Chunks hidden behind nearer ones. Drawn outright, near to far:
            // the nearest eighth and every chunk some of whose faces showed
            // the last time it was drawn (its own query, read now that its
            // frame is done, says). The rest go in waves of growing size,
            // each wave's boxes first tested against the depth drawn so far
            // (one wait for the GPU per wave) and only the chunks whose box
            // would show a pixel drawn. A box holds all of its chunk's faces,
            // so a hidden box hides them all: the picture is the same. With
            // the camera still, the chunks that show are all drawn before the
            // first test, so the tests find every hidden one in one wave.
            const glm::mat4 mvp = ctx.viewProjection * model;
            const GLint mvpAt = s->uniform("uMVP");
            const std::size_t nearest = std::max<std::size_t>(n / 8, kQueryFrom / 2);
            std::size_t outright = 0;
            for (std::size_t i = 0; i < n; ++i) {
                Chunk& ch = *drawOrder_[i].second;
                if (ch.seenQueryIssued && GlDevice::owns(ch.seenQuery)) {
                    GLuint available = 0;
                    glGetQueryObjectuiv(ch.seenQuery.id, GL_QUERY_RESULT_AVAILABLE, &available);
                    if (available) {
                        GLuint any = 1;
                        glGetQueryObjectuiv(ch.seenQuery.id, GL_QUERY_RESULT, &any);
                        ch.seen = any != 0;
                    }
                }
                ch.seenQueryIssued = false;
                if (i >= nearest && !ch.seen) continue;
                // Kept in near-to-far order at the front; the others after.
                std::swap(drawOrder_[outright], drawOrder_[i]);
                ++outright;
            }
            // The swaps above moved some far chunks behind nearer ones that
            // are tested: put the tested part back in near-to-far order.
            std::sort(drawOrder_.begin() + static_cast<std::ptrdiff_t>(outright), drawOrder_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < outright; ++i) {
                Chunk& ch = *drawOrder_[i].second;
                if (!GlDevice::owns(ch.seenQuery)) ch.seenQuery = GlDevice::createQuery();
                glBeginQuery(GL_ANY_SAMPLES_PASSED, ch.seenQuery.id);
                drawChunk(ch);
                glEndQuery(GL_ANY_SAMPLES_PASSED);
                ch.seenQueryIssued = true;
            }
            std::size_t done = outright;
            while (done < n) {
                const std::size_t end = std::min(n, done * 2);
                drawHiddenTests(mvp, mvpAt, eye, done, end);
                glUniformMatrix4fv(mvpAt, 1, GL_FALSE, &mvp[0][0]);
                for (std::size_t i = done; i < end; ++i) {
                    GLuint any = 1;
                    const GlHandle& q = queries_[i - done];
                    if (q) glGetQueryObjectuiv(q.id, GL_QUERY_RESULT, &any);
                    Chunk& ch = *drawOrder_[i].second;
                    ch.seen = any != 0;
                    if (any) drawChunk(ch);
                }
                done = end;
            }
        }
    }
    // Tiles only of the chunks in view (the layer being coloured).
    tileOrder_.clear();
    for (const auto& ch : chunks_)
        if (ch->tile.indexCount() > 0 &&
            (!cullChunks || view.mayShow(ch->tileLo - glm::vec3(0.5f, 0.f, 0.5f), ch->tileHi + glm::vec3(0.5f, 0.f, 0.5f))))
            tileOrder_.push_back(ch.get());
    drawnTileChunks_ = static_cast<int>(tileOrder_.size());
    if (!tileOrder_.empty()) {
        if (Shader* s = ctx.shader(ShaderRegistry::kVoxelTile)) {
            s->use();
            ctx.applyCommon(*s, model);
            glUniform4fv(s->uniform("uSelectColor"), 1, &selectColor.x);
            glUniform1f(s->uniform("uFade"), fadeAmount());
            // Numbers stand upright for this camera: the camera's up in the
            // cells' space picks the quarter turn.
            glyphTurn_ = glyphTurnFor(glm::vec3(glm::inverse(model) * glm::vec4(ctx.cameraUp, 0.f)), glyphTurn_);
            glUniform1i(s->uniform("uGlyphTurn"), glyphTurn_);
            glUniform1i(s->uniform("uPatterns"), patterns ? 1 : 0);
            glUniform1i(s->uniform("uHighContrast"), highContrast ? 1 : 0);
            glUniform1i(s->uniform("uAtlas"), 0);
            ctx.numberAtlas().bind(0);
            // Tiles lie on the top faces of the cubes below: pull them forward.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(-1.f, -2.f);
            for (Chunk* ch : tileOrder_) {
                if (!ch->tile.bind()) continue;
                ch->tile.draw(0, ch->tile.indexCount());
                ctx.countDraw(ch->tile.indexCount() / 3);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    GeometryBuffer::unbind();
}

int VoxelBatch::shownIndices(const Chunk& ch, std::uint8_t show) {
    int n = 0;
    for (int g = 0; g < VoxelCube::kFaces; ++g)
        if (show >> kDrawOrder[static_cast<std::size_t>(g)] & 1u)
            n += ch.groupStart[static_cast<std::size_t>(g) + 1] - ch.groupStart[static_cast<std::size_t>(g)];
    return n;
}

void VoxelBatch::drawHiddenTests(const glm::mat4& mvp, int mvpAt, glm::vec3 eye, std::size_t from, std::size_t to) {
    if (boxGpu_->indexCount() == 0) {
        // The unit box, 0..1 on every axis, as cube vertices.
        std::vector<CubeVertex> v;
        for (int i = 0; i < 8; ++i)
            v.push_back({glm::vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1), {0, 0, 0, 0}, {255, 255, 255, 255}, -1.f});
        const std::vector<std::uint32_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        boxGpu_->upload(v, kCubeLayout, idx, GeometryBuffer::Usage::Static);
    }
    if (queries_.size() < to - from) queries_.resize(to - from);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE); // inside faces too: a box cut by the near plane still shows
    boxGpu_->bind();
    for (std::size_t i = from; i < to; ++i) {
        const Chunk& ch = *drawOrder_[i].second;
        GlHandle& q = queries_[i - from];
        // A little larger than the faces, so a box never loses to its own
        // faces' depth; with the eye inside there is nothing to test.
        const glm::vec3 lo = ch.lo - glm::vec3(0.51f, 0.01f, 0.51f), hi = ch.hi + glm::vec3(0.51f, 1.01f, 0.51f);
        // A test costs about as much as drawing a few hundred triangles.
        const bool cheap = shownIndices(ch, facingDirections(ch.lo, ch.hi, eye)) < kTestWorthIndices;
        if (cheap || (glm::all(glm::greaterThan(eye, lo)) && glm::all(glm::lessThan(eye, hi)))) {
            if (q) GlDevice::deleteQuery(q); // read as "shows"
            continue;
        }
        if (!GlDevice::owns(q)) q = GlDevice::createQuery();
        const glm::mat4 box = mvp * glm::translate(glm::mat4(1.f), lo) * glm::scale(glm::mat4(1.f), hi - lo);
        glUniformMatrix4fv(mvpAt, 1, GL_FALSE, &box[0][0]);
        glBeginQuery(GL_ANY_SAMPLES_PASSED, q.id);
        boxGpu_->draw(0, 36);
        glEndQuery(GL_ANY_SAMPLES_PASSED);
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void VoxelBatch::drawTransparent(const RenderContext& ctx) {
    drawMarks(ctx);
    if (burstGpu_->indexCount() == 0) return;
    Shader* s = ctx.shader(ShaderRegistry::kVoxelBurst);
    if (!s) return;
    s->use();
    ctx.applyCommon(*s, transform()->localToWorldMatrix());
    glUniform1f(s->uniform("uTime"), static_cast<float>(time()));
    burstGpu_->bind();
    burstGpu_->draw(0, burstGpu_->indexCount());
    ctx.countDraw(burstGpu_->indexCount() / 3);
    GeometryBuffer::unbind();
}

} // namespace vb
