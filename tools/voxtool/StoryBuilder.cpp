/*
 * Turns a folder of story sources and the finished models into the game's files: one scene
 * template per story, plus the tables of stories and theme groups. generate loads and cross-checks
 * the stories first, collecting errors rather than stopping at the first, and builds templates
 * only when that list has not grown. makeTemplate asks makeGround for the voxel ground and its map
 * of land and water cells, tests each mode's footing against that map, then builds the node tree.
 * Ground and mode lengths are in cells until the diorama node scales them. Results go into a map
 * of files; nothing here writes to disk.
 */
#include "tools/voxtool/StoryBuilder.hpp"

#include "game/model/ModelBox.hpp"

#include "engine/core/Transform.hpp"
#include "tools/voxtool/SoundSynth.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

// --- Index ---
// Geometry   footprints of modes, outlines of the ground
// Ground     the slab, its features and scatter
// Template   one story's scene template
// Tables     the story, group and theme-name tables; the checks across stories

namespace vb::voxtool {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// --- Geometry ---

glm::vec4 unit(const RGBAColor& c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.f; }

// Rounds and clamps each channel, so 127.6 becomes 80 (hex) and 300 becomes ff. Alpha is left out,
// which means that two colours differing only in alpha count as the same wherever this string is
// compared, as in makeGround's palette.
std::string hex(const RGBAColor& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 255.f))); };
    return fmt::format("#{:02x}{:02x}{:02x}", ch(c.r), ch(c.g), ch(c.b));
}

// The diorama-space point (x along the ground, z away) that a turn of `turn`
// degrees about the vertical axis makes of a mode-space offset.
glm::vec3 turned(float turn, glm::vec3 p) { return Transform::fromEuler({0.f, turn, 0.f}) * p; }

// A mode's footprint on the ground: a turned rectangle.
struct Footprint {
    // All in cells, on the ground plane: a vec2's y holds the diorama's z. u and v are the unit
    // directions that the model's own x and z axes point in once it is turned, and half holds the
    // half sizes along them.
    glm::vec2 centre{0.f}, half{0.f}, u{1.f, 0.f}, v{0.f, 1.f};

    Footprint(const StorySource::Mode& m, const Shape& s) : centre(m.at) {
        half = {s.Points.sizeX() * 0.5f, s.Points.sizeZ() * 0.5f};
        const glm::vec3 ux = turned(m.turn, {1.f, 0.f, 0.f}), vz = turned(m.turn, {0.f, 0.f, 1.f});
        u = {ux.x, ux.z};
        v = {vz.x, vz.z};
    }
    bool contains(glm::vec2 p, float margin = 0.f) const {
        // Projecting the offset onto u and v undoes the turn, so the test is that of a plain
        // rectangle. The margin widens all four sides: a half width of 2 with a margin of 1
        // accepts points up to 3 cells from the centre line.
        const glm::vec2 d = p - centre;
        return std::abs(glm::dot(d, u)) <= half.x + margin && std::abs(glm::dot(d, v)) <= half.y + margin;
    }
    // Half the footprint's extent along a unit axis.
    float reach(glm::vec2 axis) const {
        // Adds up what both half sizes contribute along the axis. A 4 x 2 footprint turned by 45
        // degrees reaches 2 * 0.707 + 1 * 0.707, about 2.12 cells, along x.
        return half.x * std::abs(glm::dot(u, axis)) + half.y * std::abs(glm::dot(v, axis));
    }
};

// Whether two footprints come closer than gap (separating axes).
bool tooClose(const Footprint& a, const Footprint& b, float gap) {
    // For rectangles the four edge directions are enough: if they are apart along one of them,
    // they do not touch. Standing exactly gap apart is allowed. Two unturned 4-wide footprints
    // side by side with a gap of 1 need 2 + 2 + 1 = 5 cells between centres; at 4.9 they are too
    // close.
    for (glm::vec2 axis : {a.u, a.v, b.u, b.v}) {
        const float apart = std::abs(glm::dot(b.centre - a.centre, axis));
        if (apart >= a.reach(axis) + b.reach(axis) + gap) return false;
    }
    return true;
}

// Corner radius of a box-shaped ground or patch, in cells.
constexpr float kBoxCorner = 3.f;

