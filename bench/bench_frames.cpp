// bench_frames: frame times of generated voxel models at 1280 x 720, drawn by
// the voxel batch with its savings (merged faces, chunks out of view left
// out) and, in the same run, without them: the plain batch draws every face
// that shows in every chunk, leaving out only the directions turned away.
//
//   cmake --preset release && cmake --build --preset release --target bench_frames
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_frames
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_frames hollow:1000000 half-random:300000
//
// Each line: the model, its camera distance, the median frame with and
// without the savings, the ratio, and the triangles sent. "entered" is the
// view the colouring scene enters at (the import's fit, at most the farthest
// entry distance); "whole" moves the camera out until the whole model fits,
// which the game never does for big models but is the hardest case.
//
// Goals (llvmpipe, 1280 x 720, the entered view): hollow 1M at most 16.7 ms,
// half-random 300k at most 50 ms.
//
// --split: where the time of a frame with the savings goes, instead. The
// frame as drawn; without the occlusion tests (every chunk in view drawn);
// the same with one pixel drawn (a scissor), which leaves the vertex and
// triangle work and drops the pixel work; and the plain batch with one pixel.
// Each with the triangles it sent.

#include "bench/VoxelFrames.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/Window.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vb;

namespace {

struct Job {
    bench::Shape shape;
    int voxels;
};

bool parseJob(const char* arg, Job& out) {
    const char* colon = std::strchr(arg, ':');
    if (!colon) return false;
    const std::string name(arg, colon);
    for (bench::Shape s : {bench::Shape::Solid, bench::Shape::Hollow, bench::Shape::HalfRandom})
        if (name == bench::shapeName(s)) {
            out.shape = s;
            out.voxels = std::atoi(colon + 1);
            return out.voxels > 0;
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Job> jobs;
    glm::ivec2 want{1280, 720};
    bool split = false;
    for (int i = 1; i < argc; ++i) {
        if (std::sscanf(argv[i], "--size=%dx%d", &want.x, &want.y) == 2) continue;
        if (std::strcmp(argv[i], "--split") == 0) {
            split = true;
            continue;
        }
        if (std::strncmp(argv[i], "--benchmark", 11) == 0) continue; // `make bench` passes its own
        Job j{};
        if (!parseJob(argv[i], j)) {
            std::fprintf(stderr, "usage: bench_frames [--size=WxH] [--split] [solid|hollow|half-random:VOXELS ...]\n");
            return 2;
        }
        jobs.push_back(j);
    }
    if (jobs.empty())
        jobs = {{bench::Shape::Solid, 100'000},      {bench::Shape::Solid, 1'000'000},
                {bench::Shape::Hollow, 300'000},     {bench::Shape::Hollow, 1'000'000},
                {bench::Shape::HalfRandom, 100'000}, {bench::Shape::HalfRandom, 300'000}};

    Engine engine = Engine::forTests();
    std::string error;
    if (!engine.openWindow({.width = want.x, .height = want.y, .title = "bench_frames", .hidden = false}, error)) {
        std::fprintf(stderr, "bench_frames: %s (run under xvfb-run)\n", error.c_str());
        return 1;
    }
    const glm::ivec2 size = engine.window()->drawableSize();
    std::printf("frames at %dx%d, medians of %d frames\n", size.x, size.y, bench::FrameOptions{}.frames);
    if (split) {
        std::printf("%-12s %9s %-8s %16s %16s %16s %16s\n", "model", "voxels", "view", "as drawn ms/tris",
                    "no tests", "no tests, 1 px", "plain, 1 px");
        for (const Job& job : jobs) {
            const bench::VoxelModel model = bench::VoxelModel::generate(job.shape, job.voxels);
            for (bool whole : {false, true}) {
                bench::FrameOptions o;
                o.wholeModel = whole;
                const bench::FrameResult drawn = bench::measureFrames(*engine.renderer(), size, model, o);
                o.occlusionTests = false;
                const bench::FrameResult all = bench::measureFrames(*engine.renderer(), size, model, o);
                o.onePixel = true;
                const bench::FrameResult allVertex = bench::measureFrames(*engine.renderer(), size, model, o);
                o.savings = false;
                const bench::FrameResult plainVertex = bench::measureFrames(*engine.renderer(), size, model, o);
                auto cell = [](const bench::FrameResult& r) {
                    return fmt::format("{:7.1f}/{:<7}", r.medianMs, fmt::format("{}k", r.triangles / 1000));
                };
                std::printf("%-12s %9zu %-8s %16s %16s %16s %16s\n", bench::shapeName(job.shape), model.cells.size(),
                            whole ? "whole" : "entered", cell(drawn).c_str(), cell(all).c_str(),
                            cell(allVertex).c_str(), cell(plainVertex).c_str());
                std::fflush(stdout);
            }
        }
        return 0;
    }
    std::printf("%-12s %9s %-8s %6s %10s %10s %7s %11s %11s %7s %7s %7s\n", "model", "voxels", "view", "dist",
                "plain ms", "saving ms", "ratio", "plain tris", "saving tris", "chunks", "drawn", "calls");
    for (const Job& job : jobs) {
        const bench::VoxelModel model = bench::VoxelModel::generate(job.shape, job.voxels);
        for (bool whole : {false, true}) {
            bench::FrameOptions plain;
            plain.savings = false;
            plain.wholeModel = whole;
            bench::FrameOptions saving = plain;
            saving.savings = true;
            const bench::FrameResult a = bench::measureFrames(*engine.renderer(), size, model, plain);
            const bench::FrameResult b = bench::measureFrames(*engine.renderer(), size, model, saving);
            std::printf("%-12s %9zu %-8s %6.0f %10.2f %10.2f %6.1fx %11lld %11lld %7d %7d %7d\n",
                        bench::shapeName(job.shape), model.cells.size(), whole ? "whole" : "entered", b.distance,
                        a.medianMs, b.medianMs, b.medianMs > 0 ? a.medianMs / b.medianMs : 0.0,
                        static_cast<long long>(a.triangles), static_cast<long long>(b.triangles), b.chunks,
                        b.drawnChunks, b.drawCalls);
            std::fflush(stdout);
        }
    }
    return 0;
}
