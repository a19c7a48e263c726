// The key-value store on a disk that fails: writes, syncs, opens, reads,
// truncations and the shared index failing at chosen points of a scripted
// session (through FaultVfs). What must hold: a value whose write returned
// true is there after a restart, a write that did not make it returned false
// (and was told to writeFailed), and no healthy file is ever set aside.

#include "engine/platform/KeyValueStore.hpp"

#include "engine/core/Log.hpp"
#include "engine/testing/FaultVfs.hpp"
#include "engine/testing/TempDir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vb::KeyValueStore;
using vb::testing::FaultVfs;
using Op = FaultVfs::Op;

namespace {

using Value = std::optional<KeyValueStore::Value>; // nullopt: no such key

KeyValueStore::Options faultOptions(KeyValueStore::Synchronous sync = KeyValueStore::Synchronous::Normal) {
    KeyValueStore::Options options;
    options.synchronous = sync;
    // No background checkpoint while the session runs, so that every VFS call
    // comes in the same order on every run (the final one, on close, still runs).
    options.checkpointPages = 1000000;
    options.vfs = FaultVfs::kName;
    return options;
}

// Counts writeFailed while it lives.
class FailureWatch {
public:
    FailureWatch() {
        handle_ = KeyValueStore::writeFailed.add([this](const KeyValueStore::WriteFailure& f) {
            failures.push_back(f);
        });
    }
    ~FailureWatch() { KeyValueStore::writeFailed.remove(handle_); }
    std::vector<KeyValueStore::WriteFailure> failures;

private:
    decltype(KeyValueStore::writeFailed)::Handle handle_;
};

std::vector<fs::path> setAsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    return out;
}

} // namespace

// ---- a failed write is told -----------------------------------------------------

TEST(KeyValueStoreFaults, AFailedWriteIsReportedToItsCallerAndOncePerStreakAsItsStart) {
    struct Case {
        const char* name;
        std::function<KeyValueStore::WriteResult(KeyValueStore&)> write;
        const char* key; // as reported
    };
    const Case cases[] = {
        {"setInt", [](KeyValueStore& kv) { return kv.setInt("coins", 99); }, "coins"},
        {"setFloat", [](KeyValueStore& kv) { return kv.setFloat("coins", 9.5f); }, "coins"},
        {"setString", [](KeyValueStore& kv) { return kv.setString("coins", std::string(9000, 'c')); }, "coins"},
        {"deleteKey", [](KeyValueStore& kv) { return kv.deleteKey("coins"); }, "coins"},
        {"deleteAll", [](KeyValueStore& kv) { return kv.deleteAll(); }, "*"},
        {"renameKey", [](KeyValueStore& kv) { return kv.renameKey("coins", "kept"); }, "coins"},
    };
    struct Fault {
        const char* name;
        int code;
        bool diskFull;
        const char* text;
    };
    const Fault faults[] = {
        {"disk full", SQLITE_FULL, true, "database or disk is full"},
        {"I/O error", SQLITE_IOERR_WRITE, false, "disk I/O error"},
    };
    FaultVfs vfs;
    for (const Fault& fault : faults) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{}, {}", fault.name, c.name));
            vb::testing::TempDir dir("vb-kvfault");
            vfs.clear();
            auto kv = KeyValueStore::open(dir / "prefs.db", faultOptions());
            ASSERT_NE(kv, nullptr);
            ASSERT_TRUE(kv->setInt("coins", 12));
            FailureWatch watch;
            vb::Log::Capture capture;

            vfs.add({.op = Op::Write, .times = FaultVfs::kForever, .code = fault.code});
            for (int attempt = 0; attempt < 2; ++attempt) {
                const KeyValueStore::WriteResult r = c.write(*kv);
                EXPECT_FALSE(r);
                EXPECT_EQ(r.diskFull, fault.diskFull);
                EXPECT_NE(r.error.find(fault.text), std::string::npos) << r.error;
                EXPECT_NE(r.error.find(kv->file().string()), std::string::npos) << r.error;
                EXPECT_NE(r.error.find(c.key), std::string::npos) << r.error;
            }
            // The store is as it was.
            EXPECT_EQ(kv->getInt("coins"), 12);
            EXPECT_FALSE(kv->has("kept"));
            EXPECT_TRUE(capture.contains(vb::LogLevel::Error, fault.text));
            EXPECT_FALSE(capture.contains(vb::LogLevel::Error, "no transaction is active"));
            ASSERT_EQ(watch.failures.size(), 2u);
            EXPECT_TRUE(watch.failures[0].firstOfStreak);
            EXPECT_FALSE(watch.failures[1].firstOfStreak);
            EXPECT_EQ(watch.failures[0].key, c.key);
            EXPECT_EQ(watch.failures[0].diskFull(), fault.diskFull);
            EXPECT_EQ(watch.failures[0].file, kv->file());

            // Room again: writes go through, and the next failure starts a new streak.
            vfs.clear();
            EXPECT_TRUE(kv->setInt("coins", 13));
            vfs.add({.op = Op::Write, .times = 1, .code = fault.code});
            EXPECT_FALSE(c.write(*kv));
            ASSERT_EQ(watch.failures.size(), 3u);
            EXPECT_TRUE(watch.failures[2].firstOfStreak);
            EXPECT_EQ(kv->getInt("coins"), 13);
        }
    }
}

