/*
 * Drives the start-up screen from one coroutine. start launches run, which counts the launch,
 * raises the bar in small random steps, then polls a SceneLoad that builds the main scene and
 * turns its progress into the bar through barFor. bar_, phase_ and load_ are the shared state: run
 * writes them, inspectState reports them, and load_ is held from the end of the intro until
 * onDestroy. The scene root is destroyed last, after the build times have been read from load_.
 */
#include "game/pages/Loading.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/ui/Slider.hpp"
#include "game/services/StatisticsController.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vb {

namespace {
// What `inspect Loading` answers once the loading scene has gone.
nlohmann::json finishedState() { return {{"phase", "done"}, {"bar", 1.0}}; }
} // namespace

const char* Loading::name(Phase p) {
    switch (p) {
    case Phase::Starting: return "starting";
    case Phase::Intro: return "intro";
    case Phase::Loading: return "loading";
    case Phase::Activating: return "activating";
    case Phase::Done: return "done";
    }
    return "?";
}

void Loading::awake() {
    if (!claimInstance(this)) return;
    // The handler looks Instance up on each call instead of capturing this, so it can still answer
    // after the component has gone.
    Automation::addInspect("Loading", [] { return Instance ? Instance->inspectState() : finishedState(); });
}

void Loading::start() {
    if (Instance.get() != this) return;
    startRoutine(this, run());
}

void Loading::onDestroy() {
    // The main scene may outlive this load by the rest of the frame only.
    load_.reset();
}

void Loading::countLaunch() {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return;
    // n is the count before this launch, so a stored 2 means the third launch. The new count is
    // stored even when no service is there to log the event.
    const int n = kv->getInt(kOpenTimesKey, 0);
    kv->setInt(kOpenTimesKey, n + 1);
    const char* event = n == 2 ? "open_time_three" : n == 9 ? "open_time_ten" : nullptr;
    if (!event) return;
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent(event);
    else
        Log::warning("no analytics service: the launch event {} is not logged", event);
}

float Loading::barFor(float loadProgress) {
    // A progress of 0.3 gives 0.45. From 0.85 on the bar is full, although the load counts as
    // ready at 0.9.
    return kIntroEnd + std::min(std::max(loadProgress, 0.f), kLoadShare);
}

void Loading::setBar(float v) {
    bar_ = v;
    if (Slider* s = slider.get()) s->setValue(v);
}

Routine Loading::run() {
    countLaunch();
    phase_ = Phase::Intro;
    setBar(0.f);
    while (bar_ < kIntroEnd) {
        // The first draw just decides whether the intro ends. At 0.1425 a draw of 0.0071 falls
        // short of 0.15, while a second draw of 0.0089 would pass it, hence the min.
        const float r = Random::real(kIntroStepMin, kIntroStepMax);
        // The second draw stops at 0.15 too: the bar never runs back.
        if (bar_ + r >= kIntroEnd)
            setBar(kIntroEnd);
        else
            setBar(std::min(bar_ + Random::real(kIntroStepMin, kIntroStepMax), kIntroEnd));
        co_await nextFrame();
    }
    setBar(kIntroEnd);
    phase_ = Phase::Loading;
    // Calling an empty std::function throws, so an unset loadMain is turned into the null case
    // below, which leaves the bar at 0.15.
    load_ = loadMain ? loadMain() : nullptr;
    if (!load_) {
        Log::error("the loading scene has no main scene to load");
        co_return;
    }
    // The load builds at the start of each frame; this reads what it has done.
    while (!load_->isDone()) {
        co_await nextFrame();
        const float p = load_->progress();
        setBar(barFor(p));
        if (p >= SceneLoad::kReadyProgress) {
            setBar(1.f);
            load_->allowSceneActivation = true;
            phase_ = Phase::Activating;
        }
    }
    phase_ = Phase::Done;
    // Must come before destroy: it dereferences load_, which onDestroy releases.
    logBuildTimes();
    if (GameObject* root = scene.get()) destroy(root);
}

// Where the start-up's time went, for the start-up benchmark and the log.
void Loading::logBuildTimes() const {
    const SceneLoad& l = *load_;
    const Clock& clock = Clock::current();
    std::string steps;
    double total = 0.0;
    for (std::size_t i = 0; i < l.stepSeconds().size(); ++i) {
        total += l.stepSeconds()[i];
        steps += fmt::format("{}{} {:.1f}", i ? ", " : "", l.stepNames()[i], l.stepSeconds()[i] * 1000.0);
    }
    Log::info("start-up: main scene built in {:.1f} ms over {} frames ({} ms); let in at {:.1f} ms, frame {}", total * 1000.0,
              l.buildFrames(), steps, clock.realtimeSinceStartup() * 1000.0, clock.frameCount());
}

nlohmann::json Loading::inspectState() const {
    nlohmann::json state = {{"phase", name(phase_)},
                            {"bar", bar_},
                            {"launches", KeyValueStore::instance() ? KeyValueStore::instance()->getInt(kOpenTimesKey, 0) : 0}};
    // The load entry is left out while no load exists, as during the intro.
    if (const SceneLoad* l = load_.get())
        state["load"] = {{"progress", l->progress()},
                         {"stepsDone", l->stepsDone()},
                         {"steps", l->stepCount()},
                         {"next", l->nextStep()},
                         {"activated", l->isDone()}};
    return state;
}

} // namespace vb
