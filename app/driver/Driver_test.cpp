#include "app/driver/Driver.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/testing/FaultVfs.hpp"
#include "engine/testing/TempDir.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vb;
using json = nlohmann::json;

namespace {

// GoogleTest builds a new fixture for each test, so clock changes and scene objects do not carry
// over. Members are constructed from top to bottom and destroyed in reverse: the driver comes last
// because it keeps a reference to the runtime and its callback writes into answers.
struct DriverTest : ::testing::Test {
    Engine engine = Engine::forTests(); // runs the EventSystem in its gesture phase
    Runtime& rt = engine.runtime;
    std::vector<json> answers;
    Driver driver{rt, [this](const std::string& l) { answers.push_back(json::parse(l)); }};

    // Sends one command and returns its single answer. The list is emptied first, so the count
    // covers this command alone; with no answer the check fails and a null value is returned
    // instead of reading from an empty list.
    json run(const json& cmd) {
        answers.clear();
        driver.runToCompletion(cmd.dump());
        EXPECT_EQ(answers.size(), 1u) << cmd.dump();
        return answers.empty() ? json() : answers.back();
    }
};

TEST_F(DriverTest, ClickTapsTheButtonsCentreThroughTheUiAndObjectReportsState) {
    GameObject* canvas = rt.scene.createObject<RectTransform>("canvas");
    canvas->addComponent<Canvas>()->setScreenSize({540.f, 960.f});
    canvas->addComponent<EventSystem>();
    // Both anchors sit at the canvas centre, so `at` is an offset from there in canvas units, two
    // of which make one window pixel at this screen size. The Image is what a touch can hit, which
    // is how the bare cover panel below gets in the way.
    auto place = [&](const char* name, glm::vec2 at) {
        GameObject* o = rt.scene.createObject<RectTransform>(name, canvas);
        auto* r = dynamic_cast<RectTransform*>(o->transform());
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->setSizeDelta({200.f, 100.f});
        r->setAnchoredPosition(at);
        o->addComponent<Image>();
        return o;
    };
    GameObject* ok = place("ok btn", {0.f, -300.f});
    auto* button = ok->addComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });

    // The canvas centre is (270, 480) in window pixels. The offset of -300 units is -150 pixels,
    // which puts the button's centre at (270, 330).
    json a = run({{"cmd", "click"}, {"path", "canvas/ok btn"}});
    EXPECT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(a["x"], 270) << "the centre, in window pixels";
    EXPECT_EQ(a["y"], 330);
    EXPECT_TRUE(run({{"cmd", "click"}, {"path", "ok btn"}})["ok"].get<bool>()) << "the first active of that name";
    EXPECT_EQ(clicks, 2);

    // A panel over the button takes the tap, as it would a finger's.
    GameObject* cover = place("cover", {0.f, -300.f});
    a = run({{"cmd", "click"}, {"path", "ok btn"}});
    EXPECT_FALSE(a["ok"].get<bool>());
    EXPECT_NE(a["error"].get<std::string>().find("covers it"), std::string::npos) << a.dump();
    cover->setActive(false);

    // A button that cannot be pressed is an error as well, so a script does not take a tap without
    // effect for a click. The flag is set back before the next step, which leaves being inactive
    // as the one reason for that refusal.
    button->interactable = false;
    EXPECT_FALSE(run({{"cmd", "click"}, {"path", "ok btn"}})["ok"].get<bool>());
    button->interactable = true;
    ok->setActive(false);
    a = run({{"cmd", "click"}, {"path", "canvas/ok btn"}});
    EXPECT_FALSE(a["ok"].get<bool>());
    EXPECT_NE(a["error"].get<std::string>().find("not active"), std::string::npos);
    // Still the two clicks from the start: none of the three refused commands reached the button.
    EXPECT_EQ(clicks, 2);

    // Unlike click, object also answers for an inactive object, so a script can find out why a
    // click was refused.
    json o = run({{"cmd", "object"}, {"path", "canvas/ok btn"}});
    ASSERT_TRUE(o["ok"].get<bool>());
    EXPECT_EQ(o["state"]["activeSelf"], false);
    EXPECT_EQ(o["state"]["components"], json({"RectTransform", "Image", "Button"}));
    EXPECT_EQ(o["state"]["interactable"], true);

    // Where a UI object is on the screen, in window pixels from the lower
    // left corner, and how much of it shows.
    o = run({{"cmd", "object"}, {"path", "canvas/cover"}});
    // The panel's 200 x 100 units are 100 x 50 pixels. Around the centre (270, 330) its lower left
    // corner is (270 - 50, 330 - 25) = (220, 305).
    EXPECT_EQ(o["state"]["screenRect"], json({220, 305, 100, 50}));
    EXPECT_EQ(o["state"]["visibleRect"], json({220, 305, 100, 50}));
    dynamic_cast<RectTransform*>(cover->transform())->setAnchoredPosition({1000.f, 0.f}); // beyond the right edge
    o = run({{"cmd", "object"}, {"path", "canvas/cover"}});
    // 1000 units to the right are 500 pixels: the centre is at x = 770 and the left edge at 720,
    // past the window's width of 540. The rectangle is still reported, while the visible part is
    // null and not an empty rectangle.
    EXPECT_EQ(o["state"]["screenRect"], json({720, 455, 100, 50}));
    EXPECT_TRUE(o["state"]["visibleRect"].is_null()) << "off the screen";
    dynamic_cast<RectTransform*>(cover->transform())->setAnchoredPosition({-540.f, 0.f}); // across the left edge
    o = run({{"cmd", "object"}, {"path", "canvas/cover"}});
    // -540 units are -270 pixels, so the centre lies on the window's left edge and the rectangle
    // runs from x = -50 to 50. Clipping at 0 leaves a width of 50.
    EXPECT_EQ(o["state"]["screenRect"], json({-50, 455, 100, 50}));
    EXPECT_EQ(o["state"]["visibleRect"], json({0, 455, 50, 50})) << "the half inside the window";
    EXPECT_FALSE(run({{"cmd", "object"}, {"path", "nothing here"}})["ok"].get<bool>());
}

