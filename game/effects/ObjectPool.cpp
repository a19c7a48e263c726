/*
 * Makes copies of an object ahead of time and hands out those not in use. start launches fill,
 * which builds the first pooledAmount copies a frame later; GetPooledObject scans the list and may
 * add to it. An inactive copy counts as free, so callers claim one by activating it and return it
 * by deactivating it.
 */
#include "game/effects/ObjectPool.hpp"
#include "engine/core/Prefab.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/routine/Awaitables.hpp"
#include "game/effects/UIUtils.hpp"

namespace vb {

void ObjectPool::start() {
    startRoutine(this, fill());
}

Routine ObjectPool::fill() {
    // A frame later, so that whatever the pool copies has been set up by then.
    co_await nextFrame();
    for (int i = 0; i < pooledAmount; ++i)
        if (GameObject* obj = makeOne()) pooledObjectLst.emplace_back(obj);
    inited = true;
}

GameObject* ObjectPool::makeOne() {
    GameObject* original = pooledObject.get();
    if (!original) {
        Log::error("the pool on {0} has no object to copy", gameObject()->path());
        return nullptr;
    }
    GameObject* parent = nullptr;
    switch (initType) {
    case InitType::Root:
        break;
    case InitType::Sibling:
        parent = gameObject()->parent();
        break;
    case InitType::Child:
        parent = gameObject();
        break;
    case InitType::Custom:
        if (Transform* t = parentTransform.get()) {
            parent = t->gameObject();
            break;
        }
        Log::error("missing parenttransform within custom init type !!!");
        return nullptr;
    default:
        Log::error("whatttttttt !!!");
        return nullptr;
    }
    GameObject* copy = instantiate(*original, parent);
    // Marks the copy as free for GetPooledObject.
    copy->setActive(false);
    return copy;
}

GameObject* ObjectPool::GetPooledObject() {
    for (const Ref<GameObject>& ref : pooledObjectLst)
        if (GameObject* obj = ref.get(); obj && !obj->activeInHierarchy() && !obj->destroyPending()) return obj;
    // Callers must handle null: it is returned when growth is off and no copy is free, including
    // before fill has run, and when makeOne fails.
    if (!willGrow) return nullptr;
    GameObject* obj = makeOne();
    if (obj) pooledObjectLst.emplace_back(obj);
    return obj;
}

} // namespace vb
