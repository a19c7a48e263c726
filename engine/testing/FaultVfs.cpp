/*
 * Stands between SQLite and the system's VFS: SQLite calls the static functions of Impl, which
 * consult the FaultVfs object and then either return an error code or forward the call. Each open
 * file remembers its FaultVfs, while calls that carry no file find it through g_current. Faults,
 * counters and the hold are shared by all threads under one mutex. The object must exist before a
 * database is opened under kName and must outlive every connection using it, because open files
 * keep pointing to it.
 */
#include "engine/testing/FaultVfs.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace vb::testing {

namespace {

// SQLite's callbacks are plain function pointers with no object of ours, so open() and remove()
// find the FaultVfs here.
FaultVfs* g_current = nullptr;

// One open file: ours in front, the system VFS's file right behind it.
struct FaultFile {
    // Must stay the first member: SQLite knows the file only as an sqlite3_file*, and asFault()
    // casts that same address back.
    sqlite3_file base;
    FaultVfs* owner;
    FaultVfs::File kind;
    // Points into the same block of memory, kRealOffset bytes on, so it is never freed by itself.
    sqlite3_file* real;
};

// Rounds the size up to a multiple of 16 so that the system's file structure behind ours is
// aligned: 32 stays 32, 40 becomes (40 + 15) & ~15 = 48.
constexpr std::size_t kRealOffset = (sizeof(FaultFile) + 15) & ~std::size_t{15};

FaultFile* asFault(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f);
}

// The system's functions must be handed their own sqlite3_vfs, not ours, so each forwarded VFS
// call swaps the pointer through this.
sqlite3_vfs* systemVfs(sqlite3_vfs* ours) {
    return static_cast<sqlite3_vfs*>(ours->pAppData);
}

// SQLite passes the file's type among the open flags. Temporary files and other types not tested
// here become Other.
FaultVfs::File kindOf(int flags) {
    if (flags & SQLITE_OPEN_MAIN_DB) return FaultVfs::File::Main;
    if (flags & SQLITE_OPEN_WAL) return FaultVfs::File::Wal;
    if (flags & SQLITE_OPEN_MAIN_JOURNAL) return FaultVfs::File::Journal;
    return FaultVfs::File::Other;
}

// Used when a fault leaves its code at 0.
int defaultCode(FaultVfs::Op op) {
    switch (op) {
    case FaultVfs::Op::Open:
        return SQLITE_CANTOPEN;
    case FaultVfs::Op::Read:
        return SQLITE_IOERR_READ;
    case FaultVfs::Op::Write:
        return SQLITE_IOERR_WRITE;
    case FaultVfs::Op::Sync:
        return SQLITE_IOERR_FSYNC;
    case FaultVfs::Op::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    case FaultVfs::Op::ShmMap:
        return SQLITE_IOERR_SHMSIZE;
    case FaultVfs::Op::Delete:
        return SQLITE_IOERR_DELETE;
    }
    return SQLITE_IOERR;
}

} // namespace

// The io methods and VFS functions SQLite calls: each asks whether to fail,
// else passes the call to the system VFS.
struct FaultVfs::Impl {
    // Holds first and decides afterwards: a held call is counted only once released, and a fault
    // added while it waits can still hit it. The two calls lock the mutex one after the other,
    // since it cannot be locked twice by one thread.
    static bool fail(FaultFile* f, Op op, int& code) {
        f->owner->holdIfAsked(op, f->kind);
        return f->owner->shouldFail(op, f->kind, code);
    }

