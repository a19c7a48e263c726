/*
 * Encodes RGBA frames into an animated WebP through libwebp, and decodes a file back into full
 * frames. The Writer's constructor sets up the encoder, add() encodes each frame at a running
 * timestamp, and finish() closes the last frame, assembles the bytes and writes them out. If the
 * setup fails, encoder_ stays null and the later calls report it through their error text. Writing
 * takes durations, while reading gives end times counted from the start.
 */
#include "engine/render/AnimatedWebp.hpp"

#include <fmt/format.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace vb {

namespace {

constexpr int kMaxSide = 16383;

bool sideOk(int side) {
    return side >= 1 && side <= kMaxSide;
}

} // namespace

AnimatedWebp::Writer::Writer(int width, int height, Options options)
    : width_(width), height_(height), options_(options) {
    if (!sideOk(width) || !sideOk(height)) return;
    WebPAnimEncoderOptions o;
    if (!WebPAnimEncoderOptionsInit(&o)) return;
    // A negative count becomes 0, which means endless looping.
    o.anim_params.loop_count = std::max(0, options.loops);
    o.anim_params.bgcolor = 0xFFFFFFFFu;
    // Every frame a key frame would make the file several times larger; the
    // encoder's defaults pick key frames by itself.
    o.allow_mixed = 0;
    encoder_ = WebPAnimEncoderNew(width, height, &o);
}

AnimatedWebp::Writer::~Writer() {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
}

bool AnimatedWebp::Writer::add(const std::vector<std::uint8_t>& rgba, int durationMs, std::string& error) {
    if (!encoder_ || finished_) {
        error = finished_ ? "the animation is already written"
                          : fmt::format("an animation cannot be {} x {} pixels", width_, height_);
        return false;
    }
    // Four bytes a pixel, so 360 x 360 needs 518,400. The match must be exact because the import
    // below goes by width and height and never learns the vector's size.
    const std::size_t expect = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    if (rgba.size() != expect) {
        error = fmt::format("a frame of {} bytes is not {} x {} RGBA", rgba.size(), width_, height_);
        return false;
    }
    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        error = "the WebP encoder's settings cannot be made";
        return false;
    }
    // Options out of range are pulled in rather than refused: an effort of 9 encodes as 6.
    config.lossless = options_.lossless ? 1 : 0;
    config.quality = std::clamp(options_.quality, 0.f, 100.f);
    config.method = std::clamp(options_.effort, 0, 6);
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        error = "a WebP picture cannot be made";
        return false;
    }
    picture.width = width_;
    picture.height = height_;
    // Selects ARGB storage instead of YUV, which would lose colour even in lossless mode. It has
    // to be set before the import, which fills the chosen form.
    picture.use_argb = 1;
    const bool imported = WebPPictureImportRGBA(&picture, rgba.data(), width_ * 4) != 0;
    // The timestamp is the frame's start, so its length follows from the next call: durations of
    // 80 and 40 give starts of 0 and 80, and finish() passes 120 as the end.
    const bool added = imported && WebPAnimEncoderAdd(encoder_, &picture, timestampMs_, &config) != 0;
    // Freed before the result is looked at, so both outcomes release the pixels.
    WebPPictureFree(&picture);
    if (!added) {
        error = imported ? fmt::format("frame {} cannot be encoded: {}", frames_ + 1,
                                       WebPAnimEncoderGetError(encoder_))
                         : "a frame's pixels cannot be taken";
        return false;
    }
    // Moves on by at least 1 ms, so starts keep rising even for a zero or negative duration. A
    // frame that failed takes up no time.
    timestampMs_ += std::max(1, durationMs);
    ++frames_;
    return true;
}

bool AnimatedWebp::Writer::finish(const std::filesystem::path& file, std::string& error) {
    if (!encoder_ || finished_ || frames_ == 0) {
        error = fmt::format("{}: there is no animation to write", file.string());
        return false;
    }
    // Set before the steps that can fail: the encoder is closed only once, so a failed finish()
    // cannot be repeated.
    finished_ = true;
    WebPData data;
    WebPDataInit(&data);
    // The null picture marks the end of the animation, and its timestamp gives the last frame its
    // length.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, timestampMs_, nullptr) ||
        !WebPAnimEncoderAssemble(encoder_, &data)) {
        error = fmt::format("{}: the animation cannot be assembled: {}", file.string(),
                            WebPAnimEncoderGetError(encoder_));
        WebPDataClear(&data);
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.bytes), static_cast<std::streamsize>(data.size));
    out.close();
    WebPDataClear(&data);
    // Tested after close(), so a failed open, a short write and a failed flush all show up here.
    if (!out) {
        error = fmt::format("{}: cannot write the file", file.string());
        return false;
    }
    return true;
}

std::optional<AnimatedWebp::Animation> AnimatedWebp::read(const std::filesystem::path& file,
                                                          std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot read the file", file.string());
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // data only points into bytes, which the decoder keeps reading as frames are fetched. bytes is
    // declared before the decoder and so outlives it.
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        error = "the WebP decoder's settings cannot be made";
        return std::nullopt;
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                         WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        error = fmt::format("{}: not a WebP picture", file.string());
        return std::nullopt;
    }
    Animation a;
    a.width = static_cast<int>(info.canvas_width);
    a.height = static_cast<int>(info.canvas_height);
    a.loops = static_cast<int>(info.loop_count);
    const std::size_t size = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * 4;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
            error = fmt::format("{}: frame {} cannot be decoded", file.string(), a.frames.size() + 1);
            return std::nullopt;
        }
        // The decoder owns pixels and reuses the buffer for the next frame, so the whole canvas is
        // copied out.
        a.frames.push_back({std::vector<std::uint8_t>(pixels, pixels + size), timestamp});
    }
    return a;
}

} // namespace vb
