#include "engine/platform/KeyValueStore.hpp"

#include "engine/core/Log.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <thread>

namespace vb {

namespace fs = std::filesystem;

namespace {

std::atomic<KeyValueStore*> g_instance{nullptr};

// The main connection only waits on locks held by another process that opened
// the same file (our own checkpointer never blocks it); keep that wait short.
constexpr int kMainBusyTimeoutMs = 100;
// The checkpoint connection may wait; it never holds up the main thread.
constexpr int kCheckpointBusyTimeoutMs = 2000;
// Least time between two background checkpoints.
constexpr std::chrono::milliseconds kMinCheckpointInterval{50};
// Page size of a fresh SQLite database (the WAL limit below is in bytes).
constexpr long long kPageSize = 4096;

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value)";

// Resets a reused statement (and drops its bindings) when a call is done.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC: the statement is reset before `text` goes away.
    sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
}

std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    return text;
}

// Errors that say "someone else has the file right now", not "the file is bad".
bool isTransient(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

// Runs `sql` and returns the first column of its first row (empty when there
// is none); on failure returns nullopt with `rc` set.
std::optional<std::string> queryText(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return std::nullopt;
    std::string first;
    bool haveFirst = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!haveFirst) {
            const unsigned char* p = sqlite3_column_text(stmt, 0);
            first.assign(p ? reinterpret_cast<const char*>(p) : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            haveFirst = true;
        }
    }
    if (rc != SQLITE_DONE) {
        rc = sqlite3_extended_errcode(db);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) return std::nullopt;
    return first;
}

// quick_check can report thousands of problems: keep the log line to one line.
std::string summarizeCheck(const std::string& report) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        if (!line.empty() && line.rfind("***", 0) != 0) lines.push_back(line);
        start = end + 1;
    }
    if (lines.empty()) return report;
    std::string text = lines.front();
    if (lines.size() > 1) text += fmt::format(" (and {} more problems)", lines.size() - 1);
    return text;
}

fs::path withSuffix(fs::path p, const char* suffix) {
    p += suffix;
    return p;
}

// Renames `file` (and its -wal/-shm) to "<file>.corrupt-<unix time>[-n]".
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const long long stamp = static_cast<long long>(std::time(nullptr));
    fs::path aside;
    std::error_code ec;
    for (int n = 0;; ++n) {
        std::string name = fmt::format("{}.corrupt-{}", file.filename().string(), stamp);
        if (n > 0) name += fmt::format("-{}", n);
        aside = file.parent_path() / name;
        if (!fs::exists(aside, ec) && !fs::exists(withSuffix(aside, "-wal"), ec) &&
            !fs::exists(withSuffix(aside, "-shm"), ec))
            break;
        if (n >= 1000) {
            error = "no free name for the moved-aside file";
            return std::nullopt;
        }
    }
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = withSuffix(file, suffix);
        if (!fs::exists(side, ec)) continue;
        fs::rename(side, withSuffix(aside, suffix), ec);
        // A -wal/-shm left behind would be read as part of the fresh database.
        if (ec) fs::remove(side, ec);
    }
    return aside;
}

} // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::open(const fs::path& file) {
    return open(file, Options{});
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const fs::path& file, const Options& options) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->file_ = file;
    store->options_ = options;
    if (store->options_.checkpointPages < 1) store->options_.checkpointPages = 1;

    std::string reason;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        reason = "the path exists and is not a regular file";
    } else {
        if (!fs::exists(status) && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        OpenResult result = store->openFile(reason);
        if (result == OpenResult::Ok) {
            store->startCheckpointer();
            return store;
        }
        if (result == OpenResult::Bad && fs::exists(file, ec)) {
            std::string moveError;
            if (auto aside = moveAside(file, moveError)) {
                Log::error("KeyValueStore: {} is unreadable or corrupt ({}); moved it aside to {} and "
                           "started a fresh store",
                           file.string(), reason, aside->string());
                result = store->openFile(reason);
                if (result == OpenResult::Ok) {
                    store->startCheckpointer();
                    return store;
                }
                reason = "a fresh store could not be created either: " + reason;
            } else {
                reason += "; it could not be moved aside: " + moveError;
            }
        }
    }

    Log::error("KeyValueStore: cannot use {} ({}); preferences are kept in memory only and will not persist",
               file.string(), reason);
    std::string memoryReason;
    if (!store->openMemory(memoryReason))
        Log::error("KeyValueStore: even an in-memory store failed ({}); every get returns its default",
                   memoryReason);
    return store;
}

