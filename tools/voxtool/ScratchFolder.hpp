#pragma once
// ScratchFolder: a private temporary folder for the game's data while a tool
// renders with the game (so no player's progress is read or touched),
// removed with everything in it when the folder object goes.
//
//   ScratchFolder scratch("voxtool-icons");
//   if (scratch.path.empty()) ...   // could not be made

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vb::voxtool {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

} // namespace vb::voxtool
