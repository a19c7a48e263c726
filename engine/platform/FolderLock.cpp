/*
 * Takes an exclusive flock on a file inside the data folder and keeps the descriptor open in the
 * returned object, whose destructor gives the lock up. The file is opened without truncation,
 * since at that point another process may hold the lock and its id must stay readable. Only the
 * winner rewrites the content.
 */
#include "engine/platform/FolderLock.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vb {

std::unique_ptr<FolderLock> FolderLock::acquire(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path file = folder / kFileName;
    // O_NOFOLLOW: a link planted in the folder does not get another file locked and written.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = fmt::format("cannot lock the data folder {0}: cannot open {1}: {2}", folder.string(), file.string(),
                            std::strerror(errno));
        return nullptr;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before pread and close, which may overwrite errno.
        const int why = errno;
        std::string holder;
        if (why == EWOULDBLOCK) {
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            std::string pid = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
            // Drops the trailing newline: "1234\n" becomes "1234". With nothing but blanks the
            // search gives npos, and npos + 1 is 0, so the whole text goes.
            pid.erase(pid.find_last_not_of(" \n") + 1);
            // Anything but plain digits is left out of the message, which then names no process.
            if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
                holder = fmt::format(" (process {0})", pid);
        }
        ::close(fd);
        error = why == EWOULDBLOCK
                    ? fmt::format("another game{0} is already using the data folder {1}; close it first, or give "
                                  "this one its own folder with --data-dir",
                                  holder, folder.string())
                    : fmt::format("cannot lock the data folder {0} ({1}): {2}", folder.string(), file.string(),
                                  std::strerror(why));
        return nullptr;
    }
    // Ours now: say who holds it. The number only serves the message a
    // second game gives; the lock holds without it.
    const std::string pid = fmt::format("{0}\n", static_cast<long>(::getpid()));
    // Emptied first, or a shorter id would leave old digits behind: "99\n" over "12345\n" would
    // read "99\n45\n".
    const bool noted =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    static_cast<void>(noted);
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<FolderLock>(new FolderLock(file, fd));
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace vb
