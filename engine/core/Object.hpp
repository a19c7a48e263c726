#pragma once
// Object: the base of everything in a scene (game objects and components).
// Ref<T>: a handle that reads empty once its object is destroyed.
//
//   Ref<Image> icon = obj->getComponent<Image>();
//   ...frames later...
//   if (icon) icon->color = Color::white;   // still there?
//
// An object carries a life token; a Ref keeps a weak reference to it. Objects
// are destroyed at the end of a frame, so a Ref checked during a frame stays
// valid for the rest of that frame's update.

#include "engine/core/Assert.hpp"

#include <memory>
#include <type_traits>

namespace vb {

class Object {
public:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Weak token that expires when this object is deleted. Tweens, routines and
    // Refs use it to know that their target is gone.
    std::weak_ptr<const void> lifeToken() const { return life_; }

private:
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->lifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    // The object, or nullptr once it is destroyed.
    T* get() const { return (ptr_ && !life_.expired()) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        VB_ASSERT(p && "Ref used after its object was destroyed: check it with if (ref) first");
        return p;
    }
    T& operator*() const { return *operator->(); }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

} // namespace vb
