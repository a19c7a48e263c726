/*
 * Stateless calculations for the tile strip, so calls can come in any order. Odd input such as a
 * zero count, an empty size or an empty mode list gets a plain fallback value. Knowledge of
 * finished modes comes in only through the callback given to canFade.
 */
#include "game/pages/StoryStrip.hpp"

#include <algorithm>
#include <cmath>

namespace vb {

int StoryStrip::progressPercent(int finishedCubes, int cubesCount) {
    if (cubesCount <= 0) return 0;
    const double p = std::ceil(static_cast<double>(finishedCubes) / static_cast<double>(cubesCount) * 100.0);
    return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

std::string StoryStrip::progressText(int finishedCubes, int cubesCount) {
    const int p = progressPercent(finishedCubes, cubesCount);
    // 999 of 1000 rounds up to 100, so the text vanishes before the mode is finished.
    if (p <= 0 || p >= 100) return {};
    return std::to_string(p) + "%";
}

float StoryStrip::openingScroll(int leadingRevealed, float contentWidth, float screenWidthUnits, bool storyComplete) {
    if (storyComplete) return 0.f;
    float s = kTileWidth * static_cast<float>(leadingRevealed);
    // Negative when the strip is narrower than the screen; the return below turns that into 0.
    s = std::min(s, contentWidth - screenWidthUnits);
    return s > 0.f ? s : 0.f;
}

float StoryStrip::iconScale(glm::vec2 size) {
    // Written as negated comparisons so that a NaN side also gives 1.
    if (!(size.x > 0.f) || !(size.y > 0.f)) return 1.f;
    if (size.x <= kIconSide && size.y <= kIconSide) return 1.f;
    return std::min(kIconSide / size.x, kIconSide / size.y);
}

bool StoryStrip::canFade(int modeID, const std::vector<int>& modes, const std::function<bool(int)>& finished) {
    if (!finished(0)) return modeID == 0;
    if (modes.empty()) return false;
    // Tested before the scan, so two modes can pulse: with 12, 13, 14 and only 0 and 13 finished,
    // both 12 and 14 do.
    if (modeID == modes.front()) return !finished(modeID);
    for (std::size_t k = 1; k < modes.size(); ++k)
        if (finished(modes[k - 1]) && !finished(modes[k])) return modeID == modes[k];
    return false;
}

glm::vec2 StoryStrip::fingerPosition(glm::vec2 viewport, glm::vec2 screenPixels, float canvasScale) {
    const float scale = canvasScale > 0.f ? canvasScale : 1.f;
    return viewport * screenPixels / scale;
}

} // namespace vb
