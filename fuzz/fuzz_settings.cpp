// fuzz_settings: the settings file (voxbloom.toml) as hostile text. Nothing
// may crash; a file that is refused changes no value; a file that is taken
// holds only values in range, and each reads back through its flag form.
// The support address the file names either is refused by the contact mail
// or makes a mailto: text the URL opener takes, whose address part is the
// address itself and whose subject and body are escaped to the last byte.

#include "engine/platform/Settings.hpp"
#include "engine/platform/UrlOpener.hpp"
#include "game/services/SupportMail.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

// Only unreserved bytes and %XX escapes.
bool escapedThrough(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') continue;
        if (c != '%' || i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            return false;
        i += 2;
    }
    return true;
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
    const std::string& email = s.supportMail();
    if (vb::SupportMail::isMailAddress(email)) {
        // The facts as a hostile machine might report them.
        const vb::SupportMail::Facts facts{std::string(text.substr(0, 40)), std::string(text), "?&=%+ \n", "", email};
        const std::string url = vb::SupportMail::mailtoUrl(email, facts);
        expect(vb::UrlOpener::allowed(url));
        expect(url.rfind("mailto:" + email + "?subject=", 0) == 0);
        expect(email.find_first_of("?&%#") == std::string::npos);
        expect(escapedThrough(vb::SupportMail::escape(text)));
    }
    vb::Settings again = vb::Settings::defaults();
    for (std::string_view key : vb::Settings::keys()) {
        expect(again.set(key, s.get(key)));
        expect(again.get(key) == s.get(key));
    }
    return 0;
}
