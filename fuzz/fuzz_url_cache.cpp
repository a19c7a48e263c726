// fuzz_url_cache: a file entry of the URL cache's File store with hostile
// content, read back as the network worker reads it: within the byte cap,
// then decoded as a picture when an image was asked for. An entry over the
// cap is refused and removed; one within is handed out byte for byte; a
// picture decodes within the limits or is refused with a reason.

#include "engine/net/FileCache.hpp"
#include "engine/net/ImageDecoder.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

// A folder of this process's own, made on the first input and removed at exit.
const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vb-fuzz-url-cache-XXXXXX").string();
        expect(::mkdtemp(tmpl.data()) != nullptr);
        return std::filesystem::path(tmpl);
    }();
    return dir;
}

void removeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
}

constexpr const char* kUrl = "https://cdn.voxbloom.invalid/quillet/headimg_color/Home_1.png?language=en";
// Small limits keep the fuzzer on the parsers rather than on big pictures.
constexpr std::size_t kMaxBytes = 64 * 1024;
constexpr vb::ImageLimits kLimits{.maxSide = 256, .maxPixels = 256 * 256};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        vb::initImageDecoders();
        folder();
        std::atexit(removeFolder); // after the folder's path exists, so it runs before the path is gone
        return true;
    }();
    (void)ready;
    vb::FileCache cache(folder());
    // Written as another program or a damaged disk would leave it: directly
    // under the entry's name, not through the cache's own crash-safe write.
    {
        std::ofstream out(cache.entryPath(kUrl), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const auto bytes = cache.read(kUrl, kMaxBytes, error);
    if (size > kMaxBytes) {
        expect(!bytes && !error.empty());
        expect(!std::filesystem::exists(cache.entryPath(kUrl)));
        return 0;
    }
    expect(bytes && bytes->size() == size && std::equal(bytes->begin(), bytes->end(), data));

    vb::DecodedImage image;
    if (vb::decodeImage(*bytes, kLimits, image, error)) {
        expect(image.width > 0 && image.height > 0 && image.width <= kLimits.maxSide &&
               image.height <= kLimits.maxSide);
        expect(image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4);
    } else {
        expect(!error.empty() && image.rgba.empty());
    }
    return 0;
}
