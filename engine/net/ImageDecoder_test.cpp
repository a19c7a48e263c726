/*
 * Checks the decoder with freshly encoded pictures, bare headers and broken data. The good cases
 * compare sizes, and for PNG the pixels as well. The bad ones each expect a particular reason in
 * the error and an output left empty.
 */
#include "engine/net/ImageDecoder.hpp"

#include "engine/net/TestImages.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vb {
namespace {

using testing::encodeImage;
using testing::Format;

// A PNG signature and IHDR that declare w × h, with nothing after them.
std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h) {
    // The first 16 bytes are the signature, the chunk length and the chunk type, which puts width
    // and height at the offsets the size reader uses.
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // Writes each value with its highest byte first: 70000 becomes 00 01 11 70.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

TEST(ImageDecoder, DecodesPngExactlyAndJpegToItsSize) {
    initImageDecoders();
    DecodedImage image;
    std::string error;
    ASSERT_TRUE(decodeImage(encodeImage(5, 3, Format::Png), {}, image, error)) << error;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.rgba, testing::testPixels(5, 3));

    // JPEG is lossy, so only the size can be compared, not the pixels.
    ASSERT_TRUE(decodeImage(encodeImage(16, 8, Format::Jpeg), {}, image, error)) << error;
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.rgba.size(), 16u * 8u * 4u);
}

TEST(ImageDecoder, ReadsTheDeclaredSizeFromTheHeaderAlone) {
    // Neither side is a multiple of 8, so a size rounded up to whole JPEG blocks would show, and
    // two different sides reveal a swap.
    const auto jpeg = encodeImage(33, 17, Format::Jpeg);
    int w = 0, h = 0;
    std::string error;
    ASSERT_EQ(sniffImageFormat(jpeg), ImageFormat::Jpeg);
    ASSERT_TRUE(readImageSize(jpeg, ImageFormat::Jpeg, w, h, error)) << error;
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    // 70000 needs more than 16 bits and exceeds the default side limit, which shows that reading
    // the size applies no limits.
    ASSERT_TRUE(readImageSize(pngHeader(70000, 2), ImageFormat::Png, w, h, error));
    EXPECT_EQ(w, 70000);
}

TEST(ImageDecoder, RefusesWhatIsNotAPictureWithinTheLimits) {
    initImageDecoders();
    const auto png = encodeImage(8, 8, Format::Png);
    auto corrupt = png;
    // Signature and IHDR take 33 bytes, so starting at 40 leaves the declared size readable and
    // the failure has to come from the decoder itself.
    for (std::size_t i = 40; i < corrupt.size() - 12; ++i)
        corrupt[i] ^= 0x5A; // header intact, data broken
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    const std::string html = "<html><body>captive portal</body></html>";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageLimits limits;
        const char* reason;
    };
    // The two limit cases isolate one limit each: 8 exceeds a side of 4 while 64 pixels fit in
    // 1000, and 64 exceeds 63 pixels while 8 fits in 100. The huge claim has no pixel data at all,
    // so its size message shows that the refusal came before decoding.
    const Case cases[] = {
        {"empty", {}, {}, "not a PNG or JPEG"},
        {"html", std::vector<std::uint8_t>(html.begin(), html.end()), {}, "not a PNG or JPEG"},
        {"gif", gif, {}, "not a PNG or JPEG"},
        {"signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), {}, "cut short"},
        {"huge claim", pngHeader(60000, 60000), {}, "60000 x 60000"},
        {"wider than the limit", png, {.maxSide = 4, .maxPixels = 1000}, "8 x 8"},
        {"more pixels than the limit", png, {.maxSide = 100, .maxPixels = 63}, "8 x 8"},
        {"zero size", pngHeader(0, 5), {}, "impossible size"},
        {"corrupt data", corrupt, {}, "cannot be decoded"},
        {"jpeg without frame", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0, 0, 0xFF, 0xD9}, {}, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes, c.limits, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(image.rgba.empty());
        EXPECT_EQ(image.width, 0);
    }
}

} // namespace
} // namespace vb
