/*
 * Runs the queue on real SQLite files and checks what its callers rely on: order and ids across a
 * reopen, trimming and its lasting count, a file shared with the key-value store, the fallback to
 * memory, and a write that fails. A restart is played by letting one queue go out of scope and
 * opening another on the same path. Reports are collected in a vector, so a test can check that an
 * error came exactly once or not at all.
 */
#include "game/services/AnalyticsQueue.hpp"

#include "engine/platform/KeyValueStore.hpp"
#include "engine/testing/FaultVfs.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory; the database file does not exist until a test creates it. The
// report callback captures the fixture, so queues must not outlive it, which holds while they are
// locals of the test bodies.
class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "vb-aqueue-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so tmpl is the real path only after this
        // call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / "voxbloom.db";
    }
    void TearDown() override {
        // With an error code, a failed cleanup does not throw.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<AnalyticsQueue> open(std::size_t capacity = 100) {
        return AnalyticsQueue::open(file, capacity, [this](LogLevel level, std::string text) {
            reports.push_back({level, std::move(text)});
        });
    }
    // Reads without removing. The limit of 1000 is above every capacity used here, so this is the
    // whole queue.
    static std::vector<std::string> bodies(AnalyticsQueue& q) {
        std::vector<std::string> out;
        for (const auto& e : q.front(1000))
            out.push_back(e.body);
        return out;
    }
    // Both ends are included: numbered(3, 5) gives e3, e4, e5.
    static std::vector<std::string> numbered(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i)
            out.push_back("e" + std::to_string(i));
        return out;
    }

    fs::path dir;
    fs::path file;
    std::vector<LogLine> reports;
};

TEST_F(AnalyticsQueueTest, KeepsOrderAcrossReopenAndRemovesOnlyWhatWasSent) {
    // Starts at a wrong value to show that append sets it to 0 when nothing is dropped.
    std::size_t dropped = 99;
    {
        auto q = open();
        ASSERT_FALSE(q->inMemory());
        ASSERT_TRUE(q->append({"a", "b"}, dropped));
        EXPECT_EQ(dropped, 0u);
        ASSERT_TRUE(q->append({"c"}, dropped));
        EXPECT_EQ(bodies(*q), (std::vector<std::string>{"a", "b", "c"}));
        const auto two = q->front(2);
        ASSERT_EQ(two.size(), 2u);
        EXPECT_LT(two[0].id, two[1].id);
        ASSERT_TRUE(q->removeThrough(two[1].id));
        EXPECT_EQ(q->size(), 1u);
    }
    auto q = open();
    EXPECT_EQ(bodies(*q), (std::vector<std::string>{"c"}));
    EXPECT_EQ(q->size(), 1u);
    // "c" is the only row, so removing it empties the table. Without AUTOINCREMENT SQLite would
    // start again at id 1 there.
    const std::int64_t lastId = q->front(1).at(0).id;
    ASSERT_TRUE(q->removeThrough(lastId));
    ASSERT_TRUE(q->append({"d"}, dropped));
    // An id is never given to a second event, even once the queue was empty.
    EXPECT_GT(q->front(1).at(0).id, lastId);
    EXPECT_TRUE(reports.empty());
}

TEST_F(AnalyticsQueueTest, DropsTheOldestBeyondCapacityAndKeepsTheCount) {
    std::size_t dropped = 0;
    {
        auto q = open(5);
        ASSERT_TRUE(q->append(numbered(1, 3), dropped));
        EXPECT_EQ(dropped, 0u);
        ASSERT_TRUE(q->append(numbered(4, 7), dropped));
        // 3 stored and 4 new make 7, which is 2 over the capacity of 5.
        EXPECT_EQ(dropped, 2u);
        EXPECT_EQ(bodies(*q), numbered(3, 7));
        // A batch larger than the whole queue keeps its own newest events.
        ASSERT_TRUE(q->append(numbered(8, 14), dropped));
        // 5 stored and 7 new make 12, so 7 go: e3 to e7 and the batch's own e8 and e9. With the
        // earlier 2 the total is 9.
        EXPECT_EQ(dropped, 7u);
        EXPECT_EQ(q->size(), 5u);
        EXPECT_EQ(q->droppedTotal(), 9u);
    }
    auto q = open(5);
    EXPECT_EQ(bodies(*q), numbered(10, 14));
    // Must come from the file, as a new object starts at 0.
    EXPECT_EQ(q->droppedTotal(), 9u);
    ASSERT_TRUE(q->append({"e15"}, dropped));
    EXPECT_EQ(q->droppedTotal(), 10u);
}

