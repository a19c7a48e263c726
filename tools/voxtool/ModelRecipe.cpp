/*
 * Turns the text of a recipe into a ModelRecipe in two steps. While lines are read, a current
 * section decides what a line without a header means: palette entries go straight into the recipe,
 * grid rows are only stored with their line numbers. After the last line, finish works out the
 * grid's size and replaces each character by its palette index, so a layer may stand above the
 * palette it uses. The first problem writes one message into the caller's error string and ends
 * the parse with nullopt.
 */
#include "tools/voxtool/ModelRecipe.hpp"

#include "engine/platform/FileRead.hpp"
#include "tools/voxtool/SourceText.hpp"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iterator>

// --- Index ---
// Parser         one pass over the lines, then the grids are resolved
// Loading        files, the camera view

namespace vb::voxtool {

namespace {

using namespace SourceText;

// --- Parser ---

struct Row {
    // A view into the text being parsed, not a copy, so that text must stay alive until finish has
    // read the rows.
    std::string_view text;
    int line = 0;
};

// One grid as written, shared by a whole range of heights: 'layer 2-3:' gives a single Layer with
// from 2 and to 3, and finish copies its rows to both.
struct Layer {
    int from = 0, to = 0; // inclusive
    int line = 0;
    std::vector<Row> rows;
};

class Parser {
public:
    // Both arguments are kept by reference or view, so they must outlive the parser. The error
    // string is touched only when something fails.
    Parser(std::string_view source, std::string& error) : source_(source), error_(error) {}

    std::optional<ModelRecipe> run(std::string_view text) {
        // lineOf has already filled the error when it returns false, so finish runs only on text
        // whose every line was accepted.
        if (!SourceText::eachLine(text, [this](std::string_view l, int n) { return lineOf(l, n); }))
            return std::nullopt;
        return finish();
    }

private:
    // None is the start state and also follows 'name:' and 'camera:'. Such a line in the middle of
    // a palette closes it for good, because a second 'palette:' is refused.
    enum class Section { None, Palette, Layer };

    // Returns false so that a line handler can report and leave in one statement. The message is
    // formatted before the prefix is added, so braces in the recipe's own text are plain
    // characters.
    template <class... A> bool fail(int line, fmt::format_string<A...> f, A&&... a) {
        error_ = fmt::format("{}:{}: {}", source_, line, fmt::format(f, std::forward<A>(a)...));
        return false;
    }
    // The same report as fail, for code that returns an optional instead of a bool.
    template <class... A> std::nullopt_t stop(int line, fmt::format_string<A...> f, A&&... a) {
        fail(line, f, std::forward<A>(a)...);
        return std::nullopt;
    }
    template <class... A> std::nullopt_t failWhole(fmt::format_string<A...> f, A&&... a) {
        error_ = fmt::format("{}: {}", source_, fmt::format(f, std::forward<A>(a)...));
        return std::nullopt;
    }

    // The order of the tests decides what a line is. Blank lines and '#' lines are dropped first,
    // even between grid rows, so an empty row has to be written out in dots.
    bool lineOf(std::string_view raw, int line) {
        const std::string_view t = trim(raw);
        if (t.empty() || t.front() == '#') return true;
        // A palette entry is "C = ..." and its note is free text, ':' included.
        if (section_ == Section::Palette && trim(t.substr(1)).starts_with('=')) return paletteLine(t, line);
        // ':' never stands for a colour, so any other line holding one is a header.
        const std::size_t colon = t.find(':');
        if (colon != std::string_view::npos)
            return headerLine(trim(t.substr(0, colon)), trim(t.substr(colon + 1)), line);
        switch (section_) {
        case Section::Palette:
            // Only lines with no '=' after their first character get this far, so paletteLine
            // always refuses them; it is called for its precise message.
            return paletteLine(t, line);
        case Section::Layer:
            // Only the right end is trimmed. A leading blank stays in the row as a cell, so finish
            // rejects it instead of the row sliding one column to the left. A last layer exists
            // because layerLine adds it before it switches the section.
            layers_.back().rows.push_back({trimRight(raw), line});
            return true;
        case Section::None:
            break;
        }
        return fail(line, "unexpected line; expected 'name:', 'camera:', 'palette:' or 'layer N:'");
    }

    bool headerLine(std::string_view key, std::string_view value, int line) {
        if (key == "name") {
            // An empty name means none was given yet, which holds because an empty value is
            // refused just below.
            if (!recipe_.name.empty()) return fail(line, "a second 'name:' line");
            if (value.empty()) return fail(line, "the name is empty");
            recipe_.name = std::string(value);
            section_ = Section::None;
            return true;
        }
        if (key == "camera") {
            section_ = Section::None;
            return cameraLine(value, line);
        }
        if (key == "palette") {
            // A flag, not the palette's size, so that a first section without entries counts too.
            if (paletteSeen_) return fail(line, "a second 'palette:' section");
            if (!value.empty())
                return fail(line, "'palette:' takes no value; list the colours on the lines below it");
            paletteSeen_ = true;
            section_ = Section::Palette;
            return true;
        }
        // Only the prefix is tested, and layerLine judges the rest: 'layer 1-2' passes on '1-2',
        // while 'layers 2' passes on 's 2' and fails there.
        if (key.starts_with("layer")) {
            if (!value.empty())
                return fail(line, "text after 'layer ...:'; the grid rows go on the lines below it");
            return layerLine(trim(key.substr(5)), line);
        }
        return fail(line, "unknown line '{}:'; expected 'name:', 'camera:', 'palette:' or 'layer N:'", key);
    }

