#pragma once
// SoundSynth: makes every sound and play list of the game, from code, into
// assets/sounds/. Small additive, FM, plucked-string and noise voices with
// envelopes, a few filters and a little room reverb; fixed seeds, so the same
// program writes the same bytes every time.
//
//   std::optional<SoundSynth::Sound> s = SoundSynth::make("button");
//   std::string bytes = SoundSynth::wav(s->samples);          // 22 050 Hz mono 16-bit
//   SoundSynth::Report report;
//   SoundSynth::writeAll("assets", report, error);            // `voxtool sounds`
//
// Sounds played once ("button", "paint"...) start and end in silence. Play
// lists ("gamebgm", "forest"...) are one looping track each,
// sounds/lists/<name>/1.wav, rendered round a circle: what rings past the end
// of the loop is folded onto its start, so the loop has no seam.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool {

class SoundSynth {
public:
    static constexpr int kRate = 22050;

    struct Sound {
        std::string name;           // as the game asks for it
        bool list = false;          // a looping play-list track, or a sound played once
        std::string path;           // the file, relative to the asset root
        float peak = 0.f;           // the peak level it is normalised to (below full scale)
        std::vector<float> samples; // mono, -1..1, kRate per second
    };

    // The sounds the game plays by name and its play lists, in catalogue order.
    static const std::vector<std::string>& soundNames();
    static const std::vector<std::string>& listNames();

    // The catalogue entry of a name (name, kind, file and level, no samples),
    // without making it; nullopt for a name not in the catalogue.
    static std::optional<Sound> entry(std::string_view name);
    // One sound or play list by name; nullopt for a name not in the catalogue.
    static std::optional<Sound> make(std::string_view name);
    // Every sound, then every play list.
    static std::vector<Sound> makeAll();

    // The samples as a 16-bit PCM mono WAV file at kRate.
    static std::string wav(std::span<const float> samples);

    struct Report {
        int written = 0;          // files created or changed
        int unchanged = 0;        // files that already held these bytes
        std::uintmax_t bytes = 0; // size of all files
    };
    // Writes every sound under assets (sounds/...), leaving files that already
    // hold the right bytes untouched. False, with the file and the reason in
    // error, when one cannot be written.
    static bool writeAll(const std::filesystem::path& assets, Report& report, std::string& error);
};

} // namespace vb::voxtool