TEST_F(AnalyticsQueueTest, SharesTheFileWithTheKeyValueStore) {
    std::size_t dropped = 0;
    {
        auto kv = KeyValueStore::open(file);
        kv->setInt("tessmora_coin_number", 120);
        auto q = open();
        ASSERT_FALSE(q->inMemory());
        ASSERT_TRUE(q->append({"x"}, dropped));
        // Written after the queue's append, to show that the store can still write beside a second
        // connection.
        kv->setString("s", "after");
    }
    // The store still accepts its file (it moves aside files it cannot use).
    auto kv = KeyValueStore::open(file);
    ASSERT_NE(kv, nullptr);
    EXPECT_EQ(kv->getInt("tessmora_coin_number"), 120);
    EXPECT_EQ(kv->getString("s"), "after");
    // The queue's own tables must not show up as keys of the store.
    EXPECT_EQ(kv->keys(), (std::vector<std::string>{"s", "tessmora_coin_number"}));
    EXPECT_EQ(bodies(*open()), (std::vector<std::string>{"x"}));
}

TEST_F(AnalyticsQueueTest, AFileItCannotUseGivesAQueueInMemory) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    };
    // The first file is not SQLite at all. The second opens normally and is turned down only when
    // the queue's statements are prepared.
    const Case cases[] = {
        {"not a database",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(8192, 'x'); }},
        {"someone else's table",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             sqlite3_open(f.string().c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE analytics_queue(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        reports.clear();
        c.prepare(file);
        // Tables left behind in the foreign database would make the file grow.
        const auto before = fs::file_size(file);
        auto q = open(3);
        EXPECT_TRUE(q->inMemory());
        // Exactly one: a second report would mean that the in-memory database had failed as well.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].level, LogLevel::Error);
        EXPECT_NE(reports[0].text.find(file.string()), std::string::npos) << reports[0].text;
        // Still a working queue, and the file is left alone.
        std::size_t dropped = 0;
        ASSERT_TRUE(q->append(numbered(1, 4), dropped));
        EXPECT_EQ(dropped, 1u);
        EXPECT_EQ(bodies(*q), numbered(2, 4));
        q.reset();
        EXPECT_EQ(fs::file_size(file), before);
    }
}

// A full disk fails the append as one: the caller hears about it once, with
// the reason, nothing of the batch is queued, and the queue goes on once
// there is room again.
TEST_F(AnalyticsQueueTest, AnAppendOnAFullDiskFailsWholeAndIsReportedOnce) {
    // Declared before q, so it is destroyed after the connection that uses it.
    testing::FaultVfs vfs;
    auto q = AnalyticsQueue::open(
        file, 100, [this](LogLevel level, std::string text) { reports.push_back({level, std::move(text)}); },
        testing::FaultVfs::kName);
    ASSERT_FALSE(q->inMemory());
    std::size_t dropped = 0;
    // Stored before the fault, so that the checks below can tell a rolled back batch from a lost
    // queue.
    ASSERT_TRUE(q->append({"a"}, dropped));
    vfs.add({.op = testing::FaultVfs::Op::Write, .times = testing::FaultVfs::kForever, .code = SQLITE_FULL});
    EXPECT_FALSE(q->append(numbered(1, 200), dropped));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, LogLevel::Error);
    EXPECT_NE(reports[0].text.find("database or disk is full"), std::string::npos) << reports[0].text;
    EXPECT_NE(reports[0].text.find(file.string()), std::string::npos) << reports[0].text;
    // size_ changes only after a commit, so it still matches the one row read back next.
    EXPECT_EQ(q->size(), 1u);
    EXPECT_EQ(bodies(*q), (std::vector<std::string>{"a"}));

    vfs.clear();
    // Uses the same queue object: a transaction left open by the failure would make this append's
    // BEGIN fail.
    EXPECT_TRUE(q->append({"b"}, dropped));
    EXPECT_EQ(bodies(*q), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
} // namespace vb
