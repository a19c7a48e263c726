/*
 * Recognises PNG and JPEG data by its first bytes, reads the declared size straight from the
 * header and only then hands the data to SDL_image. decodeImage drives the sequence: sniff the
 * format, read the size, apply the limits, decode, compare the result with the declared size,
 * convert to RGBA and copy the rows out. The size parsers check the length of the data before each
 * read, because the input may end anywhere. Every failure returns false with a reason in error,
 * and out is filled only after the last check has passed.
 */
#include "engine/net/ImageDecoder.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace vb {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The bytes are widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24
// would overflow a signed int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
int be16(const std::uint8_t* p) {
    return (p[0] << 8) | p[1];
}

// Needs 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, then width at offset 16 and
// height at 20. The signature itself is not checked here, and width and height are written only on
// success.
bool pngSize(std::span<const std::uint8_t> b, int& width, int& height, std::string& error) {
    // Signature, then the IHDR chunk first: length 13, "IHDR", width, height.
    if (b.size() < 8 + 8 + 8) {
        error = "the PNG is cut short before its header";
        return false;
    }
    if (be32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) {
        error = "the PNG does not start with its IHDR header";
        return false;
    }
    const std::uint32_t w = be32(&b[16]), h = be32(&b[20]);
    // The upper bound keeps the casts to int below in range.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) {
        error = fmt::format("the PNG declares an impossible size {} x {}", w, h);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Walks the JPEG's marker segments up to its frame header (SOFn).
bool jpegSize(std::span<const std::uint8_t> b, int& width, int& height, std::string& error) {
    // At the top of each round i stands where the next marker is expected. A segment's length
    // counts its own two bytes but not the marker, so adding it to i lands on the next marker: in
    // FF D8 FF E0 00 04 00 00 FF D9 the length is read at 4, and 4 + 4 gives 8, the next FF. A
    // jump past the end is caught by the size checks of the following round.
    std::size_t i = 2; // after FF D8
    while (true) {
        while (i < b.size() && b[i] != 0xFF)
            ++i; // stray bytes between segments
        while (i < b.size() && b[i] == 0xFF)
            ++i; // fill bytes
        if (i >= b.size()) break;
        const std::uint8_t marker = b[i++];
        if (marker == 0xD9 || marker == 0xDA) break; // end of image, or scan data before any frame
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length field
        if (i + 2 > b.size()) break;
        const int length = be16(&b[i]);
        // A length below 2 could not even cover the length field, and adding 0 would leave i
        // inside the same segment.
        if (length < 2) {
            error = "the JPEG has a malformed segment";
            return false;
        }
        // C4, C8 and CC lie within the SOF range but are not frame headers, so their bytes must
        // not be read as a size.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Two length bytes, one precision byte, two of height and two of width make the 7
            // bytes needed; height comes first, at offset 3.
            if (length < 7 || i + 7 > b.size()) break;
            height = be16(&b[i + 3]);
            width = be16(&b[i + 5]);
            if (width == 0 || height == 0) {
                error = fmt::format("the JPEG declares an impossible size {} x {}", width, height);
                return false;
            }
            return true;
        }
        i += static_cast<std::size_t>(length);
    }
    error = "the JPEG is cut short before its frame header";
    return false;
}

// Lets every early return in decodeImage free its surfaces.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= sizeof kPngSignature &&
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
        return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// Applies no limits; width and height are meaningful only when it returns true.
bool readImageSize(std::span<const std::uint8_t> bytes, ImageFormat format, int& width, int& height,
                   std::string& error) {
    switch (format) {
    case ImageFormat::Png:
        return pngSize(bytes, width, height, error);
    case ImageFormat::Jpeg:
        return jpegSize(bytes, width, height, error);
    case ImageFormat::Unknown:
        break;
    }
    error = "not a PNG or JPEG image";
    return false;
}

void initImageDecoders() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

bool decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits, DecodedImage& out,
                 std::string& error) {
    // Clears an image left from an earlier call, so a failure cannot leave old pixels in out.
    out = {};
    const ImageFormat format = sniffImageFormat(bytes);
    int width = 0, height = 0;
    if (!readImageSize(bytes, format, width, height, error)) return false;
    // Multiplied as size_t because int would overflow: 60000 x 60000 is 3,600,000,000.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width > limits.maxSide || height > limits.maxSide || pixels > limits.maxPixels) {
        error = fmt::format("the image is {} x {} pixels, more than the {} x {} (and {} pixels) accepted",
                            width, height, limits.maxSide, limits.maxSide, limits.maxPixels);
        return false;
    }
    // SDL takes the length as an int, so a larger size would not survive the cast.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the image file is too large";
        return false;
    }

    // SDL reads from the caller's memory without copying it, so bytes must stay valid until the
    // stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = fmt::format("cannot read the image: {}", SDL_GetError());
        return false;
    }
    // The loader of the format the bytes claim, and no other: nothing else
    // that SDL_image could read gets a chance at downloaded bytes.
    Surface raw(format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw));
    // The format loaders leave the stream open, so it is closed here, before the result is
    // examined, on success and failure alike.
    SDL_RWclose(rw);
    if (!raw) {
        const char* why = IMG_GetError();
        error = fmt::format("the {} cannot be decoded: {}", format == ImageFormat::Png ? "PNG" : "JPEG",
                            why && *why ? why : "unknown error");
        return false;
    }
    // The limits were checked against the header's size, and the copy below uses it too; a smaller
    // surface would be read past its end.
    if (raw->w != width || raw->h != height) {
        error = fmt::format("the image decodes to {} x {} pixels, not the {} x {} its header says", raw->w,
                            raw->h, width, height);
        return false;
    }
    // RGBA32 names the byte order R, G, B, A in memory on any endianness, whatever layout the
    // loader produced.
    Surface rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        error = fmt::format("cannot convert the image: {}", SDL_GetError());
        return false;
    }
    // A surface's pitch may include padding after the pixels, so rows are copied one by one into a
    // tightly packed buffer.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(height));
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < height; ++y)
        std::memcpy(
            &out.rgba[row * static_cast<std::size_t>(y)],
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch, row);
    SDL_UnlockSurface(rgba.get());
    out.width = width;
    out.height = height;
    return true;
}

} // namespace vb
