#pragma once
// FolderLock: one game at a time on a data folder. Two games writing one
// store would each overwrite the other's progress with what they hold in
// memory, so the game takes an exclusive lock at start and a second one
// refuses to start.
//
//   std::string error;
//   auto lock = FolderLock::acquire(paths.data, error);
//   if (!lock) { std::fprintf(stderr, "voxbloom: %s\n", error.c_str()); return 1; }
//
// The lock is flock(2) on "<folder>/voxbloom.lock", held for the life of the
// FolderLock and released by the system however the process ends (a crash
// leaves no stale lock). The file holds the holder's process id, for the
// message the second game gives; it is never deleted (deleting a lock file
// races with the next game taking it).

#include <filesystem>
#include <memory>
#include <string>

namespace vb {

class FolderLock {
public:
    static constexpr const char* kFileName = "voxbloom.lock";

    // Takes the lock on `folder` (which exists). Null with `error` naming
    // the folder when another process holds it or it cannot be taken.
    static std::unique_ptr<FolderLock> acquire(const std::filesystem::path& folder, std::string& error);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    FolderLock(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    std::filesystem::path file_;
    int fd_ = -1;
};

} // namespace vb
