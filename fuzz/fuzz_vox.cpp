// Feeds arbitrary bytes to the .vox reader and, when they read as a model,
// through the whole import: axis change, cropping, palette reduction and the
// record's JSON. Whatever the bytes, the reader either gives a model that
// becomes a valid record or an error text; anything else is a bug.

#include "game/model/Shape.hpp"
#include "game/model/VoxImporter.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto shape = vb::VoxImporter::import({data, size}, "fuzz.vox", 16, error);
    if (!shape) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!shape->validationError().empty()) std::abort();
    const std::string json = shape->toJson();
    if (!vb::Shape::fromJson(json, "fuzz.vox", error)) std::abort();
    return 0;
}
