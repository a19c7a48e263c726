/*
 * Plays the part of a reward-video service with a timer: a video is a placement, a callback and an
 * end time, and no clip is shown by this code. ShowReward() starts the timer or queues a refusal,
 * update() delivers the answers that are due and ends the clip, and every answer passes through
 * deliver(). One video runs at a time, and a closed placement needs a delay before it is ready
 * again. The instance that wins the claim in awake() registers automation hooks, which onDestroy()
 * takes away.
 */
#include "game/services/OvixADManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/Settings.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vb {

using json = nlohmann::json;

namespace {

constexpr const char* kName = "OvixADManager";
constexpr const char* kGameType = "tessmora";

// Real time, so that a paused game (time scale 0) does not freeze the clip.
double now() {
    // Without a current clock the time stands at 0, so a running video does not come to its end.
    return Clock::hasCurrent() ? Clock::current().realtimeSinceStartup() : 0.0;
}
std::uint64_t frame() {
    return Clock::hasCurrent() ? Clock::current().frameCount() : 0;
}

json toJson(const std::optional<bool>& b) {
    return b ? json(*b) : json(nullptr);
}

// An `ads` member: absent leaves the override as it is, null clears it.
std::optional<std::optional<bool>> overrideIn(const json& cmd, const char* key) {
    // The outer optional says whether the key was there, the inner one what to set: no key gives
    // an empty outer value, null a filled outer with an empty inner, and true or false fills both.
    auto it = cmd.find(key);
    if (it == cmd.end()) return std::nullopt;
    if (it->is_null()) return std::optional<bool>();
    if (!it->is_boolean())
        throw std::invalid_argument(fmt::format("\"{}\" must be true, false or null", key));
    return std::optional<bool>(it->get<bool>());
}

} // namespace

const std::vector<std::string>& OvixADManager::placements() {
    // Used here only for the inspection output. It does not limit ShowReward(), which accepts
    // other names too.
    static const std::vector<std::string> list = {"scene_reward", "reward", "tessmora_prop_bomb",
                                                  "tessmora_prop_coloring", "mute"};
    return list;
}

// --- Lifecycle ---

void OvixADManager::awake() {
    // An instance that loses the claim registers nothing, and onDestroy() leaves early for it in
    // the same way.
    if (!claimInstance(this)) return;
    PixelBuilderModel::setRewardAds(this);
    // The handlers below capture nothing and look Instance up on each call, so none of them holds
    // a pointer to a destroyed manager.
    Automation::addCommand("ads", [](const json& cmd) -> json {
        if (!Instance) throw std::runtime_error("the ad service is gone");
        const auto ready = overrideIn(cmd, "ready");
        const auto reward = overrideIn(cmd, "reward"); // both checked before either applies
        if (ready) Instance->overrideReady(*ready);
        if (reward) Instance->overrideReward(*reward);
        return {{"ready", toJson(Instance->readyOverride())}, {"reward", toJson(Instance->rewardOverride())}};
    });
    Automation::addInspect(kName, [] { return Instance ? Instance->inspectState() : json(); });
    Automation::addCall("OvixADManager.CloseReward", [](const json&) {
        if (Instance) Instance->CloseReward();
        return json();
    });
    Automation::addCall("OvixADManager.IsRewardReady", [](const json& args) {
        return json(Instance && Instance->IsRewardReady(args.at(0).get<std::string>(), kGameType));
    });
    Automation::addCall("OvixADManager.ShowReward", [](const json& args) {
        // No callback is passed, so a script learns the outcome from "last" in the inspected
        // state.
        if (Instance) Instance->ShowReward(args.at(0).get<std::string>(), nullptr, kGameType);
        return json();
    });
}

void OvixADManager::update() {
    // Answers first, then the clip's end: an answer owed from the last frame
    // never waits behind one that falls due now.
    const std::uint64_t f = frame();
    // Due answers are moved out of answers_ before any is delivered, because a callback may call
    // ShowReward() and append to that vector during the loop. The partition keeps answers from
    // frame f or later: one queued in frame 10 stays during frame 10 and goes out in frame 11.
    // Being stable, it keeps their order.
    std::vector<Answer> due;
    auto split = std::stable_partition(answers_.begin(), answers_.end(),
                                       [f](const Answer& a) { return a.afterFrame >= f; });
    std::move(split, answers_.end(), std::back_inserter(due));
    answers_.erase(split, answers_.end());
    for (Answer& a : due)
        deliver(std::move(a)); // a callback may show the next video

    // A clip that runs to its end is earned unless the override says otherwise.
    if (showing_ && now() >= showing_->endsAt) close(rewardOverride_.value_or(true), false);
}

