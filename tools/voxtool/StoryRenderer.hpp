#pragma once
// StoryRenderer: renders story dioramas from their templates with the game's
// renderer: the story's card icons for the home page, and views of the
// diorama as the story page frames it, to look at while composing one.
//
//   StoryRenderer::Options o{.assets = "assets", .out = "assets"};
//   StoryRenderer::Report report;
//   if (!StoryRenderer::run(o, {0, 3}, report)) for (auto& e : report.errors) std::cerr << e << '\n';
//
// The template is read and parsed as the game reads it (SceneTemplate) and
// built under a pivot tilted as the story page tilts it, seen from the
// page's camera distance. Only what shows is built: the game's own
// components (Story, ModeController, ...) are left out, every mode is shown,
// and no particle is emitted. The grey look is the story shader's
// "_WhiteScale" at 0.15 with the lights off, as an unfinished story shows;
// the colour look is 1 with the lights on.
//
//   <out>/mode_icons/story_<id>.png        the whole diorama in colour, on a transparent ground
//   <out>/mode_icons/story_<id>_gray.png   the same in grey
//   <views>/story_<id>_<look>_<W>x<H>.png  with Options::views: the page's framing at each window size,
//                                          on the story's theme colour
//
// Needs a display (under xvfb-run on a machine without one).

#include <filesystem>
#include <string>
#include <vector>

namespace vb::voxtool {

class StoryRenderer {
public:
    // The story page's camera: this far from the story root, looking down this much.
    static constexpr float kCameraDistance = 90.f;
    static constexpr float kTilt = 30.f;
    // Longest side of a card icon.
    static constexpr int kCardSide = 400;

    struct Options {
        std::filesystem::path assets; // where the templates are read
        std::filesystem::path out;    // where mode_icons/ is written
        std::filesystem::path views;  // when not empty: the page views go here
        int captureSize = 1024;
    };
    struct Report {
        std::vector<std::filesystem::path> written;
        std::vector<std::string> errors;
    };

    // False when the window cannot be opened or any story failed (each in
    // report.errors, naming the template); the others are written.
    static bool run(const Options& options, const std::vector<int>& storyIds, Report& report);

    static std::filesystem::path cardFile(const std::filesystem::path& out, int storyId, bool colour);
};

} // namespace vb::voxtool
