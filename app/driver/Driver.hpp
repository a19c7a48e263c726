#pragma once
// Driver: the automation driver. It reads commands as JSON lines and answers
// each with one JSON line, {"ok":true,...} or {"ok":false,"error":"..."}.
// Headless it drives the frames itself; in the window it rides along with the
// real frames. The commands are listed in README.md.
//
//   Driver d(runtime, [](const std::string& answer) { std::puts(answer.c_str()); });
//   d.submit(R"({"cmd":"frames","n":10})");
//   while (d.busy()) { if (d.beforeFrame()) runtime.runFrame(); }

#include "engine/runtime/Runtime.hpp"

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace vb {

class Driver {
public:
    using json = nlohmann::json;
    using Answer = std::function<void(const std::string& line)>;

    Driver(Runtime& runtime, Answer answer);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Takes one command line. Commands that need no frames are answered at
    // once; the others become the pending command.
    void submit(const std::string& line);
    // The game's start-up: until the gate says the game is ready, commands
    // that need the main scene (calls, taps, clicks, inspecting anything but
    // "Loading" and "PageManager", ...) wait, frame by frame, and then run.
    // Time, the store, the logs and events, screenshots and quitting do not
    // wait. "until_interactive" waits for the gate and one more frame. No
    // gate: always ready.
    void setReadyGate(std::function<bool()> ready) { ready_ = std::move(ready); }
    bool ready() const { return !ready_ || ready_(); }

    // A command is waiting for frames.
    bool busy() const { return static_cast<bool>(pending_) || waiting_.has_value(); }
    // Before a frame: queues this frame's input of the pending command. False
    // when the pending command is done: it has been answered and no frame is
    // needed for it.
    bool beforeFrame();
    // The driver's quit command was given.
    bool quitAsked() const { return quit_; }

    // Headless helper: submits the line and runs frames until it is answered.
    void runToCompletion(const std::string& line);

private:
    // A command that spans frames: called before each frame with the number of
    // frames it has run so far; returns false when done.
    struct Pending {
        std::function<bool(int framesRun)> step;
        std::function<json()> result;
        int framesRun = 0;
        explicit operator bool() const { return static_cast<bool>(step); }
    };

    json handle(const json& cmd);
    void reply(json answer);
    void startPending(std::function<bool(int)> step, std::function<json()> result = nullptr);

    json cmdFrames(const json& cmd);
    json cmdAdvance(const json& cmd);
    json cmdPointer(const json& cmd);
    json cmdTap(const json& cmd);
    // Taps where the cell of voxel (x, y, z) shows, as the game tells
    // ("PixelBuilderManager.cellScreenPoint"); an error when it does not show,
    // or when a press there would land on the UI instead of the cell.
    json cmdTapCell(const json& cmd);
    // Down at `at`, one frame, up: a tap through the input path.
    void startTap(glm::vec2 at, std::function<json()> result = nullptr);
    json cmdDrag(const json& cmd);
    json cmdPinch(const json& cmd);
    json cmdWheel(const json& cmd);
    json cmdClick(const json& cmd);
    json cmdCall(const json& cmd);
    json cmdInspect(const json& cmd);
    json cmdObject(const json& cmd);
    json cmdKvGet(const json& cmd);
    json cmdKvSet(const json& cmd);

    // Commands that run before the start-up has finished.
    static bool runsBeforeReady(const json& cmd);

    Runtime& rt_;
    Answer answer_;
    Pending pending_;
    std::function<bool()> ready_;
    // A command held until the game is ready, and the frames it waited.
    std::optional<json> waiting_;
    int waitedFrames_ = 0;
    bool quit_ = false;
};

} // namespace vb
