/*
 * Connects the settings rows to the player's stored preferences. Waking binds each row's button
 * and registers the same handlers as driver calls, so a tap and a call take the same path. A
 * switch handler flips the value in PixelBuilderModel and then redraws all the switches from it;
 * the panel keeps no copy of the state. Closing only deactivates the object, leaving the bindings
 * in place for the next showing.
 */
#include "game/pages/SettingsPanel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/common/MusicController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/SupportMail.hpp"

namespace vb {

namespace {
// These are names of child objects, looked up as spelled here, so a change must be made in the
// scene too. The four switch names also serve as keys in inspectState().
constexpr const char* kSound = "sound";
constexpr const char* kVibrate = "vibrat";
constexpr const char* kPatterns = "patterns";
constexpr const char* kContrast = "contrast";
constexpr const char* kContact = "contactus";
} // namespace

void SettingsPanel::awake() {
    // A panel that fails to claim the instance stops here, with no buttons bound and no driver
    // calls registered.
    if (!claimInstance(this)) return;
    // Sprite names set beforehand are kept; only empty ones get the default art, and this has to
    // happen before the first draw.
    if (switch_on.empty()) switch_on = std::string(UiArt::kSwitchOn);
    if (switch_off.empty()) switch_off = std::string(UiArt::kSwitchOff);
    // A row without a button is logged and skipped, so the remaining rows still get bound.
    auto bind = [this](const char* row, void (SettingsPanel::*handler)()) {
        GameObject* b = switchButton(row);
        Button* button = b ? b->getComponent<Button>() : nullptr;
        if (!button) {
            Log::error("the settings panel has no button \"{0}/button\"", row);
            return;
        }
        // Passing this as the owner is what lets onDestroy() remove the handler later.
        button->onClick.add([this, handler] { (this->*handler)(); }, this);
    };
    bind(kSound, &SettingsPanel::OnSoundClick);
    bind(kVibrate, &SettingsPanel::OnVibrateClick);
    bind(kPatterns, &SettingsPanel::OnPatternsClick);
    bind(kContrast, &SettingsPanel::OnHighContrastClick);
    bind(kContact, &SettingsPanel::OnContactClick);
    drawSwitches();

    using json = nlohmann::json;
    Automation::addInspect("SettingsPanel",
                           [] { return Instance ? Instance->inspectState() : json(nullptr); });
    auto call = [](const char* name, void (SettingsPanel::*handler)()) {
        // The lambda captures only the handler and finds the panel when called, so a call made
        // without a panel raises an error instead of using a stale pointer.
        Automation::addCall(std::string("SettingsPanel.") + name, [handler](const json&) {
            SettingsPanel* panel = Instance.get();
            if (!panel) throw std::runtime_error("there is no settings panel");
            (panel->*handler)();
            return panel->inspectState();
        });
    };
    call("OnSoundClick", &SettingsPanel::OnSoundClick);
    call("OnVibrateClick", &SettingsPanel::OnVibrateClick);
    call("OnPatternsClick", &SettingsPanel::OnPatternsClick);
    call("OnHighContrastClick", &SettingsPanel::OnHighContrastClick);
    call("OnContactClick", &SettingsPanel::OnContactClick);
    call("oncloseClick", &SettingsPanel::oncloseClick);
    call("OnReturnClick", &SettingsPanel::OnReturnClick);
    call("Show", &SettingsPanel::Show);
}

void SettingsPanel::onEnable() {
    // Limits redrawing to the panel that claimed the instance; another one left awake() before its
    // sprite names were filled in.
    if (Instance.get() == this) drawSwitches();
}

void SettingsPanel::onDestroy() {
    for (const char* row : {kSound, kVibrate, kPatterns, kContrast, kContact})
        if (GameObject* b = switchButton(row))
            if (Button* button = b->getComponent<Button>()) button->onClick.removeOwner(this);
}

// Returns null when either the row or its button is missing, which the callers check for.
GameObject* SettingsPanel::switchButton(const char* row) const {
    GameObject* r = gameObject()->find(row);
    return r ? r->find("button") : nullptr;
}

// The picture and the knob are handled separately, so a switch lacking one of them still shows its
// state through the other.
void SettingsPanel::drawSwitch(const char* row, bool on) {
    GameObject* b = switchButton(row);
    if (!b) return;
    if (Image* img = b->getComponent<Image>()) img->setSprite(on ? switch_on : switch_off);
    if (GameObject* knob = b->find("Checkmark"))
        knob->transform()->setLocalPosition({on ? kKnobX : -kKnobX, 0.f, 0.f});
}

// Contact us is absent because it has a button but no on/off state.
void SettingsPanel::drawSwitches() {
    drawSwitch(kSound, PixelBuilderModel::music_on());
    drawSwitch(kVibrate, PixelBuilderModel::vibrate_on());
    drawSwitch(kPatterns, PixelBuilderModel::patterns_on());
    drawSwitch(kContrast, PixelBuilderModel::high_contrast_on());
}

void SettingsPanel::OnSoundClick() {
    // Before the flip: the click sounds only while the sound is still on.
    MusicController::PlayMusicByName("button");
    // The call without an argument reads the preference and the one with an argument writes it.
    PixelBuilderModel::music_on(!PixelBuilderModel::music_on());
    drawSwitches();
}

void SettingsPanel::OnVibrateClick() {
    MusicController::PlayMusicByName("button");
    PixelBuilderModel::vibrate_on(!PixelBuilderModel::vibrate_on());
    drawSwitches();
}

void SettingsPanel::OnPatternsClick() {
    MusicController::PlayMusicByName("button");
    PixelBuilderModel::patterns_on(!PixelBuilderModel::patterns_on());
    drawSwitches();
}

void SettingsPanel::OnHighContrastClick() {
    MusicController::PlayMusicByName("button");
    PixelBuilderModel::high_contrast_on(!PixelBuilderModel::high_contrast_on());
    drawSwitches();
}

void SettingsPanel::OnContactClick() {
    // The address is read at the time of the tap rather than stored when the panel wakes.
    SupportMail::Send(Settings::current().supportMail());
}

void SettingsPanel::oncloseClick() {
    MusicController::PlayMusicByName("button");
    gameObject()->setActive(false);
}

void SettingsPanel::OnReturnClick() {
    gameObject()->setActive(false);
}

void SettingsPanel::Show() {
    gameObject()->setActive(true);
}

nlohmann::json SettingsPanel::inspectState() const {
    using json = nlohmann::json;
    // Uses the whole hierarchy, so the panel counts as hidden when a parent is inactive even if it
    // is active itself.
    json out = {{"shown", gameObject()->activeInHierarchy()},
                {"music_on", PixelBuilderModel::music_on()},
                {"vibrate_on", PixelBuilderModel::vibrate_on()},
                {"patterns_on", PixelBuilderModel::patterns_on()},
                {"high_contrast_on", PixelBuilderModel::high_contrast_on()}};
    // Adds what is actually drawn next to the stored values, so a driver can check that the two
    // agree.
    for (const char* row : {kSound, kVibrate, kPatterns, kContrast}) {
        GameObject* b = switchButton(row);
        if (!b) continue;
        const Image* img = b->getComponent<Image>();
        const GameObject* knob = b->find("Checkmark");
        // A missing knob reports 0, which differs from both drawn positions, 35 and -35.
        out[row] = {{"sprite", img ? img->sprite : ""},
                    {"knobX", knob ? knob->transform()->localPosition().x : 0.f}};
    }
    return out;
}

} // namespace vb
