/*
 * Checks the card picture steps on tiny pictures, many of them written as rows of letters, so that
 * the expected bytes can be worked out by hand. Masking, cutting out, whitening, fitting and
 * lightening are tested alone, then together through card(), and last the files are written to a
 * temporary folder and read back.
 */
#include "game/coloring/Thumbnails.hpp"

#include "engine/testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace vb {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t K[4] = {0, 0, 0, 255};       // the capture's ground
constexpr std::uint8_t R[4] = {200, 40, 30, 255};   // a model's pixel
constexpr std::uint8_t D[4] = {12, 10, 9, 255};     // a dark one, still the model's

// A picture from rows of letters: K ground, R red, D dark.
Picture picture(const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be a row and the others must be as long. A
    // letter other than K or R gives the dark pixel.
    Picture p{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const std::string& row : rows)
        for (char c : row) {
            const std::uint8_t* px = c == 'K' ? K : c == 'R' ? R : D;
            p.rgba.insert(p.rgba.end(), px, px + 4);
        }
    return p;
}

// Points into p's own bytes, so p must outlive the result; the pointer and the pointer + 4 bound
// one pixel.
const std::uint8_t* at(const Picture& p, int x, int y) {
    return &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
}

TEST(Thumbnails, TheGroundGoesAndTheModelStays) {
    // A ring of red around a gap of ground: the gap is ground too.
    const Picture p = picture({"KKKKK", "KRRRK", "KRKRK", "KRRDK", "KKKKK"});
    const std::vector<bool> bg = Thumbnails::background(p);
    EXPECT_TRUE(bg[0]);
    EXPECT_TRUE(bg[2 * 5 + 2]) << "ground seen through a gap of the model";
    EXPECT_FALSE(bg[1 * 5 + 1]);
    EXPECT_FALSE(bg[3 * 5 + 3]) << "a dark pixel is the model's";

    const Picture cut = Thumbnails::cutOut(p, bg);
    EXPECT_EQ(at(cut, 0, 0)[3], 0);
    EXPECT_EQ(at(cut, 2, 2)[3], 0);
    EXPECT_EQ(at(cut, 1, 1)[3], 255);
    // Transparent ground next to the model carries the model's colour, so a
    // filtered edge does not darken.
    EXPECT_EQ(at(cut, 0, 1)[0], R[0]);
    // The gap has red on all four sides and takes it from the right one, which cutOut() tries
    // first.
    EXPECT_EQ(at(cut, 2, 2)[0], R[0]);

    const Picture white = Thumbnails::onWhite(p, bg);
    EXPECT_EQ(std::vector<std::uint8_t>(at(white, 0, 0), at(white, 0, 0) + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(at(white, 3, 3)[0], D[0]);
}

TEST(Thumbnails, FittingScalesDownOnlyAndAveragesByCoverage) {
    Picture p{4, 2, {}};
    for (int i = 0; i < 8; ++i) {
        const bool opaque = i % 4 < 2; // the left half of each row is opaque white
        p.rgba.insert(p.rgba.end(), {255, 255, 255, static_cast<std::uint8_t>(opaque ? 255 : 0)});
    }
    const Picture half = Thumbnails::fit(p, 2);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    // The scale is 0.5, so each output pixel averages a 2 × 2 block. The right block is white but
    // fully transparent; its white has no weight, and the result is four zeros.
    EXPECT_EQ(half.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0}));
    const Picture same = Thumbnails::fit(p, 10);
    EXPECT_EQ(same.width, 4);
    EXPECT_EQ(same.rgba, p.rgba);
    // 9 down to 3 is a scale of 1/3, which leaves one column of the three.
    const Picture tall = Thumbnails::fit(Picture{3, 9, std::vector<std::uint8_t>(3 * 9 * 4, 255)}, 3);
    EXPECT_EQ(tall.width, 1);
    EXPECT_EQ(tall.height, 3);
}

TEST(Thumbnails, LighteningKeepsWhiteAndRaisesBlack) {
    const Picture p{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
    const Picture soft = Thumbnails::lighten(p, 0.6f);
    // Black becomes 255 - 255 * 0.6 = 102, and alpha keeps its 255.
    EXPECT_EQ(soft.rgba, (std::vector<std::uint8_t>{102, 102, 102, 255, 255, 255, 255, 255}));
}

TEST(Thumbnails, ACardHasTheModelCutOutInColourAndLightenedOnWhiteInGrey) {
    // At 3 × 2 the pictures are far below kSide, so fit() returns them unscaled and the
    // coordinates below are those of the letters.
    const Picture colour = picture({"KRK", "KDK"});
    const Picture grey = picture({"KDK", "KRK"}); // stands for the grey copy: its ground is the colour one's
    std::string error;
    const std::optional<Thumbnails::Card> card = Thumbnails::card(colour, grey, error);
    ASSERT_TRUE(card) << error;
    EXPECT_EQ(at(card->colour, 0, 0)[3], 0) << "the ground is transparent";
    EXPECT_EQ(at(card->colour, 1, 0)[3], 255);
    EXPECT_EQ(at(card->colour, 1, 1)[0], D[0]) << "the model's darkest pixel stays";
    EXPECT_EQ(std::vector<std::uint8_t>(at(card->grey, 0, 0), at(card->grey, 0, 0) + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255}))
        << "the grey picture's ground is white";
    // R's 200 in the grey picture becomes 222: 55 * 0.6 = 33 taken from 255.
    EXPECT_EQ(at(card->grey, 1, 1)[0], 255 - static_cast<int>(std::lround((255 - R[0]) * Thumbnails::kGreyKeep)));
    EXPECT_EQ(card->cut.width, 3);

    EXPECT_FALSE(Thumbnails::card(colour, picture({"KRK"}), error));
    EXPECT_NE(error.find("not the size"), std::string::npos);
}

TEST(Thumbnails, FilesReadBack) {
    vb::testing::TempDir dir("vb-thumbs");
    const Picture p = picture({"RRK", "DRK"});
    std::string error;
    // The folder "a" is not there yet; the writer has to make it.
    ASSERT_TRUE(Thumbnails::writePng(dir / "a/b.png", p, error)) << error;
    const auto back = Thumbnails::read(dir / "a/b.png", error);
    ASSERT_TRUE(back) << error;
    // PNG loses nothing, so the bytes must match. JPEG changes colours, so below only the size is
    // compared.
    EXPECT_EQ(back->rgba, p.rgba);
    ASSERT_TRUE(Thumbnails::writeJpeg(dir / "c/d.jpg", p, 92, error)) << error;
    const auto jpeg = Thumbnails::read(dir / "c/d.jpg", error);
    ASSERT_TRUE(jpeg) << error;
    EXPECT_EQ(jpeg->width, 3);
    EXPECT_EQ(jpeg->height, 2);
    EXPECT_FALSE(Thumbnails::read(dir / "missing.png", error));
    EXPECT_NE(error.find("missing.png"), std::string::npos);
}

} // namespace
} // namespace vb