// Whether the point (from the centre) lies in an outline of the given half sizes.
bool insideOutline(StorySource::Outline shape, glm::vec2 half, glm::vec2 p) {
    // Tapering can shrink a lower layer's half sizes to nothing; such a layer holds no point, and
    // the division for the round outline never sees a zero.
    if (half.x <= 0.f || half.y <= 0.f) return false;
    if (shape == StorySource::Outline::Round) {
        const glm::vec2 q = p / half;
        return glm::dot(q, q) <= 1.f;
    }
    const glm::vec2 a = glm::abs(p);
    if (a.x > half.x || a.y > half.y) return false;
    // The radius may not exceed the half sizes, or inner would go negative on a narrow patch.
    const float r = std::min({kBoxCorner, half.x, half.y});
    const glm::vec2 inner = half - glm::vec2(r);
    // Outside the four corner squares the box test has already settled it; within them the corner
    // arc decides. With half sizes of 10, inner is 7: the point (9, 9) gives 2² + 2² = 8, within
    // 3² = 9, and is inside, while (9.5, 9.5) gives 12.5 and is cut off.
    if (a.x <= inner.x || a.y <= inner.y) return true;
    const glm::vec2 d = a - inner;
    return glm::dot(d, d) <= r * r;
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Clamping t to the segment gives a path round ends, since a point beyond an end is measured
    // to that end. When a and b coincide, t stays 0 and the distance is to that single point.
    const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(p - (a + ab * t));
}

// A small deterministic hash of a cell, for speckle and scatter.
std::uint32_t cellHash(int x, int z, std::uint32_t seed) {
    // Works in unsigned arithmetic, where overflow wraps by definition, so the result is the same
    // on each platform. The generated grounds depend on these constants: changing one moves the
    // flecks and the scatter of the stories that use them.
    std::uint32_t h = seed * 0x9e3779b9u ^ static_cast<std::uint32_t>(x) * 0x85ebca6bu ^
                      static_cast<std::uint32_t>(z) * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The modes of a story that have a model, with their records.
std::vector<std::pair<const StorySource::Mode*, const Shape*>> placed(const StorySource& story,
                                                                       const StoryBuilder::Models& models) {
    std::vector<std::pair<const StorySource::Mode*, const Shape*>> out;
    // A mode whose model is absent or null is skipped silently here; generate reports models
    // missing from the map itself, before any template is made.
    for (const StorySource::Mode& m : story.modes)
        if (const auto it = models.find(m.model); it != models.end() && it->second)
            out.emplace_back(&m, it->second);
    // Modes go in mode order whatever order the source places them in.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first->model < b.first->model; });
    return out;
}

} // namespace

// --- Ground ---

