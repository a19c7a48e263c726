/*
 * Exercises the audio player against small WAV files that the fixture writes, stepping a simulated
 * frame clock so that volumes and track positions can be computed in advance. The frame counts
 * assume 48 frames a second: 12 frames are 0.25 s and 48 are one second. The player starts out
 * closed, so a test that needs files, warnings or track ends opens it first, and opening it again
 * gives it a fresh state. Log captures count the warnings, and one test runs the same script
 * headless and on a mixer and compares the recorded states.
 */
#include "engine/audio/Audio.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vb {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of `seconds` of a quiet tone (24 kHz: the lengths used
// here are whole numbers of samples).
void writeWav(const fs::path& path, double seconds, int rate = 24000) {
    fs::create_directories(path.parent_path());
    // Rounding rather than truncating keeps a product such as 0.1 * 24000 from losing a sample to
    // floating-point error.
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    std::ofstream out(path, std::ios::binary);
    // Both writers emit the integer's bytes in host order, which is the order WAV expects when the
    // host is little-endian.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 36 more header bytes plus two bytes per sample. A 0.25
    // s file has 6000 samples, so 12000 data bytes and a size of 12036.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 is uncompressed PCM, followed by one channel. With 16-bit samples a frame is 2
    // bytes, which gives the byte rate of rate * 2 and the block size of 2 below.
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // The sine goes through int16_t first because converting a negative floating-point value
    // straight to an unsigned type is undefined.
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(3000 * std::sin(i * 0.1))));
}

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // Only the name's pointer is kept, so the name must outlive this object; the string literals
    // used here do. The value may be a temporary, since setenv copies it.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, because that call may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    // An empty old_ means the variable did not exist, which differs from one set to an empty
    // string, so it is removed instead of being set.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An asset root with a few sounds, a two-track play list, a one-file play
// list, a broken file and a sound outside the root; the engine's simulated
// frame loop updates the player at the start of every frame.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeWav(root / "sounds/button.wav", 0.1);
        writeWav(root / "sounds/scene end.wav", 0.2);
        writeWav(root / "sounds/lists/calm/2.wav", 0.25); // natural order: 2 before 10
        writeWav(root / "sounds/lists/calm/10.wav", 0.5);
        writeWav(root / "sounds/gamebgm.wav", 1.0);
        // The earlier writeWav calls have already created the sounds folder, which ofstream would
        // not do. The temporary stream closes at the end of the statement, so the text is on disk
        // before a test reads it.
        std::ofstream(root / "sounds/broken.wav") << "not a sound";
        writeWav(tmp / "outside/secret.wav", 0.1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            e.runtime.runFrame();
    }

    // Must stay the first member: the paths and the player reference below are initialized from it
    // in declaration order, and it is destroyed after them.
    Engine e = Engine::forTests();
    const fs::path tmp = e.paths.data;
    const fs::path root = e.resources()->root();
    Audio& audio = e.audio;
};

constexpr double kFps = Clock::kDefaultFrameRate;

// Checks the volume on each frame against the straight line between the two ends. The third case
// has a time scale of 0, so it passes only if the fade ignores the scaled clock.
TEST_F(AudioTest, FadesStepWithTheUnscaledFrameClockAndCallBackOnce) {
    struct Case {
        float from, to, seconds, timeScale;
    };
    const Case cases[] = {{1.f, 0.f, 0.5f, 1.f}, {0.f, 0.5f, 1.5f, 1.f}, {0.2f, 0.9f, 1.f, 0.f}};
    for (const Case& c : cases) {
        audio.open(true);
        e.runtime.clock.setTimeScale(c.timeScale); // a paused game still fades its music
        // Opening resets the volume to 1, so a zero-second fade puts it at the case's starting
        // point before the timed fade begins.
        audio.fadeListTo(c.from, 0.f);
        int calls = 0;
        audio.fadeListTo(c.to, c.seconds, [&] { ++calls; });
        const int steps = static_cast<int>(std::lround(c.seconds * kFps));
        // Stops one frame short of the end. For the 0.5 s fade steps is 24, so frames 1 to 23 are
        // checked here and frame 24 below, where the volume must equal the target exactly and the
        // callback has run.
        for (int k = 1; k < steps; ++k) {
            frames(1);
            ASSERT_NEAR(audio.listVolume(), c.from + (c.to - c.from) * k / (c.seconds * kFps), 1e-5)
                << "frame " << k << " of a fade to " << c.to;
            ASSERT_EQ(calls, 0) << "frame " << k;
            ASSERT_TRUE(audio.isFading());
        }
        frames(1);
        EXPECT_EQ(audio.listVolume(), c.to) << "the last frame lands exactly";
        EXPECT_EQ(calls, 1);
        frames(30);
        EXPECT_EQ(calls, 1) << "a fade calls back once";
        EXPECT_FALSE(audio.isFading());
        EXPECT_EQ(audio.listVolume(), c.to);
        e.runtime.clock.setTimeScale(1.f);
    }
}

