#include "game/common/MusicController.hpp"

#include "engine/audio/Audio.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/model/PixelBuilderModel.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

// The sounds need no scene: an engine (its store keeps the music switch, its
// frames update the player) and the model, fresh.
class MusicControllerTest : public ::testing::Test {
protected:
    MusicControllerTest() {
        PixelBuilderModel::resetForTests();
        std::ofstream(e.resources()->root() / "pixel_camera_data.json") << "[]";
    }
    ~MusicControllerTest() override { PixelBuilderModel::resetForTests(); }
    void advance(double seconds) {
        const double end = e.runtime.clock.time() + seconds;
        while (e.runtime.clock.time() + 1e-9 < end) e.runtime.runFrame();
    }

    Engine e = Engine::forTests();
};

TEST_F(MusicControllerTest, SoundsPlayOnlyWithMusicOnAndTheLastOneIsKept) {
    const int before = MusicController::soundsPlayed();
    MusicController::PlayMusicByName("button");
    EXPECT_EQ(MusicController::lastSound(), "button");
    PixelBuilderModel::music_on(false);
    MusicController::PlayMusicByName("paint");
    EXPECT_EQ(MusicController::lastSound(), "button");
    PixelBuilderModel::music_on(true);
    MusicController::PlayMusicByName("fireworks");
    EXPECT_EQ(MusicController::lastSound(), "fireworks");
    EXPECT_EQ(MusicController::soundsPlayed(), before + 2);
}

TEST_F(MusicControllerTest, PlayListsFadeInAndOnlyTheStopSoundsWhileMusicIsOff) {
    Audio& audio = Audio::current();
    MusicController::PlaySoundPlayList("gamebgm");
    advance(1.6); // the fade down to 0.5, then the list starts
    EXPECT_EQ(audio.currentList(), "gamebgm");
    EXPECT_TRUE(audio.isListPlaying());
    EXPECT_FLOAT_EQ(audio.fadeTarget(), 0.5f);
    advance(1.6);
    EXPECT_NEAR(audio.listVolume(), 0.5f, 1e-3f);

    // Switching the music off stops the list with the switch already off:
    // the stop still fades it out over a second.
    PixelBuilderModel::music_on(false);
    advance(0.5);
    EXPECT_TRUE(audio.isListPlaying()) << "still fading out";
    EXPECT_GT(audio.listVolume(), 0.f);
    EXPECT_LT(audio.listVolume(), 0.5f);
    advance(0.6);
    EXPECT_FALSE(audio.isListPlaying());
    EXPECT_NEAR(audio.listVolume(), 0.f, 1e-3f);
    EXPECT_FALSE(MusicController::isPlayListPlaying());

    const int sounds = audio.soundsPlayed();
    MusicController::PlaySoundPlayList("Log Cabin");
    MusicController::PlayMusicByName("button");
    advance(3.5);
    EXPECT_FALSE(audio.isListPlaying()) << "no list starts while music is off";
    EXPECT_EQ(audio.currentList(), "gamebgm");
    EXPECT_EQ(audio.soundsPlayed(), sounds);
    PixelBuilderModel::music_on(true);
}

} // namespace
} // namespace vb
