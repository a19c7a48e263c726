/*
 * Reads a regular file whole into a string or a byte vector, up to a cap. Both public overloads
 * hand over to one template, which opens the path, checks type and size on the open descriptor,
 * then reads until the file ends or one byte past the cap has arrived. Each refusal sets the error
 * text and leaves the output empty.
 */
#include "engine/platform/FileRead.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// Buffer needs clear, resize, size and a data() that read(2) can fill; std::string and a vector of
// bytes both have them.
template <class Buffer>
FileRead::Status readInto(const std::filesystem::path& path, std::size_t maxBytes, Buffer& out, std::string& error,
                          FileRead::Options options) {
    out.clear();
    error.clear();
    const std::string name = path.string();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!options.followSymlinks) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // Kept at once, because formatting the message may change errno.
        const int e = errno;
        if (e == ENOENT) {
            error = fmt::format("{}: no such file", name);
            return FileRead::Status::Missing;
        }
        // When links are followed, ELOOP means a chain of links that does not end, so it is
        // reported as Failed further down.
        if (e == ELOOP && !options.followSymlinks) {
            error = fmt::format("{}: is a symbolic link, not a file", name);
            return FileRead::Status::NotAFile;
        }
        // On Linux a folder opens read-only without an error and is caught by the S_ISREG test
        // instead.
        if (e == EISDIR) {
            error = fmt::format("{}: is a folder, not a file", name);
            return FileRead::Status::NotAFile;
        }
        error = fmt::format("{}: cannot be opened: {}", name, std::strerror(e));
        return FileRead::Status::Failed;
    }
    // Closes the descriptor on every return from here on, the refusals included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = fmt::format("{}: cannot be read: {}", name, std::strerror(errno));
        return FileRead::Status::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = fmt::format("{}: is {}, not a file", name, kindOf(st.st_mode));
        return FileRead::Status::NotAFile;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Refused on the size alone, before memory is taken for the content.
    if (size > maxBytes) {
        error = fmt::format("{}: {} is more than the {} accepted", name, FileRead::describeBytes(size),
                            FileRead::describeBytes(maxBytes));
        return FileRead::Status::TooLarge;
    }
    // A regular file never blocks; the flag only mattered for the open.
    out.resize(static_cast<std::size_t>(size));
    // SIZE_MAX has no successor: adding one would wrap to 0, so that cap stays as it is.
    const std::size_t past = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes; // one byte over tells it grew
    std::size_t got = 0;
    while (true) {
        // A full buffer does not prove the end of the file; only a read that returns 0 does. With
        // 10 bytes and a cap of 10, the buffer grows to 11 and the next read returns 0. Had the
        // file grown, that read would bring got to 11, which is over the cap.
        if (got == out.size()) {
            // At the size fstat gave: a file that grew since is read on, up to the cap.
            if (got > maxBytes) break;
            // Doubles, or adds 4096 when that is more, so a file whose reported size is 0 still
            // gets room.
            out.resize(std::min<std::size_t>(past, std::max<std::size_t>(got * 2, got + 4096)));
        }
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r < 0) {
            error = fmt::format("{}: cannot be read: {}", name, std::strerror(errno));
            out.clear();
            return FileRead::Status::Failed;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    if (got > maxBytes) {
        error = fmt::format("{}: grew past the {} accepted while it was read", name, FileRead::describeBytes(maxBytes));
        out.clear();
        return FileRead::Status::TooLarge;
    }
    // Cuts off the spare room, and the unread tail if the file shrank after fstat.
    out.resize(got);
    return FileRead::Status::Ok;
}

} // namespace

FileRead::Status FileRead::read(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                                std::string& error, Options options) {
    return readInto(path, maxBytes, out, error, options);
}

FileRead::Status FileRead::read(const std::filesystem::path& path, std::size_t maxBytes,
                                std::vector<std::uint8_t>& out, std::string& error, Options options) {
    return readInto(path, maxBytes, out, error, options);
}

std::string FileRead::describeBytes(std::uint64_t bytes) {
    // Whole multiples print without a decimal: 1048576 gives "1 MB", while 1572864 gives "1.5 MB"
    // and 1048575 stays "1048575 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return fmt::format("{} MB", bytes / kMiB);
    if (bytes >= kMiB) return fmt::format("{:.1f} MB", static_cast<double>(bytes) / static_cast<double>(kMiB));
    return fmt::format("{} bytes", bytes);
}

} // namespace vb
