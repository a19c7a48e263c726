#pragma once
// Event<Args...>: a list of handlers called in the order they were added, the
// game's equivalent of a C# event.
//
//   PixelBuilderModel::OnCoinChanged.add([this](int coins) { refresh(coins); }, this);
//   ...
//   PixelBuilderModel::OnCoinChanged.removeOwner(this);   // in onDestroy
//
// Handlers may add or remove handlers (also themselves) while the event is
// being invoked: removed ones are not called again, added ones wait for the
// next invoke.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace vb {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Handle = std::uint64_t;

    // Adds a handler; `owner` lets removeOwner drop all handlers of one object.
    Handle add(Handler fn, const void* owner = nullptr) {
        Handle h = ++lastHandle_;
        slots_.push_back({h, owner, std::move(fn), false});
        return h;
    }
    void remove(Handle h) {
        for (Slot& s : slots_)
            if (s.handle == h) s.removed = true;
        compact();
    }
    void removeOwner(const void* owner) {
        for (Slot& s : slots_)
            if (s.owner == owner) s.removed = true;
        compact();
    }
    void clear() {
        for (Slot& s : slots_) s.removed = true;
        compact();
    }
    std::size_t count() const {
        return static_cast<std::size_t>(
            std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.removed; }));
    }
    bool empty() const { return count() == 0; }

    void invoke(Args... args) {
        ++invoking_;
        const std::size_t n = slots_.size(); // handlers added during the call wait
        for (std::size_t i = 0; i < n; ++i) {
            if (slots_[i].removed) continue;
            Handler fn = slots_[i].fn; // a copy: the handler may remove itself
            fn(args...);
        }
        --invoking_;
        compact();
    }
    void operator()(Args... args) { invoke(args...); }

private:
    struct Slot {
        Handle handle;
        const void* owner;
        Handler fn;
        bool removed;
    };
    void compact() {
        if (invoking_ > 0) return;
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.removed; }),
                     slots_.end());
    }
    std::vector<Slot> slots_;
    Handle lastHandle_ = 0;
    int invoking_ = 0;
};

} // namespace vb
