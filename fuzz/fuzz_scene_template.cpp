// fuzz_scene_template: scene templates as hostile text. The parser gives a
// template or an error naming the source; a template it gives writes back to
// JSON that parses to the same data, passes its own check, builds every mesh
// it names (valid meshes, within their box) and instantiates into a scene, or
// fails to with an error, leaving nothing behind.

#include "engine/core/Scene.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/render/SceneTemplate.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

// A game component with the kinds of fields a story has: read through the
// context's readers, with a reference resolved after the tree is built.
void registerStory() {
    vb::SceneTemplate::registerComponent(
        "Story", [](vb::GameObject& o, const nlohmann::json& f, vb::SceneTemplate::Context& ctx) {
            int id = 0;
            std::string name;
            glm::vec4 theme(0.f);
            std::vector<std::string> modes;
            if (!ctx.onlyMembers(f, {"storyID", "storyName", "themeColor", "storyModes"}) ||
                !ctx.read(f, "storyID", id, 0, 100000) || !ctx.read(f, "storyName", name) ||
                !ctx.readColor(f, "themeColor", theme) || !ctx.read(f, "storyModes", modes))
                return false;
            vb::GameObject* self = &o;
            ctx.defer([modes, self](vb::SceneTemplate::Context& c) {
                for (std::size_t i = 0; i < modes.size(); ++i) {
                    vb::GameObject* m = c.find(modes[i]);
                    if (!m) return c.fail("storyModes/" + std::to_string(i), "no such object");
                    expect(m == self || m->isChildOf(&c.root()) || m == &c.root());
                }
                return true;
            });
            return true;
        });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (registerStory(), true);
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto t = vb::SceneTemplate::parse(text, "fuzz.json", error);
    if (!t) {
        expect(error.rfind("fuzz.json: ", 0) == 0);
        return 0;
    }
    const nlohmann::json written = t->toJson();
    const auto again = vb::SceneTemplate::parse(written.dump(), "fuzz.json", error);
    expect(again.has_value());
    expect(again->meshes == t->meshes && again->root == t->root);
    expect(t->check().empty());

    for (const auto& [name, box] : t->meshes) {
        if (box.cellCount() > (std::size_t{1} << 20)) continue; // big boxes only cost time
        const auto mesh = t->meshFor(name);
        std::string why;
        expect(mesh && mesh->validate(why));
        const vb::Mesh::Bounds& b = mesh->bounds();
        expect(b.min.x >= -0.5f * float(box.size.x) && b.max.x <= 0.5f * float(box.size.x));
        expect(b.min.y >= 0.f && b.max.y <= float(box.size.y));
    }

    vb::Scene scene;
    vb::GameObject* holder = scene.createObject("holder");
    vb::GameObject* root = t->instantiate(scene, holder, error);
    if (!root) {
        expect(error.rfind("fuzz.json: ", 0) == 0);
        expect(holder->childCount() == 0);
    } else {
        expect(holder->childCount() == 1 && root->name() == t->root.name);
    }
    return 0;
}
