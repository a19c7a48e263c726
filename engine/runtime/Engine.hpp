#pragma once
// Engine: the one context of a run. It owns the frame loop (Runtime: clock,
// input, routines, tweens, scene, main-thread jobs) and every service beside
// it: the folders, the settings, the assets, the key-value store, sound,
// gestures, the sprite cache, the URL cache and, with a window, the renderer.
// While it lives each of those is what its class's `current()` answers
// (Clock::current(), KeyValueStore::instance(), SpriteCache::shared(), ...);
// when it ends the previous ones come back, so engines nest.
//
//   auto store = KeyValueStore::open(paths.data / Engine::kStoreFile, {}, error);  // null: refuse to start
//   Engine engine({.paths = paths, .settings = settings, .assets = assetsDir,
//                  .store = std::move(store), .frames = {.simulated = headless}});   // the app
//   engine.startNetwork(UrlCache::Options::forGame(contentHostUrl(), paths.cache / "url"));
//   while (!engine.runtime.quitRequested()) engine.runtime.runFrame();
//
//   Engine e = Engine::forTests();          // a test: a fresh temp folder, default
//   e.runtime.runFrame();                   // settings, a fresh store, simulated time
//
// Each frame the engine updates the sound (onFrameStart) and runs the gesture
// phase: the UI's EventSystem takes the presses that start on it, then the
// gesture recognizer reads the rest.
//
// The layers above keep their own per-run objects here too: service<T>() makes
// a T on first use and destroys it with the engine (I18n's table, the game's
// fetcher), so nothing of one run leaks into the next.
//
// Ending. The destructor runs onQuit (the game saves), stops the network,
// destroys the scene (its objects may still read the store and the clock),
// drops the services, the sprites, the renderer and the window, and only
// then puts the previous engine's objects back.

#include "engine/audio/Audio.hpp"
#include "engine/core/Current.hpp"
#include "engine/input/GestureRecognizer.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/SpriteCache.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace vb {

class Renderer;

class Engine {
public:
    // The store's file in the data folder when none is handed in.
    static constexpr std::string_view kStoreFile = "voxbloom.db";

    struct Options {
        // The folders; they must exist and be writable (Paths::ensureWritable).
        Paths paths;
        Settings settings = Settings::defaults();
        // The asset root; none: Resources::current() is null.
        std::optional<std::filesystem::path> assets{};
        // The key-value store; null: opened at paths.data / kStoreFile, and
        // it must open (the app opens its own, to refuse to start instead).
        std::unique_ptr<KeyValueStore> store{};
        // Simulated time by default, as headless runs and tests use.
        Runtime::Options frames{};
    };

    struct TestOptions {
        Settings settings = Settings::defaults();
        // The asset root; none: an empty folder "assets" in the data folder,
        // for the test to fill.
        std::optional<std::filesystem::path> assets{};
        Runtime::Options frames{};
        // How the fresh store is opened (a test's failing file system).
        KeyValueStore::Options store{};
    };

    explicit Engine(Options options);
    // A throw-away engine: a fresh temp folder (data; config and cache inside
    // it), removed when the engine ends, the given settings (the defaults), a
    // fresh store in it and simulated time. Defined in engine/testing, which
    // only tests, benchmarks and fuzzers link.
    static Engine forTests();
    static Engine forTests(TestOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that runs now (the latest made that still lives).
    static Engine& current();
    static bool hasCurrent();

private:
    // forTests' folder; declared first, so it is removed after everything in it.
    std::shared_ptr<void> scratch_;

public:
    const Paths paths;
    // Changes show at once in Settings::current(); services that read a
    // setting when they start (the network) read it then.
    Settings settings;

private:
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<KeyValueStore> store_;

public:
    Audio audio;

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;

public:
    SpriteCache sprites;
    Runtime runtime;
    GestureRecognizer gestures;

    // The assets; null when the engine was made without.
    Resources* resources() { return resources_.get(); }
    KeyValueStore& store() { return *store_; }

    // Starts the URL cache (UrlCache::current()); once per engine. It answers
    // through this engine's main-thread jobs and ends before the scene does.
    UrlCache& startNetwork(UrlCache::Options options);
    // The URL cache, or null before startNetwork.
    UrlCache* network() { return network_.get(); }

    // Opens the window with its GL context and makes the renderer
    // (Renderer::current()); once per engine. False with `error` filled when
    // there is no display or no GL 3.3.
    bool openWindow(const Window::Options& options, std::string& error);
    Window* window() { return window_.get(); }
    Renderer* renderer() { return renderer_.get(); }

    // This engine's T, made (default-constructed) on first use and destroyed
    // when the engine ends, after the scene, newest first.
    template <class T> T& service() {
        const std::type_index type(typeid(T));
        for (const Service& s : services_)
            if (s.type == type) return *static_cast<T*>(s.object.get());
        auto object = std::make_shared<T>();
        T& ref = *object;
        services_.push_back({type, std::move(object)});
        return ref;
    }

private:
    struct Service {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    struct Slots;

    Engine(Options options, std::shared_ptr<void> scratch);

    std::unique_ptr<UrlCache> network_;
    std::vector<Service> services_;
    // Every subsystem installed in its slot; declared last, so the slots are
    // restored before the members they point at are destroyed.
    std::unique_ptr<Slots> slots_;
};

} // namespace vb
