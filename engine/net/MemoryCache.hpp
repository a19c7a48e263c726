#pragma once
// MemoryCache: downloaded bytes kept in memory by URL for the rest of the run,
// within a byte budget; when a new entry would go beyond it, the entries used
// longest ago leave first.
//
//   MemoryCache cache(64 << 20);
//   cache.put(url, bytes);
//   if (const auto* hit = cache.find(url)) use(*hit);   // also marks it as just used
//
// Not locked: the URL cache's worker thread is its only user.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vb {

class MemoryCache {
public:
    explicit MemoryCache(std::size_t capacityBytes) : capacity_(capacityBytes) {}

    // The bytes stored under url, or null. A hit becomes the newest entry.
    const std::vector<std::uint8_t>* find(const std::string& url);
    // Stores (or replaces) the bytes of url. An entry larger than the whole
    // budget is not kept (false).
    bool put(const std::string& url, std::vector<std::uint8_t> bytes);
    void erase(const std::string& url);

    std::size_t entries() const { return index_.size(); }
    // Bytes held, URLs included.
    std::size_t bytes() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::string url;
        std::vector<std::uint8_t> bytes;
    };
    static std::size_t cost(const Entry& e) { return e.url.size() + e.bytes.size(); }

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<Entry> order_; // newest first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace vb
