#include "app/driver/Driver.hpp"

#include "engine/core/Automation.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

using namespace vb;
using json = nlohmann::json;

namespace {

struct DriverTest : ::testing::Test {
    Runtime rt{{.simulated = true}};
    std::vector<json> answers;
    Driver driver{rt, [this](const std::string& l) { answers.push_back(json::parse(l)); }};

    json run(const json& cmd) {
        answers.clear();
        driver.runToCompletion(cmd.dump());
        EXPECT_EQ(answers.size(), 1u) << cmd.dump();
        return answers.empty() ? json() : answers.back();
    }
};

TEST_F(DriverTest, ClickTapsTheButtonsCentreThroughTheUiAndObjectReportsState) {
    rt.onGestures.add([] {
        if (EventSystem::Instance) EventSystem::Instance->processFrame();
    });
    GameObject* canvas = rt.scene.createObject<RectTransform>("canvas");
    canvas->addComponent<Canvas>()->setScreenSize({540.f, 960.f});
    canvas->addComponent<EventSystem>();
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

    button->interactable = false;
    EXPECT_FALSE(run({{"cmd", "click"}, {"path", "ok btn"}})["ok"].get<bool>());
    button->interactable = true;
    ok->setActive(false);
    a = run({{"cmd", "click"}, {"path", "canvas/ok btn"}});
    EXPECT_FALSE(a["ok"].get<bool>());
    EXPECT_NE(a["error"].get<std::string>().find("not active"), std::string::npos);
    EXPECT_EQ(clicks, 2);

    json o = run({{"cmd", "object"}, {"path", "canvas/ok btn"}});
    ASSERT_TRUE(o["ok"].get<bool>());
    EXPECT_EQ(o["state"]["activeSelf"], false);
    EXPECT_EQ(o["state"]["components"], json({"RectTransform", "Image", "Button"}));
    EXPECT_EQ(o["state"]["interactable"], true);
}

TEST_F(DriverTest, CallInspectAndPropertiesThroughTheRegistry) {
    int coins = 5;
    Automation::addProperty(
        "Test.Coins", [&] { return json(coins); }, [&](const json& v) { coins = v.get<int>(); });
    Automation::addCall("Test.Add", [](const json& args) { return json(args.at(0).get<int>() + args.at(1).get<int>()); });
    Automation::addInspect("Test", [&] { return json{{"coins", coins}}; });

    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Coins"}})["result"], 5);
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Coins"}, {"args", {42}}})["result"], 42);
    EXPECT_EQ(coins, 42);
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Test.Add"}, {"args", {2, 3}}})["result"], 5);
    EXPECT_EQ(run({{"cmd", "inspect"}, {"target", "Test"}})["state"]["coins"], 42);
    // A call with missing arguments is an error answer, not a crash.
    json bad = run({{"cmd", "call"}, {"fn", "Test.Add"}, {"args", {1}}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    EXPECT_EQ(run({{"cmd", "call"}, {"fn", "Clock.timeScale"}, {"args", {0.5}}})["result"], 0.5);
    EXPECT_FLOAT_EQ(rt.clock.timeScale(), 0.5f);
    EXPECT_FALSE(run({{"cmd", "call"}, {"fn", "Clock.timeScale"}, {"args", {-1}}})["ok"].get<bool>());
    Automation::removeCall("Test.Coins");
    Automation::removeCall("Test.Add");
    Automation::removeInspect("Test");
}

TEST_F(DriverTest, InputCommandsQueueEventsFrameByFrame) {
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
    json none = run({{"cmd", "tap_cell"}, {"x", 1}, {"y", 2}, {"z", 3}});
    EXPECT_FALSE(none["ok"].get<bool>()) << "no colouring scene, no cells";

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

    seen.clear();
    json bad = run({{"cmd", "tap_cell"}, {"x", 4}, {"y", 2}, {"z", 3}});
    EXPECT_FALSE(bad["ok"].get<bool>());
    EXPECT_NE(bad["error"].get<std::string>().find("no cell is built there"), std::string::npos);
    EXPECT_FALSE(run({{"cmd", "tap_cell"}, {"x", 1.5}, {"y", 2}, {"z", 3}})["ok"].get<bool>());
    rt.runFrame();
    EXPECT_TRUE(seen.empty()) << "nothing is tapped for a cell that does not show";
    Automation::removeCall("PixelBuilderManager.cellScreenPoint");
}

} // namespace
