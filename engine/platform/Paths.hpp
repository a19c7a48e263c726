#pragma once
// Paths: the game's own folders on this machine.
//
//   Paths paths = Paths::fromEnvironment(cli.dataDir);   // std::nullopt unless --data-dir
//   std::string error;
//   if (!paths.ensureWritable(error)) { Log::error("{0}", error); return 1; }
//   Engine engine({.paths = paths, ...});                 // Paths::current() is now these
//
// data   keeps what must survive (key-value store, pictures of finished models),
// config holds voxbloom.toml, cache holds the URL file cache (safe to delete);
// pictures is where pictures made for the player to keep go (the exported
// movies): $XDG_PICTURES_DIR/Voxbloom when that names a folder, else the data
// folder's "pictures" (picturesFolder()).
// The folders follow the XDG base directory rules; --data-dir puts all three
// under one folder so tests and QA runs never touch a player's real files.

#include <filesystem>
#include <optional>
#include <string>

namespace vb {

struct Paths {
    std::filesystem::path data;
    std::filesystem::path config;
    std::filesystem::path cache;
    // Empty: data / "pictures" (see picturesFolder()).
    std::filesystem::path pictures = {};

    // The folders for this process. With dataDir: data = DIR, config = DIR/config,
    // cache = DIR/cache, pictures = DIR/pictures (a relative DIR is made absolute
    // against the current folder).
    // Without: $XDG_DATA_HOME, $XDG_CONFIG_HOME, $XDG_CACHE_HOME + "/voxbloom", where
    // an unset, empty or relative variable falls back to ~/.local/share, ~/.config,
    // ~/.cache; pictures is $XDG_PICTURES_DIR + "/Voxbloom" when that is an
    // absolute path, else the data folder's. Only computes paths; nothing is
    // created.
    static Paths fromEnvironment(const std::optional<std::filesystem::path>& dataDir);

    // Creates the three folders if needed and checks that a file can be created in
    // data. False with a message naming the folder and the reason when not; the
    // game cannot save progress then, so start-up stops with that message.
    bool ensureWritable(std::string& error) const;

    // pictures, or data / "pictures" when it is empty. Not created here: what
    // writes a picture makes the folder when it first needs it.
    std::filesystem::path picturesFolder() const { return pictures.empty() ? data / "pictures" : pictures; }

    // The folders of the running engine. There must be one: nothing reads or
    // writes the player's folders unless an engine was made for them.
    static const Paths& current();
};

} // namespace vb
