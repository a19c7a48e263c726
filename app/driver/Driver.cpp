/*
 * Runs text commands against a live game: each line is one JSON object, and each answer is one
 * JSON object. submit() parses a line and passes it to handle(), which either returns the answer
 * or returns null after startPending() has stored a step to repeat before each frame. The caller
 * then alternates beforeFrame() with a runtime frame until beforeFrame() returns false. A command
 * that comes before the game is ready is parked in waiting_, and beforeFrame() hands it to
 * handle() later. One command is worked on at a time, so submit() refuses a new one while busy().
 */
#include "app/driver/Driver.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiOrder.hpp"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vb {

using json = nlohmann::json;

namespace {

json ok() { return json{{"ok", true}}; }

// A refusal returned this way goes out exactly as worded, while an exception that leaves handle()
// gets the command's name put in front of its message.
json fail(std::string message) { return json{{"ok", false}, {"error", std::move(message)}}; }

// The ranges of the commands' fields. Frames and game time are bounded so
// that no single command can keep the driver busy for long; positions are
// pixels, far beyond any window but well inside a float.
constexpr long long kMaxFrames = 100'000;
constexpr double kMaxAdvanceSeconds = 600;
constexpr double kMaxCoordinate = 100'000;
constexpr double kMaxWheelSteps = 1'000;
constexpr long long kMaxPointerId = 31;
constexpr long long kMaxVoxelCoordinate = 1'000'000;

// A required member of a command, with a clear message when it is missing or
// of the wrong kind.
const json& member(const json& cmd, const char* name) {
    // The reference returned points into cmd, so it must not be kept longer than the command
    // itself. Callers rely on submit() having checked that cmd is an object.
    auto it = cmd.find(name);
    if (it == cmd.end()) throw std::invalid_argument(fmt::format("missing \"{}\"", name));
    return *it;
}

std::string text(const json& cmd, const char* name) {
    const json& v = member(cmd, name);
    if (!v.is_string()) throw std::invalid_argument(fmt::format("\"{}\" must be a text", name));
    return v.get<std::string>();
}

// A wrong type and a value out of range end in the same message, which names the member and its
// limits.
double number(const json& cmd, const char* name, double lo, double hi) {
    if (std::optional<double> v = JsonInput::number(member(cmd, name), lo, hi)) return *v;
    throw std::invalid_argument(fmt::format("\"{}\" must be a number from {} to {}", name, lo, hi));
}

// The cast to int relies on the callers passing limits that fit an int; the widest used here is
// plus or minus 1,000,000.
int whole(const json& cmd, const char* name, long long lo, long long hi) {
    if (std::optional<long long> v = JsonInput::whole(member(cmd, name), lo, hi)) return static_cast<int>(*v);
    throw std::invalid_argument(fmt::format("\"{}\" must be a whole number from {} to {}", name, lo, hi));
}

// The default stands in for an absent member. One that is present still goes through whole(), so
// "frames": 0 in a drag, where the least is 1, is an error and does not turn into the default 10.
int wholeOr(const json& cmd, const char* name, long long lo, long long hi, int def) {
    return cmd.contains(name) ? whole(cmd, name, lo, hi) : def;
}

// Near 100,000 a float still steps by 1/128, so a position keeps its sub-pixel part when it is
// narrowed from double.
float coordinate(const json& cmd, const char* name) {
    return static_cast<float>(number(cmd, name, -kMaxCoordinate, kMaxCoordinate));
}

// A wrong length, a wrong element type and an element out of range all fall through to the one
// message below. The size is checked before the elements are read.
glm::vec2 point(const json& cmd, const char* name) {
    const json& v = member(cmd, name);
    if (v.is_array() && v.size() == 2) {
        const auto x = JsonInput::number(v[0], -kMaxCoordinate, kMaxCoordinate);
        const auto y = JsonInput::number(v[1], -kMaxCoordinate, kMaxCoordinate);
        if (x && y) return {static_cast<float>(*x), static_cast<float>(*y)};
    }
    throw std::invalid_argument(
        fmt::format("\"{}\" must be [x, y], numbers from {} to {}", name, -kMaxCoordinate, kMaxCoordinate));
}

// A match by path wins and may be an inactive object, which is why cmdClick() checks for that
// itself. The search by name is the fallback, so a bare name works where no path matches.
GameObject* findObject(const Scene& scene, const std::string& path) {
    GameObject* o = scene.find(path);
    if (o) return o;
    return scene.findActiveByName(path);
}

void queuePointer(Input& in, PointerEvent::Phase phase, int id, glm::vec2 pos) { in.queue(PointerEvent{phase, id, pos}); }

} // namespace