TEST(KeyValueStoreFaults, AFailedSyncOfAFullStoreIsReported) {
    FaultVfs vfs;
    vb::testing::TempDir dir("vb-kvfault");
    auto kv = KeyValueStore::open(dir / "prefs.db", faultOptions(KeyValueStore::Synchronous::Full));
    ASSERT_NE(kv, nullptr);
    vb::Log::Capture capture;
    vfs.add({.op = Op::Sync, .file = FaultVfs::File::Wal, .times = 1});
    const KeyValueStore::WriteResult r = kv->setInt("level", 4);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.diskFull);
    EXPECT_NE(r.error.find("disk I/O error"), std::string::npos) << r.error;
    EXPECT_TRUE(kv->setInt("level", 5));
    kv.reset();
    vfs.clear();
    EXPECT_EQ(KeyValueStore::open(dir / "prefs.db")->getInt("level"), 5);
}

// ---- a scripted session under faults ------------------------------------------

namespace {

// One step of the session: what it does to the store and, for the oracle,
// which keys it sets to what.
struct Step {
    enum Kind { SetInt, SetFloat, SetString, Delete, DeleteAll, Rename } kind;
    std::string key;
    KeyValueStore::Value value{0};
    std::string to; // Rename
};

const std::vector<std::string>& sessionKeys() {
    static const std::vector<std::string> keys = {"coins", "music_switch", "1_save", "Home3_save",
                                                  "tessmora_color_mode_1", "opentimes", "kept"};
    return keys;
}

// A record of about two pages, distinct per n (a torn or stale one does not match).
std::string record(int n) {
    std::string s = fmt::format("{{\"n\":{},\"cells\":\"", n);
    for (int i = 0; s.size() < 7000; ++i)
        s.push_back(static_cast<char>('a' + (n * 7 + i) % 26));
    return s + "\"}";
}

Step setInt(std::string key, int v) {
    return {Step::SetInt, std::move(key), KeyValueStore::Value{v}, {}};
}
Step setFloat(std::string key, float v) {
    return {Step::SetFloat, std::move(key), KeyValueStore::Value{v}, {}};
}
Step setString(std::string key, std::string v) {
    return {Step::SetString, std::move(key), KeyValueStore::Value{std::move(v)}, {}};
}
Step remove(std::string key) {
    return {Step::Delete, std::move(key), KeyValueStore::Value{0}, {}};
}
Step removeAll() {
    return {Step::DeleteAll, {}, KeyValueStore::Value{0}, {}};
}
Step rename(std::string from, std::string to) {
    return {Step::Rename, std::move(from), KeyValueStore::Value{0}, std::move(to)};
}

// A player's few minutes: coins, switches, records of about two pages, a
// colouring time, a record kept aside, and a reset of everything.
std::vector<Step> sessionScript() {
    return {
        setInt("coins", 150),
        setString("1_save", record(1)),
        setFloat("tessmora_color_mode_1", 12.5f),
        setInt("opentimes", 3),
        setString("Home3_save", record(2)),
        setInt("coins", 140),
        remove("music_switch"),
        setString("1_save", record(3)),
        rename("Home3_save", "kept"),
        setInt("music_switch", 1),
        setFloat("tessmora_color_mode_1", 30.25f),
        setString("Home3_save", record(4)),
        setInt("coins", 130),
        removeAll(),
        setInt("coins", 120),
        setString("1_save", record(5)),
        setInt("opentimes", 4),
        setString("1_save", record(6)),
        setInt("coins", 110),
        setFloat("tessmora_color_mode_1", 41.f),
    };
}

// What a key may hold after the session: the value of its last write that
// returned true, or of any later write that returned false (a failed commit
// may still have reached the WAL).
class Oracle {
public:
    explicit Oracle(const std::map<std::string, Value>& base) {
        for (const std::string& k : sessionKeys()) {
            auto it = base.find(k);
            allowed_[k] = {it == base.end() ? Value() : it->second};
        }
    }
    void apply(const Step& s, bool ok) {
        auto set = [&](const std::string& key, const std::vector<Value>& values) {
            std::vector<Value>& a = allowed_[key];
            if (ok) a.clear();
            for (const Value& v : values)
                if (std::find(a.begin(), a.end(), v) == a.end()) a.push_back(v);
        };
        switch (s.kind) {
        case Step::SetInt:
        case Step::SetFloat:
        case Step::SetString:
            set(s.key, {s.value});
            break;
        case Step::Delete:
            set(s.key, {Value()});
            break;
        case Step::DeleteAll:
            for (const std::string& k : sessionKeys()) set(k, {Value()});
            break;
        case Step::Rename: {
            const std::vector<Value> moving = allowed_[s.key];
            set(s.to, moving);
            set(s.key, {Value()});
            break;
        }
        }
    }
    bool allows(const std::string& key, const Value& v) const {
        const std::vector<Value>& a = allowed_.at(key);
        return std::find(a.begin(), a.end(), v) != a.end();
    }

private:
    std::map<std::string, std::vector<Value>> allowed_;
};

KeyValueStore::WriteResult run(KeyValueStore& kv, const Step& s) {
    switch (s.kind) {
    case Step::SetInt:
        return kv.setInt(s.key, std::get<int>(s.value));
    case Step::SetFloat:
        return kv.setFloat(s.key, std::get<float>(s.value));
    case Step::SetString:
        return kv.setString(s.key, std::get<std::string>(s.value));
    case Step::Delete:
        return kv.deleteKey(s.key);
    case Step::DeleteAll:
        return kv.deleteAll();
    case Step::Rename:
        return kv.renameKey(s.key, s.to);
    }
    return {};
}

// What the player had before the session (written with no faults).
std::map<std::string, Value> baseValues() {
    return {{"coins", KeyValueStore::Value{200}},
            {"music_switch", KeyValueStore::Value{0}},
            {"1_save", KeyValueStore::Value{record(0)}}};
}

struct Outcome {
    bool opened = false;
    int failedWrites = 0;
    int toldFailures = 0;
    int calls = 0; // calls of the watched kind from the moment the fault was armed
};

// One run: a healthy store with the base values; the session through the
// fault VFS with `fault` armed once the store is open or, with `atOpen`, from
// the start; then a check of the file through the system's own VFS.
Outcome runSession(FaultVfs& vfs, KeyValueStore::Synchronous sync, Op watched, const FaultVfs::Fault* fault,
                   bool atOpen) {
    Outcome out;
    // In memory where there is such a folder: the faults are the VFS's, and a
    // loaded machine's disk would make the syncs of a thousand runs slow.
    std::error_code ec;
    const fs::path shm = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::path();
    vb::testing::TempDir dir("vb-kvsession", shm);
    const fs::path file = dir / "voxbloom.db";
    const auto base = baseValues();
    {
        auto kv = KeyValueStore::open(file);
        EXPECT_NE(kv, nullptr);
        if (!kv) return out;
        for (const auto& [k, v] : base) {
            if (auto* i = std::get_if<int>(&*v)) {
                EXPECT_TRUE(kv->setInt(k, *i));
            } else if (auto* t = std::get_if<std::string>(&*v)) {
                EXPECT_TRUE(kv->setString(k, *t));
            }
        }
    }
    Oracle oracle(base);
    vfs.clear();
    {
        vb::Log::Capture quiet; // the failures are expected; what matters is below
        FailureWatch watch;
        int armedAt = vfs.count(watched);
        if (fault && atOpen) vfs.add(*fault);
        std::string error;
        auto kv = KeyValueStore::open(file, faultOptions(sync), error);
        out.opened = kv != nullptr;
        if (kv) {
            if (!atOpen) armedAt = vfs.count(watched);
            if (fault && !atOpen) vfs.add(*fault);
            for (const Step& s : sessionScript()) {
                const bool ok = static_cast<bool>(run(*kv, s));
                if (!ok) ++out.failedWrites;
                oracle.apply(s, ok);
            }
        } else {
            EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        }
        kv.reset(); // the close checkpoints (through the faults too)
        out.toldFailures = static_cast<int>(watch.failures.size());
        out.calls = vfs.count(watched) - armedAt;
    }
    vfs.clear();

    // After the run, with nothing failing any more.
    EXPECT_EQ(setAsideFiles(dir.path()), std::vector<fs::path>{}) << "a healthy file was set aside";
    vb::Log::Capture capture;
    std::string error;
    auto kv = KeyValueStore::open(file, {}, error);
    EXPECT_NE(kv, nullptr) << error;
    if (!kv) return out;
    EXPECT_EQ(capture.count(vb::LogLevel::Error), 0u) << "the store was damaged";
    for (const std::string& k : sessionKeys()) {
        const Value v = kv->get(k);
        EXPECT_TRUE(oracle.allows(k, v)) << "'" << k << "' lost or wrong: "
                                         << (v ? fmt::format("index {}", v->index()) : std::string("missing"));
    }
    EXPECT_EQ(out.failedWrites, out.toldFailures);
    return out;
}

} // namespace

