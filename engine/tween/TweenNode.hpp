#pragma once
// TweenNode: the clock that tweens and sequences share: delay, loops, the
// callbacks, and the watch on the target. Game code never touches a node; it
// holds a Tween or a Sequence handle (engine/tween/TweenManager.hpp).
//
// Time model. A node's playhead runs over [0, totalTime()]: first its delay,
// then `loops` passes of passDuration() each (without end for loops = -1). A
// pass plays forward; with LoopType::Yoyo every second pass plays backward. An
// exact pass boundary belongs to the pass that ends there. Times within
// kTimeEpsilon of a boundary count as on it, so that float frame steps (1/48 s)
// land exactly on ends.
//
// One step that spans many passes plays the rest of the pass it starts in and
// the last passes it reaches, kMaxReplayedPasses in all; the passes between
// are skipped without their callbacks, so a step's cost does not grow with
// the number of passes.
//
// A top-level node is advanced by the TweenManager through update(dt); a node
// inside a sequence is moved by its sequence through seek(), possibly
// backward (yoyo sequences) and back to its start (restart loops).

#include "engine/core/Object.hpp"
#include "engine/tween/Ease.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace vb {

enum class LoopType { Restart, Yoyo };

// What a tween animates: a key for the "all tweens of this target" queries and,
// for scene objects, the object's life token. A tween whose token has expired
// stops with a warning and never writes to its target again.
struct TweenTarget {
    TweenTarget() = default;
    // A plain target (a struct owned by a controller): a key, no life token.
    TweenTarget(const void* key) : key(key) {}
    // A plain target that dies with an owner: a cell's tween with its controller's token.
    TweenTarget(const void* key, std::weak_ptr<const void> life)
        : key(key), life(std::move(life)), watched(true) {}
    // A scene object: keyed by its address, watched through its life token.
    template <class T>
    requires std::is_base_of_v<Object, T> TweenTarget(const T* object) : key(object) {
        if (object) {
            life = object->lifeToken();
            watched = true;
        }
    }

    const void* key = nullptr;
    std::weak_ptr<const void> life;
    bool watched = false; // false: no token to check
};

namespace detail {

class TweenNode {
public:
    static constexpr double kTimeEpsilon = 1e-5;
    static constexpr int kMaxReplayedPasses = 16;
    // Passes are counted in 64 bits: an endless loop of short passes on a
    // fast clock runs past 2^31 of them. Its last pass is 2^53, where doubles
    // still tell one pass from the next.
    using Pass = std::int64_t;
    static constexpr Pass kEndlessLastPass = Pass{1} << 53;

    TweenNode(Ease ease, std::string id, double passDuration);
    virtual ~TweenNode() = default;
    TweenNode(const TweenNode&) = delete;
    TweenNode& operator=(const TweenNode&) = delete;

    // --- Settings: made before the node first plays ---
    Ease ease;
    double delay = 0;
    int loops = 1; // -1: endless
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool relative = false; // value tweens: the end value is an offset from the start value
    TweenTarget target;
    std::string id; // names the tween in log lines
    std::function<void()> onStart, onUpdate, onComplete;
    unsigned long long createdFrame = 0; // the TweenManager's frame at creation
    bool nested = false;                 // driven by a sequence

    // --- State ---
    // Neither finished nor killed (for a nested node: its sequence lives).
    bool isActive() const { return !stopped_; }
    // Active, past its delay, and short of its end.
    bool isPlaying() const;
    bool hasStarted() const { return started_; }
    // All passes, without the delay; infinite when endless.
    double playTime() const;
    double totalTime() const { return delay + playTime(); }
    // Time played since the delay, over all passes.
    double elapsed() const;

    // --- Driving ---
    // Top level: one frame of dt seconds.
    void update(double dt);
    // Moves the playhead to `to`, running everything on the way: start values,
    // onStart, the value, onUpdate, sequence callbacks, onComplete at the end.
    void seek(double to);
    // Top level: to the end of the current pass, running what is on the way,
    // then to the end state of the last pass; onComplete once. An endless node
    // ends with the pass it is in.
    void complete();
    // Ends it without callbacks.
    void stop();
    // Nested: shows the value at `pos` without callbacks (sequence jumps).
    void renderAt(double pos);
    // Nested: a new pass of the sequence begins. With `rewind` (restart loops)
    // the node shows its start value and waits to be reached again.
    void newPass(bool rewind);

protected:
    // The first time the node starts: read start values.
    virtual void begin() {}
    virtual void beginPass(Pass pass) { (void)pass; }
    // Shows the state at `progress` (0..1, already turned around on backward
    // passes). `silent`: values only, no callbacks.
    virtual void play(float progress, bool silent) = 0;
    virtual void onStopped() {}

    Pass currentPass() const { return pass_; }
    bool forwardPass(Pass pass) const { return loopType == LoopType::Restart || pass % 2 == 0; }
    // Runs a callback; false when the node was stopped by it.
    bool call(const std::function<void()>& fn);

    double duration_;

private:
    static constexpr double kBeforeStart = -1;

    bool targetGone();
    Pass lastPass() const;
    Pass passOf(double pos) const;
    double passStart(Pass pass) const { return delay + static_cast<double>(pass) * duration_; }
    float progressAt(Pass pass, double pos) const;
    void reachEnd();

    double clock_ = 0;          // top level: time given by update()
    double pos_ = kBeforeStart; // the playhead; kBeforeStart until reached
    Pass pass_ = -1;
    bool started_ = false;
    bool endReached_ = false; // onComplete has run (in this pass of the sequence)
    bool stopped_ = false;
};

} // namespace detail
} // namespace vb
