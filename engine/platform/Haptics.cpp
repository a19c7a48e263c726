#include "engine/platform/Haptics.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>

namespace vb {

namespace {

struct Device {
    bool looked = false;
    bool initialised = false; // we started SDL's haptic subsystem
    SDL_Haptic* haptic = nullptr;
    std::array<int, 3> counts{};

    ~Device() {
        if (haptic) SDL_HapticClose(haptic);
        if (initialised) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    // Only a run with a window looks for a device: headless runs and tests
    // stay off the machine's input devices.
    void open() {
        if (looked || !SDL_WasInit(SDL_INIT_VIDEO)) return;
        looked = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
            Log::info("no vibration: {}", SDL_GetError());
            return;
        }
        initialised = true;
        if (SDL_NumHaptics() < 1) return;
        haptic = SDL_HapticOpen(0);
        if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
            Log::info("no vibration: {} cannot rumble ({})", SDL_HapticName(0), SDL_GetError());
            SDL_HapticClose(haptic);
            haptic = nullptr;
        }
    }
};

Device& device() {
    static Device d;
    return d;
}

} // namespace

Haptics::Pulse Haptics::pulseOf(HapticKind kind) {
    switch (kind) {
    case HapticKind::Selection: return {0.25f, 12};
    case HapticKind::MediumImpact: return {0.5f, 25};
    case HapticKind::HeavyImpact: return {0.9f, 45};
    }
    return {0.f, 0};
}

void Haptics::play(HapticKind kind) {
    Device& d = device();
    ++d.counts[static_cast<std::size_t>(kind)];
    d.open();
    if (!d.haptic) return;
    const Pulse p = pulseOf(kind);
    SDL_HapticRumblePlay(d.haptic, p.strength, p.milliseconds);
}

int Haptics::played(HapticKind kind) { return device().counts[static_cast<std::size_t>(kind)]; }

void Haptics::resetCounts() { device().counts = {}; }

bool Haptics::hasDevice() { return device().haptic != nullptr; }

} // namespace vb
