#pragma once
// KeyValueStore: the game's persistent player preferences (ints, floats and
// UTF-8 strings by key), on SQLite.
//
//   std::string error;
//   auto store = KeyValueStore::open(saveDir / "prefs.db", {}, error);
//   if (!store) { std::fprintf(stderr, "%s\n", error.c_str()); return 1; }
//   Engine engine({..., .store = std::move(store)});           // the app does this
//   ...
//   auto* kv = KeyValueStore::instance();                     // the engine's
//   kv->setInt("audio/volume", 80);            // false (and writeFailed) when not saved
//   int volume = kv->getInt("audio/volume", 100);
//
// Types. A key holds one of int (32-bit, stored as SQLite INTEGER), float
// (stored as REAL, a double, so it reads back bit-exact) or string (TEXT; any
// bytes are kept, including embedded NULs). A typed get of a key that holds
// another type returns the default: values are never converted. Keys are any
// text (quotes, unicode, the empty string); they only ever reach SQLite as
// bound parameters of prepared statements that are kept and reused.
// SQLite cannot store a NaN (it binds as NULL): setFloat(NaN) stores a NULL,
// which reads back as a float NaN (the NaN payload is not kept).
//
// Durability. Every set/delete is one autocommit statement, i.e. its own
// transaction, committed before the call returns. The database runs in WAL
// mode. A process crash (SIGKILL, abort, a crash in game code) never loses a
// value whose set returned and never leaves a torn value: a commit is one
// append to the WAL, and a WAL frame is only used once the whole commit,
// checksums included, is there (KeyValueStore_test.cpp kills a writer child
// with SIGKILL to check this).
//
// synchronous. The game default is Synchronous::Normal, chosen deliberately:
//  - WAL + NORMAL does no fsync on commit. The commit is in the OS page cache
//    when set returns, so it survives any crash of the process; only a power
//    loss or kernel crash can drop the last commits, and even then the file is
//    not corrupted (the WAL is fsynced before each checkpoint, the database
//    after it). Losing the last moments of preferences on a power cut is
//    acceptable for player preferences.
//  - WAL + FULL also fsyncs the WAL on every commit: one flush to storage per
//    set, on the calling (main) thread. That costs whatever the storage's
//    flush costs. The VM measured below has a fast virtual-disk flush
//    (~0.2 ms), so even FULL meets the target there, but phone flash and
//    consumer SSDs often take milliseconds to tens of milliseconds per flush.
//    With FULL the frame budget would depend on the player's hardware. With
//    NORMAL it does not.
//  Measured with bench/bench_kv.cpp (release preset, 3 runs; 15-core VM, ext4
//  on a virtio disk, other builds running), microseconds per write on the
//  calling thread, background checkpoints running:
//                                  p50      p99      p99.9       max
//    int,  NORMAL, tight loop      10-15    26-42    ~90         480-8500
//    4 KB, NORMAL, tight loop      13-19    35-56    110-150     3500-10000
//    4 KB, NORMAL, 0.3 ms apart    29-39    ~81      200-320     ~710
//    int,  FULL,   tight loop      200-216  323-345  620-950     960-1500
//    4 KB, FULL,   tight loop      210-243  389-412  1100-1400   ~5200
//    4 KB, FULL,   0.3 ms apart    288-300  510-520  3500-5400   7000-12000
//    getInt                        3-4      4-6
//  NORMAL meets the 2 ms p99 target about 25-50 times over. Its rare
//  multi-millisecond writes only happen in tight loops of tens of thousands
//  of writes (a game does not write like that). A burst outruns the
//  checkpointer, so the WAL grows. The first write after the checkpointer
//  catches up restarts the WAL, and SQLite then fsyncs the WAL header (even
//  with NORMAL) and truncates the grown WAL (journal_size_limit), on the
//  writing thread. When writes are spaced out, that restart comes once per
//  checkpointPages pages and costs well under 1 ms (see the max of the 0.3 ms
//  pacing above). Options::synchronous = Full is there for data that must
//  survive a power loss and is written rarely, off the frame path.
//
// Checkpoints. Automatic checkpointing is off on the main connection
// (wal_autocheckpoint=0), so a commit never copies the WAL into the database
// on the main thread. A WAL hook on the main connection wakes a background
// thread once the WAL holds Options::checkpointPages pages. The
// thread has its own connection with a busy_timeout and runs PASSIVE
// checkpoints, which never block the writer, at most one per 50 ms. The
// destructor stops the thread after a final checkpoint.
//
// Opening. open() refuses (null, with a message naming the file and the
// reason) to give a store that would not keep the player's values: the game
// then does not start. Only real damage sets a file aside: SQLite saying it
// is corrupt or not a database, a failed PRAGMA quick_check, or a table of
// ours whose columns are someone else's. Such a file is moved to
// "<file>.corrupt-<unix time>" (with its -wal and -shm), a Log::error line
// names it and the reason, and a fresh store is started in its place. Any
// other failure (a full disk, an I/O error, a -wal or -shm that cannot be
// opened, a lock held by another program) leaves every file where it is and
// open() refuses. So does a path that is not a regular file (Database::
// checkPath), and a store that cannot be written: open() ends with a real
// write (the store's schema version), so a read-only file, -wal or -shm, or
// a disk without room for a commit, is found now and not at the first save.
// There is no in-memory fallback: values that would vanish at the end of the
// run are worse than a game that says it cannot start. open() runs
// quick_check, which reads the whole file: fine for a store of kilobytes to
// a few megabytes, not meant for large data.
//
// Errors while running. A set or delete that SQLite cannot commit (a full
// disk, an I/O error) leaves the store as it was and says so: it returns a
// false WriteResult with the reason, logs a Log::error line, and invokes
// writeFailed, where the game tells the player. A write that failed may
// still turn up after a crash (its frames can reach the WAL before the
// failing sync), but nothing that was reported saved is ever lost.
// KeyValueStore_fault_test.cpp checks this with writes, syncs, opens and
// reads failing at every point of a scripted session.
//
// Background writes. setStringLater() hands a value to the store's writer
// thread (a WorkQueue) and returns at once: for records large enough that a
// commit would show in a frame (the saves of the open model). It also takes a
// function that makes the value, which the writer thread calls, so that
// serialising a large record does not hold up a frame either: the function
// must only read what it captured (a snapshot), since any thread may run it.
// The last write of
// a key wins, whichever way it came: a later set, delete or rename of the key
// drops a background write not yet made, and a later setStringLater replaces
// its value. Until it is committed, every read of the key (get, has, typeOf,
// keys) answers the pending value; a read that finds a value whose function
// the writer has not run yet runs it itself (the same text either way).
// flush() waits for every pending write;
// the destructor flushes first. A background write that fails is logged and
// goes to writeFailed like any other, on the main thread (through the
// MainThreadDispatcher that was current when it was handed over; on the
// writer thread when there was none); the key then reads its last committed
// value again.
//
// Reads never wait for a write. They run on a connection of their own (WAL
// lets a reader go on while a writer commits) under a lock of their own, so a
// get on the main thread does not wait while the writer thread commits a large
// record on the main connection; a value not committed yet is answered from
// the pending writes. When that connection cannot be opened (logged as a
// warning), reads share the main connection and its lock.
//
// Changes. stamp() is a number that changes whenever a value that reads
// answer may have changed (a set, delete or rename, a background write handed
// over, one that failed and was dropped). No two stores of a process ever
// show the same stamp, so a caller that keeps a value it read may keep it for
// as long as the stamp it read with stays the same.
//
// Threads. Writes lock one mutex and reads another, so the store may be used
// from any thread, but it is meant for the main thread; a get is a prepared
// point lookup (a few microseconds). writeFailed runs on the thread whose
// write failed, with no lock held (background writes: see above).