KeyValueStore::OpenResult KeyValueStore::openFile(std::string& reason) {
    closeDb();
    inMemory_ = false;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file_.string().c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        reason = "open failed: " + describe(db_, rc);
        closeDb();
        return isTransient(rc) ? OpenResult::Unavailable : OpenResult::Bad;
    }
    // Until the file has passed the checks, closing must not checkpoint: that
    // would write a -wal into a damaged file (and delete the -wal) before it
    // is moved aside for a post-mortem.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    OpenResult result = configure(true, reason);
    if (result != OpenResult::Ok) {
        closeDb();
        return result;
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return result;
}

bool KeyValueStore::openMemory(std::string& reason) {
    closeDb();
    inMemory_ = true;
    int rc = sqlite3_open_v2(":memory:", &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        reason = describe(db_, rc);
        closeDb();
        return false;
    }
    if (configure(false, reason) != OpenResult::Ok) {
        closeDb();
        return false;
    }
    return true;
}

// Another connection (the analytics queue) may hold the write lock for a
// moment. SQLite's own busy timeout sleeps in millisecond steps, which would put
// a whole millisecond on the main thread for a lock held 50 µs; retry in short
// steps first and back off to about kMainBusyTimeoutMs in all.
int KeyValueStore::busyHandler(void*, int attempt) {
    using namespace std::chrono_literals;
    if (attempt < 50) {
        std::this_thread::sleep_for(20us); // the first millisecond
    } else if (attempt < 140) {
        std::this_thread::sleep_for(100us); // then up to 10 ms
    } else if (attempt < 140 + kMainBusyTimeoutMs) {
        std::this_thread::sleep_for(1ms);
    } else {
        return 0; // give up: the write reports SQLITE_BUSY
    }
    return 1;
}

KeyValueStore::OpenResult KeyValueStore::configure(bool file, std::string& reason) {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &KeyValueStore::busyHandler, nullptr);
    int rc = SQLITE_OK;
    auto fail = [&](const char* step) {
        reason = std::string(step) + ": " + describe(db_, rc);
        return isTransient(rc) ? OpenResult::Unavailable : OpenResult::Bad;
    };

    if (file) {
        // The first statement that reads the file: "file is not a database" shows here.
        auto mode = queryText(db_, "PRAGMA journal_mode=WAL", rc);
        if (!mode) return fail("journal_mode");
        if (*mode != "wal")
            Log::warning(
                "KeyValueStore: {} cannot use WAL (journal mode is {}); writes still commit one by one",
                file_.string(), *mode);
        auto check = queryText(db_, "PRAGMA quick_check", rc);
        if (!check) return fail("quick_check");
        if (*check != "ok") {
            reason = "quick_check: " + summarizeCheck(*check);
            return OpenResult::Bad;
        }
    }
    const char* sync =
        options_.synchronous == Synchronous::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    if (!queryText(db_, sync, rc)) return fail("synchronous");
    // Checkpoints run on the background thread, never inside a commit here.
    if (!queryText(db_, "PRAGMA wal_autocheckpoint=0", rc)) return fail("wal_autocheckpoint");
    // A WAL that a burst of writes grew well past the checkpoint size is
    // truncated back when it restarts (to twice that size, so that an ordinary
    // cycle, which ends a little past checkpointPages, is not truncated).
    const std::string limit =
        fmt::format("PRAGMA journal_size_limit={}", 2LL * options_.checkpointPages * kPageSize);
    if (!queryText(db_, limit.c_str(), rc)) return fail("journal_size_limit");
    if (!queryText(db_, kSchema, rc)) return fail("schema");

    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&select_, "SELECT value FROM kv WHERE key = ?1"},
        {&upsert_,
         "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&delete_, "DELETE FROM kv WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM kv"},
        {&keys_, "SELECT key FROM kv ORDER BY key"},
    };
    for (auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK) return fail("schema is not a key-value store");
    }

    if (file) {
        // Installed after wal_autocheckpoint (which would replace it).
        sqlite3_wal_hook(
            db_,
            [](void* self, sqlite3*, const char*, int pages) -> int {
                auto* store = static_cast<KeyValueStore*>(self);
                if (pages >= store->options_.checkpointPages) store->requestCheckpoint();
                return SQLITE_OK;
            },
            this);
    }
    return OpenResult::Ok;
}

