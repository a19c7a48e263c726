#pragma once
// FaultVfs: an SQLite VFS that does what the system's VFS does, except that
// it fails the calls a test chooses: the n-th write, every sync from the n-th
// on, the opening of the -wal, ... It is how tests give the key-value store a
// full disk, a failing disk or a read-only file without needing one.
//
//   vb::testing::FaultVfs vfs;                     // registered as "vb-fault" while it lives
//   vfs.add({.op = FaultVfs::Op::Write, .skip = 3, .times = FaultVfs::kForever, .code = SQLITE_FULL});
//   auto kv = KeyValueStore::open(file, {.vfs = FaultVfs::kName});
//   kv->setInt("a", 1);                            // fails from the 4th write on: disk full
//   vfs.count(FaultVfs::Op::Write);                // writes seen so far
//
// A fault matches calls of one kind (Op) on one kind of file (the database,
// its -wal, a rollback journal, or any); it lets `skip` matching calls through
// and then fails `times` of them with `code` (an SQLite result code). A failed
// write or sync does nothing; a failed open opens nothing. readOnly() makes
// the files of a kind open as a read-only file does (as if chmod 444 had been
// run, which the root user cannot be stopped by).
//
// hold() stops the next matching call inside the VFS until release(), so a
// test can keep a write in flight (and SQLite's locks taken) for as long as
// it looks at what other threads can do meanwhile: no sleeps, no timing.
//
// Calls are counted and faults matched under one mutex: the store's
// background checkpointer runs through the VFS too. One FaultVfs at a time.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct sqlite3_vfs;

namespace vb::testing {

class FaultVfs {
public:
    static constexpr const char* kName = "vb-fault";
    static constexpr int kForever = -1;

    enum class Op { Open, Read, Write, Sync, Truncate, ShmMap, Delete };
    static constexpr int kOps = 7;
    enum class File { Any, Main, Wal, Journal, Other };

    struct Fault {
        Op op = Op::Write;
        File file = File::Any;
        int skip = 0;  // matching calls let through first
        int times = 1; // calls failed after those, or kForever
        int code = 0;  // SQLite result code; 0 = SQLITE_IOERR of the call's kind
    };

    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    void add(const Fault& fault);
    // Files of this kind open read-only from now on.
    void readOnly(File file);
    // No faults, nothing read-only; the counts stay.
    void clear();

    // The next call of `op` on a file of kind `file` waits in the VFS until
    // release(). waitHeld() returns once such a call is waiting.
    void hold(Op op, File file);
    void waitHeld();
    void release();

    // Calls of `op` seen so far (on any file), failed ones included.
    int count(Op op) const;
    // Calls failed on purpose so far.
    int injected() const;

    // For the VFS's own functions (FaultVfs.cpp).
    struct Impl;

private:
    friend struct Impl;
    // True when this call is to fail; `code` then holds its result code.
    bool shouldFail(Op op, File file, int& code);
    bool isReadOnly(File file) const;
    // Waits here while this call is the one hold() asked for.
    void holdIfAsked(Op op, File file);

    mutable std::mutex mutex_;
    struct Active {
        Fault fault;
        int seen = 0;
        int failed = 0;
    };
    std::vector<Active> faults_;
    std::vector<File> readOnly_;
    int counts_[kOps] = {};
    int injected_ = 0;
    struct Hold {
        bool armed = false; // the next matching call is to wait
        bool waiting = false; // a call waits now
        Op op = Op::Write;
        File file = File::Any;
    } hold_;
    std::condition_variable holdChanged_;
    sqlite3_vfs* vfs_ = nullptr;
};

} // namespace vb::testing
