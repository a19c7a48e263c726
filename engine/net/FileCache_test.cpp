/*
 * Exercises FileCache on real files inside a temporary folder, checking both what its calls return
 * and what is left on disk. Each test writes through the cache or plants something under an
 * entry's path itself, then reads back. The cases cover persistence across instances, the mapping
 * of URLs to file names, the size cap of a read, objects that are not regular files, and a writing
 * process killed part way. Failures are recognised by the text in the error string, so the wording
 * of some messages is part of what is tested.
 */
#include "engine/net/FileCache.hpp"

#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vb {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Hidden files such as ".tmp-abc123" are listed too, so an empty result means no temporary file is
// left either. The order is unspecified, and a missing folder throws.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(FileCache, EntriesSurviveANewCacheOnTheSameFolder) {
    testing::TempDir dir("vb-filecache");
    std::string error;
    // The first cache is a temporary that is gone after this statement, so the hit below can only
    // come from the disk.
    ASSERT_TRUE(FileCache(dir / "url").write("https://cdn.example.org/a.png", bytesOf("picture"), error))
        << error;
    FileCache again(dir / "url");
    auto hit = again.read("https://cdn.example.org/a.png", 1000, error);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, bytesOf("picture"));
    EXPECT_FALSE(again.read("https://cdn.example.org/b.png", 1000, error));
    EXPECT_TRUE(error.empty()) << "a missing entry is no error";
}

TEST(FileCache, NoUrlBecomesAPathOutsideTheFolder) {
    testing::TempDir dir("vb-filecache");
    FileCache cache(dir / "url");
    const std::string hostile[] = {
        "http://h/../../../../etc/passwd",
        "http://h/%2e%2e/%2e%2e/x",
        "/etc/passwd",
        "../../outside",
        std::string("http://h/a\0/../b", 16),
        "C:\\Windows\\system32",
        std::string(5000, '/'),
        "",
    };
    std::string error;
    for (const std::string& url : hostile) {
        const fs::path p = cache.entryPath(url);
        EXPECT_EQ(p.parent_path(), dir / "url") << url;
        EXPECT_EQ(p.filename().string().size(), 64u) << url;
        // With only hex digits in the name there can be no separator, dot or NUL in it, whatever
        // the URL held.
        EXPECT_EQ(p.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
        ASSERT_TRUE(cache.write(url, bytesOf("x"), error)) << error;
    }
    // Eight URLs must give exactly eight files: a smaller count would mean two URLs share a name,
    // a larger one that a write left something extra behind.
    EXPECT_EQ(namesIn(dir / "url").size(), std::size(hostile));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"url"})
        << "nothing was written beside the folder";
    // Pins one name literally, so a change of the naming scheme, after which entries already on
    // disk would no longer be found, fails here.
    EXPECT_EQ(FileCache::entryName("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(FileCache, AnOversizedEntryIsRemovedAndLeftoversOfACrashAreCleared) {
    testing::TempDir dir("vb-filecache");
    FileCache cache(dir / "url");
    std::string error;
    ASSERT_TRUE(cache.write("u", std::vector<std::uint8_t>(200, 1), error));
    // The entry holds 200 bytes and the caller accepts 100, so the read fails with a reason,
    // unlike a plain miss, and deletes the file.
    EXPECT_FALSE(cache.read("u", 100, error));
    EXPECT_NE(error.find("more than the 100"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(cache.entryPath("u")));

    // The temporary stream closes at the end of the statement, so the file exists in full before
    // the sweep looks at it.
    std::ofstream(dir / "url" / ".tmp-abc123") << "half";
    EXPECT_EQ(cache.removeLeftovers(std::chrono::seconds(3600)), 0u)
        << "a young one may be another game's write";
    // An age of zero makes even a file written a moment ago count as a leftover; the result is the
    // number removed.
    EXPECT_EQ(cache.removeLeftovers(std::chrono::seconds(0)), 1u);
    EXPECT_TRUE(namesIn(dir / "url").empty());
}

// Whatever else is found under an entry's name (put there by hand or by
// another program) is refused at once, without blocking, and removed where it
// can be; a later write stores a proper entry again.
TEST(FileCache, AnEntryThatIsNoRegularFileIsRefusedAtOnce) {
    testing::TempDir dir("vb-filecache");
    FileCache cache(dir / "url");
    // No write has run yet to create the folder, and the cases below need it to plant their
    // objects.
    fs::create_directories(dir / "url");
    std::ofstream(dir / "elsewhere") << "not the cache's";
    struct Case {
        const char* url;
        std::function<void(const fs::path&)> make;
        const char* reason;
        bool removed;
    };
    // Opening a FIFO for reading normally blocks until a writer appears, so a read that simply
    // opened the path would hang this test.
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO", true},
        {"link", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere", p); }, "symbolic link", true},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const fs::path entry = cache.entryPath(c.url);
        c.make(entry);
        std::string error;
        EXPECT_FALSE(cache.read(c.url, 100, error));
        EXPECT_NE(error.find(entry.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        std::error_code ec;
        // symlink_status looks at the link itself; following it would report on "elsewhere"
        // instead.
        EXPECT_EQ(!fs::exists(fs::symlink_status(entry, ec)), c.removed);
        if (!c.removed) continue;
        ASSERT_TRUE(cache.write(c.url, bytesOf("fresh"), error)) << error;
        EXPECT_EQ(cache.read(c.url, 100, error), bytesOf("fresh"));
    }
    // Neither removing the link nor writing the new entry may have gone through to the link's
    // target.
    std::ifstream kept(dir / "elsewhere");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not the cache's");
}

TEST(FileCache, AWriterKilledMidWayNeverLeavesAHalfEntry) {
    testing::TempDir dir("vb-filecache");
    // 16 MiB makes the write long enough for a kill to have a chance of landing inside it; the
    // three delays aim at different moments.
    const std::size_t size = std::size_t{16} << 20;
    for (int delayUs : {0, 2000, 20000}) {
        const pid_t child = ::fork();
        // A failed fork gives -1, and kill(-1, SIGKILL) below would signal every process this user
        // may signal.
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it runs neither the destructors of objects copied
        // from the parent, such as dir, nor the remaining tests.
        if (child == 0) {
            FileCache cache(dir / "url");
            std::string error;
            cache.write("https://cdn.example.org/big.png", std::vector<std::uint8_t>(size, 9), error);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delayUs));
        ::kill(child, SIGKILL);
        // Reaping the child makes sure it has ended before the folder is read. Until then its
        // process id stays reserved, so the kill cannot hit a stranger even if the child finished
        // early.
        int status = 0;
        ::waitpid(child, &status, 0);
        FileCache cache(dir / "url");
        std::string error;
        auto hit = cache.read("https://cdn.example.org/big.png", size, error);
        // Both outcomes are accepted, since timing decides whether the write was completed; only a
        // hit of another size is a failure.
        if (hit) {
            EXPECT_EQ(hit->size(), size) << "an entry is whole or absent";
        }
        // Clears the entry and any temporary file, so a hit in the next round can only come from
        // that round's child.
        cache.remove("https://cdn.example.org/big.png");
        cache.removeLeftovers(std::chrono::seconds(0));
    }
}

} // namespace
} // namespace vb