// Both functions given to the registry capture this, so the property must not be used once the
// driver is gone.
Driver::Driver(Runtime& runtime, Answer answer) : rt_(runtime), answer_(std::move(answer)) {
    // The game's time scale, to slow animations down for a closer look.
    Automation::addProperty(
        "Clock.timeScale", [this] { return json(rt_.clock.timeScale()); },
        [this](const json& v) {
            // Zero is accepted and stops the game clock; cmdAdvance() then refuses to wait for any
            // positive number of seconds.
            const std::optional<double> scale = JsonInput::number(v, 0, Clock::kMaxTimeScale);
            if (!scale)
                throw std::invalid_argument(
                    fmt::format("Clock.timeScale must be a number from 0 to {}", Clock::kMaxTimeScale));
            rt_.clock.setTimeScale(static_cast<float>(*scale));
        });
}

Driver::~Driver() { Automation::removeCall("Clock.timeScale"); }

// Without indentation the dump has no line breaks, and those inside texts are escaped, so an
// answer stays on one line. Bytes that are not valid UTF-8 are replaced instead of making dump()
// throw, which matters because submit() and beforeFrame() also reply from inside their catch
// blocks.
void Driver::reply(json answer) { answer_(answer.dump(-1, ' ', false, json::error_handler_t::replace)); }

void Driver::submit(const std::string& line) {
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) return; // blank lines are not commands
    // Whatever the line holds, it is answered and the driver goes on: no
    // exception leaves here.
    std::string name;
    // The name is declared outside the try so that the handler below can tell an error raised
    // before the command was identified (name still empty) from one raised by the command itself.
    try {
        std::string error;
        std::optional<json> parsed = JsonInput::parse(line, error);
        if (!parsed) {
            reply(fail(fmt::format("malformed command: {}", error)));
            return;
        }
        const json& cmd = *parsed;
        if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string()) {
            reply(fail("malformed command: expected an object with a \"cmd\" string"));
            return;
        }
        name = cmd["cmd"].get<std::string>();
        // This comes after parsing, so a malformed line is reported as malformed even while a
        // command runs. The refusal leaves the running command as it was, and its own answer
        // follows later.
        if (busy()) {
            reply(fail("a command is still running"));
            return;
        }
        if (!ready() && !runsBeforeReady(cmd)) {
            // No answer is sent yet. The copy outlives this call, and beforeFrame() runs it once
            // the gate opens or gives up after too many frames.
            waiting_ = cmd;
            waitedFrames_ = 0;
            return;
        }
        // Null means the command has started frames through startPending(); beforeFrame() answers
        // it when they are done.
        json answer = handle(cmd);
        if (!answer.is_null()) reply(std::move(answer));
    } catch (const std::exception& e) {
        // The command is about to be answered with an error, so nothing of it may stay behind: a
        // leftover step would produce a second answer and keep later commands refused.
        pending_ = {};
        waiting_.reset();
        reply(fail(name.empty() ? fmt::format("malformed command: {}", e.what()) : fmt::format("{}: {}", name, e.what())));
    }
}

// The contract for step: it is called before each frame with the number of frames already run,
// starting at 0, and returns true to ask for one more. The result function runs once after the
// last frame, and its members are merged into the answer; it may be empty, which leaves a plain ok
// with the frame count.
void Driver::startPending(std::function<bool(int)> step, std::function<json()> result) {
    pending_.step = std::move(step);
    pending_.result = std::move(result);
    pending_.framesRun = 0;
}

