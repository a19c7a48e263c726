#include "engine/runtime/Runtime.hpp"

#include "engine/core/Current.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

Runtime::Runtime(Options o) : clock(o.simulated, o.fixedStep), tweensPtr(std::make_unique<TweenManager>()) {}

Runtime::~Runtime() { end(); }

void Runtime::end() {
    if (ended_) return;
    ended_ = true;
    shutdown();
    // Jobs from other threads may point at objects of this run; none runs now.
    dispatcher->close();
    // Routines and tweens first: their frames and targets may point into the scene.
    routines.stopAll();
    tweensPtr->killAll();
    scene.clear();
    routines.stopAll(); // routines started by onDestroy handlers
    tweensPtr->killAll();
}

Runtime& Runtime::current() {
    Runtime* rt = Current<Runtime>::get();
    VB_ASSERT(rt && "no Runtime: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *rt;
}

bool Runtime::hasCurrent() { return Current<Runtime>::get() != nullptr; }

void Runtime::runFrame() {
    clock.beginFrame();
    dispatcher->runPending();
    onFrameStart();
    input.beginFrame();
    onGestures();
    scene.update();
    routines.resumeFrameWaits();
    tweensPtr->update(clock.deltaTime(), clock.unscaledDeltaTime());
    scene.lateUpdate();
    onRender();
    routines.resumeEndOfFrame();
    scene.flushDestroys();
}

void Runtime::requestQuit() { quit_ = true; }

void Runtime::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    onQuit();
    // Quitting ends once what the game handed to the store's writer is
    // committed too.
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->flush();
}

} // namespace vb
