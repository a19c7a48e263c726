#pragma once
// PlayPanel: the user-interface layer over the colouring scene while a model
// is being coloured: the prop dialog, the tutorial pointers and text line,
// the bomb button's badges, the colouring-prop video button, the start
// countdown and the prop timer. The colouring controller shows it when a
// model has been set up and hides it when the player leaves the model or the
// finish screen takes over.
//
//   playPanel->Show();
//   playPanel->FingerTutor(tileAnchor, "Tap To Color");          // point at a tile
//   playPanel->OnFingerTutorInterrupt(nextTileAnchor);           // hand away, back after 3 s
//   playPanel->ShowTip("tutor finish", [this] { ... });          // the prop dialog on one panel
//
// A hand points at an anchor: a function giving the screen point (pixels,
// origin bottom left) of the tile or pin it shows. The panel asks it again
// every frame, so the hand stays on its tile while the player turns, zooms or
// pans the model and while the model glides to a new layer. Tutorial keys are
// shown as they are until the translation table is loaded by the translation
// service.
//
// The colouring prop's video button appears now and then (a loop of 30 s
// waits while no video is ready, 10 s shown, 30 s away); the first prop is
// free, later ones cost a video. A 4-3-2-1 countdown starts the prop and a
// timer "00:SS:HH" with a fill shows its 60 seconds.
//
// FinishedCaptureScreen saves a coloured and a grey picture of the model, cut
// to its content, under the data folder's "Topic-Colored" and "Topic-Gray".
//
// The find button (a magnifier with the count of tiles left) shows while the
// layer being coloured has 1 to 10 tiles of the selected number left, or
// always while the setting "find_always" is 1 (read as the panel is shown)
// and some are left; it glides
// the camera to them (PixelBuilderManager::FindLastTiles). While the find
// state is on, an arrow at the screen's edge points at each of those tiles
// that is off the screen.
//
// Driver: `inspect` "PlayPanel"; `call` "PlayPanel.OnRewardVideoClicked",
// "PlayPanel.CloseObtainProp", "PlayPanel.FinishedCaptureScreen" [name],
// "PlayPanel.OnFindClick".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Sequence.hpp"

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Camera;
class GameObject;
class Image;
class Text;

class PlayPanel : public Component, public SingleInstance<PlayPanel> {
public:
    // Where a hand points now, in screen pixels; nullopt once its tile or pin
    // is gone (the hand then stays where it was).
    using Anchor = std::function<std::optional<glm::vec2>()>;
    // An anchor that never moves.
    static Anchor anchorAt(glm::vec2 screenPoint);

    // The seven panels of the prop dialog, children of obtainProp; each has a
    // child "button" and a child "close btn".
    static const std::vector<std::string_view>& tipPanels();
    static constexpr float kTutorRepeatSeconds = 3.f;

    // --- Scene references ---
    Ref<GameObject> retryBtn;
    Ref<GameObject> obtainProp;  // the prop dialog
    Ref<GameObject> PropIcon;    // only ever hidden
    Ref<GameObject> fingerDot;   // the hand at a pin or the video button
    Ref<GameObject> fingerSlide; // only ever hidden
    Ref<Text> TutorDespText;     // the tutorial text line
    Ref<GameObject> finger_dot_slide; // the hand at a tile
    Ref<GameObject> videoReward;
    Ref<GameObject> bombStatus_left;     // count badge, with a child text "prop count"
    Ref<GameObject> bombStatus_purchase; // coin-price badge
    Sequence _30SecondWait, _10SecondsWait, _60SecondsWait;
    Ref<Text> timeCountDown;   // the prop timer text; its parent is the timer display
    Ref<Image> countDownSlider;
    Ref<GameObject> countDown3Seconds;
    std::vector<std::string> countNumbers; // sprite names of the countdown digits
    Ref<Camera> cam;           // the capture camera
    // The key last shown in the tutorial line.
    std::string tutorWords;
    // The tutorial's running 3-second wait.
    Sequence finger3SecondsWait;

    // --- Showing ---
    // Hides the dialog, the hands, the hints and the tutorial line, shows the
    // panel without the video button, hides the timer display and refreshes
    // the bomb badges.
    void Show();
    // Stops the video-button loop's waits and hides the panel.
    void Hide();
    bool shown() const;
    // Hides the prop timer display.
    void HideCountDown();
    // The bomb button's badges from today's free bombs.
    void RefreshBombPropStatus();

    // --- Prop dialog ---
    // Opens the dialog on panel `type` with `onClicked` as its button's only
    // action (see the panel rules in PlayPanel.cpp); either action may be empty.
    void ShowTip(const std::string& type, std::function<void()> onClicked, std::function<void()> onCloseClick);
    void CloseObtainProp();
    // The panel the dialog shows; empty while it is closed.
    std::string openTip() const;

