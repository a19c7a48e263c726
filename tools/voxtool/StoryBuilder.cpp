#include "tools/voxtool/StoryBuilder.hpp"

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
using json = nlohmann::ordered_json;

namespace {

// --- Geometry ---

// A number as the templates write it: four decimals are plenty for cells,
// degrees and colours, and keep the files stable and readable.
double num(float v) {
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r; // no "-0.0"
}

json vec(glm::vec3 v) { return json::array({num(v.x), num(v.y), num(v.z)}); }
json rgba(glm::vec4 c) { return json::array({num(c.r), num(c.g), num(c.b), num(c.a)}); }
glm::vec4 unit(const RGBAColor& c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.f; }

std::string hex(const RGBAColor& c) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 255.f))); };
    return fmt::format("#{:02x}{:02x}{:02x}", ch(c.r), ch(c.g), ch(c.b));
}

// The diorama-space point (x along the ground, z away) that a turn of `turn`
// degrees about the vertical axis makes of a mode-space offset.
glm::vec3 turned(float turn, glm::vec3 p) { return Transform::fromEuler({0.f, turn, 0.f}) * p; }

// A mode's footprint on the ground: a turned rectangle.
struct Footprint {
    glm::vec2 centre{0.f}, half{0.f}, u{1.f, 0.f}, v{0.f, 1.f};

    Footprint(const StorySource::Mode& m, const Shape& s) : centre(m.at) {
        half = {s.Points.sizeX() * 0.5f, s.Points.sizeZ() * 0.5f};
        const glm::vec3 ux = turned(m.turn, {1.f, 0.f, 0.f}), vz = turned(m.turn, {0.f, 0.f, 1.f});
        u = {ux.x, ux.z};
        v = {vz.x, vz.z};
    }
    bool contains(glm::vec2 p, float margin = 0.f) const {
        const glm::vec2 d = p - centre;
        return std::abs(glm::dot(d, u)) <= half.x + margin && std::abs(glm::dot(d, v)) <= half.y + margin;
    }
    // Half the footprint's extent along a unit axis.
    float reach(glm::vec2 axis) const {
        return half.x * std::abs(glm::dot(u, axis)) + half.y * std::abs(glm::dot(v, axis));
    }
};

// Whether two footprints come closer than gap (separating axes).
bool tooClose(const Footprint& a, const Footprint& b, float gap) {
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
    if (half.x <= 0.f || half.y <= 0.f) return false;
    if (shape == StorySource::Outline::Round) {
        const glm::vec2 q = p / half;
        return glm::dot(q, q) <= 1.f;
    }
    const glm::vec2 a = glm::abs(p);
    if (a.x > half.x || a.y > half.y) return false;
    const float r = std::min({kBoxCorner, half.x, half.y});
    const glm::vec2 inner = half - glm::vec2(r);
    if (a.x <= inner.x || a.y <= inner.y) return true;
    const glm::vec2 d = a - inner;
    return glm::dot(d, d) <= r * r;
}

float segmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(p - (a + ab * t));
}

