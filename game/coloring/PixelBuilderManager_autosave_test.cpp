// The open model's progress is autosaved while it is coloured, and a saved
// record the store cannot read keeps its model closed rather than being
// replaced by the shipped one.

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Log.hpp"
#include "engine/testing/FaultVfs.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/StoryPageTestWorld.hpp"
#include "game/pages/TipsManager.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using W = ColoringTestWorld;
using testing::FaultVfs;

// The record in the store once the writer is done with it.
std::optional<Shape> committed(W& w, int modeId) {
    w.kv().flush();
    return w.saved(modeId);
}

// A cell is autosaved kAutosaveAfter after it was coloured (not before), a
// finished layer in the next frame; the cached record keeps its own progress
// until the player leaves.
TEST(PixelBuilderManagerAutosave, ColouredCellsAndFinishedLayersAreSavedWithoutLeaving) {
    W w;
    w.putStory(0, W::layers({{0, 1, 1}, {1, 0}}));
    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    w.advance(1.0);
    EXPECT_FALSE(committed(w, 0)) << "nothing coloured, nothing saved";

    g.colorOneCube(g.session().tileAt(0, 0, 0));
    w.advance(PixelBuilderManager::kAutosaveAfter / 2);
    EXPECT_FALSE(committed(w, 0)) << "not yet";
    g.colorOneCube(g.session().tileAt(2, 0, 0));
    w.advance(PixelBuilderManager::kAutosaveAfter / 2 + 0.05);
    std::optional<Shape> saved = committed(w, 0);
    ASSERT_TRUE(saved) << "the first cell's second has passed";
    EXPECT_EQ(saved->FinishedLayerID, 0);
    EXPECT_EQ(saved->FinishedCount, 2);
    EXPECT_EQ(saved->lastLayerStatus, (std::map<int, bool>{{0, true}, {2, true}}));

    // The last tile of layer 0: the raised layer is saved in the next frame.
    g.colorOneCube(g.session().tileAt(1, 0, 0));
    ASSERT_EQ(g.session().CurrLayerIndex(), 1);
    EXPECT_EQ(committed(w, 0)->FinishedCount, 2);
    w.frames(1);
    saved = committed(w, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FinishedLayerID, 1);
    EXPECT_EQ(saved->FinishedCount, 3);
    EXPECT_TRUE(saved->lastLayerStatus.empty());
    EXPECT_EQ(w.story(0).FinishedLayerID, 0) << "the cached record takes the progress on leaving";

    // Nothing new coloured: no more saves; leaving saves as before.
    const std::string before = w.kv().getString("1_save");
    w.advance(3.0);
    EXPECT_EQ(w.kv().getString("1_save"), before);
    g.colorOneCube(g.session().tileAt(0, 1, 0));
    g.ReturnLevelsPanel();
    saved = committed(w, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FinishedLayerID, 1);
    EXPECT_EQ(saved->lastLayerStatus, (std::map<int, bool>{{0, true}}));
    EXPECT_EQ(w.story(0).FinishedLayerID, 1);
    w.advance(3.0);
    EXPECT_EQ(committed(w, 0)->lastLayerStatus, (std::map<int, bool>{{0, true}})) << "no autosave after leaving";
}

// A saved record that cannot be read (an I/O error, not damage): the model
// does not open, nothing is written over the record or set aside, and once
// the store reads again the model opens with its progress.
TEST(PixelBuilderManagerAutosave, ASavedRecordThatCannotBeReadKeepsTheModelClosed) {
    FaultVfs vfs;
    Engine::TestOptions options;
    options.store.vfs = FaultVfs::kName;
    W w(true, std::move(options));
    KeyValueStore* store = &w.kv();
    const std::filesystem::path file = store->file();

    const Shape shipped = W::layers({{0, 1}, {1}});
    w.shipStory(0, shipped.toJson());
    Shape progress = shipped;
    progress.ShapeID = "1";
    progress.lastLayerStatus = {{1, true}};
    progress.FinishedCount = 1;
    const std::string record = progress.toJson();
    {
        // Written by another connection, so that the game's store must read
        // it from the file (its own cache is out of date).
        auto other = KeyValueStore::open(file);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(other->setString("1_save", record));
    }
    // A story without mode 0: its strip would read the record before the store fails.
    openStoryPage(w.rt->scene, 1, "Forest", {5});
    StoryPageManager::Instance->Hide();

    vfs.add({.op = FaultVfs::Op::Read, .times = FaultVfs::kForever});
    {
        Log::Capture log;
        w.enterStory(0);
        PixelBuilderManager& g = w.game();
        EXPECT_TRUE(g.buildFailed());
        EXPECT_FALSE(g.modelOpen());
        EXPECT_EQ(g.record(), nullptr);
        EXPECT_TRUE(log.contains(LogLevel::Error, "1_save: the saved record could not be read"));
        EXPECT_EQ(TipsManager::Instance->inspectState()["text"], "This model cannot be opened.");
        EXPECT_FALSE(PixelBuilderModel::allShapes_story.contains(1)) << "the shipped model is not cached";
        w.advance(2.0);
        g.ReturnLevelsPanel();
        g.saveOnQuit();
    }
    vfs.clear();
    EXPECT_EQ(store->getString("1_save"), record);
    EXPECT_FALSE(store->has("1_save_corrupt"));

    w.enterStory(0);
    PixelBuilderManager& g = w.game();
    ASSERT_TRUE(g.modelOpen());
    EXPECT_EQ(g.session().currLayerStatus(), (std::map<int, bool>{{1, true}}));
    EXPECT_EQ(g.session().colouredCount(), 1);
    g.ReturnLevelsPanel();
}

} // namespace
} // namespace vb
