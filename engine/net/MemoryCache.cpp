/*
 * Keeps a list ordered by use and an index of iterators into it; every change must update the
 * list, the index and the byte count together.
 */
#include "engine/net/MemoryCache.hpp"

#include <utility>

namespace vb {

const std::vector<std::uint8_t>* MemoryCache::find(const std::string& url) {
    auto it = index_.find(url);
    if (it == index_.end()) return nullptr;
    // Splicing moves the node without copying it, so the iterator in the index stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->bytes;
}

bool MemoryCache::put(const std::string& url, std::vector<std::uint8_t> bytes) {
    // The old entry goes first, so its bytes are not counted twice; it is gone even if the new one
    // is then refused.
    erase(url);
    Entry entry{url, std::move(bytes)};
    const std::size_t size = cost(entry);
    if (size > capacity_) return false;
    while (bytes_ + size > capacity_ && !order_.empty()) {
        bytes_ -= cost(order_.back());
        // The index entry must go while the list node still holds the URL.
        index_.erase(order_.back().url);
        order_.pop_back();
    }
    order_.push_front(std::move(entry));
    index_[url] = order_.begin();
    bytes_ += size;
    return true;
}

void MemoryCache::erase(const std::string& url) {
    auto it = index_.find(url);
    if (it == index_.end()) return;
    bytes_ -= cost(*it->second);
    order_.erase(it->second);
    index_.erase(it);
}

} // namespace vb