TEST_F(AudioTest, ANewFadeReplacesTheRunningOneAndDropsItsCallback) {
    audio.open(true);
    int first = 0, second = 0;
    audio.fadeListTo(0.f, 1.f, [&] { ++first; });
    frames(24); // half way: 0.5
    // This fade lasts 12 frames and starts from 0.5, so after 6 of them the volume is 0.75.
    audio.fadeListTo(1.f, 0.25f, [&] { ++second; });
    frames(6);
    EXPECT_NEAR(audio.listVolume(), 0.75f, 1e-5) << "the new fade starts where the old one was";
    frames(6);
    EXPECT_EQ(audio.listVolume(), 1.f);
    // Runs well past the moment the replaced one-second fade would have ended, to show that its
    // callback is gone and not merely late.
    frames(48);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // Zero seconds: at once, callback included; update() twice in one frame
    // does not advance twice.
    audio.fadeListTo(0.3f, 0.f, [&] { ++second; });
    EXPECT_EQ(audio.listVolume(), 0.3f);
    EXPECT_EQ(second, 2);
    audio.fadeListTo(0.f, 1.f);
    // 12 of 48 frames take a quarter off 0.3, leaving 0.225. The two extra updates fall in a frame
    // that was already counted and must not change that.
    frames(12);
    audio.update();
    audio.update();
    EXPECT_NEAR(audio.listVolume(), 0.3f * 0.75f, 1e-5);
}

TEST_F(AudioTest, AFadeCallbackCanStartTheNextListAndFade) {
    // Music switching as the game does it: settle the volume, then start the
    // list and fade once more, stopping with a fade to silence.
    audio.open(true);
    int done = 0;
    // The callback starts another fade from inside the finishing one, so the player must have let
    // go of the old fade before calling back, or the new one would be lost. Start and target are
    // both 0.5 here, yet the second fade must still take its full 72 frames.
    audio.fadeListTo(0.5f, 1.5f, [&] {
        audio.playList("calm");
        audio.fadeListTo(0.5f, 1.5f, [&] { ++done; });
    });
    frames(72);
    EXPECT_TRUE(audio.isListPlaying());
    EXPECT_EQ(audio.currentList(), "calm");
    EXPECT_EQ(audio.trackTime(), 0.0) << "a list started in the callback counts from the next frame";
    frames(72);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(audio.listVolume(), 0.5f);

    audio.fadeListTo(0.f, 1.f, [&] { audio.stopList(); });
    // One frame before the end of the one-second fade the list must still play; the 48th frame
    // runs the callback that stops it.
    frames(47);
    EXPECT_TRUE(audio.isListPlaying());
    frames(1);
    EXPECT_FALSE(audio.isListPlaying());
    EXPECT_EQ(audio.currentList(), "calm") << "a stopped list keeps its name";
    EXPECT_EQ(audio.listVolume(), 0.f);
}

TEST_F(AudioTest, SoundsLoadByNameAndMissingOnesWarnOnceAndNothingElse) {
    audio.open(true);
    {
        Log::Capture log;
        audio.playSound("button");
        audio.playSound("scene end", 0.4f);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(audio.soundsPlayed(), 2);
        EXPECT_EQ(audio.lastSound(), "scene end");
    }
    struct Case {
        const char* name;
        bool refusedByRoot; // Resources itself reports the name
    };
    // Each name must give one warning on its first request. The two names that climb with ".."
    // must also give one error, which comes from Resources and not from the player.
    const Case cases[] = {{"no such sound", false},
                          {"broken", false},
                          {"../outside/secret", true},
                          {"lists/../../outside/secret", true}};
    for (const Case& c : cases) {
        Log::Capture log;
        audio.playSound(c.name);
        EXPECT_EQ(log.count(LogLevel::Warning), 1u) << c.name;
        EXPECT_TRUE(log.contains(LogLevel::Warning, c.name)) << "the warning names the sound";
        EXPECT_EQ(log.count(LogLevel::Error), c.refusedByRoot ? 1u : 0u) << c.name;
        log.clear();
        audio.playSound(c.name);
        audio.playSound(c.name);
        EXPECT_TRUE(log.lines().empty()) << c.name << ": a missing sound is reported once";
        EXPECT_EQ(audio.soundsPlayed(), 2) << c.name << " is not counted";
        EXPECT_EQ(audio.lastSound(), "scene end");
    }
}

TEST_F(AudioTest, PlayListsChainTheirTracksAndLoop) {
    audio.open(true);
    audio.playList("calm");
    ASSERT_EQ(audio.listTrackCount(), 2);
    EXPECT_EQ(audio.listTrack(), 0);
    // Track "2" lasts 12 frames and track "10" lasts 24, so frame 11 is the last one inside the
    // first track, and a whole round takes 36 frames.
    frames(11);
    EXPECT_EQ(audio.listTrack(), 0);
    frames(1); // 0.25 s: the first track ("2") is over
    EXPECT_EQ(audio.listTrack(), 1);
    EXPECT_NEAR(audio.trackTime(), 0.0, 1e-6);
    frames(24);
    EXPECT_EQ(audio.listTrack(), 0) << "after the last track the list starts over";
    frames(5);
    audio.playList("calm");
    EXPECT_NEAR(audio.trackTime(), 5 / kFps, 1e-6) << "asking for the list that plays keeps it going";

    audio.playList("gamebgm"); // the single-file form
    EXPECT_EQ(audio.currentList(), "gamebgm");
    EXPECT_EQ(audio.listTrackCount(), 1);
    // The file lasts 48 frames, so 60 frames end 12 frames, or 0.25 s, into its second round.
    frames(60);
    EXPECT_EQ(audio.listTrack(), 0);
    EXPECT_NEAR(audio.trackTime(), 0.25, 1e-5) << "one track loops";

    audio.stopList();
    EXPECT_FALSE(audio.isListPlaying());
    frames(10);
    EXPECT_EQ(audio.trackTime(), 0.0);
}

