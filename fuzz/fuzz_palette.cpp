// fuzz_palette: what voxtool check-palette reads, on hostile input. The bytes
// are read as a model record (plain or scrambled) and as a model recipe, and
// whatever palette comes out is checked: nothing may crash, every clash
// names two different colours of the palette in order with a finite
// difference below the threshold, and every report line names its source.

#include "engine/platform/Settings.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "tools/voxtool/ModelRecipe.hpp"
#include "tools/voxtool/PaletteCheck.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vb::voxtool::PaletteCheck;

void expect(bool ok) {
    if (!ok) std::abort();
}

void check(const std::vector<PaletteCheck::Swatch>& palette) {
    for (double threshold : {PaletteCheck::kMinDeltaE, 100.0}) {
        for (const PaletteCheck::Clash& c : PaletteCheck::clashes(palette, threshold)) {
            expect(c.a >= 0 && c.a < c.b && c.b < static_cast<int>(palette.size()));
            expect(std::isfinite(c.deltaE) && c.deltaE >= 0.0 && c.deltaE < threshold);
            expect(PaletteCheck::describe("fuzz", palette, c, threshold).rfind("fuzz: ", 0) == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<vb::Shape> shape = vb::Shape::fromJson(text, "fuzz", error);
    if (!shape)
        if (std::optional<std::string> plain = vb::scrambleTextChecked(text, vb::kDefaultScrambleKey, error))
            shape = vb::Shape::fromJson(*plain, "fuzz", error);
    if (shape) check(PaletteCheck::swatches(shape->Palette));
    if (std::optional<vb::voxtool::ModelRecipe> recipe = vb::voxtool::ModelRecipe::parse(text, "fuzz", error)) {
        std::vector<PaletteCheck::Swatch> palette;
        for (const auto& e : recipe->palette)
            palette.push_back({std::string(1, e.key), e.color, e.note});
        check(palette);
    }
    return 0;
}
