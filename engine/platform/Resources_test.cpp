/*
 * Builds small asset trees on disk and checks how Resources finds, lists, orders, refuses, caches
 * and limits what it reads. The fixture puts an "outside" folder with real files beside the root,
 * so a name that escaped would return their content and fail the test. Log::Capture records errors
 * during a call, which tells a refusal, which must be logged, from a plain miss, which must be
 * silent. Cache tests compare shared pointers, not just text, to tell a cached object from a
 * second read.
 */
#include "engine/platform/Resources.hpp"

#include "engine/core/Log.hpp"
#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;

using Listing = std::vector<std::pair<std::string, std::string>>;

// Each test gets its own folder with an asset root and a sibling folder
// outside it, for escape attempts to aim at.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp / "assets";
        outside = tmp / "outside";
        fs::create_directories(root);
        fs::create_directories(outside);
        put(outside / "secret.json", "secret");
        put(outside / "x.json", "outside x");
    }
    // Binary mode keeps the bytes as given. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    static void put(const fs::path& path, const std::string& content) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void asset(const std::string& name, const std::string& content) { put(root / name, content); }

    vb::testing::TempDir dir{"vb-resources"};
    // Refers into dir, so dir has to be declared before it.
    const fs::path& tmp = dir.path();
    fs::path root, outside;
};

TEST_F(ResourcesTest, TextFindsTheExactNameThenJsonTxtBytes) {
    struct Case {
        const char* name;
        std::vector<std::string> files; // created with content = file name
        const char* asked;
        // As content equals file name, this also tells which file was chosen; nullopt means
        // nothing was found.
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"json", {"data/12.json"}, "data/12", "data/12.json"},
        {"txt", {"t.txt"}, "t", "t.txt"},
        {"bytes", {"models/3.bytes"}, "models/3", "models/3.bytes"},
        {"json before txt", {"a.txt", "a.json", "a.bytes"}, "a", "a.json"},
        {"txt before bytes", {"a.bytes", "a.txt"}, "a", "a.txt"},
        {"exact name first", {"a.json", "a.json.txt"}, "a.json", "a.json"},
        {"exact name without extension", {"LICENSE"}, "LICENSE", "LICENSE"},
        {"spaces in names", {"topic models/3.json"}, "topic models/3", "topic models/3.json"},
        {"dots that are not ..", {"v..2.json"}, "v..2", "v..2.json"},
        {"other extensions are not text", {"icon.png"}, "icon", std::nullopt},
        {"missing", {"b.json"}, "c", std::nullopt},
        {"a folder is not a text", {"data/1.json"}, "data", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files of the row before, which could otherwise win the lookup; put() makes
        // the root again.
        fs::remove_all(root);
        for (const std::string& f : c.files)
            asset(f, f);
        Resources res(root);
        Log::Capture log;
        EXPECT_EQ(res.text(c.asked), c.read);
        // Checked for the rows without a result too: not finding a text is no error.
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
    }
}

TEST_F(ResourcesTest, TextIsReadByteForByte) {
    // The length is given because the NUL would end a plain literal: 7 bytes of JSON, 2 for the
    // line end, 1 NUL, 4 for "tail" and 1 for the last byte make 15.
    const std::string content("{\"a\":1}\r\n\0tail\xff", 15);
    asset("raw.bytes", content);
    EXPECT_EQ(Resources(root).text("raw"), content);
}

TEST_F(ResourcesTest, TextsListsTextFilesInNaturalOrder) {
    asset("topic models/10.json", "ten");
    asset("topic models/2.json", "two");
    asset("topic models/1.txt", "one");
    // Counts as 2 followed by "b", so it lands after "2" and before "7", and keeps its leading
    // zero in the listing.
    asset("topic models/02b.bytes", "two b");
    asset("topic models/spring garden.json", "garden");
    asset("topic models/spring 3.json", "spring 3");
    asset("topic models/spring 12.json", "spring 12");
    asset("topic models/7.json", "seven json");
    asset("topic models/7.txt", "seven txt");     // .json wins
    asset("topic models/cover.png", "png");       // not a text file
    asset("topic models/README", "no extension"); // not a text file
    asset("topic models/inner/5.json", "nested"); // not directly inside
    const Listing expected = {
        {"1", "one"},
        {"2", "two"},
        {"02b", "two b"},
        {"7", "seven json"},
        {"10", "ten"},
        {"spring 3", "spring 3"},
        {"spring 12", "spring 12"},
        {"spring garden", "garden"},
    };
    Resources res(root);
    EXPECT_EQ(res.texts("topic models"), expected);
    // A trailing slash on the folder must not change the names or the files found.
    EXPECT_EQ(res.texts("topic models/"), expected);
    EXPECT_TRUE(res.texts("no such folder").empty());
    EXPECT_TRUE(res.texts("topic models/1").empty()); // a file, not a folder
}