// One kind of failing call, swept over every point of the session.
struct Sweep {
    const char* name;
    Op op;
    int code; // 0: the call's own I/O error
    KeyValueStore::Synchronous sync;
    bool atOpen; // the fault is armed before the store opens
    bool told;   // some of these faults must reach the caller
};

using Sync = KeyValueStore::Synchronous;
const Sweep kSweeps[] = {
    {"WritesFailDiskFull", Op::Write, SQLITE_FULL, Sync::Normal, false, true},
    {"WritesFailIoError", Op::Write, 0, Sync::Normal, false, true},
    {"WritesFailFullSync", Op::Write, SQLITE_FULL, Sync::Full, false, true},
    {"SyncsFailFullSync", Op::Sync, 0, Sync::Full, false, true},
    {"SyncsFail", Op::Sync, 0, Sync::Normal, false, false},
    {"TruncationsFail", Op::Truncate, 0, Sync::Normal, false, false},
    {"ReadsFail", Op::Read, 0, Sync::Normal, false, false},
    {"DeletesFail", Op::Delete, 0, Sync::Normal, false, false},
    {"OpensFailWhileOpening", Op::Open, 0, Sync::Normal, true, true},
    {"ReadsFailWhileOpening", Op::Read, 0, Sync::Normal, true, true},
    {"WritesFailWhileOpeningDiskFull", Op::Write, SQLITE_FULL, Sync::Normal, true, true},
    {"ShmFailsWhileOpening", Op::ShmMap, 0, Sync::Normal, true, true},
};

