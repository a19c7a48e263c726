#pragma once
// ThumbnailRenderer: renders topic models' thumbnails and story modes' icons
// with the game itself.
// It opens a hidden GL window, builds the game's main scene on the given
// assets (with a throwaway data folder, so no player's progress is read or
// touched), enters each model finished, lets the play panel capture it
// (PlayPanel::FinishedCaptureScreen: the crop and the grey copy) and turns
// the two pictures into what the content host serves (Thumbnails), or, for a
// story mode, into its two tile icons: mode_icons/<modeId>_color.png (the
// model in colour) and mode_icons/<modeId>_gray.png (the grey model, which
// the story page shows as a dark silhouette), both on a transparent ground.
//
//   ThumbnailRenderer::Options o{.assets = "assets", .out = "assets"};
//   std::vector<ThumbnailRenderer::Job> jobs = {{"Home", 5, false}, {"Garden", 0, true}};   // and Garden's icon
//   ThumbnailRenderer::Report report;
//   if (!ThumbnailRenderer::run(o, jobs, report)) for (auto& e : report.errors) std::cerr << e << '\n';
//
// Needs a display (under xvfb-run on a machine without one).

#include <filesystem>
#include <string>
#include <vector>

namespace vb::voxtool {

class ThumbnailRenderer {
public:
    struct Options {
        std::filesystem::path assets; // the game's assets: models, camera table, fonts
        std::filesystem::path out;    // where quillet/ and mode_icons/ are written
        // Side of the square capture: large, so the thumbnails are scaled down.
        int captureSize = 1024;
    };
    struct Job {
        std::string topicId;
        int index = 0;
        bool icon = false; // also the topic's icon
        int modeId = -1;   // >= 0: story mode modeId's icons instead (topicId and index unused)
    };
    // Longest side of a mode's tile icon.
    static constexpr int kModeIconSide = 180;
    static std::filesystem::path modeIconFile(const std::filesystem::path& out, int modeId, bool colour);
    // Where model `index` of `topicId` puts its two thumbnails under `out`,
    // as the grid names them (MyGridItemModel): "quillet/headimg_color/Home_5.png"
    // and "quillet/headimg_gray/Decorate_5.jpg" for model 5 of Home; and the
    // topic's icon, "mode_icons/<topic>.png".
    static std::filesystem::path colourFile(const std::filesystem::path& out, const std::string& topicId, int index);
    static std::filesystem::path greyFile(const std::filesystem::path& out, const std::string& topicId, int index);
    static std::filesystem::path iconFile(const std::filesystem::path& out, const std::string& topicId);
    struct Report {
        std::vector<std::filesystem::path> written;
        std::vector<std::string> errors;
    };

    // False when the window cannot be opened or any model failed (each
    // failure in report.errors, naming the model); the others are written.
    static bool run(const Options& options, const std::vector<Job>& jobs, Report& report);
};

} // namespace vb::voxtool
