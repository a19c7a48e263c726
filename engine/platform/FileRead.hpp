#pragma once
// FileRead: the one way the game and its tools read a whole file from outside
// (settings, resources, cache entries, model sources). Only a regular file is
// read, and never more than a cap: a FIFO, a device (/dev/zero), a folder or a
// file larger than the cap is refused with an error naming the path, without
// blocking and without reading it.
//
//   std::string text, error;
//   FileRead::Status s = FileRead::read(path, FileRead::kSettingsBytes, text, error);
//   if (s == FileRead::Status::Missing) ...defaults...
//   else if (s != FileRead::Status::Ok) Log::error("{0}", error);   // "PATH: 3 MB is more than ..."
//
// The file is opened non-blocking (a FIFO without a writer cannot stall the
// caller) and checked with fstat on the open descriptor, so what is read is
// what was checked. A file that grows while it is read is still cut at the cap.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vb {

class FileRead {
public:
    enum class Status {
        Ok,
        Missing,  // no such file (ENOENT)
        NotAFile, // a folder, FIFO, device, socket; or a symlink when links are not followed
        TooLarge, // more than maxBytes
        Failed,   // cannot be opened or read (permissions, I/O error)
    };

    // Caps used across the game: a settings file, a model or table file.
    static constexpr std::size_t kSettingsBytes = std::size_t{1} << 20;
    static constexpr std::size_t kModelBytes = std::size_t{64} << 20;

    struct Options {
        // false: a symlink at the path itself is refused (NotAFile).
        bool followSymlinks = true;
    };

    // The whole file into out (replaced). Anything but Ok leaves out empty and
    // sets error to "PATH: reason".
    static Status read(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                       std::string& error, Options options);
    static Status read(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                       std::string& error) {
        return read(path, maxBytes, out, error, Options{});
    }
    static Status read(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                       std::string& error, Options options);
    static Status read(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                       std::string& error) {
        return read(path, maxBytes, out, error, Options{});
    }

    // A byte count for messages: "512 bytes", "64 MB" (MB = 2^20 bytes).
    static std::string describeBytes(std::uint64_t bytes);
};

} // namespace vb