// The empty name is the root, where file names are joined without a leading slash.
TEST_F(ResourcesTest, TextsOfTheRootItself) {
    asset("b.json", "b");
    asset("a.txt", "a");
    EXPECT_EQ(Resources(root).texts(""), (Listing{{"a", "a"}, {"b", "b"}}));
}

TEST_F(ResourcesTest, NaturalOrder) {
    struct Case {
        const char* less;
        const char* more;
    };
    // "01" and "1" are equal as numbers and fall to plain order, while "1" against "02" is settled
    // by value. The row of nines does not fit 64 bits, so it fails if runs are ever converted to
    // integers.
    const Case cases[] = {
        {"2", "10"},
        {"9", "10"},
        {"a2", "a10"},
        {"a", "a1"},
        {"1", "a"},
        {"x9y", "x10"},
        {"10", "10a"},
        {"01", "1"},
        {"1", "02"},
        {"2a", "2b"},
        {"b 2", "b 10"},
        {"level 9", "level 10"},
        {"99999999999999999999", "100000000000000000000"},
        {"", "0"},
        {"A", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.less) + " < " + c.more);
        EXPECT_TRUE(Resources::naturalLess(c.less, c.more));
        // Both directions are checked, since a comparison that said yes twice would break
        // std::sort.
        EXPECT_FALSE(Resources::naturalLess(c.more, c.less));
    }
    // No name may come before itself, which std::sort also requires.
    for (const char* same : {"", "7", "a10b"})
        EXPECT_FALSE(Resources::naturalLess(same, same));
}

TEST_F(ResourcesTest, FileTriesTheExtensionsInOrder) {
    asset("icons/star.jpg", "jpg");
    asset("icons/moon.png", "png");
    asset("icons/moon.jpg", "jpg");
    Resources res(root);
    EXPECT_EQ(res.file("icons/star", {".png", ".jpg"}), root / "icons/star.jpg");
    EXPECT_EQ(res.file("icons/moon", {".png", ".jpg"}), root / "icons/moon.png");
    // The same two files as the line above with the list reversed: the caller's order decides.
    EXPECT_EQ(res.file("icons/moon", {".jpg", ".png"}), root / "icons/moon.jpg");
    EXPECT_EQ(res.file("icons/sun", {".png", ".jpg"}), std::nullopt);
    // The bare name is a folder and icons.png does not exist, so neither counts as a file.
    EXPECT_EQ(res.file("icons", {".png"}), std::nullopt);
}

TEST_F(ResourcesTest, ExistsForFilesFoldersAndTextNames) {
    asset("data/12.json", "{}");
    asset("sounds/pop.ogg", "ogg");
    Resources res(root);
    EXPECT_TRUE(res.exists("data"));
    EXPECT_TRUE(res.exists("data/12"));
    EXPECT_TRUE(res.exists("data/12.json"));
    EXPECT_TRUE(res.exists("sounds/pop.ogg"));
    // Only text extensions are tried for a bare name, so the .ogg is found under its full name
    // alone.
    EXPECT_FALSE(res.exists("sounds/pop"));
    EXPECT_FALSE(res.exists("data/13"));
}

TEST_F(ResourcesTest, RelativeRootStillWorksAfterTheWorkingFolderChanges) {
    asset("data/1.json", "one");
    const fs::path before = fs::current_path();
    // Makes "assets/" mean this test's root while the constructor runs.
    fs::current_path(tmp);
    Resources res("assets/");
    // A root kept relative would now point at outside/assets, which does not exist.
    fs::current_path(outside);
    // EXPECT rather than ASSERT, so a failure still reaches the line that restores the working
    // folder for later tests.
    EXPECT_EQ(res.text("data/1"), "one");
    fs::current_path(before);
}

