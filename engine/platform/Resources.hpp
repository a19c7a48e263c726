#pragma once
// Resources: the game's shipped files, read by name from the asset root.
//
//   Engine engine({..., .assets = "assets"});          // the engine's Resources::current()
//   std::optional<std::string> json = Resources::current()->text("data/12");   // data/12.json
//   for (auto& [name, text] : Resources::current()->texts("topic models")) ...  // "1", "2", "10"
//   auto icon = Resources::current()->file("icons/star", {".png", ".jpg"});
//
// A name is relative to the root, uses '/' and has no extension; it may contain
// spaces. Names cannot leave the root: absolute names, "..", backslashes, NULs
// and symlinks that resolve outside the root are refused with an error and
// nothing is read.
//
// Two ways to read. text(), texts() and file() go to the file system on every
// call. load() and loadAll() go through a cache of loaded texts, handed out as
// shared pointers; a cached text stays loaded until unloadUnused() finds that
// nobody but the cache holds it any more. Games call unloadUnused() at points
// where a burst of loading is over (after a model was loaded), so texts that
// were only needed to build something do not stay in memory:
//
//   std::shared_ptr<const std::string> table = res.load("pixel_camera_data");
//   ... parse it, let `table` go ...
//   res.unloadUnused();                      // drops it, returns 1
//
// The cache belongs to the main thread, like everything else in game code.
//
// A text is read only from a regular file of at most kMaxTextBytes (64 MB, the
// largest model file); anything else is an error naming the resource.

#include "engine/platform/FileRead.hpp"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

class Resources {
public:
    // root is the assets folder; it is resolved once, here.
    explicit Resources(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    static constexpr std::size_t kMaxTextBytes = FileRead::kModelBytes;

    // The content of the file at name, tried as the exact file name, then with
    // .json, .txt and .bytes appended. nullopt when there is none (silently) or
    // the name is refused (with an error).
    std::optional<std::string> text(std::string_view name) const;

    // Every text file (.json, .txt, .bytes) directly inside folder, as (name
    // without extension, content), sorted with naturalLess. When one name has
    // several text files, the one text() would read wins. Sub-folders, other
    // files and entries that resolve outside the root are left out; no such
    // folder gives an empty list.
    std::vector<std::pair<std::string, std::string>> texts(std::string_view folder) const;

    // The file at name, tried as the exact file name, then with each extension
    // in order (".png", ...). The path is under root(); nullopt when none exists.
    std::optional<std::filesystem::path> file(std::string_view name,
                                              std::initializer_list<std::string_view> extensions) const;

    // Whether a file or folder of exactly this name, or a text file as text()
    // finds it, is there.
    bool exists(std::string_view name) const;

    // The text text(name) reads, through the cache: the first load of a name
    // reads the file, later loads of the same name hand out the same text
    // until it is unloaded. nullptr when there is none (nothing is cached).
    std::shared_ptr<const std::string> load(std::string_view name);

    // Every text file directly inside folder, in the order and with the names
    // texts() gives, each loaded through the cache under its folder and file
    // name ("topic models/Home/3.json").
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> loadAll(std::string_view folder);

    // Drops every cached text that nobody outside the cache holds; returns how
    // many were dropped. Texts still held stay cached.
    std::size_t unloadUnused();

    // How many texts the cache holds now.
    std::size_t cachedCount() const { return cache_.size(); }

    // Name order where runs of digits compare as numbers: "2" < "10" < "10a" < "b".
    // Total and stable: names equal as numbers ("01", "1") fall back to plain order.
    static bool naturalLess(std::string_view a, std::string_view b);

    // The assets of the running engine; null when no engine runs or it was
    // made without assets.
    static Resources* current();

private:
    enum class Kind { Missing, File, Folder, Refused };
    struct Found {
        Kind kind = Kind::Missing;
        std::filesystem::path path;
    };

    // Refuses (with an error) names that are not plain names below the root.
    static bool acceptName(std::string_view name);
    // What is at exactly this relative name once symlinks are followed;
    // Refused (with an error) when that is outside the root.
    Found look(std::string_view name) const;
    // The first regular file among name, name + each suffix; nothing once a
    // candidate is refused.
    std::optional<std::filesystem::path> firstFile(std::string_view name,
                                                   std::span<const std::string_view> suffixes) const;
    bool inside(const std::filesystem::path& resolved) const;
    static std::optional<std::string> read(const std::filesystem::path& path, std::string_view name);
    // The text files directly inside a folder: (name without extension, file
    // name), one per name, in naturalLess order. Empty for no such folder.
    std::vector<std::pair<std::string, std::string>> listTexts(std::string_view folder) const;

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> cache_;
};

} // namespace vb
