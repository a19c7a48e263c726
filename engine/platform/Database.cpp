/*
 * Owns an SQLite connection and its prepared statements, and turns SQLite's result codes into
 * Error values that callers can sort by kind. A path passes checkPath() before sqlite3_open_v2()
 * sees it, and the resulting handle then serves statements, one-off SQL, transactions and
 * checkpoints. Error text and errno are read back from the connection, so they have to be fetched
 * before another call on it replaces them. The health check is built on queryText() and exec(),
 * and weighs read failures apart from damage. The WAL hook is registered with a pointer to the
 * Database object, which is why closing starts by removing it.
 */
#include "engine/platform/Database.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

// Index: errors · files · opening · statements · transactions · connection.

namespace vb {

namespace fs = std::filesystem;

namespace {

// The files SQLite keeps beside a database. "-journal" is the longest name.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};
// checkPath() takes this off the VFS's path limit, so it must grow if a longer suffix is ever
// added above.
constexpr std::size_t kLongestSuffix = 8;

// Appends with += and not /, which would add a separator: "a.db" and "-wal" give "a.db-wal".
fs::path withSuffix(fs::path p, const char* suffix) {
    p += suffix;
    return p;
}

// SQLite's reason for `rc`, with the connection's own message when it adds
// something ("no such column: key").
std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    return text;
}

// `db` may be null, as when sqlite3_open_v2() could not allocate a handle; only the generic text
// for `rc` is left then. Otherwise call this straight after the failure, while the connection
// still holds the matching errno and message.
Database::Error makeError(sqlite3* db, int rc) {
    Database::Error e;
    e.code = rc;
    e.systemErrno = db ? sqlite3_system_errno(db) : 0;
    e.message = describe(db, rc);
    return e;
}

} // namespace

// --- Errors ---

bool Database::Error::corrupt() const {
    // An extended code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Database::Error::diskFull() const {
    // SQLite reports most ENOSPC as SQLITE_FULL; growing the -shm reports an I/O error.
    return (code & 0xff) == SQLITE_FULL ||
           ((code & 0xff) == SQLITE_IOERR && (systemErrno == ENOSPC || systemErrno == EDQUOT));
}

bool Database::Error::busy() const {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

bool Database::Error::readOnly() const {
    return (code & 0xff) == SQLITE_READONLY;
}

bool Database::Error::wrongSchema() const {
    // The whole code is compared here, without the mask, so an extended code such as
    // SQLITE_ERROR_MISSING_COLLSEQ (257) does not count. A plain syntax error does, as it gives
    // the same SQLITE_ERROR.
    return code == SQLITE_ERROR;
}

Database::Error Database::errorOf(int rc) const {
    return makeError(db_, rc);
}

// --- Files ---

std::string Database::checkPath(const fs::path& file, const std::string& vfs) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    if (ec) return fmt::format("cannot make {0} absolute: {1}", file.string(), ec.message());
    // A null name asks SQLite for its default VFS.
    const sqlite3_vfs* v = sqlite3_vfs_find(vfs.empty() ? nullptr : vfs.c_str());
    if (v == nullptr) return fmt::format("no SQLite file system named \"{0}\"", vfs);
    // SQLite cannot open a name of mxPathname bytes or more, -journal included.
    const std::size_t longest = static_cast<std::size_t>(v->mxPathname) - 1 - kLongestSuffix;
    // With an mxPathname of 512 the longest path accepted is 512 - 1 - 8 = 503 bytes. The absolute
    // path is measured, since that is the one open() passes on.
    if (absolute.string().size() > longest)
        return fmt::format("the path {0} is too long ({1} bytes; the store takes at most {2})",
                           absolute.string(), absolute.string().size(), longest);

    // The empty suffix stands for the database file itself. All four names get the same checks,
    // and the first one that fails decides the message.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path p = withSuffix(absolute, suffix);
        struct stat st {};
        // lstat() does not follow links, so a dangling link is seen as a link; stat() would report
        // ENOENT and it would pass for a file not made yet.
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno == ENOENT) continue; // made when needed
            return fmt::format("cannot look at {0}: {1}", p.string(), std::strerror(errno));
        }
        if (S_ISLNK(st.st_mode)) {
            // Refills `st` with the link's target, so the type checks below judge what the link
            // leads to. A link to a regular file is accepted.
            if (::stat(p.c_str(), &st) != 0) {
                const fs::path target = fs::read_symlink(p, ec);
                return errno == ENOENT
                           ? fmt::format("{0} is a symbolic link to {1}, which does not exist", p.string(),
                                         target.string())
                           : fmt::format("cannot follow the symbolic link {0}: {1}", p.string(),
                                         std::strerror(errno));
            }
        }
        if (S_ISREG(st.st_mode)) continue;
        const char* what = S_ISDIR(st.st_mode)                          ? "a directory"
                           : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                        : "not a regular file";
        return fmt::format("{0} is {1}, not a database file", p.string(), what);
    }
    return {};
}

