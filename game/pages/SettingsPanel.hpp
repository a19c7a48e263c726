#pragma once
// SettingsPanel: the settings dialog opened from the home page's gear: the
// sound and vibration switches, the colour aids' switches (patterns on the
// tiles and pins, high-contrast numbers), "contact us", and its close and
// return buttons.
//
// Its children "sound", "vibrat", "patterns", "contrast" and "contactus" each
// hold a child "button"
// that the panel binds to its handlers when it wakes; a switch's "button"
// shows switch_on or switch_off and holds the knob "Checkmark", at local
// x = +35 when on and -35 when off. The switches are the player's
// PixelBuilderModel::music_on, vibrate_on, patterns_on and high_contrast_on;
// the panel draws them again each time it is shown.
//
//   SettingsPanel::Instance->OnSoundClick();   // as the sound switch's tap
//
// The sound switch clicks ("button") only when it turns the sound off: the
// click plays while the sound is still on. The close button clicks; the
// return button (the veil around the panel) does not.
//
// Driver: `inspect` "SettingsPanel"; `call` "SettingsPanel.OnSoundClick",
// "SettingsPanel.OnVibrateClick", "SettingsPanel.OnPatternsClick",
// "SettingsPanel.OnHighContrastClick", "SettingsPanel.OnContactClick",
// "SettingsPanel.oncloseClick", "SettingsPanel.OnReturnClick" and
// "SettingsPanel.Show".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace vb {

class GameObject;

class SettingsPanel : public Component, public SingleInstance<SettingsPanel> {
public:
    static constexpr float kKnobX = 35.f;

    // The two switch pictures (sprite names).
    std::string switch_on;
    std::string switch_off;

    void OnSoundClick();
    void OnVibrateClick();
    void OnPatternsClick();
    void OnHighContrastClick();
    // Opens the contact mail to the support address of the settings.
    void OnContactClick();
    void oncloseClick();
    void OnReturnClick();
    // Shows the panel (the home page's gear).
    void Show();

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "SettingsPanel"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    GameObject* switchButton(const char* row) const;
    void drawSwitch(const char* row, bool on);
    void drawSwitches();
};

} // namespace vb
