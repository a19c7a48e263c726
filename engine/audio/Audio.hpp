#pragma once
// Audio: the game's sounds by name and its one play-list player, on SDL_mixer.
//
//   Audio& audio = Audio::current();
//   audio.open(/*headless=*/false);             // the window's run; the driver passes true
//   audio.playSound("button");                  // sounds/button.wav, loaded once, then cached
//   audio.playList("gamebgm");                  // sounds/lists/gamebgm/*.wav, looping
//   audio.fadeListTo(0.f, 1.f, [] { Audio::current().stopList(); });
//   audio.update();                             // once a frame: fades and track changes
//
// Files come from the asset root (Resources::current()): a sound is
// "sounds/" + name (.wav or .ogg; names may hold spaces, "scene end"); a play
// list is every .wav/.ogg directly in "sounds/lists/" + name, in natural name
// order, or else the single file "sounds/" + name. The tracks of a list play
// one after the other and the list starts over after the last; a one-track
// list loops without a gap. A list that is not there is replaced by "gamebgm"
// with one warning, so a new story group always has music.
//
// Three modes keep the same state, so game logic, the driver and tests see one
// thing whether or not a speaker is attached:
//   Closed    never opened: calls are only recorded, no file is looked at.
//   Headless  files are found, checked and cached as they would be for the
//             device, and track ends follow the frame clock; nothing sounds.
//   Device    SDL_mixer plays through the sound card.
// A run without a usable device (no sound card, SDL's "dummy" driver) asks for
// the device and gets the headless twin, with a warning.
//
// The player's volume belongs to the player, not to a list: it stays as it is
// across playList and stopList, and only fades and their end values change it.
// Fades run on the unscaled frame clock (a paused game still fades its music).

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vb {

class Audio {
public:
    enum class Mode { Closed, Headless, Device };

    // The list a missing play list is replaced by.
    static constexpr std::string_view kFallbackList = "gamebgm";
    // Simultaneous sounds on the device; a sound asked for while all are busy
    // is dropped (the rest already make the point).
    static constexpr int kChannels = 16;

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // The running engine's player.
    static Audio& current();

    // Starts the player from its defaults (closing it first when open).
    // headless: no device is asked for. Returns true when a device plays;
    // false when the headless twin runs (asked for, or no device: warned).
    bool open(bool headless);
    // Stops everything, frees what was loaded, releases the device and goes
    // back to Closed with the default state (volume 1, no list, no counts).
    // A fade still running is dropped without its callback.
    void close();
    Mode mode() const { return mode_; }
    // The SDL audio driver in use ("pulseaudio", "alsa"...); empty unless Device.
    const std::string& driver() const { return driver_; }

    // Plays the sound "sounds/" + name once at volume 0..1 (clamped). A sound
    // that is missing or unreadable logs one warning on its first request and
    // is silently skipped after that; it is not counted.
    void playSound(std::string_view name, float volume = 1.f);
    // The last sound played and how many played since open (or the start).
    const std::string& lastSound() const { return lastSound_; }
    int soundsPlayed() const { return soundsPlayed_; }

    // Starts the play list `name` from its first track at the player's volume,
    // replacing the one that plays. The list that already plays keeps playing
    // where it is. A missing list becomes kFallbackList (one warning per
    // missing name); when that is missing too, nothing plays (warned).
    void playList(std::string_view name);
    // Stops the list at once; currentList() keeps its name.
    void stopList();
    // Moves the player's volume linearly from where it is to `volume` (0..1)
    // over `seconds` of unscaled time, then runs `then` once. seconds <= 0
    // sets the volume and runs `then` at once. A fade started while another
    // runs replaces it: the old fade's `then` never runs.
    void fadeListTo(float volume, float seconds, std::function<void()> then = {});
    bool isFading() const { return fade_.active; }
    // The volume the fade is heading for (the volume itself when none runs).
    float fadeTarget() const { return fade_.active ? fade_.to : volume_; }

    float listVolume() const { return volume_; }
    // The list playing, or the one that played last; empty before the first.
    const std::string& currentList() const { return list_; }
    bool isListPlaying() const { return playing_; }
    // The track of the list that plays (0-based), how many it has (0 while
    // Closed or when nothing was found), and seconds into the track.
    int listTrack() const { return track_; }
    int listTrackCount() const;
    double trackTime() const { return trackTime_; }

    // Advances fades and track changes by the current Clock's unscaled frame
    // time. Call once per frame; a second call in the same frame does nothing,
    // so being wired twice is harmless. Without a current Clock it does nothing.
    void update();

    // The state for the automation driver's `inspect` (target "Audio").
    nlohmann::json inspect() const;

private:
    struct Impl;
    struct Fade {
        bool active = false;
        float from = 1.f;
        float to = 1.f;
        double seconds = 0.0;
        double elapsed = 0.0;
        std::function<void()> then;
    };

    void resetState();
    void setVolume(float volume);
    void startTrack(int index);

    Mode mode_ = Mode::Closed;
    std::string driver_;
    std::unique_ptr<Impl> impl_;

    std::string lastSound_;
    int soundsPlayed_ = 0;

    std::string list_;
    bool playing_ = false;
    int track_ = 0;
    double trackTime_ = 0.0;
    float volume_ = 1.f;
    Fade fade_;
    unsigned long long lastFrame_ = 0;
};

} // namespace vb
