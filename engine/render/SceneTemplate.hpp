#pragma once
// SceneTemplate: a tree of scene objects described in JSON (the format is
// docs/scene-templates.md): named objects with transforms and children, voxel
// meshes, lights, particle systems, a looping animation clip and the game's
// own components, built through factories the game registers by type name.
//
//   SceneTemplate::registerComponent("ModeController",
//       [](GameObject& obj, const nlohmann::json& fields, SceneTemplate::Context& ctx) {
//           if (!ctx.onlyMembers(fields, {})) return false;
//           obj.addComponent<ModeController>();
//           return true;
//       });
//
//   SceneTemplateCache cache;                           // kept for the run
//   std::string error;
//   std::shared_ptr<const SceneTemplate> t = cache.get(*Resources::current(), "stories_complete/story_3", error);
//   GameObject* story = t ? t->instantiate(scene, parent, error) : nullptr;
//   if (!story) Log::error("{0}", error);   // "story_3.json: root/children/0/light/range: expected a number"
//
// Three steps, kept apart: parse() turns text into the plain data below and
// checks it completely (unknown members, wrong types, values out of range,
// mesh names not in `meshes`, bad run-length strings); toJson() writes that
// data back (the content pipeline writes templates with it, and parse(toJson)
// gives the same data); instantiate() builds objects from it. A parsed
// template is immutable and shared: it builds each of its meshes once, on
// first use, and every instance shares them.
//
// Errors never throw. Each names the source and the JSON path inside it
// ("story_3.json: meshes/tree/voxels: run 4 (\"3*9\"): colour 9 is not in
// the palette"). A template that does not parse gives nothing; one whose
// instantiation fails (a component type nobody registered, a factory's
// error, a shader nobody registered) leaves nothing in the scene.
//
// Building. Objects are made depth first in file order, each with its
// transform, then its mesh renderer, light, particle system, animation and
// game components (in type name order), then its children. The tree is built
// under an inactive root, so no component wakes before the whole tree is
// there and every deferred step (Context::defer) has run; then the root takes
// its own `active` flag. All mesh renderers of one instance share one
// material per shader, so one setFloat("_WhiteScale", …) on any renderer's
// sharedMaterial reaches the whole instance.

#include "engine/render/Light.hpp"
#include "engine/render/VoxelMesh.hpp"
#include "engine/tween/Animation.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

class GameObject;
class Mesh;
class Resources;
class Scene;

class SceneTemplate {
public:
    static constexpr const char* kFormat = "voxbloom-scene-template";
    static constexpr int kVersion = 1;
    static constexpr const char* kDefaultShader = "Ovix/StoryDiffuse";
    // The largest template text read, and the most cells all meshes may hold.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
    static constexpr std::size_t kMaxCells = std::size_t{32} << 20;
    static constexpr int kMaxMeshSide = 256;

    SceneTemplate() = default;
    // Copies and moves take the data; the copy builds its own meshes.
    SceneTemplate(const SceneTemplate& o) : source(o.source), meshes(o.meshes), root(o.root) {}
    SceneTemplate(SceneTemplate&& o) noexcept
        : source(std::move(o.source)), meshes(std::move(o.meshes)), root(std::move(o.root)) {}
    SceneTemplate& operator=(const SceneTemplate& o);
    SceneTemplate& operator=(SceneTemplate&& o) noexcept;

    // --- The data ---
    struct LightData {
        Light::Type type = Light::Type::Directional;
        glm::vec4 color{1.f};
        float intensity = 1.f;
        float range = 10.f;
        bool operator==(const LightData&) const = default;
    };
    // The particle system's settings (ParticleSystem's fields of the same
    // names), plus the burst a play emits.
    struct ParticleData {
        glm::vec2 startSpeed{2.f, 5.f};
        glm::vec2 startLifetime{0.8f, 1.4f};
        glm::vec2 startSize{0.2f, 0.45f};
        glm::vec4 startColorMin{1.f};
        glm::vec4 startColorMax{1.f};
        glm::vec3 gravity{0.f, -9.81f, 0.f};
        float damping = 0.f;
        float coneAngle = 180.f;
        float rateOverTime = 0.f;
        bool fadeOut = true;
        bool playOnEnable = false;
        bool additive = false;
        int burst = 30;
        bool operator==(const ParticleData&) const = default;
    };
    struct AnimationData {
        bool enabled = false;
        AnimationClip clip;
        bool operator==(const AnimationData&) const = default;
    };
    struct Node {
        std::string name;
        bool active = true;
        glm::vec3 position{0.f};
        glm::vec3 rotation{0.f}; // local Euler angles, degrees
        glm::vec3 scale{1.f};
        std::string mesh; // a name in meshes, or empty
        std::string shader = kDefaultShader;
        std::optional<LightData> light;
        std::optional<ParticleData> particles;
        std::optional<AnimationData> animation;
        // Type name → fields (a JSON object), in type name order.
        std::map<std::string, nlohmann::json> components;
        std::vector<Node> children;
        bool operator==(const Node&) const = default;
    };

