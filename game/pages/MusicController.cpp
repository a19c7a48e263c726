/*
 * Keeps a record of the current play list and of the sounds asked for, in one process-wide state
 * that the static methods share. Starting a list or a sound first asks PixelBuilderModel whether
 * music is on, and changes nothing when it is off.
 */
#include "game/pages/MusicController.hpp"

#include "engine/core/Log.hpp"
#include "game/model/PixelBuilderModel.hpp"

namespace vb {

namespace {
struct PlayListState {
    std::string name;
    bool playing = false;
    std::string lastSound;
    int sounds = 0;
};
PlayListState& state() {
    static PlayListState s;
    return s;
}
} // namespace

void MusicController::PlaySoundPlayList(const std::string& name) {
    if (!PixelBuilderModel::music_on()) {
        Log::info("play list {0} not started: music is off", name);
        return;
    }
    state().name = name;
    state().playing = true;
    Log::info("play list {0} started", name);
}

void MusicController::StopPlayListSound() {
    // The music flag is not consulted here, so a list can still be stopped after music was
    // switched off. Its name is kept.
    if (!state().playing) return;
    state().playing = false;
    Log::info("play list {0} stopped", state().name);
}

void MusicController::PlayMusicByName(const std::string& musicName) {
    // Every tap plays a sound, so nothing is logged here.
    if (!PixelBuilderModel::music_on()) return;
    state().lastSound = musicName;
    ++state().sounds;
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