// Tells which commands skip the wait for start-up. Whatever is not matched here is parked,
// including until_interactive, whose whole effect depends on that wait, and unknown names, whose
// error therefore comes after start-up. Expects "cmd" to be a string, as submit() has checked.
bool Driver::runsBeforeReady(const json& cmd) {
    static const char* const kAlways[] = {"quit", "frames", "advance", "events", "logs", "kv_get",
                                          "kv_set", "screenshot", "resize"};
    const std::string name = cmd["cmd"].get<std::string>();
    for (const char* n : kAlways)
        if (name == n) return true;
    // Inspection is let through for two targets that can be followed during start-up; a missing or
    // non-text "target" waits, and is reported when cmdInspect() reads it.
    if (name == "inspect" && cmd.contains("target") && cmd["target"].is_string()) {
        const std::string target = cmd["target"].get<std::string>();
        return target == "Loading" || target == "PageManager";
    }
    return false;
}

// Returns true when the caller should run a frame and call again, and false when the command has
// been answered or there was none. The final call, which sends the answer, runs no frame of its
// own.
bool Driver::beforeFrame() {
    if (waiting_) {
        if (!ready()) {
            // With the limit at 100,000, that many calls ask for another frame, and the next one
            // gives up with an error.
            if (++waitedFrames_ > kMaxFrames) {
                waiting_.reset();
                reply(fail(fmt::format("the game's start-up did not finish in {} frames", kMaxFrames)));
                return false;
            }
            return true;
        }
        // The command is moved to a local and waiting_ is emptied before it runs, so that it
        // cannot be run twice and the driver is not left waiting if it throws.
        const json cmd = std::move(*waiting_);
        waiting_.reset();
        try {
            // When a parked command starts frames of its own, control falls through to the step
            // below, so its first step happens in this same call. The frames spent waiting are not
            // counted in its answer.
            json answer = handle(cmd);
            if (!answer.is_null()) {
                reply(std::move(answer));
                return false;
            }
        } catch (const std::exception& e) {
            pending_ = {};
            reply(fail(fmt::format("{}: {}", cmd["cmd"].get<std::string>(), e.what())));
            return false;
        }
    }
    if (!pending_) return false;
    bool more = false;
    try {
        // A step may queue input here, just before the frame that will read it.
        more = pending_.step(pending_.framesRun);
    } catch (const std::exception& e) {
        // No command name is added on this path, so a step that throws has to name itself in its
        // message, as cmdAdvance() does.
        pending_ = {};
        reply(fail(e.what()));
        return false;
    }
    if (more) {
        ++pending_.framesRun;
        return true;
    }
    json answer = ok();
    try {
        // The result's members overwrite those already in the answer. A result function can thus
        // report failure by returning fail(...), which turns "ok" to false, and the frame count is
        // then left out.
        if (pending_.result) answer.update(pending_.result());
    } catch (const std::exception& e) {
        answer = fail(e.what());
    }
    if (answer["ok"].get<bool>()) answer["frames"] = pending_.framesRun;
    // Cleared before replying, so the driver is already free for the next command when the answer
    // callback runs.
    pending_ = {};
    reply(std::move(answer));
    return false;
}

// A command answered at once runs no frame here. A quit requested along the way ends the loop even
// if the command has not finished.
void Driver::runToCompletion(const std::string& line) {
    submit(line);
    while (busy() && !rt_.quitRequested())
        if (beforeFrame()) rt_.runFrame();
}