#include "engine/core/Event.hpp"
#include "engine/platform/Database.hpp"

#include <map>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace vb {

class MainThreadDispatcher;
class WorkQueue;

class KeyValueStore {
public:
    using Value = std::variant<int, float, std::string>;

    enum class Synchronous {
        Normal, // WAL + synchronous=NORMAL: survives process crashes (game default)
        Full,   // WAL + synchronous=FULL: also survives power loss; fsync per write
    };

    struct Options {
        Synchronous synchronous = Synchronous::Normal;
        // WAL size (pages of 4 KB) at which the background thread checkpoints.
        int checkpointPages = 1000;
        // The SQLite VFS to open the file with; empty = the system's (tests
        // give one that fails on purpose).
        std::string vfs;
    };

    // What a set or delete did. False when the value was not saved; `error`
    // then says why ("could not write 'coins' in /.../voxbloom.db: database
    // or disk is full").
    struct WriteResult {
        bool ok = true;
        bool diskFull = false;
        std::string error;
        explicit operator bool() const { return ok; }
    };

    // One failed write, as writeFailed reports it.
    struct WriteFailure {
        std::filesystem::path file;
        std::string key;      // "*" for deleteAll
        Database::Error error;
        // The write before it (if any) succeeded: a new run of failures
        // begins, which is when the player is told.
        bool firstOfStreak = true;
        bool diskFull() const { return error.diskFull(); }
    };