StoryBuilder::Ground StoryBuilder::makeGround(const StorySource& story, const Models& models) {
    const StorySource::Ground& g = story.ground;
    const int W = g.width, L = g.length, H = g.height;
    Ground out;
    // Gives a colour's palette index, adding the colour only if no entry has the same hex form.
    // Equal colours therefore share an index, which the scatter step relies on when it compares
    // cells with top and speckle.
    auto colour = [&](const RGBAColor& c) {
        for (std::size_t i = 0; i < out.palette.size(); ++i)
            if (hex(out.palette[i]) == hex(c)) return static_cast<std::uint8_t>(i);
        out.palette.push_back(c);
        return static_cast<std::uint8_t>(out.palette.size() - 1);
    };
    const std::uint8_t top = colour(g.top), side = colour(g.side);
    const std::uint8_t speckle = g.hasSpeckle ? colour(g.speckle) : top;
    const bool scatter = !story.scatters.empty();
    // Scatter lies on the ground in one extra layer, at y = H, which exists only when the story
    // has some. The grid takes its arguments in the order x, z, y.
    out.grid = VoxelGrid(W, L, H + (scatter ? 1 : 0));
    const glm::vec2 half(W * 0.5f, L * 0.5f);
    // The middle of a cell, measured from the centre of the ground: with W = 10, cell 0 is at -4.5
    // and cell 9 at 4.5. Features and modes are placed in the same frame.
    auto centreOf = [&](int x, int z) { return glm::vec2(x + 0.5f - half.x, z + 0.5f - half.y); };

    for (int y = 0; y < H; ++y) {
        // The top layer keeps the full outline and each layer below it shrinks by taper more on
        // every side. With H = 4 and a taper of 1, the insets from the top down are 0, 1, 2 and 3.
        const float inset = static_cast<float>((H - 1 - y) * g.taper);
        for (int z = 0; z < L; ++z)
            for (int x = 0; x < W; ++x)
                if (insideOutline(g.shape, half - glm::vec2(inset), centreOf(x, z))) {
                    // About 22 cells in 100 are flecked. The hash takes only the cell and a fixed
                    // seed, so a cell's fleck stays put when the story's other settings change.
                    const bool flecked = g.hasSpeckle && cellHash(x, z, 7) % 100 < 22;
                    out.grid.set(x, z, y, y == H - 1 ? (flecked ? speckle : top) : side);
                }
    }
    const int topY = H - 1;
    // Features are applied in source order, each reading the grid as the earlier ones left it. A
    // later path or patch paints over an earlier one but stops at a pond, because solid is false
    // where the top cell has been removed.
    for (const StorySource::Feature& f : story.features) {
        const std::uint8_t c = colour(f.color);
        const std::uint8_t second = f.hasSecond ? colour(f.second) : c;
        for (int z = 0; z < L; ++z)
            for (int x = 0; x < W; ++x) {
                const glm::vec2 p = centreOf(x, z);
                const bool solid = out.grid.at(x, z, topY) != VoxelGrid::kEmpty;
                switch (f.kind) {
                case StorySource::FeatureKind::Pond: {
                    const glm::vec2 r = f.size * 0.5f;
                    if (insideOutline(StorySource::Outline::Round, r, p - f.at)) {
                        // The pond takes away the top cell and colours the one beneath, so its
                        // water lies one layer down. The test accepts cells that are already
                        // water, so overlapping ponds merge, and skips cells outside the ground.
                        // Near the edge the taper may have left the lower cell empty; it is filled
                        // here all the same.
                        if (solid || out.grid.at(x, z, topY - 1) != VoxelGrid::kEmpty) {
                            out.grid.set(x, z, topY, VoxelGrid::kEmpty);
                            out.grid.set(x, z, topY - 1, c);
                        }
                    } else if (f.hasSecond && solid &&
                               insideOutline(StorySource::Outline::Round, r + glm::vec2(1.5f), p - f.at)) {
                        // The shore is a ring reaching 1.5 cells past the water. It needs a solid
                        // top cell, so it does not cover the water of an earlier pond.
                        out.grid.set(x, z, topY, second);
                    }
                    break;
                }
                case StorySource::FeatureKind::Path:
                    if (solid && segmentDistance(p, f.from, f.to) <= f.width * 0.5f) out.grid.set(x, z, topY, c);
                    break;
                case StorySource::FeatureKind::Patch:
                    if (solid && insideOutline(f.shape, f.size * 0.5f, p - f.at)) {
                        // Stripes run along x, two cells each, like the rows of a field.
                        const int row = static_cast<int>(std::floor((p.y - f.at.y) / 2.f));
                        out.grid.set(x, z, topY, f.hasSecond && (row & 1) ? second : c);
                    }
                    break;
                }
            }
    }

    // Sorted out once the features are done, because ponds change the answer: a filled top cell is
    // land, a filled cell only beneath it is water. Scatter comes later in a layer of its own and
    // does not affect the map. makeTemplate reads it with the same x + z * W index.
    out.cells.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(L), Cell::None);
    for (int z = 0; z < L; ++z)
        for (int x = 0; x < W; ++x)
            out.cells[static_cast<std::size_t>(x + z * W)] =
                out.grid.at(x, z, topY) != VoxelGrid::kEmpty       ? Cell::Land
                : out.grid.at(x, z, topY - 1) != VoxelGrid::kEmpty ? Cell::Water
                                                                   : Cell::None;

    if (scatter) {
        std::vector<Footprint> feet;
        for (const auto& [m, shape] : placed(story, models))
            feet.emplace_back(*m, *shape);
        for (const StorySource::Scatter& s : story.scatters) {
            const std::uint8_t c = colour(s.color);
            int left = s.count;
            // Tries at most 40 cells per wanted piece, so 5 pieces get 200 tries. The cap ends the
            // loop when there is no room left, and a crowded ground then simply gets fewer pieces.
            for (std::uint32_t k = 0; left > 0 && k < static_cast<std::uint32_t>(s.count) * 40u; ++k) {
                const std::uint32_t h = cellHash(static_cast<int>(k), s.seed, 0x5bd1e995u);
                // One hash serves both coordinates: x comes from the whole value and z from the
                // bits above the lowest twelve, so that the two do not move in step.
                const int x = static_cast<int>(h % static_cast<std::uint32_t>(W));
                const int z = static_cast<int>((h >> 12) % static_cast<std::uint32_t>(L));
                const std::uint8_t under = out.grid.at(x, z, topY);
                // Pieces land only on cells in the ground's own top or speckle colour, which keeps
                // them off water, shores, paths and patches in other colours. A cell that already
                // has a piece is refused without counting it, so pieces never share a cell.
                if ((under != top && under != speckle) || out.grid.at(x, z, H) != VoxelGrid::kEmpty) continue;
                const glm::vec2 p = centreOf(x, z);
                // Keeps one cell clear around each mode as well as the area under it.
                if (std::any_of(feet.begin(), feet.end(), [&](const Footprint& f) { return f.contains(p, 1.f); }))
                    continue;
                out.grid.set(x, z, H, c);
                --left;
            }
        }
    }
    return out;
}

