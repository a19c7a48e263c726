/*
 * Renumbers a model's palette down to the colours its voxels use, with or without merging similar
 * ones. reduce and keepUsed both begin with usage(), which counts the voxels of each colour, and
 * both return a Result without touching the grid. apply then rewrites the grid through that
 * Result, so it has to run once, on a grid that still holds the old numbers.
 */
#include "game/model/PaletteReducer.hpp"

#include "engine/core/Assert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vb {

namespace {

// How often each palette number is used and in which order the numbers first
// appear when the model is walked layer by layer (the order the game lists a
// layer's cells: x, then z).
struct Usage {
    std::vector<int> count;
    std::vector<int> order; // used numbers, first seen first
};

// Cells are stored with y running fastest, then z, then x, so the walk computes each index itself.
// With sz = 2 and sy = 3, the cell x 1, z 0, y 2 is at (1 * 2 + 0) * 3 + 2 = 8.
template <class F> void forEachInLayerOrder(const VoxelGrid& points, F&& f) {
    const auto cells = points.cells();
    const std::size_t sz = static_cast<std::size_t>(points.sizeZ()),
                      sy = static_cast<std::size_t>(points.sizeY());
    for (std::size_t y = 0; y < sy; ++y)
        for (std::size_t x = 0; x < static_cast<std::size_t>(points.sizeX()); ++x)
            for (std::size_t z = 0; z < sz; ++z)
                f(cells[(x * sz + z) * sy + y]);
}

Usage usage(const VoxelGrid& points, std::size_t paletteSize) {
    VB_ASSERT(paletteSize <= 255 && "a palette has at most 255 entries; 255 is the empty cell");
    Usage u;
    u.count.assign(paletteSize, 0);
    forEachInLayerOrder(points, [&](std::uint8_t v) {
        if (v == VoxelGrid::kEmpty) return;
        VB_ASSERT(v < paletteSize && "a voxel's palette number is outside the palette");
        // The count is 0 only at a number's first voxel, so each number enters order once.
        if (u.count[v]++ == 0) u.order.push_back(v);
    });
    return u;
}

// Undoes the sRGB curve after clamping to 0..255. Channel 10 is 0.0392 and takes the straight part
// (about 0.0030); channel 11 is 0.0431 and takes the power.
double toLinear(float channel) {
    const double c = std::clamp(static_cast<double>(channel), 0.0, 255.0) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

PaletteReducer::PaletteReducer(int maxColors) : maxColors_(maxColors) {
    VB_ASSERT(maxColors >= 1 && maxColors <= kMaxColors && "a reduced palette keeps 1 to 63 colours");
}

// Linear RGB goes through one matrix, cube roots, then a second matrix to L, a and b. Alpha plays
// no part, so colours that differ only in alpha have distance 0.
std::array<double, 3> PaletteReducer::toOklab(const RGBAColor& c) {
    const double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double PaletteReducer::distance(const RGBAColor& a, const RGBAColor& b) {
    const auto p = toOklab(a), q = toOklab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

PaletteReducer::Result PaletteReducer::reduce(const VoxelGrid& points,
                                              std::span<const RGBAColor> palette) const {
    const Usage u = usage(points, palette.size());
    const std::size_t k = u.order.size();

    // Everything below works on positions in u.order, so every tie falls to
    // the colour seen first.
    std::vector<std::array<double, 3>> lab(k);
    for (std::size_t i = 0; i < k; ++i)
        lab[i] = toOklab(palette[u.order[i]]);
    // Both halves of the matrix are filled: merging reads only j > i, but the search for the
    // nearest kept colour reads any pair.
    std::vector<double> d(k * k);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < k; ++j) {
            const double dl = lab[i][0] - lab[j][0], da = lab[i][1] - lab[j][1], db = lab[i][2] - lab[j][2];
            d[i * k + j] = std::sqrt(dl * dl + da * da + db * db);
        }

    std::vector<bool> alive(k, true);
    std::size_t aliveCount = k;
    // Merges the closest living pair if it is closer than limit.
    auto mergeClosest = [&](double limit) {
        double best = std::numeric_limits<double>::infinity();
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < k; ++i) {
            if (!alive[i]) continue;
            for (std::size_t j = i + 1; j < k; ++j)
                if (alive[j] && d[i * k + j] < best) {
                    best = d[i * k + j];
                    bi = i;
                    bj = j;
                }
        }
        // With fewer than two colours alive best stays infinite, and infinity is not below an
        // infinite limit, so the second loop below ends too.
        if (!(best < limit)) return false;
        const int ci = u.count[u.order[bi]], cj = u.count[u.order[bj]];
        // Only a strictly larger count lets the later colour win; on a tie bj goes, which was seen
        // after bi.
        alive[cj > ci ? bi : bj] = false;
        --aliveCount;
        return true;
    };
    while (mergeClosest(kMergeDistance)) {
    }
    while (aliveCount > static_cast<std::size_t>(maxColors_) &&
           mergeClosest(std::numeric_limits<double>::infinity())) {
    }

    // Each used colour's nearest kept one (itself when kept).
    std::array<int, 256> target;
    target.fill(-1);
    for (std::size_t i = 0; i < k; ++i) {
        std::size_t best = i;
        // A dropped colour goes to the kept one nearest to itself, which need not be the one that
        // absorbed it, as that one may have been merged away later.
        if (!alive[i]) {
            double bd = std::numeric_limits<double>::infinity();
            for (std::size_t j = 0; j < k; ++j)
                if (alive[j] && d[i * k + j] < bd) {
                    bd = d[i * k + j];
                    best = j;
                }
        }
        target[u.order[i]] = u.order[best];
    }

    // Number the kept colours in the order the remapped model shows them.
    Result r;
    r.usedColors = static_cast<int>(k);
    r.remap.fill(VoxelGrid::kEmpty);
    std::array<int, 256> newNumber;
    newNumber.fill(-1);
    // A kept colour gets its number at the first voxel that will show it, even if that voxel still
    // holds a merged colour's number. The walk meets every used number, so the loop below finds
    // each target numbered.
    forEachInLayerOrder(points, [&](std::uint8_t v) {
        if (v == VoxelGrid::kEmpty) return;
        const int t = target[v];
        if (newNumber[t] < 0) {
            newNumber[t] = static_cast<int>(r.palette.size());
            r.palette.push_back(palette[t]);
        }
    });
    for (std::size_t i = 0; i < k; ++i) {
        const int old = u.order[i];
        r.remap[old] = static_cast<std::uint8_t>(newNumber[target[old]]);
    }
    return r;
}

// Kept entries close up without changing order: if only 1, 2 and 3 of five are used, they become
// 0, 1 and 2. maxColors has no say here.
PaletteReducer::Result PaletteReducer::keepUsed(const VoxelGrid& points, std::span<const RGBAColor> palette) {
    const Usage u = usage(points, palette.size());
    Result r;
    r.usedColors = static_cast<int>(u.order.size());
    r.remap.fill(VoxelGrid::kEmpty);
    for (std::size_t n = 0; n < palette.size(); ++n) {
        if (u.count[n] == 0) continue;
        r.remap[n] = static_cast<std::uint8_t>(r.palette.size());
        r.palette.push_back(palette[n]);
    }
    return r;
}

void PaletteReducer::apply(VoxelGrid& points, const Result& r) {
    for (int x = 0; x < points.sizeX(); ++x)
        for (int z = 0; z < points.sizeZ(); ++z)
            for (int y = 0; y < points.sizeY(); ++y) {
                const std::uint8_t v = points.at(x, z, y);
                // A number the Result's grid did not use maps to kEmpty and would erase the voxel.
                if (v != VoxelGrid::kEmpty) points.set(x, z, y, r.remap[v]);
            }
}

} // namespace vb
