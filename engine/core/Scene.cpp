/*
 * Creates object trees, steps their components through the frame and takes them apart again. The
 * scene owns the roots and each parent owns its children, so removing one owner entry deletes a
 * whole subtree. update and lateUpdate each walk a fresh snapshot of the components in live,
 * active trees. destroy() only queues a pointer with its life token, and flushDestroys, run after
 * the two passes, does the callbacks and the deletion.
 */
#include "engine/core/Scene.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"

#include <algorithm>

namespace vb {

Scene::Scene() = default;

// Cleared in the body, while the members still exist, because onDestroy handlers may call back
// into the scene.
Scene::~Scene() { clear(); }

Scene* Scene::current() { return Current<Scene>::get(); }

GameObject* Scene::create(std::string name, GameObject* parent, std::unique_ptr<Transform> t) {
    VB_ASSERT((!parent || &parent->scene() == this) && "the parent belongs to another scene");
    std::unique_ptr<GameObject> obj(new GameObject(*this, std::move(name)));
    GameObject* raw = obj.get();
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    // Only roots carry the hold. Objects below them are kept out because the walks test isLive on
    // the root and never go down.
    raw->heldBack_ = !parent && holding_;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    // Attached last, when the object already has its parent, its flags and its place in the tree.
    raw->attach(std::move(t));
    return raw;
}

void Scene::destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    obj->destroyPending_ = true;
    pending_.push_back(obj);
    // Pushed in step with pending_: the same index in both vectors belongs to the same object.
    pendingTokens_.push_back(obj->lifeToken());
}

void Scene::destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    if (c->gameObject() && c == c->gameObject()->transform()) {
        Log::warning("a Transform cannot be destroyed on its own; destroy its GameObject '{}'",
                     c->gameObject()->name());
        return;
    }
    c->destroyPending_ = true;
    pending_.push_back(c);
    pendingTokens_.push_back(c->lifeToken());
}

void Scene::discard(GameObject* obj) {
    if (!obj) return;
    VB_ASSERT(&obj->scene() == this && !obj->activeInHierarchy() &&
              "discard only gives up an inactive tree of this scene; destroy() the others");
    // teardown calls back only components that were enabled or awoken, so a tree that never woke
    // is just deleted. If it was also queued by destroy(), its token has expired and the flush
    // skips it.
    teardown(obj);
}

void destroy(GameObject* obj) {
    if (obj) obj->scene().destroy(obj);
}

void destroy(Component* c) {
    if (c && c->gameObject()) c->gameObject()->scene().destroy(c);
}

GameObject* Scene::find(std::string_view path) const {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // The first root with a matching name decides. For "canvas/bg" a second root called "canvas"
    // is not tried when the first has no "bg".
    for (const auto& r : roots_)
        if (r->name() == first)
            return slash == std::string_view::npos ? r.get() : r->find(path.substr(slash + 1));
    return nullptr;
}

namespace {
GameObject* findActive(const GameObject& o, std::string_view name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return const_cast<GameObject*>(&o);
    for (const auto& ch : o.children())
        if (GameObject* f = findActive(*ch, name)) return f;
    return nullptr;
}

// An object's components come before those of its children, which sets the call order of both
// passes. An inactive object cuts off everything below it.
void collectFrom(const GameObject& o, std::vector<Component*>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) out.push_back(c.get());
    for (const auto& ch : o.children()) collectFrom(*ch, out);
}
} // namespace

GameObject* Scene::findActiveByName(std::string_view name) const {
    for (const auto& r : roots_)
        if (isLive(*r))
            if (GameObject* f = findActive(*r, name)) return f;
    return nullptr;
}

void Scene::collect(std::vector<Component*>& out) const {
    out.clear();
    for (const auto& r : roots_)
        if (isLive(*r)) collectFrom(*r, out);
}

void Scene::releaseHeld() {
    holding_ = false;
    for (const auto& r : roots_) r->heldBack_ = false;
}

