/*
 * Tests movies from model to finished WebP: a small two-colour tower is filmed into the test
 * engine's pictures folder, read back, and judged by pixel counts, colours and frame times. The
 * tests that draw share a fixture with a GL window, where finish() keeps calling step() because
 * the encoder works on its own thread and its outcome is taken up there. Cancelling is checked
 * through what is left in the folder. File stems and the choice of model are tested without a
 * window, as neither draws a frame.
 */
#include "game/coloring/TurntableMovie.hpp"

#include "engine/render/AnimatedWebp.hpp"
#include "engine/render/GlTestWindow.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/coloring/ColoringTestModels.hpp"
#include "game/model/PixelBuilderModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vb {
namespace {

namespace fs = std::filesystem;
using State = TurntableMovie::State;

// A tower: 3 × 8 × 3 voxels, each layer one of two colours, so the first
// frame (one layer) covers far less of the picture than the last (all eight).
Shape tower(bool finished = true) {
    std::vector<ColoringTestModels::Voxel> voxels;
    // Colours alternate from the bottom: layer 0 takes palette entry 0 (red) and layer 7 takes
    // entry 1 (blue). The colour checks on the first and last frames rely on this.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x)
            for (int z = 0; z < 3; ++z)
                voxels.push_back({x, y, z, y % 2});
    Shape s = ColoringTestModels::model(3, 8, 3, voxels, 2);
    s.Palette = {{230, 120, 90, 255}, {90, 150, 220, 255}};
    s.Name = "Tall Tower";
    s.ShapeID = "Tower0";
    if (finished) s.setFinished(true);
    return s;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception, so a movie that never made its folder counts as leaving nothing. The order of
    // entries is unspecified; sort before comparing more than one name.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out.push_back(e.path().filename());
    return out;
}

// Pixels that are not the frame's corner colour (the background).
int modelPixels(const AnimatedWebp::Frame& f, int w) {
    // The first pixel stands for the background, so the model must not reach that corner. The
    // three channel differences are summed: (4, 4, 4) makes 12 and is still background, (5, 4, 4)
    // makes 13 and counts as model.
    const std::uint8_t* bg = f.rgba.data();
    int n = 0;
    for (std::size_t i = 0; i < f.rgba.size(); i += 4)
        if (std::abs(f.rgba[i] - bg[0]) + std::abs(f.rgba[i + 1] - bg[1]) + std::abs(f.rgba[i + 2] - bg[2]) >
            12)
            ++n;
    (void)w;
    return n;
}

// Here the tolerance holds for each channel by itself, not for the sum: 220 with a tolerance of 6
// accepts 214 to 226. One matching pixel is enough.
bool hasColourNear(const AnimatedWebp::Frame& f, glm::ivec3 c, int tolerance) {
    for (std::size_t i = 0; i < f.rgba.size(); i += 4)
        if (std::abs(f.rgba[i] - c.r) <= tolerance && std::abs(f.rgba[i + 1] - c.g) <= tolerance &&
            std::abs(f.rgba[i + 2] - c.b) <= tolerance)
            return true;
    return false;
}

class MovieGLTurntable : public GlTestWindow {
protected:
    void SetUp() override {
        GlTestWindow::SetUp();
        // The records are static and outlive a test, so they are cleared on both sides of each
        // one.
        PixelBuilderModel::resetForTests();
    }
    void TearDown() override { PixelBuilderModel::resetForTests(); }

