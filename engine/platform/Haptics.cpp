/*
 * Turns a kind of touch feedback into a rumble on a game controller. A pulse passes the player's
 * switch, is counted, and goes to the current backend, which looks for a controller at that
 * moment. Switch, counters and backend live in one process-wide state without a lock, so calls
 * from several threads need outside ordering.
 */
#include "engine/platform/Haptics.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vb {

namespace {

SDL_GameController* asController(void* p) { return static_cast<SDL_GameController*>(p); }

// The counters are indexed by the value of HapticKind, so a new kind needs a larger array.
// Creating the default backend touches no device; that waits for the first pulse.
struct State {
    std::array<int, 3> counts{};
    std::function<bool()> isOn;
    std::unique_ptr<HapticsBackend> backend = std::make_unique<ControllerRumble>();
};

State& state() {
    static State s;
    return s;
}

} // namespace

// --- ControllerRumble ---

ControllerRumble::~ControllerRumble() {
    // The controller is closed before its subsystem is shut down, and the subsystem only if this
    // object started it.
    if (controller_) SDL_GameControllerClose(asController(controller_));
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Infinity and NaN give 0 rather than full strength. Halves round up: 0.5 * 65535 is 32767.5,
// which becomes 0x8000.
std::uint16_t ControllerRumble::motorLevel(float strength) {
    const float s = std::isfinite(strength) ? std::clamp(strength, 0.f, 1.f) : 0.f;
    return static_cast<std::uint16_t>(std::lround(s * 0xFFFF));
}

void ControllerRumble::look() {
    // A controller that is still plugged in is kept; an unplugged one is closed below and the
    // search starts again.
    if (controller_ && SDL_GameControllerGetAttached(asController(controller_))) return;
    if (controller_) {
        SDL_GameControllerClose(asController(controller_));
        controller_ = nullptr;
    }
    // Only a run with a window looks for a device: headless runs and tests
    // stay off the machine's input devices.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!initialised_) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::info("no vibration: {}", SDL_GetError());
            return;
        }
        // Set only on success, so a failed start is tried again at the next pulse.
        initialised_ = true;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        if (SDL_GameControllerHasRumble(c)) {
            Log::info("vibration on the controller {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?");
            controller_ = c;
            return;
        }
        // Without rumble it is of no use here, so it is closed before the next one is tried.
        SDL_GameControllerClose(c);
    }
}

void ControllerRumble::pulse(HapticPulse p) {
    look();
    if (!controller_) return;
    const std::uint16_t level = motorLevel(p.strength);
    SDL_GameControllerRumble(asController(controller_), level, level, p.milliseconds);
}

bool ControllerRumble::hasDevice() const { return controller_ != nullptr; }

// --- Haptics ---

Haptics::Pulse Haptics::pulseOf(HapticKind kind) {
    switch (kind) {
    case HapticKind::Selection: return {0.25f, 12};
    case HapticKind::MediumImpact: return {0.5f, 25};
    case HapticKind::HeavyImpact: return {0.9f, 45};
    }
    // Reached only by a value outside the enum, which gives a pulse of no strength and no length.
    return {0.f, 0};
}

void Haptics::play(HapticKind kind) {
    if (!isOn()) return;
    State& s = state();
    // Counted before the backend is asked, so a pulse counts even when no controller is attached.
    ++s.counts[static_cast<std::size_t>(kind)];
    s.backend->pulse(pulseOf(kind));
}

int Haptics::played(HapticKind kind) { return state().counts[static_cast<std::size_t>(kind)]; }

void Haptics::resetCounts() { state().counts = {}; }

void Haptics::setSwitch(std::function<bool()> isOn) { state().isOn = std::move(isOn); }

bool Haptics::isOn() {
    const State& s = state();
    return !s.isOn || s.isOn();
}

std::unique_ptr<HapticsBackend> Haptics::useBackend(std::unique_ptr<HapticsBackend> backend) {
    State& s = state();
    if (!backend) backend = std::make_unique<ControllerRumble>();
    // After the swap the local pointer owns the former backend, which is handed to the caller.
    std::swap(s.backend, backend);
    return backend;
}

bool Haptics::hasDevice() { return state().backend->hasDevice(); }

} // namespace vb
