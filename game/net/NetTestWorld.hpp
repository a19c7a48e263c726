#pragma once
// NetTestWorld: a running frame loop with the game's network on a loopback
// server, for the tests of game/net. Settings point every host at the test
// server; the file cache, the key-value store and the assets live in a fresh
// folder. Test code only: nothing in the game includes it.
//
//   NetTestWorld w;
//   w.server.route("/quillet/headimg_color/Home_1.png", {.body = png});
//   ResourcesManager* res = w.addComponent<ResourcesManager>();
//   res->LoadTopicModelSprite("Home_1", view, false, [&] { done = true; }, nullptr);
//   w.runUntil([&] { return done; });

#include "engine/core/GameObject.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/FileCache.hpp"
#include "engine/net/TestHttpServer.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/testing/TempDir.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace vb {

class NetTestWorld {
public:
    NetTestWorld() {
        std::filesystem::create_directories(dir / "assets");
        savedPaths = Paths::current();
        Paths::setCurrent({dir.path(), dir / "config", dir / "cache"});
        savedSettings = Settings::current();
        Settings s = Settings::defaults();
        s.set("content_host", server.base());
        s.set("event_log_host", server.base());
        s.set("probe_url", server.url("/generate_204"));
        Settings::setCurrent(s);
        previousStore = KeyValueStore::instance();
        store = KeyValueStore::open(dir / "voxbloom.db");
        KeyValueStore::setInstance(store.get());
        previousAssets = Resources::current();
        assets = std::make_unique<Resources>(dir / "assets");
        Resources::setCurrent(assets.get());
        rt = std::make_unique<Runtime>(Runtime::Options{.simulated = true});
        net = std::make_unique<UrlCache>(shortLimits());
        previousNet = UrlCache::current();
        UrlCache::setCurrent(net.get());
    }
    ~NetTestWorld() {
        net.reset();
        UrlCache::setCurrent(previousNet);
        rt.reset();
        Resources::setCurrent(previousAssets);
        KeyValueStore::setInstance(previousStore);
        Settings::setCurrent(savedSettings);
        Paths::setCurrent(savedPaths);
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

    testing::TempDir dir{"vb-net"};
    testing::TestHttpServer server;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<Resources> assets;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<UrlCache> net;

private:
    Paths savedPaths;
    Settings savedSettings;
    KeyValueStore* previousStore = nullptr;
    Resources* previousAssets = nullptr;
    UrlCache* previousNet = nullptr;
};

} // namespace vb
