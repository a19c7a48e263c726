/*
 * Exercises a persistent key-value store built on SQLite, through its public calls and through the
 * files it leaves on disk. Most tests make a throwaway directory, open a store in it, act on it
 * and check the values read back. The recovery and refusal tests first prepare a damaged, foreign
 * or blocked path, start a log capture just before the open under test, then compare messages and
 * files. The last test forks a process that writes until it is killed, and checks the surviving
 * database against values recomputed from each write's index. Directories are declared before the
 * stores in them, so stores close before their files are removed.
 */
#include "engine/platform/KeyValueStore.hpp"

#include "engine/core/Log.hpp"
#include "engine/testing/FaultVfs.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using vb::KeyValueStore;
using vb::LogLevel;

namespace {

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    // The process id keeps parallel test processes apart, and the counter separates several
    // directories made by one test, as the loops below do. A leftover directory of the same name
    // is deleted first, so a test starts out empty.
    TempDir() {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = fmt::format("vb_kv_{}_{}_{}", ::getpid(), ++counter, info ? info->name() : "x");
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the whole test program.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// rfind with position 0 can only match at the start, so this is a prefix test that doesn't scan
// the rest of the name. The directory iterator gives no fixed order, so callers that index the
// result must sort it.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
    return out;
}

// The moved-aside database files (without their -wal/-shm) of `name` in `dir`.
std::vector<fs::path> movedAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> out;
    for (const auto& p : filesStartingWith(dir, name + ".corrupt-")) {
        const std::string s = p.string();
        // The length check comes first because size() - 4 would wrap around on a shorter string
        // and make compare throw.
        const bool side = s.size() > 4 && (s.compare(s.size() - 4, 4, "-wal") == 0 ||
                                           s.compare(s.size() - 4, 4, "-shm") == 0);
        if (!side) out.push_back(p);
    }
    return out;
}

// Replaces the whole file. Binary mode and the explicit length keep NUL bytes and line endings
// exactly as given.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares representations instead of values, so 0.0f and -0.0f differ here, and a value that was
// rounded on its way through the database is caught.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(KeyValueStore, RoundTripsAllTypes) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    ASSERT_NE(kv, nullptr);

    // The quotes, semicolon and comment dashes would break or alter a statement that had this key
    // pasted into its text, so the key has to come back as plain data.
    const std::string quoted = "it's a \"key\"; DROP TABLE kv; -- '' \\";
    const std::string unicode = "ключ/🌸/名前";
    kv->setInt("int", 42);
    kv->setInt("min", std::numeric_limits<int>::min());
    kv->setInt("max", std::numeric_limits<int>::max());
    kv->setFloat("float", 0.1f);
    // The smallest subnormal float: it would come back as zero if anything on the way flushed
    // subnormals or printed too few digits.
    kv->setFloat("tiny", std::numeric_limits<float>::denorm_min());
    kv->setFloat("big", -std::numeric_limits<float>::max());
    kv->setFloat("inf", std::numeric_limits<float>::infinity());
    kv->setString("string", "hello");
    kv->setString("empty", "");
    kv->setString(quoted, unicode);
    kv->setInt(unicode, -7);
    kv->setString("", "empty key");
    // The explicit length of 3 matters: built from the bare literal, the view would end at the NUL
    // and hold just "a".
    kv->setString("nul", std::string_view("a\0b", 3));

    EXPECT_EQ(kv->getInt("int"), 42);
    EXPECT_EQ(kv->getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(kv->getInt("max"), std::numeric_limits<int>::max());
    EXPECT_TRUE(sameBits(kv->getFloat("float"), 0.1f));
    EXPECT_TRUE(sameBits(kv->getFloat("tiny"), std::numeric_limits<float>::denorm_min()));
    EXPECT_TRUE(sameBits(kv->getFloat("big"), -std::numeric_limits<float>::max()));
    EXPECT_EQ(kv->getFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(kv->getString("string"), "hello");
    EXPECT_TRUE(kv->has("empty"));
    // The default differs from the stored value on purpose, so an empty string that is present
    // can't be mistaken for a missing key.
    EXPECT_EQ(kv->getString("empty", "default"), "");
    EXPECT_EQ(kv->getString(quoted), unicode);
    EXPECT_EQ(kv->getInt(unicode), -7);
    EXPECT_EQ(kv->getString(""), "empty key");
    EXPECT_EQ(kv->getString("nul"), std::string("a\0b", 3));

    // get() returns a variant, which lets the test check the stored type itself. The typed getters
    // would hide a mismatch behind their default.
    auto v = kv->get("float");
    ASSERT_TRUE(v.has_value());
    ASSERT_TRUE(std::holds_alternative<float>(*v));
    EXPECT_TRUE(sameBits(std::get<float>(*v), 0.1f));
    v = kv->get("int");
    ASSERT_TRUE(v && std::holds_alternative<int>(*v));
    EXPECT_EQ(std::get<int>(*v), 42);
    v = kv->get("empty");
    ASSERT_TRUE(v && std::holds_alternative<std::string>(*v));
    EXPECT_EQ(std::get<std::string>(*v), "");
    EXPECT_FALSE(kv->get("missing").has_value());

    // Overwriting replaces the value and its type.
    kv->setString("int", "now a string");
    EXPECT_EQ(kv->getString("int"), "now a string");
    EXPECT_EQ(kv->getInt("int", -1), -1);
}

TEST(KeyValueStore, NaNReadsBackAsNaN) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    // SQLite turns a NaN bound as a double into NULL, so a stored NaN could easily be taken for an
    // absent value. has() and the default of 1.f, which is not a NaN, tell the two apart.
    kv->setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(kv->has("nan"));
    EXPECT_TRUE(std::isnan(kv->getFloat("nan", 1.f)));
    EXPECT_EQ(kv->getInt("nan", 5), 5);
    EXPECT_EQ(kv->getString("nan", "d"), "d");
}

