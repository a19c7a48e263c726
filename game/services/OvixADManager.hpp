#pragma once
// OvixADManager: the game's reward-video service. A page asks whether a video
// is ready for its placement, shows it, and learns from the callback whether
// the player earned the reward.
//
//   if (PixelBuilderModel::isRewardAdReady("reward", true))
//       OvixADManager::Instance->ShowReward("reward", [this](bool earned) {
//           if (earned) payCoins(30);
//       }, "tessmora");
//
// On the desktop a reward video is a short full-screen clip of the game's own.
// While it shows, isShowing() is true and remaining() counts down in real time
// (Clock::realtimeSinceStartup, unaffected by the time scale). It lasts the
// `ad_video_seconds` setting; played to its end it pays (callback(true));
// CloseReward() closes it early without the reward (callback(false)).
//
// Readiness. Every placement is ready at start-up. After a video of a
// placement closes, that placement is ready again `ad_ready_delay_seconds`
// later. No placement is ready while a video shows. A ShowReward that is not
// ready, or comes while another video shows, logs a warning and calls back
// false.
//
// Callbacks run exactly once each, on the main thread, from this component's
// update in the frame loop: never inside ShowReward or CloseReward, and a
// refusal or an early close answers on the next frame. Callbacks still
// waiting when the service is destroyed (the game is ending) are dropped with
// a log line, since their owners may already be gone.
//
// Driver: {"cmd":"ads","ready":B,"reward":B}, each member optional and null
// to clear it: ready true makes every placement ready now, false none;
// reward false makes a video that plays to its end call back false. The
// answer carries the overrides now in force. Also `inspect` "OvixADManager"
// and `call` "OvixADManager.CloseReward", "OvixADManager.IsRewardReady"
// [placement] and "OvixADManager.ShowReward" [placement] (its result shows in
// the inspect's "last").

#include "engine/core/Component.hpp"
#include "engine/core/SingleInstance.hpp"
#include "game/model/PixelBuilderModel.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class OvixADManager : public Component, public SingleInstance<OvixADManager>, public PixelBuilderModel::RewardAds {
public:
    // The placements the game shows videos for; "mute" is only ever asked about.
    static const std::vector<std::string>& placements();

    // Whether a video can be shown now for this placement. gameType is the
    // product group, always "tessmora" in this game.
    bool IsRewardReady(const std::string& placement, const std::string& gameType) override;
    // Shows a video; `callback` gets true when the player earned the reward.
    void ShowReward(const std::string& placement, std::function<void(bool)> callback,
                    const std::string& gameType);
    // Closes the video that shows, without the reward. Nothing shows: no-op.
    void CloseReward();

    bool isShowing() const { return showing_.has_value(); }
    // The placement of the video that shows; empty when none does.
    std::string showingPlacement() const { return showing_ ? showing_->placement : std::string(); }
    // Seconds left of the video that shows; 0 when none does.
    float remaining() const;

    // The driver's overrides; nullopt: readiness and outcome as they come.
    void overrideReady(std::optional<bool> ready) { readyOverride_ = ready; }
    void overrideReward(std::optional<bool> reward) { rewardOverride_ = reward; }
    std::optional<bool> readyOverride() const { return readyOverride_; }
    std::optional<bool> rewardOverride() const { return rewardOverride_; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "OvixADManager"; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    struct Showing {
        std::string placement;
        std::function<void(bool)> callback;
        double endsAt; // real seconds since start-up
    };
    struct Answer {
        std::string placement;
        std::function<void(bool)> callback;
        bool earned;
        std::uint64_t afterFrame; // delivered in a later frame than this one
    };

    bool readyNow(const std::string& placement) const;
    void close(bool earned, bool nextFrame);
    void deliver(Answer answer);

    std::optional<Showing> showing_;
    std::vector<Answer> answers_;
    std::map<std::string, double> readyAt_; // placement -> real time it is ready again
    std::optional<bool> readyOverride_;
    std::optional<bool> rewardOverride_;
    nlohmann::json last_; // the last answer given: placement and earned
};

} // namespace vb
