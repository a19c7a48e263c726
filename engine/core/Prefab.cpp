/*
 * Keeps named build functions in one map and makes object trees in a scene. A prefab's tree comes
 * from running its function, while a copy of a live tree is made node by node, recursing through
 * the children. Each copied node stays switched off until its own subtree is filled.
 */
#include "engine/core/Prefab.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"

#include <map>
#include <memory>

namespace vb {

namespace {
std::map<std::string, std::unique_ptr<Prefab>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<Prefab>, std::less<>> r;
    return r;
}
} // namespace

const Prefab& Prefab::add(std::string name, Build build) {
    auto& slot = registry()[name];
    // Assigned in place, so a reference handed out by an earlier add stays valid and now shows the
    // new build.
    if (slot)
        *slot = Prefab(std::move(name), std::move(build));
    else
        slot = std::make_unique<Prefab>(std::move(name), std::move(build));
    return *slot;
}

const Prefab* Prefab::find(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second.get();
}

GameObject* instantiate(const Prefab& prefab, GameObject* parent) {
    Scene* scene = parent ? &parent->scene() : Scene::current();
    VB_ASSERT(scene && "instantiate needs a parent or a live scene");
    GameObject* root = prefab.build(*scene, parent);
    VB_ASSERT(root && "a prefab's build function returns the root it made");
    return root;
}

GameObject* instantiate(const GameObject& original, GameObject* parent) {
    Scene& scene = original.scene();
    GameObject* copy = scene.create(original.name(), parent, original.transform()->copy());
    // Off before any component is added, so none wakes on a half-built copy.
    copy->setActive(false);
    copy->layer = original.layer;
    for (const auto& c : original.components()) {
        // create() was already given a copy of the transform.
        if (c.get() == original.transform()) continue;
        if (!c->copyTo(*copy)) Log::warning("copy of {0}: its {1} is not copied", original.path(), c->typeName());
    }
    for (const auto& child : original.children()) instantiate(*child, copy);
    copy->setActive(original.activeSelf());
    return copy;
}

} // namespace vb
