/*
 * Each test starts coroutines on a test engine, steps simulated frames by hand and checks what
 * ran, in which phase and on which frame number. The routines write to a journal or set counters
 * and frame numbers held by the test, and the asserts read these back. Because the first step of a
 * routine runs inside startRoutine, counts and journals already hold one entry before the first
 * frame. The Loop helper stands in for Runtime::runFrame, so its steps must keep the same relative
 * order.
 */
#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Clock.hpp"
#include "engine/routine/Scheduler.hpp"
#include "engine/runtime/Engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vb;

namespace {

// The parts of the engine's frame loop that routines see, in the loop's order.
struct Loop {
    // Declared first because the references below bind to parts of it.
    Engine engine = Engine::forTests();
    Clock& clock = engine.runtime.clock;
    Scheduler& scheduler = engine.runtime.routines;
    Scene& scene = engine.runtime.scene;
    std::vector<std::string> journal;
    // Tweens, input and main-thread jobs are left out of this frame. The journal gets its update
    // line before the frame waits resume and its render line before the end-of-frame waits do, so
    // an entry's position shows the phase in which a routine ran.
    void frame() {
        clock.beginFrame();
        scene.update();
        journal.push_back("update " + std::to_string(clock.frameCount()));
        scheduler.resumeFrameWaits();
        scene.lateUpdate();
        journal.push_back("render " + std::to_string(clock.frameCount()));
        scheduler.resumeEndOfFrame();
        scene.flushDestroys();
    }
    void note(const std::string& s) { journal.push_back(s); }
};

struct Owner : Component {};

TEST(Routine, FirstStepRunsAtStartAndWaitsResumeInTheirPhase) {
    Loop loop;
    // The loop comes in as a parameter, not a capture: a coroutine's frame keeps its parameters,
    // while captures stay in the lambda object and would dangle if that went first.
    auto r = [](Loop& l) -> Routine {
        l.note("step 0");
        co_await nextFrame();
        l.note("after nextFrame " + std::to_string(l.clock.frameCount()));
        co_await endOfFrame();
        l.note("after endOfFrame " + std::to_string(l.clock.frameCount()));
        co_await endOfFrame();
        l.note("after second endOfFrame " + std::to_string(l.clock.frameCount()));
    };
    RoutineHandle h = startRoutine(nullptr, r(loop));
    EXPECT_EQ(loop.journal, (std::vector<std::string>{"step 0"}));
    loop.frame();
    loop.frame();
    // The first endOfFrame is awaited between update 1 and render 1, so it still resumes in frame
    // 1. The second is awaited during the end-of-frame pass itself and must wait for frame 2,
    // which shows that a pass does not resume a wait made while it runs.
    EXPECT_EQ(loop.journal, (std::vector<std::string>{"step 0", "update 1", "after nextFrame 1", "render 1",
                                                      "after endOfFrame 1", "update 2", "render 2",
                                                      "after second endOfFrame 2"}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(loop.scheduler.count(), 0u);
}

TEST(Routine, SecondsWaitResumesOnFirstFrameAtOrAfterIt) {
    struct Case {
        double wait;
        std::uint64_t frame; // at 48 frames a second
    };
    // 0.1 s = 4.8 frames -> frame 5; exactly 6/48 s -> frame 6; 0 -> next frame.
    const Case cases[] = {{0.1, 5}, {6.0 / 48.0, 6}, {0.0, 1}, {1.0, 48}};
    for (const Case& c : cases) {
        Loop loop;
        std::uint64_t resumedAt = 0;
        auto r = [](Loop& l, double t, std::uint64_t& at) -> Routine {
            co_await seconds(t);
            at = l.clock.frameCount();
        };
        startRoutine(nullptr, r(loop, c.wait, resumedAt));
        // Zero can mean "not resumed yet" because the first frame is number 1. The limit of 60
        // frames leaves room for the longest case, 48, and ends the loop if a wait never resumes.
        for (int i = 0; i < 60 && resumedAt == 0; ++i) loop.frame();
        EXPECT_EQ(resumedAt, c.frame) << "wait " << c.wait;
        // The small tolerance lets a clock time that rounding left just under the wait still count
        // as reached.
        EXPECT_GE(loop.clock.time() + 1e-9, c.wait);
    }
}

TEST(Routine, ScaledAndRealTimeWaits) {
    Loop loop;
    loop.clock.setTimeScale(0.5f);
    std::uint64_t scaledAt = 0, realAt = 0;
    auto scaled = [](Loop& l, std::uint64_t& at) -> Routine {
        co_await seconds(0.25);
        at = l.clock.frameCount();
    };
    auto real = [](Loop& l, std::uint64_t& at) -> Routine {
        co_await realtimeSeconds(0.25);
        at = l.clock.frameCount();
    };
    startRoutine(nullptr, scaled(loop, scaledAt));
    startRoutine(nullptr, real(loop, realAt));
    for (int i = 0; i < 30; ++i) loop.frame();
    // At 48 frames a second 0.25 s is 12 real frames. With the time scale at 0.5 each frame adds
    // half as much scaled time, so the same wait takes 24.
    EXPECT_EQ(realAt, 12u);
    EXPECT_EQ(scaledAt, 24u);
}

TEST(Routine, UntilAndAwaitingAnotherRoutine) {
    Loop loop;
    bool flag = false;
    auto child = [](Loop& l) -> Routine {
        l.note("child begins");
        co_await nextFrame();
        l.note("child ends");
    };
    // This lambda captures by reference, so the lambda object itself has to outlive the routine;
    // keeping it in a named local does that.
    auto parent = [&](Loop& l) -> Routine {
        co_await until([&] { return flag; });
        l.note("flag seen");
        co_await child(l);
        l.note("parent after child");
    };
    startRoutine(nullptr, parent(loop));
    loop.frame();
    flag = true;
    loop.frame();
    loop.frame();
    // The predicate is false in frame 1 and true in frame 2. The child then begins at once, inside
    // the same resume, and its own nextFrame holds the parent until frame 3, where the parent goes
    // on in the pass that ended the child.
    EXPECT_EQ(loop.journal,
              (std::vector<std::string>{"update 1", "render 1", "update 2", "flag seen", "child begins", "render 2",
                                        "update 3", "child ends", "parent after child", "render 3"}));
}

TEST(Routine, StoppedByHandleAndWithItsOwner) {
    Loop loop;
    int ticks[3] = {0, 0, 0};
    // The loop has no end of its own, so a count of zero later proves that each ticker was stopped
    // from outside.
    auto ticker = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await nextFrame();
        }
    };
    GameObject* a = loop.scene.createObject("a");
    GameObject* b = loop.scene.createObject("b");
    RoutineHandle byHandle = startRoutine(nullptr, ticker(ticks[0]));
    startRoutine(a->addComponent<Owner>(), ticker(ticks[1]));
    startRoutine(b->addComponent<Owner>(), ticker(ticks[2]));
    loop.frame();
    byHandle.stop();
    a->setActive(false);
    destroy(b);
    loop.frame();
    loop.frame();
    // Each ticker counts 1 at its start and 2 in the first frame. The handle's stop and the
    // deactivation act before the second frame, so those two stay at 2. The destruction is carried
    // out by flushDestroys at the end of the second frame, so b's ticker reaches 3 first.
    EXPECT_EQ(ticks[0], 2);
    EXPECT_EQ(ticks[1], 2);
    EXPECT_EQ(ticks[2], 3) << "b still updates in the frame of its destruction";
    EXPECT_EQ(loop.scheduler.count(), 0u);

    // Reactivating does not bring a stopped routine back.
    a->setActive(true);
    loop.frame();
    EXPECT_EQ(ticks[1], 2);

    // An inactive owner cannot start one.
    Log::Capture logs;
    a->setActive(false);
    // The refused routine does not run even its first step, so the counter stays at 2, and the
    // caller gets a handle that is not running.
    RoutineHandle none = startRoutine(a->getComponent<Owner>(), ticker(ticks[1]));
    EXPECT_FALSE(none.running());
    EXPECT_EQ(ticks[1], 2);
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "not active"));
}

TEST(Routine, StopFromInsideAndExceptionsEndOnlyThatRoutine) {
    Loop loop;
    Log::Capture logs;
    RoutineHandle self;
    int after = 0;
    auto selfStop = [&]() -> Routine {
        // This wait has to come before the stop: the first step runs inside startRoutine, before
        // its result has been assigned to self.
        co_await nextFrame();
        // Stopping from inside does not cut the current step short. The routine runs on to its
        // next co_await and is then not resumed, so the increment is never reached.
        self.stop();
        co_await nextFrame();
        ++after;
    };
    self = startRoutine(nullptr, selfStop());
    auto thrower = []() -> Routine {
        co_await nextFrame();
        throw std::runtime_error("boom");
    };
    startRoutine(nullptr, thrower());
    // The exception must not leave frame(), or the test would fail here; it ends its own routine
    // and shows up in the log. Both routines act in frame 1, and the further frames would expose a
    // wrong resume.
    for (int i = 0; i < 4; ++i) loop.frame();
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(self.running());
    EXPECT_TRUE(logs.contains(LogLevel::Error, "boom"));
    EXPECT_EQ(loop.scheduler.count(), 0u);
}

} // namespace
