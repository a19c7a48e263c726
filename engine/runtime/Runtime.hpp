#pragma once
// Runtime: the frame loop and the services every frame needs. The Engine
// (engine/runtime/Engine.hpp) owns the one of a run and makes its clock,
// input, routines, tweens, scene and main-thread jobs the current ones.
//
// One frame, in this order:
//   clock → onFrameStart (main-thread jobs, then its handlers) → input →
//   onGestures → update →
//   routines after frame waits → tweens → lateUpdate → onRender →
//   end-of-frame routines → deferred destroys
//
//   Engine engine = Engine::forTests();
//   Runtime& rt = engine.runtime;
//   rt.onRender.add([&] { renderer.draw(rt.scene); });
//   while (!rt.quitRequested()) rt.runFrame();

#include "engine/core/Clock.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/routine/Scheduler.hpp"

#include <memory>

namespace vb {

class TweenManager;

class Runtime {
public:
    struct Options {
        bool simulated = true;              // fixed-step time, no system clock
        double fixedStep = 1.0 / Clock::kDefaultFrameRate;
    };

    // end().
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The running engine's frame loop.
    static Runtime& current();
    static bool hasCurrent();

    void runFrame();

    // Asks the loop to end after this frame; onQuit runs once, before teardown.
    void requestQuit();
    bool quitRequested() const { return quit_; }
    // Runs onQuit (once) — the game saves what is open — and waits for the
    // key-value store's background writes. Called by the app
    // whichever way the run ends (window closed, signal, the driver's quit).
    void shutdown();

    Clock clock;
    Input input;
    Scheduler routines;
    std::unique_ptr<TweenManager> tweensPtr;
    TweenManager& tweens() { return *tweensPtr; }
    Scene scene;
    // Work handed over by other threads (network completions); run at the
    // start of every frame, before the onFrameStart handlers. Closed, with
    // what still waits dropped, when the Runtime ends.
    std::shared_ptr<MainThreadDispatcher> dispatcher = std::make_shared<MainThreadDispatcher>();

    Event<> onFrameStart;
    Event<> onGestures;
    Event<> onRender;
    Event<> onQuit;

private:
    friend class Engine;
    explicit Runtime(Options options);
    // shutdown(), then closes the dispatcher, stops every routine and tween and
    // destroys every object of the scene. Idempotent; the Engine calls it while
    // its other services still run, so that objects can save as they go.
    void end();

    bool quit_ = false;
    bool shutDown_ = false;
    bool ended_ = false;
};

} // namespace vb