// --- Template ---

namespace {

using Node = SceneTemplate::Node;

// A particle effect's settings by kind, in world units and seconds. They
// stream while the finished story is shown (the game plays them then).
SceneTemplate::ParticleData particleSettings(const StorySource::Particles& p) {
    using K = StorySource::ParticleKind;
    // The switch sets what differs between kinds; whatever a case leaves out, such as coneAngle
    // for fireflies, keeps ParticleData's default.
    SceneTemplate::ParticleData d;
    d.fadeOut = true;
    d.playOnEnable = false;
    switch (p.kind) {
    case K::Fireflies:
        d.startColorMin = {0.75f, 0.95f, 0.35f, 0.9f};
        d.startColorMax = {1.f, 1.f, 0.6f, 1.f};
        d.startSpeed = {0.15f, 0.5f};
        d.startLifetime = {3.f, 5.f};
        d.startSize = {0.28f, 0.42f};
        d.gravity = {0.f, 0.04f, 0.f};
        d.damping = 0.25f;
        d.rateOverTime = 2.f;
        d.additive = true;
        d.burst = 5;
        break;
    case K::Sparkles:
        d.startColorMin = {1.f, 0.9f, 0.6f, 0.9f};
        d.startColorMax = {1.f, 1.f, 1.f, 1.f};
        d.startSpeed = {0.3f, 1.2f};
        d.startLifetime = {0.8f, 1.6f};
        d.startSize = {0.18f, 0.34f};
        d.gravity = {0.f, 0.2f, 0.f};
        d.damping = 0.6f;
        d.rateOverTime = 4.f;
        d.additive = true;
        d.burst = 6;
        break;
    case K::Smoke:
        d.startColorMin = {0.62f, 0.62f, 0.64f, 0.35f};
        d.startColorMax = {0.85f, 0.85f, 0.86f, 0.5f};
        d.startSpeed = {0.5f, 0.9f};
        d.startLifetime = {2.6f, 4.f};
        d.startSize = {0.6f, 1.1f};
        d.gravity = {0.15f, 0.35f, 0.f};
        d.damping = 0.35f;
        d.coneAngle = 14.f;
        d.rateOverTime = 2.5f;
        d.burst = 3;
        break;
    case K::Embers:
        d.startColorMin = {1.f, 0.45f, 0.1f, 0.9f};
        d.startColorMax = {1.f, 0.8f, 0.3f, 1.f};
        d.startSpeed = {0.8f, 1.8f};
        d.startLifetime = {0.8f, 1.6f};
        d.startSize = {0.12f, 0.22f};
        d.gravity = {0.f, 0.6f, 0.f};
        d.damping = 0.5f;
        d.coneAngle = 22.f;
        d.rateOverTime = 5.f;
        d.additive = true;
        d.burst = 4;
        break;
    // The one kind with a downward pull: drops leave fast within a wide cone and fall back within
    // a second. The other kinds have a small upward one and drift.
    case K::Spray:
        d.startColorMin = {0.8f, 0.9f, 1.f, 0.7f};
        d.startColorMax = {1.f, 1.f, 1.f, 0.95f};
        d.startSpeed = {1.8f, 3.2f};
        d.startLifetime = {0.6f, 1.f};
        d.startSize = {0.14f, 0.28f};
        d.gravity = {0.f, -6.f, 0.f};
        d.damping = 0.2f;
        d.coneAngle = 35.f;
        d.rateOverTime = 6.f;
        d.burst = 8;
        break;
    }
    // The story's colour replaces only red, green and blue, so each kind keeps its own
    // transparency. The darker end is 80 percent of it: a full channel ranges from 0.8 to 1.
    if (p.hasColor) {
        const glm::vec4 c = unit(p.color);
        d.startColorMax = {c.r, c.g, c.b, d.startColorMax.a};
        d.startColorMin = {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, d.startColorMin.a};
    }
    return d;
}

nlohmann::json colourJson(glm::vec4 c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }

} // namespace

