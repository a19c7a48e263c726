/*
 * Turns JSON text into a SceneTemplate of voxel meshes and a node tree, writes one back as JSON,
 * and builds the tree as game objects in a scene. Parsing reads the meshes before the nodes, so
 * that a node can be checked against the mesh names, and check() sends the written form through
 * the parser again. instantiate tests shaders and component types first, builds under an inactive
 * top object, runs the deferred steps, and then activates it. Built meshes are shared per
 * template, materials per instantiate call, and component factories sit in one table for the whole
 * program.
 */
#include "engine/render/SceneTemplate.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/ShaderRegistry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace vb {

// Index:
//   --- Reporting ---     paths and the first error
//   --- Field readers --- typed members with their paths, shared with factories
//   --- Voxels ---        the run-length code
//   --- Parsing ---
//   --- Writing ---
//   --- Building ---
//   --- Cache ---

using nlohmann::json;

namespace {

// --- Reporting ---

std::string join(std::string_view path, std::string_view member) {
    // Either side may be empty: the top of the document has the path "", so join("", "format") is
    // "format", and a report about an object itself passes no member and gets the object's own
    // path.
    if (path.empty()) return std::string(member);
    if (member.empty()) return std::string(path);
    return fmt::format("{}/{}", path, member);
}

// Where problems go: the first one is kept as "SOURCE: PATH: reason".
struct Sink {
    // Both members are references, so a Sink is cheap to copy or to make anew. Sinks over the same
    // string act as one, and the source and error strings must outlive them.
    const std::string& source;
    std::string& error;
    bool fail(std::string_view path, std::string_view reason) {
        // Later reports are dropped while error holds text, so the string has to be empty when a
        // read starts. What remains is the first fault found, not one that followed from it. The
        // result is always false, which lets a reader report and return in one statement.
        if (error.empty()) error = fmt::format("{}: {}: {}", source, path.empty() ? "(top)" : path, reason);
        return false;
    }
};

// A piece of outside text fit for a message: at most 24 bytes, printable ASCII.
std::string shown(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < 24; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    if (text.size() > 24) out += "...";
    return out + "\"";
}

// The shortest decimal that reads back as the same float, as a double, so a
// written 0.15f shows as 0.15 and still parses to 0.15f.
double tidy(float f) {
    // The shortest form of a float needs well under 32 characters, which leaves room for the
    // terminator. to_chars writes none itself, and strtod needs one.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    // A plain cast to double would carry the float's rounding error into the file: 0.15f would be
    // written as about 0.15000000596. Going through the short decimal gives the double nearest to
    // 0.15 instead.
    return std::strtod(buf, nullptr);
}
// The vector forms give JSON arrays in the order readVec expects, so what is written here reads
// back component by component.
json tidy(glm::vec2 v) { return json::array({tidy(v.x), tidy(v.y)}); }
json tidy(glm::vec3 v) { return json::array({tidy(v.x), tidy(v.y), tidy(v.z)}); }
json tidy(glm::vec4 v) { return json::array({tidy(v.x), tidy(v.y), tidy(v.z), tidy(v.w)}); }

// --- Field readers ---
// Each takes the object holding the member and the object's path; a missing
// member leaves `out` as it is, a present one must have the right type and
// range.

constexpr float kBig = 1e6f;

// A missing member counts as success, so the caller's default stands; use require first where the
// member must be there. The wrong type and a value out of range get separate messages, and out
// changes only when both tests pass.
bool readFloat(Sink& s, const json& obj, std::string_view path, std::string_view key, float& out, float lo,
               float hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number()) return s.fail(join(path, key), "expected a number");
    const std::optional<double> v = JsonInput::number(*it, lo, hi);
    if (!v) return s.fail(join(path, key), fmt::format("expected a number in {}..{}", lo, hi));
    out = static_cast<float>(*v);
    return true;
}

// The limits are ints, so a value kept within lo..hi fits the cast from long long below. As with
// readFloat, an absent member returns true and leaves out alone.
bool readInt(Sink& s, const json& obj, std::string_view path, std::string_view key, int& out, int lo, int hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number()) return s.fail(join(path, key), "expected a whole number");
    const std::optional<long long> v = JsonInput::whole(*it, lo, hi);
    if (!v) return s.fail(join(path, key), fmt::format("expected a whole number in {}..{}", lo, hi));
    out = static_cast<int>(*v);
    return true;
}

bool readBool(Sink& s, const json& obj, std::string_view path, std::string_view key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return s.fail(join(path, key), "expected true or false");
    out = it->get<bool>();
    return true;
}

bool readString(Sink& s, const json& obj, std::string_view path, std::string_view key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return s.fail(join(path, key), "expected a string");
    out = it->get<std::string>();
    return true;
}

// An array of n numbers, each in lo..hi.
template <int N>
bool readVec(Sink& s, const json& obj, std::string_view path, std::string_view key, glm::vec<N, float>& out,
             float lo, float hi, std::string_view shape) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string here = join(path, key);
    // The length must match exactly: for N = 3 both [1, 2] and [1, 2, 3, 4] are refused, and the
    // message quotes the shape the caller passed in.
    if (!it->is_array() || it->size() != static_cast<std::size_t>(N))
        return s.fail(here, fmt::format("expected {}", shape));
    // The numbers gather in a local, so a bad third element does not leave out with two new
    // components and an old one.
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) {
        const json& e = (*it)[static_cast<std::size_t>(i)];
        // The element's index becomes the last part of the path, so a string in second place of a
        // position reads as "root/position/1".
        if (!e.is_number()) return s.fail(join(here, std::to_string(i)), "expected a number");
        const std::optional<double> d = JsonInput::number(e, lo, hi);
        if (!d) return s.fail(join(here, std::to_string(i)), fmt::format("expected a number in {}..{}", lo, hi));
        v[i] = static_cast<float>(*d);
    }
    out = v;
    return true;
}