std::optional<fs::path> Database::setAside(const fs::path& file, std::string& error) {
    const long long stamp = static_cast<long long>(std::time(nullptr));
    fs::path aside;
    std::error_code ec;
    // Two moves within one second get the same stamp, so "-1", "-2" and so on up to "-1000" are
    // tried after the plain name. A taken name has to be skipped because rename() would silently
    // replace an earlier file kept there.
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
    // The database itself moves first: if that fails, nothing has changed and its side files are
    // still next to it.
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kSideSuffixes) {
        fs::path side = withSuffix(file, suffix);
        if (!fs::exists(side, ec)) continue;
        // The side file keeps its suffix after the new name ("x.db.corrupt-5-wal"), so SQLite
        // still finds it when the moved database is opened.
        fs::rename(side, withSuffix(aside, suffix), ec);
        // A -wal/-shm left behind would be read as part of the fresh database.
        if (ec) fs::remove(side, ec);
    }
    return aside;
}

// --- Opening ---

std::unique_ptr<Database> Database::open(const fs::path& file, const OpenOptions& options, Error& error) {
    error = {};
    if (std::string why = checkPath(file, options.vfs); !why.empty()) {
        error.code = SQLITE_CANTOPEN;
        error.message = std::move(why);
        return nullptr;
    }
    std::error_code ec;
    std::unique_ptr<Database> db(new Database());
    db->file_ = fs::absolute(file, ec);
    // SQLITE_OPEN_EXRESCODE makes a failure of the open call itself carry an extended code; the
    // call after opening would come too late for that.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(db->file_.c_str(), &db->db_, flags,
                                   options.vfs.empty() ? nullptr : options.vfs.c_str());
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The reason is read from it
        // here, before `db` goes out of scope and its destructor closes it.
        error = db->errorOf(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(db->db_, 1);
    return db;
}

