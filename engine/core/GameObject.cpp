/*
 * Builds and rearranges the scene tree, and tells components when their object enters or leaves
 * the active hierarchy. attach, setActive and setParent all work out whether an object is now
 * active, and the last two hand a change to propagateActive, which notifies the object's own
 * components before it descends to the children. Ownership sits in the vector that siblings()
 * picks, the parent's children or the scene's roots, so moving an object means moving its
 * unique_ptr between or within those vectors.
 */
#include "engine/core/GameObject.hpp"

#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"

#include <algorithm>

namespace vb {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so that nothing outlives what it hangs on.
    children_.clear();
    components_.clear();
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->addedFrame_ = scene_->updatePass();
    // The first Transform attached is kept for good; a later one does not replace it.
    if (!transform_) transform_ = dynamic_cast<Transform*>(raw);
    // Stored before awake runs, so the component's own handlers can already find it through
    // getComponent.
    components_.push_back(std::move(c));
    if (activeInHierarchy_) {
        raw->awoken_ = true;
        raw->awake();
        // awake may have disabled the component, deactivated the object or already caused onEnable
        // through setEnabled, so all three are checked again.
        if (raw->enabled_ && activeInHierarchy_ && !raw->enabledCalled_) {
            raw->enabledCalled_ = true;
            raw->onEnable();
        }
    }
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // Switching on under an inactive parent gives false here: only activeSelf_ changes, and the
    // handlers wait until the parent becomes active.
    const bool now = on && parentActive;
    if (now != activeInHierarchy_) propagateActive(now);
}

void GameObject::propagateActive(bool nowActive) {
    activeInHierarchy_ = nowActive;
    if (!nowActive) ++deactivations_;
    // Components may add components or children while being notified: index loops.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // A raw pointer stays good if a handler adds components and the vector reallocates,
        // because only the unique_ptrs move.
        Component* c = components_[i].get();
        if (nowActive) {
            if (!activeInHierarchy_) break; // a handler deactivated us again
            if (!c->awoken_) {
                c->awoken_ = true;
                c->awake();
            }
            if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
                c->enabledCalled_ = true;
                c->onEnable();
            }
        } else if (c->enabledCalled_) {
            // Cleared before the call, so a handler that reactivates the object gets a matching
            // onEnable.
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GameObject* ch = children_[i].get();
        // activeInHierarchy_, not nowActive: a handler above may have
        // deactivated this object again, and then its children stay inactive.
        const bool childNow = activeInHierarchy_ && ch->activeSelf_;
        // A child already in the right state is skipped with its whole subtree, so one switched
        // off by itself stays off when its parent turns on.
        if (childNow != ch->activeInHierarchy_) ch->propagateActive(childNow);
    }
}

// Takes one name per round: "bg/mode icon" looks for "bg" here, then "mode icon" inside it. Empty
// parts are skipped, so "/bg//" equals "bg" and an empty path returns this object. Among children
// of the same name the first wins, with no return to try the others.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (const auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() {
    return parent_ ? parent_->children_ : scene_->roots_;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) return;
    VB_ASSERT((!parent || (parent != this && !parent->isChildOf(this))) &&
              "an object cannot become a child of itself or of its own descendant");
    VB_ASSERT((!parent || &parent->scene() == scene_) && "objects move only within one scene");
    // siblings() depends on parent_, so the old list is fetched before parent_ changes and the new
    // one after.
    auto& from = siblings();
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == this; });
    VB_ASSERT(it != from.end() && "object missing from its parent's children");
    // Ownership is taken out first; erasing the slot while it still held the pointer would destroy
    // this object.
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);
    parent_ = parent;
    siblings().push_back(std::move(self));
    const bool now = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
    if (now != activeInHierarchy_) propagateActive(now);
}

int GameObject::siblingIndex() const {
    auto& sib = const_cast<GameObject*>(this)->siblings();
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    auto& sib = siblings();
    const int cur = siblingIndex();
    if (cur < 0) return;
    std::unique_ptr<GameObject> self = std::move(sib[static_cast<std::size_t>(cur)]);
    sib.erase(sib.begin() + cur);
    // The size is measured after removal: with four siblings, 3 is the last place, and 4 or -1 is
    // brought to 3.
    if (index < 0 || static_cast<std::size_t>(index) > sib.size()) index = static_cast<int>(sib.size());
    sib.insert(sib.begin() + index, std::move(self));
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

} // namespace vb