    bool cameraLine(std::string_view value, int line) {
        if (recipe_.hasCamera) return fail(line, "a second 'camera:' line");
        // Set before any value is read, so a bare 'camera:' line counts as a camera with nothing
        // but defaults.
        recipe_.hasCamera = true;
        // Each turn takes one token up to the next blank: 'distance=160 ry=320.5' gives
        // 'distance=160', then 'ry=320.5'. A blank next to '=' would therefore split a value in
        // two.
        while (!(value = trim(value)).empty()) {
            std::size_t cut = 0;
            while (cut < value.size() && !isSpace(value[cut]))
                ++cut;
            const std::string_view token = value.substr(0, cut);
            value.remove_prefix(cut);
            const std::size_t eq = token.find('=');
            if (eq == std::string_view::npos)
                return fail(line, "camera value '{}' is not name=value (distance, rx or ry)", token);
            const std::string_view name = token.substr(0, eq), number = token.substr(eq + 1);
            if (name == "distance") {
                int d = 0;
                if (recipe_.distance) return fail(line, "distance is given twice");
                if (!parseInt(number, d) || d <= 0)
                    return fail(line, "distance '{}' is not a positive whole number", number);
                recipe_.distance = d;
            } else if (name == "rx" || name == "ry") {
                // A reference into the recipe, so one branch serves both angles. An optional that
                // already holds a value reveals the repeat.
                std::optional<float>& slot = name == "rx" ? recipe_.rx : recipe_.ry;
                float f = 0;
                if (slot) return fail(line, "{} is given twice", name);
                if (!parseFloat(number, f))
                    return fail(line, "{} '{}' is not a number of degrees", name, number);
                slot = f;
            } else {
                return fail(line, "unknown camera value '{}'; use distance, rx and ry", name);
            }
        }
        return true;
    }

    // "R = #b03a2e  a note"
    bool paletteLine(std::string_view t, int line) {
        const char key = t.front();
        if (!ModelRecipe::isPaletteChar(key))
            return fail(line,
                        "{} cannot stand for a colour; use a printable char other than '.', '#' and ':'",
                        showChar(key));
        // For 'R = #b03a2e  red cushion' this leaves '= #b03a2e  red cushion'. After '=' is
        // removed, the text up to the first blank is the colour and the remainder becomes the
        // note.
        std::string_view rest = trim(t.substr(1));
        if (rest.empty() || rest.front() != '=')
            return fail(line, "palette entry '{}' is not 'C = #rrggbb'", t);
        rest = trim(rest.substr(1));
        std::size_t cut = 0;
        while (cut < rest.size() && !isSpace(rest[cut]))
            ++cut;
        RGBAColor color;
        if (!parseColor(rest.substr(0, cut), color))
            return fail(line, "bad colour '{}' for '{}'; write it as #rrggbb", rest.substr(0, cut), key);
        for (const auto& e : recipe_.palette)
            if (e.key == key) return fail(line, "'{}' is already in the palette (line {})", key, e.line);
        // Tested before the entry is added, so the 63rd entry still fits and the 64th is the one
        // reported.
        if (static_cast<int>(recipe_.palette.size()) >= ModelRecipe::kMaxColors)
            return fail(line, "more than {} colours in the palette", ModelRecipe::kMaxColors);
        recipe_.palette.push_back({key, color, std::string(trim(rest.substr(cut))), line});
        return true;
    }

    // "N" or "A-B"
    bool layerLine(std::string_view range, int line) {
        int from = 0, to = 0;
        const std::size_t dash = range.find('-');
        bool ok = false;
        if (dash == std::string_view::npos) {
            ok = parseCount(range, from);
            to = from;
        } else {
            ok =
                parseCount(trim(range.substr(0, dash)), from) && parseCount(trim(range.substr(dash + 1)), to);
        }
        if (!ok) return fail(line, "'layer {}:' is not 'layer N:' or 'layer A-B:'", range);
        if (to < from) return fail(line, "layer range {}-{} runs downwards", from, to);
        // Heights count from 0, so 255 is the highest. Testing the upper end is enough, since from
        // is not above it.
        if (to >= ModelRecipe::kMaxSide)
            return fail(line, "layer {} is above the top; a model has at most {} layers", to,
                        ModelRecipe::kMaxSide);
        // Ranges must rise without overlap, but gaps are allowed: after layer 0, 'layer 2-3:'
        // leaves height 1 empty. finish relies on this order when it takes the model's height from
        // the last layer.
        if (!layers_.empty() && from <= layers_.back().to)
            return fail(line, "layer {} comes after layer {}; list layers bottom up, each once", from,
                        layers_.back().to);
        layers_.push_back({from, to, line, {}});
        section_ = Section::Layer;
        return true;
    }