    // The file name errors start with ("story_3.json").
    std::string source;
    std::map<std::string, VoxelBox> meshes;
    Node root;

    // --- Reading and writing ---
    // The template in text, or nullopt with "SOURCE: PATH: reason" in error.
    static std::optional<SceneTemplate> parse(std::string_view text, std::string_view source, std::string& error);
    // The JSON document of this template: members left at their defaults are
    // left out, voxels are run-length coded. Written for a valid template
    // (every cell index in its palette), which is what parse() gives.
    nlohmann::json toJson() const;
    // Checks what toJson() needs and parse() would refuse: names, mesh
    // references, ranges, palettes. Empty when all is well, else the first
    // problem as parse() would word it.
    std::string check() const;

    // The run-length text of a box's cells ("24*0 3*1 2*- 5"), and back: the
    // cells, or nullopt with the reason in error (the run and what is wrong).
    static std::string encodeVoxels(const VoxelBox& box);
    static std::optional<std::vector<std::uint8_t>> decodeVoxels(std::string_view text, std::size_t cellCount,
                                                                 std::size_t paletteSize, std::string& error);

    // --- Building ---
    // The mesh of a name in meshes, built on first use and shared; nullptr
    // for a name that is not there. Thread-safe.
    std::shared_ptr<Mesh> meshFor(const std::string& name) const;

    // Builds the tree under `parent` (nullptr: a root of the scene). The new
    // root, or nullptr with "SOURCE: PATH: reason" in error and nothing added.
    GameObject* instantiate(Scene& scene, GameObject* parent, std::string& error) const;

    // --- Game components ---
    class Context;
    // Adds the component to the object from its fields. Reports problems
    // through the context (ctx.fail) and returns false; the whole
    // instantiation then fails.
    using ComponentFactory =
        std::function<bool(GameObject& object, const nlohmann::json& fields, Context& ctx)>;
    // Registers the factory of a type name for the rest of the run (a later
    // registration replaces it). Main thread.
    static void registerComponent(std::string type, ComponentFactory factory);
    static bool unregisterComponent(std::string_view type);
    static bool hasComponent(std::string_view type);

    // What a factory gets besides the object and its fields.
    class Context {
    public:
        // The instance's root object (being built: inactive).
        GameObject& root() const { return *root_; }
        // The object `path` names below the root ("diorama/3"; "" is the root
        // itself), or nullptr. Objects after this one in the file exist only
        // in deferred steps.
        GameObject* find(std::string_view path) const;
        // Runs `step` once the whole tree is built, before anything wakes, with
        // the context set to this component again (for its errors). Steps run
        // in the order they were deferred; returning false fails the build.
        void defer(std::function<bool(Context&)> step);
        // Reports a problem at `member` below this component's fields
        // ("storyModes/2"; "" for the fields themselves). Returns false.
        bool fail(std::string_view member, std::string_view reason);
        // The JSON path of this component's fields ("root/components/Story").
        const std::string& path() const { return path_; }

        // --- Reading fields, each failing with the member's path ---
        // Only these members; an unknown one fails. Also fails for fields that
        // are not a JSON object.
        bool onlyMembers(const nlohmann::json& fields, std::initializer_list<std::string_view> allowed);
        // A member that may be missing: out keeps its value then. Wrong types
        // and values outside [lo, hi] fail.
        bool read(const nlohmann::json& fields, std::string_view member, int& out, int lo, int hi);
        bool read(const nlohmann::json& fields, std::string_view member, float& out, float lo, float hi);
        bool read(const nlohmann::json& fields, std::string_view member, bool& out);
        bool read(const nlohmann::json& fields, std::string_view member, std::string& out);
        // [r, g, b, a], each 0..1.
        bool readColor(const nlohmann::json& fields, std::string_view member, glm::vec4& out);
        bool read(const nlohmann::json& fields, std::string_view member, std::vector<std::string>& out);

    private:
        friend class SceneTemplate;
        struct Build;
        Context(Build& build, GameObject& root) : build_(&build), root_(&root) {}
        Build* build_;
        GameObject* root_;
        std::string path_;
    };

private:
    mutable std::mutex meshMutex_;
    mutable std::map<std::string, std::shared_ptr<Mesh>, std::less<>> built_;
};

// Parsed templates by resource name, each read and parsed once and shared
// until clear(). The game keeps one for the run; the story page's second
// showing of a story then costs no reading, parsing or meshing.
class SceneTemplateCache {
public:
    // The template of a resource ("stories_complete/story_3"), read through
    // `resources` (capped at SceneTemplate::kMaxBytes); nullptr with the
    // reason in error. A failure is not cached: a later get reads again.
    std::shared_ptr<const SceneTemplate> get(Resources& resources, std::string_view name, std::string& error);
    // Also builds every mesh now (a loading screen's work, off the story page's frame).
    std::shared_ptr<const SceneTemplate> preload(Resources& resources, std::string_view name, std::string& error);
    std::size_t size() const { return templates_.size(); }
    void clear() { templates_.clear(); }

private:
    std::map<std::string, std::shared_ptr<const SceneTemplate>, std::less<>> templates_;
};

} // namespace vb
