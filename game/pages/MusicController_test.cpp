/*
 * Checks that a sound asked for while music is off changes neither the last sound nor the count.
 */
#include "game/pages/MusicController.hpp"

#include "game/coloring/ColoringTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(MusicController, SoundsPlayOnlyWithMusicOnAndTheLastOneIsKept) {
    ColoringTestWorld w;
    // The count lives as long as the process, so only its growth is compared: three requests, one
    // of them dropped, add 2.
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

} // namespace
} // namespace vb