// Returns the answer, or null when the command goes on over the coming frames. The built-in names
// are compared first, so a registered command with the same name would not be reached.
json Driver::handle(const json& cmd) {
    const std::string name = cmd["cmd"].get<std::string>();
    if (name == "frames") return cmdFrames(cmd);
    if (name == "advance") return cmdAdvance(cmd);
    if (name == "pointer") return cmdPointer(cmd);
    if (name == "tap") return cmdTap(cmd);
    if (name == "tap_cell") return cmdTapCell(cmd);
    if (name == "drag") return cmdDrag(cmd);
    if (name == "pinch") return cmdPinch(cmd);
    if (name == "wheel") return cmdWheel(cmd);
    if (name == "click") return cmdClick(cmd);
    if (name == "call") return cmdCall(cmd);
    if (name == "inspect") return cmdInspect(cmd);
    if (name == "object") return cmdObject(cmd);
    if (name == "kv_get") return cmdKvGet(cmd);
    if (name == "kv_set") return cmdKvSet(cmd);
    if (name == "until_interactive") {
        // Held until ready (above); then the frame the player first sees.
        startPending([](int k) { return k < 1; }, [this] { return json{{"frame", rt_.clock.frameCount()}}; });
        return nullptr;
    }
    if (name == "events") {
        json a = ok();
        a.update(Automation::drainEvents());
        return a;
    }
    if (name == "logs") {
        json lines = json::array();
        for (const LogLine& l : Log::drain()) lines.push_back({{"level", toString(l.level)}, {"text", l.text}});
        json a = ok();
        a["lines"] = std::move(lines);
        return a;
    }
    if (name == "quit") {
        // runApp() calls shutdown() again once its loop has ended, so on this path it is called
        // twice and has to bear that.
        quit_ = true;
        rt_.requestQuit();
        // The game saves what is open now, so that the answer means the save
        // is committed: a process killed right after reading it keeps it.
        rt_.shutdown();
        return ok();
    }
    // Commands registered elsewhere, such as the window's screenshot and resize. An object they
    // return is merged into the answer, any other result is dropped, and an exception becomes an
    // error answer in the caller.
    if (const Automation::Command* c = Automation::findCommand(name)) {
        json a = ok();
        json r = (*c)(cmd);
        if (r.is_object()) a.update(r);
        return a;
    }
    return fail(fmt::format("unknown command \"{}\"", name));
}

// --- Time ---

json Driver::cmdFrames(const json& cmd) {
    const int frames = whole(cmd, "n", 0, kMaxFrames);
    // For n = 3 the step says true at k = 0, 1 and 2 and false at k = 3, so three frames run. With
    // n = 0 the answer comes without a frame.
    startPending([frames](int k) { return k < frames; },
                 [this] { return json{{"frame", rt_.clock.frameCount()}, {"time", rt_.clock.time()}}; });
    return nullptr;
}

json Driver::cmdAdvance(const json& cmd) {
    const double s = number(cmd, "seconds", 0, kMaxAdvanceSeconds);
    // Refused up front because the target would not be reached while the clock stands still. Zero
    // seconds is fine even then, as the first step already finds the target met.
    if (s > 0 && rt_.clock.timeScale() <= 0)
        throw std::invalid_argument("the game clock is stopped (Clock.timeScale is 0): no game time passes");
    const double start = rt_.clock.time();
    const double target = start + s;
    // Game time follows the time scale, which the game may change on the way:
    // the frame cap keeps a crawling clock from holding the driver.
    startPending(
        [this, start, target, s](int k) {
            // The small tolerance absorbs rounding in the summed frame times; without it a clock a
            // hair short of the target would cost one more frame. The clock may end past the
            // target, since frames are not cut short.
            if (rt_.clock.time() + 1e-9 >= target) return false;
            if (k >= kMaxFrames)
                throw std::runtime_error(fmt::format("advance: stopped after {} frames with {:.3f} of {} s passed",
                                                     kMaxFrames, rt_.clock.time() - start, s));
            return true;
        },
        [this] { return json{{"frame", rt_.clock.frameCount()}, {"time", rt_.clock.time()}}; });
    return nullptr;
}

// --- Input (queued for the input phase of the next frame) ---

json Driver::cmdPointer(const json& cmd) {
    const std::string phase = text(cmd, "phase");
    PointerEvent::Phase p;
    if (phase == "down")
        p = PointerEvent::Phase::Down;
    else if (phase == "move")
        p = PointerEvent::Phase::Move;
    else if (phase == "up")
        p = PointerEvent::Phase::Up;
    else
        throw std::invalid_argument("\"phase\" must be down, move or up");
    const int id = wholeOr(cmd, "id", 0, kMaxPointerId, 0);
    // Answers without running a frame, so several pointer commands, one for each finger for
    // example, can be queued for the same frame.
    queuePointer(rt_.input, p, id, {coordinate(cmd, "x"), coordinate(cmd, "y")});
    return ok();
}

json Driver::cmdTap(const json& cmd) {
    startTap({coordinate(cmd, "x"), coordinate(cmd, "y")});
    return nullptr;
}

// The press and the release go into separate frames, so the game sees the finger down for one
// whole frame. Down is queued at k = 0, up at k = 1, and k = 2 ends the tap after the frame that
// handled the release: two frames in all.
void Driver::startTap(glm::vec2 at, std::function<json()> result) {
    startPending(
        [this, at](int k) {
            if (k == 0) queuePointer(rt_.input, PointerEvent::Phase::Down, 0, at);
            if (k == 1) queuePointer(rt_.input, PointerEvent::Phase::Up, 0, at);
            return k < 2;
        },
        std::move(result));
}

