// fuzz_model: the model record reader on hostile input. The bytes are read
// as plain JSON (a saved record), through the unscramble step (a shipped
// model file) and as the camera table. Nothing may crash, and whatever reads
// as a record must survive writing and reading again unchanged.

#include "engine/platform/Settings.hpp"
#include "game/model/CameraData.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

void readRecord(std::string_view text) {
    std::string error;
    std::optional<vb::Shape> shape = vb::Shape::fromJson(text, "fuzz", error);
    expect(shape.has_value() || error.rfind("fuzz: ", 0) == 0);
    if (!shape) return;
    const std::string written = shape->toJson();
    std::optional<vb::Shape> again = vb::Shape::fromJson(written, "fuzz", error);
    expect(again.has_value());
    expect(again->toJson() == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readRecord(bytes);

    const int key = vb::Settings::current().scrambleKey();
    std::string error;
    if (std::optional<std::string> plain = vb::scrambleTextChecked(bytes, key, error)) {
        expect(vb::scrambleText(*plain, key) == bytes); // valid UTF-8 comes back byte for byte
        readRecord(*plain);
    }

    if (auto table = vb::CameraData::listFromJson(bytes, "fuzz", error)) {
        const std::string written = vb::CameraData::listToJson(*table);
        expect(vb::CameraData::listFromJson(written, "fuzz", error) == table);
    }
    return 0;
}
