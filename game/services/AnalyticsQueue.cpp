#include "game/services/AnalyticsQueue.hpp"

#include <sqlite3.h>

namespace vb {

namespace {

// The worker may wait for the key-value store's writer; the main thread never
// waits on this connection.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kMetaDropped = "dropped_total";

// Resets a reused statement (and drops its bindings) when a call is done.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    return text;
}

} // namespace

std::unique_ptr<AnalyticsQueue> AnalyticsQueue::open(const std::filesystem::path& file, std::size_t capacity,
                                                     Report report) {
    std::unique_ptr<AnalyticsQueue> q(new AnalyticsQueue());
    q->file_ = file;
    q->capacity_ = capacity < 1 ? 1 : capacity;
    q->report_ = report ? std::move(report)
                        : [](LogLevel level, std::string text) { Log::write(level, std::move(text)); };
    std::string reason;
    if (!file.empty()) {
        if (q->openDb(file.string(), reason)) return q;
        q->report_(LogLevel::Error,
                   fmt::format("analytics: cannot keep the event queue in {} ({}); events are kept in memory "
                               "only and are lost when the game ends",
                               file.string(), reason));
    }
    q->inMemory_ = true;
    if (!q->openDb(":memory:", reason))
        q->report_(LogLevel::Error, fmt::format("analytics: no event queue at all ({})", reason));
    return q;
}

AnalyticsQueue::~AnalyticsQueue() {
    closeDb();
}

bool AnalyticsQueue::openDb(const std::string& name, std::string& reason) {
    closeDb();
    int rc = sqlite3_open_v2(name.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        reason = "open failed: " + describe(db_, rc);
        closeDb();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The key-value store has put the file in WAL mode already; asking again
    // is harmless and covers a queue opened before it. The tables are made in
    // a transaction that is only committed once every statement of ours has
    // prepared, so a file whose tables are someone else's is left as it was
    // (closing the connection rolls an open transaction back).
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=NORMAL",
        "BEGIN IMMEDIATE",
        "CREATE TABLE IF NOT EXISTS analytics_queue(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT "
        "NULL)",
        "CREATE TABLE IF NOT EXISTS analytics_meta(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
    };
    for (const char* sql : setup) {
        char* msg = nullptr;
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            reason = std::string(sql) + ": " + (msg ? msg : sqlite3_errstr(rc));
            sqlite3_free(msg);
            closeDb();
            return false;
        }
    }
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&insert_, "INSERT INTO analytics_queue(body) VALUES(?1)"},
        {&front_, "SELECT id, body FROM analytics_queue ORDER BY id LIMIT ?1"},
        {&removeThrough_, "DELETE FROM analytics_queue WHERE id <= ?1"},
        {&trim_,
         "DELETE FROM analytics_queue WHERE id IN (SELECT id FROM analytics_queue ORDER BY id LIMIT ?1)"},
        {&count_, "SELECT COUNT(*) FROM analytics_queue"},
        {&readMeta_, "SELECT value FROM analytics_meta WHERE name = ?1"},
        {&writeMeta_, "INSERT INTO analytics_meta(name, value) VALUES(?1, ?2) "
                      "ON CONFLICT(name) DO UPDATE SET value = excluded.value"},
    };
    for (auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) {
            reason = "the analytics tables are not ours: " + describe(db_, rc);
            closeDb();
            return false;
        }
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reason = "cannot create the analytics tables: " + describe(db_, rc);
        closeDb();
        return false;
    }
    const std::int64_t rows = countRows();
    if (rows < 0) {
        reason = "cannot count the queued events: " + describe(db_, sqlite3_errcode(db_));
        closeDb();
        return false;
    }
    size_ = static_cast<std::size_t>(rows);
    {
        StatementUse use{readMeta_};
        sqlite3_bind_text(readMeta_, 1, kMetaDropped, -1, SQLITE_STATIC);
        if (sqlite3_step(readMeta_) == SQLITE_ROW) {
            const sqlite3_int64 v = sqlite3_column_int64(readMeta_, 0);
            droppedTotal_ = v > 0 ? static_cast<std::uint64_t>(v) : 0;
        }
    }
    return true;
}