void KeyValueStore::closeDb() {
    for (sqlite3_stmt** stmt : {&select_, &upsert_, &delete_, &deleteAll_, &keys_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) {
        sqlite3_wal_hook(db_, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

KeyValueStore::~KeyValueStore() {
    KeyValueStore* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    stopCheckpointer();
    if (int rc = checkpointError_.load())
        Log::warning("KeyValueStore: background checkpoints of {} failed ({})", file_.string(),
                     sqlite3_errstr(rc));
    std::lock_guard lock(mutex_);
    closeDb();
}

// ---- background checkpoints -------------------------------------------------

void KeyValueStore::startCheckpointer() {
    // Opened here, on the opening thread, so a failure is logged there; used
    // only by the checkpoint thread from then on.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file_.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Log::warning(
            "KeyValueStore: no checkpoint connection for {} ({}); the WAL is checkpointed on close only",
            file_.string(), describe(db, rc));
        sqlite3_close(db);
        return;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kCheckpointBusyTimeoutMs);
    // A connection only opens the WAL once it has read the database; until
    // then sqlite3_wal_checkpoint_v2 on it silently does nothing.
    if (!queryText(db, "PRAGMA schema_version", rc)) {
        Log::warning(
            "KeyValueStore: no checkpoint connection for {} ({}); the WAL is checkpointed on close only",
            file_.string(), describe(db, rc));
        sqlite3_close(db);
        return;
    }
    checkpointer_ = std::thread([this, db] { checkpointLoop(db); });
}

void KeyValueStore::requestCheckpoint() {
    if (checkpointRequested_.load(std::memory_order_relaxed)) return; // already pending
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointRequested_ = true;
    }
    checkpointWake_.notify_one();
}

void KeyValueStore::stopCheckpointer() {
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointStop_ = true;
    }
    checkpointWake_.notify_one();
    checkpointer_.join();
}

void KeyValueStore::checkpointLoop(sqlite3* db) {
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointWake_.wait(lock, [this] { return checkpointRequested_.load() || checkpointStop_; });
        const bool stop = checkpointStop_;
        checkpointRequested_ = false;
        lock.unlock();
        // PASSIVE: copies what it can without blocking the writer or readers.
        // On stop this is the final checkpoint.
        int logFrames = 0, checkpointed = 0;
        int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
        if (rc == SQLITE_OK && logFrames >= 0)
            checkpoints_.fetch_add(1);
        else if ((rc & 0xff) != SQLITE_BUSY)
            checkpointError_ = rc;
        lock.lock();
        if (stop) break;
        // Coalesce: during a burst of writes the WAL cannot restart (a write
        // keeps beginning before the checkpoint caught up), so every commit
        // would ask again; one checkpoint per interval is enough.
        checkpointWake_.wait_for(lock, kMinCheckpointInterval, [this] { return checkpointStop_; });
    }
    lock.unlock();
    sqlite3_close(db);
}

// ---- values -----------------------------------------------------------------

