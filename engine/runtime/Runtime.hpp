#pragma once
// Runtime: the frame loop and the services every frame needs. One lives for the
// whole run (tests make their own); while it lives it is the current Clock,
// Input, Scheduler, TweenManager and Scene.
//
// One frame, in this order:
//   clock → onFrameStart (main-thread jobs, then its handlers) → input →
//   onGestures → update →
//   routines after frame waits → tweens → lateUpdate → onRender →
//   end-of-frame routines → deferred destroys
//
//   Runtime rt({.simulated = true});
//   rt.onRender.add([&] { renderer.draw(rt.scene); });
//   while (!rt.quitRequested()) rt.runFrame();

#include "engine/core/Event.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/core/Clock.hpp"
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

    explicit Runtime(Options options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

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
    bool quit_ = false;
    bool shutDown_ = false;
    Runtime* previous_ = nullptr;
    std::shared_ptr<MainThreadDispatcher> previousDispatcher_;
};

} // namespace vb