    // Every failed set or delete of any store, on the thread that wrote.
    static Event<const WriteFailure&> writeFailed;

    // Opens (or creates) the store in `file`. Null, with `error` naming the
    // file and the reason, when the store cannot keep values: see "Opening".
    static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file, const Options& options,
                                               std::string& error);
    // The same, with the refusal logged as an error (tools and tests).
    static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file);
    static std::unique_ptr<KeyValueStore> open(const std::filesystem::path& file, const Options& options);

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value of `key`, or `def` when it is missing or holds another type.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0.f) const;
    std::string getString(std::string_view key, std::string_view def = "") const;

    // Stores `value` under `key` (replacing any value of any type), committed
    // before the call returns; false when it was not (see "Errors").
    WriteResult setInt(std::string_view key, int value);
    WriteResult setFloat(std::string_view key, float value);
    WriteResult setString(std::string_view key, std::string_view value);

    // Hands `value` to the writer thread and returns before it is committed
    // (see "Background writes"). Main thread.
    void setStringLater(std::string_view key, std::string value);
    // The same with the value made by `make` on the writer thread (see
    // "Background writes"). A `make` that throws is logged and writes nothing.
    using Producer = std::function<std::string()>;
    void setStringLater(std::string_view key, Producer make);
    // Waits until every write handed to setStringLater is committed or has
    // failed. Main thread.
    void flush();
    // Background writes not yet committed.
    std::size_t pendingWrites() const;

    // Reads that tell a failed read from a missing key: nullopt with `error`
    // set when SQLite could not read (an I/O error), nullopt with `error`
    // empty when the key is missing.
    std::optional<Database::Type> typeOf(std::string_view key, Database::Error& error) const;
    std::optional<Value> get(std::string_view key, Database::Error& error) const;

    bool has(std::string_view key) const;
    // The SQLite type of the value of `key` (BLOB included); nullopt when it is missing.
    std::optional<Database::Type> typeOf(std::string_view key) const;
    WriteResult deleteKey(std::string_view key);
    WriteResult deleteAll();
    // Moves the value of `from`, whatever its type, to `to` (replacing what
    // `to` held) in one commit: keeping a bad record for inspection. Nothing
    // happens when `from` is missing.
    WriteResult renameKey(std::string_view from, std::string_view to);

    // The value of `key` whatever its type (the automation driver's kv_get).
    // Nullopt when it is missing or holds what this store never writes (a
    // BLOB, an integer beyond 32 bits): has() is true for those.
    std::optional<Value> get(std::string_view key) const;
    // Every key, sorted (bytewise, as std::string compares).
    std::vector<std::string> keys() const;

    // The running engine's store, which game code reads and writes through;
    // null when no engine runs.
    static KeyValueStore* instance();

    // Changes whenever a value reads answer may have changed (see "Changes").
    std::uint64_t stamp() const { return stamp_.load(std::memory_order_acquire); }

    // The file given to open().
    const std::filesystem::path& file() const { return file_; }
    // Number of background checkpoints run so far (diagnostics, tests).
    std::uint64_t checkpointCount() const { return checkpoints_.load(); }

