#pragma once
// Database: one SQLite connection. It is the only code that talks to SQLite;
// the key-value store and the analytics queue are built on it.
//
//   Database::Error error;
//   auto db = Database::open(dir / "voxbloom.db", {}, error);
//   if (!db) { Log::error("{0}", error.message); return; }
//   Database::Statement get = db->prepare("SELECT value FROM kv WHERE key = ?1", error);
//   {
//       Database::Statement::Scope scope(get); // resets it (and its bindings) when done
//       get.bindText(1, key);
//       if (get.step() == Database::Step::Row) value = get.columnText(0);
//       else if (get.failed()) Log::error("cannot read {0}: {1}", key, get.error().message);
//   }
//   Database::Transaction tx(*db, error);      // BEGIN IMMEDIATE
//   ...
//   if (!tx.commit(error)) ...                 // else rolled back when tx ends
//
// Errors. A failing call gives an Error: SQLite's extended result code, the
// system's errno, and SQLite's reason as text ("database or disk is full";
// the caller says what it was doing). Only corrupt() says that the file itself is damaged (SQLITE_CORRUPT,
// SQLITE_NOTADB). Everything else (a full disk, an I/O error, a file or
// journal that cannot be opened, a lock held by someone else) says nothing
// about the file's contents, so nobody may set a file aside for it.
//
// Files. open() refuses, before SQLite sees it, a path that is not a regular
// file (a directory, a FIFO, a device, a dangling symbolic link), whose -wal,
// -shm or -journal is in the same state, or that is too long for SQLite; a
// FIFO would block the first read forever, and SQLite would create the target
// of a dangling link. The path is made absolute first, so that no file name
// is ever read as an SQLite URI. setAside() moves a damaged file, with its
// -wal and -shm, to "<file>.corrupt-<unix time>" for a post-mortem.
//
// Transactions. Transaction begins IMMEDIATE (the write lock up front, so a
// busy database fails at the start and not half way through) and rolls back
// when it ends uncommitted, unless SQLite has rolled it back already, as it
// does itself after a full disk or an I/O error.
//
// Threads. A connection is opened without SQLite's own mutex: one thread at
// a time uses it (the owner locks). Several connections, in several threads
// or processes, may share one file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vb {

class Database {
public:
    // What failed. Empty (false) when nothing did.
    struct Error {
        int code = 0;        // SQLite's extended result code; 0 = no error
        int systemErrno = 0; // the errno of the failing system call, when there was one
        std::string message; // SQLite's reason

        explicit operator bool() const { return code != 0; }
        // The file is damaged or is not a database: the one reason to set it aside.
        bool corrupt() const;
        // The disk (or the owner's quota) is full.
        bool diskFull() const;
        // Another connection holds a lock (or memory ran out): the same call may work later.
        bool busy() const;
        // The database, or its -wal or -shm, cannot be written.
        bool readOnly() const;
        // SQL that does not fit the file's tables (no such table or column).
        bool wrongSchema() const;
    };

    enum class Step { Row, Done, Failed };
    enum class Type { Integer, Float, Text, Blob, Null };

    // A prepared statement, kept and reused (SQLITE_PREPARE_PERSISTENT).
    class Statement {
    public:
        Statement() = default;
        ~Statement();
        Statement(Statement&& other) noexcept;
        Statement& operator=(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        explicit operator bool() const { return stmt_ != nullptr; }

        // Resets the statement and drops its bindings when it goes out of scope.
        class Scope {
        public:
            explicit Scope(Statement& s) : s_(s) {}
            ~Scope() { s_.reset(); }
            Scope(const Scope&) = delete;
            Scope& operator=(const Scope&) = delete;

        private:
            Statement& s_;
        };

        // Parameters count from 1. Text is not copied: it must outlive the
        // statement's next reset (a Scope does that).
        void bindText(int index, std::string_view text);
        void bindInt64(int index, std::int64_t value);
        void bindDouble(int index, double value);

        // One step. Failed: error() says why, until the next reset.
        Step step();
        bool failed() const { return failedCode_ != 0; }
        Error error() const;

        // Columns of the current row, from 0.
        Type columnType(int column) const;
        std::int64_t columnInt64(int column) const;
        double columnDouble(int column) const;
        // The bytes of a text or blob column (embedded NULs kept).
        std::string columnText(int column) const;

        void reset();

    private:
        friend class Database;
        explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
        sqlite3_stmt* stmt_ = nullptr;
        int failedCode_ = 0;
    };

