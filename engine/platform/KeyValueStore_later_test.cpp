// Background writes of the key-value store (setStringLater): what a read
// answers while a write waits, which write of a key wins, that closing waits,
// and that a background write that fails reaches writeFailed on the main
// thread.

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"

#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/testing/FaultVfs.hpp"
#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using vb::KeyValueStore;
using vb::MainThreadDispatcher;
using vb::testing::FaultVfs;

namespace {

std::optional<std::string> text(const KeyValueStore& kv, const std::string& key) {
    auto v = kv.get(key);
    if (!v) return std::nullopt;
    const std::string* s = std::get_if<std::string>(&*v);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

} // namespace

// A pending value is what every read answers, before and after it is
// committed, and what a reopened store holds.
TEST(KeyValueStoreLater, ReadsAnswerThePendingValueUntilAndAfterItIsCommitted) {
    vb::testing::TempDir dir;
    const fs::path file = dir.path() / "kv.db";
    {
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        ASSERT_TRUE(kv->setString("b", "old"));
        // A large record, so that the write is still pending when it is read.
        const std::string big(4 << 20, 'x');
        kv->setStringLater("a", big);
        kv->setStringLater("b", "new");
        EXPECT_EQ(text(*kv, "a"), big);
        EXPECT_EQ(kv->getString("b"), "new");
        EXPECT_TRUE(kv->has("a"));
        EXPECT_EQ(kv->typeOf("a"), vb::Database::Type::Text);
        EXPECT_EQ(kv->keys(), (std::vector<std::string>{"a", "b"}));
        kv->flush();
        EXPECT_EQ(kv->pendingWrites(), 0u);
        EXPECT_EQ(text(*kv, "a"), big);
        EXPECT_EQ(kv->getString("b"), "new");
        EXPECT_EQ(kv->keys(), (std::vector<std::string>{"a", "b"}));
    }
    auto kv = KeyValueStore::open(file);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->getString("a").size(), 4u << 20);
    EXPECT_EQ(kv->getString("b"), "new");
}

// The last write of a key wins whichever way it came, and the others stay.
TEST(KeyValueStoreLater, TheLastWriteOfAKeyWins) {
    using Step = std::function<void(KeyValueStore&)>;
    auto later = [](const char* k, const char* v) -> Step { return [=](KeyValueStore& kv) { kv.setStringLater(k, v); }; };
    auto set = [](const char* k, const char* v) -> Step { return [=](KeyValueStore& kv) { kv.setString(k, v); }; };
    auto del = [](const char* k) -> Step { return [=](KeyValueStore& kv) { kv.deleteKey(k); }; };
    auto flush = [](KeyValueStore& kv) { kv.flush(); };
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<std::string> a, b; // what "a" and "b" hold at the end
    } cases[] = {
        {"later, then later", {later("a", "1"), later("a", "2")}, "2", std::nullopt},
        {"later, then set", {later("a", "1"), set("a", "2")}, "2", std::nullopt},
        {"set, then later", {set("a", "1"), later("a", "2")}, "2", std::nullopt},
        {"later, then delete", {later("a", "1"), del("a")}, std::nullopt, std::nullopt},
        {"later, flushed, then delete", {later("a", "1"), flush, del("a")}, std::nullopt, std::nullopt},
        {"later, then delete all", {later("a", "1"), later("b", "2"), [](KeyValueStore& kv) { kv.deleteAll(); }},
         std::nullopt, std::nullopt},
        {"later, then rename", {later("a", "1"), [](KeyValueStore& kv) { kv.renameKey("a", "b"); }}, std::nullopt,
         "1"},
        {"later of the target, then rename onto it",
         {set("a", "1"), later("b", "2"), [](KeyValueStore& kv) { kv.renameKey("a", "b"); }}, std::nullopt, "1"},
        {"another key's write leaves it", {later("a", "1"), set("b", "2")}, "1", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vb::testing::TempDir dir;
        const fs::path file = dir.path() / "kv.db";
        {
            auto kv = KeyValueStore::open(file);
            ASSERT_TRUE(kv);
            for (const Step& step : c.steps) step(*kv);
            EXPECT_EQ(text(*kv, "a"), c.a) << "before the writer is done";
            EXPECT_EQ(text(*kv, "b"), c.b) << "before the writer is done";
            kv->flush();
            EXPECT_EQ(text(*kv, "a"), c.a);
            EXPECT_EQ(text(*kv, "b"), c.b);
        }
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        EXPECT_EQ(text(*kv, "a"), c.a) << "after a reopen";
        EXPECT_EQ(text(*kv, "b"), c.b) << "after a reopen";
    }
}

