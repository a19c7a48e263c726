#pragma once
// Current<T>: the slot that says which T the running engine uses, for the code
// of the layers below engine/runtime, which cannot name the Engine. Each
// subsystem's `current()` reads its slot; the Engine fills every slot when it
// is made and puts the previous occupants back when it ends, so engines nest
// (a test's engine inside another) and nothing else ever installs.
//
//   Clock& Clock::current() {
//       Clock* c = Current<Clock>::get();
//       VB_ASSERT(c && "no Clock: ...");
//       return *c;
//   }
//   Current<Clock>::Scope installed(&clock);   // the Engine's, for its lifetime
//
// Main thread only, like the objects the slots point at.

#include "engine/core/Assert.hpp"

#include <utility>

namespace vb {

template <class T> class Current {
public:
    // The installed object; null when no engine holds one.
    static T* get() noexcept { return slot_; }

    // Installs `object` for this guard's lifetime and restores the previous
    // one when it ends. Guards end in the reverse order they were made.
    class Scope {
    public:
        explicit Scope(T* object) : object_(object), previous_(std::exchange(slot_, object)) {}
        ~Scope() {
            VB_ASSERT(slot_ == object_ && "engines end in the reverse order they were made");
            slot_ = previous_;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        T* object_;
        T* previous_;
    };

private:
    static inline T* slot_ = nullptr;
};

} // namespace vb
