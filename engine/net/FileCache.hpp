#pragma once
// FileCache: downloaded bytes kept on disk by URL, so that what was fetched
// once is there after a restart and offline.
//
//   FileCache cache(Paths::current().cache / "url");
//   std::string error;
//   cache.write(url, bytes, error);
//   std::optional<std::vector<std::uint8_t>> hit = cache.read(url, maxBytes, error);
//
// Layout. One file per URL, directly in the folder, named by the SHA-256 of
// the URL in 64 lower-case hex digits. The URL never becomes part of a path,
// so no address, however it is written, can name a file outside the folder.
//
// Crash safety. An entry is written to a temporary file (".tmp-" + random
// letters) in the same folder, flushed to the disk and then renamed over its
// name. A crash leaves either the old entry, the new one or a stray temporary
// file, never a half-written entry under a URL's name; removeLeftovers() clears
// the strays of earlier runs.
//
// Not locked: the URL cache's worker thread is its only user. Two game
// processes may share the folder: renames keep each entry whole.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class FileCache {
public:
    // The folder is made on the first write.
    explicit FileCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The entry's file name: the SHA-256 of the URL in hex.
    static std::string entryName(std::string_view url);
    std::filesystem::path entryPath(std::string_view url) const { return folder_ / entryName(url); }

    // The stored bytes of url; nullopt when there is no entry. An entry larger
    // than maxBytes, or one that cannot be read, is removed and reported in
    // error (nullopt too).
    std::optional<std::vector<std::uint8_t>> read(std::string_view url, std::size_t maxBytes,
                                                  std::string& error);
    // Stores the bytes of url in place of any older entry. False with a reason
    // (the folder cannot be made, the disk is full...); the old entry, if any,
    // is then unchanged.
    bool write(std::string_view url, std::span<const std::uint8_t> bytes, std::string& error);
    void remove(std::string_view url);

    // Deletes temporary files older than `age` (a younger one may be another
    // game process's write in progress); returns how many went.
    std::size_t removeLeftovers(std::chrono::seconds age);

    const std::filesystem::path& folder() const { return folder_; }

    static constexpr std::string_view kTempPrefix = ".tmp-";

private:
    std::filesystem::path folder_;
};

} // namespace vb
