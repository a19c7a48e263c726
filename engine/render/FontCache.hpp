#pragma once
// FontCache: the TrueType fonts of the process, each file opened once per
// pixel size and kept open, so that the UI's glyph atlas, the text pictures
// and the tiles' number atlas never open or parse a font file again. The
// font library is started with the first open and ended with the cache.
//
//   TTF_Font* bold = FontCache::shared().open(FontCache::systemBold(), 48);
//   if (!bold) ...;                         // the file cannot be opened (one error logged)
//
// A font is shared by everyone who asks for that file and size: whoever
// changes its state (outline, style) sets it back before giving it up.
// Main thread only, like the font library.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace vb {

class FontCache {
public:
    static FontCache& shared();

    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font of `file` at `pixelSize`, opened on first use; nullptr when it
    // cannot be (logged once per file, and not tried again).
    TTF_Font* open(const std::filesystem::path& file, int pixelSize);
    // Files opened so far at any size (TTF_OpenFont calls that succeeded).
    int opens() const { return opens_; }
    // Closes every font (they are opened again on the next use).
    void clear();

    // The fonts installed with the system (scripts/install-deps).
    static std::filesystem::path systemRegular();
    static std::filesystem::path systemBold();

private:
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> failed_;
    bool started_ = false;
    int opens_ = 0;
};

} // namespace vb
