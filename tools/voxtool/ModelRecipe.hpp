#pragma once
// ModelRecipe: the human-editable text a shipped model is made from.
//
//   # A comment line. Blank lines are ignored.
//   name: Armchair
//   camera: distance=160 rx=25 ry=320
//   palette:
//     R = #b03a2e  red cushion
//     W = #8b5a2b  wood
//   layer 0:
//   W......W
//   W......W
//   layer 1-2:
//   RRRRRRRR
//   R......R
//
// A layer grid is the slice at height y seen from above: the first row is the
// back (largest z), the last row the front (z = 0, nearest the camera), and
// columns run over x from left to right. '.' is empty space; any other char
// is a palette entry, numbered 0, 1, 2... in the order the palette lists them.
// Layers are listed bottom up; one that is not listed is empty.
//
//   std::string error;
//   auto recipe = ModelRecipe::load("content/stories/01-armchair.txt", error);
//   if (!recipe) Log::error("{0}", error);     // "content/stories/01-armchair.txt:7: ..."

#include "game/model/CameraData.hpp"
#include "game/model/RGBAColor.hpp"
#include "game/model/VoxelGrid.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb::voxtool {

class ModelRecipe {
public:
    // At most this many palette entries (the game's palette strip).
    static constexpr int kMaxColors = 63;
    // Grid sides in cells.
    static constexpr int kMaxSide = 256;

    struct Entry {
        char key = 0;     // the char the grids use
        RGBAColor color;  // 0..255 channels, alpha 255
        std::string note; // free text after the colour
        int line = 0;     // where it is listed
    };

    std::string name;
    // The camera line's values; what it leaves out keeps the game's default.
    bool hasCamera = false;
    std::optional<int> distance;
    std::optional<float> rx, ry;
    std::vector<Entry> palette;
    // Values are indices into palette; sizes are the grid's as written.
    VoxelGrid points;

    // The start view for the record shapeID: the camera line over the defaults.
    CameraData camera(std::string shapeID) const;

    // Parses a recipe; source names it in errors ("SOURCE:LINE: reason", or
    // "SOURCE: reason" for what is missing from the whole text).
    static std::optional<ModelRecipe> parse(std::string_view text, std::string_view source,
                                            std::string& error);
    static std::optional<ModelRecipe> load(const std::filesystem::path& path, std::string& error);

    // Whether c may stand for a colour: printable ASCII other than space, '.',
    // '#' and ':'.
    static bool isPaletteChar(char c);
};

} // namespace vb::voxtool