// Every way out of the root is refused with an error naming the name, and
// nothing outside is read.
TEST_F(ResourcesTest, NamesCannotLeaveTheRoot) {
    asset("a/inner.json", "inner");
    fs::create_symlink(outside / "secret.json", root / "link.json");
    fs::create_symlink(outside, root / "out");
    // The counterpart of the two links above: following a link is allowed as long as the target
    // lies in the root.
    fs::create_symlink(root / "a", root / "in"); // stays inside: allowed
    struct Case {
        std::string name;
        std::string logged; // what the error must show
    };
    // "a/../inner" would stay inside, yet it is refused since no part may be "..". The NUL name
    // needs its length: 7 characters, the NUL and 5 more make 13. "link" itself is missing without
    // an error; the refusal comes when ".json" is added, so the log shows "link.json".
    const Case cases[] = {
        {"../x", "../x"},
        {"../outside/secret", "../outside/secret"},
        {"/etc/passwd", "/etc/passwd"},
        {(outside / "secret").string(), (outside / "secret").string()},
        {"a/../../x", "a/../../x"},
        {"a/../inner", "a/../inner"},
        {"..", ".."},
        {"a\\..\\..\\x", "a\\..\\..\\x"},
        {std::string("a/inner\0.json", 13), "a/inner\\0.json"},
        {"link", "link.json"}, // the name is fine, the file it finds is not
        {"link.json", "link.json"},
        {"out/secret", "out/secret"},
        {"out/x", "out/x"},
        {"out/not there", "out/not there"},
    };
    Resources res(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // Each call gets its own capture, so an error logged by an earlier call cannot count for
        // it. The quotes make the whole name match, not a part of a longer one.
        auto refused = [&](auto&& call) {
            Log::Capture log;
            call();
            return log.contains(LogLevel::Error, "'" + c.logged + "'");
        };
        EXPECT_TRUE(refused([&] { EXPECT_EQ(res.text(c.name), std::nullopt); }));
        EXPECT_TRUE(refused([&] { EXPECT_FALSE(res.exists(c.name)); }));
        EXPECT_TRUE(refused([&] { EXPECT_EQ(res.file(c.name, {".json"}), std::nullopt); }));
        // No error is asked for here: listing "link" looks for a folder of just that name, finds
        // none and stays silent.
        EXPECT_TRUE(res.texts(c.name).empty());
    }
    Log::Capture log;
    EXPECT_TRUE(res.texts("out").empty());
    EXPECT_TRUE(log.contains(LogLevel::Error, "'out'"));
    EXPECT_EQ(res.text("in/inner"), "inner");
}

TEST_F(ResourcesTest, ListingSkipsEntriesThatLeadOutside) {
    asset("data/1.json", "one");
    asset("data/3.json", "three");
    fs::create_symlink(outside / "secret.json", root / "data/2.json");
    fs::create_symlink(root / "data/3.json", root / "data/4.json");
    Resources res(root);
    Log::Capture log;
    // One refused entry does not end the listing. 4.json links to a file inside, so it appears
    // under its own name with the content of 3.json.
    EXPECT_EQ(res.texts("data"), (Listing{{"1", "one"}, {"3", "three"}, {"4", "three"}}));
    EXPECT_TRUE(log.contains(LogLevel::Error, "data/2.json"));
}

// Files resolve to paths below the real folder. Comparing them with the unresolved root would
// refuse every one of them.
TEST_F(ResourcesTest, ARootReachedThroughASymlinkIsItsOwnInside) {
    asset("data/1.json", "one");
    fs::create_symlink(root, tmp / "linked assets");
    Resources res(tmp / "linked assets");
    EXPECT_EQ(res.text("data/1"), "one");
    EXPECT_EQ(res.texts("data"), (Listing{{"1", "one"}}));
}