bool readColor(Sink& s, const json& obj, std::string_view path, std::string_view key, glm::vec4& out) {
    return readVec<4>(s, obj, path, key, out, 0.f, 1.f, "[r, g, b, a]");
}

// [min, max] with min ≤ max.
bool readRange(Sink& s, const json& obj, std::string_view path, std::string_view key, glm::vec2& out, float lo,
               float hi) {
    // Starts from the current value, so a missing member passes the order test with the default
    // pair. [2, 5] and [3, 3] are accepted, [5, 2] is not, and out stays as it was on failure.
    glm::vec2 v = out;
    if (!readVec<2>(s, obj, path, key, v, lo, hi, "[min, max]")) return false;
    if (v.x > v.y) return s.fail(join(path, key), "min is above max");
    out = v;
    return true;
}

bool expectObject(Sink& s, const json& v, std::string_view path, std::string_view what = "expected an object") {
    return v.is_object() ? true : s.fail(path, what);
}

// Also serves as the type check for the object, so callers need no expectObject of their own
// before their readers. An unknown member is an error rather than ignored, which turns a misspelt
// optional member into a message instead of a silent default. A new member must be added to the
// caller's list as well as to its reader.
bool onlyMembers(Sink& s, const json& obj, std::string_view path, std::initializer_list<std::string_view> allowed) {
    if (!expectObject(s, obj, path)) return false;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (std::string_view a : allowed) known = known || a == it.key();
        if (!known) return s.fail(join(path, it.key()), "unknown member");
    }
    return true;
}

// Tests presence alone: a member set to null passes here and is then refused by the typed reader
// that follows.
bool require(Sink& s, const json& obj, std::string_view path, std::string_view key) {
    return obj.contains(key) ? true : s.fail(join(path, key), "missing");
}

// A game object's name: found by child paths, so never empty and without '/'.
bool readName(Sink& s, const json& obj, std::string_view path, std::string& out) {
    // require has to come first, because readString takes a missing member as success and would
    // leave the name unset.
    if (!require(s, obj, path, "name") || !readString(s, obj, path, "name", out)) return false;
    if (out.empty()) return s.fail(join(path, "name"), "a name cannot be empty");
    if (out.find('/') != std::string::npos) return s.fail(join(path, "name"), "a name cannot contain '/'");
    return true;
}

// Takes exactly "#rrggbb" and leaves out untouched on failure. "#ff8000" gives 255, 128 and 0, so
// about (1, 0.502, 0), with alpha set to 1 because the text has no place for it.
bool parseHexColor(std::string_view t, glm::vec4& out) {
    if (t.size() != 7 || t[0] != '#') return false;
    unsigned v[3];
    for (int i = 0; i < 3; ++i) {
        // The pairs start at offsets 1, 3 and 5. The length test above guarantees that two
        // characters follow each of them.
        const char* b = t.data() + 1 + 2 * i;
        auto r = std::from_chars(b, b + 2, v[i], 16);
        // from_chars stops without an error at the first character that is not a hex digit. For
        // "1g" it succeeds with one digit read, and only the end pointer shows that the pair was
        // not used up.
        if (r.ec != std::errc() || r.ptr != b + 2) return false;
    }
    out = glm::vec4(float(v[0]) / 255.f, float(v[1]) / 255.f, float(v[2]) / 255.f, 1.f);
    return true;
}

