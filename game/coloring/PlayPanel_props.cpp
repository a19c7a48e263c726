// PlayPanel: the colouring prop's side of the panel: the video button and its
// loop, the video, the 4-3-2-1 countdown and the prop timer.
//
// Index:
//   --- Video-button loop ---
//   --- Video button ---
//   --- Countdown ---
//   --- Timer ---

#include "game/coloring/PlayPanel.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/GraphicTweens.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vb {

namespace {

// This one name serves as the ad placement in both the readiness checks and the ShowReward call,
// so the button is offered for the same placement that a press then plays.
constexpr const char* kColoringPlacement = "tessmora_prop_coloring";

} // namespace

// --- Video-button loop ---

void PlayPanel::stopLoopWaits() {
    // Emptying each handle as well as killing its sequence leaves no step of the loop pending, so
    // a fresh loop can start without an old wait showing or hiding the button later.
    for (Sequence* wait : {&_30SecondWait, &_10SecondsWait, &_60SecondsWait}) {
        if (wait->isActive()) wait->kill();
        *wait = Sequence();
    }
}

// One round waits kLoopWaitSeconds, shows the button for kLoopShownSeconds and hides it for
// kLoopAwaySeconds, then starts over. Two showings are therefore at least the away time plus the
// wait time apart. Calling it at any point restarts the round from its first wait.
void PlayPanel::OnColoringPropAdLoop() {
    stopLoopWaits();
    _30SecondWait = sequence().setTarget(this).appendInterval(kLoopWaitSeconds).appendCallback([this] {
        // The handle is emptied before anything else because the restart below goes through
        // stopLoopWaits, which would otherwise look at the sequence whose callback is still
        // running.
        _30SecondWait = Sequence();
        // With no ad ready the button stays as it is, and the question is asked again after
        // another full wait.
        if (!PixelBuilderModel::isRewardAdReady(kColoringPlacement, false)) {
            OnColoringPropAdLoop();
            return;
        }
        setShown(videoReward, true);
        if (!PixelBuilderModel::PropTutorFinished_Coloring()) {
            // The first prop is a present: the hand shows where it is, and
            // the button stays until it is pressed.
            dotAnchor_ = [button = videoReward]() -> std::optional<glm::vec2> {
                const GameObject* b = button.get();
                return b ? EventSystem::screenCenterOf(*b) : std::nullopt;
            };
            follow(fingerDot.get(), dotAnchor_, dotPoint_);
            setShown(fingerDot, true);
            return;
        }
        // The waits are nested, each started by the callback of the one before, so at most one of
        // the three is pending at a time.
        _10SecondsWait = sequence().setTarget(this).appendInterval(kLoopShownSeconds).appendCallback([this] {
            _10SecondsWait = Sequence();
            Haptics::play(HapticKind::HeavyImpact);
            setShown(videoReward, false);
            _60SecondsWait = sequence().setTarget(this).appendInterval(kLoopAwaySeconds).appendCallback([this] {
                _60SecondsWait = Sequence();
                OnColoringPropAdLoop();
            });
        });
    });
}

// --- Video button ---

void PlayPanel::OnRewardVideoClicked() {
    // The first press costs no ad. Only the tip's own button marks the gift as taken and starts
    // the countdown; until then a further press opens the tip again. This path returns before the
    // event below is logged.
    if (!PixelBuilderModel::PropTutorFinished_Coloring()) {
        setShown(fingerDot, false);
        ShowTip(
            "unlock coloring prop",
            [this] {
                PixelBuilderModel::PropTutorFinished_Coloring(true);
                CloseObtainProp();
                setShown(videoReward, false);
                startColoringPropCountdown();
            },
            nullptr);
        return;
    }
    if (PixelBuilderModel::isRewardAdReady(kColoringPlacement, true))
        if (OvixADManager* ads = OvixADManager::Instance.get()) {
            // The ad reports back later, perhaps after the panel is gone, so the callback holds a
            // Ref and checks it instead of capturing a bare this.
            Ref<PlayPanel> self(this);
            ads->ShowReward(
                kColoringPlacement,
                [self](bool earned) {
                    PlayPanel* me = self.get();
                    if (!me) return;
                    // The loop's wait from before the ad may still be pending, and it would hide
                    // the button or restart the loop in the middle of the countdown.
                    me->stopLoopWaits();
                    if (earned) {
                        me->CloseObtainProp();
                        me->startColoringPropCountdown();
                    } else {
                        // An ad that earned nothing puts the player back at the first wait, with
                        // the button hidden meanwhile.
                        me->OnColoringPropAdLoop();
                    }
                },
                "tessmora");
            setShown(videoReward, false);
        }
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("tessmora_prop_coloring", nlohmann::json());
}