json Driver::cmdTapCell(const json& cmd) {
    json voxel = json::array();
    for (const char* axis : {"x", "y", "z"})
        voxel.push_back(whole(cmd, axis, -kMaxVoxelCoordinate, kMaxVoxelCoordinate));
    // The lookup happens for each command because the game registers and owns this function; the
    // pointer is not kept.
    const Automation::Call* where = Automation::findCall("PixelBuilderManager.cellScreenPoint");
    if (!where) return fail("there is no model whose cells can be tapped");
    // The game answers [x, y] in screen pixels, or throws why the cell cannot be tapped.
    const json p = (*where)(voxel);
    // The shape is checked before indexing, since reading past the end of a constant JSON array is
    // undefined.
    const auto x = p.is_array() && p.size() == 2 ? JsonInput::number(p[0], -kMaxCoordinate, kMaxCoordinate) : std::nullopt;
    const auto y = p.is_array() && p.size() == 2 ? JsonInput::number(p[1], -kMaxCoordinate, kMaxCoordinate) : std::nullopt;
    if (!x || !y) return fail(fmt::format("the game gave no screen point for the cell: {}", p.dump()));
    const glm::vec2 at{static_cast<float>(*x), static_cast<float>(*y)};
    // A finger there would press the UI, not the cell: say what covers it.
    if (EventSystem* ui = EventSystem::Instance.get(); ui && ui->pressLandsOnUi(at)) {
        // The raycast serves the message alone; the press test has already decided, so a null
        // graphic is shown as "?".
        const Graphic* over = ui->raycast(at);
        return fail(fmt::format("the tap at ({:.0f}, {:.0f}) would land on the UI (\"{}\"), not on the cell", at.x,
                                at.y, over ? over->gameObject()->path() : std::string("?")));
    }
    // The screen point was worked out before the tap's first frame and is not updated if the view
    // moves during the tap. The answer reports the point that was pressed.
    startTap(at, [at] { return json{{"x", at.x}, {"y", at.y}}; });
    return nullptr;
}

json Driver::cmdDrag(const json& cmd) {
    const glm::vec2 from = point(cmd, "from");
    const glm::vec2 to = point(cmd, "to");
    const int n = wholeOr(cmd, "frames", 1, kMaxFrames, 10);
    const int fingers = wholeOr(cmd, "fingers", 1, 2, 1);
    // Two fingers move side by side, 80 px apart, by the same amount.
    const glm::vec2 spread = fingers == 2 ? glm::vec2(40.f, 0.f) : glm::vec2(0.f);
    // With n = 10, down is queued at k = 0, moves at k = 1 to 10, the last exactly at the end
    // point, and up at k = 11; k = 12 ends it after 12 frames. A second finger doubles the events,
    // not the frames. The lower limit of 1 on n keeps the division valid.
    startPending([this, from, to, n, fingers, spread](int k) {
        auto each = [&](PointerEvent::Phase p, glm::vec2 at) {
            if (fingers == 1) {
                queuePointer(rt_.input, p, 0, at);
            } else {
                queuePointer(rt_.input, p, 0, at - spread);
                queuePointer(rt_.input, p, 1, at + spread);
            }
        };
        if (k == 0) each(PointerEvent::Phase::Down, from);
        else if (k <= n) each(PointerEvent::Phase::Move, glm::mix(from, to, static_cast<float>(k) / n));
        else if (k == n + 1) each(PointerEvent::Phase::Up, to);
        return k <= n + 1;
    });
    return nullptr;
}

