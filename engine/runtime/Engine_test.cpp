/*
 * These tests check what an engine installs, what it owns and in which order it ends. A table
 * pairs each subsystem's global accessor with the object the engine holds, and comparing the two
 * by address shows whether the right one is current before, inside and after nested engines. Other
 * tests hand in folders, settings and a store, or let the engine make its own. The teardown tests
 * use a journal that outlives the engine, since the entries of interest are written while its
 * destructor runs.
 */
#include "engine/runtime/Engine.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/testing/TempDir.hpp"
#include "engine/tween/TweenManager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace vb;
namespace fs = std::filesystem;

namespace {

// Every slot an engine fills: what the subsystem's current() answers (null
// when it has none to give) and what the engine holds.
struct Slot {
    const char* name;
    // Both functions give plain addresses, so one comparison fits all types and tests identity,
    // not equal content.
    std::function<const void*()> current;
    std::function<const void*(Engine&)> own;
};

// Some accessors cannot be called bare without an engine: Engine::current() and Runtime::current()
// assert, and Settings::current() answers with built-in settings. The hasCurrent() guards turn
// these cases into null, so "nothing installed" looks the same in each row. A subsystem added to
// the engine's slots needs a row here to be covered.
const std::vector<Slot>& slots() {
    static const std::vector<Slot> all = {
        {"Engine", [] { return Engine::hasCurrent() ? &Engine::current() : nullptr; }, [](Engine& e) { return &e; }},
        {"Runtime", [] { return Runtime::hasCurrent() ? &Runtime::current() : nullptr; },
         [](Engine& e) { return &e.runtime; }},
        {"Clock", [] { return Clock::hasCurrent() ? &Clock::current() : nullptr; },
         [](Engine& e) { return &e.runtime.clock; }},
        {"Input", [] { return Engine::hasCurrent() ? &Input::current() : nullptr; },
         [](Engine& e) { return &e.runtime.input; }},
        {"Scheduler", [] { return Engine::hasCurrent() ? &Scheduler::current() : nullptr; },
         [](Engine& e) { return &e.runtime.routines; }},
        {"TweenManager", [] { return Engine::hasCurrent() ? &TweenManager::current() : nullptr; },
         [](Engine& e) { return &e.runtime.tweens(); }},
        {"Scene", [] { return Scene::current(); }, [](Engine& e) { return &e.runtime.scene; }},
        {"MainThreadDispatcher", [] { return MainThreadDispatcher::current().get(); },
         [](Engine& e) { return e.runtime.dispatcher.get(); }},
        {"GestureRecognizer", [] { return GestureRecognizer::current(); }, [](Engine& e) { return &e.gestures; }},
        {"Paths", [] { return Engine::hasCurrent() ? &Paths::current() : nullptr; },
         [](Engine& e) { return &e.paths; }},
        {"Settings", [] { return Engine::hasCurrent() ? &Settings::current() : nullptr; },
         [](Engine& e) { return &e.settings; }},
        {"Resources", [] { return Resources::current(); }, [](Engine& e) { return e.resources(); }},
        {"KeyValueStore", [] { return KeyValueStore::instance(); }, [](Engine& e) { return &e.store(); }},
        {"Audio", [] { return Engine::hasCurrent() ? &Audio::current() : nullptr; },
         [](Engine& e) { return &e.audio; }},
        {"SpriteCache", [] { return Engine::hasCurrent() ? &SpriteCache::shared() : nullptr; },
         [](Engine& e) { return &e.sprites; }},
        {"UrlCache", [] { return UrlCache::current(); }, [](Engine& e) { return e.network(); }},
        {"Renderer", [] { return Renderer::current(); }, [](Engine& e) { return e.renderer(); }},
    };
    return all;
}

void expectAllOf(Engine& e, const char* when) {
    // A mismatch does not stop the loop, so one run names each slot that is wrong and the stage at
    // which it was.
    for (const Slot& s : slots()) EXPECT_EQ(s.current(), s.own(e)) << s.name << ", " << when;
}

TEST(Engine, ItsSubsystemsAreTheCurrentOnesAndNestedEnginesGiveThemBack) {
    for (const Slot& s : slots()) EXPECT_EQ(s.current(), nullptr) << s.name << " before any engine";
    {
        Engine outer = Engine::forTests();
        // Only the outer engine gets a network. That makes the inner engine's null meaningful: it
        // has to hide the outer cache, not merely lack one. No window is opened, so the renderer
        // is null on both sides throughout.
        outer.startNetwork(UrlCache::Options::forGame("", outer.paths.cache / "url"));
        expectAllOf(outer, "the outer engine alone");
        {
            Engine inner = Engine::forTests();
            expectAllOf(inner, "inside the inner engine");
            EXPECT_EQ(UrlCache::current(), nullptr) << "the inner engine has no network of its own";
            EXPECT_NE(&inner.store(), &outer.store());
        }
        // This passes only if ending the inner engine put back the previous pointers instead of
        // clearing them, including the network it had hidden with null.
        expectAllOf(outer, "after the inner engine ended");
    }
    for (const Slot& s : slots()) EXPECT_EQ(s.current(), nullptr) << s.name << " after the last engine";
}

TEST(Engine, TheAppsFoldersSettingsStoreAndAssetsAreTheOnesItWasGiven) {
    // Declared before the engines so that the folder is removed after they have closed their files
    // in it.
    vb::testing::TempDir dir("vb-engine-test");
    fs::create_directories(dir / "assets");
    Settings settings = Settings::defaults();
    ASSERT_TRUE(settings.set("content_host", "https://current.invalid"));
    auto store = KeyValueStore::open(dir / "prefs.db");
    // The store is moved into the engine below, so its address is kept to recognise it afterwards.
    KeyValueStore* const given = store.get();
    {
        // The frame options are left out on purpose: the clock check below relies on their
        // default.
        Engine e({.paths = Paths::fromEnvironment(dir.path()),
                  .settings = settings,
                  .assets = dir / "assets",
                  .store = std::move(store)});
        EXPECT_EQ(Paths::current().data, dir.path());
        EXPECT_EQ(Paths::current().config, dir / "config");
        EXPECT_EQ(Settings::current().contentHost(), "https://current.invalid");
        EXPECT_EQ(&Settings::current(), &e.settings);
        // The change goes to the engine's member, not to the local settings it was made from, and
        // is seen through the accessor without another install step.
        e.settings.set("content_host", "https://changed.invalid");
        EXPECT_EQ(Settings::current().contentHost(), "https://changed.invalid") << "the engine's own settings";
        ASSERT_NE(Resources::current(), nullptr);
        EXPECT_EQ(Resources::current()->root(), dir / "assets");
        EXPECT_EQ(KeyValueStore::instance(), given);
        KeyValueStore::instance()->setInt("x", 1);
        EXPECT_EQ(given->getInt("x"), 1);
        EXPECT_TRUE(e.runtime.clock.simulated()) << "simulated time unless told otherwise";
    }
    EXPECT_EQ(KeyValueStore::instance(), nullptr);
    EXPECT_EQ(Settings::current().contentHost(), Settings::defaults().contentHost())
        << "without an engine the built-in settings answer";
    // The value is read through a newly opened store, so it must have reached the file by the time
    // the engine had ended.
    auto reopened = KeyValueStore::open(dir / "prefs.db");
    EXPECT_EQ(reopened->getInt("x"), 1) << "the engine closed the store it was given";

    // Without a store, one is opened in the data folder; without assets there are none.
    {
        // With no store given, the constructor opens kStoreFile inside the data folder, here a
        // subfolder, so it cannot meet prefs.db from the first half.
        Engine e({.paths = Paths::fromEnvironment(dir / "second")});
        EXPECT_EQ(e.store().file(), dir / "second" / Engine::kStoreFile);
        EXPECT_EQ(Resources::current(), nullptr);
    }
}

TEST(Engine, ATestEngineHasAFreshFolderDefaultSettingsAnEmptyStoreAndSimulatedTime) {
    fs::path first;
    {
        Engine e = Engine::forTests();
        // Copied out because the engine's own paths are gone when the folder's removal is checked.
        first = e.paths.data;
        EXPECT_TRUE(fs::is_directory(e.paths.data));
        EXPECT_EQ(e.paths.config, e.paths.data / "config");
        EXPECT_EQ(e.paths.cache, e.paths.data / "cache");
        EXPECT_TRUE(fs::is_directory(e.paths.config));
        EXPECT_TRUE(fs::is_directory(e.paths.cache));
        ASSERT_NE(e.resources(), nullptr);
        EXPECT_EQ(e.resources()->root(), e.paths.data / "assets");
        EXPECT_TRUE(fs::is_empty(e.resources()->root()));
        EXPECT_EQ(e.settings.contentHost(), Settings::defaults().contentHost());
        EXPECT_EQ(e.settings.scrambleKey(), Settings::defaults().scrambleKey());
        EXPECT_TRUE(e.store().keys().empty());
        EXPECT_EQ(e.store().file().parent_path(), e.paths.data);
        // Left in this store so that the empty key list of the second engine proves the two stores
        // are separate.
        e.store().setInt("left behind", 1);
        EXPECT_TRUE(e.runtime.clock.simulated());
        for (int i = 0; i < 48; ++i) e.runtime.runFrame();
        EXPECT_DOUBLE_EQ(e.runtime.clock.time(), 1.0) << "48 steps of 1/48 s";
        // Made while the first engine still lives, so the two folders exist side by side and must
        // differ.
        Engine other = Engine::forTests();
        EXPECT_NE(other.paths.data, first);
        EXPECT_TRUE(other.store().keys().empty()) << "nothing of another engine";
    }
    EXPECT_FALSE(fs::exists(first)) << "the folder goes with the engine";

    vb::testing::TempDir shipped("vb-engine-assets");
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the engine looks for it. The asset is then found by its name without the extension.
    std::ofstream(shipped / "hello.json") << "{}";
    Settings s = Settings::defaults();
    s.set("app_id", "tests");
    // The given step replaces the default of 1/48 s, so a single frame moves the clock from 0 to
    // 0.25.
    Engine e = Engine::forTests({.settings = s, .assets = shipped.path(), .frames = {.fixedStep = 0.25}});
    EXPECT_EQ(Resources::current()->root(), shipped.path());
    EXPECT_TRUE(Resources::current()->exists("hello"));
    EXPECT_EQ(Settings::current().appId(), "tests");
    e.runtime.runFrame();
    EXPECT_DOUBLE_EQ(e.runtime.clock.time(), 0.25);
}

// Records, in onDestroy, what it can still reach.
struct Saver : Component {
    // Has to be set right after the component is added, because onDestroy uses it without a null
    // check.
    std::vector<std::string>* journal = nullptr;
    void onDestroy() override {
        journal->push_back("destroyed");
        // Writing, not just finding the pointer, exercises a store that is still open at this
        // point. The write comes after the flush that follows onQuit, since the scene is cleared
        // later than that.
        if (KeyValueStore* kv = KeyValueStore::instance()) {
            kv->setInt("saved on the way out", 1);
            journal->push_back("store reachable");
        }
        if (Clock::hasCurrent()) journal->push_back("clock reachable");
    }
};

TEST(Engine, EndingSavesFirstThenTearsTheSceneDownWhileTheServicesStillRun) {
    // Lives outside the engine's block because the quit handler and the component write to it
    // during the destructor.
    std::vector<std::string> journal;
    {
        Engine e = Engine::forTests();
        e.runtime.onQuit.add([&] { journal.push_back("quit"); });
        e.runtime.scene.createObject("saver")->addComponent<Saver>()->journal = &journal;
        e.runtime.runFrame();
    }
    // The destructor calls runtime.shutdown() itself, so "quit" appears without a requestQuit().
    // runtime.end() calls it again, but a flag makes the second call return early, which is why
    // the entry is there once.
    EXPECT_EQ(journal, (std::vector<std::string>{"quit", "destroyed", "store reachable", "clock reachable"}));
}

TEST(Engine, ServicesAreMadeOncePerEngineAndEndAfterTheScene) {
    struct Counter {
        int uses = 0;
    };
    struct Watcher {
        std::vector<std::string>* journal = nullptr;
        ~Watcher() {
            // The service is default-constructed with no journal, and the test sets the pointer
            // later; the check covers a Watcher that was never given one.
            if (journal) journal->push_back("service ended");
        }
    };
    std::vector<std::string> journal;
    {
        Engine outer = Engine::forTests();
        Counter& mine = outer.service<Counter>();
        ++mine.uses;
        // The lookup goes by type within one engine, so a second request finds the same object.
        // References stay valid when more services are added, because the list holds pointers to
        // the objects and growing it does not move them.
        EXPECT_EQ(&Engine::current().service<Counter>(), &mine);
        EXPECT_EQ(outer.service<Counter>().uses, 1);
        {
            Engine inner = Engine::forTests();
            EXPECT_NE(&Engine::current().service<Counter>(), &mine);
            // The inner engine makes its own Counter, starting at 0, though the outer one has
            // already counted to 1.
            EXPECT_EQ(Engine::current().service<Counter>().uses, 0);
        }
        EXPECT_EQ(&Engine::current().service<Counter>(), &mine);
        outer.service<Watcher>().journal = &journal;
        outer.runtime.scene.createObject("saver")->addComponent<Saver>()->journal = &journal;
    }
    // The four entries are the three that Saver writes and the one from Watcher. Checking the size
    // first also keeps front() and back() from being called on an empty vector.
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal.front(), "destroyed");
    EXPECT_EQ(journal.back(), "service ended");
}

