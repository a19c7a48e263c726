#pragma once
// MovieRenderer: the game's turntable movie of a model, made by the tool
// with the game's own code (TurntableMovie), to look at how a movie comes
// out, and the application icon drawn the same way.
//
//   MovieRenderer::Options o{.assets = "assets", .out = "/tmp/movie"};
//   MovieRenderer::Report report;
//   MovieRenderer::movie(o, "Home5", report);   // /tmp/movie/<name>-1.webp and three frames as PNG
//   MovieRenderer::icon(o, "3", {64, 128, 256}, report);   //
//   /tmp/movie/<side>x<side>/apps/<Options::iconName>.png
//
// A model is named as the game's --model names it: "3" is story model 3,
// "Home5" topic Home's model 5; it need not be finished. The frames written
// beside the movie are its first, middle and last ones, decoded from the
// movie file itself (frame_00.png, ...). The icon is the whole model on a
// transparent ground, at each side asked for, in the hicolor layout.
//
// Needs a display (under xvfb-run on a machine without one).

#include <filesystem>
#include <string>
#include <vector>

namespace vb::voxtool {

class MovieRenderer {
public:
    struct Options {
        std::filesystem::path assets;
        std::filesystem::path out;
        std::string iconName = "voxbloom";
    };
    struct Report {
        std::vector<std::filesystem::path> written;
        std::vector<std::string> errors;
    };
    static bool movie(const Options& options, const std::string& model, Report& report);
    static bool icon(const Options& options, const std::string& model, const std::vector<int>& sides,
                     Report& report);
};

} // namespace vb::voxtool
