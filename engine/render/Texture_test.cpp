/*
 * Checks the CPU side of textures: which sizes and byte counts are accepted, that a refused
 * replacement changes nothing, and that image files load exactly or fail with their name in the
 * error. No test binds a texture, so nothing is uploaded.
 */
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Texture.hpp"
#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vb;

namespace {

TEST(Texture, PixelSizesAreChecked) {
    const std::vector<std::uint8_t> twelve(2 * 3 * 4, 7);
    // The first three cases have a side out of range, and their byte counts are no more than those
    // sides would give, so the message must come from the side check. The last has legal sides but
    // 20 bytes where 2 x 3 x 4 = 24 are needed.
    struct Case {
        int w, h;
        std::size_t bytes;
        const char* message;
    } bad[] = {
        {0, 3, 0, "each side must be 1..8192"},
        {2, -1, 0, "each side must be 1..8192"},
        {9000, 1, 9000 * 4, "each side must be 1..8192"},
        {2, 3, 20, "needs 24 bytes, got 20"},
    };
    for (const Case& c : bad) {
        std::string error;
        const std::vector<std::uint8_t> px(c.bytes);
        EXPECT_EQ(Texture::fromPixels(c.w, c.h, px, error), nullptr) << c.w << "x" << c.h;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    auto t = Texture::fromPixels(2, 3, twelve, error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 3);
    EXPECT_EQ(t->pixels(), twelve);
    EXPECT_EQ(Texture::white()->pixels(), std::vector<std::uint8_t>(4, 255));
}

// One-channel textures (a font atlas) count one byte a pixel, and replacing
// the pixels is checked like making them: a refused size keeps the old ones.
TEST(Texture, CoverageTexturesAndReplacedPixels) {
    std::string error;
    const std::vector<std::uint8_t> six(6, 9);
    EXPECT_EQ(Texture::fromPixels(2, 3, six, error), nullptr) << "six bytes are not 2 x 3 RGBA pixels";
    EXPECT_NE(error.find("needs 24 bytes, got 6"), std::string::npos) << error;
    auto t = Texture::fromPixels(2, 3, six, error, Texture::Format::R8);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->format(), Texture::Format::R8);

    // The texture stays R8 when replaced, so 3 x 3 needs 9 bytes and not 36. 8193 is the first
    // side past the limit.
    struct Case {
        int w, h;
        std::size_t bytes;
        const char* message;
    } bad[] = {
        {3, 3, 8, "needs 9 bytes, got 8"},
        {0, 4, 0, "each side must be 1..8192"},
        {8193, 1, 8193, "each side must be 1..8192"},
    };
    for (const Case& c : bad) {
        error.clear();
        const std::vector<std::uint8_t> px(c.bytes, 1);
        // All cases run on the same texture, so a refusal that changed it would also show in the
        // cases after it.
        EXPECT_FALSE(t->setPixels(c.w, c.h, px, error)) << c.w << "x" << c.h;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(t->width(), 2);
        EXPECT_EQ(t->pixels(), six) << "the old pixels stay";
    }
    // A different size from the 2 x 3 before it, to show that width, height and pixels change
    // together.
    const std::vector<std::uint8_t> grown(4 * 4, 200);
    ASSERT_TRUE(t->setPixels(4, 4, grown, error)) << error;
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 4);
    EXPECT_EQ(t->pixels(), grown);
}

class TextureFiles : public ::testing::Test {
protected:
    // Must be declared before dir, which refers into it: members are initialised in order of
    // declaration.
    vb::testing::TempDir tmp{"vb-texture"};
    const std::filesystem::path& dir = tmp.path();
};

TEST_F(TextureFiles, APngWrittenIsReadBackPixelForPixelTopRowFirst) {
    // 3 x 2: a red, green, blue top row over a translucent bottom row.
    const std::vector<std::uint8_t> px = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,
                                          10,  20, 30, 128, 40, 50,  60, 0,   70, 80, 90,  255};
    // The two rows differ, so a flipped image would fail, and the unequal channels would show a
    // swap. The pixel with alpha 0 still has the colour 40, 50, 60, which premultiplying would
    // lose.
    std::string error;
    ASSERT_TRUE(RenderTexture::writePng(dir / "rgb.png", 3, 2, px, error)) << error;
    auto t = Texture::load(dir / "rgb.png", error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->pixels(), px);

    // The same 24 bytes are too few for 3 x 3 pixels, which take 36.
    EXPECT_FALSE(RenderTexture::writePng(dir / "short.png", 3, 3, px, error));
    EXPECT_NE(error.find("are not 3 x 3 pixels"), std::string::npos) << error;
}

TEST_F(TextureFiles, UnreadableFilesAreErrorsNamingTheFile) {
    // Opens with the PNG signature but holds no valid image after it, so it fails in decoding,
    // while the missing file fails on opening.
    std::ofstream(dir / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    for (const char* name : {"missing.png", "broken.png"}) {
        std::string error;
        EXPECT_EQ(Texture::load(dir / name, error), nullptr) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

} // namespace