std::string hexColor(glm::vec4 c) {
    // Rounding rather than truncating brings a channel read from a file back to the same byte, and
    // the clamp keeps values beyond 0..1 within two hex digits. A channel of 0.5 gives 127.5,
    // rounds to 128 and is written as 80.
    auto ch = [](float f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
    return fmt::format("#{:02x}{:02x}{:02x}", ch(c.r), ch(c.g), ch(c.b));
}

// --- Parsing ---

struct Parser {
    // The Sink is a copy of the caller's, but it refers to the same error string, so reports from
    // both end up in one place.
    Sink sink;
    // This is the template being filled, seen read-only. node() looks mesh names up in it, so the
    // meshes must already be stored there when the first node is read.
    const SceneTemplate& tpl;
    // Running total over the meshes of one document. One Parser must read them all, or the common
    // limit would apply to each mesh alone.
    std::size_t cells = 0;

    // Fills box in the order size, palette, voxels, because the last step needs the cell count and
    // the number of colours. On failure box may be half filled, and the caller drops it.
    bool mesh(const json& v, const std::string& path, VoxelBox& box) {
        if (!onlyMembers(sink, v, path, {"size", "palette", "voxels"})) return false;
        for (std::string_view k : {"size", "palette", "voxels"})
            if (!require(sink, v, path, k)) return false;
        const json& size = v["size"];
        const std::string sizePath = join(path, "size");
        if (!size.is_array() || size.size() != 3) return sink.fail(sizePath, "expected [sx, sy, sz]");
        for (int i = 0; i < 3; ++i) {
            const std::optional<long long> n =
                JsonInput::whole(size[static_cast<std::size_t>(i)], 1, SceneTemplate::kMaxMeshSide);
            if (!n)
                return sink.fail(join(sizePath, std::to_string(i)),
                                 fmt::format("expected a whole number in 1..{}", SceneTemplate::kMaxMeshSide));
            box.size[i] = static_cast<int>(*n);
        }
        // The total is tested before the voxel text is decoded, since decoding reserves room for
        // the full cell count. The error names the size of the mesh that went over the limit, even
        // if earlier ones used up most of it.
        cells += box.cellCount();
        if (cells > SceneTemplate::kMaxCells)
            return sink.fail(sizePath, fmt::format("the meshes hold more than {} cells in all", SceneTemplate::kMaxCells));

        const json& palette = v["palette"];
        const std::string palettePath = join(path, "palette");
        if (!palette.is_array()) return sink.fail(palettePath, "expected an array of \"#rrggbb\"");
        // Cells are stored as one byte holding a palette index or kEmpty, so the palette has to
        // stay small enough for its indices to fit beside that mark.
        if (palette.size() > VoxelBox::kMaxColors)
            return sink.fail(palettePath, fmt::format("more than {} colours", VoxelBox::kMaxColors));
        for (std::size_t i = 0; i < palette.size(); ++i) {
            glm::vec4 c;
            if (!palette[i].is_string() || !parseHexColor(palette[i].get_ref<const std::string&>(), c))
                return sink.fail(join(palettePath, std::to_string(i)), "expected \"#rrggbb\"");
            box.palette.push_back(c);
        }

        const json& voxels = v["voxels"];
        const std::string voxelsPath = join(path, "voxels");
        if (!voxels.is_string()) return sink.fail(voxelsPath, "expected a string");
        std::string reason;
        auto decoded = SceneTemplate::decodeVoxels(voxels.get_ref<const std::string&>(), box.cellCount(),
                                                   box.palette.size(), reason);
        // The reason already tells which run is wrong, so the path stops at the voxels member.
        if (!decoded) return sink.fail(voxelsPath, reason);
        box.cells = std::move(*decoded);
        return true;
    }

    bool light(const json& v, const std::string& path, SceneTemplate::LightData& out) {
        if (!onlyMembers(sink, v, path, {"type", "color", "intensity", "range"})) return false;
        if (auto it = v.find("type"); it != v.end()) {
            // Comparing a JSON value with a string is false for other types, so a number or null
            // here ends in the same message as an unknown word.
            if (*it == "directional")
                out.type = Light::Type::Directional;
            else if (*it == "point")
                out.type = Light::Type::Point;
            else
                return sink.fail(join(path, "type"), "expected \"directional\" or \"point\"");
        }
        // The chain stops at the first reader that fails, so the members after it keep their
        // defaults. The lower limit of range is 0.001 and not 0, so a light that was read has a
        // range above zero.
        return readColor(sink, v, path, "color", out.color) &&
               readFloat(sink, v, path, "intensity", out.intensity, 0.f, 100.f) &&
               readFloat(sink, v, path, "range", out.range, 0.001f, 10000.f);
    }

    bool particles(const json& v, const std::string& path, SceneTemplate::ParticleData& p) {
        if (!onlyMembers(sink, v, path,
                         {"startSpeed", "startLifetime", "startSize", "startColorMin", "startColorMax", "gravity",
                          "damping", "coneAngle", "rateOverTime", "fadeOut", "playOnEnable", "additive", "burst"}))
            return false;
        // The members may stand in any order in the file; this chain only fixes which fault is
        // reported first. The limits apply to both ends of the min and max pairs.
        return readRange(sink, v, path, "startSpeed", p.startSpeed, 0.f, 1000.f) &&
               readRange(sink, v, path, "startLifetime", p.startLifetime, 0.f, 600.f) &&
               readRange(sink, v, path, "startSize", p.startSize, 0.f, 100.f) &&
               readColor(sink, v, path, "startColorMin", p.startColorMin) &&
               readColor(sink, v, path, "startColorMax", p.startColorMax) &&
               readVec<3>(sink, v, path, "gravity", p.gravity, -1000.f, 1000.f, "[x, y, z]") &&
               readFloat(sink, v, path, "damping", p.damping, 0.f, 100.f) &&
               readFloat(sink, v, path, "coneAngle", p.coneAngle, 0.f, 180.f) &&
               readFloat(sink, v, path, "rateOverTime", p.rateOverTime, 0.f, 10000.f) &&
               readBool(sink, v, path, "fadeOut", p.fadeOut) &&
               readBool(sink, v, path, "playOnEnable", p.playOnEnable) &&
               readBool(sink, v, path, "additive", p.additive) &&
               readInt(sink, v, path, "burst", p.burst, 0, 10000);
    }

    bool transformKeys(const json& v, const std::string& path, std::optional<glm::vec3>& position,
                       std::optional<glm::vec3>& rotation, std::optional<glm::vec3>& scale) {
        // The starting values are placeholders for readVec. They do not reach the key, because a
        // member that is absent is not copied below.
        glm::vec3 p{0.f}, r{0.f}, s{1.f};
        if (!readVec<3>(sink, v, path, "position", p, -kBig, kBig, "[x, y, z]") ||
            !readVec<3>(sink, v, path, "rotation", r, -kBig, kBig, "[x, y, z]") ||
            !readVec<3>(sink, v, path, "scale", s, -kBig, kBig, "[x, y, z]"))
            return false;
        // An absent member leaves its optional empty, which differs from a zero. A key with only
        // "rotation" holds no position at all, rather than one at the origin.
        if (v.contains("position")) position = p;
        if (v.contains("rotation")) rotation = r;
        if (v.contains("scale")) scale = s;
        return true;
    }

    bool animation(const json& v, const std::string& path, SceneTemplate::AnimationData& a) {
        if (!onlyMembers(sink, v, path, {"enabled", "duration", "loop", "keys"})) return false;
        // The duration is read before the keys because it is the upper limit for their times.
        if (!require(sink, v, path, "duration") ||
            !readFloat(sink, v, path, "duration", a.clip.duration, 0.f, 86400.f) ||
            !readBool(sink, v, path, "enabled", a.enabled) || !readBool(sink, v, path, "loop", a.clip.loop))
            return false;
        // The reader's range includes 0, so zero is refused here. The test looks at the stored
        // float, which also catches a tiny positive number that became 0 when narrowed from
        // double.
        if (!(a.clip.duration > 0.f)) return sink.fail(join(path, "duration"), "must be above 0");
        auto it = v.find("keys");
        if (it == v.end()) return true;
        const std::string keysPath = join(path, "keys");
        if (!it->is_array()) return sink.fail(keysPath, "expected an array of keys");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& k = (*it)[i];
            const std::string kp = join(keysPath, std::to_string(i));
            AnimationKey key;
            if (!onlyMembers(sink, k, kp, {"time", "position", "rotation", "scale"}) ||
                !require(sink, k, kp, "time") || !readFloat(sink, k, kp, "time", key.time, 0.f, a.clip.duration) ||
                !transformKeys(k, kp, key.position, key.rotation, key.scale))
                return false;
            // Equal times are allowed: 0, 0.5, 0.5, 1 passes, while 0, 0.5, 0.4 fails at
            // "keys/2/time". Comparing with the last stored key is enough, since the earlier ones
            // are already in order.
            if (!a.clip.keys.empty() && key.time < a.clip.keys.back().time)
                return sink.fail(join(kp, "time"), "keys must be sorted by time");
            a.clip.keys.push_back(key);
        }
        return true;
    }

    // Fills n in place over its defaults and calls itself for the children. A failure leaves n
    // partly filled, and parse then drops the whole template.
    bool node(const json& v, const std::string& path, SceneTemplate::Node& n) {
        if (!onlyMembers(sink, v, path,
                         {"name", "active", "position", "rotation", "scale", "mesh", "shader", "light", "particles",
                          "animation", "components", "children"}))
            return false;
        if (!readName(sink, v, path, n.name) || !readBool(sink, v, path, "active", n.active) ||
            !readVec<3>(sink, v, path, "position", n.position, -kBig, kBig, "[x, y, z]") ||
            !readVec<3>(sink, v, path, "rotation", n.rotation, -kBig, kBig, "[x, y, z]") ||
            !readVec<3>(sink, v, path, "scale", n.scale, -kBig, kBig, "[x, y, z]") ||
            !readString(sink, v, path, "mesh", n.mesh) || !readString(sink, v, path, "shader", n.shader))
            return false;
        // Tests for the member rather than for a non-empty string, so "mesh": "" is an error too.
        // An empty n.mesh thus keeps one meaning after parsing: the node has no mesh.
        if (v.contains("mesh") && !tpl.meshes.count(n.mesh))
            return sink.fail(join(path, "mesh"), fmt::format("no mesh named {} in meshes", shown(n.mesh)));
        // Whether the shader is registered is left to precheck, so a template can be parsed before
        // the shaders exist.
        if (n.shader.empty()) return sink.fail(join(path, "shader"), "a shader name cannot be empty");
        // The emplace runs only when the member is present, because && stops before it otherwise.
        // It creates the block with its defaults, and light() then writes over those the file
        // names.
        if (auto it = v.find("light"); it != v.end() && !light(*it, join(path, "light"), n.light.emplace()))
            return false;
        if (auto it = v.find("particles"); it != v.end() &&
                                           !particles(*it, join(path, "particles"), n.particles.emplace()))
            return false;
        if (auto it = v.find("animation"); it != v.end() &&
                                           !animation(*it, join(path, "animation"), n.animation.emplace()))
            return false;
        if (auto it = v.find("components"); it != v.end()) {
            const std::string cp = join(path, "components");
            if (!expectObject(sink, *it, cp, "expected an object of type name → fields")) return false;
            for (auto c = it->begin(); c != it->end(); ++c) {
                if (c.key().empty()) return sink.fail(cp, "a component type name cannot be empty");
                if (!expectObject(sink, c.value(), join(cp, c.key()), "expected an object of fields")) return false;
                // The fields are kept as raw JSON, since their rules belong to the component's
                // factory. A wrong field therefore shows up in instantiate and not in parse.
                n.components.emplace(c.key(), c.value());
            }
        }
        if (auto it = v.find("children"); it != v.end()) {
            const std::string cp = join(path, "children");
            if (!it->is_array()) return sink.fail(cp, "expected an array of objects");
            // Sized once before the recursion, so the reference passed down for each child stays
            // valid while that child fills its own subtree.
            n.children.resize(it->size());
            for (std::size_t i = 0; i < it->size(); ++i)
                if (!node((*it)[i], join(cp, std::to_string(i)), n.children[i])) return false;
        }
        return true;
    }
};

} // namespace