class KeyValueStoreSession : public ::testing::TestWithParam<Sweep> {};

// Where the calls belong to the writes or the opening, some faults reach the
// caller; elsewhere (the checkpoint on close) they only leave work for the
// next start. Either way nothing reported saved is lost.
TEST_P(KeyValueStoreSession, OnAFailingDiskLosesNothingThatWasReportedSaved) {
    const Sweep& sweep = GetParam();
    FaultVfs vfs;
    // A clean run tells how many such calls the session makes.
    const Outcome clean = runSession(vfs, sweep.sync, sweep.op, nullptr, sweep.atOpen);
    ASSERT_TRUE(clean.opened);
    ASSERT_EQ(clean.failedWrites, 0);
    ASSERT_GT(clean.calls, 0);
    // Every point (every few, where there are many), failing once and
    // failing from there on.
    const int stride = std::max(1, clean.calls / 60);
    int told = 0;
    for (int at = 0; at < clean.calls; at += stride) {
        for (int times : {1, FaultVfs::kForever}) {
            SCOPED_TRACE(fmt::format("call {} of {}, {}", at, clean.calls, times == 1 ? "once" : "from then on"));
            const FaultVfs::Fault fault{sweep.op, FaultVfs::File::Any, at, times, sweep.code};
            const Outcome o = runSession(vfs, sweep.sync, sweep.op, &fault, sweep.atOpen);
            told += o.failedWrites + (o.opened ? 0 : 1);
            if (HasFailure()) return;
        }
    }
    if (sweep.told) {
        EXPECT_GT(told, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(KeyValueStoreFaults, KeyValueStoreSession, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });
