/*
 * Checks the sound files the tool makes, both as bytes and as audio. One test runs the whole
 * command into a temporary folder and compares each catalogue file with its shipped twin; another
 * makes one noisy sound twice to see that nothing outside it leaks in. The length, level and loop
 * checks decode shipped files and measure them against the catalogue entry. The last test gathers
 * names from the game's sources and plays them through the audio player, with the log captured to
 * catch complaints.
 */
#include "tools/voxtool/SoundSynth.hpp"

#include "engine/audio/Audio.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"
#include "tools/voxtool/VoxTool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

namespace vb::voxtool {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Assembles a little-endian number by walking from the highest byte down, so the bytes 22 56 (hex)
// give 0x5622, which is 22050. The caller must make sure that at + bytes lies inside b.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The samples of a file as `voxtool sounds` writes it; fails the test when the
// header is not 22 050 Hz mono 16-bit PCM.
std::vector<float> readWav(const std::string& b, const std::string& name) {
    EXPECT_GE(b.size(), 44u) << name;
    // EXPECT_GE only records a failure and carries on, so this return is what keeps the header
    // reads below inside the string. A missing file, which readFile turns into an empty string,
    // ends up here too.
    if (b.size() < 44) return {};
    EXPECT_EQ(b.substr(0, 4), "RIFF") << name;
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ") << name;
    EXPECT_EQ(le(b, 20, 2), 1u) << name << ": PCM";
    EXPECT_EQ(le(b, 22, 2), 1u) << name << ": mono";
    EXPECT_EQ(le(b, 24, 4), static_cast<std::uint32_t>(SoundSynth::kRate)) << name;
    EXPECT_EQ(le(b, 34, 2), 16u) << name;
    EXPECT_EQ(le(b, 40, 4), b.size() - 44) << name << ": the data chunk fills the file";
    std::vector<float> out;
    // Samples start after the 44 header bytes. Going through int16_t restores the sign: the bytes
    // ff ff read as 65535, become -1 and give about -0.00003. The i + 1 bound leaves out a lone
    // last byte.
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        out.push_back(static_cast<std::int16_t>(le(b, i, 2)) / 32767.f);
    return out;
}

const fs::path kShipped = fs::path(VB_SOURCE_DIR) / "assets";

std::vector<std::string> allNames() {
    std::vector<std::string> names = SoundSynth::soundNames();
    names.insert(names.end(), SoundSynth::listNames().begin(), SoundSynth::listNames().end());
    return names;
}

// Where the player looks for it (Audio's rules): a sound by its name, a play
// list in its own folder.
std::string pathOf(const std::string& name, bool list) {
    return list ? "sounds/lists/" + name + "/1.wav" : "sounds/" + name + ".wav";
}

// The one test that makes everything (a few seconds unoptimised); the others
// read the shipped files, which this one proves are what the tool makes.
TEST(SoundSynth, TheToolWritesExactlyTheShippedFiles) {
    const vb::testing::TempDir tmp("vb-sounds");
    const fs::path& dir = tmp.path();
    std::ostringstream out, err;
    ASSERT_EQ(VoxTool::run({"voxtool", "sounds", "--assets", dir.string()}, out, err), 0) << err.str();
    // Seven sounds and four lists make eleven, and in a fresh folder each of them counts as
    // written, so a new catalogue entry changes this number.
    EXPECT_NE(out.str().find("11 files written"), std::string::npos) << out.str();
    for (const std::string& name : allNames()) {
        const auto e = SoundSynth::entry(name);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->path, pathOf(name, e->list));
        EXPECT_EQ(readFile(dir / e->path), readFile(kShipped / e->path))
            << name << ": assets/sounds is stale; run `voxtool sounds`";
    }
}

TEST(SoundSynth, ASoundDoesNotDependOnTheGeneratorsHistory) {
    const auto first = SoundSynth::make("fireworks"); // noise all through
    ASSERT_TRUE(first);
    // Moves the shared generator to another state and draws from it, so a voice that took its
    // noise from there would come out different the second time.
    Random::seed(12345);
    for (int i = 0; i < 1000; ++i)
        Random::bits();
    const auto again = SoundSynth::make("fireworks");
    ASSERT_TRUE(again);
    EXPECT_EQ(SoundSynth::wav(first->samples), SoundSynth::wav(again->samples));
    EXPECT_EQ(SoundSynth::wav(first->samples), readFile(kShipped / first->path));
    EXPECT_FALSE(SoundSynth::make("no such sound"));
}