void AnalyticsQueue::closeDb() {
    for (sqlite3_stmt** stmt :
         {&insert_, &front_, &removeThrough_, &trim_, &count_, &readMeta_, &writeMeta_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool AnalyticsQueue::exec(const char* sql) {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    report_(LogLevel::Error, fmt::format("analytics: {} failed on the event queue in {}: {}", sql,
                                         file_.string(), describe(db_, rc)));
    return false;
}

std::int64_t AnalyticsQueue::countRows() {
    StatementUse use{count_};
    if (sqlite3_step(count_) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(count_, 0);
}

bool AnalyticsQueue::append(const std::vector<std::string>& bodies, std::size_t& dropped) {
    dropped = 0;
    if (!db_) return false;
    if (bodies.empty()) return true;
    // IMMEDIATE takes the write lock up front, so a busy database fails here
    // (after the busy timeout) rather than half way through.
    if (!exec("BEGIN IMMEDIATE")) return false;
    auto fail = [&](const char* what, int rc) {
        report_(LogLevel::Error,
                fmt::format("analytics: could not {} in {}: {}", what, file_.string(), describe(db_, rc)));
        exec("ROLLBACK");
        return false;
    };
    for (const std::string& body : bodies) {
        StatementUse use{insert_};
        sqlite3_bind_text64(insert_, 1, body.data(), body.size(), SQLITE_STATIC, SQLITE_UTF8);
        const int rc = sqlite3_step(insert_);
        if (rc != SQLITE_DONE) return fail("queue an event", rc);
    }
    // Counted rather than tracked: another run of the game may share the file.
    const std::int64_t rows = countRows();
    if (rows < 0) return fail("count the queued events", sqlite3_errcode(db_));
    const std::int64_t cap = static_cast<std::int64_t>(capacity_);
    const std::int64_t excess = rows > cap ? rows - cap : 0;
    if (excess > 0) {
        {
            StatementUse use{trim_};
            sqlite3_bind_int64(trim_, 1, excess);
            const int rc = sqlite3_step(trim_);
            if (rc != SQLITE_DONE) return fail("drop the oldest events", rc);
        }
        StatementUse use{writeMeta_};
        sqlite3_bind_text(writeMeta_, 1, kMetaDropped, -1, SQLITE_STATIC);
        sqlite3_bind_int64(writeMeta_, 2, static_cast<sqlite3_int64>(droppedTotal_ + excess));
        const int rc = sqlite3_step(writeMeta_);
        if (rc != SQLITE_DONE) return fail("count the dropped events", rc);
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return false;
    }
    size_ = static_cast<std::size_t>(rows - excess);
    droppedTotal_ += static_cast<std::uint64_t>(excess);
    dropped = static_cast<std::size_t>(excess);
    return true;
}

std::vector<AnalyticsQueue::Entry> AnalyticsQueue::front(std::size_t n) {
    std::vector<Entry> out;
    if (!db_ || n == 0) return out;
    StatementUse use{front_};
    sqlite3_bind_int64(front_, 1, static_cast<sqlite3_int64>(n));
    int rc;
    while ((rc = sqlite3_step(front_)) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(front_, 1);
        out.push_back({sqlite3_column_int64(front_, 0),
                       std::string(p ? reinterpret_cast<const char*>(p) : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(front_, 1)))});
    }
    if (rc != SQLITE_DONE)
        report_(LogLevel::Error, fmt::format("analytics: could not read the event queue in {}: {}",
                                             file_.string(), describe(db_, rc)));
    return out;
}

bool AnalyticsQueue::removeThrough(std::int64_t id) {
    if (!db_) return false;
    {
        StatementUse use{removeThrough_};
        sqlite3_bind_int64(removeThrough_, 1, id);
        const int rc = sqlite3_step(removeThrough_);
        if (rc != SQLITE_DONE) {
            report_(LogLevel::Error, fmt::format("analytics: could not remove sent events from {}: {}",
                                                 file_.string(), describe(db_, rc)));
            return false;
        }
    }
    const std::int64_t rows = countRows();
    if (rows >= 0) size_ = static_cast<std::size_t>(rows);
    return true;
}

} // namespace vb