TEST(KeyValueStore, WrongTypeGetReturnsDefault) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    kv->setInt("i", 3);
    kv->setFloat("f", 2.5f);
    kv->setString("s", "12");

    // No conversion happens between types, not even from int to float: the stored 3 yields the
    // default -1.f and not 3.f.
    EXPECT_EQ(kv->getFloat("i", -1.f), -1.f);
    EXPECT_EQ(kv->getString("i", "def"), "def");
    EXPECT_EQ(kv->getInt("f", -1), -1);
    EXPECT_EQ(kv->getString("f", "def"), "def");
    EXPECT_EQ(kv->getInt("s", -1), -1); // "12" is not converted
    EXPECT_EQ(kv->getFloat("s", -1.f), -1.f);

    EXPECT_EQ(kv->getInt("missing", 9), 9);
    EXPECT_EQ(kv->getFloat("missing", 9.5f), 9.5f);
    EXPECT_EQ(kv->getString("missing", "nine"), "nine");
    EXPECT_EQ(kv->getInt("missing"), 0);
    EXPECT_EQ(kv->getFloat("missing"), 0.f);
    EXPECT_EQ(kv->getString("missing"), "");
}

TEST(KeyValueStore, HasDeleteDeleteAllAndKeys) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    EXPECT_FALSE(kv->has("a"));
    kv->setInt("b", 1);
    kv->setString("a", "x");
    kv->setFloat("c'", 1.f);
    EXPECT_TRUE(kv->has("a"));
    // The keys went in as b, a, c' and come back sorted, so the result doesn't depend on insertion
    // order.
    EXPECT_EQ(kv->keys(), (std::vector<std::string>{"a", "b", "c'"}));

    kv->deleteKey("a");
    EXPECT_FALSE(kv->has("a"));
    EXPECT_EQ(kv->getString("a", "gone"), "gone");
    kv->deleteKey("a"); // deleting a missing key is fine
    kv->deleteKey("c'");
    EXPECT_EQ(kv->keys(), (std::vector<std::string>{"b"}));

    kv->setInt("d", 4);
    kv->deleteAll();
    EXPECT_TRUE(kv->keys().empty());
    EXPECT_FALSE(kv->has("b"));
    kv->setInt("e", 5); // usable after deleteAll
    EXPECT_EQ(kv->getInt("e"), 5);
}