    // The frame count sets the rise: 24 frames give the tower min(8, 24 / 3) = 8 rise frames, one
    // a layer, while 12 give 4 frames of two layers each.
    TurntableMovie::Options options(int frames = 24) {
        return {.side = 96,
                .frames = frames,
                .framesPerStep = 3,
                .supersample = 2,
                .folder = engine.paths.picturesFolder()};
    }
    // Steps the movie until it is over (or 30 s have passed).
    void finish(TurntableMovie& m) {
        // Stepping goes on after the last frame is drawn, since step() also collects the encoder's
        // result; the sleep then gives that thread time. Running out of rounds is not reported
        // here, so callers check state() themselves.
        for (int i = 0; i < 30000 && m.state() == State::Running; ++i) {
            m.step(rendererRef());
            if (m.framesRendered() == m.frameCount())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Engine engine = Engine::forTests();
};

TEST_F(MovieGLTurntable, ASmallModelRisesLayerByLayerThenTurnsInItsTrueColours) {
    TurntableMovie movie(TurntableMovie::of(tower()), options());
    ASSERT_EQ(movie.state(), State::Running) << movie.error();
    // The name is settled in the constructor, before a frame is drawn.
    EXPECT_EQ(movie.file(), engine.paths.data / "pictures" / "Tall-Tower-1.webp");
    EXPECT_FLOAT_EQ(movie.progress(), 0.f);
    movie.step(rendererRef());
    EXPECT_EQ(movie.framesRendered(), 3) << "a few frames a step";
    EXPECT_GT(movie.progress(), 0.f);
    EXPECT_LT(movie.progress(), 0.5f);
    finish(movie);
    ASSERT_EQ(movie.state(), State::Done) << movie.error();
    EXPECT_FLOAT_EQ(movie.progress(), 1.f);
    EXPECT_EQ(filesIn(engine.paths.picturesFolder()), std::vector<fs::path>{"Tall-Tower-1.webp"})
        << "the movie and nothing else: the temporary file is renamed";

    std::string error;
    // Reading the file back checks what was really written, not what the movie says of itself.
    const std::optional<AnimatedWebp::Animation> a = AnimatedWebp::read(movie.file(), error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->width, 96);
    EXPECT_EQ(a->height, 96);
    EXPECT_EQ(a->loops, 0) << "it plays on and on";
    ASSERT_EQ(a->frames.size(), 24u);
    // 8 layers over 8 rise frames (24 / 3): one more layer a frame.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(movie.layersShown(i), i + 1);
    EXPECT_EQ(movie.layersShown(23), 8);
    // Frame 7 ends the rise, so it has no turn yet. Frame 8 turns by 360 × 1 / 16 = 22.5°, and
    // frame 23 by 360 × 16 / 16, the full circle.
    EXPECT_FLOAT_EQ(movie.turnDegrees(7), 0.f);
    EXPECT_FLOAT_EQ(movie.turnDegrees(23), 360.f);
    const int first = modelPixels(a->frames.front(), 96), last = modelPixels(a->frames.back(), 96);
    EXPECT_GT(first, 50) << "the first layer shows";
    EXPECT_GT(last, first * 3) << "the whole tower covers far more than its first layer";
    // Growth is strict only during the rise; from frame 8 on the outline changes with the turn.
    for (std::size_t i = 1; i < 8; ++i)
        EXPECT_GT(modelPixels(a->frames[i], 96), modelPixels(a->frames[i - 1], 96))
            << "frame " << i << " has grown";
    // Lit tops show their palette colours as they are.
    EXPECT_TRUE(hasColourNear(a->frames.back(), {90, 150, 220}, 6)) << "the top layer's blue";
    EXPECT_TRUE(hasColourNear(a->frames[0], {230, 120, 90}, 6)) << "the first layer's red";
    // The frames' times: the rise, the turn and the pause at the end.
    EXPECT_EQ(a->frames[0].endMs, TurntableMovie::kRiseFrameMs);
    // endMs counts from the movie's start, so a frame's own time is the difference to the one
    // before: eight rise frames of 90 ms end at 720, the first turn frame at 770.
    EXPECT_EQ(a->frames[8].endMs - a->frames[7].endMs, TurntableMovie::kTurnFrameMs);
    EXPECT_EQ(a->frames[23].endMs - a->frames[22].endMs, TurntableMovie::kLastFrameMs);

    // The next movie of the same model gets the next number.
    TurntableMovie again(TurntableMovie::of(tower()), options());
    // Number 1 is taken because the first movie's file is still in the folder. This second movie
    // is never stepped; its destructor cancels it.
    EXPECT_EQ(again.file().filename(), "Tall-Tower-2.webp");
}

// A cancel at any point leaves the folder as it was: early on, and just as
// the last frame went to the encoder (where the file may be being written).
TEST_F(MovieGLTurntable, ACancelLeavesNoFileBehind) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "after the last frame" : "early");
        // Held by pointer so that reset() below can run the destructor before the folder is looked
        // at again.
        auto movie = std::make_unique<TurntableMovie>(TurntableMovie::of(tower()), options(12));
        movie->step(rendererRef());
        if (late)
            while (movie->framesRendered() < movie->frameCount())
                movie->step(rendererRef());
        // In the late round the encoder's thread races this call, so either answer is right and
        // each has its own checks.
        const bool cancelled = movie->cancel();
        if (cancelled) {
            EXPECT_EQ(movie->state(), State::Cancelled);
            EXPECT_TRUE(filesIn(engine.paths.picturesFolder()).empty());
            EXPECT_FALSE(movie->cancel()) << "once";
            movie->step(rendererRef());
            EXPECT_EQ(movie->state(), State::Cancelled) << "a cancelled movie stays cancelled";
        } else {
            // Too late: the movie was already written whole.
            finish(*movie);
            EXPECT_EQ(movie->state(), State::Done);
            // The finished movie is removed by hand, so the empty-folder check below holds for
            // both branches and the next round starts clean.
            fs::remove(movie->file());
        }
        movie.reset();
        EXPECT_TRUE(filesIn(engine.paths.picturesFolder()).empty());
    }
    // A movie dropped half way cancels itself.
    {
        // The destructor at the closing brace waits for the encoder's thread, so nothing can still
        // be writing when the folder is checked.
        TurntableMovie dropped(TurntableMovie::of(tower()), options(12));
        dropped.step(rendererRef());
    }
    EXPECT_TRUE(filesIn(engine.paths.picturesFolder()).empty());
}

