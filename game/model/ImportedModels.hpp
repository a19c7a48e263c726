#pragma once
// ImportedModels: the player's own models, made from .vox files, kept under
// the data folder's "imports":
//
//   imports/<name>.json        the record (plain JSON, as saves hold it)
//   imports/<name>_color.png   its card's picture in colour
//   imports/<name>_gray.jpg    and in grey
//
// They make the topic kTopicId ("My Models" on the page), oldest first. A
// name is the file's stem cut down to lower-case letters, digits and dashes,
// then a dash and a number never given before ("Red Car!.vox" -> "red-car-3"),
// so nothing of an outside file name ever reaches a path as it was. A record's
// ShapeID is kTopicId + "_" + name, so its saved progress keeps its key when
// other models are removed.
//
//   std::string error;
//   std::optional<Shape> shape = ImportedModels::convert("/home/me/car.vox", error);   // any thread
//   std::string name = ImportedModels::takeName("/home/me/car.vox");                   // main thread
//   ImportedModels::store(name, *shape, error);     // after the pictures: the record goes in last
//   ImportedModels::remove(name, error);            // files and saved progress
//
// Paths from outside are only read, never written or removed.

#include "game/model/Shape.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class ImportedModels {
public:
    static constexpr std::string_view kTopicId = "MyModels";
    static constexpr std::string_view kTitle = "My Models";
    static constexpr std::string_view kFolder = "imports";
    // The number the next import's name ends in.
    static constexpr std::string_view kNextKey = "MyModels_next";
    // Colours an imported model is reduced to.
    static constexpr int kColors = 16;
    // Longest stem kept in a name.
    static constexpr std::size_t kMaxStem = 32;

    static std::filesystem::path folder();
    static std::filesystem::path recordFile(const std::string& name);
    static std::filesystem::path colourFile(const std::string& name);
    static std::filesystem::path greyFile(const std::string& name);

    // The file name's stem as a name may hold it ("model" when nothing is left).
    static std::string cleanStem(const std::filesystem::path& source);
    // A fresh name for a model made from `source`; moves the stored counter on.
    static std::string takeName(const std::filesystem::path& source);
    // Whether `name` could be one takeName gave (so it names files only in folder()).
    static bool validName(std::string_view name);

    // The stored models' names, oldest first.
    static std::vector<std::string> names();
    static std::string shapeId(const std::string& name) { return std::string(kTopicId) + "_" + name; }
    // The name of a record's ShapeID; empty for one that is not an import's.
    static std::string nameOf(std::string_view shapeID);

    // Reads and converts a .vox file: palette reduced to kColors, the camera
    // fitted to its size, Name the file's stem. nullopt with a message
    // naming the file when it cannot be used. Touches nothing else, so it
    // runs on any thread.
    static std::optional<Shape> convert(const std::filesystem::path& source, std::string& error);

    // Writes the record as `name` (a temporary file renamed into place).
    static bool store(const std::string& name, const Shape& shape, std::string& error);
    // The stored record, with its ShapeID.
    static std::optional<Shape> read(const std::string& name, std::string& error);
    // Deletes the model's files and its saved progress. False with error when
    // a file could not be deleted (the others still go).
    static bool remove(const std::string& name, std::string& error);
};

} // namespace vb