// Written by hand because a mutex cannot be assigned; each template keeps its own.
SceneTemplate& SceneTemplate::operator=(const SceneTemplate& o) {
    if (this == &o) return *this;
    source = o.source;
    meshes = o.meshes;
    root = o.root;
    std::lock_guard lock(meshMutex_);
    // The built meshes came from the old voxel boxes under the same names, so keeping them would
    // make meshFor return stale shapes. Objects that already hold such a mesh keep it through
    // their shared pointer.
    built_.clear();
    return *this;
}

SceneTemplate& SceneTemplate::operator=(SceneTemplate&& o) noexcept {
    source = std::move(o.source);
    meshes = std::move(o.meshes);
    root = std::move(o.root);
    std::lock_guard lock(meshMutex_);
    // The other template's built meshes are not taken over. They are built again here when first
    // asked for.
    built_.clear();
    return *this;
}

// --- Voxels ---

std::string SceneTemplate::encodeVoxels(const VoxelBox& box) {
    std::string out;
    const std::vector<std::uint8_t>& c = box.cells;
    // Each turn takes the longest run of equal cells from i and then jumps to its end. The cells
    // 0, 0, 0, empty, 2 become "3*0 - 2", with the count left out for a run of one. A box without
    // cells gives an empty string.
    for (std::size_t i = 0; i < c.size();) {
        std::size_t j = i + 1;
        while (j < c.size() && c[j] == c[i]) ++j;
        if (!out.empty()) out += ' ';
        const std::string value = c[i] == VoxelBox::kEmpty ? std::string("-") : std::to_string(c[i]);
        out += j - i == 1 ? value : fmt::format("{}*{}", j - i, value);
        i = j;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> SceneTemplate::decodeVoxels(std::string_view text, std::size_t cellCount,
                                                                     std::size_t paletteSize, std::string& error) {
    std::vector<std::uint8_t> out;
    // The full size is reserved up front, so the caller must have limited cellCount already, as
    // Parser::mesh does. For a count of 5 and a palette of 3 colours, "3*0 - 2" decodes to 0, 0,
    // 0, kEmpty, 2.
    out.reserve(cellCount);
    std::size_t run = 0;
    auto fail = [&](std::string_view token, std::string_view why) {
        error = fmt::format("run {} ({}): {}", run, shown(token), why);
        return std::nullopt;
    };
    // Signs, blanks and empty text are refused here, so from_chars below meets nothing but digits.
    // It also covers "*5", whose count is empty, and "2*3*1", whose value after the first star is
    // "3*1".
    auto digits = [](std::string_view t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        // The last run has no space after it, so find returns npos; min turns that into the end of
        // the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view token = text.substr(at, end - at);
        at = end;
        ++run;
        std::size_t count = 1;
        std::string_view value = token;
        if (const std::size_t star = token.find('*'); star != std::string_view::npos) {
            const std::string_view n = token.substr(0, star);
            value = token.substr(star + 1);
            if (!digits(n)) return fail(token, "the count before '*' is not a whole number");
            // More digits than any count the box can hold is too many anyway.
            if (n.size() > 12) return fail(token, "more cells than the box holds");
            std::from_chars(n.data(), n.data() + n.size(), count);
            if (count == 0) return fail(token, "a run of 0 cells");
        }
        std::uint8_t cell = VoxelBox::kEmpty;
        if (value != "-") {
            if (!digits(value)) return fail(token, "expected a colour index or '-'");
            // Three digits reach 999, more than an index stored in one byte needs, and they keep
            // the number well within unsigned.
            if (value.size() > 3) return fail(token, "the colour is not in the palette");
            unsigned index = 0;
            std::from_chars(value.data(), value.data() + value.size(), index);
            if (index >= paletteSize)
                return fail(token, fmt::format("colour {} is not in the palette of {}", index, paletteSize));
            // The cast loses nothing as long as the palette is short enough for its indices to fit
            // in a byte. An index equal to kEmpty would read as a hole, which is why the palette
            // size is limited before this point.
            cell = static_cast<std::uint8_t>(index);
        }
        // Written as a subtraction because out.size() never exceeds cellCount, while a sum with a
        // huge count could wrap. With 8 cells and 6 filled, "3*1" asks for 3 where 2 are left and
        // fails before anything is inserted.
        if (count > cellCount - out.size())
            return fail(token, fmt::format("the runs cover more than the box's {} cells", cellCount));
        out.insert(out.end(), count, cell);
    }
    // Too many cells were refused in the loop, so only a shortfall gets here, such as 5 of 8.
    if (out.size() != cellCount) {
        error = fmt::format("the runs cover {} of the box's {} cells", out.size(), cellCount);
        return std::nullopt;
    }
    return out;
}

// --- Parsing ---

std::optional<SceneTemplate> SceneTemplate::parse(std::string_view text, std::string_view source,
                                                  std::string& error) {
    error.clear();
    SceneTemplate t;
    t.source = std::string(source);
    // Refers to t.source and error, so the source must be stored and the old error cleared before
    // the first report.
    Sink sink{t.source, error};
    // Checked first, so that an oversized text does not reach the JSON parser.
    if (text.size() > kMaxBytes) {
        sink.fail("", fmt::format("{} bytes is more than a template may have ({})", text.size(), kMaxBytes));
        return std::nullopt;
    }
    try {
        std::string why;
        std::optional<json> doc = JsonInput::parse(text, why);
        if (!doc) {
            sink.fail("", why);
            return std::nullopt;
        }
        if (!onlyMembers(sink, *doc, "", {"format", "version", "meshes", "root"})) return std::nullopt;
        if (!require(sink, *doc, "", "format") || !require(sink, *doc, "", "version") ||
            !require(sink, *doc, "", "root"))
            return std::nullopt;
        // Format and version are settled before the meshes and nodes, so a file of another version
        // is reported as such and not by some nested member it does not share. A format that is
        // not a string compares unequal and gets the same message.
        if ((*doc)["format"] != kFormat) {
            sink.fail("format", fmt::format("expected \"{}\"", kFormat));
            return std::nullopt;
        }
        if (JsonInput::integer((*doc)["version"]) != kVersion) {
            sink.fail("version", fmt::format("this game reads version {}", kVersion));
            return std::nullopt;
        }
        Parser p{sink, t};
        if (auto it = doc->find("meshes"); it != doc->end()) {
            if (!expectObject(sink, *it, "meshes", "expected an object of name → mesh")) return std::nullopt;
            for (auto m = it->begin(); m != it->end(); ++m) {
                if (m.key().empty()) {
                    sink.fail("meshes", "a mesh name cannot be empty");
                    return std::nullopt;
                }
                VoxelBox box;
                if (!p.mesh(m.value(), join("meshes", m.key()), box)) return std::nullopt;
                // Stored at once, because the Parser reads t through its reference and the root
                // node below may name this mesh.
                t.meshes.emplace(m.key(), std::move(box));
            }
        }
        if (!p.node((*doc)["root"], "root", t.root)) return std::nullopt;
    } catch (const std::exception& e) {
        // The readers check every type before they read; this is a last guard
        // (running out of memory) so that nothing escapes to the frame loop.
        sink.fail("", e.what());
        return std::nullopt;
    }
    return t;
}

// --- Writing ---

namespace {

// Members equal to their default are left out, and the readers put them back by leaving the
// defaults alone. The values compared with here must therefore match those of Node. The name is
// written in every case because readName requires it.
json nodeJson(const SceneTemplate::Node& n) {
    json o = json::object();
    o["name"] = n.name;
    if (!n.active) o["active"] = false;
    if (n.position != glm::vec3(0.f)) o["position"] = tidy(n.position);
    if (n.rotation != glm::vec3(0.f)) o["rotation"] = tidy(n.rotation);
    if (n.scale != glm::vec3(1.f)) o["scale"] = tidy(n.scale);
    if (!n.mesh.empty()) o["mesh"] = n.mesh;
    if (n.shader != SceneTemplate::kDefaultShader) o["shader"] = n.shader;
    if (n.light) {
        // A fresh LightData supplies the defaults to compare with. Since the file omits them,
        // changing a default in the struct also changes what files already written mean.
        const SceneTemplate::LightData d;
        const SceneTemplate::LightData& l = *n.light;
        json j = {{"type", l.type == Light::Type::Point ? "point" : "directional"}};
        if (l.color != d.color) j["color"] = tidy(l.color);
        if (l.intensity != d.intensity) j["intensity"] = tidy(l.intensity);
        if (l.range != d.range) j["range"] = tidy(l.range);
        o["light"] = std::move(j);
    }
    if (n.particles) {
        const SceneTemplate::ParticleData d;
        const SceneTemplate::ParticleData& p = *n.particles;
        // Made an object from the start, so a system with nothing but defaults is written as {}
        // and the node still has particles when read back. A plain json value would be null, which
        // the parser refuses.
        json j = json::object();
        // The comparison uses the struct's own types, while the JSON form is passed separately
        // because floats and vectors must go through tidy first.
        auto put = [&](const char* key, const auto& value, const auto& fallback, json written) {
            if (value != fallback) j[key] = std::move(written);
        };
        put("startSpeed", p.startSpeed, d.startSpeed, tidy(p.startSpeed));
        put("startLifetime", p.startLifetime, d.startLifetime, tidy(p.startLifetime));
        put("startSize", p.startSize, d.startSize, tidy(p.startSize));
        put("startColorMin", p.startColorMin, d.startColorMin, tidy(p.startColorMin));
        put("startColorMax", p.startColorMax, d.startColorMax, tidy(p.startColorMax));
        put("gravity", p.gravity, d.gravity, tidy(p.gravity));
        put("damping", p.damping, d.damping, tidy(p.damping));
        put("coneAngle", p.coneAngle, d.coneAngle, tidy(p.coneAngle));
        put("rateOverTime", p.rateOverTime, d.rateOverTime, tidy(p.rateOverTime));
        put("fadeOut", p.fadeOut, d.fadeOut, p.fadeOut);
        put("playOnEnable", p.playOnEnable, d.playOnEnable, p.playOnEnable);
        put("additive", p.additive, d.additive, p.additive);
        put("burst", p.burst, d.burst, p.burst);
        o["particles"] = std::move(j);
    }
    if (n.animation) {
        const SceneTemplate::AnimationData& a = *n.animation;
        // Written even if it equals a default, since animation() requires it.
        json j = {{"duration", tidy(a.clip.duration)}};
        if (a.enabled) j["enabled"] = true;
        if (!a.clip.loop) j["loop"] = false;
        json keys = json::array();
        for (const AnimationKey& k : a.clip.keys) {
            json kj = {{"time", tidy(k.time)}};
            // An empty optional is left out and not written as a zero, so a key that moves nothing
            // but the rotation keeps that meaning after a round trip.
            if (k.position) kj["position"] = tidy(*k.position);
            if (k.rotation) kj["rotation"] = tidy(*k.rotation);
            if (k.scale) kj["scale"] = tidy(*k.scale);
            keys.push_back(std::move(kj));
        }
        j["keys"] = std::move(keys);
        o["animation"] = std::move(j);
    }
    if (!n.components.empty()) {
        json c = json::object();
        // The fields go back as they were read, without asking a factory, so components of a type
        // not registered at the moment are kept.
        for (const auto& [type, fields] : n.components) c[type] = fields;
        o["components"] = std::move(c);
    }
    if (!n.children.empty()) {
        json c = json::array();
        for (const SceneTemplate::Node& ch : n.children) c.push_back(nodeJson(ch));
        o["children"] = std::move(c);
    }
    return o;
}

} // namespace

json SceneTemplate::toJson() const {
    json meshesJson = json::object();
    for (const auto& [name, box] : meshes) {
        json palette = json::array();
        // Colours are written in steps of 1/255 and without alpha, so a palette set in code can
        // change slightly on its way through the file.
        for (const glm::vec4& c : box.palette) palette.push_back(hexColor(c));
        meshesJson[name] = {{"size", {box.size.x, box.size.y, box.size.z}},
                            {"palette", std::move(palette)},
                            {"voxels", encodeVoxels(box)}};
    }
    return {{"format", kFormat}, {"version", kVersion}, {"meshes", std::move(meshesJson)}, {"root", nodeJson(root)}};
}

std::string SceneTemplate::check() const {
    std::string error;
    // Goes through real text instead of the json value, so the rules are the ones a file on disk
    // would meet, size limit included. The parsed copy is thrown away, and an empty result means
    // the template would load again.
    parse(toJson().dump(), source, error);
    return error;
}

// --- Building ---

namespace {

std::map<std::string, SceneTemplate::ComponentFactory, std::less<>>& factories() {
    // A static inside the function is made on first use, so components can be registered from
    // other static initialisers whatever their order. std::less<> lets find take a string_view
    // without building a string.
    static std::map<std::string, SceneTemplate::ComponentFactory, std::less<>> f;
    return f;
}

} // namespace

void SceneTemplate::registerComponent(std::string type, ComponentFactory factory) {
    // Registering a type a second time replaces its factory.
    factories()[std::move(type)] = std::move(factory);
}

bool SceneTemplate::unregisterComponent(std::string_view type) {
    // Finds and erases in two steps, because erase takes a string_view key only from C++23 on.
    auto it = factories().find(type);
    if (it == factories().end()) return false;
    factories().erase(it);
    return true;
}

bool SceneTemplate::hasComponent(std::string_view type) {
    return factories().find(type) != factories().end();
}

std::shared_ptr<Mesh> SceneTemplate::meshFor(const std::string& name) const {
    // The lock is held during the build as well, so two threads asking for the same name cannot
    // both build it; the second waits and gets the stored mesh. A name that is not in meshes
    // returns null and stores nothing.
    std::lock_guard lock(meshMutex_);
    if (auto it = built_.find(name); it != built_.end()) return it->second;
    auto box = meshes.find(name);
    if (box == meshes.end()) return nullptr;
    std::shared_ptr<Mesh> m = VoxelMesh::build(box->second);
    built_.emplace(name, m);
    return m;
}

struct SceneTemplate::Context::Build {
    // State of one instantiate call, shared by the Contexts that point to it. It is filled by
    // position there, so the order of its data members matters.
    const SceneTemplate& tpl;
    std::string error;
    // The path is kept with the step because path_ has moved on to other components by the time
    // the step runs.
    struct Step {
        std::string path;
        std::function<bool(Context&)> run;
    };
    std::vector<Step> deferred;
    // One material for each shader name within a call. A second instantiate starts with an empty
    // map, so its objects do not share materials with the first.
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;

    Sink sink() { return Sink{tpl.source, error}; }
};

GameObject* SceneTemplate::Context::find(std::string_view path) const {
    // Paths count from the top object of this instance, and the empty path means that object
    // itself.
    if (path.empty()) return root_;
    return root_->find(path);
}

void SceneTemplate::Context::defer(std::function<bool(Context&)> step) {
    // For work that needs objects which may not exist yet. A factory runs before its node's
    // children and later siblings are created, so looking them up has to wait for such a step.
    build_->deferred.push_back({path_, std::move(step)});
}

bool SceneTemplate::Context::fail(std::string_view member, std::string_view reason) {
    Sink s = build_->sink();
    // An empty member reports the component itself. The false that comes back is meant to be
    // returned by the factory, since the message alone does not stop the build.
    return s.fail(join(path_, member), reason);
}

bool SceneTemplate::Context::onlyMembers(const json& fields, std::initializer_list<std::string_view> allowed) {
    Sink s = build_->sink();
    // The vb:: is needed: inside this class the plain name finds the member function first, which
    // takes other arguments.
    return vb::onlyMembers(s, fields, path_, allowed);
}

bool SceneTemplate::Context::read(const json& fields, std::string_view member, int& out, int lo, int hi) {
    Sink s = build_->sink();
    // The object test matters because find on a JSON value that is not an object reports "not
    // found". Without it, wrong fields would pass as missing members and the defaults would be
    // used.
    return expectObject(s, fields, path_) && readInt(s, fields, path_, member, out, lo, hi);
}

bool SceneTemplate::Context::read(const json& fields, std::string_view member, float& out, float lo, float hi) {
    Sink s = build_->sink();
    return expectObject(s, fields, path_) && readFloat(s, fields, path_, member, out, lo, hi);
}

bool SceneTemplate::Context::read(const json& fields, std::string_view member, bool& out) {
    Sink s = build_->sink();
    return expectObject(s, fields, path_) && readBool(s, fields, path_, member, out);
}

bool SceneTemplate::Context::read(const json& fields, std::string_view member, std::string& out) {
    Sink s = build_->sink();
    return expectObject(s, fields, path_) && readString(s, fields, path_, member, out);
}

bool SceneTemplate::Context::readColor(const json& fields, std::string_view member, glm::vec4& out) {
    Sink s = build_->sink();
    return expectObject(s, fields, path_) && vb::readColor(s, fields, path_, member, out);
}

bool SceneTemplate::Context::read(const json& fields, std::string_view member, std::vector<std::string>& out) {
    Sink s = build_->sink();
    if (!expectObject(s, fields, path_)) return false;
    auto it = fields.find(member);
    if (it == fields.end()) return true;
    const std::string here = join(path_, member);
    if (!it->is_array()) return s.fail(here, "expected an array of strings");
    // A present array replaces the whole list, so [] clears the default. The strings gather in a
    // local first, and out stays as it was if one element has the wrong type.
    std::vector<std::string> v;
    for (std::size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string()) return s.fail(join(here, std::to_string(i)), "expected a string");
        v.push_back((*it)[i].get<std::string>());
    }
    out = std::move(v);
    return true;
}

namespace {

// What can be known before anything is made: every component type has a
// factory and every shader is registered.
bool precheck(Sink& s, const SceneTemplate::Node& n, const std::string& path) {
    // A shader is looked up only for a node with a mesh, since no other node gets a renderer that
    // would use it.
    if (!n.mesh.empty() && !ShaderRegistry::find(n.shader))
        return s.fail(join(path, "shader"), fmt::format("no shader named {} is registered", shown(n.shader)));
    for (const auto& [type, fields] : n.components)
        if (!SceneTemplate::hasComponent(type))
            return s.fail(join(join(path, "components"), type),
                          fmt::format("no component of type {} is registered", shown(type)));
    // Walks the whole tree before the first object is created, so a missing type deep down costs
    // nothing to undo. The paths are built as in make, so both stages name a node alike.
    for (std::size_t i = 0; i < n.children.size(); ++i)
        if (!precheck(s, n.children[i], join(join(path, "children"), std::to_string(i)))) return false;
    return true;
}

void applyParticles(ParticleSystem& ps, const SceneTemplate::ParticleData& p) {
    // In the template x is the low end and y the high end, in the order readRange has checked.
    ps.startSpeed = {p.startSpeed.x, p.startSpeed.y};
    ps.startLifetime = {p.startLifetime.x, p.startLifetime.y};
    ps.startSize = {p.startSize.x, p.startSize.y};
    ps.startColorMin = p.startColorMin;
    ps.startColorMax = p.startColorMax;
    ps.gravity = p.gravity;
    ps.damping = p.damping;
    ps.coneAngle = p.coneAngle;
    ps.rateOverTime = p.rateOverTime;
    ps.fadeOut = p.fadeOut;
    ps.playOnEnable = p.playOnEnable;
    ps.additive = p.additive;
    ps.burst = p.burst;
}

} // namespace

GameObject* SceneTemplate::instantiate(Scene& scene, GameObject* parent, std::string& error) const {
    error.clear();
    // The braces follow the order of Build's data members: template, error, deferred steps,
    // materials.
    Context::Build build{*this, {}, {}, {}};
    {
        Sink s = build.sink();
        if (!precheck(s, root, "root")) {
            error = build.error;
            return nullptr;
        }
    }
    GameObject* top = scene.createObject(root.name, parent);
    top->setActive(false); // nothing wakes until the whole tree is there
    Context ctx(build, *top);

    // A std::function and not a plain lambda, because the body calls itself by name for the
    // children.
    std::function<bool(const Node&, GameObject&, const std::string&)> make =
        [&](const Node& n, GameObject& obj, const std::string& path) -> bool {
        Transform* t = obj.transform();
        t->setLocalPosition(n.position);
        t->setLocalEulerAngles(n.rotation);
        t->setLocalScale(n.scale);
        // The top object has to stay inactive until the end, so its own flag is left for the last
        // step. The objects below can take theirs now, as they hang under an inactive parent.
        if (&obj != top) obj.setActive(n.active);
        if (!n.mesh.empty()) {
            auto* r = obj.addComponent<MeshRenderer>();
            r->mesh = meshFor(n.mesh);
            // A reference to the map's slot: the first node with a shader finds it null and fills
            // it, and later nodes with that shader get the same material.
            std::shared_ptr<Material>& m = build.materials[n.shader];
            if (!m) m = std::make_shared<Material>(n.shader);
            r->sharedMaterial = m;
        }
        if (n.light) {
            auto* l = obj.addComponent<Light>();
            l->type = n.light->type;
            l->color = n.light->color;
            l->intensity = n.light->intensity;
            l->range = n.light->range;
        }
        if (n.particles) applyParticles(*obj.addComponent<ParticleSystem>(), *n.particles);
        if (n.animation) {
            auto* a = obj.addComponent<Animation>();
            a->clip = n.animation->clip;
            a->setEnabled(n.animation->enabled);
        }
        for (const auto& [type, fields] : n.components) {
            // Set before the factory runs, because read, fail and defer take the path from here.
            // For a type T on the first child of the root it is "root/children/0/components/T".
            ctx.path_ = join(join(path, "components"), type);
            // The result is not tested because precheck has found each type already. This holds as
            // long as no factory unregisters a type during the build.
            const ComponentFactory& f = factories().find(type)->second;
            bool ok = false;
            try {
                ok = f(obj, fields, ctx);
            } catch (const std::exception& e) {
                // An exception becomes an ordinary error at the component's path; ok is still
                // false, so the build stops and the tree is removed below.
                ctx.fail("", e.what());
            }
            if (!ok) {
                // A factory may return false without a message, and the caller should still get a
                // reason.
                if (build.error.empty()) ctx.fail("", "the component could not be made");
                return false;
            }
        }
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            GameObject* child = scene.createObject(n.children[i].name, &obj);
            if (!make(n.children[i], *child, join(join(path, "children"), std::to_string(i)))) return false;
        }
        return true;
    };

    // The deferred steps run after the complete tree exists, in the order they were added, and the
    // first failure ends the loop. If make failed, none of them runs.
    bool ok = make(root, *top, "root");
    for (std::size_t i = 0; ok && i < build.deferred.size(); ++i) {
        // Puts back the path of the component that deferred the step, so its errors name that
        // component.
        ctx.path_ = build.deferred[i].path;
        try {
            ok = build.deferred[i].run(ctx);
        } catch (const std::exception& e) {
            ok = ctx.fail("", e.what());
        }
        if (!ok && build.error.empty()) ctx.fail("", "a reference could not be resolved");
    }
    if (!ok) {
        error = build.error;
        // Removes the partly built tree from its top while it is still inactive, so a failed call
        // leaves no half-made objects in the scene.
        scene.discard(top);
        return nullptr;
    }
    // The one place where the tree may wake, with objects, components and references in place. A
    // root marked inactive stays asleep until the caller activates it.
    top->setActive(root.active);
    return top;
}