    // The first listed layer sets the row length and row count that all other layers must match.
    // The limits are checked before the grid is made, so a bad recipe can't ask for an oversized
    // one.
    std::optional<ModelRecipe> finish() {
        if (recipe_.name.empty()) return failWhole("no 'name:' line");
        if (layers_.empty()) return failWhole("no 'layer N:' section");

        const Layer& first = layers_.front();
        if (first.rows.empty()) return stop(first.line, "layer {} has no grid rows", first.from);
        const int sx = static_cast<int>(first.rows.front().text.size());
        const int sz = static_cast<int>(first.rows.size());
        // The top index plus one: layers 0 and 2-3 make a model 4 high.
        const int sy = layers_.back().to + 1;
        if (sx > ModelRecipe::kMaxSide)
            return stop(first.rows.front().line, "rows are {} cells long; at most {}", sx,
                        ModelRecipe::kMaxSide);
        if (sz > ModelRecipe::kMaxSide)
            return stop(first.line, "layer {} has {} rows; at most {}", first.from, sz,
                        ModelRecipe::kMaxSide);

        // Maps each possible char value to its palette index, with -1 for those not listed. The
        // cast to unsigned char matters where char is signed, as a negative index would fall
        // outside the array.
        std::array<int, 256> number;
        number.fill(-1);
        for (std::size_t i = 0; i < recipe_.palette.size(); ++i)
            number[static_cast<unsigned char>(recipe_.palette[i].key)] = static_cast<int>(i);

        VoxelGrid grid(sx, sz, sy);
        int filled = 0;
        for (const Layer& layer : layers_) {
            if (static_cast<int>(layer.rows.size()) != sz)
                return stop(layer.line, "layer {} has {} rows, layer {} has {}; every layer needs the same",
                            layer.from, layer.rows.size(), first.from, sz);
            for (int r = 0; r < sz; ++r) {
                const Row& row = layer.rows[static_cast<std::size_t>(r)];
                if (static_cast<int>(row.text.size()) != sx)
                    return stop(row.line, "ragged row: {} cells where the first row has {}", row.text.size(),
                                sx);
                // The first row is the back of the model.
                const int z = sz - 1 - r;
                for (int x = 0; x < sx; ++x) {
                    const char c = row.text[static_cast<std::size_t>(x)];
                    if (c == '.') continue;
                    if (!ModelRecipe::isPaletteChar(c))
                        return stop(row.line, "unknown char {} in column {}", showChar(c), x + 1);
                    const int n = number[static_cast<unsigned char>(c)];
                    if (n < 0)
                        return stop(row.line, "colour '{}' in column {} is not in the palette", c, x + 1);
                    // One character fills its cell at every height of the layer's range, so in
                    // layer 2-3 it sets two voxels and adds 2 to the count. With at most 63
                    // colours the index is 62 or less and fits the byte.
                    for (int y = layer.from; y <= layer.to; ++y)
                        grid.set(x, z, y, static_cast<std::uint8_t>(n));
                    filled += layer.to - layer.from + 1;
                }
            }
        }
        if (filled == 0) return failWhole("the model has no voxels");
        recipe_.points = std::move(grid);
        // A member is not moved implicitly on return, hence the explicit move. It empties the
        // parser, which is good for one run only.
        return std::move(recipe_);
    }

    std::string_view source_;
    std::string& error_;
    ModelRecipe recipe_;
    std::vector<Layer> layers_;
    Section section_ = Section::None;
    bool paletteSeen_ = false;
};

} // namespace

// The three exclusions follow from the line rules: '.' is empty space, a row starting with '#'
// would be skipped as a comment, and a row holding ':' would be read as a header.
bool ModelRecipe::isPaletteChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '.' && c != '#' && c != ':';
}

std::optional<ModelRecipe> ModelRecipe::parse(std::string_view text, std::string_view source,
                                              std::string& error) {
    return Parser(source, error).run(text);
}

// --- Loading ---

std::optional<ModelRecipe> ModelRecipe::load(const std::filesystem::path& path, std::string& error) {
    // The text may go away on return: names and notes are copied into strings and the grid holds
    // indices, so the recipe keeps no view into it.
    std::string text;
    if (FileRead::read(path, FileRead::kModelBytes, text, error) != FileRead::Status::Ok) return std::nullopt;
    return parse(text, path.string(), error);
}

CameraData ModelRecipe::camera(std::string shapeID) const {
    CameraData c;
    c.shapeID = std::move(shapeID);
    if (distance) c.distance = *distance;
    if (rx) c.rx = *rx;
    if (ry) c.ry = *ry;
    return c;
}

} // namespace vb::voxtool
