#pragma once
// VoxTool: the voxtool command line, kept out of main() so tests can run it.
//
//   voxtool build [--content DIR] [--assets DIR] [--check]
//   voxtool import IN.vox OUT.json [--colors N]
//   voxtool unscramble FILE
//   voxtool info FILE
//   voxtool check-palette FILE... [--min-delta-e D]
//   voxtool sounds [--assets DIR]
//   voxtool thumbnails [--assets DIR] [--content DIR] [--out DIR] [--topic T]... [--model N]
//   voxtool icons [--assets DIR] [--out DIR] [--mode N]... [--story N]... [--views DIR]
//
//   std::ostringstream out, err;
//   int code = VoxTool::run({"voxtool", "info", "assets/data/1.txt"}, out, err);
//
// Exit codes: 0 done, 1 an input is bad or the build failed (the reason on
// err, naming the file) or check-palette found colours that look alike, 2 the command line itself is wrong (unknown
// subcommand or flag, missing argument); --help prints the usage and gives 0.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool {

class VoxTool {
public:
    static int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    // The nearest folder at or above start holding both content/ and assets/.
    static std::optional<std::filesystem::path> findRepoRoot(std::filesystem::path start);

    // The JSON of a model file that is either plain JSON or scrambled with
    // key; which one is told by its first character. nullopt with
    // "source: reason" when it is neither.
    static std::optional<std::string> modelJson(std::string_view text, int key, std::string_view source,
                                                std::string& error, bool* wasScrambled = nullptr);
};

} // namespace vb::voxtool
