/*
 * Checks that a folder lock excludes a second holder, can be taken again after release, and
 * explains a failure. Both tests run in one process and look at the returned pointer and the error
 * text.
 */
#include "engine/platform/FolderLock.hpp"

#include "engine/testing/TempDir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace vb {
namespace {

namespace fs = std::filesystem;

// Three attempts on one folder: taken, refused while the first is alive, then taken again.
TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    testing::TempDir dir("vb-lock");
    std::string error;
    auto first = FolderLock::acquire(dir.path(), error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->file(), dir / "voxbloom.lock");

    // flock belongs to the open file, so a second open in this very process
    // is refused as another game's would be.
    auto second = FolderLock::acquire(dir.path(), error);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("another game"), std::string::npos) << error;
    EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;
    // The holder is this process, so its own id must come back out of the lock file.
    EXPECT_NE(error.find(fmt::format("process {}", ::getpid())), std::string::npos) << error;

    // Destroying the lock closes its descriptor, which frees the folder for the third attempt.
    first.reset();
    auto third = FolderLock::acquire(dir.path(), error);
    EXPECT_NE(third, nullptr) << error;
}

TEST(FolderLock, ALockThatCannotBeTakenNamesTheFolder) {
    testing::TempDir dir("vb-lock");
    struct Case {
        const char* name;
        fs::path folder;
        const char* reason;
    };
    // Only "linked" is created; "missing" stays absent so that the open itself fails.
    fs::create_directories(dir / "linked");
    // The link points at nothing, so an open that followed it would create "elsewhere"; the last
    // check relies on that.
    fs::create_symlink(dir / "elsewhere", dir / "linked" / "voxbloom.lock");
    const Case cases[] = {
        {"no such folder", dir / "missing", "No such file or directory"},
        {"the lock file is a symbolic link", dir / "linked", "symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(FolderLock::acquire(c.folder, error), nullptr);
        EXPECT_NE(error.find(c.folder.string()), std::string::npos) << error;
        // The reasons are fragments of the system's own error texts for ENOENT and ELOOP.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere")); // the link's target was not created
}

} // namespace
} // namespace vb