// Values replaced while the writer writes them: the last one is what stays,
// and closing the store waits for it.
TEST(KeyValueStoreLater, ClosingWaitsForTheLastOfManyReplacedValues) {
    vb::testing::TempDir dir;
    const fs::path file = dir.path() / "kv.db";
    {
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        for (int i = 0; i < 2000; ++i) {
            kv->setStringLater("k" + std::to_string(i % 7), std::to_string(i) + std::string(i % 300, '.'));
            ASSERT_EQ(text(*kv, "k" + std::to_string(i % 7)), std::to_string(i) + std::string(i % 300, '.'));
        }
    }
    auto kv = KeyValueStore::open(file);
    ASSERT_TRUE(kv);
    for (int k = 0; k < 7; ++k) {
        const int last = k <= 4 ? 1995 + k : 1988 + k; // the last i below 2000 with i % 7 == k
        EXPECT_EQ(text(*kv, "k" + std::to_string(k)), std::to_string(last) + std::string(last % 300, '.'));
    }
}

// A background write that fails: told to writeFailed on the main thread (the
// dispatcher that was current when it was handed over), the key reads its
// last committed value again, and the next write of it goes through.
TEST(KeyValueStoreLater, AFailedBackgroundWriteReachesWriteFailedOnTheMainThread) {
    vb::testing::TempDir dir;
    FaultVfs vfs;
    KeyValueStore::Options options;
    options.vfs = FaultVfs::kName;
    options.checkpointPages = 1000000;
    auto kv = KeyValueStore::open(dir.path() / "kv.db", options);
    ASSERT_TRUE(kv);
    ASSERT_TRUE(kv->setString("rec", "committed"));

    auto jobs = std::make_shared<MainThreadDispatcher>();
    vb::Current<MainThreadDispatcher>::Scope installed(jobs.get());
    std::vector<KeyValueStore::WriteFailure> failures;
    std::vector<std::thread::id> threads;
    auto handle = KeyValueStore::writeFailed.add([&](const KeyValueStore::WriteFailure& f) {
        failures.push_back(f);
        threads.push_back(std::this_thread::get_id());
    });

    vfs.add({.op = FaultVfs::Op::Write, .times = FaultVfs::kForever, .code = SQLITE_FULL});
    kv->setStringLater("rec", "lost");
    kv->flush();
    EXPECT_TRUE(failures.empty()) << "told on the main thread, not the writer's";
    EXPECT_EQ(jobs->runPending(), 1u);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].key, "rec");
    EXPECT_TRUE(failures[0].diskFull());
    EXPECT_TRUE(failures[0].firstOfStreak);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_EQ(kv->getString("rec"), "committed");

    vfs.clear();
    kv->setStringLater("rec", "kept");
    kv->flush();
    EXPECT_EQ(jobs->runPending(), 0u);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(kv->getString("rec"), "kept");

    KeyValueStore::writeFailed.remove(handle);
}

// While the writer thread is in the middle of committing a record (held
// inside its write to the WAL, with the store's write lock taken), reads on
// another thread answer at once: committed values, the pending record itself,
// and the key listing. Nothing here depends on timing: the write is held
// until the reads are done, and a read that waited would never finish.
TEST(KeyValueStoreLater, ReadsDoNotWaitForABackgroundWriteInFlight) {
    vb::testing::TempDir dir;
    FaultVfs vfs;
    KeyValueStore::Options options;
    options.vfs = FaultVfs::kName;
    options.checkpointPages = 1000000;
    auto kv = KeyValueStore::open(dir.path() / "kv.db", options);
    ASSERT_TRUE(kv);
    ASSERT_TRUE(kv->setInt("music_switch", 1));
    ASSERT_TRUE(kv->setString("rec", "committed"));

    const std::string big(1 << 20, 'b');
    vfs.hold(FaultVfs::Op::Write, FaultVfs::File::Wal);
    kv->setStringLater("rec", big);
    vfs.waitHeld(); // the writer is inside the commit now

    struct Seen {
        int music = -1;
        std::optional<std::string> rec;
        bool hasRec = false;
        std::vector<std::string> keys;
    };
    std::promise<Seen> seen;
    std::future<Seen> result = seen.get_future();
    std::thread reader([&] {
        Seen s;
        s.music = kv->getInt("music_switch", -1);
        s.rec = text(*kv, "rec");
        s.hasRec = kv->has("rec");
        s.keys = kv->keys();
        seen.set_value(std::move(s));
    });
    // A read that waited for the held write would never come back: the
    // test fails here instead of hanging.
    const bool answered = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    vfs.release();
    reader.join();
    ASSERT_TRUE(answered) << "a read waited for the background write";
    const Seen s = result.get();
    EXPECT_EQ(s.music, 1);
    EXPECT_EQ(s.rec, big) << "the pending value";
    EXPECT_TRUE(s.hasRec);
    EXPECT_EQ(s.keys, (std::vector<std::string>{"music_switch", "rec"}));

    kv->flush();
    EXPECT_EQ(text(*kv, "rec"), big);
}

// --- Values made on the writer thread ---