TEST_F(DriverTest, CallInspectAndPropertiesThroughTheRegistry) {
    // The callbacks registered below hold this local by reference, so they must be removed before
    // the test returns; the registry is static and outlives it.
    int coins = 5;
    Automation::addProperty(
        "Test.Coins", [&] { return json(coins); }, [&](const json& v) { coins = v.get<int>(); });
    Automation::addCall("Test.Add", [](const json& args) { return json(args.at(0).get<int>() + args.at(1).get<int>()); });
    Automation::addInspect("Test", [&] { return json{{"coins", coins}}; });

    // A property is reached through the same command as a call: without arguments it is read, with
    // one it is set and the new value comes back.
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Coins"}})["result"], 5);
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Coins"}, {"args", {42}}})["result"], 42);
    EXPECT_EQ(coins, 42);
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Add"}, {"args", {2, 3}}})["result"], 5);
    EXPECT_EQ(run({{"cmd", "inspect"}, {"target", "Test"}})["state"]["coins"], 42);
    // A call with missing arguments is an error answer, not a crash.
    json bad = run({{"cmd", "call"}, {"fn", "Test.Add"}, {"args", {1}}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    // The engine's own property goes the same way. 0.5 is exact in binary, so the answer can be
    // compared directly even though the clock keeps a float.
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Clock.timeScale"}, {"args", {0.5}}})["result"], 0.5);
    EXPECT_FLOAT_EQ(rt.clock.timeScale(), 0.5f);
    EXPECT_FALSE(run({{"cmd", "call"}, {"fn", "Clock.timeScale"}, {"args", {-1}}})["ok"].get<bool>());
    Automation::removeCall("Test.Coins");
    Automation::removeCall("Test.Add");
    Automation::removeInspect("Test");
}

TEST_F(DriverTest, InputCommandsQueueEventsFrameByFrame) {
    // Each event is stored with the number of the frame that delivered it, so the test can check
    // the timing as well as the order.
    std::vector<std::pair<std::uint64_t, PointerEvent>> seen;
    rt.onGestures.add([&] {
        for (const PointerEvent& e : rt.input.pointerEvents()) seen.emplace_back(rt.clock.frameCount(), e);
    });
    run({{"cmd", "tap"}, {"x", 10}, {"y", 20}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second.phase, PointerEvent::Phase::Down);
    EXPECT_EQ(seen[1].second.phase, PointerEvent::Phase::Up);
    EXPECT_EQ(seen[1].first, seen[0].first + 1) << "down, one frame, up";

    seen.clear();
    run({{"cmd", "pinch"}, {"center", {100, 100}}, {"from", 100}, {"to", 200}, {"frames", 4}});
    ASSERT_EQ(seen.size(), 12u); // 2 down, 4 x 2 moves, 2 up
    // Indices 0 and 1 are the downs, 2 to 9 the four pairs of moves, 10 and 11 the ups. The last
    // pair of moves must already have the full final distance of 200, and afterwards no finger may
    // be left down.
    const PointerEvent& lastMoveA = seen[8].second;
    const PointerEvent& lastMoveB = seen[9].second;
    EXPECT_FLOAT_EQ(lastMoveB.pos.x - lastMoveA.pos.x, 200.f);
    EXPECT_TRUE(rt.input.pointersDown().empty());
}

TEST_F(DriverTest, TapCellTapsWhereTheGameSaysTheCellShows) {
    std::vector<std::pair<std::uint64_t, PointerEvent>> seen;
    rt.onGestures.add([&] {
        for (const PointerEvent& e : rt.input.pointerEvents()) seen.emplace_back(rt.clock.frameCount(), e);
    });
    // The cell's place comes from a registered call. Until one is registered the command has to
    // fail and must not tap at some default point.
    json none = run({{"cmd", "tap_cell"}, {"x", 1}, {"y", 2}, {"z", 3}});
    EXPECT_FALSE(none["ok"].get<bool>()) << "no colouring scene, no cells";

    // Plays the game's part: one known cell has a screen point, and any other throws. The
    // exception's text is expected back in the driver's error answer.
    Automation::addCall("PixelBuilderManager.cellScreenPoint", [](const json& args) {
        if (args != json({1, 2, 3})) throw std::invalid_argument("no cell is built there");
        return json({123.5, 456});
    });
    json a = run({{"cmd", "tap_cell"}, {"x", 1}, {"y", 2}, {"z", 3}});
    ASSERT_TRUE(a["ok"].get<bool>()) << a.dump();
    EXPECT_EQ(a["x"], 123.5);
    EXPECT_EQ(a["y"], 456);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second.phase, PointerEvent::Phase::Down);
    EXPECT_EQ(seen[0].second.pos, glm::vec2(123.5f, 456.f));
    EXPECT_EQ(seen[1].second.phase, PointerEvent::Phase::Up);
    EXPECT_EQ(seen[1].first, seen[0].first + 1) << "down, one frame, up, as a tap";

    // A panel over the cell's point would take the finger: an error naming it,
    // and no tap. A picture that lets touches through is no obstacle.
    rt.onGestures.add([] {
        if (EventSystem::Instance) EventSystem::Instance->processFrame();
    });
    GameObject* canvas = rt.scene.createObject<RectTransform>("canvas");
    canvas->addComponent<Canvas>()->setScreenSize({540.f, 960.f});
    canvas->addComponent<EventSystem>();
    GameObject* timer = rt.scene.createObject<RectTransform>("timer box", canvas);
    auto* r = dynamic_cast<RectTransform*>(timer->transform());
    r->setSizeDelta({400.f, 400.f});
    // The reverse of the canvas mapping: the point's offset from the window's centre, (-146.5,
    // -24) pixels, times two gives canvas units. The box is 200 pixels a side, so it covers the
    // point with plenty to spare.
    r->setAnchoredPosition(glm::vec2(123.5f - 270.f, 456.f - 480.f) * 2.f);
    Image* box = timer->addComponent<Image>();
    seen.clear();
    json covered = run({{"cmd", "tap_cell"}, {"x", 1}, {"y", 2}, {"z", 3}});
    EXPECT_FALSE(covered["ok"].get<bool>());
    EXPECT_NE(covered["error"].get<std::string>().find("canvas/timer box"), std::string::npos) << covered.dump();
    // One more frame, because input that was queued in spite of the error would only show up when
    // a frame delivers it.
    rt.runFrame();
    EXPECT_TRUE(seen.empty()) << "nothing is tapped";
    box->raycastTarget = false;
    EXPECT_TRUE(run({{"cmd", "tap_cell"}, {"x", 1}, {"y", 2}, {"z", 3}})["ok"].get<bool>());

    seen.clear();
    json bad = run({{"cmd", "tap_cell"}, {"x", 4}, {"y", 2}, {"z", 3}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    EXPECT_NE(bad["error"].get<std::string>().find("no cell is built there"), std::string::npos);
    // A cell has whole coordinates: 1.5 is refused and not rounded to a neighbouring cell.
    EXPECT_FALSE(run({{"cmd", "tap_cell"}, {"x", 1.5}, {"y", 2}, {"z", 3}})["ok"].get<bool>());
    rt.runFrame();
    EXPECT_TRUE(seen.empty()) << "nothing is tapped for a cell that does not show";
    Automation::removeCall("PixelBuilderManager.cellScreenPoint");
}

} // namespace

namespace {

// A call command nested `depth` levels deep in all: the command's object, then
// its arguments' arrays.
std::string nestedArgs(int depth) {
    // The command's object is the first level, so the arrays make up the rest: a depth of 3 gives
    // "args":[[1]].
    const auto arrays = static_cast<std::size_t>(depth - 1);
    return R"({"cmd":"call","fn":"Test.Echo","args":)" + std::string(arrays, '[') + "1" + std::string(arrays, ']') +
           "}";
}

// Hostile numbers and nesting: every one is an error answer that names the
// field, nothing is queued or run for it, and the driver goes on.
TEST_F(DriverTest, BadNumbersAndDeepNestingAreErrorsNamingTheFieldAndTheDriverGoesOn) {
    // Stays at 0 as long as no refused command gets as far as running its call.
    int echoes = 0;
    Automation::addCall("Test.Echo", [&](const json& args) {
        ++echoes;
        return args;
    });
    std::vector<PointerEvent> seen;
    rt.onGestures.add([&] {
        for (const PointerEvent& e : rt.input.pointerEvents()) seen.push_back(e);
    });
    // The line is kept as raw text because a json value cannot carry these cases: 1e309 would
    // become infinity, which the library writes out as null. The error is a part of the expected
    // message, so a case can check just the field's name.
    struct Case {
        std::string line;
        const char* error;
    };
    // Grouped by where the refusal happens: in the JSON reader, in a field's own range or type
    // check, or at the nesting limit. Some numbers are chosen for their type: 1e39 fits a double
    // but not a float, and 1e300 fits neither a float nor an int, so the range has to be checked
    // before converting.
    const Case cases[] = {
        // Beyond the double range: the JSON reader refuses the line.
        {R"({"cmd":"frames","n":1e309})", "malformed command"},
        {R"({"cmd":"tap","x":-1e309,"y":0})", "number overflow"},
        {R"({"cmd":"kv_set","key":"k","float":1e309})", "number overflow"},
        // Out of each field's range.
        {R"({"cmd":"frames","n":1e300})", R"("n" must be a whole number from 0 to 100000)"},
        {R"({"cmd":"frames","n":2.5})", R"("n" must be a whole number)"},
        {R"({"cmd":"frames","n":100001})", R"("n")"},
        {R"({"cmd":"frames","n":"3"})", R"("n")"},
        {R"({"cmd":"advance","seconds":1e308})", R"("seconds" must be a number from 0 to 600)"},
        {R"({"cmd":"advance","seconds":-1})", R"("seconds")"},
        {R"({"cmd":"drag","from":[0,0],"to":[9,9],"frames":1e300})", R"("frames" must be a whole number from 1 to 100000)"},
        {R"({"cmd":"drag","from":[0,0],"to":[9,9],"frames":-1e18})", R"("frames")"},
        {R"({"cmd":"drag","from":[0,0],"to":[9,9],"frames":0})", R"("frames")"},
        {R"({"cmd":"drag","from":[1e300,0],"to":[9,9]})", R"("from" must be [x, y])"},
        {R"({"cmd":"drag","from":[0,0],"to":[9,9],"fingers":2.5})", R"("fingers")"},
        {R"({"cmd":"pinch","center":[0,0],"from":10,"to":20,"frames":1e300})", R"("frames")"},
        {R"({"cmd":"pinch","center":[0,0],"from":-10,"to":20})", R"("from" must be a number from 0 to 100000)"},
        {R"({"cmd":"pointer","phase":"down","id":1e300,"x":0,"y":0})", R"("id" must be a whole number from 0 to 31)"},
        {R"({"cmd":"pointer","phase":"down","x":3e38,"y":0})", R"("x" must be a number from -100000 to 100000)"},
        {R"({"cmd":"pointer","phase":5,"x":0,"y":0})", R"("phase" must be a text)"},
        {R"({"cmd":"tap","x":1,"y":"2"})", R"("y" must be a number)"},
        {R"({"cmd":"wheel","x":1,"y":2,"delta":1e39})", R"("delta" must be a number from -1000 to 1000)"},
        {R"({"cmd":"tap_cell","x":1e300,"y":0,"z":0})", R"("x" must be a whole number)"},
        {R"({"cmd":"call","fn":5})", R"("fn" must be a text)"},
        {R"({"cmd":"call","fn":"Clock.timeScale","args":[1e8]})", "Clock.timeScale must be a number from 0 to 100"},
        {R"({"cmd":"call","fn":"Clock.timeScale","args":["fast"]})", "Clock.timeScale"},
        {R"({"cmd":"inspect","target":{"a":1}})", R"("target" must be a text)"},
        // Nested beyond the limit: refused before it is parsed or copied.
        {nestedArgs(65), "nested deeper than 64 levels"},
        {nestedArgs(200000), "nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        // Shortened, since the deepest case is a line of some 400,000 characters.
        SCOPED_TRACE(c.line.substr(0, 80));
        answers.clear();
        driver.runToCompletion(c.line);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0]["ok"].get<bool>()) << answers[0].dump();
        EXPECT_NE(answers[0]["error"].get<std::string>().find(c.error), std::string::npos) << answers[0].dump();
        // A refused command must not stay behind as the pending one, or it would hold up the next
        // case.
        EXPECT_FALSE(driver.busy());
    }
    EXPECT_TRUE(seen.empty()) << "no input of a refused command reaches the game";
    EXPECT_EQ(echoes, 0);
    EXPECT_FLOAT_EQ(rt.clock.timeScale(), 1.f);

    // At the limits, the same commands run.
    const json deep = run(json::parse(nestedArgs(64)));
    EXPECT_TRUE(deep["ok"].get<bool>()) << deep.dump().substr(0, 200);
    EXPECT_EQ(echoes, 1);
    // The highest id and both ends of the coordinate range are allowed. The finger is left down on
    // purpose, so this command contributes a single event.
    EXPECT_TRUE(run({{"cmd", "pointer"}, {"phase", "down"}, {"id", 31}, {"x", -100000}, {"y", 100000}})["ok"]);
    EXPECT_EQ(run({{"cmd", "frames"}, {"n", 2.0}})["frames"], 2) << "a float with a whole value is a whole number";
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Clock.timeScale"}, {"args", {100}}})["result"], 100);
    // The frames command above has run two frames since the press, so the event has been delivered
    // by now, and holding the finger has added no others.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, 31);
    Automation::removeCall("Test.Echo");
}

// An advance is bounded in game time and in frames: with the clock stopped it
// is refused, with the clock crawling it gives up after the frame cap.
TEST_F(DriverTest, AdvanceNeverHoldsTheDriverForLong) {
    // At scale 0 game time stands still, so waiting for one second of it would never end.
    rt.clock.setTimeScale(0.f);
    json a = run({{"cmd", "advance"}, {"seconds", 1}});
    EXPECT_FALSE(a["ok"].get<bool>());
    EXPECT_NE(a["error"].get<std::string>().find("Clock.timeScale is 0"), std::string::npos) << a.dump();
    EXPECT_TRUE(run({{"cmd", "advance"}, {"seconds", 0}})["ok"].get<bool>()) << "no time asked, none needed";

    // A frame is 1/48 s, so at this scale 600 s of game time would take 28.8 billion frames. The
    // cap of 100000 frames has to end the command, with an error, as the time asked for was not
    // reached.
    rt.clock.setTimeScale(1e-6f);
    const std::uint64_t before = rt.clock.frameCount();
    a = run({{"cmd", "advance"}, {"seconds", 600}});
    EXPECT_FALSE(a["ok"].get<bool>());
    EXPECT_NE(a["error"].get<std::string>().find("stopped after 100000 frames"), std::string::npos) << a.dump();
    EXPECT_EQ(rt.clock.frameCount() - before, 100000u);
    rt.clock.setTimeScale(1.f);
    // 0.5 s at 48 frames a second are 24 frames.
    EXPECT_EQ(run({{"cmd", "advance"}, {"seconds", 0.5}})["frames"], 24) << "the driver goes on";
}

// The answer to quit comes once the game has saved: a process killed as soon
// as it reads the answer keeps the save.
TEST_F(DriverTest, QuitAnswersOnlyAfterTheGameHasSaved) {
    // A start value that no real count here can have, so a listener that never ran is not mistaken
    // for one that saw 0 answers.
    std::size_t answersWhenSaved = 99;
    int saves = 0;
    rt.onQuit.add([&] {
        answersWhenSaved = answers.size();
        ++saves;
    });
    answers.clear();
    // Submitted directly, with no frames run: quit has to save and answer within this one call.
    driver.submit(R"({"cmd":"quit"})");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(answersWhenSaved, 0u) << "saved before the answer was written";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]["ok"].get<bool>());
    EXPECT_TRUE(driver.quitAsked());
    EXPECT_TRUE(rt.quitRequested());
    rt.shutdown(); // the app's own call at the end of the run saves nothing twice
    EXPECT_EQ(saves, 1);
}

// kv_set answers what the store did: ok when the value was committed, an
// error with the store's reason when it was not.
TEST(DriverStore, KvSetAnswersAnErrorWhenTheValueWasNotSaved) {
    // Declared before the engine, and so destroyed after it: the store that the engine owns does
    // its file access through this VFS and keeps its database in the directory below. The shared
    // fixture is not used because its engine is built without a store of the test's choosing.
    vb::testing::FaultVfs vfs;
    vb::testing::TempDir dir("vb-driver-kv");
    KeyValueStore::Options options;
    options.vfs = vb::testing::FaultVfs::kName;
    auto kv = KeyValueStore::open(dir / "voxbloom.db", options);
    ASSERT_NE(kv, nullptr);
    // An engine on the store whose writes the test makes fail, and its driver.
    Engine engine({.paths = Paths::fromEnvironment(dir.path()), .store = std::move(kv)});
    std::vector<json> answers;
    Driver driver{engine.runtime, [&](const std::string& l) { answers.push_back(json::parse(l)); }};
    auto run = [&](const json& cmd) {
        answers.clear();
        driver.runToCompletion(cmd.dump());
        EXPECT_EQ(answers.size(), 1u) << cmd.dump();
        return answers.empty() ? json() : answers.back();
    };

    EXPECT_EQ(run({{"cmd", "kv_set"}, {"key", "k"}, {"int", 3}}), json({{"ok", true}}));
    // From here on each write fails as on a full disk, until the faults are cleared.
    vfs.add({.op = vb::testing::FaultVfs::Op::Write, .times = vb::testing::FaultVfs::kForever, .code = SQLITE_FULL});
    vb::Log::Capture quiet;
    // One value for each type that kv_set takes, so all three ways of storing have to report the
    // failure.
    for (const json& value : {json{{"int", 4}}, json{{"float", 4.5}}, json{{"string", "four"}}}) {
        json cmd = {{"cmd", "kv_set"}, {"key", "k"}};
        // Merges the typed value into the command, for example to
        // {"cmd":"kv_set","key":"k","int":4}.
        cmd.update(value);
        const json a = run(cmd);
        EXPECT_EQ(a["ok"], false) << a.dump();
        EXPECT_NE(a["error"].get<std::string>().find("database or disk is full"), std::string::npos) << a.dump();
    }
    // The value committed first is still there: the failed writes neither replaced it nor show up
    // when reading.
    EXPECT_EQ(run({{"cmd", "kv_get"}, {"key", "k"}})["value"], 3);
    vfs.clear();
    // With the faults gone the same store accepts writes again, so the earlier failures did not
    // leave it stuck.
    EXPECT_EQ(run({{"cmd", "kv_set"}, {"key", "k"}, {"int", 5}}), json({{"ok", true}}));
}

} // namespace
