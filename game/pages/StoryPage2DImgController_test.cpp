/*
 * Runs SetIcon on a real tile of an opened page with small, large, tall and missing icons, and
 * checks size, scale, tint and texts. The cases share that one tile, so each resets its sprite,
 * size and scale before the call.
 */
#include "game/pages/StoryPage2DImgController.hpp"

#include "engine/core/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/StoryPageTestWorld.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

// Four bytes per pixel, all with the same value: the checks depend on the picture's size and not
// on its content.
std::shared_ptr<Sprite> picture(int w, int h) {
    const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4), 200);
    return Sprite::fromPixels({w, h}, rgba);
}

TEST(StoryPage2DImgController, SetIconFitsTheIconAndKeepsTipsAtTheirSize) {
    StoryPageTestWorld w({{0, 1}});
    w.open(0);
    StoryPage2DImgController& tile = *w.page().tileOf(1);
    // Remembered before the cases change the image, because the case without an icon must leave
    // this size as it was.
    const glm::vec2 placeholder = dynamic_cast<RectTransform*>(tile.img->transform())->sizeDelta();
    struct Case {
        const char* what;
        int width, height; // 0: no icon
        bool finished;
        float tileScale;
        glm::vec2 size;
        // The expected scale brings the longer side to 180: 180 / 360 = 0.5 and 180 / 240 = 0.75.
        // The 120 × 90 icon already fits and is not enlarged.
        float scale;
        glm::vec4 tint;
    } cases[] = {
        {"small, at its native size", 120, 90, false, 1.f, {120.f, 90.f}, 1.f, {0.f, 0.f, 0.f, 0.5f}},
        {"large, fitted", 360, 240, true, 1.f, {360.f, 240.f}, 0.5f, {1.f, 1.f, 1.f, 1.f}},
        {"tall, fitted", 180, 240, true, 2.f, {180.f, 240.f}, 0.75f, {1.f, 1.f, 1.f, 1.f}},
        {"missing: the placeholder at 1", 0, 0, false, 0.5f, {0.f, 0.f}, 1.f, {0.f, 0.f, 0.f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the case with no icon would inherit the picture and size of the case
        // before it.
        tile.img->setSprite(std::shared_ptr<Sprite>());
        dynamic_cast<RectTransform*>(tile.img->transform())->setSizeDelta(placeholder);
        tile.transform()->setLocalScale(glm::vec3(c.tileScale));
        // A width of 0 stands for both a null icon and no progress text.
        tile.SetIcon(c.width ? picture(c.width, c.height) : nullptr, 7, c.finished,
                     c.width ? std::optional<std::string>("38%") : std::nullopt);
        const auto* rt = dynamic_cast<RectTransform*>(tile.img->transform());
        EXPECT_EQ(rt->sizeDelta(), c.width ? c.size : placeholder);
        EXPECT_FLOAT_EQ(tile.img->transform()->localScale().x, c.scale);
        EXPECT_FLOAT_EQ(tile.img->transform()->localScale().y, c.scale);
        EXPECT_EQ(tile.img->color, c.tint);
        EXPECT_EQ(tile.modelId, 7);
        // The inverse of the tile's scale: a tile at 2 expects 0.5, and one at 0.5 expects 2.
        EXPECT_FLOAT_EQ(tile.clickedTips->transform()->localScale().x, 1.f / c.tileScale);
        EXPECT_FLOAT_EQ(tile.progressText->transform()->localScale().x, 1.f / c.tileScale);
        EXPECT_EQ(tile.progress(), c.width ? "38%" : "");
    }
}

} // namespace
} // namespace vb