// Objects are deleted only in flushDestroys (or clear), never during the update
// or lateUpdate pass, so the raw pointers of the snapshot stay valid for it.
void Scene::update() {
    ++updatePass_;
    std::vector<Component*> snap;
    collect(snap);
    for (Component* c : snap) {
        // Tested again for each component, since one called earlier in this pass may have switched
        // it off.
        if (!c->isActiveAndEnabled()) continue;
        if (!c->started_) {
            // A component whose addedFrame_ is 4 is passed over in pass 4 and starts in pass 5.
            if (c->addedFrame_ >= updatePass_) continue;
            c->started_ = true;
            c->start();
            // start() may have disabled the component or its object, and then it gets no update.
            if (!c->isActiveAndEnabled()) continue;
        }
        c->update();
    }
}

void Scene::lateUpdate() {
    std::vector<Component*> snap;
    collect(snap);
    // This snapshot can hold components added during update; started_ keeps them out until they
    // have had their start.
    for (Component* c : snap)
        if (c->started_ && c->isActiveAndEnabled()) c->lateUpdate();
}

void Scene::destroyComponentNow(Component* c) {
    GameObject* owner = c->gameObject();
    if (c->enabledCalled_) {
        // Cleared before the call, so a handler that leads back here does not run onDisable twice.
        // destroyCalled_ below guards onDestroy in the same way.
        c->enabledCalled_ = false;
        c->onDisable();
    }
    if (c->awoken_ && !c->destroyCalled_) {
        c->destroyCalled_ = true;
        c->onDestroy();
    }
    auto& comps = owner->components_;
    // Looked up only after the callbacks, which may have added or removed components and shifted
    // the positions.
    auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == c; });
    if (it != comps.end()) comps.erase(it);
}

// onDisable for the whole subtree, then onDestroy for the whole subtree, then
// the object leaves its parent and is deleted with everything below it.
void Scene::teardown(GameObject* obj) {
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        // Pushed in reverse so the first child is popped first. If a has children b and c, and b
        // has child d, the order is a, b, d, c.
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
    std::vector<std::weak_ptr<const void>> tokens;
    // A callback may delete objects listed here, so each raw pointer is used only after its token
    // shows the object still exists.
    for (GameObject* o : order) tokens.push_back(o->lifeToken());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (tokens[i].expired()) continue;
        // Indexed, with the size read on each turn, because a callback may add components and move
        // the vector's storage, which would break iterators.
        for (std::size_t k = 0; k < order[i]->components_.size(); ++k) {
            Component* c = order[i]->components_[k].get();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
        }
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (tokens[i].expired()) continue;
        for (std::size_t k = 0; k < order[i]->components_.size(); ++k) {
            Component* c = order[i]->components_[k].get();
            if (c->awoken_ && !c->destroyCalled_) {
                c->destroyCalled_ = true;
                c->onDestroy();
            }
        }
    }
    if (tokens[0].expired()) return;
    auto& sib = obj->siblings();
    auto it = std::find_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == obj; });
    if (it != sib.end()) {
        // Moved out before the erase, so the object is deleted at the end of this block, when the
        // sibling list no longer has an entry for it.
        std::unique_ptr<GameObject> doomed = std::move(*it);
        sib.erase(it);
    }
}

void Scene::flushDestroys() {
    // onDestroy handlers may destroy more: loop until nothing is pending.
    while (!pending_.empty()) {
        std::vector<Object*> batch;
        std::vector<std::weak_ptr<const void>> tokens;
        // Taken out first: handlers run below may push to pending_, and those entries form the
        // next batch.
        batch.swap(pending_);
        tokens.swap(pendingTokens_);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (tokens[i].expired()) continue; // went with an ancestor
            if (auto* obj = dynamic_cast<GameObject*>(batch[i]))
                teardown(obj);
            else if (auto* c = dynamic_cast<Component*>(batch[i]))
                destroyComponentNow(c);
        }
    }
}

void Scene::clear() {
    // Queued objects go first, then the remaining roots from the back. The loop tests roots_ again
    // each time, so a root made by a handler is removed too.
    flushDestroys();
    while (!roots_.empty()) teardown(roots_.back().get());
    // Whatever the handlers queued has been deleted with the roots, so these pointers must not
    // reach a later flush.
    pending_.clear();
    pendingTokens_.clear();
}

} // namespace vb