std::optional<KeyValueStore::Value> KeyValueStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (!select_) return std::nullopt;
    StatementUse use{select_};
    bindText(select_, 1, key);
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(select_, 0)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(select_, 0);
            // Only what setInt writes; a wider integer (written by another
            // tool) is not an int and is not narrowed.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return std::nullopt;
            return Value{static_cast<int>(v)};
        }
        case SQLITE_FLOAT:
            return Value{static_cast<float>(sqlite3_column_double(select_, 0))};
        case SQLITE_TEXT: {
            const unsigned char* p = sqlite3_column_text(select_, 0);
            auto n = static_cast<std::size_t>(sqlite3_column_bytes(select_, 0));
            return Value{std::string(p ? reinterpret_cast<const char*>(p) : "", n)};
        }
        case SQLITE_NULL: // what setFloat(NaN) leaves (SQLite binds NaN as NULL)
            return Value{std::numeric_limits<float>::quiet_NaN()};
        default: // BLOB: not written by this store
            return std::nullopt;
        }
    }
    if (rc != SQLITE_DONE)
        Log::error("KeyValueStore: could not read '{}' from {}: {}", key, file_.string(), describe(db_, rc));
    return std::nullopt;
}

int KeyValueStore::getInt(std::string_view key, int def) const {
    auto v = get(key);
    const int* i = v ? std::get_if<int>(&*v) : nullptr;
    return i ? *i : def;
}

float KeyValueStore::getFloat(std::string_view key, float def) const {
    auto v = get(key);
    const float* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : def;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view def) const {
    auto v = get(key);
    if (v) {
        if (auto* s = std::get_if<std::string>(&*v)) return std::move(*s);
    }
    return std::string(def);
}

bool KeyValueStore::has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (!select_) return false;
    StatementUse use{select_};
    bindText(select_, 1, key);
    int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::error("KeyValueStore: could not read '{}' from {}: {}", key, file_.string(), describe(db_, rc));
    return rc == SQLITE_ROW;
}

void KeyValueStore::write(sqlite3_stmt* stmt, std::string_view key, const char* what) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        Log::error("KeyValueStore: could not {} '{}' in {}: {}", what, key, file_.string(),
                   describe(db_, rc));
}

void KeyValueStore::setInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    if (!upsert_) return;
    StatementUse use{upsert_};
    bindText(upsert_, 1, key);
    sqlite3_bind_int64(upsert_, 2, value);
    write(upsert_, key, "write");
}

void KeyValueStore::setFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    if (!upsert_) return;
    StatementUse use{upsert_};
    bindText(upsert_, 1, key);
    sqlite3_bind_double(upsert_, 2, static_cast<double>(value));
    write(upsert_, key, "write");
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    if (!upsert_) return;
    StatementUse use{upsert_};
    bindText(upsert_, 1, key);
    bindText(upsert_, 2, value);
    write(upsert_, key, "write");
}

void KeyValueStore::deleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (!delete_) return;
    StatementUse use{delete_};
    bindText(delete_, 1, key);
    write(delete_, key, "delete");
}

void KeyValueStore::deleteAll() {
    std::lock_guard lock(mutex_);
    if (!deleteAll_) return;
    StatementUse use{deleteAll_};
    write(deleteAll_, "*", "delete");
}

std::vector<std::string> KeyValueStore::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (!keys_) return out;
    StatementUse use{keys_};
    int rc;
    while ((rc = sqlite3_step(keys_)) == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(keys_, 0);
        out.emplace_back(p ? reinterpret_cast<const char*>(p) : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(keys_, 0)));
    }
    if (rc != SQLITE_DONE)
        Log::error("KeyValueStore: could not list the keys of {}: {}", file_.string(), describe(db_, rc));
    return out;
}

// ---- current store ------------------------------------------------------------

KeyValueStore* KeyValueStore::instance() {
    return g_instance.load();
}

void KeyValueStore::setInstance(KeyValueStore* store) {
    g_instance.store(store);
}

} // namespace vb