void OvixADManager::onDestroy() {
    if (Instance.get() != this) return;
    // Cleared only if it still points here, so another service set in the meantime stays in place.
    if (PixelBuilderModel::rewardAds() == this) PixelBuilderModel::setRewardAds(nullptr);
    const std::size_t waiting = answers_.size() + (showing_ ? 1 : 0);
    if (waiting > 0) Log::info("OvixADManager: {0} reward-video answers dropped as the game ends", waiting);
    // The waiting callbacks are destroyed without being called.
    answers_.clear();
    showing_.reset();
    Automation::removeCommand("ads");
    Automation::removeInspect(kName);
    Automation::removeCall("OvixADManager.CloseReward");
    Automation::removeCall("OvixADManager.IsRewardReady");
    Automation::removeCall("OvixADManager.ShowReward");
}

// --- Videos ---

bool OvixADManager::readyNow(const std::string& placement) const {
    // The override wins over the delay and applies to every placement alike.
    if (readyOverride_) return *readyOverride_;
    auto it = readyAt_.find(placement);
    // A placement without an entry has not been closed yet and is ready from the start.
    return it == readyAt_.end() || now() >= it->second;
}

bool OvixADManager::IsRewardReady(const std::string& placement, const std::string& gameType) {
    (void)gameType; // one product group: every placement shares the same videos
    return !showing_ && readyNow(placement);
}

void OvixADManager::ShowReward(const std::string& placement, std::function<void(bool)> callback,
                               const std::string& gameType) {
    if (showing_ || !readyNow(placement)) {
        if (showing_)
            Log::warning("OvixADManager: a reward video for {0} is showing; {1} gets none",
                         showing_->placement, placement);
        else
            Log::warning("OvixADManager: no reward video is ready for {0}", placement);
        // A refusal is answered too, with false, but from a later update(), so the callback does
        // not run inside this call.
        answers_.push_back({placement, std::move(callback), false, frame()});
        return;
    }
    const float length = Settings::current().adVideoSeconds();
    showing_ = Showing{placement, std::move(callback), now() + length};
    Log::info("OvixADManager: reward video for {0} ({1}) starts, {2} s", placement, gameType, length);
}

void OvixADManager::CloseReward() {
    if (!showing_) return;
    // Closing early is not earned, whatever the reward override says, and the answer waits for a
    // later frame, so the caller's callback does not run inside CloseReward().
    close(false, true);
}

float OvixADManager::remaining() const {
    if (!showing_) return 0.f;
    // The end time can have passed before update() closes the clip, so the difference is kept from
    // going below 0.
    return static_cast<float>(std::max(0.0, showing_->endsAt - now()));
}

void OvixADManager::close(bool earned, bool nextFrame) {
    // showing_ must be set. It is emptied before the answer goes out; otherwise a callback that
    // asks for the next video would be refused because this one still counted as showing.
    Showing s = std::move(*showing_);
    showing_.reset();
    // Has to come before the placement is moved into the answer below. Closed at 100 s with a
    // delay of 30 s, the placement is ready again from 130 s.
    readyAt_[s.placement] = now() + Settings::current().adReadyDelaySeconds();
    Answer a{std::move(s.placement), std::move(s.callback), earned, frame()};
    if (nextFrame)
        answers_.push_back(std::move(a));
    else
        deliver(std::move(a));
}

void OvixADManager::deliver(Answer a) {
    // Recorded before the callback runs, so a callback that reads the state already finds this
    // answer. Refused requests end up here as well, as not earned.
    last_ = {{"placement", a.placement}, {"earned", a.earned}};
    Log::info("OvixADManager: reward video for {0} closed, {1}", a.placement,
              a.earned ? "earned" : "not earned");
    if (a.callback) a.callback(a.earned);
}

json OvixADManager::inspectState() const {
    json ready = json::object();
    for (const std::string& p : placements())
        ready[p] = !showing_ && readyNow(p);
    // Adds placements that are not in the fixed list but have been closed at least once; listed
    // ones just get the same value again.
    for (const auto& [p, at] : readyAt_)
        ready[p] = !showing_ && readyNow(p);
    return {{"showing", isShowing()},
            {"placement", showing_ ? json(showing_->placement) : json(nullptr)},
            {"remaining", remaining()},
            {"overrides", {{"ready", toJson(readyOverride_)}, {"reward", toJson(rewardOverride_)}}},
            {"ready", std::move(ready)},
            {"last", last_}};
}

} // namespace vb
