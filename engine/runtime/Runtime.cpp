#include "engine/runtime/Runtime.hpp"

#include "engine/platform/KeyValueStore.hpp"
#include "engine/tween/TweenManager.hpp"

namespace vb {

namespace {
Runtime* gCurrent = nullptr;
}

Runtime::Runtime(Options o)
    : clock(o.simulated, o.fixedStep), tweensPtr(std::make_unique<TweenManager>()), previous_(gCurrent) {
    TweenManager::setCurrent(tweensPtr.get());
    previousDispatcher_ = MainThreadDispatcher::setCurrent(dispatcher);
    gCurrent = this;
}

Runtime::~Runtime() {
    shutdown();
    // Jobs from other threads may point at objects of this run; none runs now.
    dispatcher->close();
    // Routines and tweens first: their frames and targets may point into the scene.
    routines.stopAll();
    tweensPtr->killAll();
    scene.clear();
    routines.stopAll(); // routines started by onDestroy handlers
    tweensPtr->killAll();
    if (gCurrent == this) {
        gCurrent = previous_;
        MainThreadDispatcher::setCurrent(std::move(previousDispatcher_));
    }
}

Runtime& Runtime::current() {
    VB_ASSERT(gCurrent && "no Runtime: the app or the test makes one");
    return *gCurrent;
}

bool Runtime::hasCurrent() { return gCurrent != nullptr; }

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