    // --- Finger tutorial ---
    // Shows the tutorial line with `tutorDesp` and a hand on `anchor`: the
    // tile hand for "Tap To Color", the pin hand otherwise.
    void FingerTutor(Anchor anchor, const std::string& tutorDesp);
    // Takes the tile hand and the line away while the player acts; 3 s later
    // the line returns, and the tile hand on `anchor` unless a pin is pointed at.
    void OnFingerTutorInterrupt(Anchor anchor);
    // Ends the finger tutorial: the "tutor finish" dialog, whose buttons point
    // the pin hand at `anchor` for 2 s.
    void GameFingerTutorFinished(Anchor anchor);
    // Hides the pin hand and the two slide hints.
    void FingerSlideFinished();

    // --- Colouring prop ---
    static constexpr float kLoopWaitSeconds = 30.f;  // between checks while no video is ready
    static constexpr float kLoopShownSeconds = 10.f; // the button stays this long
    static constexpr float kLoopAwaySeconds = 30.f;  // and then is away this long
    // (Re)starts the video-button loop.
    void OnColoringPropAdLoop();
    // The video button: the free first prop, or a video that earns one.
    void OnRewardVideoClicked();
    // The 4-3-2-1 countdown, a second a number; then the prop starts and its
    // timer shows.
    Routine show3SecondsThenStartProp();
    // The timer text "00:SS:HH" and its fill (full for the first 30 s left).
    void ViewTimeCountDonwn(float timeLeft);
    static std::string timerText(float timeLeft);
    // The countdown's sprite shows now ("" when none).
    const std::string& countdownSprite() const { return countdownSprite_; }

    // --- Finding the last tiles ---
    Ref<GameObject> findBtn;    // the magnifier button
    Ref<Text> findCount;        // its badge: the tiles left
    Ref<GameObject> findArrows; // holds the edge arrows (its children, used in order)
    // Canvas units the arrows keep from the edges: the sides, the top bar,
    // and the palette strip at the bottom.
    static constexpr float kArrowSide = 70.f, kArrowTop = 300.f, kArrowBottom = 350.f;
    // The find button: the camera glides to the tiles (ignored while it glides).
    void OnFindClick();
    bool findShown() const;
    // The button from the tiles left, and the arrows from where the tiles are.
    void RefreshFind();
    struct FindArrow {
        glm::vec2 point{0.f}; // screen pixels
        float angle = 0.f;    // degrees, counter-clockwise from pointing right
    };
    const std::vector<FindArrow>& findArrowsShown() const { return findArrows_; }

    // --- Capture ---
    // Bounds of the content of a picture of width × height RGBA pixels, rows
    // bottom first: the first column or row, from that side, holding a pixel
    // that is not opaque black; the picture's own edge when there is none.
    static int getMinX(std::span<const std::uint8_t> pixels, int width, int height);
    static int getMaxX(std::span<const std::uint8_t> pixels, int width, int height);
    static int getMinY(std::span<const std::uint8_t> pixels, int width, int height);
    static int getMaxY(std::span<const std::uint8_t> pixels, int width, int height);
    // The grey copy: every pixel that is not opaque white becomes its
    // brightness (0.3 r + 0.59 g + 0.11 b), opaque.
    static std::vector<std::uint8_t> greyCopy(std::span<const std::uint8_t> rgba);
    // Renders the model with `cam` (a frame later) and writes
    // "<data>/Topic-Colored/<imgName>.png" and "<data>/Topic-Gray/<imgName>.png".
    // A name that is not a plain file name is refused with an error.
    Routine FinishedCaptureScreen(std::string imgName);
    // Side of the square capture picture, in pixels.
    int captureSize = 512;
    // The files the last capture wrote (empty when it failed).
    const std::vector<std::filesystem::path>& lastCapture() const { return lastCapture_; }

    // Where each hand was last put (screen pixels): on its anchor as of the
    // last frame.
    glm::vec2 slideFingerPoint() const { return slidePoint_; }
    glm::vec2 dotFingerPoint() const { return dotPoint_; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "PlayPanel"; }

protected:
    void awake() override;
    // The hands follow their anchors.
    void lateUpdate() override;

private:
    void placeAt(GameObject* hand, glm::vec2 screenPoint);
    // Puts a hand on its anchor; false when the anchor is gone.
    bool follow(GameObject* hand, const Anchor& anchor, glm::vec2& point);
    void stopLoopWaits();
    void startColoringPropCountdown();
    void showCountdownNumber(int n);
    GameObject* tipPanel(std::string_view name) const;

    Anchor slideAnchor_, dotAnchor_;
    glm::vec2 slidePoint_{0.f};
    glm::vec2 dotPoint_{0.f};
    Sequence tutorFinishWait_;
    RoutineHandle countdown_;
    std::string countdownSprite_;
    std::vector<std::filesystem::path> lastCapture_;
    std::vector<FindArrow> findArrows_;
    bool findAlways_ = false; // the setting as the panel was last shown
};

} // namespace vb