json Driver::cmdPinch(const json& cmd) {
    const glm::vec2 c = point(cmd, "center");
    const float d0 = static_cast<float>(number(cmd, "from", 0, kMaxCoordinate));
    const float d1 = static_cast<float>(number(cmd, "to", 0, kMaxCoordinate));
    const int n = wholeOr(cmd, "frames", 1, kMaxFrames, 10);
    // The distances are between the two fingers, which lie level on either side of the centre.
    // From 100 to 200 in 10 frames, k = 5 gives 150, so each finger is 75 px from the centre. The
    // timing is that of a drag: n + 2 frames.
    startPending([this, c, d0, d1, n](int k) {
        auto both = [&](PointerEvent::Phase p, float d) {
            queuePointer(rt_.input, p, 0, c - glm::vec2(d / 2, 0));
            queuePointer(rt_.input, p, 1, c + glm::vec2(d / 2, 0));
        };
        if (k == 0) both(PointerEvent::Phase::Down, d0);
        else if (k <= n) both(PointerEvent::Phase::Move, d0 + (d1 - d0) * static_cast<float>(k) / n);
        else if (k == n + 1) both(PointerEvent::Phase::Up, d1);
        return k <= n + 1;
    });
    return nullptr;
}

json Driver::cmdWheel(const json& cmd) {
    // All fields are read before anything is started, so a bad one is reported with no event
    // queued.
    const WheelEvent e{{coordinate(cmd, "x"), coordinate(cmd, "y")},
                       static_cast<float>(number(cmd, "delta", -kMaxWheelSteps, kMaxWheelSteps))};
    startPending([this, e](int k) {
        if (k == 0) rt_.input.queue(e);
        return k < 1;
    });
    return nullptr;
}

// --- The game ---

json Driver::cmdClick(const json& cmd) {
    const std::string path = text(cmd, "path");
    GameObject* o = findObject(rt_.scene, path);
    if (!o) return fail(fmt::format("no object at \"{}\"", path));
    if (!o->activeInHierarchy()) return fail(fmt::format("\"{}\" is not active", path));
    Button* b = o->getComponent<Button>();
    if (!b) return fail(fmt::format("\"{}\" is not a button", path));
    if (!b->interactable) return fail(fmt::format("\"{}\" is not interactable", path));
    // The tap needs a real position, so a button without one on the screen is refused here instead
    // of being invoked directly.
    const std::optional<glm::vec2> at = EventSystem::screenCenterOf(*o);
    if (!at) return fail(fmt::format("\"{}\" is not on the screen", path));
    // A player's tap at the button's centre, through the same input path as
    // a finger: whatever lies over the button takes it instead, and then the
    // command says so.
    auto reached = std::make_shared<bool>(false);
    // The flag's address doubles as the owner tag by which the listener is removed later. The
    // listener and the result function share the flag, so the tag stays valid until both are gone.
    b->onClick.add([reached] { *reached = true; }, reached.get());
    // The tap may destroy the button, for example by closing its page, so the result function
    // looks it up again and skips the removal if it no longer exists.
    Ref<Button> button(b);
    startTap(*at, [button, reached, path, at = *at] {
        if (Button* still = button.get()) still->onClick.removeOwner(reached.get());
        // Returned from a result function, this failure overrides the ok that beforeFrame() has
        // prepared.
        if (!*reached)
            return fail(fmt::format("the tap at ({:.0f}, {:.0f}) did not reach \"{}\": something covers it", at.x,
                                    at.y, path));
        return json{{"x", at.x}, {"y", at.y}};
    });
    return nullptr;
}

json Driver::cmdCall(const json& cmd) {
    const std::string fn = text(cmd, "fn");
    json args = cmd.contains("args") ? cmd["args"] : json::array();
    if (!args.is_array()) return fail("\"args\" must be an array");
    const Automation::Call* c = Automation::findCall(fn);
    if (!c) return fail(fmt::format("unknown function \"{}\"", fn));
    json a = ok();
    // The value is kept under its own member whatever its type, so a function's result cannot
    // overwrite "ok".
    a["result"] = (*c)(args);
    return a;
}

json Driver::cmdInspect(const json& cmd) {
    const std::string target = text(cmd, "target");
    json a = ok();
    // A plain inspector takes precedence over one with arguments under the same name. The second
    // kind receives the whole command, so it can read further members from it.
    if (const Automation::Inspect* i = Automation::findInspect(target)) {
        a["state"] = (*i)();
    } else if (const Automation::InspectWithArgs* w = Automation::findInspectWithArgs(target)) {
        a["state"] = (*w)(cmd);
    } else {
        return fail(fmt::format("nothing to inspect under \"{}\"", target));
    }
    return a;
}