// The stamp moves with every change a read could see, and only then; two
// stores never show the same one.
TEST(KeyValueStore, TheStampChangesWithEveryChangeAndNothingElse) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    ASSERT_TRUE(kv);
    ASSERT_TRUE(kv->setInt("a", 1));
    using Step = std::function<void(KeyValueStore&)>;
    // The steps run in this order on one store and build on each other: renameKey needs the "b"
    // left by setStringLater, deleteKey needs the "c" made by the rename, and deleteAll needs "a"
    // to still exist. Moving a step could turn it into one that changes nothing.
    const struct Case {
        const char* name;
        Step step;
        bool changes;
    } cases[] = {
        {"setInt", [](KeyValueStore& s) { s.setInt("a", 2); }, true},
        {"setFloat", [](KeyValueStore& s) { s.setFloat("a", 2.5f); }, true},
        {"setString", [](KeyValueStore& s) { s.setString("a", "x"); }, true},
        {"setStringLater", [](KeyValueStore& s) { s.setStringLater("b", std::string("later")); }, true},
        {"flush", [](KeyValueStore& s) { s.flush(); }, false},
        {"renameKey", [](KeyValueStore& s) { s.renameKey("b", "c"); }, true},
        {"deleteKey", [](KeyValueStore& s) { s.deleteKey("c"); }, true},
        {"deleteAll", [](KeyValueStore& s) { s.deleteAll(); }, true},
        {"reads", [](KeyValueStore& s) {
             (void)s.getInt("a");
             (void)s.has("a");
             (void)s.keys();
             (void)s.typeOf("a");
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each step, so a step is judged by its own effect and not by that of
        // earlier ones. The flush after setStringLater must leave the stamp alone, as the queued
        // value already moved it.
        const std::uint64_t before = kv->stamp();
        c.step(*kv);
        EXPECT_EQ(kv->stamp() != before, c.changes);
    }
    auto other = KeyValueStore::open(dir / "other.db");
    ASSERT_TRUE(other);
    EXPECT_NE(other->stamp(), kv->stamp());
}

TEST(KeyValueStore, KeysAreSortedBytewise) {
    TempDir dir;
    auto kv = KeyValueStore::open(dir / "prefs.db");
    std::vector<std::string> names = {"zeta", "Alpha", "alpha", "é", "a/b", "a", "10", "9", ""};
    for (const auto& n : names)
        kv->setInt(n, 1);
    // std::string compares char by char as unsigned bytes, giving "", "10", "9", "Alpha", "a",
    // "a/b", "alpha", "zeta", "é". The last one begins with a byte above 0x7F in UTF-8, so a
    // signed comparison or a locale's collation would place it elsewhere.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(kv->keys(), names);
}

TEST(KeyValueStore, PersistsAcrossCloseAndReopen) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        auto kv = KeyValueStore::open(file);
        kv->setInt("level", 12);
        kv->setFloat("volume", 0.75f);
        kv->setString("name", "Ærøskøbing \"quoted\"");
        kv->setInt("deleted", 1);
        kv->deleteKey("deleted");
    }
    {
        // Reopens with other options than those the file was written with: they must not affect
        // what is already stored. The scope ends before the next open, so the new level of 13 has
        // to come from disk.
        auto kv = KeyValueStore::open(file, {KeyValueStore::Synchronous::Full, 1000, {}});
        EXPECT_EQ(kv->getInt("level"), 12);
        EXPECT_EQ(kv->getFloat("volume"), 0.75f);
        EXPECT_EQ(kv->getString("name"), "Ærøskøbing \"quoted\"");
        EXPECT_FALSE(kv->has("deleted"));
        kv->setInt("level", 13);
    }
    auto kv = KeyValueStore::open(file);
    EXPECT_EQ(kv->getInt("level"), 13);
    // Three keys remain, level, volume and name. The deleted one must not reappear after a reopen.
    EXPECT_EQ(kv->keys().size(), 3u);
}

TEST(KeyValueStore, GarbageFileIsMovedAsideWithAnError) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string garbage(20000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng());
    writeBytes(file, garbage);
    // A side file next to the garbage checks that the -wal moves together with its database. Left
    // behind, it would sit beside the fresh store under the name SQLite looks for.
    writeBytes(dir / "prefs.db-wal", "not a wal either");

    vb::Log::Capture capture;
    auto kv = KeyValueStore::open(file);
    EXPECT_TRUE(capture.contains(LogLevel::Error, file.string()));
    EXPECT_TRUE(capture.contains(LogLevel::Error, "not a database"));
    ASSERT_NE(kv, nullptr);

    auto aside = filesStartingWith(dir.path(), "prefs.db.corrupt-");
    ASSERT_FALSE(aside.empty());
    // The database's new name is a prefix of the names of its -wal and -shm, so sorting puts the
    // database itself at index 0, which the two content checks below rely on.
    std::sort(aside.begin(), aside.end());
    ASSERT_GE(aside.size(), 2u);             // the file, its -wal (and the -shm SQLite made)
    EXPECT_EQ(readBytes(aside[0]), garbage); // kept intact for a post-mortem
    EXPECT_EQ(readBytes(aside[0].string() + "-wal"), "not a wal either");

    // A working, empty store that persists.
    EXPECT_TRUE(kv->keys().empty());
    kv->setInt("after", 1);
    kv.reset();
    // Cleared after the close, so the final count covers only messages from the reopen.
    capture.clear();
    kv = KeyValueStore::open(file);
    EXPECT_EQ(kv->getInt("after"), 1);
    EXPECT_EQ(capture.count(LogLevel::Error), 0u);
}