// The cache hands out one shared text per name, reads the disk once, and
// unloadUnused drops exactly the texts nobody else holds.
TEST_F(ResourcesTest, LoadCachesUntilNobodyHoldsTheText) {
    asset("data/1.json", "one");
    asset("data/2.txt", "two");
    Resources res(root);
    std::shared_ptr<const std::string> one = res.load("data/1");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(*one, "one");
    // Compares the pointers, so an equal text read again would fail.
    EXPECT_EQ(res.load("data/1"), one); // the same object, not a second read
    // The cache does not watch the disk; the old text stays until its entry is unloaded.
    asset("data/1.json", "changed on disk");
    EXPECT_EQ(*res.load("data/1"), "one");
    {
        // Held only inside this block, which leaves the cache as its sole holder afterwards.
        std::shared_ptr<const std::string> two = res.load("data/2");
        EXPECT_EQ(*two, "two");
        EXPECT_EQ(res.cachedCount(), 2u);
    }
    EXPECT_EQ(res.load("missing"), nullptr); // nothing cached for it
    EXPECT_EQ(res.cachedCount(), 2u);

    EXPECT_EQ(res.unloadUnused(), 1u); // data/2 is free, data/1 is held
    EXPECT_EQ(res.cachedCount(), 1u);
    EXPECT_EQ(res.load("data/1"), one);
    // Gives up the last outside pointer, so the next unload can drop the entry.
    one.reset();
    EXPECT_EQ(res.unloadUnused(), 1u);
    EXPECT_EQ(res.cachedCount(), 0u);
    EXPECT_EQ(res.unloadUnused(), 0u);
    EXPECT_EQ(*res.load("data/1"), "changed on disk"); // read again after unloading
}

// Also fixes the cache key, which is the folder plus the file name with its extension.
TEST_F(ResourcesTest, LoadAllGoesThroughTheCacheInListingOrder) {
    asset("topic models/Home/10.json", "ten");
    asset("topic models/Home/2.txt", "two");
    asset("topic models/Home/2.bytes", "two bytes"); // .txt wins, as in texts()
    asset("topic models/Home/icon.png", "png");
    Resources res(root);
    auto all = res.loadAll("topic models/Home");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, "2");
    EXPECT_EQ(*all[0].second, "two");
    EXPECT_EQ(all[1].first, "10");
    EXPECT_EQ(*all[1].second, "ten");
    EXPECT_EQ(res.cachedCount(), 2u);
    // Asking without ".json" would be another key and so another object.
    EXPECT_EQ(res.load("topic models/Home/10.json"), all[1].second);
    EXPECT_EQ(res.loadAll("topic models/Home")[0].second, all[0].second);
    EXPECT_TRUE(res.loadAll("topic models/Nothing").empty());
    // The vector's pointers count as holders, so unloading before this would drop nothing.
    all.clear();
    EXPECT_EQ(res.unloadUnused(), 2u);
}

TEST_F(ResourcesTest, LoadRefusesWhatTextRefuses) {
    fs::create_symlink(outside / "secret.json", root / "link.json");
    Resources res(root);
    Log::Capture log;
    EXPECT_EQ(res.load("../outside/secret"), nullptr);
    EXPECT_EQ(res.load("link"), nullptr);
    // One error per call: "link" is missing silently, "link.json" is refused, and the search stops
    // before ".txt" and ".bytes".
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    EXPECT_EQ(res.cachedCount(), 0u);
}

// A model file over the cap (sparse here, so the test writes nothing) is an
// error naming it, for every way of reading; the one at the cap still reads.
TEST_F(ResourcesTest, ATextOverTheCapIsRefusedUnread) {
    asset("data/huge.json", "");
    fs::resize_file(root / "data/huge.json", Resources::kMaxTextBytes + 1);
    asset("data/full.json", "");
    // Exactly at the limit, with the file above one byte over, so both sides of the comparison are
    // tested.
    fs::resize_file(root / "data/full.json", Resources::kMaxTextBytes);
    Resources res(root);
    Log::Capture log;
    EXPECT_EQ(res.text("data/huge"), std::nullopt);
    EXPECT_EQ(res.load("data/huge"), nullptr);
    const auto all = res.texts("data");
    // Has to hold before all[0] is read; the oversized file is left out and the listing goes on.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, "full");
    EXPECT_EQ(all[0].second.size(), Resources::kMaxTextBytes);
    // One each from text(), load() and texts(); the failed load leaves nothing behind in the
    // cache.
    EXPECT_EQ(log.count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "more than the 64 MB accepted"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "data/huge"));
}

} // namespace
} // namespace vb