// --- Cache ---

std::shared_ptr<const SceneTemplate> SceneTemplateCache::get(Resources& resources, std::string_view name,
                                                             std::string& error) {
    error.clear();
    // Later calls with the same name get the same shared template, and with it the meshes it has
    // already built.
    if (auto it = templates_.find(name); it != templates_.end()) return it->second;
    const std::optional<std::filesystem::path> file = resources.file(name, {".json", ".txt", ".bytes"});
    // Messages show the file name with its extension when a file was found, and the plain resource
    // name otherwise.
    const std::string source = file ? file->filename().string() : std::string(name);
    std::optional<std::string> text = resources.text(name);
    if (!text) {
        error = fmt::format("{}: no such template", name);
        return nullptr;
    }
    std::optional<SceneTemplate> t = SceneTemplate::parse(*text, source, error);
    // A failure is not stored, so the next call reads the resource again and can succeed once the
    // text is valid.
    if (!t) return nullptr;
    auto shared = std::make_shared<const SceneTemplate>(std::move(*t));
    templates_.emplace(std::string(name), shared);
    return shared;
}

std::shared_ptr<const SceneTemplate> SceneTemplateCache::preload(Resources& resources, std::string_view name,
                                                                 std::string& error) {
    std::shared_ptr<const SceneTemplate> t = get(resources, name, error);
    // Building the meshes now leaves just a lookup for the first instantiate. The results can be
    // ignored, because meshFor keeps them in the template. On failure t is null and error holds
    // the reason from get.
    if (t)
        for (const auto& [mesh, box] : t->meshes) t->meshFor(mesh);
    return t;
}

} // namespace vb
