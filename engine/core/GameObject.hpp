#pragma once
// GameObject: a named node of the scene tree with a Transform, components and
// children. A parent owns its children; an object owns its components.
//
//   GameObject* panel = scene.createObject("play panel", canvas);
//   auto* text = panel->addComponent<Text>();
//   panel->find("bg/mode icon")->setActive(false);
//   destroy(panel);                              // gone at the end of the frame

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vb {

class Scene;
class Transform;

class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Render and ray-cast layer (0..31).
    int layer = 0;

    // --- Activity ---
    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Grows each time this object leaves the active hierarchy; routines owned
    // here compare it to know that they must stop.
    unsigned long long deactivations() const { return deactivations_; }
    bool destroyPending() const { return destroyPending_; }

    // --- Components ---
    Transform* transform() const { return transform_; }
    template <class T, class... A> T* addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from vb::Component");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    // The first component of type T (or derived from it), or nullptr.
    template <class T> T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (const auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // --- Hierarchy ---
    Scene& scene() const { return *scene_; }
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Walks child names: find("bg/mode icon"). Inactive children are found too.
    GameObject* find(std::string_view path) const;
    // Moves this object under `parent` (nullptr: a scene root), keeping local values.
    void setParent(GameObject* parent);
    bool isChildOf(const GameObject* ancestor) const;
    int siblingIndex() const;
    // Moves among its siblings; -1 or an index past the end makes it the last.
    void setSiblingIndex(int index);
    // "root/child/grandchild", for logs and the driver.
    std::string path() const;

private:
    friend class Scene;
    GameObject(Scene& scene, std::string name);
    void attach(std::unique_ptr<Component> c);
    void propagateActive(bool nowActive);
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& ch : children_) ch->collectInChildren<T>(out, includeInactive);
    }
    std::vector<std::unique_ptr<GameObject>>& siblings();

    Scene* scene_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool heldBack_ = false; // a root made while its scene held new roots back
    unsigned long long deactivations_ = 0;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// Shows or hides an object a component refers to, when it is set; the game's
// scene references are often optional.
inline void setShown(const Ref<GameObject>& obj, bool on) {
    if (GameObject* o = obj.get()) o->setActive(on);
}

inline bool isShown(const Ref<GameObject>& obj) {
    return obj && obj->activeSelf();
}

} // namespace vb
