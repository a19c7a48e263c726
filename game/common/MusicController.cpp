#include "game/common/MusicController.hpp"

#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"

namespace vb {

namespace {
// What this run played; the running engine keeps it.
struct PlayListState {
    std::string name;
    bool playing = false;
    std::string lastSound;
    int sounds = 0;
};
PlayListState& state() { return Engine::current().service<PlayListState>(); }
std::function<bool()>& musicSwitch() {
    static std::function<bool()> isOn;
    return isOn;
}
bool musicOn() {
    const auto& isOn = musicSwitch();
    return !isOn || isOn();
}
} // namespace

void MusicController::PlaySoundPlayList(const std::string& name) {
    if (!musicOn()) {
        Log::info("play list {0} not started: music is off", name);
        return;
    }
    state().name = name;
    state().playing = true;
    Log::info("play list {0} started", name);
    // Settle the running list at half volume, switch, and fade the new one in.
    Audio::current().fadeListTo(0.5f, 1.5f, [name] {
        Audio& a = Audio::current();
        a.playList(name);
        a.fadeListTo(0.5f, 1.5f);
    });
}

void MusicController::StopPlayListSound() {
    // Runs also while the music is off: a list that is playing fades out.
    Audio& a = Audio::current();
    if (a.isListPlaying() || a.isFading()) a.fadeListTo(0.f, 1.f, [] { Audio::current().stopList(); });
    if (!state().playing) return;
    state().playing = false;
    Log::info("play list {0} stopped", state().name);
}

void MusicController::PlayMusicByName(const std::string& musicName) {
    // Every tap plays a sound, so nothing is logged here.
    if (!musicOn()) return;
    state().lastSound = musicName;
    ++state().sounds;
    Audio::current().playSound(musicName);
}

void MusicController::setMusicSwitch(std::function<bool()> isOn) {
    musicSwitch() = std::move(isOn);
}

const std::string& MusicController::lastSound() {
    return state().lastSound;
}

int MusicController::soundsPlayed() {
    return state().sounds;
}

const std::string& MusicController::currentPlayList() {
    return state().name;
}

bool MusicController::isPlayListPlaying() {
    return state().playing;
}

} // namespace vb
