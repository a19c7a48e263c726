// Audio: sounds by name and the play-list player (see Audio.hpp).
//
// Index:
//   --- Files ---      finding, checking and loading sounds and play lists
//   --- Device ---     opening and closing SDL_mixer
//   --- Sounds ---
//   --- Play list ---  start, stop, fades, track changes
//   --- State ---      inspect

#include "engine/audio/Audio.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/Resources.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSoundFolder = "sounds/";
constexpr std::string_view kListFolder = "sounds/lists/";
// A fade ends on the frame whose clock reaches its length; float frame steps
// may land a hair short of it, which must not cost a whole extra frame.
constexpr double kFadeSlack = 1e-6;

bool isAudioFile(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".wav" || ext == ".ogg";
}

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
}

float clampUnit(float v) {
    if (!(v >= 0.f)) return 0.f; // also NaN
    return v > 1.f ? 1.f : v;
}

} // namespace

struct Audio::Impl {
    struct Sound {
        bool found = false;
        Mix_Chunk* chunk = nullptr; // Device only
    };
    struct Track {
        fs::path path;
        double seconds = 0.0;       // 0: unknown (never ends by the clock)
        Mix_Music* music = nullptr; // Device only
    };
    struct List {
        std::vector<Track> tracks; // empty: the list is missing
    };

    std::map<std::string, Sound, std::less<>> sounds;
    std::map<std::string, List, std::less<>> lists;
    const List* playing = nullptr; // points into `lists` (map nodes are stable)

    void freeAll() {
        for (auto& [name, s] : sounds)
            if (s.chunk) Mix_FreeChunk(s.chunk);
        for (auto& [name, l] : lists)
            for (Track& t : l.tracks)
                if (t.music) Mix_FreeMusic(t.music);
        sounds.clear();
        lists.clear();
        playing = nullptr;
    }
};

// --- Files ---

namespace {

// The length in seconds of a WAV file, which also proves it decodes; nullopt
// (with the reason) when it does not.
std::optional<double> wavSeconds(const fs::path& path, std::string& why) {
    SDL_AudioSpec wavSpec;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavSpec, &data, &length)) {
        why = SDL_GetError();
        return std::nullopt;
    }
    SDL_FreeWAV(data);
    const int frameBytes = (SDL_AUDIO_BITSIZE(wavSpec.format) / 8) * wavSpec.channels;
    if (frameBytes <= 0 || wavSpec.freq <= 0) {
        why = "no samples";
        return std::nullopt;
    }
    return static_cast<double>(length / static_cast<Uint32>(frameBytes)) / wavSpec.freq;
}

// Loads (Device) or checks (Headless) one track. False, with the reason, when
// it cannot be used.
bool loadTrack(Audio::Mode mode, const fs::path& path, double& seconds, Mix_Music*& music, std::string& why) {
    seconds = 0.0;
    music = nullptr;
    if (mode == Audio::Mode::Device) {
        music = Mix_LoadMUS(path.c_str());
        if (!music) {
            why = Mix_GetError();
            return false;
        }
        const double d = Mix_MusicDuration(music);
        seconds = d > 0 ? d : 0.0;
        return true;
    }
    if (path.extension() != ".wav") return true; // headless: an .ogg is taken as it is, length unknown
    const std::optional<double> d = wavSeconds(path, why);
    if (!d) return false;
    seconds = *d;
    return true;
}

// The files of play list `name`: the folder form first, then the single file.
std::vector<fs::path> listFiles(const Resources& res, std::string_view name) {
    std::vector<fs::path> out;
    const std::string folder = std::string(kListFolder) + std::string(name);
    std::error_code ec;
    if (res.exists(folder) && fs::is_directory(res.root() / folder, ec)) {
        std::set<std::string> stems;
        for (fs::directory_iterator it(res.root() / folder, ec), end; !ec && it != end; it.increment(ec))
            if (isAudioFile(it->path())) stems.insert(it->path().stem().string());
        std::vector<std::string> sorted(stems.begin(), stems.end());
        std::sort(sorted.begin(), sorted.end(), Resources::naturalLess);
        // Each track is resolved through Resources, which refuses links that
        // lead out of the asset root.
        for (const std::string& stem : sorted)
            if (auto p = res.file(folder + "/" + stem, {".wav", ".ogg"}); p && isAudioFile(*p))
                out.push_back(*p);
        if (!out.empty()) return out;
    }
    if (auto p = res.file(std::string(kSoundFolder) + std::string(name), {".wav", ".ogg"});
        p && isAudioFile(*p))
        out.push_back(*p);
    return out;
}

} // namespace

// --- Device ---

Audio::Audio() : impl_(std::make_unique<Impl>()) {}

Audio::~Audio() {
    close();
}