std::optional<SceneTemplate> StoryBuilder::makeTemplate(const StorySource& story, const Models& models,
                                                        std::vector<std::string>& errors) {
    // errors is shared with the other stories, so failure is judged by whether the list has grown
    // during this call, not by whether it is empty.
    const std::size_t errorsBefore = errors.size();
    const Ground ground = makeGround(story, models);
    const StorySource::Ground& g = story.ground;
    const float H = static_cast<float>(g.height);
    auto where = [&](int line) { return fmt::format("{}:{}", story.file, line); };

    // Every mode stands on what it asks for and keeps its distance from the others.
    const auto modes = placed(story, models);
    std::vector<Footprint> feet;
    for (const auto& [m, shape] : modes) {
        // An unturned 4-wide mode on a 20-wide ground fits at x = 8, where 2 + 8 = 10 is just the
        // edge, but not at 8.5. The 1e-3 allows for rounding in turned footprints. The cell loops
        // that follow stop at the first cell that does not suit.
        const Footprint f(*m, *shape);
        // Every ground cell whose centre the footprint covers, and no part of
        // the footprint outside the ground's box.
        bool fits = f.reach({1.f, 0.f}) + std::abs(f.centre.x) <= g.width * 0.5f + 1e-3f &&
                    f.reach({0.f, 1.f}) + std::abs(f.centre.y) <= g.length * 0.5f + 1e-3f;
        for (int z = 0; z < g.length && fits; ++z)
            for (int x = 0; x < g.width && fits; ++x) {
                const glm::vec2 p(x + 0.5f - g.width * 0.5f, z + 0.5f - g.length * 0.5f);
                if (!f.contains(p)) continue;
                const Cell c = ground.cells[static_cast<std::size_t>(x + z * g.width)];
                // A mode that may stand on anything accepts land and water alike but not a hole in
                // the outline.
                fits = m->on == StorySource::Footing::Land    ? c == Cell::Land
                       : m->on == StorySource::Footing::Water ? c == Cell::Water
                                                              : c != Cell::None;
            }
        if (!fits)
            errors.push_back(fmt::format("{}: mode {} ({} x {} cells at {},{}) is off its ground: {}", where(m->line),
                                         m->model, shape->Points.sizeX(), shape->Points.sizeZ(), m->at.x, m->at.y,
                                         m->on == StorySource::Footing::Land
                                             ? "it reaches over the edge or into water (on=water or on=any?)"
                                         : m->on == StorySource::Footing::Water ? "it reaches out of the water"
                                                                                : "it reaches over the edge"));
        // Compares with the modes before this one only, so a pair is reported once. Every mode
        // adds exactly one footprint, even one that is off its ground, and so feet[i] and modes[i]
        // always belong together.
        for (std::size_t i = 0; i < feet.size(); ++i)
            if (tooClose(feet[i], f, kModeGap))
                errors.push_back(fmt::format("{}: mode {} overlaps mode {} (line {}) or stands within {} cell of it",
                                             where(m->line), m->model, modes[i].first->model,
                                             modes[i].first->line, kModeGap));
        feet.push_back(f);
    }
    if (errors.size() != errorsBefore) return std::nullopt;

    SceneTemplate t;
    t.source = fmt::format("story_{}.json", story.id);
    // The mesh names here, "ground" and "mode_" plus the model number, are what the nodes below
    // refer to; both sides must change together.
    t.meshes.emplace("ground", modelBox(ground.grid, ground.palette));
    for (const auto& [m, shape] : modes)
        t.meshes.emplace(fmt::format("mode_{}", m->model), modelBox(shape->Points, shape->Palette));

    // The diorama's own frame is in cells; the root's is in world units. It is
    // lowered so that the page's camera, which looks at the root, sees the
    // ground and the models' middle rather than the ground's underside.
    float tallest = 0.f;
    for (const auto& [m, shape] : modes)
        tallest = std::max(tallest, static_cast<float>(shape->Points.sizeY()));
    // For a ground 4 cells high, a tallest model of 10 and a scale of 0.1, the diorama sinks by (4
    // + 10 * 0.3) * 0.1 = 0.7 world units.
    const float s = story.scale;
    Node diorama;
    diorama.name = "diorama";
    diorama.position = {0.f, -(H + tallest * 0.3f) * s, 0.f};
    diorama.scale = glm::vec3(s);
    Node groundNode;
    groundNode.name = "ground";
    groundNode.mesh = "ground";
    diorama.children.push_back(std::move(groundNode));

    // A mode's bottom centre: the ground's top, or a pond's water surface.
    auto baseOf = [&](const StorySource::Mode& m) {
        // Water lies one layer below the ground's top because makeGround removed the pond's top
        // cell, hence H - 1. A mode that may stand on anything is placed at H, over water as well.
        return glm::vec3(m.at.x, m.on == StorySource::Footing::Water ? H - 1.f : H, m.at.y);
    };
    // A place in the diorama's frame: on the ground, or in a mode's own frame.
    auto placeOf = [&](const StorySource::Place& p) {
        // A place tied to a mode turns with it and starts from its base, so a lamp on a house
        // stays in position when the house is moved or turned. If no placed mode has that number,
        // the place counts from the centre of the ground's top.
        for (const auto& [m, shape] : modes)
            if (m->model == p.mode) return baseOf(*m) + turned(m->turn, p.at);
        return glm::vec3(p.at.x, H + p.at.y, p.at.z);
    };

    std::vector<std::string> storyModes;
    for (const auto& [m, shape] : modes) {
        Node mode;
        // The node's name is the model number alone, and storyModes lists it as a path from the
        // root, such as diorama/12. Renaming either the node or its parent breaks those paths.
        mode.name = std::to_string(m->model);
        mode.position = baseOf(*m);
        mode.rotation = {0.f, m->turn, 0.f};
        mode.components["ModeController"] = nlohmann::json::object();
        Node anchor, part;
        anchor.name = "anchor";
        // The anchor sits at the model's full height above the mode's base, in the middle of its
        // footprint.
        anchor.position = {0.f, static_cast<float>(shape->Points.sizeY()), 0.f};
        part.name = "model";
        part.mesh = fmt::format("mode_{}", m->model);
        mode.children.push_back(std::move(anchor));
        mode.children.push_back(std::move(part));
        diorama.children.push_back(std::move(mode));
        storyModes.push_back(fmt::format("diorama/{}", m->model));
    }

    Node lights;
    lights.name = "lights";
    // The sun must be set before this point, since it is read without a test; the point lights and
    // particles may be empty.
    const StorySource::Sun& sun = *story.sun;
    Node sunNode;
    sunNode.name = "sun";
    sunNode.rotation = {sun.angles.x, sun.angles.y, 0.f};
    sunNode.light = SceneTemplate::LightData{Light::Type::Directional, unit(sun.color), sun.intensity, 10.f};
    lights.children.push_back(std::move(sunNode));
    for (std::size_t i = 0; i < story.lights.size(); ++i) {
        const StorySource::PointLight& l = story.lights[i];
        Node node;
        node.name = fmt::format("light {}", i + 1);
        node.position = placeOf(l.place);
        // The position stays in cells because the diorama node scales it, but the range is a plain
        // number on the light and is converted here: 20 cells at a scale of 0.1 become 2 world
        // units.
        node.light = SceneTemplate::LightData{Light::Type::Point, unit(l.color), l.intensity, l.range * s};
        if (l.fades)
            node.components["PixelStoryLightFade"] = {{"minIntensity", l.fadeMin}, {"maxIntensity", l.fadeMax}};
        lights.children.push_back(std::move(node));
    }
    diorama.children.push_back(std::move(lights));

    if (!story.particles.empty()) {
        Node effects;
        effects.name = "effects";
        for (std::size_t i = 0; i < story.particles.size(); ++i) {
            const StorySource::Particles& p = story.particles[i];
            Node node;
            // The number runs across all kinds, not per kind, so no two effects share a name.
            node.name = fmt::format("{} {}", StorySource::particleName(p.kind), i + 1);
            node.position = placeOf(p.place);
            node.particles = particleSettings(p);
            effects.children.push_back(std::move(node));
        }
        diorama.children.push_back(std::move(effects));
    }

    Node& root = t.root;
    root.name = fmt::format("story_{}", story.id);
    root.components["Story"] = {{"storyID", story.id},
                                {"storyName", story.name},
                                {"themeColor", colourJson(story.themeColor)},
                                {"themeColor_End", colourJson(story.themeColorEnd)},
                                {"storyModes", storyModes}};
    if (story.animation) {
        const StorySource::Animation& a = *story.animation;
        SceneTemplate::AnimationData anim;
        anim.enabled = false; // the game switches it on once the story is complete
        anim.clip.duration = a.period;
        anim.clip.loop = true;
        // Both clips end in the pose they began with, so the loop shows no jump: bobbing goes from
        // 0 up to height at half the period and back, and turning ends at 360 degrees, which looks
        // the same as 0. The clip belongs to the root, so the diorama's own lowering and scale are
        // left alone.
        if (a.kind == StorySource::AnimationKind::Bob)
            anim.clip.keys = {{0.f, glm::vec3(0.f), std::nullopt, std::nullopt},
                              {a.period * 0.5f, glm::vec3(0.f, a.height, 0.f), std::nullopt, std::nullopt},
                              {a.period, glm::vec3(0.f), std::nullopt, std::nullopt}};
        else
            anim.clip.keys = {{0.f, std::nullopt, glm::vec3(0.f), std::nullopt},
                              {a.period, std::nullopt, glm::vec3(0.f, 360.f, 0.f), std::nullopt}};
        root.animation = std::move(anim);
    }
    root.children.push_back(std::move(diorama));

    // Written only as the game will read it back.
    if (const std::string why = t.check(); !why.empty()) {
        errors.push_back(fmt::format("{}: the template made from it is refused by the game: {}", story.file, why));
        return std::nullopt;
    }
    return t;
}

