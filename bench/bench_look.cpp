// bench_look: every shipped model and every model of the shared test data,
// drawn fully coloured by the voxel batch with its drawing savings (merged
// faces, chunks out of view or hidden left out) and without them, from
// three sides at 540 x 960: the pictures must be the same, pixel for pixel
// (a channel may differ by one step of rounding), and the frame times side
// by side show what the savings give on real models.
//
//   cmake --build --preset release --target bench_look
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench_look
//
// Exit code 1 when any picture differs. The test models are read from
// ../shared/testdata at run time; they are other people's work and are never
// copied into the project.

#include "bench/VoxelFrames.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/render/Window.hpp"
#include "tools/voxtool/ModelRecipe.hpp"
#include "game/model/VoxImporter.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vb;
namespace fs = std::filesystem;

namespace {

struct Named {
    std::string name;
    bench::VoxelModel model;
};

std::vector<fs::path> filesUnder(const fs::path& root, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == extension) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Named> models() {
    std::vector<Named> out;
    std::string error;
    for (const fs::path& p : filesUnder(fs::path(VB_SOURCE_DIR) / "content", ".txt")) {
        auto recipe = voxtool::ModelRecipe::load(p, error);
        if (!recipe) continue; // notes and topic files that are no recipe
        std::vector<RGBAColor> palette;
        for (const auto& e : recipe->palette)
            palette.push_back(e.color);
        out.push_back({fs::relative(p, VB_SOURCE_DIR).string(), bench::VoxelModel::fromGrid(recipe->points, palette)});
    }
    for (const fs::path& p : filesUnder(fs::path(VB_TESTDATA_DIR) / "vox", ".vox")) {
        auto shape = VoxImporter::importFile(p, 63, error);
        if (!shape) continue; // the files that are broken on purpose
        out.push_back({"testdata/" + fs::relative(p, fs::path(VB_TESTDATA_DIR) / "vox").string(),
                       bench::VoxelModel::fromGrid(shape->Points, shape->Palette)});
    }
    return out;
}

int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (std::size_t k = 0; k < 3; ++k)
            if (std::abs(int(a[i + k]) - int(b[i + k])) > 1) {
                ++n;
                break;
            }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    glm::ivec2 want{540, 960};
    for (int i = 1; i < argc; ++i)
        std::sscanf(argv[i], "--size=%dx%d", &want.x, &want.y); // `make bench` passes others: ignored
    Engine engine = Engine::forTests();
    std::string error;
    if (!engine.openWindow({.width = want.x, .height = want.y, .title = "bench_look"}, error)) {
        std::fprintf(stderr, "bench_look: %s (run under xvfb-run)\n", error.c_str());
        return 1;
    }
    const glm::ivec2 size = engine.window()->drawableSize();
    const std::vector<Named> all = models();
    std::printf("%zu models at %dx%d, three views each, medians of 5 frames\n", all.size(), size.x, size.y);
    std::printf("%-44s %8s %8s %8s %9s %9s %6s\n", "model", "voxels", "faces", "quads", "plain ms", "saving ms",
                "diff");
    const struct {
        float rx, ry;
    } views[] = {{20, 330}, {50, 135}, {-15, 240}};
    int bad = 0;
    double plainSum = 0, savingSum = 0;
    for (const Named& n : all) {
        double plainMs = 0, savingMs = 0;
        int diff = 0, faces = 0, quads = 0;
        for (const auto& v : views) {
            bench::FrameOptions o;
            o.frames = 5;
            o.rx = v.rx;
            o.ry = v.ry;
            o.keepPixels = true;
            o.savings = false;
            const bench::FrameResult a = bench::measureFrames(*engine.renderer(), size, n.model, o);
            o.savings = true;
            const bench::FrameResult b = bench::measureFrames(*engine.renderer(), size, n.model, o);
            plainMs += a.medianMs;
            savingMs += b.medianMs;
            diff += differing(a.pixels, b.pixels);
            faces = b.faces;
            quads = b.quads;
        }
        plainSum += plainMs;
        savingSum += savingMs;
        if (diff) ++bad;
        std::printf("%-44s %8zu %8d %8d %9.2f %9.2f %6d\n", n.name.c_str(), n.model.cells.size(), faces, quads,
                    plainMs / 3, savingMs / 3, diff);
        std::fflush(stdout);
    }
    std::printf("\nall models: plain %.1f ms, with savings %.1f ms (sums of the views' medians); %d model(s) "
                "with differing pixels\n",
                plainSum, savingSum, bad);
    return bad ? 1 : 0;
}
