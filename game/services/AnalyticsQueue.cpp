/*
 * Keeps the waiting events as rows of one SQLite table and the running drop count in a second one.
 * Opening tries the given file first and falls back to memory, with the same setup for both. After
 * that, append inserts and trims in one transaction, front reads the oldest rows without removing
 * them, and removeThrough deletes up to an id taken from front. The size and drop total held in
 * members mirror the database and, once open, change only after the write behind them has
 * succeeded.
 */
#include "game/services/AnalyticsQueue.hpp"

namespace vb {

namespace {

// The worker may wait for the key-value store's writer; the main thread never
// waits on this connection.
constexpr int kBusyTimeoutMs = 2000;

// openDb reads this row and append writes it; another spelling would restart the total from zero
// in existing files.
constexpr const char* kMetaDropped = "dropped_total";

} // namespace

// Returns an object in every case. If the in-memory database fails too, db_ stays null: append and
// removeThrough then return false and front returns nothing, without a further report.
std::unique_ptr<AnalyticsQueue> AnalyticsQueue::open(const std::filesystem::path& file, std::size_t capacity,
                                                     Report report, const std::string& vfs) {
    std::unique_ptr<AnalyticsQueue> q(new AnalyticsQueue());
    q->file_ = file;
    // At least 1, so that trimming cannot remove the newest event.
    q->capacity_ = capacity < 1 ? 1 : capacity;
    q->report_ = report ? std::move(report)
                        : [](LogLevel level, std::string text) { Log::write(level, std::move(text)); };
    std::string reason;
    if (!file.empty()) {
        if (q->openDb(&file, vfs, reason)) return q;
        q->report_(LogLevel::Error,
                   fmt::format("analytics: cannot keep the event queue in {} ({}); events are kept in memory "
                               "only and are lost when the game ends",
                               file.string(), reason));
    }
    // Also reached for an empty path, which is a normal choice and gives no report.
    q->inMemory_ = true;
    if (!q->openDb(nullptr, {}, reason))
        q->report_(LogLevel::Error, fmt::format("analytics: no event queue at all ({})", reason));
    return q;
}

AnalyticsQueue::~AnalyticsQueue() {
    closeDb();
}

// A null file means a database in memory. On failure everything is closed again and reason is
// filled, so open can call this a second time.
bool AnalyticsQueue::openDb(const std::filesystem::path* file, const std::string& vfs, std::string& reason) {
    closeDb();
    Database::Error e;
    db_ = file ? Database::open(*file, {vfs, true}, e) : Database::openInMemory(e);
    if (!db_) {
        reason = "open failed: " + e.message;
        return false;
    }
    db_->setBusyTimeout(kBusyTimeoutMs);
    auto failed = [&](std::string what) {
        reason = std::move(what) + ": " + e.message;
        closeDb();
        return false;
    };
    // The key-value store has put the file in WAL mode already; asking again
    // is harmless and covers a queue opened before it.
    if (!db_->exec("PRAGMA journal_mode=WAL", e)) return failed("PRAGMA journal_mode=WAL");
    // Under WAL this skips the sync at each commit: a power cut may lose the latest events but
    // does not corrupt the file.
    if (!db_->exec("PRAGMA synchronous=NORMAL", e)) return failed("PRAGMA synchronous=NORMAL");
    // The tables are made in a transaction that is only committed once every
    // statement of ours has prepared, so a file whose tables are someone
    // else's is left as it was (the transaction ends, rolled back, before the
    // connection closes).
    std::string step;
    if (!createTables(e, step)) return failed(step);
    const std::int64_t rows = countRows(e);
    if (rows < 0) return failed("cannot count the queued events");
    // Events of an earlier run count at once. If they exceed a now smaller capacity, they stay
    // until the next append trims them.
    size_ = static_cast<std::size_t>(rows);
    {
        Database::Statement::Scope scope(readMeta_);
        readMeta_.bindText(1, kMetaDropped);
        if (readMeta_.step() == Database::Step::Row) {
            const std::int64_t v = readMeta_.columnInt64(0);
            // A negative value would turn into a huge unsigned total, so it counts as 0.
            droppedTotal_ = v > 0 ? static_cast<std::uint64_t>(v) : 0;
        }
    }
    return true;
}

// IF NOT EXISTS accepts a table of the same name with other columns, so preparing the statements
// is the real check: on an analytics_queue(x), the INSERT into body does not prepare. On failure
// step names the stage and e holds the cause.
bool AnalyticsQueue::createTables(Database::Error& e, std::string& step) {
    Database::Transaction setup(*db_, e);
    if (e) {
        step = "BEGIN IMMEDIATE";
        return false;
    }
    const char* tables[] = {
        "CREATE TABLE IF NOT EXISTS analytics_queue(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS analytics_meta(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
    };
    for (const char* sql : tables) {
        if (!db_->exec(sql, e)) {
            step = sql;
            return false;
        }
    }
    // trim_ picks rows by rank because ids can have gaps: with ids 3, 7, 8 and an excess of 2 it
    // must delete 3 and 7.
    struct {
        Database::Statement* stmt;
        const char* sql;
    } statements[] = {
        {&insert_, "INSERT INTO analytics_queue(body) VALUES(?1)"},
        {&front_, "SELECT id, body FROM analytics_queue ORDER BY id LIMIT ?1"},
        {&removeThrough_, "DELETE FROM analytics_queue WHERE id <= ?1"},
        {&trim_, "DELETE FROM analytics_queue WHERE id IN (SELECT id FROM analytics_queue ORDER BY id LIMIT ?1)"},
        {&count_, "SELECT COUNT(*) FROM analytics_queue"},
        {&readMeta_, "SELECT value FROM analytics_meta WHERE name = ?1"},
        {&writeMeta_, "INSERT INTO analytics_meta(name, value) VALUES(?1, ?2) "
                      "ON CONFLICT(name) DO UPDATE SET value = excluded.value"},
    };
    for (auto& s : statements) {
        *s.stmt = db_->prepare(s.sql, e);
        if (!*s.stmt) {
            step = "the analytics tables are not ours";
            return false;
        }
    }
    if (!setup.commit(e)) {
        step = "cannot create the analytics tables";
        return false;
    }
    return true;
}

// Clears the statements before the connection they belong to. Also runs with nothing open, as on a
// first openDb.
void AnalyticsQueue::closeDb() {
    for (Database::Statement* stmt :
         {&insert_, &front_, &removeThrough_, &trim_, &count_, &readMeta_, &writeMeta_})
        *stmt = Database::Statement();
    db_.reset();
}

// The constant false lets callers report and return in one expression.
bool AnalyticsQueue::fail(const char* what, const Database::Error& error) {
    report_(LogLevel::Error,
            fmt::format("analytics: could not {} in {}: {}", what, file_.string(), error.message));
    return false;
}

// Gives -1 on failure, which no real count can be; append then gives up, while removeThrough
// carries on.
std::int64_t AnalyticsQueue::countRows(Database::Error& error) {
    Database::Statement::Scope scope(count_);
    if (count_.step() != Database::Step::Row) {
        error = count_.error();
        return -1;
    }
    return count_.columnInt64(0);
}

bool AnalyticsQueue::append(const std::vector<std::string>& bodies, std::size_t& dropped) {
    dropped = 0;
    if (!db_) return false;
    if (bodies.empty()) return true;
    Database::Error e;
    // IMMEDIATE takes the write lock up front, so a busy database fails here
    // (after the busy timeout) rather than half way through. Leaving this
    // function without a commit rolls back.
    Database::Transaction tx(*db_, e);
    if (e) return fail("begin a transaction", e);
    for (const std::string& body : bodies) {
        Database::Statement::Scope scope(insert_);
        insert_.bindText(1, body);
        if (insert_.step() != Database::Step::Done) return fail("queue an event", insert_.error());
    }
    // Counted rather than tracked: another run of the game may share the file.
    const std::int64_t rows = countRows(e);
    if (rows < 0) return fail("count the queued events", e);
    const std::int64_t cap = static_cast<std::int64_t>(capacity_);
    // Trimming follows the inserts, so a large batch can lose its own first events. With capacity
    // 5 and 5 rows stored, 7 new ones make 12 rows; the 7 oldest go, 5 stored and 2 from the
    // batch.
    const std::int64_t excess = rows > cap ? rows - cap : 0;
    if (excess > 0) {
        {
            Database::Statement::Scope scope(trim_);
            trim_.bindInt64(1, excess);
            if (trim_.step() != Database::Step::Done) return fail("drop the oldest events", trim_.error());
        }
        Database::Statement::Scope scope(writeMeta_);
        writeMeta_.bindText(1, kMetaDropped);
        // Written in the transaction that deletes the rows, so count and rows cannot disagree. The
        // member itself waits for the commit, as a rollback would leave it too high.
        writeMeta_.bindInt64(2, static_cast<std::int64_t>(droppedTotal_ + static_cast<std::uint64_t>(excess)));
        if (writeMeta_.step() != Database::Step::Done) return fail("count the dropped events", writeMeta_.error());
    }
    if (!tx.commit(e)) return fail("commit the queued events", e);
    size_ = static_cast<std::size_t>(rows - excess);
    droppedTotal_ += static_cast<std::uint64_t>(excess);
    dropped = static_cast<std::size_t>(excess);
    return true;
}

std::vector<AnalyticsQueue::Entry> AnalyticsQueue::front(std::size_t n) {
    std::vector<Entry> out;
    if (!db_ || n == 0) return out;
    Database::Statement::Scope scope(front_);
    // An n beyond the signed range turns negative, which SQLite takes as no limit.
    front_.bindInt64(1, static_cast<std::int64_t>(n));
    Database::Step step;
    while ((step = front_.step()) == Database::Step::Row)
        out.push_back({front_.columnInt64(0), front_.columnText(1)});
    // Rows read before the failure are still returned.
    if (step == Database::Step::Failed) fail("read the event queue", front_.error());
    return out;
}

// Works by id, not by count, so appends made since front do no harm: if front gave ids 4 to 6 and
// an append then dropped 4 and added 9, removeThrough(6) deletes 5 and 6 and keeps 9. Matching no
// row is still a success.
bool AnalyticsQueue::removeThrough(std::int64_t id) {
    if (!db_) return false;
    {
        Database::Statement::Scope scope(removeThrough_);
        removeThrough_.bindInt64(1, id);
        if (removeThrough_.step() != Database::Step::Done)
            return fail("remove sent events", removeThrough_.error());
    }
    Database::Error e;
    const std::int64_t rows = countRows(e);
    // The delete is already done here, so a failed count only leaves size_ as it was and does not
    // turn the result into false.
    if (rows >= 0) size_ = static_cast<std::size_t>(rows);
    return true;
}

} // namespace vb
