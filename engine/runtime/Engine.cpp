#include "engine/runtime/Engine.hpp"

#include "engine/render/Renderer.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/EventSystem.hpp"

namespace vb {

// Every subsystem of the engine in its slot. Members end in reverse order, so
// the slots filled late (the network, the renderer) are emptied first; each of
// those two first holds null, so an engine made inside another never answers
// with the outer one's network or renderer.
struct Engine::Slots {
    explicit Slots(Engine& e)
        : engine(&e), paths(&e.paths), settings(&e.settings), resources(e.resources_.get()),
          store(e.store_.get()), audio(&e.audio), sprites(&e.sprites), runtime(&e.runtime),
          clock(&e.runtime.clock), input(&e.runtime.input), routines(&e.runtime.routines),
          tweens(e.runtime.tweensPtr.get()), scene(&e.runtime.scene), dispatcher(e.runtime.dispatcher.get()),
          gestures(&e.gestures) {}

    Current<Engine>::Scope engine;
    Current<const Paths>::Scope paths;
    Current<Settings>::Scope settings;
    Current<Resources>::Scope resources;
    Current<KeyValueStore>::Scope store;
    Current<Audio>::Scope audio;
    Current<SpriteCache>::Scope sprites;
    Current<Runtime>::Scope runtime;
    Current<Clock>::Scope clock;
    Current<Input>::Scope input;
    Current<Scheduler>::Scope routines;
    Current<TweenManager>::Scope tweens;
    Current<Scene>::Scope scene;
    Current<MainThreadDispatcher>::Scope dispatcher;
    Current<GestureRecognizer>::Scope gestures;
    Current<UrlCache>::Scope noNetwork{nullptr};
    Current<Renderer>::Scope noRenderer{nullptr};
    std::optional<Current<UrlCache>::Scope> network;
    std::optional<Current<Renderer>::Scope> renderer;
};

Engine::Engine(Options options) : Engine(std::move(options), nullptr) {}

Engine::Engine(Options o, std::shared_ptr<void> scratch)
    : scratch_(std::move(scratch)), paths(std::move(o.paths)), settings(std::move(o.settings)),
      resources_(o.assets ? std::make_unique<Resources>(*o.assets) : nullptr),
      store_(o.store ? std::move(o.store) : KeyValueStore::open(paths.data / kStoreFile)), runtime(o.frames),
      slots_(std::make_unique<Slots>(*this)) {
    VB_ASSERT(store_ && "the key-value store did not open (the log says why): the app opens its own and "
                        "refuses to start instead");
    runtime.onFrameStart.add([this] { audio.update(); });
    // The UI first: a press that starts on it is the UI's, and the gestures
    // leave it alone.
    runtime.onGestures.add([this] {
        if (EventSystem::Instance) EventSystem::Instance->processFrame();
        gestures.processFrame(runtime.input);
    });
}

Engine::~Engine() {
    runtime.shutdown(); // onQuit: the game saves what is open
    // The network's worker ends and its waiting answers are dropped before the
    // objects they would be delivered to go.
    slots_->network.reset();
    network_.reset();
    runtime.end();
    while (!services_.empty()) services_.pop_back();
    sprites.clear(); // its textures go while the GL context still lives
    slots_->renderer.reset();
    renderer_.reset();
    window_.reset();
    audio.close();
    slots_.reset();
}

Engine& Engine::current() {
    Engine* e = Current<Engine>::get();
    VB_ASSERT(e && "no Engine: the app makes one; a test makes one with Engine::forTests()");
    return *e;
}

bool Engine::hasCurrent() { return Current<Engine>::get() != nullptr; }

UrlCache& Engine::startNetwork(UrlCache::Options options) {
    VB_ASSERT(!network_ && "an engine starts its network once");
    if (!options.dispatcher) options.dispatcher = runtime.dispatcher;
    network_ = std::make_unique<UrlCache>(std::move(options));
    slots_->network.emplace(network_.get());
    return *network_;
}

bool Engine::openWindow(const Window::Options& options, std::string& error) {
    VB_ASSERT(!window_ && "an engine opens one window");
    window_ = Window::open(options, error);
    if (!window_) return false;
    renderer_ = std::make_unique<Renderer>();
    slots_->renderer.emplace(renderer_.get());
    return true;
}

} // namespace vb
