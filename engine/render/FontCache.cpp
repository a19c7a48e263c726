/*
 * A font request is looked up by path and pixel size, then checked against the paths that failed,
 * and only then reaches SDL_ttf, which is started on demand.
 */
#include "engine/render/FontCache.hpp"

#include "engine/core/Log.hpp"

#include <SDL_ttf.h>

namespace vb {

FontCache& FontCache::shared() {
    static FontCache cache;
    return cache;
}

FontCache::~FontCache() {
    clear();
}

// Fonts are closed before the library that holds them quits. Emptying failed_ lets a missing file
// be tried again, while opens_ keeps counting.
void FontCache::clear() {
    for (auto& [key, font] : fonts_)
        TTF_CloseFont(font);
    fonts_.clear();
    failed_.clear();
    if (started_) TTF_Quit(); // SDL_ttf counts Init and Quit
    started_ = false;
}

TTF_Font* FontCache::open(const std::filesystem::path& file, int pixelSize) {
    const std::string name = file.string();
    const auto key = std::make_pair(name, pixelSize);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // Failures are kept by path alone: one at size 24 also answers for size 30. A failed library
    // start is not recorded, so the next call tries again.
    if (failed_.count(name)) return nullptr;
    if (!started_) {
        if (TTF_Init() != 0) {
            Log::error("cannot start the font library: {}", TTF_GetError());
            return nullptr;
        }
        started_ = true;
    }
    TTF_Font* font = TTF_OpenFont(name.c_str(), pixelSize);
    if (!font) {
        Log::error("cannot open the font {}: {}", name, TTF_GetError());
        failed_.insert(name);
        return nullptr;
    }
    ++opens_;
    fonts_.emplace(key, font);
    return font;
}

std::filesystem::path FontCache::systemRegular() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::filesystem::path FontCache::systemBold() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

} // namespace vb