// A run of other bytes becomes one "-" between kept parts and nothing at either end: the two bytes
// of é and the space after it give the single dash of "Caf-2". The last row keeps A and 39 digits,
// 40 characters, and drops XYZ.
TEST(TurntableMovie, FileStemsAreMadeOfTheNameAndNeverAPath) {
    const struct {
        const char* name;
        const char* stem;
    } rows[] = {
        {"Little Boat", "Little-Boat"},
        {"../../etc/passwd", "etc-passwd"},
        {"/abs/path\\win", "abs-path-win"},
        {"", "model"},
        {"...", "model"},
        {"\xE5\xB0\x8F\xE8\x88\xB9", "model"}, // no ASCII letter
        {"Caf\xC3\xA9 2", "Caf-2"},
        {"  Red   Fox  ", "Red-Fox"},
        {"A123456789012345678901234567890123456789XYZ", "A123456789012345678901234567890123456789"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TurntableMovie::fileStem(row.name), row.stem) << row.name;
}

// The models the game exports: only one that is there and finished.
TEST(TurntableMovie, OnlyAFinishedModelThatExistsIsFilmed) {
    Engine engine = Engine::forTests();
    PixelBuilderModel::resetForTests();
    // Story records sit one above their mode id: record 3 is mode 2, record 4 is mode 3. Topic
    // models are indexed directly, from 0.
    PixelBuilderModel::allShapes_story[3] = tower(true);
    PixelBuilderModel::allShapes_story[4] = tower(false);
    PixelBuilderModel::AllShapes_topic["Tower"] = {tower(true), tower(false)};
    std::string error;
    EXPECT_TRUE(TurntableMovie::storyMode(2, error)) << error;
    EXPECT_TRUE(TurntableMovie::topicModel("Tower", 0, error)) << error;
    const struct {
        const char* what;
        std::function<bool(std::string&)> load;
        const char* error;
    } rows[] = {
        {"unfinished mode", [](std::string& e) { return bool(TurntableMovie::storyMode(3, e)); },
         "this model is not finished yet"},
        {"unfinished topic model",
         [](std::string& e) { return bool(TurntableMovie::topicModel("Tower", 1, e)); },
         "this model is not finished yet"},
        {"no such mode", [](std::string& e) { return bool(TurntableMovie::storyMode(998, e)); },
         "there is no story model 998"},
        {"negative mode", [](std::string& e) { return bool(TurntableMovie::storyMode(-1, e)); },
         "there is no story model -1"},
        {"no such topic", [](std::string& e) { return bool(TurntableMovie::topicModel("Nowhere", 0, e)); },
         "there is no topic \"Nowhere\""},
        {"index past the end", [](std::string& e) { return bool(TurntableMovie::topicModel("Tower", 2, e)); },
         "topic Tower has no model 2"},
    };
    for (const auto& row : rows) {
        // A fresh string for each row, so a message left by the row before cannot pass for this
        // one's.
        std::string e;
        EXPECT_FALSE(row.load(e)) << row.what;
        EXPECT_EQ(e, row.error) << row.what;
    }
    // A model without a voxel fails at once, and writes nothing.
    Shape empty = tower();
    // Only the voxels are replaced; the name stays, and the error message quotes it.
    empty.Points = VoxelGrid(3, 3, 8);
    TurntableMovie none(TurntableMovie::of(empty),
                        TurntableMovie::Options{.folder = engine.paths.picturesFolder()});
    EXPECT_EQ(none.state(), State::Failed);
    EXPECT_EQ(none.error(), "Tall Tower has no voxel to film");
    // The voxel check has to come before the folder is made, or an empty folder would be left
    // behind.
    EXPECT_FALSE(fs::exists(engine.paths.picturesFolder()));
    // No fixture clears the static records here, so the test does it itself.
    PixelBuilderModel::resetForTests();
}

} // namespace
} // namespace vb