// --- Tables ---

bool StoryBuilder::hasStories(const fs::path& folder) {
    // The error_code forms do not throw, so a folder that is missing or cannot be read counts as
    // having no stories.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == StorySource::kExtension) return true;
    return false;
}

bool StoryBuilder::generate(const fs::path& folder, const Models& models, Files& files,
                            std::vector<std::string>& errors) {
    const std::size_t errorsBefore = errors.size();
    std::vector<fs::path> paths;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == StorySource::kExtension &&
            it->path().filename() != StorySource::kThemesFile && !it->path().filename().string().starts_with('.'))
            paths.push_back(it->path());
    // Directories list their files in no fixed order. Sorting makes the messages come out the same
    // each time and settles which of two stories with one number is kept: the first by path.
    std::sort(paths.begin(), paths.end());

    std::string error;
    const fs::path themesFile = folder / StorySource::kThemesFile;
    std::optional<ThemeList> themes;
    if (!fs::exists(themesFile, ec))
        errors.push_back(fmt::format("{}: missing; it lists the themes the stories belong to", themesFile.string()));
    else if (!(themes = ThemeList::load(themesFile, error)))
        errors.push_back(error);

    std::map<int, StorySource> stories;
    for (const fs::path& p : paths) {
        std::optional<StorySource> s = StorySource::load(p, error);
        if (!s) {
            errors.push_back(error);
            continue;
        }
        // A second story with a taken number is reported and dropped, so the checks that follow
        // still run on the rest.
        if (const auto it = stories.find(s->id); it != stories.end()) {
            errors.push_back(fmt::format("{}: story {} is also made by {}", p.string(), s->id, it->second.file));
            continue;
        }
        stories.emplace(s->id, std::move(*s));
    }
    // The map goes through the numbers in ascending order. With stories 0, 1 and 3, story 3 meets
    // an expected 2 and is reported; the loop then stops, because every later number would be off
    // as well.
    int expect = 0;
    for (const auto& [id, s] : stories) {
        if (id != expect) {
            errors.push_back(fmt::format("{}: there is no story {}; stories are numbered 0, 1, 2... without gaps",
                                         s.file, expect));
            break;
        }
        ++expect;
    }

    // Names, models and themes across the stories.
    std::map<std::string, const StorySource*> names;
    std::map<int, std::pair<const StorySource*, int>> owner; // model -> story, line
    for (const auto& [id, s] : stories) {
        // emplace leaves an existing entry in place and returns it, which is how the message can
        // name the earlier story. The pointers stay valid because stories no longer changes.
        if (const auto [it, fresh] = names.emplace(s.name, &s); !fresh)
            errors.push_back(fmt::format("{}:{}: the name '{}' is also story {}'s ({}); story names are unique",
                                         s.file, s.nameLine, s.name, it->second->id, it->second->file));
        for (const StorySource::Mode& m : s.modes) {
            if (!models.count(m.model))
                errors.push_back(fmt::format("{}:{}: model {} is not made by any model source "
                                             "(content/stories/{:02}-anything.txt or .vox)",
                                             s.file, m.line, m.model, m.model));
            // Every mode passes through here, so this catches a model used by two stories and also
            // one listed twice in the same story.
            if (const auto [it, fresh] = owner.emplace(m.model, std::make_pair(&s, m.line)); !fresh)
                errors.push_back(fmt::format("{}:{}: model {} is already a mode of story {} ({}:{})", s.file, m.line,
                                             m.model, it->second.first->id, it->second.first->file,
                                             it->second.second));
        }
    }
    std::vector<std::vector<int>> groups;
    if (themes) {
        const std::vector<std::string>& lists = SoundSynth::listNames();
        // One group per theme, in the order of the themes file; the story numbers inside a group
        // ascend because the map is walked in order.
        groups.resize(themes->themes.size());
        for (const auto& [id, s] : stories) {
            const auto it = std::find_if(themes->themes.begin(), themes->themes.end(),
                                         [&](const ThemeList::Theme& t) { return t.name == s.theme; });
            if (it == themes->themes.end())
                errors.push_back(fmt::format("{}:{}: theme '{}' is not listed in {}", s.file, s.themeLine, s.theme,
                                             themesFile.string()));
            else
                groups[static_cast<std::size_t>(it - themes->themes.begin())].push_back(id);
        }
        for (std::size_t t = 0; t < themes->themes.size(); ++t) {
            const ThemeList::Theme& th = themes->themes[t];
            // With no stories at all, every theme would be empty, so the complaint is held back in
            // that case.
            if (groups[t].empty() && !stories.empty())
                errors.push_back(fmt::format("{}:{}: theme '{}' has no stories", themes->file, th.line, th.name));
            // The colouring scene plays the list named after the story's theme.
            if (std::find(lists.begin(), lists.end(), lower(th.name)) == lists.end())
                errors.push_back(fmt::format("{}:{}: theme '{}' would play the list '{}', which the game does not "
                                             "have ({})",
                                             themes->file, th.line, th.name, lower(th.name), fmt::join(lists, ", ")));
        }
    }
    // Nothing is built from stories that failed a check. It also guarantees that themes holds a
    // value further down, as a missing or unreadable themes file has added an error.
    if (errors.size() != errorsBefore) return false;

    for (const auto& [id, s] : stories) {
        // A failed template does not end the loop, so one run reports the problems of every story.
        const std::optional<SceneTemplate> t = makeTemplate(s, models, errors);
        if (t) files[fmt::format("{}/story_{}.json", kTemplateFolder, id)] = t->toJson().dump(1) + "\n";
    }
    // files may already hold the templates of the stories that passed, so a caller should use it
    // only when the result is true.
    if (errors.size() != errorsBefore) return false;

    // One story per line, so a change to one story is a one-line diff.
    std::string table = "{";
    for (const auto& [id, s] : stories) {
        json info;
        std::vector<int> modeIds;
        // The story table counts models from 0 while the sources count from 1, so model 12 is
        // written as 11. The template's node names keep the source's number.
        for (const StorySource::Mode& m : s.modes)
            modeIds.push_back(m.model - 1);
        std::sort(modeIds.begin(), modeIds.end());
        json ids = modeIds;
        info["modesID"] = std::move(ids);
        info["storyName"] = s.name;
        // A story without a price gets unlockPrice 0, and this flag is what tells it from one that
        // is priced at 0.
        info["isCoinUnlock"] = s.price.has_value();
        info["unlockPrice"] = s.price.value_or(0);
        // The comma goes before each entry but the first, which is certain to be story 0 because
        // the numbering was checked above.
        table += fmt::format("{}\n  \"{}\": {}", id == 0 ? "" : ",", id, info.dump());
    }
    table += stories.empty() ? "}\n" : "\n}\n";
    files[kStoryTable] = table;
    // Written as one list of story numbers per theme, for example [[0,2],[1]]. The names written
    // next follow the same order, so the two files match by position.
    files[kGroupTable] = json(groups).dump() + "\n";
    json names_ = json::array();
    for (const ThemeList::Theme& th : themes->themes)
        names_.push_back(th.name);
    files[kGroupNames] = names_.dump() + "\n";
    return true;
}

// Gives paths relative to the assets folder in the same form as the keys generate puts in files,
// so the two can be compared directly. A missing folder yields an empty list.
std::vector<std::string> StoryBuilder::existingTemplates(const fs::path& assets) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(assets / kTemplateFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("story_") && it->path().extension() == ".json" && it->is_regular_file())
            out.push_back(fmt::format("{}/{}", kTemplateFolder, name));
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace vb::voxtool
