/*
 * Checks the file reader against real files, a folder, a FIFO, a device and a symbolic link, then
 * the wording of byte counts. One table drives both overloads of read, so the string and the byte
 * vector must give the same status and content for each case.
 */
#include "engine/platform/FileRead.hpp"

#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vb {
namespace {

namespace fs = std::filesystem;
using Status = FileRead::Status;

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// test reads the file.
void writeFile(const fs::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

// The cap cases sit on both sides of the limit: ten bytes pass with a cap of 10 and are refused
// with 9.
TEST(FileRead, OnlyRegularFilesWithinTheCapAreReadAndEveryRefusalNamesThePath) {
    testing::TempDir dir("vb-fileread");
    writeFile(dir / "ten", "0123456789");
    writeFile(dir / "empty", "");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "ten", dir / "link");

    // One row per path; reason is a fragment looked for in the error, so the rest of the wording
    // may change.
    struct Case {
        const char* name;
        fs::path path;
        std::size_t cap;
        bool followLinks;
        Status status;
        const char* content; // when Ok
        const char* reason;  // in the error otherwise
    };
    const Case cases[] = {
        {"a small file", dir / "ten", 100, true, Status::Ok, "0123456789", ""},
        {"exactly the cap", dir / "ten", 10, true, Status::Ok, "0123456789", ""},
        {"an empty file", dir / "empty", 10, true, Status::Ok, "", ""},
        {"one byte over the cap", dir / "ten", 9, true, Status::TooLarge, "", "10 bytes is more than the 9 bytes"},
        {"missing", dir / "nothing", 10, true, Status::Missing, "", "no such file"},
        {"a folder", dir / "folder", 10, true, Status::NotAFile, "", "folder"},
        // Opened without a writer, a FIFO would block the reader for ever.
        {"a FIFO", dir / "fifo", 10, true, Status::NotAFile, "", "a FIFO"},
        // Endless: read whole it would fill the memory.
        {"/dev/zero", "/dev/zero", 10, true, Status::NotAFile, "", "a device"},
        {"a link, followed", dir / "link", 100, true, Status::Ok, "0123456789", ""},
        {"a link, refused", dir / "link", 100, false, Status::NotAFile, "", "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with old content, so a refusal that forgot to clear the output would show.
        std::string text = "stale", error;
        EXPECT_EQ(FileRead::read(c.path, c.cap, text, error, {.followSymlinks = c.followLinks}), c.status);
        if (c.status == Status::Ok) {
            EXPECT_EQ(text, c.content);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(text, "") << "nothing of a refused file is handed out";
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
        // The same case through the vector overload, again with old content that has to be gone
        // afterwards.
        std::vector<std::uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(FileRead::read(c.path, c.cap, bytes, error, {.followSymlinks = c.followLinks}), c.status);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.status == Status::Ok ? c.content : "");
    }
}

TEST(FileRead, SizesInMessagesReadAsBytesOrMegabytes) {
    EXPECT_EQ(FileRead::describeBytes(0), "0 bytes");
    EXPECT_EQ(FileRead::describeBytes(1023), "1023 bytes");
    EXPECT_EQ(FileRead::describeBytes(FileRead::kSettingsBytes), "1 MB");
    EXPECT_EQ(FileRead::describeBytes(FileRead::kModelBytes), "64 MB");
    // 3 * 2^20 / 2 is 1572864 bytes, not a whole number of megabytes, so it takes the branch with
    // one decimal.
    EXPECT_EQ(FileRead::describeBytes((std::uint64_t{3} << 20) / 2), "1.5 MB");
}

} // namespace
} // namespace vb