    // Closing never fails on purpose, so the system's handle is given back whatever faults are
    // set.
    static int close(sqlite3_file* file) {
        FaultFile* f = asFault(file);
        return f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    }
    // A chosen failure returns before the system VFS is reached, leaving buf untouched. write,
    // truncate, sync and shmMap follow the same pattern.
    static int read(sqlite3_file* file, void* buf, int n, sqlite3_int64 offset) {
        FaultFile* f = asFault(file);
        int code = 0;
        if (fail(f, Op::Read, code)) return code;
        return f->real->pMethods->xRead(f->real, buf, n, offset);
    }
    static int write(sqlite3_file* file, const void* buf, int n, sqlite3_int64 offset) {
        FaultFile* f = asFault(file);
        int code = 0;
        if (fail(f, Op::Write, code)) return code;
        return f->real->pMethods->xWrite(f->real, buf, n, offset);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        FaultFile* f = asFault(file);
        int code = 0;
        if (fail(f, Op::Truncate, code)) return code;
        return f->real->pMethods->xTruncate(f->real, size);
    }
    static int sync(sqlite3_file* file, int flags) {
        FaultFile* f = asFault(file);
        int code = 0;
        if (fail(f, Op::Sync, code)) return code;
        return f->real->pMethods->xSync(f->real, flags);
    }
    // From here to deviceCharacteristics the calls are forwarded without being counted, held or
    // failed.
    static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xFileSize(f->real, size);
    }
    static int lock(sqlite3_file* file, int level) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xLock(f->real, level);
    }
    static int unlock(sqlite3_file* file, int level) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xUnlock(f->real, level);
    }
    static int checkReservedLock(sqlite3_file* file, int* out) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xCheckReservedLock(f->real, out);
    }
    static int fileControl(sqlite3_file* file, int op, void* arg) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xFileControl(f->real, op, arg);
    }
    static int sectorSize(sqlite3_file* file) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xSectorSize(f->real);
    }
    static int deviceCharacteristics(sqlite3_file* file) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xDeviceCharacteristics(f->real);
    }
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        FaultFile* f = asFault(file);
        int code = 0;
        if (fail(f, Op::ShmMap, code)) return code;
        return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xShmLock(f->real, offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* file) {
        FaultFile* f = asFault(file);
        f->real->pMethods->xShmBarrier(f->real);
    }
    static int shmUnmap(sqlite3_file* file, int deleteFlag) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
    }
    // Pages SQLite gets by memory mapping come through here and not through read(), so they do not
    // count as Op::Read.
    static int fetch(sqlite3_file* file, sqlite3_int64 offset, int n, void** out) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xFetch(f->real, offset, n, out);
    }
    static int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
        FaultFile* f = asFault(file);
        return f->real->pMethods->xUnfetch(f->real, offset, p);
    }

    // One table serves all files. It is filled by position, so the order must match
    // sqlite3_io_methods; version 3 is what tells SQLite that fetch and unfetch are there.
    static const sqlite3_io_methods* methods() {
        static const sqlite3_io_methods m = {
            3,          close,          read,     write,    truncate,   sync,   fileSize, lock,  unlock,
            checkReservedLock, fileControl, sectorSize, deviceCharacteristics, shmMap, shmLock, shmBarrier,
            shmUnmap,   fetch,          unfetch,
        };
        return &m;
    }

    // Prepares our part of the block, asks whether to fail, then opens the system's file in the
    // space behind it. SQLite calls xClose only on a file whose pMethods is set, so each failing
    // path leaves ours null.
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        FaultFile* f = asFault(file);
        f->base.pMethods = nullptr; // not open until the system VFS has opened it
        f->owner = g_current;
        f->kind = kindOf(flags);
        f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
        f->real->pMethods = nullptr;
        int code = 0;
        if (f->owner->shouldFail(Op::Open, f->kind, code)) return code;
        // Only the access bits change and the type bits stay: READWRITE | CREATE | MAIN_DB becomes
        // READONLY | MAIN_DB. An open that did not ask for writing passes as it is.
        if (f->owner->isReadOnly(f->kind) && (flags & SQLITE_OPEN_READWRITE)) {
            // What the system VFS does when the file exists but cannot be written.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        sqlite3_vfs* sys = systemVfs(vfs);
        const int rc = sys->xOpen(sys, name, f->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            // The system VFS may have set its methods on failure: close that.
            if (f->real->pMethods) f->real->pMethods->xClose(f->real);
            f->real->pMethods = nullptr;
            return rc;
        }
        // Set last: from here on SQLite sends the file's calls to us and will close it.
        f->base.pMethods = methods();
        return SQLITE_OK;
    }
    // A deletion comes with a name but no type flags, so it is matched as File::Any, and only
    // faults set for Any apply to it.
    static int remove(sqlite3_vfs* vfs, const char* name, int syncDir) {
        int code = 0;
        if (g_current->shouldFail(Op::Delete, File::Any, code)) return code;
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xDelete(sys, name, syncDir);
    }
    // This and the functions below only forward, with the system's VFS put in place of ours.
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xAccess(sys, name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xFullPathname(sys, name, n, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xDlOpen(sys, name);
    }
    static void dlError(sqlite3_vfs* vfs, int n, char* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        sys->xDlError(sys, n, out);
    }
    // Returns a function pointer: the symbol's address as the system VFS finds it.
    static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xDlSym(sys, handle, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* handle) {
        sqlite3_vfs* sys = systemVfs(vfs);
        sys->xDlClose(sys, handle);
    }
    static int randomness(sqlite3_vfs* vfs, int n, char* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xRandomness(sys, n, out);
    }
    static int sleep(sqlite3_vfs* vfs, int micros) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xSleep(sys, micros);
    }
    static int currentTime(sqlite3_vfs* vfs, double* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xCurrentTime(sys, out);
    }
    static int getLastError(sqlite3_vfs* vfs, int n, char* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xGetLastError(sys, n, out);
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
        sqlite3_vfs* sys = systemVfs(vfs);
        return sys->xCurrentTimeInt64(sys, out);
    }
};