std::unique_ptr<Database> Database::openInMemory(Error& error) {
    error = {};
    // There is no path to check, and file_ stays empty for such a database.
    std::unique_ptr<Database> db(new Database());
    const int rc = sqlite3_open_v2(":memory:", &db->db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = db->errorOf(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(db->db_, 1);
    return db;
}

Database::~Database() {
    close();
}

void Database::close() {
    if (!db_) return;
    // The hook holds a pointer to this object. A connection kept alive by an unfinalized statement
    // would outlast the object and could still call it.
    sqlite3_wal_hook(db_, nullptr, nullptr);
    // _v2: a statement still alive (a caller's bug) keeps the connection until
    // it is finalized rather than leaking it.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

// --- Statements ---

Database::Statement::~Statement() {
    // Finalizing null does nothing, so empty and moved-from statements need no check.
    sqlite3_finalize(stmt_);
}

Database::Statement::Statement(Statement&& other) noexcept
    : stmt_(other.stmt_), failedCode_(other.failedCode_) {
    // Exactly one object may own the handle; leaving it here too would finalize it twice.
    other.stmt_ = nullptr;
    other.failedCode_ = 0;
}

Database::Statement& Database::Statement::operator=(Statement&& other) noexcept {
    // Without this test, assigning a statement to itself would finalize the very handle it goes on
    // using.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        failedCode_ = other.failedCode_;
        other.stmt_ = nullptr;
        other.failedCode_ = 0;
    }
    return *this;
}

// An empty view may have a null data pointer, which SQLite would bind as NULL. Passing "" keeps it
// an empty string, which `key = ?1` can still match.
void Database::Statement::bindText(int index, std::string_view text) {
    // SQLITE_STATIC: the statement is reset before `text` goes away.
    sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void Database::Statement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Database::Statement::bindDouble(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
}

Database::Step Database::Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::Row;
    if (rc == SQLITE_DONE) return Step::Done;
    // Kept until reset(), so failed() and error() can be asked after the step has returned.
    failedCode_ = rc;
    return Step::Failed;
}

Database::Error Database::Statement::error() const {
    if (failedCode_ == 0) return {};
    // Only the code is stored; errno and message come from the connection as it is now. Ask before
    // running anything else on that connection.
    return makeError(sqlite3_db_handle(stmt_), failedCode_);
}

Database::Type Database::Statement::columnType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Float;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

std::int64_t Database::Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Database::Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Database::Statement::columnText(int column) const {
    // Blobs read as blobs, so that no text conversion touches their bytes.
    const bool blob = sqlite3_column_type(stmt_, column) == SQLITE_BLOB;
    // The type is read before this call, because a conversion to text leaves the reported type
    // undefined.
    const void* p = blob ? sqlite3_column_blob(stmt_, column)
                         : static_cast<const void*>(sqlite3_column_text(stmt_, column));
    // The size is asked for after the pointer, so that it counts the converted bytes: an integer
    // 42 becomes "42" with size 2. A NULL column and an empty blob both give a null pointer, and
    // so an empty string.
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    return p ? std::string(static_cast<const char*>(p), n) : std::string();
}

void Database::Statement::reset() {
    // The return value only repeats the failure of the last step, which step() has already
    // recorded, so it is dropped.
    sqlite3_reset(stmt_);
    // sqlite3_reset() keeps the bindings, which after bindText() point into the caller's memory.
    // Clearing them stops a later step from reading text that is gone.
    sqlite3_clear_bindings(stmt_);
    failedCode_ = 0;
}

Database::Statement Database::prepare(std::string_view sql, Error& error) {
    error = {};
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because a view need not end in a NUL. Only the first statement in `sql`
    // is compiled. Text that is empty or just a comment compiles to nothing without an error, so
    // the result can be empty while `error` is not set.
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = errorOf(rc);
        sqlite3_finalize(stmt);
        return Statement();
    }
    return Statement(stmt);
}

bool Database::exec(const char* sql, Error& error) {
    error = {};
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    error = errorOf(rc);
    return false;
}

std::optional<std::string> Database::queryText(const char* sql, Error& error) {
    error = {};
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        error = errorOf(rc);
        return std::nullopt;
    }
    std::string first;
    bool haveFirst = false;
    // Steps to the end although only the first row is kept, so that a failure in a later row still
    // fails the query.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!haveFirst) {
            // A NULL value gives "" just as a query without rows does; callers cannot tell the two
            // apart.
            const unsigned char* p = sqlite3_column_text(stmt, 0);
            first.assign(p ? reinterpret_cast<const char*>(p) : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            haveFirst = true;
        }
    }
    if (rc != SQLITE_DONE) {
        // Read before the statement is finalized, while the connection still describes the failed
        // step.
        error = errorOf(rc);
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        error = errorOf(rc);
        return std::nullopt;
    }
    return first;
}

