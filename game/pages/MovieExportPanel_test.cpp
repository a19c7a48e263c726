/*
 * Runs the movie panel inside the game's main scene, mostly through its automation calls, with
 * frames drawn by a test window's renderer. The fixture builds the scene, fills the model caches
 * and gives the panel its renderer; the tests then start exports and run engine frames until the
 * movie is over. They check the answers, the dialog's parts and the files in the pictures folder
 * together. The last test leaves the window out to reach the refusal for a missing renderer.
 */
#include "game/pages/MovieExportPanel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/GlTestWindow.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestModels.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/scene/MainScene.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

json call(const char* name, const json& args = json::array()) {
    const Automation::Call* fn = Automation::findCall(name);
    // A missing call throws here with its name instead of dereferencing null.
    if (!fn) throw std::runtime_error(std::string("no call ") + name);
    return (*fn)(args);
}

// A finished model of two layers in the story cache (mode 0) and the topic
// cache (Boats 0), and an unfinished one as mode 1.
void putModels() {
    Shape s = ColoringTestModels::model(4, 2, 4, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 1}, {2, 0, 3, 1}}, 2);
    s.Name = "Two Steps";
    s.ShapeID = "1";
    s.setFinished(true);
    // Story models are keyed one above their mode id: key 1 is mode 0, and key 2 below is mode 1.
    PixelBuilderModel::allShapes_story[1] = s;
    PixelBuilderModel::AllShapes_topic["Boats"] = {s};
    Shape open = s;
    open.ShapeID = "2";
    // The copy was finished, so its progress is set back to make the export refuse it.
    open.FinishedLayerID = 0;
    PixelBuilderModel::allShapes_story[2] = open;
}