    // BEGIN IMMEDIATE on construction (error set when it could not begin);
    // ROLLBACK on destruction unless committed or already ended by SQLite.
    class Transaction {
    public:
        Transaction(Database& db, Error& error);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool commit(Error& error);

    private:
        Database& db_;
        bool open_ = false;
    };

    struct OpenOptions {
        // The SQLite VFS to open the file with; empty = the default one.
        std::string vfs;
        // Create the file when it does not exist.
        bool create = true;
    };

    // Opens `file` (made absolute). Null with `error` naming the file and the
    // reason when it cannot be opened, or when checkPath() refuses it.
    static std::unique_ptr<Database> open(const std::filesystem::path& file, const OpenOptions& options,
                                          Error& error);
    // A private database in memory.
    static std::unique_ptr<Database> openInMemory(Error& error);

    // Why `file` must not be given to SQLite (see "Files" above), or empty.
    // `vfs` is the VFS the file would be opened with (its longest path).
    static std::string checkPath(const std::filesystem::path& file, const std::string& vfs = {});
    // Moves `file` and its -wal and -shm to "<file>.corrupt-<unix time>[-n]";
    // the moved file's path, or nullopt with `error` set.
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::string& error);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A statement kept for reuse; an empty one with `error` set when `sql`
    // does not compile (e.g. a table that is not what it should be).
    Statement prepare(std::string_view sql, Error& error);
    // Runs `sql` (one or more statements, rows ignored).
    bool exec(const char* sql, Error& error);
    // The first column of the first row of `sql` as text ("" when there is
    // no row); nullopt with `error` set when it fails.
    std::optional<std::string> queryText(const char* sql, Error& error);

    // PRAGMA quick_check: true when the file is sound; false when it is
    // damaged, with the problems in one line; nullopt with `error` set when it
    // could not be checked (a read failing while checking is reported in the
    // check's own text, and says nothing about the file).
    std::optional<bool> quickCheck(std::string& problems, Error& error);

    // The database file can only be read (a read-only file, -wal or -shm, or a
    // read-only mount).
    bool readOnly() const;

    // A lock held by another connection is waited for up to `ms`.
    void setBusyTimeout(int ms);
    // Or handled by `handler` (SQLite's busy handler: return 0 to give up).
    void setBusyHandler(int (*handler)(void* context, int attempt), void* context);
    // `hook(context, pages)` after each commit, with the pages now in the WAL.
    // The hook replaces automatic checkpointing; null removes it.
    void setWalHook(void (*hook)(void* context, int pages), void* context);
    // Whether closing the last connection checkpoints the WAL into the file
    // (and deletes it): off while a file is not known to be healthy, so that a
    // damaged one is set aside as it was found.
    void setCheckpointOnClose(bool on);

    // A PASSIVE checkpoint, which never waits for or blocks the writer. The
    // frames in the WAL and how many of them are now in the file; error set
    // when it failed (SQLITE_BUSY: someone else was checkpointing).
    struct Checkpoint {
        int walFrames = -1;
        int copied = -1;
    };
    Checkpoint checkpoint(Error& error);

    const std::filesystem::path& file() const { return file_; }

private:
    Database() = default;
    Error errorOf(int rc) const;
    void close();

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    void (*walHook_)(void*, int) = nullptr;
    void* walHookContext_ = nullptr;
};

} // namespace vb
