#pragma once
// ObjectPool: copies of one template made ahead of time, so that effects
// that come and go often (flying coins, bursts) reuse hidden objects instead
// of building new ones. A copy is "free" while it is not active in the scene.
//
//   auto* pool = holder->addComponent<ObjectPool>();
//   pool->pooledObject = coinTemplate;        // a hidden template
//   pool->initType = InitType::Child;         // the copies under the pool's object
//   ...one frame after the pool starts, pooledAmount copies exist, hidden...
//   if (GameObject* coin = pool->GetPooledObject()) coin->setActive(true);   // hide it to give it back
//
// Where the copies go (initType): Root at the top of the scene, Sibling under
// the pool's own parent, Child under the pool's object, Custom under
// parentTransform. Copies are made with UIUtils::Instantiate.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/routine/Routine.hpp"

#include <vector>

namespace vb {

class GameObject;
class Transform;

enum class InitType { Root = 0, Sibling = 1, Child = 2, Custom = 3 };

class ObjectPool : public Component {
public:
    Ref<GameObject> pooledObject;   // the template
    Ref<Transform> parentTransform; // where Custom puts the copies
    int pooledAmount = 10;          // copies made at start
    bool willGrow = true;           // GetPooledObject makes one more when none is free
    InitType initType = InitType::Root;
    std::vector<Ref<GameObject>> pooledObjectLst;
    bool inited = false; // the first copies have been made

    // The first copy that is not active in the scene; when every copy is in
    // use, a new hidden one (when willGrow) or null.
    GameObject* GetPooledObject();

    const char* typeName() const override { return "ObjectPool"; }

protected:
    void start() override;

private:
    Routine fill();
    // A new hidden copy where initType says, or null (with an error line).
    GameObject* makeOne();
};

} // namespace vb
