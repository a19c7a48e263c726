#pragma once
// NetTestWorld: a test engine with the game's network on a loopback server,
// for the tests of game/net. Its settings point every host at the test
// server; the file cache, the key-value store and the assets live in the
// engine's fresh folder. Test code only: nothing in the game includes it.
//
//   NetTestWorld w;
//   w.server.route("/quillet/headimg_color/Home_1.png", {.body = png});
//   ResourcesManager* res = w.addComponent<ResourcesManager>();   // a component of a layer above
//   res->LoadTopicModelSprite("Home_1", view, false, [&] { done = true; }, nullptr);
//   w.runUntil([&] { return done; });

#include "engine/core/GameObject.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/FileCache.hpp"
#include "engine/net/TestHttpServer.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/runtime/Engine.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace vb {

struct NetTestOptions {
    // Changes to the settings, made before the network starts.
    std::function<void(Settings&)> settings;
    // False: no URL cache runs (UrlCache::current() is null).
    bool network = true;
};

class NetTestWorld {
public:
    NetTestWorld() : NetTestWorld(NetTestOptions{}) {}
    explicit NetTestWorld(const NetTestOptions& options) {
        engine.settings.set("content_host", server.base());
        engine.settings.set("event_log_host", server.base());
        engine.settings.set("probe_url", server.url("/generate_204"));
        if (options.settings) options.settings(engine.settings);
        if (options.network) net = &engine.startNetwork(shortLimits());
    }
    NetTestWorld(const NetTestWorld&) = delete;
    NetTestWorld& operator=(const NetTestWorld&) = delete;

    // Limits short enough that a fault ends within a fraction of a second.
    UrlCache::Options shortLimits() const {
        UrlCache::Options o = UrlCache::Options::forGame(contentHostUrl(), dir / "cache" / "url");
        o.connectTimeout = std::chrono::milliseconds(500);
        o.transferTimeout = std::chrono::milliseconds(3000);
        o.lowSpeedBytes = 64;
        o.lowSpeedWindow = std::chrono::milliseconds(250);
        o.maxBodyBytes = 64 * 1024;
        return o;
    }

    // Runs frames until pred holds (false if it never did within a bound
    // that only guards against a hang).
    bool runUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt->dispatcher->waitForJobs(std::chrono::milliseconds(10));
            rt->runFrame();
        }
        return true;
    }
    // A few more frames, for answers that must not come.
    void runFrames(int n) {
        for (int i = 0; i < n; ++i)
            rt->runFrame();
    }

    GameObject* object(const std::string& name) { return rt->scene.createObject(name); }
    template <class T> T* addComponent(const std::string& name = "services") {
        return object(name)->addComponent<T>();
    }

    bool cachedOnDisk(const std::string& url) const {
        return std::filesystem::exists(FileCache(dir / "cache" / "url").entryPath(url));
    }

    testing::TestHttpServer server;
    Engine engine = Engine::forTests();
    // The engine's data folder; the assets are its "assets".
    const std::filesystem::path dir = engine.paths.data;
    KeyValueStore* const store = &engine.store();
    Runtime* const rt = &engine.runtime;
    // The engine's URL cache; null with NetTestOptions::network false.
    UrlCache* net = nullptr;
};

} // namespace vb