namespace {

// A gate a producer waits at, so a test can hold a write in flight.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, open = false;
    void enterAndWait() {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void waitEntered() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

} // namespace

// The function is run on the writer thread, not the caller's, and what it
// makes is what is committed; a read before then makes the same text.
TEST(KeyValueStoreLater, AValueMadeLaterIsMadeOnTheWriterThread) {
    vb::testing::TempDir dir;
    const fs::path file = dir.path() / "kv.db";
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> madeOnMain{0}, madeElsewhere{0};
    {
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        Gate gate;
        kv->setStringLater("a", KeyValueStore::Producer([&] {
            (std::this_thread::get_id() == main ? madeOnMain : madeElsewhere)++;
            if (std::this_thread::get_id() != main) gate.enterAndWait();
            return std::string("made");
        }));
        gate.waitEntered();
        EXPECT_EQ(kv->pendingWrites(), 1u);
        EXPECT_EQ(kv->getString("a"), "made") << "a read while it is being made";
        EXPECT_TRUE(kv->has("a"));
        gate.release();
        kv->flush();
        EXPECT_EQ(kv->pendingWrites(), 0u);
        EXPECT_EQ(madeElsewhere.load(), 1);
        EXPECT_EQ(madeOnMain.load(), 1) << "the read made its own copy";
    }
    auto kv = KeyValueStore::open(file);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->getString("a"), "made");
}

// A write still being made when the key is written again: whatever came
// last is what the key holds, now and after a reopen; the one in flight is
// never committed over it.
TEST(KeyValueStoreLater, AWriteInFlightLosesToTheNextWriteOfItsKey) {
    using Step = std::function<void(KeyValueStore&)>;
    const struct Case {
        const char* name;
        Step next;
        std::optional<std::string> a;
    } cases[] = {
        {"a later value", [](KeyValueStore& kv) { kv.setStringLater("a", std::string("second")); }, "second"},
        {"a later made value",
         [](KeyValueStore& kv) { kv.setStringLater("a", KeyValueStore::Producer([] { return std::string("made 2"); })); },
         "made 2"},
        {"a set", [](KeyValueStore& kv) { kv.setString("a", "set"); }, "set"},
        {"a delete", [](KeyValueStore& kv) { kv.deleteKey("a"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vb::testing::TempDir dir;
        const fs::path file = dir.path() / "kv.db";
        {
            auto kv = KeyValueStore::open(file);
            ASSERT_TRUE(kv);
            ASSERT_TRUE(kv->setString("a", "committed"));
            Gate gate;
            const std::thread::id main = std::this_thread::get_id();
            kv->setStringLater("a", KeyValueStore::Producer([&] {
                if (std::this_thread::get_id() != main) gate.enterAndWait();
                return std::string("first");
            }));
            gate.waitEntered(); // the first value is being made now
            c.next(*kv);
            EXPECT_EQ(text(*kv, "a"), c.a) << "while the first is in flight";
            gate.release();
            kv->flush();
            EXPECT_EQ(text(*kv, "a"), c.a);
        }
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        EXPECT_EQ(text(*kv, "a"), c.a) << "after a reopen";
    }
}

// Closing the store (the end of quitting) waits for a value that takes a
// while to make.
TEST(KeyValueStoreLater, ClosingWaitsForAValueBeingMade) {
    vb::testing::TempDir dir;
    const fs::path file = dir.path() / "kv.db";
    const std::string big(1 << 20, 'r');
    {
        auto kv = KeyValueStore::open(file);
        ASSERT_TRUE(kv);
        Gate gate;
        kv->setStringLater("a", KeyValueStore::Producer([&] {
            gate.enterAndWait();
            return big;
        }));
        gate.waitEntered();
        // Opened from another thread a moment later: only then can the
        // value be made, and the store must still be waiting for it.
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.release();
        });
        kv.reset();
        opener.join();
    }
    auto kv = KeyValueStore::open(file);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->getString("a"), big);
}

// A function that throws writes nothing: the key keeps its committed value,
// flush() returns, and the error is in the log.
TEST(KeyValueStoreLater, AValueThatCannotBeMadeWritesNothing) {
    vb::testing::TempDir dir;
    auto kv = KeyValueStore::open(dir.path() / "kv.db");
    ASSERT_TRUE(kv);
    ASSERT_TRUE(kv->setString("a", "committed"));
    vb::Log::Capture log;
    const std::thread::id main = std::this_thread::get_id();
    kv->setStringLater("a", KeyValueStore::Producer([main]() -> std::string {
        if (std::this_thread::get_id() != main) throw std::runtime_error("out of room");
        return "on main";
    }));
    kv->flush();
    EXPECT_EQ(kv->pendingWrites(), 0u);
    EXPECT_EQ(kv->getString("a"), "committed");
    EXPECT_TRUE(log.contains(vb::LogLevel::Error, "out of room"));
}