// Builds a VFS that borrows the system's limits and registers it under kName. A second instance
// throws, as g_current can serve only one.
FaultVfs::FaultVfs() {
    if (g_current) throw std::logic_error("one FaultVfs at a time");
    sqlite3_initialize();
    sqlite3_vfs* sys = sqlite3_vfs_find(nullptr);
    if (!sys) throw std::runtime_error("SQLite has no default VFS");
    vfs_ = new sqlite3_vfs{};
    // Version 2 makes SQLite look at xCurrentTimeInt64 but not at the system-call members of
    // version 3.
    vfs_->iVersion = 2;
    // SQLite allocates this many bytes per file, so it must cover both parts: with an offset of 32
    // and a system file of 120 bytes, 152.
    vfs_->szOsFile = static_cast<int>(kRealOffset) + sys->szOsFile;
    vfs_->mxPathname = sys->mxPathname;
    vfs_->zName = kName;
    vfs_->pAppData = sys;
    vfs_->xOpen = &Impl::open;
    vfs_->xDelete = &Impl::remove;
    vfs_->xAccess = &Impl::access;
    vfs_->xFullPathname = &Impl::fullPathname;
    vfs_->xDlOpen = &Impl::dlOpen;
    vfs_->xDlError = &Impl::dlError;
    vfs_->xDlSym = &Impl::dlSym;
    vfs_->xDlClose = &Impl::dlClose;
    vfs_->xRandomness = &Impl::randomness;
    vfs_->xSleep = &Impl::sleep;
    vfs_->xCurrentTime = &Impl::currentTime;
    vfs_->xGetLastError = &Impl::getLastError;
    vfs_->xCurrentTimeInt64 = &Impl::currentTimeInt64;
    // Set before registering, since open() uses it unchecked as soon as SQLite can find the VFS.
    g_current = this;
    // The 0 keeps the system's VFS the default, so only connections that name kName come here. On
    // failure the cleanup is done by hand, because a constructor that throws gets no destructor
    // call.
    if (sqlite3_vfs_register(vfs_, 0) != SQLITE_OK) {
        g_current = nullptr;
        delete vfs_;
        throw std::runtime_error("cannot register the fault VFS");
    }
}

// Unregisters before freeing, so SQLite's list never holds a dead entry.
FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(vfs_);
    delete vfs_;
    g_current = nullptr;
}

// The new fault starts with its own counters at zero, so `skip` counts from this moment and not
// from earlier calls.
void FaultVfs::add(const Fault& fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back({fault});
}

void FaultVfs::readOnly(File file) {
    std::lock_guard lock(mutex_);
    readOnly_.push_back(file);
}

// A hold is not touched: a call waiting in the VFS stays there until release().
void FaultVfs::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    readOnly_.clear();
}

int FaultVfs::count(Op op) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<int>(op)];
}

int FaultVfs::injected() const {
    std::lock_guard lock(mutex_);
    return injected_;
}

// Replaces any earlier request; one hold stops one call.
void FaultVfs::hold(Op op, File file) {
    std::lock_guard lock(mutex_);
    hold_ = {true, false, op, file};
}

// Returns at once if the call has already arrived, else blocks with no time limit. The held call
// must therefore come from another thread.
void FaultVfs::waitHeld() {
    std::unique_lock lock(mutex_);
    holdChanged_.wait(lock, [this] { return hold_.waiting; });
}

// Disarming lets the held call go on. If none has arrived yet, this cancels the request.
void FaultVfs::release() {
    std::lock_guard lock(mutex_);
    hold_.armed = false;
    hold_.waiting = false;
    holdChanged_.notify_all();
}

void FaultVfs::holdIfAsked(Op op, File file) {
    std::unique_lock lock(mutex_);
    // Testing `waiting` too means that once one call is held, further matching calls pass through.
    if (!hold_.armed || hold_.waiting || hold_.op != op || (hold_.file != File::Any && hold_.file != file)) return;
    hold_.waiting = true;
    holdChanged_.notify_all();
    // Waiting gives up the mutex, so other threads' calls can still be counted and matched.
    // waitHeld() shares this condition variable, which is why each side checks its own predicate.
    holdChanged_.wait(lock, [this] { return !hold_.armed; });
}

// Tries the faults in the order they were added, and the first one that fires ends the search.
// Later faults do not see that call, so it does not use up their `skip`.
bool FaultVfs::shouldFail(Op op, File file, int& code) {
    std::lock_guard lock(mutex_);
    // Counted before matching, so failed calls and files no fault names are included.
    ++counts_[static_cast<int>(op)];
    for (Active& a : faults_) {
        if (a.fault.op != op) continue;
        if (a.fault.file != File::Any && a.fault.file != file) continue;
        // With skip = 3, `seen` is 0, 1 and 2 for the calls let through, and the fourth goes on.
        // With times = 1 that one fails, and the fifth passes because `failed` is already 1.
        if (a.seen++ < a.fault.skip) continue;
        if (a.fault.times != kForever && a.failed >= a.fault.times) continue;
        ++a.failed;
        ++injected_;
        code = a.fault.code != 0 ? a.fault.code : defaultCode(op);
        return true;
    }
    return false;
}

// Asked only when a file is opened, so readOnly() does not change files already open.
bool FaultVfs::isReadOnly(File file) const {
    std::lock_guard lock(mutex_);
    return std::any_of(readOnly_.begin(), readOnly_.end(),
                       [&](File f) { return f == File::Any || f == file; });
}

} // namespace vb::testing
