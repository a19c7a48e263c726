/*
 * Checks that dropped file paths wait for the input phase, reach the listener in queue order and
 * are handed out once, even when the listener queues another.
 */
#include "engine/input/Input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vb {
namespace {

TEST(Input, DroppedFilesArriveInTheInputPhaseInOrderAndOnce) {
    Input input;
    std::vector<std::string> got;
    input.fileDropped.add([&](const std::string& path) {
        got.push_back(path);
        // One queued while the files are handed out waits for the next frame.
        if (path == "/a b/one.vox") input.queueDroppedFile("later.vox");
    });
    input.queueDroppedFile("/a b/one.vox");
    input.queueDroppedFile("two.vox");
    EXPECT_TRUE(got.empty()) << "nothing is handed out before the input phase";
    // The listener's own path lands in the already emptied queue, so this call delivers two and
    // the next one the third.
    input.beginFrame();
    EXPECT_EQ(got, (std::vector<std::string>{"/a b/one.vox", "two.vox"}));
    input.beginFrame();
    EXPECT_EQ(got, (std::vector<std::string>{"/a b/one.vox", "two.vox", "later.vox"}));
    input.beginFrame();
    EXPECT_EQ(got.size(), 3u);
}

} // namespace
} // namespace vb
