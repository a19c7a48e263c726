#pragma once
// Haptics: short vibrations that confirm a touch. Three kinds, as the game
// asks for them: a medium impact (a finger lands on a cell), a selection tick
// (the finger slides onto another cell it cannot colour) and a heavy impact
// (an offer appears).
//
//   Haptics::play(HapticKind::MediumImpact);
//
// Where a rumble device exists (SDL's haptic devices: a phone's vibrator, a
// game pad) the pulse is played on the first one. The device is looked for
// once, at the first pulse of a run with a window; a headless run and the
// tests never touch devices and play nothing. Every pulse asked for is
// counted either way, so the game's rules about when to vibrate can be
// checked without a device.

#include <array>
#include <cstdint>

namespace vb {

enum class HapticKind { MediumImpact, Selection, HeavyImpact };

class Haptics {
public:
    Haptics() = delete;

    struct Pulse {
        float strength;            // 0..1 of the device's strongest rumble
        std::uint32_t milliseconds;
    };
    // What each kind feels like: a selection tick is the lightest and
    // shortest, a heavy impact the strongest.
    static Pulse pulseOf(HapticKind kind);

    // Plays one pulse of this kind on the rumble device, if there is one.
    static void play(HapticKind kind);
    // Pulses of this kind asked for since start-up (or the last resetCounts).
    static int played(HapticKind kind);
    static void resetCounts();
    // A rumble device was found and opened.
    static bool hasDevice();
};

} // namespace vb
