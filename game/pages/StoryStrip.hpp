#pragma once
// StoryStrip: the arithmetic of the story page's tile strip, kept apart from
// the scene so every rule can be checked on its own: the progress text of a
// tile, where each tile goes, when the building routine gives the frame
// back, how far the strip opens scrolled, how an icon is fitted into its
// tile and which tile pulses.
//
//   tile->SetIcon(icon, id, finished, StoryStrip::progressText(done, cells));   // "38%" or ""
//   content->setAnchoredPosition({-StoryStrip::openingScroll(4, n, screenUnits, complete), 0.f});
//
// Units are the UI's reference units (the canvas is 1080 wide at scale 1).

#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

namespace vb {

class StoryStrip {
public:
    StoryStrip() = delete;

    static constexpr float kTileWidth = 252.f; // one tile's slot in the strip
    static constexpr float kFirstTileX = 10.f; // the first tile's left edge
    static constexpr int kTilesPerFrame = 10;  // the routine waits a frame after tiles 10, 20, ...
    static constexpr float kIconSide = 180.f;  // an icon larger than this is scaled down to fit
    static constexpr float kFingerRightOfTile = 121.f; // the tutorial finger beside the first tile

    // The colouring progress of a mode in whole percent, rounded up: 0 for a
    // model without cells (a missing file), never NaN.
    static int progressPercent(int finishedCubes, int cubesCount);
    // The tile's progress text: "38%" for 37.2 %; "" at 0 and at 100 or more.
    static std::string progressText(int finishedCubes, int cubesCount);

    // The left edge of tile k (0-based) in the strip's content.
    static float tileX(int k) { return kFirstTileX + kTileWidth * static_cast<float>(k); }
    // The content's width for n tiles.
    static float contentWidth(int n) { return kTileWidth * static_cast<float>(n); }
    // Whether the routine waits one frame after the tile with index i.
    static bool pauseAfter(int i) { return i > 0 && i % kTilesPerFrame == 0; }

    // How far left the strip opens: 252 per leading revealed mode, but no
    // further than the content reaches beyond the screen; 0 for a complete
    // story and whenever the strip fits on the screen.
    static float openingScroll(int leadingRevealed, float contentWidth, float screenWidthUnits, bool storyComplete);

    // The uniform scale that fits an icon of this native size into its tile:
    // min(180 / w, 180 / h) when a side exceeds 180, else 1. A missing icon
    // (no size) keeps the placeholder at 1.
    static float iconScale(glm::vec2 nativeSize);

    // Whether the tile of modeID pulses, over the story's mode list: the first
    // mode not finished after a finished one (or the first mode, or mode 0
    // while it is not finished). `finished` answers for a mode id.
    static bool canFade(int modeID, const std::vector<int>& modes, const std::function<bool(int)>& finished);

    // Where the tutorial finger goes over a 3D point: its viewport position
    // (0..1) times the screen in UI units.
    static glm::vec2 fingerPosition(glm::vec2 viewport, glm::vec2 screenPixels, float canvasScale);
};

} // namespace vb
