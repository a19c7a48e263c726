#include "engine/platform/KeyValueStore.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/platform/WorkQueue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <system_error>
#include <thread>

namespace vb {

namespace fs = std::filesystem;

Event<const KeyValueStore::WriteFailure&> KeyValueStore::writeFailed;

namespace {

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
// Written on every open: the store's version, and the proof that a commit
// goes through (file, -wal and -shm writable, room on the disk).
constexpr const char* kWriteCheck = "PRAGMA user_version = 1";

constexpr const char* kSelectSql = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kKeysSql = "SELECT key FROM kv ORDER BY key";

// Stamps are handed out from one count for every store of the process, so
// that two stores never show the same one.
std::atomic<std::uint64_t> gStamps{0};

} // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::open(const fs::path& file) {
    return open(file, Options{});
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const fs::path& file, const Options& options) {
    std::string error;
    auto store = open(file, options, error);
    if (!store) Log::error("KeyValueStore: {}", error);
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const fs::path& file, const Options& options,
                                                   std::string& error) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->file_ = file;
    store->options_ = options;
    if (store->options_.checkpointPages < 1) store->options_.checkpointPages = 1;
    auto refuse = [&](const std::string& reason) {
        error = fmt::format("cannot use the store {}: {}", file.string(), reason);
        return nullptr;
    };

    // Before any folder is made for it.
    if (std::string why = Database::checkPath(file, options.vfs); !why.empty()) return refuse(why);
    std::error_code ec;
    if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) return refuse(fmt::format("cannot create the folder {}: {}", file.parent_path().string(), ec.message()));
    }
    std::string reason;
    OpenResult result = store->openFile(reason);
    if (result == OpenResult::Damaged) {
        std::string moveError;
        const std::optional<fs::path> aside = Database::setAside(file, moveError);
        if (!aside) return refuse(fmt::format("{}; it could not be moved aside: {}", reason, moveError));
        Log::error("KeyValueStore: {} is unreadable or corrupt ({}); moved it aside to {} and started a fresh store",
                   file.string(), reason, aside->string());
        result = store->openFile(reason);
        if (result != OpenResult::Ok)
            return refuse(fmt::format("the damaged store was moved aside to {}, but a fresh one could not be made: {}",
                                      aside->string(), reason));
    }
    if (result != OpenResult::Ok) return refuse(reason);
    store->changed();
    store->openReader();
    store->startCheckpointer();
    store->writer_ = std::make_unique<WorkQueue>("kv-writer");
    return store;
}

