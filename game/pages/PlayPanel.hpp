#pragma once
// PlayPanel: the user-interface layer over the colouring scene while a model
// is being coloured: the prop dialog, the tutorial pointers and text line,
// the bomb button's badges, the colouring-prop video button, the start
// countdown and the prop timer. The colouring controller shows it when a
// model has been set up and hides it when the player leaves the model or the
// finish screen takes over.
//
//   playPanel->Show();
//   playPanel->FingerTutor(tileScreenPoint, "Tap To Color");     // point at a tile
//   playPanel->OnFingerTutorInterrupt(nextTileScreenPoint);      // hand away, back after 3 s
//   playPanel->ShowTip("tutor finish", [this] { ... });          // the prop dialog on one panel
//
// Points are screen pixels (origin bottom left); the hands are placed at the
// point's position on the panel's canvas. Tutorial keys are shown as they are
// until the translation table is loaded by the translation service.
//
// Here now: showing and hiding, the finger tutorial (FingerTutor,
// OnFingerTutorInterrupt, GameFingerTutorFinished, FingerSlideFinished), the
// prop dialog (ShowTip, CloseObtainProp), the bomb badges and the timer
// display's HideCountDown. The video-button loop, the countdown, the prop
// timer and the capture camera come with the props.
//
// Driver: `inspect` "PlayPanel".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include <functional>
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
    // Shows the tutorial line with `tutorDesp` and a hand at `point`: the tile
    // hand for "Tap To Color", the pin hand otherwise.
    void FingerTutor(glm::vec2 point, const std::string& tutorDesp);
    // Takes the tile hand and the line away while the player acts; 3 s later
    // the line returns, and the tile hand at `pos` unless a pin is pointed at.
    void OnFingerTutorInterrupt(glm::vec2 pos);
    // Ends the finger tutorial: the "tutor finish" dialog, whose buttons point
    // the pin hand at fingerPos for 2 s.
    void GameFingerTutorFinished(glm::vec2 fingerPos);
    // Hides the pin hand and the two slide hints.
    void FingerSlideFinished();

    // Where each hand was last put (screen pixels).
    glm::vec2 slideFingerPoint() const { return slidePoint_; }
    glm::vec2 dotFingerPoint() const { return dotPoint_; }

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "PlayPanel"; }

protected:
    void awake() override;

private:
    void placeAt(GameObject* hand, glm::vec2 screenPoint);
    GameObject* tipPanel(std::string_view name) const;

    glm::vec2 slidePoint_{0.f};
    glm::vec2 dotPoint_{0.f};
    Sequence tutorFinishWait_;
};

} // namespace vb
