#pragma once
// MusicController: the game's sound functions, all static. It honours the
// music switch (PixelBuilderModel::music_on, which installs itself as the
// switch MusicController reads), plays through the engine's Audio
// (sounds by name, the play-list player with its volume fades), and keeps
// what the game asked for in this run (the running engine keeps it): which
// play list is on and whether it should play (the player reaches that after
// its fades).
//
//   MusicController::PlaySoundPlayList("gamebgm");   // silent while music is off
//   MusicController::StopPlayListSound();            // stops even while music is off
//   MusicController::PlayMusicByName("button");      // one sound, once

#include <functional>
#include <string>

namespace vb {

class MusicController {
public:
    MusicController() = delete;

    // Starts the play list `name` (replacing the one that plays). Does nothing
    // but log while music_on is off.
    static void PlaySoundPlayList(const std::string& name);
    // Stops the play list that plays, whatever the switch says.
    static void StopPlayListSound();
    // Plays the named sound once at full volume ("button", "paint",
    // "fireworks"...). Silent while music_on is off.
    static void PlayMusicByName(const std::string& musicName);

    // The play list last started; it stays named after it stops. Empty before
    // any has started.
    static const std::string& currentPlayList();
    static bool isPlayListPlaying();
    // The sound last played by PlayMusicByName (empty before the first) and
    // how many sounds have played in this run; silenced ones are not counted.
    static const std::string& lastSound();
    static int soundsPlayed();

    // The music switch: where the player's choice is kept is the model's
    // business, below which this sits. Until one is installed, music is on.
    static void setMusicSwitch(std::function<bool()> isOn);
};

} // namespace vb
