#pragma once
// TurntableMovie: a short animated picture of a finished model, to keep or
// share: the model rising layer by layer from its bottom, then turning once
// on the spot, in its true colours under the colouring scene's light, on one
// of the play backgrounds. Written as an animated WebP into the pictures
// folder (Paths::picturesFolder()), named after the model and a number
// ("Little-Boat-3.webp").
//
//   std::string error;
//   std::optional<TurntableMovie::Model> m = TurntableMovie::topicModel("Home", 5, error);
//   auto movie = std::make_unique<TurntableMovie>(*m);
//   // once a frame, on the main thread, with the GL context current:
//   movie->step(*Renderer::current());
//   movie->progress();   // 0..1
//   movie->cancel();     // nothing is left on disk
//   if (movie->state() == TurntableMovie::State::Done) show(movie->file());
//
// The GL work stays on the main thread: step() draws a few frames
// (Options::framesPerStep, within Options::stepBudget of the game frame's
// real time) into an offscreen target and reads them back.
// Encoding runs on the movie's own WorkQueue, one frame after the other as
// they come, and the finished animation is written under a hidden temporary
// name in the same folder and renamed at the end, so the folder never holds
// a partial movie: a cancel, a failure or the movie's end before it is done
// removes what was started.
//
// The frames. Frame i < R (R = min(layers, frames / 3), at least 1) shows the
// lowest ceil((i + 1) × layers / R) layers; the other frames show the whole
// model turned by 360° × (i − R + 1) / (frames − R) about its vertical axis,
// so the last frame is the whole model as the first turn frame started. The
// camera looks from the model's view (its camera data's tilt and turn) at a
// distance that fits the whole model's bounding sphere, so the growing model
// stays in one frame.

#include "engine/platform/WorkQueue.hpp"
#include "engine/render/AnimatedWebp.hpp"
#include "game/model/CameraData.hpp"
#include "game/model/RGBAColor.hpp"
#include "game/model/VoxelGrid.hpp"

#include <glm/vec4.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class Renderer;
class RenderTexture;
struct Shape;

class TurntableMovie {
public:
    static constexpr int kSide = 360;
    static constexpr int kFrames = 60;
    // How long frames show: the rise, the turn and the last frame's pause
    // before the movie starts again.
    static constexpr int kRiseFrameMs = 90;
    static constexpr int kTurnFrameMs = 50;
    static constexpr int kLastFrameMs = 1200;

    struct Options {
        int side = kSide;      // the movie's width and height in pixels
        int frames = kFrames;  // 2 and more
        int framesPerStep = 3; // the most frames one step() draws
        // A step draws its first frame whatever it costs, and the next ones
        // only while the game frame has spent less than this (real seconds).
        double stepBudget = 0.012;
        int supersample = 2; // drawn this many times larger, then averaged down
        // Where the movie goes; empty: Paths::current().picturesFolder().
        std::filesystem::path folder;
        AnimatedWebp::Options encoding{};
    };

    // What is filmed: a copy of the record's voxels, palette and view, so the
    // player may go on colouring (or leave) while the movie is made.
    struct Model {
        std::string name; // shown and used for the file name
        std::string recordId;
        VoxelGrid points;
        int layers = 0; // Size.y: the layers of the model
        std::vector<RGBAColor> palette;
        CameraData view;
        glm::vec4 background{0.6f, 0.6f, 0.6f, 1.f};
    };
    // Story mode modeId's record, or topicId's model `index`. nullopt with an
    // error for the player when there is no such model, it cannot be loaded,
    // or it is not finished yet.
    static std::optional<Model> storyMode(int modeId, std::string& error);
    static std::optional<Model> topicModel(const std::string& topicId, int index, std::string& error);
    // Any record as it is, finished or not (the tools and tests).
    static Model of(const Shape& shape);

    enum class State { Running, Done, Failed, Cancelled };
    static const char* stateName(State s);

    // Picks the file name and starts. A model without a voxel, or a folder
    // that cannot be made, is Failed at once (error()).
    TurntableMovie(Model model, Options options);
    explicit TurntableMovie(Model model);
    // Cancels what is not done yet and waits for the encoder's thread.
    ~TurntableMovie();
    TurntableMovie(const TurntableMovie&) = delete;
    TurntableMovie& operator=(const TurntableMovie&) = delete;

    // Main thread, GL context current: draws the next frames and hands them
    // to the encoder; takes the encoder's outcome once it is there.
    void step(Renderer& renderer);
    // Main thread. Stops the movie and removes what it wrote; false (nothing
    // changes) when it is already Done, Failed or Cancelled.
    bool cancel();

    State state() const { return state_; }
    // Rendering and encoding together, 0..1 (1 once Done).
    float progress() const;
    // The movie's file: where it is once Done, where it was going before.
    const std::filesystem::path& file() const { return file_; }
    const std::string& error() const { return error_; }
    const Model& model() const { return model_; }
    int framesRendered() const { return rendered_; }
    // The frame step() drew last (side × side RGBA, top row first; empty
    // before the first), for a preview while the movie is made.
    const std::vector<std::uint8_t>& latestFrame() const { return latest_; }
    int side() const { return options_.side; }
    int frameCount() const { return options_.frames; }

    // Frame `index` (0..frameCount() − 1) as side × side RGBA rows, top row
    // first; empty with error() set when it cannot be drawn. step() draws
    // its frames with it; the benchmark and the icon maker call it alone.
    std::vector<std::uint8_t> renderFrame(Renderer& renderer, int index);
    // How many layers frame `index` shows, and its turn in degrees.
    int layersShown(int index) const;
    float turnDegrees(int index) const;
    int frameMs(int index) const;
    // Draw on a transparent ground instead of the background (the icon).
    bool transparent = false;

    // A file name part made of the model's name: letters and digits of
    // ASCII, runs of anything else one "-", at most 40 characters, never
    // empty ("model"). No path can come of it.
    static std::string fileStem(const std::string& name);

private:
    struct Encoder; // what the worker thread owns
    void fail(std::string error);
    void collect();

    Model model_;
    Options options_;
    State state_ = State::Running;
    std::string error_;
    std::filesystem::path file_, temp_;
    int rendered_ = 0;
    std::vector<std::uint8_t> latest_;
    int riseFrames_ = 1;
    int meshLayers_ = -1;
    std::unique_ptr<RenderTexture> target_;
    struct Stage;
    std::unique_ptr<Stage> stage_;
    std::shared_ptr<Encoder> encoder_;
    std::unique_ptr<WorkQueue> queue_;
};

} // namespace vb
