#pragma once
// AnalyticsQueue: the analytics events that are not uploaded yet, oldest
// first, kept in a table of the game's SQLite database so that they survive a
// restart (and a crash) until the uploader has sent them.
//
//   auto queue = AnalyticsQueue::open(kv->file(), 10000, report);
//   queue->append({R"({"type":"event","name":"game_start"})"});
//   for (const auto& e : queue->front(30)) ...send e.body...
//   queue->removeThrough(lastSentId);
//
// The queue holds at most `capacity` events: an append that would go beyond
// drops the oldest ones, and the number dropped is added to a total kept in
// the same database (droppedTotal()).
//
// Storage. Two tables, analytics_queue(id, body) and analytics_meta(name,
// value), beside the key-value store's own table in the same file, on a
// Database connection of the queue's own (WAL, synchronous=NORMAL, busy
// timeout).
// Every append or removal is one transaction, so a crash leaves the queue as
// it was before or after it, never half done. Ids only grow
// (AUTOINCREMENT), so an id names one event for good. Everything reaches
// SQLite as bound parameters of prepared statements.
//
// Errors. A file that cannot be opened, or tables that are not ours, give an
// in-memory queue (the game runs, events just do not survive a restart),
// reported through `report` as an error naming the file. A failing append or
// removal is reported, returns false and leaves the queue as it was.
//
// Threads. Not locked: one thread at a time uses a queue (the uploader's
// worker). The database file may be shared with other connections.

#include "engine/core/Log.hpp"
#include "engine/platform/Database.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class AnalyticsQueue {
public:
    // Where the queue's problems go (the caller decides which thread logs them).
    using Report = std::function<void(LogLevel, std::string)>;

    struct Entry {
        std::int64_t id;
        std::string body;
    };

    // Opens (or creates) the queue's tables in `file`; an empty path means an
    // in-memory queue. Never fails: see "Errors" above. capacity >= 1. `vfs`
    // is the SQLite VFS to open the file with (empty: the system's).
    static std::unique_ptr<AnalyticsQueue> open(const std::filesystem::path& file, std::size_t capacity,
                                                Report report, const std::string& vfs = {});
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // Appends the bodies in order, in one transaction, then drops the oldest
    // events beyond capacity. `dropped` gets how many were dropped by this
    // append. False (with a report) when nothing could be stored.
    bool append(const std::vector<std::string>& bodies, std::size_t& dropped);
    // Up to n of the oldest events, oldest first.
    std::vector<Entry> front(std::size_t n);
    // Removes every event whose id is <= id (those sent, or given up).
    bool removeThrough(std::int64_t id);

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // Events ever dropped because the queue was full (kept across restarts).
    std::uint64_t droppedTotal() const { return droppedTotal_; }
    // True when the queue lives in memory only.
    bool inMemory() const { return inMemory_; }

private:
    AnalyticsQueue() = default;
    bool openDb(const std::filesystem::path* file, const std::string& vfs, std::string& reason);
    bool createTables(Database::Error& e, std::string& step);
    void closeDb();
    bool fail(const char* what, const Database::Error& error);
    std::int64_t countRows(Database::Error& error);

    std::unique_ptr<Database> db_;
    // Declared after db_: destroyed (finalized) before it.
    Database::Statement insert_;
    Database::Statement front_;
    Database::Statement removeThrough_;
    Database::Statement trim_;
    Database::Statement count_;
    Database::Statement readMeta_;
    Database::Statement writeMeta_;
    std::filesystem::path file_;
    std::size_t capacity_ = 1;
    std::size_t size_ = 0;
    std::uint64_t droppedTotal_ = 0;
    bool inMemory_ = false;
    Report report_;
};

} // namespace vb
