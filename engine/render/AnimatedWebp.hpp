#pragma once
// AnimatedWebp: an animated WebP picture written frame by frame, and read
// back. The writer keeps libwebp's animation encoder; frames go in one at a
// time, so a caller can feed it from a worker thread while more frames are
// still being drawn, and the file is only written by finish().
//
//   AnimatedWebp::Writer w(360, 360, {.lossless = true});
//   for (const auto& rgba : frames) if (!w.add(rgba, 80, error)) ...;   // RGBA rows, top first; ms shown
//   if (!w.finish(file, error)) ...;
//   std::optional<AnimatedWebp::Animation> a = AnimatedWebp::read(file, error);
//   a->frames.size(), a->width, a->frames[0].rgba
//
// Consecutive frames that are the same picture are merged by the encoder into
// one longer frame. A Writer is used from one thread at a time; it touches no
// GL and no engine state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct WebPAnimEncoder;

namespace vb {

class AnimatedWebp {
public:
    struct Options {
        // Lossless keeps every colour exact; lossy takes `quality` (0..100).
        bool lossless = true;
        float quality = 75.f;
        // 0 (fastest) .. 6 (smallest file).
        int effort = 1;
        // 0: loop for ever.
        int loops = 0;
    };

    class Writer {
    public:
        // A side outside 1..16383 (WebP's limit) makes a writer whose add() fails.
        Writer(int width, int height, Options options);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // One frame of width × height RGBA pixels, rows top to bottom, shown for
        // `durationMs` (at least 1). False with `error` when it cannot be encoded.
        bool add(const std::vector<std::uint8_t>& rgba, int durationMs, std::string& error);
        // Assembles the animation and writes it to `file` (replacing it). False
        // with `error` naming the file; the writer takes no frames afterwards.
        bool finish(const std::filesystem::path& file, std::string& error);
        int frames() const { return frames_; }

    private:
        WebPAnimEncoder* encoder_ = nullptr;
        int width_, height_;
        Options options_;
        int timestampMs_ = 0;
        int frames_ = 0;
        bool finished_ = false;
    };

    struct Frame {
        std::vector<std::uint8_t> rgba; // the whole canvas, rows top to bottom
        int endMs = 0;                  // when the frame ends, from the start
    };
    struct Animation {
        int width = 0, height = 0;
        int loops = 0;
        std::vector<Frame> frames;
    };

    // Decodes every frame of an animated (or still) WebP file. nullopt with
    // `error` naming the file when it cannot be read or is not WebP.
    static std::optional<Animation> read(const std::filesystem::path& file, std::string& error);
};

} // namespace vb