private:
    // How an attempt to open failed: damage sets the file aside, anything
    // else refuses.
    enum class OpenResult { Ok, Damaged, Refused };

    KeyValueStore() = default;

    OpenResult openFile(std::string& reason);
    static int busyHandler(void*, int attempt);
    OpenResult configure(std::string& reason);
    void closeDb();
    void openReader();
    // Runs `r(select, keys)` with the statements of the read connection
    // under its lock, or those of the main connection under mutex_.
    template <class Read>
    auto read(Read r) const;
    void changed();
    void startCheckpointer();
    void stopCheckpointer();
    void checkpointLoop(std::unique_ptr<Database> db);
    void requestCheckpoint();
    template <class Bind>
    WriteResult runWrite(Database::Statement& stmt, std::string_view key, const char* what, Bind bind);
    template <class Bind, class Before>
    WriteResult runWrite(Database::Statement& stmt, std::string_view key, const char* what, Bind bind,
                         Before before, std::optional<WriteFailure>* deferred);
    void writePending(const std::string& key);
    void postPending(std::string_view key, std::shared_ptr<const std::string> value,
                     std::shared_ptr<const Producer> make);
    // Whether a background write of `key` waits (takes pendingMutex_).
    bool isPending(std::string_view key) const;
    // The pending value of `key`, made here when it is not made yet; nullopt
    // when none waits (takes pendingMutex_, and runs the producer without it).
    std::optional<std::string> pendingText(std::string_view key) const;
    void dropPending(std::string_view key);

    std::filesystem::path file_;
    Options options_;

    mutable std::mutex mutex_; // guards db_, the statements and failing_
    std::unique_ptr<Database> db_;
    // Declared after db_: destroyed (finalized) before it.
    mutable Database::Statement select_;
    Database::Statement upsert_;
    Database::Statement delete_;
    Database::Statement deleteAll_;
    Database::Statement rename_;
    mutable Database::Statement keys_;
    bool failing_ = false; // the last write failed

    // The read connection (null: reads use the main one). Set at open, ended
    // in the destructor.
    mutable std::mutex readMutex_; // guards reader_'s statements
    std::unique_ptr<Database> reader_;
    mutable Database::Statement readSelect_;
    mutable Database::Statement readKeys_;
    std::atomic<std::uint64_t> stamp_{0};

    // Background writes: key -> the value to write (or what makes it, until
    // it is made) and its generation (a replaced value gets a new one, so the
    // writer only drops what it wrote).
    struct Pending {
        std::shared_ptr<const std::string> value;
        std::shared_ptr<const Producer> make;
        std::uint64_t generation = 0;
    };
    mutable std::mutex pendingMutex_; // guards pending_, generation_, reportTo_
    std::condition_variable pendingDrained_;
    std::map<std::string, Pending, std::less<>> pending_;
    std::atomic<std::size_t> pendingCount_{0}; // pending_.size(), read without the lock
    std::uint64_t generation_ = 0;
    std::shared_ptr<MainThreadDispatcher> reportTo_;
    std::unique_ptr<WorkQueue> writer_;

    // Background checkpointer.
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    std::atomic<bool> checkpointRequested_{false};
    bool checkpointStop_ = false;
    std::atomic<std::uint64_t> checkpoints_{0};
    std::string checkpointError_; // the last failure, reported on close (under checkpointMutex_)
};

} // namespace vb