TEST(KeyValueStore, TruncatedDatabaseIsMovedAsideWithAnError) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        auto kv = KeyValueStore::open(file);
        // 400 values of 300 bytes make 120,000 bytes of payload, comfortably above the 20 pages of
        // 4096 bytes (81,920) required below.
        for (int i = 0; i < 400; ++i)
            kv->setString(fmt::format("key{}", i), std::string(300, char('a' + i % 26)));
    }
    ASSERT_FALSE(fs::exists(dir / "prefs.db-wal")); // the close checkpointed everything
    const auto size = fs::file_size(file);
    ASSERT_GT(size, 20u * 4096u);
    // The first third keeps the header and the early pages, so the file still looks like a SQLite
    // database. The damage shows only when a page past the new end is needed.
    fs::resize_file(file, size / 3);

    vb::Log::Capture capture;
    auto kv = KeyValueStore::open(file);
    EXPECT_TRUE(capture.contains(LogLevel::Error, file.string()));
    // Either wording is accepted, since it depends on whether an ordinary read or the integrity
    // check meets the missing pages first.
    EXPECT_TRUE(capture.contains(LogLevel::Error, "malformed") ||
                capture.contains(LogLevel::Error, "quick_check"));
    EXPECT_EQ(movedAside(dir.path(), "prefs.db").size(), 1u);
    ASSERT_NE(kv, nullptr);
    EXPECT_TRUE(kv->keys().empty());
    kv->setInt("fresh", 2);
    EXPECT_EQ(kv->getInt("fresh"), 2);
}

TEST(KeyValueStore, GarbledDatabaseIsMovedAsideWithAnError) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        auto kv = KeyValueStore::open(file);
        for (int i = 0; i < 400; ++i)
            kv->setString(fmt::format("key{}", i), std::string(300, char('a' + i % 26)));
    }
    // Keep the 100-byte header (still "SQLite format 3") and garble pages 2..
    std::string bytes = readBytes(file);
    ASSERT_GT(bytes.size(), 20u * 4096u);
    std::mt19937 rng(99);
    // Starting at 4096 leaves page 1 whole, and a stride of 7 then hits about 585 bytes in each
    // later page. The file passes as SQLite at first glance and its damage lies deeper in.
    for (std::size_t i = 4096; i < bytes.size(); i += 7)
        bytes[i] = static_cast<char>(rng());
    writeBytes(file, bytes);

    vb::Log::Capture capture;
    auto kv = KeyValueStore::open(file);
    EXPECT_TRUE(capture.contains(LogLevel::Error, file.string()));
    EXPECT_EQ(movedAside(dir.path(), "prefs.db").size(), 1u);
    ASSERT_NE(kv, nullptr);
    EXPECT_FALSE(kv->has("key1"));
    kv->setInt("fresh", 2);
    EXPECT_EQ(kv->getInt("fresh"), 2);
}

TEST(KeyValueStore, ForeignDatabaseIsMovedAside) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    {
        // A valid SQLite file whose "kv" table is not ours.
        sqlite3* db = nullptr;
        // Made with the raw SQLite API, and closed before the store opens, so no lock gets in the
        // way and the table's shape is the reason for rejecting it.
        ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv(a, b); INSERT INTO kv VALUES(1, 2);", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    vb::Log::Capture capture;
    auto kv = KeyValueStore::open(file);
    EXPECT_TRUE(capture.contains(LogLevel::Error, file.string()));
    EXPECT_TRUE(capture.contains(LogLevel::Error, "schema"));
    EXPECT_EQ(movedAside(dir.path(), "prefs.db").size(), 1u);
    ASSERT_NE(kv, nullptr);
    kv->setInt("mine", 1);
    EXPECT_EQ(kv->getInt("mine"), 1);
}

TEST(KeyValueStore, ReopeningOurOwnStoreLogsNothing) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    // The temporary store is destroyed at the end of this statement, so the file is closed before
    // the capture begins. The check that follows counts lines of all levels, not just errors.
    KeyValueStore::open(file)->setInt("a", 1);
    vb::Log::Capture capture;
    auto kv = KeyValueStore::open(file);
    EXPECT_EQ(capture.lines().size(), 0u);
    EXPECT_TRUE(movedAside(dir.path(), "prefs.db").empty());
    EXPECT_EQ(kv->getInt("a"), 1);
}

// ---- open failures ------------------------------------------------------------

namespace {

// Every file of a folder (recursively) with its type and, for regular files
// other than the -shm (SQLite's shared index, rewritten by any reader), its
// bytes: what "every file left where it is" compares.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        const auto st = fs::symlink_status(e.path());
        if (fs::is_symlink(st))
            out[name] = "link:" + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            out[name] = name.ends_with("-shm") ? "shm" : "file:" + readBytes(e.path());
        else
            out[name] = fs::is_directory(st) ? "dir" : "special";
    }
    return out;
}

// A healthy store with a value in it, closed.
void healthyStore(const fs::path& file) {
    auto kv = KeyValueStore::open(file);
    ASSERT_NE(kv, nullptr);
    ASSERT_TRUE(kv->setString("progress", "layer 7"));
}