// A small deterministic hash of a cell, for speckle and scatter.
std::uint32_t cellHash(int x, int z, std::uint32_t seed) {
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
    auto colour = [&](const RGBAColor& c) {
        for (std::size_t i = 0; i < out.palette.size(); ++i)
            if (hex(out.palette[i]) == hex(c)) return static_cast<std::uint8_t>(i);
        out.palette.push_back(c);
        return static_cast<std::uint8_t>(out.palette.size() - 1);
    };
    const std::uint8_t top = colour(g.top), side = colour(g.side);
    const std::uint8_t speckle = g.hasSpeckle ? colour(g.speckle) : top;
    const bool scatter = !story.scatters.empty();
    out.grid = VoxelGrid(W, L, H + (scatter ? 1 : 0));
    const glm::vec2 half(W * 0.5f, L * 0.5f);
    auto centreOf = [&](int x, int z) { return glm::vec2(x + 0.5f - half.x, z + 0.5f - half.y); };

    for (int y = 0; y < H; ++y) {
        const float inset = static_cast<float>((H - 1 - y) * g.taper);
        for (int z = 0; z < L; ++z)
            for (int x = 0; x < W; ++x)
                if (insideOutline(g.shape, half - glm::vec2(inset), centreOf(x, z))) {
                    const bool flecked = g.hasSpeckle && cellHash(x, z, 7) % 100 < 22;
                    out.grid.set(x, z, y, y == H - 1 ? (flecked ? speckle : top) : side);
                }
    }
    const int topY = H - 1;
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
                        if (solid || out.grid.at(x, z, topY - 1) != VoxelGrid::kEmpty) {
                            out.grid.set(x, z, topY, VoxelGrid::kEmpty);
                            out.grid.set(x, z, topY - 1, c);
                        }
                    } else if (f.hasSecond && solid &&
                               insideOutline(StorySource::Outline::Round, r + glm::vec2(1.5f), p - f.at)) {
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
            for (std::uint32_t k = 0; left > 0 && k < static_cast<std::uint32_t>(s.count) * 40u; ++k) {
                const std::uint32_t h = cellHash(static_cast<int>(k), s.seed, 0x5bd1e995u);
                const int x = static_cast<int>(h % static_cast<std::uint32_t>(W));
                const int z = static_cast<int>((h >> 12) % static_cast<std::uint32_t>(L));
                const std::uint8_t under = out.grid.at(x, z, topY);
                if ((under != top && under != speckle) || out.grid.at(x, z, H) != VoxelGrid::kEmpty) continue;
                const glm::vec2 p = centreOf(x, z);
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

json StoryBuilder::meshJson(const VoxelGrid& grid, const std::vector<RGBAColor>& palette) {
    json mesh;
    mesh["size"] = json::array({grid.sizeX(), grid.sizeY(), grid.sizeZ()});
    json colours = json::array();
    for (const RGBAColor& c : palette)
        colours.push_back(hex(c));
    mesh["palette"] = std::move(colours);
    mesh["voxels"] = encodeVoxels(grid);
    return mesh;
}

std::string StoryBuilder::encodeVoxels(const VoxelGrid& grid) {
    std::string out;
    int runValue = -2, runLength = 0;
    auto flush = [&] {
        if (runLength == 0) return;
        if (!out.empty()) out += ' ';
        const std::string cell = runValue < 0 ? "-" : std::to_string(runValue);
        out += runLength == 1 ? cell : fmt::format("{}*{}", runLength, cell);
    };
    for (int y = 0; y < grid.sizeY(); ++y)
        for (int z = 0; z < grid.sizeZ(); ++z)
            for (int x = 0; x < grid.sizeX(); ++x) {
                const std::uint8_t v = grid.at(x, z, y);
                const int value = v == VoxelGrid::kEmpty ? -1 : v;
                if (value == runValue) {
                    ++runLength;
                    continue;
                }
                flush();
                runValue = value;
                runLength = 1;
            }
    flush();
    return out;
}

namespace {

// A particle effect's settings by kind, in world units and seconds. They
// stream while the finished story is shown (the game plays them then).
json particleSettings(const StorySource::Particles& p) {
    using K = StorySource::ParticleKind;
    glm::vec4 lo, hi;
    json s;
    switch (p.kind) {
    case K::Fireflies:
        lo = {0.75f, 0.95f, 0.35f, 0.9f};
        hi = {1.f, 1.f, 0.6f, 1.f};
        s = {{"startSpeed", {0.15, 0.5}}, {"startLifetime", {3.0, 5.0}}, {"startSize", {0.28, 0.42}},
             {"gravity", {0.0, 0.04, 0.0}}, {"damping", 0.25}, {"coneAngle", 180.0}, {"rateOverTime", 2.0},
             {"additive", true}, {"burst", 5}};
        break;
    case K::Sparkles:
        lo = {1.f, 0.9f, 0.6f, 0.9f};
        hi = {1.f, 1.f, 1.f, 1.f};
        s = {{"startSpeed", {0.3, 1.2}}, {"startLifetime", {0.8, 1.6}}, {"startSize", {0.18, 0.34}},
             {"gravity", {0.0, 0.2, 0.0}}, {"damping", 0.6}, {"coneAngle", 180.0}, {"rateOverTime", 4.0},
             {"additive", true}, {"burst", 6}};
        break;
    case K::Smoke:
        lo = {0.62f, 0.62f, 0.64f, 0.35f};
        hi = {0.85f, 0.85f, 0.86f, 0.5f};
        s = {{"startSpeed", {0.5, 0.9}}, {"startLifetime", {2.6, 4.0}}, {"startSize", {0.6, 1.1}},
             {"gravity", {0.15, 0.35, 0.0}}, {"damping", 0.35}, {"coneAngle", 14.0}, {"rateOverTime", 2.5},
             {"additive", false}, {"burst", 3}};
        break;
    case K::Embers:
        lo = {1.f, 0.45f, 0.1f, 0.9f};
        hi = {1.f, 0.8f, 0.3f, 1.f};
        s = {{"startSpeed", {0.8, 1.8}}, {"startLifetime", {0.8, 1.6}}, {"startSize", {0.12, 0.22}},
             {"gravity", {0.0, 0.6, 0.0}}, {"damping", 0.5}, {"coneAngle", 22.0}, {"rateOverTime", 5.0},
             {"additive", true}, {"burst", 4}};
        break;
    case K::Spray:
        lo = {0.8f, 0.9f, 1.f, 0.7f};
        hi = {1.f, 1.f, 1.f, 0.95f};
        s = {{"startSpeed", {1.8, 3.2}}, {"startLifetime", {0.6, 1.0}}, {"startSize", {0.14, 0.28}},
             {"gravity", {0.0, -6.0, 0.0}}, {"damping", 0.2}, {"coneAngle", 35.0}, {"rateOverTime", 6.0},
             {"additive", false}, {"burst", 8}};
        break;
    }
    if (p.hasColor) {
        const glm::vec4 c = unit(p.color);
        hi = {c.r, c.g, c.b, hi.a};
        lo = {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, lo.a};
    }
    json out;
    out["startSpeed"] = s["startSpeed"];
    out["startLifetime"] = s["startLifetime"];
    out["startSize"] = s["startSize"];
    out["startColorMin"] = rgba(lo);
    out["startColorMax"] = rgba(hi);
    for (const char* k : {"gravity", "damping", "coneAngle", "rateOverTime"})
        out[k] = s[k];
    out["fadeOut"] = true;
    out["playOnEnable"] = false;
    out["additive"] = s["additive"];
    out["burst"] = s["burst"];
    return out;
}

} // namespace

std::optional<json> StoryBuilder::makeTemplate(const StorySource& story, const Models& models,
                                               std::vector<std::string>& errors) {
    const std::size_t errorsBefore = errors.size();
    const Ground ground = makeGround(story, models);
    const StorySource::Ground& g = story.ground;
    const float H = static_cast<float>(g.height);
    auto where = [&](int line) { return fmt::format("{}:{}", story.file, line); };

    // Every mode stands on what it asks for and keeps its distance from the others.
    const auto modes = placed(story, models);
    std::vector<Footprint> feet;
    for (const auto& [m, shape] : modes) {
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
        for (std::size_t i = 0; i < feet.size(); ++i)
            if (tooClose(feet[i], f, kModeGap))
                errors.push_back(fmt::format("{}: mode {} overlaps mode {} (line {}) or stands within {} cell of it",
                                             where(m->line), m->model, modes[i].first->model,
                                             modes[i].first->line, kModeGap));
        feet.push_back(f);
    }
    if (errors.size() != errorsBefore) return std::nullopt;

    json meshes;
    meshes["ground"] = meshJson(ground.grid, ground.palette);
    for (const auto& [m, shape] : modes)
        meshes[fmt::format("mode_{}", m->model)] = meshJson(shape->Points, shape->Palette);

    // The diorama's own frame is in cells; the root's is in world units. It is
    // lowered so that the page's camera, which looks at the root, sees the
    // ground and the models' middle rather than the ground's underside.
    float tallest = 0.f;
    for (const auto& [m, shape] : modes)
        tallest = std::max(tallest, static_cast<float>(shape->Points.sizeY()));
    const float s = story.scale;
    json diorama;
    diorama["name"] = "diorama";
    diorama["position"] = vec({0.f, -(H + tallest * 0.3f) * s, 0.f});
    diorama["scale"] = vec(glm::vec3(s));
    json children = json::array();
    children.push_back({{"name", "ground"}, {"mesh", "ground"}});

    // A mode's bottom centre: the ground's top, or a pond's water surface.
    auto baseOf = [&](const StorySource::Mode& m) {
        return glm::vec3(m.at.x, m.on == StorySource::Footing::Water ? H - 1.f : H, m.at.y);
    };
    // A place in the diorama's frame: on the ground, or in a mode's own frame.
    auto placeOf = [&](const StorySource::Place& p) {
        for (const auto& [m, shape] : modes)
            if (m->model == p.mode) return baseOf(*m) + turned(m->turn, p.at);
        return glm::vec3(p.at.x, H + p.at.y, p.at.z);
    };

    json storyModes = json::array();
    for (const auto& [m, shape] : modes) {
        json mode;
        mode["name"] = std::to_string(m->model);
        mode["position"] = vec(baseOf(*m));
        if (m->turn != 0.f) mode["rotation"] = vec({0.f, m->turn, 0.f});
        mode["components"] = {{"ModeController", json::object()}};
        mode["children"] = json::array(
            {json{{"name", "anchor"}, {"position", vec({0.f, static_cast<float>(shape->Points.sizeY()), 0.f})}},
             json{{"name", "model"}, {"mesh", fmt::format("mode_{}", m->model)}}});
        children.push_back(std::move(mode));
        storyModes.push_back(fmt::format("diorama/{}", m->model));
    }

    json lights = json::array();
    const StorySource::Sun& sun = *story.sun;
    lights.push_back({{"name", "sun"},
                      {"rotation", vec({sun.angles.x, sun.angles.y, 0.f})},
                      {"light",
                       {{"type", "directional"}, {"color", rgba(unit(sun.color))}, {"intensity", num(sun.intensity)}}}});
    for (std::size_t i = 0; i < story.lights.size(); ++i) {
        const StorySource::PointLight& l = story.lights[i];
        json node{{"name", fmt::format("light {}", i + 1)},
                  {"position", vec(placeOf(l.place))},
                  {"light",
                   {{"type", "point"},
                    {"color", rgba(unit(l.color))},
                    {"intensity", num(l.intensity)},
                    {"range", num(l.range * s)}}}};
        if (l.fades)
            node["components"] = {
                {"PixelStoryLightFade", {{"minIntensity", num(l.fadeMin)}, {"maxIntensity", num(l.fadeMax)}}}};
        lights.push_back(std::move(node));
    }
    children.push_back({{"name", "lights"}, {"children", std::move(lights)}});

    if (!story.particles.empty()) {
        json effects = json::array();
        for (std::size_t i = 0; i < story.particles.size(); ++i) {
            const StorySource::Particles& p = story.particles[i];
            effects.push_back({{"name", fmt::format("{} {}", StorySource::particleName(p.kind), i + 1)},
                               {"position", vec(placeOf(p.place))},
                               {"particles", particleSettings(p)}});
        }
        children.push_back({{"name", "effects"}, {"children", std::move(effects)}});
    }
    diorama["children"] = std::move(children);

    json root;
    root["name"] = fmt::format("story_{}", story.id);
    root["components"] = {{"Story",
                           {{"storyID", story.id},
                            {"storyName", story.name},
                            {"themeColor", rgba(story.themeColor)},
                            {"themeColor_End", rgba(story.themeColorEnd)},
                            {"storyModes", std::move(storyModes)}}}};
    if (story.animation) {
        const StorySource::Animation& a = *story.animation;
        json keys = json::array();
        if (a.kind == StorySource::AnimationKind::Bob) {
            keys.push_back({{"time", 0.0}, {"position", vec(glm::vec3(0.f))}});
            keys.push_back({{"time", num(a.period * 0.5f)}, {"position", vec({0.f, a.height, 0.f})}});
            keys.push_back({{"time", num(a.period)}, {"position", vec(glm::vec3(0.f))}});
        } else {
            keys.push_back({{"time", 0.0}, {"rotation", vec(glm::vec3(0.f))}});
            keys.push_back({{"time", num(a.period)}, {"rotation", vec({0.f, 360.f, 0.f})}});
        }
        root["animation"] = {{"enabled", false}, {"duration", num(a.period)}, {"loop", true}, {"keys", keys}};
    }
    root["children"] = json::array({std::move(diorama)});

    json doc;
    doc["format"] = "voxbloom-scene-template";
    doc["version"] = 1;
    doc["meshes"] = std::move(meshes);
    doc["root"] = std::move(root);
    return doc;
}

// --- Tables ---

bool StoryBuilder::hasStories(const fs::path& folder) {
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
        if (const auto it = stories.find(s->id); it != stories.end()) {
            errors.push_back(fmt::format("{}: story {} is also made by {}", p.string(), s->id, it->second.file));
            continue;
        }
        stories.emplace(s->id, std::move(*s));
    }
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
        if (const auto [it, fresh] = names.emplace(s.name, &s); !fresh)
            errors.push_back(fmt::format("{}:{}: the name '{}' is also story {}'s ({}); story names are unique",
                                         s.file, s.nameLine, s.name, it->second->id, it->second->file));
        for (const StorySource::Mode& m : s.modes) {
            if (!models.count(m.model))
                errors.push_back(fmt::format("{}:{}: model {} is not made by any model source "
                                             "(content/stories/{:02}-anything.txt or .vox)",
                                             s.file, m.line, m.model, m.model));
            if (const auto [it, fresh] = owner.emplace(m.model, std::make_pair(&s, m.line)); !fresh)
                errors.push_back(fmt::format("{}:{}: model {} is already a mode of story {} ({}:{})", s.file, m.line,
                                             m.model, it->second.first->id, it->second.first->file,
                                             it->second.second));
        }
    }
    std::vector<std::vector<int>> groups;
    if (themes) {
        const std::vector<std::string>& lists = SoundSynth::listNames();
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
            if (groups[t].empty() && !stories.empty())
                errors.push_back(fmt::format("{}:{}: theme '{}' has no stories", themes->file, th.line, th.name));
            // The colouring scene plays the list named after the story's theme.
            if (std::find(lists.begin(), lists.end(), lower(th.name)) == lists.end())
                errors.push_back(fmt::format("{}:{}: theme '{}' would play the list '{}', which the game does not "
                                             "have ({})",
                                             themes->file, th.line, th.name, lower(th.name), fmt::join(lists, ", ")));
        }
    }
    if (errors.size() != errorsBefore) return false;

    for (const auto& [id, s] : stories) {
        std::optional<json> t = makeTemplate(s, models, errors);
        if (t) files[fmt::format("{}/story_{}.json", kTemplateFolder, id)] = t->dump(1) + "\n";
    }
    if (errors.size() != errorsBefore) return false;

    // One story per line, so a change to one story is a one-line diff.
    std::string table = "{";
    for (const auto& [id, s] : stories) {
        json info;
        std::vector<int> modeIds;
        for (const StorySource::Mode& m : s.modes)
            modeIds.push_back(m.model - 1);
        std::sort(modeIds.begin(), modeIds.end());
        json ids = modeIds;
        info["modesID"] = std::move(ids);
        info["storyName"] = s.name;
        info["isCoinUnlock"] = s.price.has_value();
        info["unlockPrice"] = s.price.value_or(0);
        table += fmt::format("{}\n  \"{}\": {}", id == 0 ? "" : ",", id, info.dump());
    }
    table += stories.empty() ? "}\n" : "\n}\n";
    files[kStoryTable] = table;
    files[kGroupTable] = json(groups).dump() + "\n";
    json names_ = json::array();
    for (const ThemeList::Theme& th : themes->themes)
        names_.push_back(th.name);
    files[kGroupNames] = names_.dump() + "\n";
    return true;
}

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