KeyValueStore::OpenResult KeyValueStore::openFile(std::string& reason) {
    closeDb();
    Database::Error e;
    db_ = Database::open(file_, {options_.vfs, true}, e);
    if (!db_) {
        reason = e.message;
        return e.corrupt() ? OpenResult::Damaged : OpenResult::Refused;
    }
    // Until the file has passed the checks, closing must not checkpoint: that
    // would write a -wal into a damaged file (and delete the -wal) before it
    // is moved aside for a post-mortem.
    db_->setCheckpointOnClose(false);
    const OpenResult result = configure(reason);
    if (result != OpenResult::Ok) {
        closeDb();
        return result;
    }
    db_->setCheckpointOnClose(true);
    return result;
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

KeyValueStore::OpenResult KeyValueStore::configure(std::string& reason) {
    db_->setBusyHandler(&KeyValueStore::busyHandler, nullptr);
    Database::Error e;
    auto fail = [&](const char* step) {
        reason = fmt::format("{}: {}", step, e.message);
        return e.corrupt() ? OpenResult::Damaged : OpenResult::Refused;
    };

    // The first statement that reads the file: "file is not a database" shows here.
    auto mode = db_->queryText("PRAGMA journal_mode=WAL", e);
    if (!mode) return fail("journal_mode");
    if (*mode != "wal")
        Log::warning("KeyValueStore: {} cannot use WAL (journal mode is {}); writes still commit one by one",
                     file_.string(), *mode);
    std::string problems;
    const std::optional<bool> sound = db_->quickCheck(problems, e);
    if (!sound) return fail("quick_check");
    if (!*sound) {
        reason = "quick_check: " + problems;
        return OpenResult::Damaged;
    }
    const char* sync =
        options_.synchronous == Synchronous::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    if (!db_->exec(sync, e)) return fail("synchronous");
    // Checkpoints run on the background thread, never inside a commit here.
    if (!db_->exec("PRAGMA wal_autocheckpoint=0", e)) return fail("wal_autocheckpoint");
    // A WAL that a burst of writes grew well past the checkpoint size is
    // truncated back when it restarts (to twice that size, so that an ordinary
    // cycle, which ends a little past checkpointPages, is not truncated).
    const std::string limit =
        fmt::format("PRAGMA journal_size_limit={}", 2LL * options_.checkpointPages * kPageSize);
    if (!db_->exec(limit.c_str(), e)) return fail("journal_size_limit");
    if (!db_->exec(kSchema, e)) return fail("schema");

    struct {
        Database::Statement* stmt;
        const char* sql;
    } statements[] = {
        {&select_, kSelectSql},
        {&upsert_,
         "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&delete_, "DELETE FROM kv WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM kv"},
        {&rename_, "UPDATE OR REPLACE kv SET key = ?2 WHERE key = ?1"},
        {&keys_, kKeysSql},
    };
    for (auto& s : statements) {
        *s.stmt = db_->prepare(s.sql, e);
        if (!*s.stmt) {
            // Our own SQL does not compile against the file's tables: a "kv"
            // table that is not ours. Any other failure says nothing about it.
            if (e.wrongSchema()) {
                reason = "schema is not a key-value store: " + e.message;
                return OpenResult::Damaged;
            }
            return fail("prepare");
        }
    }

    if (db_->readOnly()) {
        reason = "the file is read-only";
        return OpenResult::Refused;
    }
    if (!db_->exec(kWriteCheck, e)) return fail("cannot write to it");

    // Installed after wal_autocheckpoint (which would replace it).
    db_->setWalHook(
        [](void* self, int pages) {
            auto* store = static_cast<KeyValueStore*>(self);
            if (pages >= store->options_.checkpointPages) store->requestCheckpoint();
        },
        this);
    return OpenResult::Ok;
}

void KeyValueStore::closeDb() {
    for (Database::Statement* stmt : {&select_, &upsert_, &delete_, &deleteAll_, &rename_, &keys_})
        *stmt = Database::Statement();
    db_.reset();
}

KeyValueStore::~KeyValueStore() {
    flush();
    if (writer_) writer_->stop();
    stopCheckpointer();
    if (!checkpointError_.empty())
        Log::warning("KeyValueStore: background checkpoints of {} failed ({})", file_.string(), checkpointError_);
    {
        // Before the main connection, which then closes last and checkpoints.
        std::lock_guard lock(readMutex_);
        readSelect_ = Database::Statement();
        readKeys_ = Database::Statement();
        reader_.reset();
    }
    std::lock_guard lock(mutex_);
    closeDb();
}

void KeyValueStore::changed() {
    stamp_.store(gStamps.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
}

// ---- the read connection ----------------------------------------------------

// Opened once the file has passed the checks. Without it the store still
// works, its reads only wait for writes again.
void KeyValueStore::openReader() {
    Database::Error e;
    std::unique_ptr<Database> db = Database::open(file_, {options_.vfs, false}, e);
    Database::Statement select, keys;
    if (db) {
        db->setCheckpointOnClose(false); // the main connection does that
        db->setBusyHandler(&KeyValueStore::busyHandler, nullptr);
        if (db->exec("PRAGMA query_only=1", e)) select = db->prepare(kSelectSql, e);
        if (select) keys = db->prepare(kKeysSql, e);
    }
    if (!keys) {
        Log::warning("KeyValueStore: no read connection for {} ({}); reads wait for writes", file_.string(),
                     e.message);
        return;
    }
    std::lock_guard lock(readMutex_);
    reader_ = std::move(db);
    readSelect_ = std::move(select);
    readKeys_ = std::move(keys);
}

template <class Read>
auto KeyValueStore::read(Read r) const {
    if (reader_) {
        std::lock_guard lock(readMutex_);
        return r(readSelect_, readKeys_);
    }
    std::lock_guard lock(mutex_);
    return r(select_, keys_);
}

// ---- background checkpoints -------------------------------------------------

void KeyValueStore::startCheckpointer() {
    // Opened here, on the opening thread, so a failure is logged there; used
    // only by the checkpoint thread from then on.
    Database::Error e;
    std::unique_ptr<Database> db = Database::open(file_, {options_.vfs, false}, e);
    // A connection only opens the WAL once it has read the database; until
    // then a checkpoint on it silently does nothing.
    if (db) {
        db->setBusyTimeout(kCheckpointBusyTimeoutMs);
        if (!db->queryText("PRAGMA schema_version", e)) db.reset();
    }
    if (!db) {
        Log::warning("KeyValueStore: no checkpoint connection for {} ({}); the WAL is checkpointed on close only",
                     file_.string(), e.message);
        return;
    }
    checkpointer_ = std::thread([this, d = std::move(db)]() mutable { checkpointLoop(std::move(d)); });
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

void KeyValueStore::checkpointLoop(std::unique_ptr<Database> db) {
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointWake_.wait(lock, [this] { return checkpointRequested_.load() || checkpointStop_; });
        const bool stop = checkpointStop_;
        checkpointRequested_ = false;
        lock.unlock();
        // PASSIVE: copies what it can without blocking the writer or readers.
        // On stop this is the final checkpoint.
        Database::Error e;
        const Database::Checkpoint done = db->checkpoint(e);
        lock.lock();
        if (!e && done.walFrames >= 0)
            checkpoints_.fetch_add(1);
        else if (e && !e.busy())
            checkpointError_ = e.message;
        if (stop) break;
        // Coalesce: during a burst of writes the WAL cannot restart (a write
        // keeps beginning before the checkpoint caught up), so every commit
        // would ask again; one checkpoint per interval is enough.
        checkpointWake_.wait_for(lock, kMinCheckpointInterval, [this] { return checkpointStop_; });
    }
    lock.unlock();
    db.reset();
}

// ---- values -----------------------------------------------------------------

bool KeyValueStore::isPending(std::string_view key) const {
    if (pendingCount_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard pending(pendingMutex_);
    return pending_.find(key) != pending_.end();
}

std::optional<std::string> KeyValueStore::pendingText(std::string_view key) const {
    if (pendingCount_.load(std::memory_order_acquire) == 0) return std::nullopt;
    std::shared_ptr<const Producer> make;
    {
        std::lock_guard pending(pendingMutex_);
        const auto it = pending_.find(key);
        if (it == pending_.end()) return std::nullopt;
        if (it->second.value) return *it->second.value;
        make = it->second.make;
    }
    return (*make)();
}

std::optional<KeyValueStore::Value> KeyValueStore::get(std::string_view key) const {
    Database::Error error;
    std::optional<Value> value = get(key, error);
    if (error) Log::error("KeyValueStore: could not read '{}' from {}: {}", key, file_.string(), error.message);
    return value;
}

std::optional<KeyValueStore::Value> KeyValueStore::get(std::string_view key, Database::Error& error) const {
    error = {};
    if (std::optional<std::string> v = pendingText(key)) return Value{std::move(*v)};
    return read([&](Database::Statement& select, Database::Statement&) -> std::optional<Value> {
        Database::Statement::Scope scope(select);
        select.bindText(1, key);
        const Database::Step step = select.step();
        if (step == Database::Step::Row) {
            switch (select.columnType(0)) {
            case Database::Type::Integer: {
                const std::int64_t v = select.columnInt64(0);
                // Only what setInt writes; a wider integer (written by another
                // tool) is not an int and is not narrowed.
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    return std::nullopt;
                return Value{static_cast<int>(v)};
            }
            case Database::Type::Float:
                return Value{static_cast<float>(select.columnDouble(0))};
            case Database::Type::Text:
                return Value{select.columnText(0)};
            case Database::Type::Null: // what setFloat(NaN) leaves (SQLite binds NaN as NULL)
                return Value{std::numeric_limits<float>::quiet_NaN()};
            case Database::Type::Blob: // not written by this store
                return std::nullopt;
            }
        }
        if (step == Database::Step::Failed) error = select.error();
        return std::nullopt;
    });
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
    if (isPending(key)) return true;
    return read([&](Database::Statement& select, Database::Statement&) {
        Database::Statement::Scope scope(select);
        select.bindText(1, key);
        const Database::Step step = select.step();
        if (step == Database::Step::Failed)
            Log::error("KeyValueStore: could not read '{}' from {}: {}", key, file_.string(), select.error().message);
        return step == Database::Step::Row;
    });
}

std::optional<Database::Type> KeyValueStore::typeOf(std::string_view key) const {
    Database::Error error;
    const std::optional<Database::Type> type = typeOf(key, error);
    if (error) Log::error("KeyValueStore: could not read '{}' from {}: {}", key, file_.string(), error.message);
    return type;
}

std::optional<Database::Type> KeyValueStore::typeOf(std::string_view key, Database::Error& error) const {
    error = {};
    if (isPending(key)) return Database::Type::Text;
    return read([&](Database::Statement& select, Database::Statement&) -> std::optional<Database::Type> {
        Database::Statement::Scope scope(select);
        select.bindText(1, key);
        const Database::Step step = select.step();
        if (step == Database::Step::Row) return select.columnType(0);
        if (step == Database::Step::Failed) error = select.error();
        return std::nullopt;
    });
}

// Binds, steps and resets one write statement under the lock; a failure is
// logged and told to writeFailed once the lock is released (a handler may use
// the store). `before` runs under the lock first: it drops the background
// writes that this write supersedes, or says (false) that there is nothing
// to write. With `deferred`, the failure is handed
// back instead of logged and told.
template <class Bind, class Before>
KeyValueStore::WriteResult KeyValueStore::runWrite(Database::Statement& stmt, std::string_view key,
                                                   const char* what, Bind bind, Before before,
                                                   std::optional<WriteFailure>* deferred) {
    std::optional<WriteFailure> failure;
    WriteResult result;
    {
        std::lock_guard lock(mutex_);
        if (!before()) return result;
        Database::Statement::Scope scope(stmt);
        bind(stmt);
        if (stmt.step() == Database::Step::Done) {
            failing_ = false;
            // A background write (the one caller with `deferred`) commits what
            // reads already answered: nothing they see changes.
            if (!deferred) changed();
            return result;
        }
        failure = WriteFailure{file_, std::string(key), stmt.error(), !failing_};
        failing_ = true;
    }
    result.ok = false;
    result.diskFull = failure->diskFull();
    result.error = fmt::format("could not {} '{}' in {}: {}", what, key, file_.string(), failure->error.message);
    if (deferred) {
        *deferred = std::move(failure);
        return result;
    }
    Log::error("KeyValueStore: {}", result.error);
    writeFailed.invoke(*failure);
    return result;
}

template <class Bind>
KeyValueStore::WriteResult KeyValueStore::runWrite(Database::Statement& stmt, std::string_view key,
                                                   const char* what, Bind bind) {
    return runWrite(stmt, key, what, bind, [this, key] {
            dropPending(key);
            return true;
        },
        nullptr);
}

// ---- background writes ------------------------------------------------------

void KeyValueStore::dropPending(std::string_view key) {
    if (pendingCount_.load(std::memory_order_acquire) == 0) return;
    {
        std::lock_guard pending(pendingMutex_);
        if (const auto it = pending_.find(key); it != pending_.end()) {
            pending_.erase(it);
            changed();
        }
        pendingCount_.store(pending_.size(), std::memory_order_release);
    }
    pendingDrained_.notify_all();
}

void KeyValueStore::setStringLater(std::string_view key, std::string value) {
    postPending(key, std::make_shared<const std::string>(std::move(value)), nullptr);
}

void KeyValueStore::setStringLater(std::string_view key, Producer make) {
    postPending(key, nullptr, std::make_shared<const Producer>(std::move(make)));
}

void KeyValueStore::postPending(std::string_view key, std::shared_ptr<const std::string> value,
                                std::shared_ptr<const Producer> make) {
    bool post = false;
    {
        std::lock_guard pending(pendingMutex_);
        reportTo_ = MainThreadDispatcher::current();
        auto it = pending_.find(key);
        if (it == pending_.end()) {
            it = pending_.emplace(std::string(key), Pending{}).first;
            post = true; // else the job already posted for the key writes the new value
        }
        // The old value (a snapshot, maybe a large one) ends outside the
        // lock, with the handles below.
        std::swap(it->second.value, value);
        std::swap(it->second.make, make);
        it->second.generation = ++generation_;
        pendingCount_.store(pending_.size(), std::memory_order_release);
        changed();
    }
    if (!post) return;
    std::string k(key);
    if (writer_ && writer_->post([this, k] { writePending(k); })) return;
    writePending(k); // no writer thread (it is stopping): written here
}

// The writer thread: makes and commits the pending value of `key`, again
// while it was replaced meanwhile, and drops it once written (or failed).
void KeyValueStore::writePending(const std::string& key) {
    for (bool again = true; again;) {
        again = false;
        std::shared_ptr<const std::string> value;
        std::shared_ptr<const Producer> make;
        std::uint64_t generation = 0;
        std::shared_ptr<MainThreadDispatcher> reportTo;
        {
            std::lock_guard pending(pendingMutex_);
            const auto it = pending_.find(key);
            if (it == pending_.end()) return; // a set or delete of the key dropped it
            value = it->second.value;
            make = it->second.make;
            generation = it->second.generation;
            reportTo = reportTo_;
        }
        if (!value) {
            // Made here, with no lock held: the main thread goes on meanwhile.
            std::optional<std::string> made;
            std::string fault;
            try {
                made = (*make)();
            } catch (const std::exception& e) {
                fault = e.what();
            }
            make.reset();
            if (!made) {
                // Logged on the main thread when it has a dispatcher (the log
                // is the main thread's), before flush() can return.
                auto report = [error = fmt::format("KeyValueStore: the value of '{}' could not be made ({}); it "
                                                   "is not written",
                                                   key, fault)] { Log::error("{}", error); };
                if (!reportTo || !reportTo->post(report)) report();
            }
            std::lock_guard pending(pendingMutex_);
            const auto it = pending_.find(key);
            if (it != pending_.end() && it->second.generation == generation) {
                if (!made) {
                    pending_.erase(it);
                    changed();
                    pendingCount_.store(pending_.size(), std::memory_order_release);
                    pendingDrained_.notify_all();
                    return;
                }
                value = std::make_shared<const std::string>(std::move(*made));
                it->second.value = value; // reads now answer it without making it again
                it->second.make.reset();
            } else {
                again = it != pending_.end(); // replaced meanwhile: make the new value
                continue;
            }
        }
        std::optional<WriteFailure> failure;
        const WriteResult result = runWrite(
            upsert_, key, "write",
            [&](Database::Statement& s) {
                s.bindText(1, key);
                s.bindText(2, *value);
            },
            [&] {
                // Under the store's lock: a set or delete of the key made
                // meanwhile has dropped it, and a later value replaced it;
                // either way this one is not written.
                std::lock_guard pending(pendingMutex_);
                const auto it = pending_.find(key);
                return it != pending_.end() && it->second.generation == generation;
            },
            &failure);
        std::function<void()> report;
        if (failure)
            report = [f = *failure, error = result.error] {
                Log::error("KeyValueStore: {} (a background write)", error);
                writeFailed.invoke(f);
            };
        {
            std::lock_guard pending(pendingMutex_);
            const auto it = pending_.find(key);
            if (it != pending_.end()) {
                if (it->second.generation == generation) {
                    pending_.erase(it);
                    if (failure) changed(); // the key reads its committed value again
                } else {
                    again = true; // replaced while it was written: write the new value
                }
            }
            pendingCount_.store(pending_.size(), std::memory_order_release);
            // Posted before the write stops being pending: once flush()
            // returns, the failure waits on the main thread's queue.
            if (report && reportTo && reportTo->post(report)) report = nullptr;
        }
        pendingDrained_.notify_all();
        value.reset();
        if (report) report(); // no main thread to tell: told here, with no lock held
    }
}

void KeyValueStore::flush() {
    std::unique_lock pending(pendingMutex_);
    pendingDrained_.wait(pending, [this] { return pending_.empty(); });
}

std::size_t KeyValueStore::pendingWrites() const {
    return pendingCount_.load(std::memory_order_acquire);
}

KeyValueStore::WriteResult KeyValueStore::setInt(std::string_view key, int value) {
    return runWrite(upsert_, key, "write", [&](Database::Statement& s) {
        s.bindText(1, key);
        s.bindInt64(2, value);
    });
}

KeyValueStore::WriteResult KeyValueStore::setFloat(std::string_view key, float value) {
    return runWrite(upsert_, key, "write", [&](Database::Statement& s) {
        s.bindText(1, key);
        s.bindDouble(2, static_cast<double>(value));
    });
}

KeyValueStore::WriteResult KeyValueStore::setString(std::string_view key, std::string_view value) {
    return runWrite(upsert_, key, "write", [&](Database::Statement& s) {
        s.bindText(1, key);
        s.bindText(2, value);
    });
}

KeyValueStore::WriteResult KeyValueStore::deleteKey(std::string_view key) {
    return runWrite(delete_, key, "delete", [&](Database::Statement& s) { s.bindText(1, key); });
}

KeyValueStore::WriteResult KeyValueStore::deleteAll() {
    return runWrite(
        deleteAll_, "*", "delete", [](Database::Statement&) {},
        [this] {
            {
                std::lock_guard pending(pendingMutex_);
                pending_.clear();
                changed();
                pendingCount_.store(0, std::memory_order_release);
            }
            pendingDrained_.notify_all();
            return true;
        },
        nullptr);
}

KeyValueStore::WriteResult KeyValueStore::renameKey(std::string_view from, std::string_view to) {
    // A value of `from` still waiting for the writer is what moves: it is
    // committed here first.
    const std::optional<std::string> waiting = pendingText(from);
    if (waiting)
        if (WriteResult r = setString(from, *waiting); !r) return r;
    return runWrite(
        rename_, from, "rename",
        [&](Database::Statement& s) {
            s.bindText(1, from);
            s.bindText(2, to);
        },
        [this, to] {
            dropPending(to);
            return true;
        },
        nullptr);
}

std::vector<std::string> KeyValueStore::keys() const {
    std::vector<std::string> out;
    read([&](Database::Statement&, Database::Statement& keys) {
        Database::Statement::Scope scope(keys);
        Database::Step step;
        while ((step = keys.step()) == Database::Step::Row)
            out.push_back(keys.columnText(0));
        if (step == Database::Step::Failed)
            Log::error("KeyValueStore: could not list the keys of {}: {}", file_.string(), keys.error().message);
    });
    if (pendingCount_.load(std::memory_order_acquire) != 0) {
        std::vector<std::string> waiting;
        {
            std::lock_guard pending(pendingMutex_);
            for (const auto& [key, p] : pending_) waiting.push_back(key);
        }
        std::vector<std::string> both;
        std::set_union(out.begin(), out.end(), waiting.begin(), waiting.end(), std::back_inserter(both));
        out = std::move(both);
    }
    return out;
}

// ---- current store ------------------------------------------------------------

KeyValueStore* KeyValueStore::instance() { return Current<KeyValueStore>::get(); }

} // namespace vb
