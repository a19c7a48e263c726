#include "engine/net/FileCache.hpp"

#include "engine/platform/FileRead.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vb {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

std::string FileCache::entryName(std::string_view url) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        // Only a broken libcrypto gets here; a fixed name keeps the path inside the folder.
        return std::string(64, '0');
    }
    std::string hex;
    hex.reserve(64);
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::optional<std::vector<std::uint8_t>> FileCache::read(std::string_view url, std::size_t maxBytes,
                                                         std::string& error) {
    // Not through a link, and only a regular file: a FIFO or a device put in
    // the folder is refused at once instead of blocking the worker.
    std::vector<std::uint8_t> bytes;
    std::string why;
    switch (FileRead::read(entryPath(url), maxBytes, bytes, why, {.followSymlinks = false})) {
    case FileRead::Status::Ok:
        return bytes;
    case FileRead::Status::Missing:
        return std::nullopt;
    default:
        error = "cache entry " + why;
        remove(url);
        return std::nullopt;
    }
}

bool FileCache::write(std::string_view url, std::span<const std::uint8_t> bytes, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        error = fmt::format("cannot make the cache folder {}: {}", folder_.string(), ec.message());
        return false;
    }
    std::string temp = (folder_ / (std::string(kTempPrefix) + "XXXXXX")).string();
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0) {
        error =
            fmt::format("cannot write in the cache folder {}: {}", folder_.string(), std::strerror(errno));
        return false;
    }
    // On disk before the rename, so that even a power cut cannot leave an
    // empty file under the entry's name.
    const bool ok = writeAll(f.fd, bytes.data(), bytes.size()) && ::fsync(f.fd) == 0;
    const int writeErrno = errno;
    const int closed = ::close(f.fd);
    f.fd = -1;
    if (!ok || closed != 0) {
        error = fmt::format("cannot write the cache entry for {}: {}", folder_.string(),
                            std::strerror(ok ? errno : writeErrno));
        ::unlink(temp.c_str());
        return false;
    }
    const fs::path path = entryPath(url);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = fmt::format("cannot store the cache entry {}: {}", path.string(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void FileCache::remove(std::string_view url) {
    ::unlink(entryPath(url).c_str());
}

std::size_t FileCache::removeLeftovers(std::chrono::seconds age) {
    std::error_code ec;
    std::size_t removed = 0;
    const auto cutoff = fs::file_time_type::clock::now() - age;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kTempPrefix, 0) != 0) continue;
        std::error_code e;
        if (!it->is_regular_file(e) || e) continue;
        const auto written = it->last_write_time(e);
        if (e || written > cutoff) continue;
        if (fs::remove(it->path(), e) && !e) ++removed;
    }
    return removed;
}

} // namespace vb
