/*
 * Checks the cache's sharing, failure memory and clearing through one local cache, so the open
 * counts start at zero whatever the rest of the process has opened.
 */
#include "engine/render/FontCache.hpp"

#include "engine/core/Log.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(FontCache, EachFileAndSizeIsOpenedOnceAndAMissingFileLogsOnce) {
    FontCache cache;
    struct Step {
        const char* what;
        std::filesystem::path file;
        int size;
        bool found;
        int opensAfter;
    } steps[] = {
        {"first use", FontCache::systemBold(), 24, true, 1},
        {"the same again", FontCache::systemBold(), 24, true, 1},
        {"another size", FontCache::systemBold(), 40, true, 2},
        {"another file", FontCache::systemRegular(), 24, true, 3},
        {"a missing file", "/nonexistent/font.ttf", 24, false, 3},
        {"it again, at another size", "/nonexistent/font.ttf", 30, false, 3},
    };
    Log::Capture log;
    TTF_Font* first = nullptr;
    for (const Step& s : steps) {
        TTF_Font* f = cache.open(s.file, s.size);
        EXPECT_EQ(f != nullptr, s.found) << s.what;
        EXPECT_EQ(cache.opens(), s.opensAfter) << s.what;
        // Keeps the pointer of the first step, the bold font at 24, for the identity check after
        // the other sizes and files have been opened.
        if (!first) first = f;
    }
    EXPECT_EQ(cache.open(FontCache::systemBold(), 24), first) << "the very font, kept open";
    // Two steps ask for the missing file, but the second stops at the remembered failure and logs
    // nothing.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent/font.ttf"));

    cache.clear();
    EXPECT_NE(cache.open(FontCache::systemBold(), 24), nullptr) << "opened again after a clear";
    // Three opens came before the clear, which does not reset the counter, so reopening one font
    // makes four.
    EXPECT_EQ(cache.opens(), 4);
}

} // namespace
} // namespace vb
