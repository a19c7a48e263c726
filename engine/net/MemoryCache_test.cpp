/*
 * Checks eviction order and byte accounting with small budgets, where an entry costs its URL
 * length plus its data.
 */
#include "engine/net/MemoryCache.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

std::vector<std::uint8_t> bytes(std::size_t n) {
    return std::vector<std::uint8_t>(n, 7);
}

TEST(MemoryCache, TheEntriesUsedLongestAgoLeaveFirstWhenTheBudgetIsFull) {
    // The budget is 33 bytes and each entry costs 11, so a fourth entry forces out exactly one.
    MemoryCache cache(3 * (1 + 10)); // three entries of a one-letter URL and 10 bytes
    cache.put("a", bytes(10));
    cache.put("b", bytes(10));
    cache.put("c", bytes(10));
    ASSERT_NE(cache.find("a"), nullptr); // a is now the newest
    cache.put("d", bytes(10));           // b goes
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    EXPECT_NE(cache.find("c"), nullptr);
    EXPECT_NE(cache.find("d"), nullptr);
    EXPECT_EQ(cache.entries(), 3u);
    EXPECT_EQ(cache.bytes(), 33u);
}

TEST(MemoryCache, ReplacingAnEntryCountsItOnceAndAnOversizedOneIsNotKept) {
    MemoryCache cache(100);
    cache.put("a", bytes(10));
    cache.put("a", bytes(20));
    EXPECT_EQ(cache.entries(), 1u);
    // One letter plus 20 bytes; the replaced entry's 11 are no longer counted.
    EXPECT_EQ(cache.bytes(), 21u);
    EXPECT_EQ(cache.find("a")->size(), 20u);
    // 3 + 100 is 103, over the budget of 100, so it is refused before any eviction starts.
    EXPECT_FALSE(cache.put("big", bytes(100)));
    EXPECT_EQ(cache.find("big"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr) << "an entry too large for the budget evicts nothing";
    cache.erase("a");
    EXPECT_EQ(cache.bytes(), 0u);
}

} // namespace
} // namespace vb
