#pragma once
// Haptics: short vibrations that confirm a touch. Three kinds, as the game
// asks for them: a medium impact (a finger lands on a cell), a selection tick
// (the finger slides onto another cell it cannot colour) and a heavy impact
// (an offer appears).
//
//   Haptics::play(HapticKind::MediumImpact);
//
// Every pulse goes through play(), which honours the player's vibration
// switch (installed by the game: setSwitch) before handing the pulse to the
// backend. The backend is what the machine can do; on the desktop it is
// ControllerRumble: SDL's rumble on the first attached game controller, and
// nothing at all without one. It looks for a controller only in a run with a
// window; a headless run and the tests never touch devices. A port to a phone
// hands its own backend to useBackend.
//
// Pulses given (the switch on) are counted by kind, so the game's rules
// about when to vibrate can be checked without a device.

#include <cstdint>
#include <functional>
#include <memory>

namespace vb {

enum class HapticKind { MediumImpact, Selection, HeavyImpact };

struct HapticPulse {
    float strength;            // 0..1 of the device's strongest rumble
    std::uint32_t milliseconds;
};

// What plays a pulse on this machine.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void pulse(HapticPulse p) = 0;
    // A device that can vibrate is attached (as far as is known now).
    virtual bool hasDevice() const = 0;
};

// The desktop's backend: a game controller's rumble motors, when one is
// attached; otherwise a pulse does nothing. A controller plugged in later is
// found at the next pulse.
class ControllerRumble : public HapticsBackend {
public:
    ControllerRumble() = default;
    ~ControllerRumble() override;
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    void pulse(HapticPulse p) override;
    bool hasDevice() const override;

    // The motor level SDL takes (0..0xFFFF) for a strength (clamped to 0..1).
    static std::uint16_t motorLevel(float strength);

private:
    // Opens the first attached controller that rumbles, if none is open.
    void look();

    bool initialised_ = false; // we started SDL's game controller subsystem
    void* controller_ = nullptr; // SDL_GameController
};

class Haptics {
public:
    Haptics() = delete;

    using Pulse = HapticPulse;
    // What each kind feels like: a selection tick is the lightest and
    // shortest, a heavy impact the strongest.
    static Pulse pulseOf(HapticKind kind);

    // Plays one pulse of this kind, unless the vibration switch is off.
    static void play(HapticKind kind);
    // Pulses of this kind given since start-up (or the last resetCounts);
    // the ones the switch held back are not counted.
    static int played(HapticKind kind);
    static void resetCounts();

    // The vibration switch: where the player's choice is kept is the game's
    // business, above this. Until one is installed, vibration is on.
    static void setSwitch(std::function<bool()> isOn);
    static bool isOn();

    // Replaces the backend (null: the desktop's ControllerRumble again) and
    // gives back the previous one.
    static std::unique_ptr<HapticsBackend> useBackend(std::unique_ptr<HapticsBackend> backend);
    // The backend has a device that can vibrate.
    static bool hasDevice();
};

} // namespace vb