TEST(SoundSynth, LengthsLevelsAndEdgesAreClean) {
    struct Case {
        const char* name;
        bool list;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"button", false, 0.05, 0.3},   {"paint", false, 0.05, 0.25},  {"fireworks", false, 1.0, 4.0},
        {"statfly", false, 0.4, 1.5},   {"flystar", false, 0.2, 0.8},  {"farewell", false, 0.3, 1.0},
        {"scene end", false, 2.0, 5.0}, {"gamebgm", true, 20.0, 40.0}, {"forest", true, 20.0, 40.0},
        {"seaside", true, 20.0, 40.0},  {"farm", true, 20.0, 40.0},
    };
    // Compares only the counts, so a new sound fails here until it gets a row; the entry lookup
    // further down catches a row whose name is not in the catalogue.
    ASSERT_EQ(std::size(cases), allNames().size()) << "every sound has a row";
    for (const Case& c : cases) {
        const std::vector<float> x = readWav(readFile(kShipped / pathOf(c.name, c.list)), c.name);
        ASSERT_FALSE(x.empty()) << c.name;
        const double seconds = static_cast<double>(x.size()) / SoundSynth::kRate;
        EXPECT_GE(seconds, c.minSeconds) << c.name;
        EXPECT_LE(seconds, c.maxSeconds) << c.name;

        // step becomes the largest jump between neighbouring samples, the yardstick for a loop's
        // seam below; sum and squares feed the mean and the RMS level.
        float peak = 0.f, step = 0.f;
        double sum = 0.0, squares = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            peak = std::max(peak, std::abs(x[i]));
            sum += x[i];
            squares += static_cast<double>(x[i]) * x[i];
            if (i > 0) step = std::max(step, std::abs(x[i] - x[i - 1]));
        }
        const auto entry = SoundSynth::entry(c.name);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->list, c.list) << c.name;
        // Rounding to 16 bits moves a sample by less than one step of 1/32767, so a tolerance of
        // one and a half steps lets the rounding through but not a wrong level.
        EXPECT_NEAR(peak, entry->peak, 1.5f / 32767.f) << c.name << " is normalised to its level";
        EXPECT_LE(peak, 0.9f) << c.name << " leaves headroom: nothing clips";
        EXPECT_GT(std::sqrt(squares / static_cast<double>(x.size())), 0.02) << c.name << " is not silent";
        EXPECT_LT(std::abs(sum / static_cast<double>(x.size())), 0.005) << c.name << ": no DC offset";
        if (c.list) {
            // Round a loop's seam the wave moves no more than anywhere inside it.
            EXPECT_LE(std::abs(x.front() - x.back()), step) << c.name << " loops without a seam";
        } else {
            // Exact comparison works because a stored 0 divided by 32767 is exactly 0, while even
            // a stored 1 is not.
            EXPECT_EQ(x.front(), 0.f) << c.name << " starts in silence";
            EXPECT_EQ(x.back(), 0.f) << c.name << " ends in silence";
        }
    }
}

// Every name the game code plays, and every name the game is known to play
// (some callers are still to come), is made here and found by the player.
TEST(SoundSynth, EverySoundAndPlayListTheGameUsesIsShipped) {
    std::set<std::string> sounds = {"button",  "paint",    "fireworks", "statfly",
                                    "flystar", "farewell", "scene end"};
    // The default list and one per shipped story group (lower-cased group names).
    std::set<std::string> lists = {"gamebgm", "forest", "seaside", "farm"};
    // Both patterns capture a quoted literal right after the opening bracket, with any white space
    // between, line breaks included. A name passed as a variable is not seen, so such names have
    // to be in the sets above.
    const std::regex soundCall(R"(PlayMusicByName\(\s*"([^"]+)\")"),
        listCall(R"(PlaySoundPlayList\(\s*"([^"]+)\")");
    int scanned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VB_SOURCE_DIR) / "game")) {
        const std::string file = entry.path().string();
        if (entry.path().extension() != ".cpp" || file.ends_with("_test.cpp")) continue;
        const std::string text = readFile(entry.path());
        // scanned counts the matches of both patterns, repeats included, while the sets keep each
        // name once. Without that count, a pattern that stopped matching would leave the test
        // passing on the fixed names alone.
        for (std::sregex_iterator it(text.begin(), text.end(), soundCall), end; it != end; ++it, ++scanned)
            sounds.insert((*it)[1]);
        for (std::sregex_iterator it(text.begin(), text.end(), listCall), end; it != end; ++it, ++scanned)
            lists.insert((*it)[1]);
    }
    EXPECT_GT(scanned, 0) << "the game's sound calls were found";

    const std::vector<std::string>& made = SoundSynth::soundNames();
    const std::vector<std::string>& madeLists = SoundSynth::listNames();
    for (const std::string& s : sounds)
        EXPECT_NE(std::find(made.begin(), made.end(), s), made.end()) << "sound " << s << " is not made";
    for (const std::string& l : lists)
        EXPECT_NE(std::find(madeLists.begin(), madeLists.end(), l), madeLists.end())
            << "list " << l << " is not made";

    Engine e = Engine::forTests({.assets = fs::path(VB_SOURCE_DIR) / "assets"});
    Audio& audio = Audio::current();
    audio.open(true);
    {
        // Any line logged while this capture lives becomes a failure below, so a sound the player
        // merely warns about still fails the test.
        Log::Capture log;
        for (const std::string& s : sounds)
            audio.playSound(s);
        EXPECT_EQ(audio.soundsPlayed(), static_cast<int>(sounds.size()));
        for (const std::string& l : lists) {
            audio.playList(l);
            EXPECT_EQ(audio.currentList(), l) << "no fallback for a shipped list";
            EXPECT_GT(audio.listTrackCount(), 0) << l;
        }
        for (const LogLine& line : log.lines())
            ADD_FAILURE() << "the player said: " << line.text;
    }
}

} // namespace
} // namespace vb::voxtool
