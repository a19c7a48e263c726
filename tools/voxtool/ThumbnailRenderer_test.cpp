/*
 * Checks the output paths that the thumbnail path helpers build, comparing them as paths only,
 * without calling run or rendering anything.
 */
#include "tools/voxtool/ThumbnailRenderer.hpp"

#include <gtest/gtest.h>

namespace vb::voxtool {
namespace {

namespace fs = std::filesystem;

TEST(ThumbnailRenderer, FilesAreWhereTheGridLooks) {
    struct Case {
        const char* topic;
        int index;
        const char* colour;
        const char* grey;
    };
    // Home's grey pictures carry the name Decorate while its colour ones keep Home; Garden uses
    // one name for both.
    for (const Case& c : {Case{"Home", 5, "quillet/headimg_color/Home_5.png", "quillet/headimg_gray/Decorate_5.jpg"},
                          Case{"Garden", 3, "quillet/headimg_color/Garden_3.png", "quillet/headimg_gray/Garden_3.jpg"}}) {
        EXPECT_EQ(ThumbnailRenderer::colourFile("out", c.topic, c.index), fs::path("out") / c.colour);
        EXPECT_EQ(ThumbnailRenderer::greyFile("out", c.topic, c.index), fs::path("out") / c.grey);
    }
    EXPECT_EQ(ThumbnailRenderer::iconFile("out", "Garden"), fs::path("out/mode_icons/Garden.png"));
}

} // namespace
} // namespace vb::voxtool