// --- Countdown ---

void PlayPanel::startColoringPropCountdown() {
    // A countdown still running is stopped first, so two routines can't drive the same digit and
    // start the prop twice.
    if (countdown_) countdown_.stop();
    countdown_ = startRoutine(this, show3SecondsThenStartProp());
}

void PlayPanel::showCountdownNumber(int n) {
    GameObject* root = countDown3Seconds.get();
    GameObject* child = root && !root->children().empty() ? root->children().front().get() : nullptr;
    Image* digit = child ? child->getComponent<Image>() : nullptr;
    if (!digit) return;
    // The sprites are stored from 1 upwards, so 4 uses countNumbers[3]. An n of 0 wraps to a huge
    // index and fails the range check, which leaves the old sprite in place.
    const std::size_t index = static_cast<std::size_t>(n - 1);
    if (index < countNumbers.size()) {
        countdownSprite_ = countNumbers[index];
        digit->setSprite(countdownSprite_);
        digit->setNativeSize();
    }
    Transform* t = digit->transform();
    // Tweens left from the previous number are finished before the scale and colour are reset. In
    // the other order their end values would overwrite the reset.
    TweenManager::current().completeAll(digit);
    TweenManager::current().completeAll(t);
    t->setLocalScale(glm::vec3(0.f));
    digit->color = {1.f, 1.f, 1.f, 0.2f};
    fadeColor(digit, {1.f, 1.f, 1.f, 1.f}, 0.2f);
    if (n > 1) {
        sequence()
            .append(tween(t).scaleTo(glm::vec3(1.1f), 0.15f))
            .append(tween(t).scaleTo(glm::vec3(0.9f), 0.1f))
            .append(tween(t).scaleTo(glm::vec3(1.f), 0.1f));
        return;
    }
    // The last number pops and goes.
    tween(t).scaleTo(glm::vec3(1.f), 0.15f).ease(Ease::OutBack);
    // Both delays count from now: the digit is full size at 0.15 s, holds until 0.85 s and has
    // shrunk away at 1.0 s, just as the routine's wait for this number ends.
    tween(t).scaleTo(glm::vec3(0.f), 0.15f).delay(0.15f + 0.7f);
    fade(digit, 0.f, 0.1f).delay(0.15f + 0.7f);
}

// Four numbers at one second each, so the prop starts four seconds after the call.
Routine PlayPanel::show3SecondsThenStartProp() {
    setShown(countDown3Seconds, true);
    for (int n = 4; n >= 1; --n) {
        showCountdownNumber(n);
        co_await seconds(1.0);
    }
    setShown(countDown3Seconds, false);
    countdownSprite_.clear();
    if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->OnColoringPropStart();
    if (Text* t = timeCountDown.get())
        if (GameObject* display = t->gameObject()->parent()) display->setActive(true);
}

// --- Timer ---

std::string PlayPanel::timerText(float timeLeft) {
    // A time below zero reads as 00:00:00 instead of printing a minus sign.
    const float t = std::max(timeLeft, 0.f);
    const int whole = static_cast<int>(std::floor(t));
    // A little slack so that 59.07, which a float holds as 59.0699..., reads 07.
    const int hundredths =
        std::min(static_cast<int>(std::floor((static_cast<double>(t) - whole) * 100.0 + 1e-3)), 99);
    return fmt::format("00:{:02d}:{:02d}", whole, hundredths);
}

// The bar is full at 30 seconds or more; 15 seconds left fills half of it.
void PlayPanel::ViewTimeCountDonwn(float timeLeft) {
    if (Text* t = timeCountDown.get()) t->text = timerText(timeLeft);
    if (Image* fill = countDownSlider.get()) fill->setFillAmount(timeLeft / 30.f); // capped at 1 by the image
}

} // namespace vb