json Driver::cmdObject(const json& cmd) {
    const std::string path = text(cmd, "path");
    GameObject* o = findObject(rt_.scene, path);
    if (!o) return fail(fmt::format("no object at \"{}\"", path));
    json state = {{"name", o->name()},
                  {"path", o->path()},
                  {"activeSelf", o->activeSelf()},
                  {"activeInHierarchy", o->activeInHierarchy()},
                  {"layer", o->layer},
                  {"childCount", o->childCount()}};
    json types = json::array();
    // Every component writes into the same state object, so equal member names overwrite each
    // other in component order. The members set after this loop win over any a component wrote.
    for (const auto& c : o->components()) {
        types.push_back(c->typeName());
        c->inspect(state);
    }
    state["components"] = std::move(types);
    // A UI object's place on the screen, for layout checks: its bounding box
    // and the part of it that shows (inside the window and any scroll view or
    // mask around it; null when none does), [x, y, width, height] in window
    // pixels from the lower left corner.
    if (const auto* rect = dynamic_cast<const RectTransform*>(o->transform()))
        if (const Canvas* canvas = UiOrder::canvasOf(*o)) {
            // Converts the two corners and takes the size from their difference: corners (10, 20)
            // and (110, 60) give [10, 20, 100, 40].
            auto toScreen = [canvas](const Rect& r) {
                const glm::vec2 lo = canvas->rootToScreen(r.min()), hi = canvas->rootToScreen(r.max());
                return json({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            };
            // An object with no rect transform or no canvas gets neither rectangle, which differs
            // from a visibleRect of null: that one means a UI object of which nothing shows.
            const Rect box = rect->rootRect();
            state["screenRect"] = toScreen(box);
            Rect shown = UiOrder::intersect(box, canvas->rectTransform()->rect());
            if (const std::optional<Rect> clip = UiOrder::clipOf(*o)) shown = UiOrder::intersect(shown, *clip);
            state["visibleRect"] = shown.width > 0 && shown.height > 0 ? toScreen(shown) : json(nullptr);
        }
    json a = ok();
    a["state"] = std::move(state);
    return a;
}

json Driver::cmdKvGet(const json& cmd) {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return fail("no key-value store");
    const std::string key = member(cmd, "key").get<std::string>();
    json a = ok();
    a["key"] = key;
    // These nulls stand when the key is not in the store. That is still an ok answer, and the null
    // type is how a caller recognises an absent key.
    a["value"] = nullptr;
    a["type"] = nullptr;
    if (auto v = kv->get(key)) {
        if (auto* i = std::get_if<int>(&*v)) {
            a["value"] = *i;
            a["type"] = "int";
        } else if (auto* f = std::get_if<float>(&*v)) {
            a["value"] = *f;
            a["type"] = "float";
        } else if (auto* s = std::get_if<std::string>(&*v)) {
            a["value"] = *s;
            a["type"] = "string";
        }
    }
    return a;
}

json Driver::cmdKvSet(const json& cmd) {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return fail("no key-value store");
    const std::string key = member(cmd, "key").get<std::string>();
    // Counts which members are present, whatever they hold, so giving none or two is refused
    // before anything is written.
    const int given = int(cmd.contains("int")) + int(cmd.contains("float")) + int(cmd.contains("string"));
    if (given != 1) return fail("kv_set takes exactly one of \"int\", \"float\", \"string\"");
    KeyValueStore::WriteResult written;
    if (cmd.contains("int")) {
        const json& v = cmd["int"];
        if (!v.is_number_integer()) return fail("\"int\" must be an integer");
        const auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return fail("\"int\" is out of the 32-bit range");
        written = kv->setInt(key, static_cast<int>(n));
    } else if (cmd.contains("float")) {
        // The member's name decides the stored type, not the way the number is written: "float": 3
        // is stored as a float.
        if (!cmd["float"].is_number()) return fail("\"float\" must be a number");
        written = kv->setFloat(key, cmd["float"].get<float>());
    } else {
        if (!cmd["string"].is_string()) return fail("\"string\" must be a string");
        written = kv->setString(key, cmd["string"].get<std::string>());
    }
    // A write the store reports as failed is answered with its own reason, so ok is not sent for a
    // value it did not take.
    if (!written) return fail(written.error);
    return ok();
}

} // namespace vb
