#include "game/pages/SaveFailureNotice.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/testing/FaultVfs.hpp"
#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vb {
namespace {

using testing::FaultVfs;

// The player's coins written on a disk that fills up, empties, and then
// fails in another way: one notice per run of failures, with its reason.
TEST(SaveFailureNotice, TellsThePlayerOncePerRunOfFailedSaves) {
    FaultVfs vfs;
    ColoringTestWorld w(/*tutorialDone=*/true, {.store = {.vfs = FaultVfs::kName}}); // its store on the failing disk
    SaveFailureNotice& notice = *SaveFailureNotice::Instance;
    GameObject* box = w.rt->scene.find("canvas/save notice/notice");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->activeSelf());

    PixelBuilderModel::CointNumber(10); // saved: nothing to tell
    w.advance(0.1);
    EXPECT_EQ(notice.shows(), 0);

    Log::Capture quiet;
    vfs.add({.op = FaultVfs::Op::Write, .times = FaultVfs::kForever, .code = SQLITE_FULL});
    PixelBuilderModel::CointNumber(20);
    EXPECT_TRUE(box->activeSelf());
    EXPECT_EQ(notice.inspectState()["text"], "Your progress could not be saved: the disk is full");
    PixelBuilderModel::CointNumber(30); // the same run of failures
    PixelBuilderModel::music_on(false);
    w.advance(1.0);
    EXPECT_EQ(notice.shows(), 1);
    w.advance(SaveFailureNotice::kShownSeconds);
    EXPECT_FALSE(box->activeSelf());
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 10);

    vfs.clear();
    PixelBuilderModel::CointNumber(40); // saved: the run ends
    vfs.add({.op = FaultVfs::Op::Write, .times = FaultVfs::kForever, .code = SQLITE_IOERR_WRITE});
    PixelBuilderModel::CointNumber(50);
    EXPECT_TRUE(box->activeSelf());
    EXPECT_EQ(notice.inspectState()["text"], "Your progress could not be saved");
    EXPECT_EQ(notice.shows(), 2);
    EXPECT_EQ(PixelBuilderModel::CointNumber(), 40);

    vfs.clear();
}

} // namespace
} // namespace vb