// Files in `before` that are gone or changed in `after`: new -wal/-shm files
// that a reader left are fine, anything moved or rewritten is not.
std::vector<std::string> disturbed(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
    std::vector<std::string> out;
    for (const auto& [name, state] : before) {
        auto it = after.find(name);
        if (it == after.end() || it->second != state) out.push_back(name);
    }
    for (const auto& [name, state] : after)
        if (name.find(".corrupt-") != std::string::npos) out.push_back(name);
    return out;
}

} // namespace

// The store refuses a file it cannot keep values in, names the file and the
// reason, and leaves every file where it is. None of these is damage, so
// nothing is set aside; the healthy stores among them open again, values and
// all, once the fault is gone.
TEST(KeyValueStore, OpenFailuresRefuseAndLeaveEveryFileWhereItIs) {
    using vb::testing::FaultVfs;
    using Op = FaultVfs::Op;
    FaultVfs vfs;
    struct Case {
        // Shown in the trace of a failure. It also selects the lock case further down, by the word
        // "lock" in it.
        const char* name;
        std::function<fs::path(const fs::path& dir)> prepare; // returns the store's path
        // Arms the faults. It runs after prepare, so a store made there is written without
        // interference.
        std::function<void()> faults;
        const char* reason;   // part of the refusal
        bool healthy;         // a store with a value that must open once the faults are gone
    };
    // Only names the path and creates nothing, for the case where the store itself has to create
    // the file.
    auto plain = [](const fs::path& dir) { return dir / "prefs.db"; };
    auto withStore = [](const fs::path& dir) {
        healthyStore(dir / "prefs.db");
        return dir / "prefs.db";
    };
    auto none = [] {};
    const Case cases[] = {
        {"the path is a directory",
         [](const fs::path& dir) {
             fs::create_directories(dir / "prefs.db" / "inside");
             return dir / "prefs.db";
         },
         none, "is a directory", false},
        {"the path is a FIFO",
         [](const fs::path& dir) {
             ::mkfifo((dir / "prefs.db").c_str(), 0600);
             return dir / "prefs.db";
         },
         none, "is a FIFO", false},
        {"a dangling symbolic link",
         [](const fs::path& dir) {
             fs::create_symlink(dir / "gone.db", dir / "prefs.db");
             return dir / "prefs.db";
         },
         none, "does not exist", false},
        {"a symbolic link to /dev/null",
         [](const fs::path& dir) {
             fs::create_symlink("/dev/null", dir / "prefs.db");
             return dir / "prefs.db";
         },
         none, "is a device", false},
        {"a path too long for SQLite",
         [](const fs::path& dir) {
             // Each folder name has 200 characters, which common file systems accept, while
             // together they pass 600. So it is the total length that gets refused, and not one
             // component.
             return dir / std::string(200, 'a') / std::string(200, 'b') / std::string(200, 'c') / "prefs.db";
         },
         none,
         "too long", false},
        {"a folder on the way is a regular file",
         [](const fs::path& dir) {
             // Two levels below a regular file, so the folders leading to the store cannot be
             // created. The reason looked for is the name of the file in the way.
             writeBytes(dir / "plainfile", "x");
             return dir / "plainfile" / "sub" / "prefs.db";
         },
         none, "plainfile", false},
        {"the -wal is a directory",
         [&](const fs::path& dir) {
             // The store is real and closed, but the obstacle added next lies on disk, where
             // vfs.clear() can't remove it. That is why this case, like the other blocked side
             // files, isn't marked healthy.
             withStore(dir);
             fs::create_directory(dir / "prefs.db-wal");
             return dir / "prefs.db";
         },
         none, "prefs.db-wal is a directory", false},
        {"the -shm is a directory",
         [&](const fs::path& dir) {
             withStore(dir);
             fs::create_directory(dir / "prefs.db-shm");
             return dir / "prefs.db";
         },
         none, "prefs.db-shm is a directory", false},
        {"the -wal is a FIFO",
         [&](const fs::path& dir) {
             withStore(dir);
             ::mkfifo((dir / "prefs.db-wal").c_str(), 0600);
             return dir / "prefs.db";
         },
         none, "prefs.db-wal is a FIFO", false},
        {"the file cannot be opened", withStore,
         [&] { vfs.add({.op = Op::Open, .file = FaultVfs::File::Main, .times = FaultVfs::kForever}); },
         "unable to open database file", true},
        {"the -wal cannot be opened", withStore,
         [&] { vfs.add({.op = Op::Open, .file = FaultVfs::File::Wal, .times = FaultVfs::kForever}); },
         "unable to open database file", true},
        {"disk I/O error reading it", withStore,
         [&] { vfs.add({.op = Op::Read, .file = FaultVfs::File::Main, .times = FaultVfs::kForever}); },
         "disk I/O error", true},
        {"the -shm cannot be grown", withStore,
         [&] { vfs.add({.op = Op::ShmMap, .times = FaultVfs::kForever}); }, "disk I/O error", true},
        {"the disk is full", withStore,
         [&] { vfs.add({.op = Op::Write, .times = FaultVfs::kForever, .code = SQLITE_FULL}); },
         "database or disk is full", true},
        {"a new store on a full disk", plain,
         [&] { vfs.add({.op = Op::Write, .times = FaultVfs::kForever, .code = SQLITE_FULL}); },
         "database or disk is full", false},
        {"the file is read-only", withStore, [&] { vfs.readOnly(FaultVfs::File::Main); }, "read-only", true},
        {"the -wal is read-only",
         [&](const fs::path& dir) {
             withStore(dir);
             writeBytes(dir / "prefs.db-wal", ""); // an empty WAL is a valid one
             return dir / "prefs.db";
         },
         [&] { vfs.readOnly(FaultVfs::File::Wal); }, "readonly", true},
        {"another program holds the write lock", withStore, none, "locked", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Drops the previous case's faults before prepare runs.
        vfs.clear();
        const fs::path file = c.prepare(dir.path());
        c.faults();
        // The lock case: a writer of another program, in the middle of a transaction.
        sqlite3* other = nullptr;
        // Picked by name, so keep "lock" in that case's name and out of the others.
        if (std::string(c.name).find("lock") != std::string::npos) {
            // BEGIN IMMEDIATE takes the write lock at once, and the insert stays uncommitted. The
            // key 'theirs' must therefore be absent after the rollback, which the reopen checks.
            ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO kv VALUES('theirs', 1)", nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK);
        }
        // Taken after the faults are armed and the other writer has begun, so the files of that
        // writer belong to the starting state and don't count as a disturbance.
        const auto before = snapshot(dir.path());

        vb::Log::Capture capture;
        std::string error;
        KeyValueStore::Options options;
        options.vfs = FaultVfs::kName;
        auto kv = KeyValueStore::open(file, options, error);
        EXPECT_EQ(kv, nullptr);
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(capture.contains(LogLevel::Error, "moved it aside"));
        kv.reset();
        // Comparing with an empty list, rather than testing empty(), makes a failure print the
        // names of the files that were touched.
        EXPECT_EQ(disturbed(before, snapshot(dir.path())), std::vector<std::string>{});
        if (other) {
            // The other connection must let go before the reopen below, or the store would be
            // refused again for the same lock.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }

        if (c.healthy) {
            vfs.clear();
            // The same VFS is used again, now without faults, so the faults alone explain the
            // earlier refusal. The value shows that the refused open did the store no harm.
            auto again = KeyValueStore::open(file, options, error);
            ASSERT_NE(again, nullptr) << error;
            EXPECT_EQ(again->getString("progress"), "layer 7");
            EXPECT_FALSE(again->has("theirs"));
        }
    }
}

// Damage, and only damage, sets the file aside; the store then starts fresh.
// (The kinds of damage themselves are the tests above: garbage, a truncated
// or garbled file, someone else's table.) A file whose damage SQLite only
// finds while reading is set aside the same way.
TEST(KeyValueStore, DamageFoundWhileReadingSetsTheFileAside) {
    using vb::testing::FaultVfs;
    FaultVfs vfs;
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    healthyStore(file);
    // The bytes on disk are sound, and the corruption exists only as the code a read returns. One
    // fault is enough here: with kForever, as in the table above, the fresh store's own reads
    // would fail too.
    vfs.add({.op = FaultVfs::Op::Read, .file = FaultVfs::File::Main, .skip = 1, .times = 1, .code = SQLITE_CORRUPT});
    vb::Log::Capture capture;
    std::string error;
    KeyValueStore::Options options;
    options.vfs = FaultVfs::kName;
    auto kv = KeyValueStore::open(file, options, error);
    ASSERT_NE(kv, nullptr) << error;
    EXPECT_TRUE(capture.contains(LogLevel::Error, "moved it aside"));
    EXPECT_EQ(movedAside(dir.path(), "prefs.db").size(), 1u);
    EXPECT_FALSE(kv->has("progress"));
    EXPECT_TRUE(kv->setInt("fresh", 1));
}

namespace {
// Frames in the WAL and how many of them are checkpointed, seen from a
// separate connection (which does nothing but look).
std::pair<int, int> walState(const fs::path& file) {
    sqlite3* db = nullptr;
    std::pair<int, int> state{-1, -1};
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // SQLITE_BUSY while the store's own checkpoint runs.
        for (int i = 0; i < 1000; ++i) {
            if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &state.first,
                                          &state.second) != SQLITE_BUSY)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Also needed after a failed open, since SQLite usually hands back a handle even then. Closing
    // NULL does nothing.
    sqlite3_close(db);
    return state;
}
} // namespace

TEST(KeyValueStore, BackgroundThreadCheckpointsTheWal) {
    TempDir dir;
    const fs::path file = dir / "prefs.db";
    // The 200 is a number of pages; the size limit on the -wal checked further down is computed
    // from it.
    auto kv = KeyValueStore::open(file, {KeyValueStore::Synchronous::Normal, 200, {}});
    const std::string big(6000, 'w'); // two pages per value
    for (int i = 0; i < 1000; ++i)
        kv->setString(fmt::format("k{}", i), fmt::format("{}{}", big, i));

    // The thread copies the WAL into the database while the store is open
    // (without it, every page stays in the WAL until close).
    for (int i = 0; i < 300 && (fs::file_size(file) < 1000u * 6000u || kv->checkpointCount() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(kv->checkpointCount(), 0u);
    // 1000 values of 6000 bytes are 6,000,000 bytes, so a database file of that size shows that
    // the values have left the WAL while the store is still open.
    EXPECT_GE(fs::file_size(file), 1000u * 6000u);

    // Once it has caught up, the next write starts the WAL over.
    for (int i = 0; i < 300; ++i) {
        auto [frames, done] = walState(file);
        // The test for frames >= 0 matters: a failed look gives -1 and -1, which are equal and
        // would pass for a WAL that has caught up.
        if (frames >= 0 && frames == done) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kv->setInt("after", 1);
    auto [frames, done] = walState(file);
    EXPECT_GE(frames, 1);
    // A restarted WAL holds just the few frames of this small write. One that kept growing would
    // still count the frames of the large values before it.
    EXPECT_LT(frames, 20) << "the WAL did not restart";
    // Works out to 1,638,400 + 65,536 = 1,703,936 bytes: twice the 200 pages from the options,
    // plus some slack.
    EXPECT_LE(fs::file_size(dir / "prefs.db-wal"), 2u * 200u * 4096u + 64u * 1024u) << "journal_size_limit";

    EXPECT_EQ(kv->getString("k999"), big + "999");
    kv.reset();
    EXPECT_FALSE(fs::exists(dir / "prefs.db-wal")); // the last close checkpoints and removes it
    EXPECT_EQ(KeyValueStore::open(file)->getString("k42"), big + "42");
}

// ---- crash test -------------------------------------------------------------

namespace {

// Write i of the crash child: even i an int under "i/<i>", odd i a ~4 KB
// string under "s/<i>" whose every byte derives from i (a torn or stale value
// does not match); every fifth write also overwrites one of 7 shared "slot/"
// keys.
std::string crashKey(int i) {
    return fmt::format("{}/{}", i % 2 == 0 ? "i" : "s", i);
}
// Different for each i, and 1 for i = 0, so it never equals the getter's default of 0. The largest
// index gives about 1.4 million, far from overflowing.
int crashInt(int i) {
    return i * 7 + 1;
}
// Pads "<i>" up to 4090 characters and then adds "</i>", so i = 7 gives 4094 bytes. The closing
// tag shows that the end arrived. The generator's unsigned arithmetic wraps by definition, and the
// remainder by 58 keeps the characters between 'A' and 'z', so parent and child compute the same
// text.
std::string crashString(int i) {
    std::string s = fmt::format("<{}>", i);
    s.reserve(4096);
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 1u;
    while (s.size() < 4090) {
        x = x * 1664525u + 1013904223u;
        s.push_back(static_cast<char>('A' + (x >> 24) % 58));
    }
    s += fmt::format("</{}>", i);
    return s;
}
// True for 4, 9, 14 and so on, even and odd alike, so a slot write can follow an int write as well
// as a string write.
bool writesSlot(int i) {
    return i % 5 == 4;
}
// Writes 4, 9, 14, 19, 24, 29 and 34 go to slots 4, 2, 0, 5, 3, 1 and 6, so each slot is
// overwritten once every 35 writes.
std::string slotKey(int i) {
    return fmt::format("slot/{}", i % 7);
}

// The child: writes until killed, reporting each write index once its set returned.
[[noreturn]] void crashChild(const fs::path& file, int reportFd, int count) {
    vb::Log::setEcho(false);
    auto kv = KeyValueStore::open(file);
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            kv->setInt(crashKey(i), crashInt(i));
        else
            kv->setString(crashKey(i), crashString(i));
        // Comes before the report, so a reported index vouches for both of its writes. A kill
        // between the two leaves the key without its slot value.
        if (writesSlot(i)) kv->setString(slotKey(i), crashString(i));
        std::int32_t done = i;
        if (::write(reportFd, &done, sizeof done) != sizeof done) ::_exit(3);
    }
    // _exit runs no destructors, so the store has to be closed by hand. _exit is still the right
    // way out: a normal return would carry on the parent's test run in the child and delete the
    // parent's directory.
    kv.reset();
    ::_exit(0);
}

} // namespace

// SIGKILL ends the process but not the operating system, so data already handed to the kernel
// survives. The test covers a process crash, not a power failure.
TEST(KeyValueStore, SurvivesSigkillMidWrite) {
    constexpr int kTotal = 200000; // far more than get done before the kill
    for (int killAfter : {2000, 2777}) {
        SCOPED_TRACE(fmt::format("killed after {} reported writes", killAfter));
        TempDir dir;
        const fs::path file = dir / "prefs.db";

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            crashChild(file, fds[1], kTotal);
        }
        ::close(fds[1]);

        int reported = -1; // highest index reported (reports arrive in order)
        int count = 0;
        bool killed = false;
        // The parent has closed its own copy of the write end, so the child's death leaves no
        // writer and read returns 0 once the pipe is drained. With that copy open, this loop would
        // never end.
        for (;;) {
            std::int32_t done;
            ssize_t n = ::read(fds[0], &done, sizeof done);
            if (n < 0 && errno == EINTR) continue;
            if (n != sizeof done) break; // EOF once the child is dead
            EXPECT_EQ(done, reported + 1);
            reported = done;
            if (++count >= killAfter && !killed) {
                ::kill(pid, SIGKILL);
                killed = true; // keep draining: those writes returned too
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Also fails if the child got through all its writes and exited by itself, since then
        // nothing was interrupted.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed mid-run";
        ASSERT_GE(reported, killAfter - 1);

        vb::Log::Capture capture;
        auto kv = KeyValueStore::open(file);
        EXPECT_EQ(capture.count(LogLevel::Error), 0u) << "the database must not be damaged";
        ASSERT_NE(kv, nullptr);

        // Every reported write is there in full.
        int bad = 0;
        // Stops after 10 bad writes, so a badly damaged store doesn't flood the output.
        for (int i = 0; i <= reported && bad < 10; ++i) {
            if (i % 2 == 0) {
                auto v = kv->get(crashKey(i));
                bool ok = v && std::holds_alternative<int>(*v) && std::get<int>(*v) == crashInt(i);
                if (!ok) ++bad;
                EXPECT_TRUE(ok) << "int write " << i << " lost";
            } else {
                bool ok = kv->getString(crashKey(i)) == crashString(i);
                if (!ok) ++bad;
                EXPECT_TRUE(ok) << "string write " << i << " lost or torn";
            }
        }
        // The write in flight at the kill (reported + 1) is there in full or
        // not at all; nothing after it exists.
        const int inFlight = reported + 1;
        if (auto v = kv->get(crashKey(inFlight))) {
            if (inFlight % 2 == 0)
                EXPECT_TRUE(std::holds_alternative<int>(*v) && std::get<int>(*v) == crashInt(inFlight));
            else
                EXPECT_TRUE(std::holds_alternative<std::string>(*v) &&
                            std::get<std::string>(*v) == crashString(inFlight))
                    << "in-flight write torn";
        }
        EXPECT_FALSE(kv->has(crashKey(inFlight + 1)));
        // Each shared slot holds the last reported write to it, or the in-flight one.
        for (int slot = 0; slot < 7; ++slot) {
            int last = -1;
            // Finds the newest reported write to this slot. With 1999 as the last reported index,
            // slot 4 expects the text of write 1999, since 1999 % 5 and 1999 % 7 are both 4.
            for (int i = 0; i <= reported; ++i)
                if (writesSlot(i) && i % 7 == slot) last = i;
            if (last < 0) continue;
            const std::string value = kv->getString(fmt::format("slot/{}", slot));
            bool ok = value == crashString(last) ||
                      (writesSlot(inFlight) && inFlight % 7 == slot && value == crashString(inFlight));
            EXPECT_TRUE(ok) << "slot " << slot << " torn or stale (last reported write " << last << ")";
        }
        // Only the child's keys exist.
        std::size_t expected = 0;
        std::set<std::string> slots;
        for (int i = 0; i <= reported; ++i)
            if (writesSlot(i)) slots.insert(slotKey(i));
        // One key per write plus the distinct slots: with 1999 as the last index that is 2000 + 7
        // = 2007.
        expected = static_cast<std::size_t>(reported + 1) + slots.size();
        const std::size_t actual = kv->keys().size();
        EXPECT_GE(actual, expected);
        // The unreported write can add at most two keys, its own and a slot not used before.
        EXPECT_LE(actual, expected + 2);
    }
}
