/*
 * Checks which folders Paths computes from the environment or from a given data folder, and how
 * ensureWritable() creates them or reports a failure. Tests change variables through the fixture's
 * EnvGuard, which puts them back when the fixture is destroyed, so no test sees another's
 * environment. Paths such as /srv/xdg or /home/player need not exist, because computing them
 * touches nothing on disk; tests that create folders work below the fixture's temporary folder.
 * The table tests put the row's name in a SCOPED_TRACE, so a failure tells which row broke.
 */
#include "engine/platform/Paths.hpp"
#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace vb {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back after.
class EnvGuard {
public:
    // A variable that did not exist before is removed again, not set to an empty string, so unset
    // and empty stay two different states.
    ~EnvGuard() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Null unsets the variable. Only the first call for a name records the old value: the XDG test
    // sets the same variable five times, and recording each time would make the destructor restore
    // a test value.
    void set(const std::string& name, const char* value) {
        if (!saved_.count(name)) {
            // The text is copied into a std::string at once, since the setenv or unsetenv below
            // may invalidate the pointer getenv returned.
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // Value of each touched variable before its first set(); nullopt means it was unset.
    std::map<std::string, std::optional<std::string>> saved_;
};

class PathsTest : public ::testing::Test {
protected:
    vb::testing::TempDir dir{"vb-paths"};
    // Refers into dir, so dir has to be declared before it.
    const fs::path& tmp = dir.path();
    EnvGuard env;
};

TEST_F(PathsTest, FollowsXdgVariablesAndIgnoresInvalidOnes) {
    struct Case {
        const char* name;
        const char* value; // nullptr: unset
        bool used;         // false: the folder falls back to the home default
    };
    const Case cases[] = {
        {"absolute", "/srv/xdg", true},      {"unset", nullptr, false},        {"empty", "", false},
        {"relative", "relative/xdg", false}, {"dot relative", "./xdg", false},
    };
    // A fixed home makes the fallback folders the same for whoever runs the tests.
    env.set("HOME", "/home/player");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("XDG_DATA_HOME", c.value);
        env.set("XDG_CONFIG_HOME", c.value);
        env.set("XDG_CACHE_HOME", c.value);
        Paths p = Paths::fromEnvironment(std::nullopt);
        if (c.used) {
            EXPECT_EQ(p.data, fs::path(c.value) / "voxbloom");
            EXPECT_EQ(p.config, fs::path(c.value) / "voxbloom");
            EXPECT_EQ(p.cache, fs::path(c.value) / "voxbloom");
        } else {
            EXPECT_EQ(p.data, fs::path("/home/player/.local/share/voxbloom"));
            EXPECT_EQ(p.config, fs::path("/home/player/.config/voxbloom"));
            EXPECT_EQ(p.cache, fs::path("/home/player/.cache/voxbloom"));
        }
    }
}

// Config alone gets a variable, so a base folder shared by mistake would show up as data or cache
// moving along with it.
TEST_F(PathsTest, EachVariableMovesOnlyItsOwnFolder) {
    env.set("HOME", "/home/player");
    env.set("XDG_DATA_HOME", nullptr);
    env.set("XDG_CONFIG_HOME", "/etc/xdg-user");
    env.set("XDG_CACHE_HOME", nullptr);
    Paths p = Paths::fromEnvironment(std::nullopt);
    EXPECT_EQ(p.data, fs::path("/home/player/.local/share/voxbloom"));
    EXPECT_EQ(p.config, fs::path("/etc/xdg-user/voxbloom"));
    EXPECT_EQ(p.cache, fs::path("/home/player/.cache/voxbloom"));
}

TEST_F(PathsTest, WithoutHomeTheUserDatabaseGivesTheHomeFolder) {
    // The expected home is looked up for the account running the test, so no user name is built
    // in.
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    // The cast lets the list deduce one element type; a bare nullptr next to string literals would
    // not compile.
    for (const char* home : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
        SCOPED_TRACE(home ? home : "unset");
        env.set("HOME", home);
        EXPECT_EQ(Paths::fromEnvironment(std::nullopt).data,
                  fs::path(user->pw_dir) / ".local/share/voxbloom");
    }
}

// All three variables hold absolute paths that would be used without a data folder, so the test
// proves which side wins.
TEST_F(PathsTest, DataDirMovesAllFoldersWhateverTheEnvironmentSays) {
    env.set("XDG_DATA_HOME", "/srv/data");
    env.set("XDG_CONFIG_HOME", "/srv/config");
    env.set("XDG_CACHE_HOME", "/srv/cache");
    Paths p = Paths::fromEnvironment(tmp / "run");
    // The given folder is taken as it is, with no "voxbloom" part added.
    EXPECT_EQ(p.data, tmp / "run");
    EXPECT_EQ(p.config, tmp / "run" / "config");
    EXPECT_EQ(p.cache, tmp / "run" / "cache");
}

// The pictures go to the session's pictures folder only when it is an
// absolute path, and never anywhere but the data folder with --data-dir.
TEST_F(PathsTest, PicturesFollowThePicturesFolderUnlessTheDataDirIsGiven) {
    struct Case {
        const char* name;
        const char* value; // XDG_PICTURES_DIR; nullptr: unset
        bool dataDir;
        fs::path expect; // relative: under the data folder
    };
    const Case cases[] = {
        {"absolute", "/home/player/Pictures", false, "/home/player/Pictures/Voxbloom"},
        {"unset", nullptr, false, "pictures"},
        {"empty", "", false, "pictures"},
        {"relative", "Pictures", false, "pictures"},
        {"data dir wins", "/home/player/Pictures", true, "pictures"},
    };
    env.set("HOME", "/home/player");
    env.set("XDG_DATA_HOME", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("XDG_PICTURES_DIR", c.value);
        const Paths p = Paths::fromEnvironment(c.dataDir ? std::optional<fs::path>(tmp / "run") : std::nullopt);
        // The "unset" row expects "pictures", which becomes
        // /home/player/.local/share/voxbloom/pictures; the last row expects the same word below
        // tmp/run.
        const fs::path expect = c.expect.is_absolute() ? c.expect : p.data / c.expect;
        // The field itself is filled in even for the fallback rows, so it and picturesFolder()
        // must agree.
        EXPECT_EQ(p.pictures, expect);
        EXPECT_EQ(p.picturesFolder(), expect);
    }
    // Leaving the field empty takes the other branch of picturesFolder(), which fromEnvironment()
    // does not reach in the rows above.
    const Paths bare{.data = tmp / "d", .config = tmp / "c", .cache = tmp / "k"};
    EXPECT_EQ(bare.picturesFolder(), tmp / "d" / "pictures") << "no pictures folder given: the data folder's";
}

TEST_F(PathsTest, RelativeDataDirIsAnchoredToTheCurrentFolder) {
    Paths p = Paths::fromEnvironment(fs::path("runs/a"));
    EXPECT_TRUE(p.data.is_absolute());
    EXPECT_EQ(p.data, (fs::current_path() / "runs" / "a").lexically_normal());
    EXPECT_EQ(p.cache, p.data / "cache");
}

TEST_F(PathsTest, EnsureWritableCreatesTheFoldersAndLeavesNoProbeBehind) {
    // Neither "deep" nor "run" exists yet, so missing parents have to be created too.
    Paths p = Paths::fromEnvironment(tmp / "deep" / "run");
    std::string error;
    ASSERT_TRUE(p.ensureWritable(error)) << error;
    EXPECT_TRUE(error.empty());
    for (const fs::path& folder : {p.data, p.config, p.cache})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    // Only the two sub-folders remain in data: the probe file is gone.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(p.data)) {
        EXPECT_TRUE(e.is_directory()) << e.path();
        ++entries;
    }
    // These are config and cache, which lie inside data when a data folder is given.
    EXPECT_EQ(entries, 2u);
    // A second start-up finds everything in place.
    EXPECT_TRUE(p.ensureWritable(error)) << error;
}

TEST_F(PathsTest, EnsureWritableNamesTheFolderThatCannotBeMade) {
    // A plain file where a folder must go, at the folder itself or above it.
    std::ofstream(tmp / "blocker") << "x";
    struct Case {
        const char* name;
        Paths paths;
        fs::path named;
    };
    // Each row has one folder that cannot be made while the others can, so the message has one
    // right folder to name. A file in the way stops even a privileged user, which permission bits
    // would not.
    const fs::path ok = tmp / "ok";
    const Case cases[] = {
        {"data is a file", Paths{tmp / "blocker", ok / "config", ok / "cache"}, tmp / "blocker"},
        {"config under a file", Paths{ok, tmp / "blocker" / "config", ok / "cache"},
         tmp / "blocker" / "config"},
        {"cache under a file", Paths{ok, ok / "config", tmp / "blocker" / "c"}, tmp / "blocker" / "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string per row, so a message left from the row before cannot satisfy the search
        // below.
        std::string error;
        EXPECT_FALSE(c.paths.ensureWritable(error));
        EXPECT_NE(error.find(c.named.string()), std::string::npos) << error;
    }
}

} // namespace
} // namespace vb