Audio& Audio::current() {
    Audio* a = Current<Audio>::get();
    VB_ASSERT(a && "no Audio: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *a;
}

bool Audio::open(bool headless) {
    close();
    Automation::addInspect("Audio", [] { return Audio::current().inspect(); });
    if (headless) {
        mode_ = Mode::Headless;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning("audio: no sound device ({0}); the game runs silent", SDL_GetError());
        mode_ = Mode::Headless;
        return false;
    }
    const char* drv = SDL_GetCurrentAudioDriver();
    const std::string driverName = drv ? drv : "";
    // The dummy driver accepts everything and plays nothing: the twin does the
    // same without an audio thread.
    if (driverName == "dummy") {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        Log::warning("audio: the dummy sound driver plays nothing; the game runs silent");
        mode_ = Mode::Headless;
        return false;
    }
    const int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, allowed) != 0 &&
        Mix_OpenAudioDevice(22050, AUDIO_S16SYS, 1, 1024, nullptr, allowed) != 0) {
        Log::warning("audio: the sound device cannot be opened ({0}); the game runs silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mode_ = Mode::Headless;
        return false;
    }
    Mix_Init(MIX_INIT_OGG); // WAV needs no decoder; without Ogg support .ogg files warn when loaded
    Mix_AllocateChannels(kChannels);
    mode_ = Mode::Device;
    driver_ = driverName;
    Mix_VolumeMusic(mixerVolume(volume_));
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    Log::info("audio: {0} Hz, {1} channel(s) on {2}", freq, channels, driver_);
    return true;
}

void Audio::close() {
    fade_ = Fade{};
    // Still open at exit (the app forgot close) after SDL itself was shut
    // down: the device is gone already and must not be touched.
    if (mode_ == Mode::Device && SDL_WasInit(SDL_INIT_AUDIO)) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        impl_->freeAll();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    impl_->freeAll();
    mode_ = Mode::Closed;
    driver_.clear();
    resetState();
}

void Audio::resetState() {
    lastSound_.clear();
    soundsPlayed_ = 0;
    list_.clear();
    playing_ = false;
    track_ = 0;
    trackTime_ = 0.0;
    volume_ = 1.f;
    fade_ = Fade{};
    lastFrame_ = 0;
}

// --- Sounds ---

void Audio::playSound(std::string_view name, float volume) {
    volume = clampUnit(volume);
    if (mode_ == Mode::Closed) {
        lastSound_ = name;
        ++soundsPlayed_;
        return;
    }
    auto it = impl_->sounds.find(name);
    if (it == impl_->sounds.end()) {
        Impl::Sound sound;
        const Resources* res = Resources::current();
        std::optional<fs::path> path =
            res ? res->file(std::string(kSoundFolder) + std::string(name), {".wav", ".ogg"}) : std::nullopt;
        std::string why;
        if (!path || !isAudioFile(*path)) {
            Log::warning("audio: sound '{0}' not found under {1}", name, kSoundFolder);
        } else if (mode_ == Mode::Device) {
            sound.chunk = Mix_LoadWAV(path->c_str());
            sound.found = sound.chunk != nullptr;
            if (!sound.found) Log::warning("audio: sound '{0}' cannot be read: {1}", name, Mix_GetError());
        } else if (path->extension() == ".wav" && !wavSeconds(*path, why)) {
            Log::warning("audio: sound '{0}' cannot be read: {1}", name, why);
        } else {
            sound.found = true;
        }
        it = impl_->sounds.emplace(std::string(name), sound).first;
    }
    if (!it->second.found) return;
    lastSound_ = name;
    ++soundsPlayed_;
    if (mode_ != Mode::Device) return;
    // The channel's volume is set while it is idle, so no sample of the new
    // sound is mixed at the previous sound's volume.
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return;
    Mix_Volume(channel, mixerVolume(volume));
    Mix_PlayChannel(channel, it->second.chunk, 0);
}

// --- Play list ---

int Audio::listTrackCount() const {
    return impl_->playing ? static_cast<int>(impl_->playing->tracks.size()) : 0;
}

void Audio::setVolume(float volume) {
    volume_ = clampUnit(volume);
    if (mode_ == Mode::Device) Mix_VolumeMusic(mixerVolume(volume_));
}

void Audio::startTrack(int index) {
    track_ = index;
    if (mode_ != Mode::Device || !impl_->playing) return;
    const Impl::List& list = *impl_->playing;
    // One track loops inside the mixer, seamlessly; several are chained by update().
    const int loops = list.tracks.size() == 1 ? -1 : 1;
    if (Mix_PlayMusic(list.tracks[static_cast<std::size_t>(index)].music, loops) != 0)
        Log::warning("audio: play list '{0}' track {1} cannot start: {2}", list_, index, Mix_GetError());
    Mix_VolumeMusic(mixerVolume(volume_));
}

