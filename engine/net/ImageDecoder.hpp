#pragma once
// ImageDecoder: turns downloaded bytes into RGBA pixels, for PNG and JPEG only.
// The image's size is read from its header and checked before anything is
// decoded, so a small file that claims a huge picture costs nothing.
//
//   DecodedImage image;
//   std::string error;
//   if (!decodeImage(bytes, {.maxSide = 4096, .maxPixels = 4096 * 4096}, image, error))
//       Log::warning("thumbnail: {0}", error);
//   auto texture = Texture::fromPixels(image.width, image.height, image.rgba, error);
//
// Any thread: the decoders (SDL_image over libpng and libjpeg) keep no shared
// state once initImageDecoders() has run on the main thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vb {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top to bottom
};

struct ImageLimits {
    int maxSide = 4096;                               // pixels, each side
    std::size_t maxPixels = std::size_t{4096} * 4096; // width * height
};

enum class ImageFormat { Unknown, Png, Jpeg };

// What the first bytes say the data is.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

// The width and height a PNG's IHDR or a JPEG's frame header declares. False
// with a reason when the header is missing, cut short or malformed.
bool readImageSize(std::span<const std::uint8_t> bytes, ImageFormat format, int& width, int& height,
                   std::string& error);

// Decodes a PNG or JPEG within the limits into out. False with a reason
// ("not a PNG or JPEG image", "the image is 9000 x 20 pixels, more than...",
// the decoder's own words) and out left empty otherwise.
bool decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits, DecodedImage& out,
                 std::string& error);

// Readies the PNG and JPEG decoders; call once on the main thread before any
// other thread decodes. Safe to call again.
void initImageDecoders();

} // namespace vb