// The panel of the game's main scene, its frames drawn with the test's renderer.
class MovieGLExportPanel : public GlTestWindow {
protected:
    void SetUp() override {
        GlTestWindow::SetUp();
        // The model caches are static and would carry over from one test to the next, so they are
        // reset before and after each.
        PixelBuilderModel::resetForTests();
        buildMainScene(engine.runtime.scene);
        putModels();
        // The panel exists only once the scene is built, so this must follow buildMainScene.
        panel().renderer = &rendererRef();
    }
    void TearDown() override { PixelBuilderModel::resetForTests(); }
    MovieExportPanel& panel() { return *MovieExportPanel::Instance; }
    json waitOver() {
        json p;
        // Bounded, so a movie that never ends comes back as "running" and fails the caller's check
        // instead of hanging the run.
        for (int i = 0; i < 3000; ++i) {
            engine.runtime.runFrame();
            p = call("MovieExportPanel.progress");
            if (p["state"] != "running") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return p;
    }
    Engine engine = Engine::forTests();
};

TEST_F(MovieGLExportPanel, AnExportShowsItsProgressThenThePathAndOk) {
    // The whole object is compared, so an unused panel must carry no error key.
    EXPECT_EQ(call("MovieExportPanel.progress"), (json{{"state", "idle"}, {"fraction", 0.0}}));
    const json started = call("MovieExportPanel.export", {0});
    EXPECT_EQ(started["state"], "running");
    const fs::path file = engine.paths.data / "pictures" / "Two-Steps-1.webp";
    EXPECT_EQ(started["path"], file.string());
    EXPECT_TRUE(panel().shown());
    EXPECT_TRUE(panel().cancelBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel().okBtn->gameObject()->activeSelf());
    EXPECT_EQ(panel().title->text, MovieExportPanel::kMaking);
    // This refusal must leave the running movie alone, which the checks on its file and title
    // further down confirm.
    EXPECT_THROW(call("MovieExportPanel.export", {"Boats", 0}), std::runtime_error) << "one movie at a time";
    EXPECT_THROW(call("MovieExportPanel.ok"), std::runtime_error) << "no OK while it is made";

    // A single frame must draw part of the movie but not all of it, so the fraction lies strictly
    // between 0 and 1.
    engine.runtime.runFrame();
    const json half = call("MovieExportPanel.progress");
    EXPECT_GT(half["fraction"].get<double>(), 0.0);
    EXPECT_LT(half["fraction"].get<double>(), 1.0);
    const json over = waitOver();
    EXPECT_EQ(over["state"], "done") << over.dump();
    EXPECT_EQ(over["fraction"], 1.0);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(panel().title->text, MovieExportPanel::kReady);
    EXPECT_EQ(panel().line->text, "Two-Steps-1.webp\n" + file.parent_path().string())
        << "the player is told where it is";
    EXPECT_FALSE(panel().cancelBtn->gameObject()->activeSelf());
    EXPECT_TRUE(panel().okBtn->gameObject()->activeSelf());
    // The movie is over by now, but its picture must stay in the dialog beside the path.
    ASSERT_TRUE(panel().preview->texture) << "the last frame shows";
    EXPECT_EQ(panel().preview->texture->width(), TurntableMovie::kSide);
    EXPECT_TRUE(panel().preview->gameObject()->activeSelf());
    call("MovieExportPanel.ok");
    EXPECT_FALSE(panel().shown());

    // The topic's model, by its topic and index.
    EXPECT_EQ(call("MovieExportPanel.export", {"Boats", 0})["path"],
              (engine.paths.data / "pictures" / "Two-Steps-2.webp").string());
    // The Boats model is a copy with the same name and ShapeID, so its file takes the number 2
    // rather than replacing the first movie.
    EXPECT_EQ(waitOver()["state"], "done");
}

TEST_F(MovieGLExportPanel, CancelHidesThePanelAndLeavesNoFile) {
    call("MovieExportPanel.export", {0});
    engine.runtime.runFrame();
    // The answer is built after the cancel, so it already holds the final state.
    const json cancelled = call("MovieExportPanel.cancel");
    EXPECT_EQ(cancelled["state"], "cancelled");
    EXPECT_FALSE(panel().shown());
    EXPECT_THROW(call("MovieExportPanel.cancel"), std::runtime_error) << "nothing left to cancel";
    // One more update after the cancel must neither resume the movie nor write anything.
    engine.runtime.runFrame();
    std::error_code ec;
    // With an error code, is_empty answers false for a missing folder instead of throwing, so true
    // means the folder is there and holds nothing.
    EXPECT_TRUE(fs::is_empty(engine.paths.data / "pictures", ec));
    // The Cancel button does the same.
    call("MovieExportPanel.export", {0});
    engine.runtime.runFrame();
    // Fires the button's listeners directly, which checks the wiring made in awake().
    panel().cancelBtn->onClick();
    EXPECT_EQ(call("MovieExportPanel.progress")["state"], "cancelled");
    EXPECT_TRUE(fs::is_empty(engine.paths.data / "pictures", ec));
}

// What cannot be exported answers with the reason at once, and the panel
// shows it with OK; nothing is written.
TEST_F(MovieGLExportPanel, AModelThatCannotBeExportedGivesAnErrorAnswer) {
    const struct {
        json args;
        const char* error;
    } rows[] = {
        {{998}, "there is no story model 998"},
        {{1}, "this model is not finished yet"},
        {{"Nowhere", 0}, "there is no topic \"Nowhere\""},
        {{"Boats", 5}, "topic Boats has no model 5"},
    };
    // The dialog is closed at the end of each round, so every row has to open it again by itself.
    for (const auto& row : rows) {
        try {
            call("MovieExportPanel.export", row.args);
            // Reached only when the call did not throw, that is, when a movie started that should
            // have been refused.
            ADD_FAILURE() << row.args.dump() << " started";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
        // The refusal must also be readable afterwards: no movie is kept, and the reason alone
        // makes the state "failed".
        EXPECT_EQ(call("MovieExportPanel.progress"),
                  (json{{"state", "failed"}, {"fraction", 0.0}, {"error", row.error}}));
        EXPECT_TRUE(panel().shown());
        EXPECT_EQ(panel().title->text, MovieExportPanel::kFailed);
        EXPECT_EQ(panel().line->text, row.error);
        EXPECT_TRUE(panel().okBtn->gameObject()->activeSelf());
        call("MovieExportPanel.ok");
    }
    // All four rows were refused before anything touched the disk, so not even the folder was
    // made.
    EXPECT_FALSE(fs::exists(engine.paths.data / "pictures"));
    // An empty argument list is a mistake in the call, so it has a different exception type from
    // the refusals above.
    EXPECT_THROW(call("MovieExportPanel.export", json::array()), std::invalid_argument);
}

// A run without a window draws nothing: the export says so.
TEST(MovieExportPanel, WithoutARendererTheExportIsRefused) {
    Engine engine = Engine::forTests();
    PixelBuilderModel::resetForTests();
    buildMainScene(engine.runtime.scene);
    putModels();
    // Mode 0 is finished and passes the model check, which comes first, so the refusal can only
    // come from the renderer.
    EXPECT_FALSE(MovieExportPanel::Instance->exportStoryMode(0));
    EXPECT_EQ(MovieExportPanel::Instance->lastError(),
              "movies are drawn in the game's window, and this run has none");
    EXPECT_FALSE(MovieExportPanel::Instance->making());
    PixelBuilderModel::resetForTests();
}

} // namespace
} // namespace vb
