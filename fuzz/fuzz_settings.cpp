// fuzz_settings: the settings file (voxbloom.toml) as hostile text. Nothing
// may crash; a file that is refused changes no value; a file that is taken
// holds only values in range, and each reads back through its flag form.

#include "engine/platform/Settings.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vb::Settings defaults = vb::Settings::defaults();
    vb::Settings s = defaults;
    std::string error;
    if (!s.loadText(text, "fuzz.toml", error)) {
        expect(error.rfind("fuzz.toml", 0) == 0);
        for (std::string_view key : vb::Settings::keys())
            expect(s.get(key) == defaults.get(key));
        return 0;
    }
    expect(s.scrambleKey() >= 0 && s.scrambleKey() <= 255);
    for (float seconds : {s.adVideoSeconds(), s.adReadyDelaySeconds()})
        expect(std::isfinite(seconds) && seconds >= 0 && seconds <= vb::Settings::kMaxSeconds);
    vb::Settings again = vb::Settings::defaults();
    for (std::string_view key : vb::Settings::keys()) {
        expect(again.set(key, s.get(key)));
        expect(again.get(key) == s.get(key));
    }
    return 0;
}