namespace {

// The problems quick_check reported, one per line, or nullopt with `error`
// set when one of them is a read that failed with an error other than
// damage ("unable to get the page. error code=266": an I/O error).
std::optional<std::vector<std::string>> checkFindings(sqlite3* db, const std::string& report,
                                                      Database::Error& error) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `start` moves past each newline, so "a\nb" gives lines at 0 and 2 and ends with start at 4.
    // A trailing newline yields one empty line, which is skipped below.
    while (start <= report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        start = end + 1;
        // Lines starting with "***" are headings, such as "*** in database main ***", and not
        // problems.
        if (line.empty() || line.rfind("***", 0) == 0) continue;
        if (const std::size_t at = line.find("error code="); at != std::string::npos) {
            int rc = 0;
            // 11 is the length of "error code=". If no number follows, rc stays 0 and the line
            // counts as an ordinary finding.
            std::from_chars(line.data() + at + 11, line.data() + line.size(), rc);
            const int primary = rc & 0xff;
            // Code 266 has the primary code 10, SQLITE_IOERR, so the check ends without a verdict.
            // Code 267 has 11, SQLITE_CORRUPT, and stays a finding.
            if (rc != 0 && primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) {
                error = makeError(db, rc);
                error.message = fmt::format("{} (while checking the file)", sqlite3_errstr(rc));
                return std::nullopt;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A problem that is only "this page could not be read", without the reason.
bool isUnreadPage(const std::string& line) {
    // Depends on SQLite's own wording. A line that matches neither text is taken as damage without
    // the extra scan in quickCheck().
    return line.find("failed to get page") != std::string::npos ||
           line.find("Failed to read ptrmap") != std::string::npos;
}

} // namespace

std::optional<bool> Database::quickCheck(std::string& problems, Error& error) {
    problems.clear();
    std::optional<std::vector<std::string>> findings;
    // A read that fails while checking shows up as a problem in the check's
    // text, not as an error. A second check tells a read that failed once
    // (the second finds nothing) from what is really there.
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<std::string> report = queryText("PRAGMA quick_check", error);
        if (!report) return std::nullopt;
        if (*report == "ok") return true;
        // Replaces the first pass's findings, so only what the second pass saw is judged. An "ok"
        // in either pass means sound, and a non-damage read error named in either pass ends the
        // check undecided.
        findings = checkFindings(db_, *report, error);
        if (!findings) return std::nullopt;
    }
    // A page that twice could not be read, for a reason the check does not
    // give: reading every page tells an I/O error from damage.
    if (std::any_of(findings->begin(), findings->end(), isUnreadPage)) {
        // A separate Error, so that the caller's stays empty when the scan succeeds or confirms
        // damage; both lead to the verdict false below. The scan needs an SQLite built with
        // dbstat: without it the query fails with SQLITE_ERROR, and the check ends undecided.
        Error scan;
        if (!exec("SELECT count(*) FROM dbstat", scan) && !scan.corrupt()) {
            error = scan;
            error.message += " (while checking the file)";
            return std::nullopt;
        }
    }
    // quick_check can report thousands of problems: one line is enough.
    problems = findings->empty() ? std::string("problems without a description") : findings->front();
    // Three findings read as the first one followed by "(and 2 more problems)". The list can be
    // empty when the report held only headings.
    if (findings->size() > 1) problems += fmt::format(" (and {} more problems)", findings->size() - 1);
    return false;
}

// --- Transactions ---

Database::Transaction::Transaction(Database& db, Error& error) : db_(db) {
    // Stays false when BEGIN fails, and the destructor then does nothing. That matters inside
    // another transaction, where BEGIN fails and a ROLLBACK would undo the outer one.
    open_ = db_.exec("BEGIN IMMEDIATE", error);
}

Database::Transaction::~Transaction() {
    // After a full disk or an I/O error SQLite has rolled back already; a
    // ROLLBACK then would only fail with "no transaction is active".
    if (open_ && !sqlite3_get_autocommit(db_.db_)) {
        Error ignored;
        db_.exec("ROLLBACK", ignored);
    }
}

bool Database::Transaction::commit(Error& error) {
    // Reached when BEGIN failed, and also by a second commit() after a successful one.
    if (!open_) {
        error.code = SQLITE_MISUSE;
        error.message = "no transaction to commit";
        return false;
    }
    // After a failed COMMIT open_ stays true, so the caller can try again, for example when the
    // database was busy; otherwise the destructor rolls back whatever is still active.
    if (db_.exec("COMMIT", error)) {
        open_ = false;
        return true;
    }
    return false;
}

// --- Connection ---

bool Database::readOnly() const {
    // SQLite answers 1 for read-only, 0 for writable and -1 for a database name it does not know.
    return sqlite3_db_readonly(db_, "main") == 1;
}

void Database::setBusyTimeout(int ms) {
    // A connection has one busy handler, and the timeout is itself such a handler: this call and
    // setBusyHandler() replace each other, and the last one wins.
    sqlite3_busy_timeout(db_, ms);
}

void Database::setBusyHandler(int (*handler)(void*, int), void* context) {
    sqlite3_busy_handler(db_, handler, context);
}

void Database::setWalHook(void (*hook)(void*, int), void* context) {
    // Stored before the hook is registered, because the lambda below reads both fields on each
    // call. `context` must stay valid until the hook is removed or the database closed.
    walHook_ = hook;
    walHookContext_ = context;
    if (!hook) {
        sqlite3_wal_hook(db_, nullptr, nullptr);
        return;
    }
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int pages) -> int {
            auto* d = static_cast<Database*>(self);
            d->walHook_(d->walHookContext_, pages);
            // The commit has already happened by now; another value would make SQLite report an
            // error for the statement that committed.
            return SQLITE_OK;
        },
        this);
}

void Database::setCheckpointOnClose(bool on) {
    // The option is a negative one, NO_CKPT_ON_CLOSE, hence 0 for on and 1 for off.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

Database::Checkpoint Database::checkpoint(Error& error) {
    error = {};
    Checkpoint c;
    // The null name covers attached databases too. Both counters are -1 when the database is not
    // in WAL mode. Fewer frames copied than present is no error: with 10 and 7, a reader may still
    // need the older pages that the last 3 would overwrite.
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &c.walFrames, &c.copied);
    if (rc != SQLITE_OK) error = errorOf(rc);
    return c;
}

} // namespace vb
