/*
 * Puts each address through one check before the system, or the innermost fake, receives it; a
 * refusal or a system failure is logged and comes back as false.
 */
#include "engine/platform/UrlOpener.hpp"

#include "engine/core/Log.hpp"

#include <SDL.h>

namespace vb {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() > prefix.size() && s.substr(0, prefix.size()) == prefix;
}

} // namespace

bool UrlOpener::allowed(std::string_view url) {
    for (const char c : url) {
        // Unsigned, since a UTF-8 byte in a signed char is negative and would count as a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    if (startsWith(url, "https://")) return url[8] != '/';
    if (startsWith(url, "mailto:")) return url.find('@') != std::string_view::npos;
    return false;
}

UrlOpener::Fake*& UrlOpener::installed() {
    static Fake* fake = nullptr;
    return fake;
}

bool UrlOpener::open(const std::string& url) {
    if (!allowed(url)) {
        Log::warning("the address {0} is not opened: only https: and mailto: addresses are", url);
        return false;
    }
    if (Fake* fake = installed()) {
        fake->fn_(url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::error("the system cannot open {0}: {1}", url, SDL_GetError());
        return false;
    }
    return true;
}

// previous_ reads installed() before the body replaces it; fakes must therefore end in reverse
// order of creation.
UrlOpener::Fake::Fake(Opener fn) : fn_(std::move(fn)), previous_(installed()) {
    installed() = this;
}

UrlOpener::Fake::~Fake() {
    installed() = previous_;
}

} // namespace vb
