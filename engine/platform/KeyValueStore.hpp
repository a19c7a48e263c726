#pragma once
// KeyValueStore: the game's persistent player preferences (ints, floats and
// UTF-8 strings by key), on SQLite.
//
//   auto store = KeyValueStore::open(saveDir / "prefs.db");   // never fails
//   KeyValueStore::setInstance(store.get());                  // the app does this
//   ...
//   auto* kv = KeyValueStore::instance();
//   kv->setInt("audio/volume", 80);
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
// on the main thread. sqlite3_wal_hook on the main connection wakes a
// background thread once the WAL holds Options::checkpointPages pages. The
// thread has its own connection with a busy_timeout and runs PASSIVE
// checkpoints, which never block the writer, at most one per 50 ms. The
// destructor stops the thread after a final checkpoint.
//
// Bad outside input. On open, a file that SQLite cannot open, that is not a
// database, that fails PRAGMA quick_check, or whose schema is not ours is
// moved aside to "<file>.corrupt-<unix time>" (with its -wal and -shm), a
// Log::error line names the file and the reason, and a fresh store is
// started. If no file store can be made at all (the directory cannot be
// created or written, the file is locked by another process, the path is a
// directory), the store falls back to an in-memory database, with a
// Log::error line: the game runs, the preferences just do not persist. open()
// runs quick_check, which reads the whole file: fine for a preferences store
// (kilobytes to a few megabytes), not meant for large data.
//
// Threads. All calls lock one mutex, so the store may be used from any
// thread, but it is meant for the main thread; a get is a prepared point
// lookup (a few microseconds). Errors while running (disk full, I/O errors)
// are Log::error lines; the call then leaves the store as it was.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vb {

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
    };

    // Opens (or creates) the store in `file`, with the default Options. Never
    // fails: see "Bad outside input" above.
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
    // before the call returns.
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);

    bool has(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // The value of `key` whatever its type (the automation driver's kv_get).
    std::optional<Value> get(std::string_view key) const;
    // Every key, sorted (bytewise, as std::string compares).
    std::vector<std::string> keys() const;

    // The process-wide current store: the app sets it, game code reads through
    // it. May be null (no store set). A store clears it when it is destroyed
    // while current.
    static KeyValueStore* instance();
    static void setInstance(KeyValueStore* store);

    // The file given to open() (also when the store fell back to memory).
    const std::filesystem::path& file() const { return file_; }
    // True when no file store could be made and values do not persist.
    bool inMemory() const { return inMemory_; }
    // Number of background checkpoints run so far (diagnostics, tests).
    std::uint64_t checkpointCount() const { return checkpoints_.load(); }

private:
    enum class OpenResult { Ok, Bad, Unavailable };

    KeyValueStore() = default;

    OpenResult openFile(std::string& reason);
    bool openMemory(std::string& reason);
    static int busyHandler(void*, int attempt);
    OpenResult configure(bool file, std::string& reason);
    void closeDb();
    void startCheckpointer();
    void stopCheckpointer();
    void checkpointLoop(sqlite3* db);
    void requestCheckpoint();
    void write(sqlite3_stmt* stmt, std::string_view key, const char* what);

    std::filesystem::path file_;
    Options options_;
    bool inMemory_ = false;

    mutable std::mutex mutex_; // guards db_ and the statements
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* keys_ = nullptr;

    // Background checkpointer.
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    std::atomic<bool> checkpointRequested_{false};
    bool checkpointStop_ = false;
    std::atomic<std::uint64_t> checkpoints_{0};
    std::atomic<int> checkpointError_{0}; // last failing result code, reported on close
};

} // namespace vb