TEST_F(AudioTest, AMissingListFallsBackToGamebgmWithOneWarning) {
    audio.open(true);
    Log::Capture log;
    audio.playList("forest");
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "forest"));
    EXPECT_TRUE(audio.isListPlaying());
    EXPECT_EQ(audio.currentList(), "gamebgm");
    audio.stopList();
    audio.playList("forest");
    // A second missing name earns its own warning, while the repeated "forest" before it adds
    // none, which makes two in total.
    audio.playList("../outside");
    EXPECT_EQ(audio.currentList(), "gamebgm");
    EXPECT_EQ(log.count(LogLevel::Warning), 2u) << "each missing name is reported once";

    fs::remove(root / "sounds/gamebgm.wav");
    audio.open(true); // a fresh player forgets what it found
    log.clear();
    audio.playList("calm");
    // Two warnings are expected from this one call: one for the missing name and one for the
    // missing fallback. Repeating it below adds neither.
    audio.playList("invalid storyid");
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    EXPECT_FALSE(audio.isListPlaying()) << "with no fallback nothing plays, not even the list before";
    audio.playList("invalid storyid");
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
}

TEST_F(AudioTest, TheClosedPlayerOnlyRecordsCalls) {
    Log::Capture log;
    // A closed player cannot know that the file is missing, so the sound is counted here, unlike
    // on an open player.
    audio.playSound("no such sound");
    audio.playList("theme");
    EXPECT_EQ(audio.soundsPlayed(), 1);
    EXPECT_EQ(audio.currentList(), "theme");
    EXPECT_TRUE(audio.isListPlaying());
    EXPECT_TRUE(log.lines().empty()) << "no file is looked at before open";
}

// The same calls on the headless twin and on a real mixer (SDL's disk driver
// writes the mix to a file instead of a sound card) leave the same state.
TEST_F(AudioTest, TheDeviceAndItsHeadlessTwinKeepTheSameState) {
    // SDL reads these variables when the audio device is opened, so they are set before the script
    // runs and restored when the test ends.
    EnvVar driver("SDL_AUDIODRIVER", "disk");
    EnvVar file("SDL_DISKAUDIOFILE", (tmp / "mix.raw").c_str());
    EnvVar slow("SDL_DISKAUDIODELAY", "200"); // the mix plays far slower than the frames run
    auto script = [&](bool headless) {
        std::vector<nlohmann::json> states;
        EXPECT_EQ(audio.open(headless), !headless);
        audio.playSound("button");
        audio.playSound("no such sound");
        audio.playList("calm");
        audio.fadeListTo(0.3f, 0.5f);
        for (int i = 0; i < 30; ++i) {
            frames(1);
            if (!headless) {
                // Passing -1 asks the mixer for its volume without changing it. The player's 0..1
                // range maps to 0..MIX_MAX_VOLUME, rounded to the nearest step.
                EXPECT_EQ(Mix_VolumeMusic(-1), std::lround(audio.listVolume() * MIX_MAX_VOLUME));
                EXPECT_EQ(Mix_PlayingMusic(), 1);
            }
            nlohmann::json s = audio.inspect();
            // Mode and driver name differ between the two runs by design, so they are removed
            // before the states are compared.
            s.erase("mode");
            s.erase("driver");
            states.push_back(s);
        }
        const Automation::Inspect* inspect = Automation::findInspect("Audio");
        EXPECT_NE(inspect, nullptr);
        // EXPECT_NE does not leave the function on failure, so the pointer needs its own check
        // before it is used.
        if (inspect) {
            EXPECT_EQ((*inspect)()["mode"], headless ? "headless" : "device");
        }
        audio.close();
        return states;
    };
    const auto twin = script(true);
    const auto device = script(false);
    EXPECT_EQ(twin, device);
    // After 30 frames the 12-frame first track is over and the second is 18 frames in, while the
    // 24-frame fade has already reached 0.3.
    EXPECT_EQ(twin.back()["track"], 1);
    EXPECT_NEAR(twin.back()["volume"].get<float>(), 0.3f, 1e-6);
}

TEST_F(AudioTest, TheDummyDriverRunsAsTheHeadlessTwin) {
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    Log::Capture log;
    EXPECT_FALSE(audio.open(false));
    EXPECT_EQ(audio.mode(), Audio::Mode::Headless);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    audio.playSound("button");
    EXPECT_EQ(audio.soundsPlayed(), 1);
}

} // namespace
} // namespace vb