void Audio::playList(std::string_view name) {
    if (mode_ == Mode::Closed) {
        if (playing_ && list_ == name) return;
        list_ = name;
        playing_ = true;
        track_ = 0;
        trackTime_ = 0.0;
        return;
    }
    // Finds (once) the tracks of a list; an empty entry marks a missing one.
    auto resolve = [this](std::string_view listName) -> const Impl::List& {
        auto it = impl_->lists.find(listName);
        if (it != impl_->lists.end()) return it->second;
        Impl::List list;
        if (const Resources* res = Resources::current(); res && !listName.empty()) {
            for (const fs::path& p : listFiles(*res, listName)) {
                Impl::Track t;
                t.path = p;
                std::string why;
                if (loadTrack(mode_, p, t.seconds, t.music, why))
                    list.tracks.push_back(t);
                else
                    Log::warning("audio: play list '{0}': {1} cannot be read: {2}", listName,
                                 p.filename().string(), why);
            }
        }
        return impl_->lists.emplace(std::string(listName), std::move(list)).first->second;
    };

    bool known = impl_->lists.count(name) > 0;
    const Impl::List* list = &resolve(name);
    std::string chosen(name);
    if (list->tracks.empty()) {
        if (!known)
            Log::warning("audio: play list '{0}' not found; playing '{1}' instead", name, kFallbackList);
        known = impl_->lists.count(kFallbackList) > 0;
        list = &resolve(kFallbackList);
        chosen = kFallbackList;
        if (list->tracks.empty()) {
            if (!known)
                Log::warning("audio: play list '{0}' not found either; no music plays", kFallbackList);
            stopList();
            list_ = name;
            return;
        }
    }
    if (playing_ && list == impl_->playing) return;
    stopList();
    impl_->playing = list;
    list_ = chosen;
    playing_ = true;
    trackTime_ = 0.0;
    startTrack(0);
}

void Audio::stopList() {
    if (mode_ == Mode::Device && playing_) Mix_HaltMusic();
    playing_ = false;
    track_ = 0;
    trackTime_ = 0.0;
    if (mode_ != Mode::Closed) impl_->playing = nullptr;
}

void Audio::fadeListTo(float volume, float seconds, std::function<void()> then) {
    volume = clampUnit(volume);
    if (!(seconds > 0.f)) {
        fade_ = Fade{};
        setVolume(volume);
        if (then) then();
        return;
    }
    fade_ = Fade{true, volume_, volume, seconds, 0.0, std::move(then)};
}

void Audio::update() {
    if (!Clock::hasCurrent()) return;
    const Clock& clock = Clock::current();
    if (clock.frameCount() == lastFrame_) return;
    lastFrame_ = clock.frameCount();
    const double dt = clock.unscaledDeltaTime();

    // Tracks first: a list started by a fade's callback below begins counting
    // on the next frame, as one started by game code in this frame's update.
    if (playing_ && impl_->playing && !impl_->playing->tracks.empty()) {
        const auto& tracks = impl_->playing->tracks;
        trackTime_ += dt;
        const double length = tracks[static_cast<std::size_t>(track_)].seconds;
        if (tracks.size() == 1) {
            if (length > 0 && trackTime_ >= length) trackTime_ = std::fmod(trackTime_, length);
        } else {
            const bool byClock = length > 0 && trackTime_ >= length;
            // The device is the judge of when its track is over; the clock
            // covers the twin and a device that runs a little slow.
            const bool byDevice = mode_ == Mode::Device && !Mix_PlayingMusic();
            if (byClock || byDevice) {
                trackTime_ = byClock ? trackTime_ - length : 0.0;
                startTrack((track_ + 1) % static_cast<int>(tracks.size()));
            }
        }
    }

    if (fade_.active) {
        fade_.elapsed += dt;
        if (fade_.elapsed >= fade_.seconds - kFadeSlack) {
            setVolume(fade_.to);
            std::function<void()> then = std::move(fade_.then);
            fade_ = Fade{};
            if (then) then();
        } else {
            setVolume(fade_.from +
                      (fade_.to - fade_.from) * static_cast<float>(fade_.elapsed / fade_.seconds));
        }
    }
}

// --- State ---

nlohmann::json Audio::inspect() const {
    static constexpr const char* kModes[] = {"closed", "headless", "device"};
    nlohmann::json j;
    j["mode"] = kModes[static_cast<int>(mode_)];
    j["driver"] = driver_;
    j["list"] = list_;
    j["playing"] = playing_;
    j["track"] = track_;
    j["tracks"] = listTrackCount();
    j["trackTime"] = trackTime_;
    j["volume"] = volume_;
    j["fading"] = fade_.active;
    j["fadeTo"] = fadeTarget();
    j["fadeLeft"] = fade_.active ? std::max(0.0, fade_.seconds - fade_.elapsed) : 0.0;
    j["lastSound"] = lastSound_;
    j["soundsPlayed"] = soundsPlayed_;
    return j;
}

} // namespace vb