TEST(Engine, EachFrameRunsTheGesturesAndTheSound) {
    Engine e = Engine::forTests();
    std::vector<std::string> seen;
    e.gestures.touchHeld.add([&](const Gesture& g) { seen.push_back("held " + std::to_string(g.fingerId)); });
    e.gestures.drag.add([&](const Gesture&) { seen.push_back("drag"); });
    // Events are queued before the frame that should see them: runFrame() starts the input's frame
    // first and then runs the gestures, so the press is handled in the same frame.
    e.runtime.input.queue(PointerEvent{PointerEvent::Phase::Down, 3, {10, 10}});
    e.runtime.runFrame();
    e.runtime.input.queue(PointerEvent{PointerEvent::Phase::Move, 3, {200, 10}});
    e.runtime.runFrame();
    // The first frame has only the press, so it gives a hold and no drag. In the second the finger
    // has moved 190 along x, which is reported as a drag, followed by the hold.
    EXPECT_EQ(seen, (std::vector<std::string>{"held 3", "drag", "held 3"}));

    e.audio.open(true);
    e.audio.fadeListTo(0.f, 0.5f);
    // 30 frames of 1/48 s make 0.625 s, which is past the 0.5 s fade. The test never updates the
    // sound itself, so the fade can end only through the engine's onFrameStart handler.
    for (int i = 0; i < 30; ++i) e.runtime.runFrame();
    EXPECT_FALSE(e.audio.isFading()) << "half a second of frames ran the fade";
    EXPECT_FLOAT_EQ(e.audio.listVolume(), 0.f);
}

} // namespace
