#pragma once
// SingleInstance<T>: the controller that must exist once keeps itself in the
// static `Instance`; a second one destroys its own object.
//
//   class PageManager : public Component, public SingleInstance<PageManager> {
//       void awake() override { if (!claimInstance(this)) return; ... }
//   };
//   PageManager::Instance->showPage(...);
//
// Instance is a Ref, so it reads empty once the controller is destroyed.

#include "engine/core/Log.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Scene.hpp"

namespace vb {

template <class T> class SingleInstance {
public:
    static inline Ref<T> Instance;

protected:
    // Call first in awake(). False when another instance lives: this one's
    // object is then destroyed and the caller returns.
    static bool claimInstance(T* self) {
        if (Instance && Instance.get() != self) {
            Log::warning("a second {} was destroyed; there is one instance", self->typeName());
            destroy(self->gameObject());
            return false;
        }
        Instance = Ref<T>(self);
        return true;
    }
};

} // namespace vb
