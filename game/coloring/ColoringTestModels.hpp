#pragma once
// ColoringTestModels: small model records for the colouring tests, built in
// code: a box of voxels with a palette of mid-bright colours, or rows of
// voxels, one row per layer.
//
//   Shape s = ColoringTestModels::layers({{0, 1}, {}, {1}});   // three layers, the middle one empty
//
// Test code only: nothing in the game includes it.

#include "game/model/Shape.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vb {

struct ColoringTestModels {
    struct Voxel {
        int x, y, z, number;
    };

    // A model of the given extent holding these voxels, with `colours`
    // distinct palette entries (mid-bright, so no pin is dark).
    static Shape model(int sx, int sy, int sz, const std::vector<Voxel>& voxels, int colours) {
        Shape s;
        s.Name = "test model";
        s.Points = VoxelGrid(sx, sz, sy);
        for (const Voxel& v : voxels) s.Points.set(v.x, v.z, v.y, static_cast<std::uint8_t>(v.number));
        s.Size = {sx, sy, sz, 0, 0};
        for (int i = 0; i < colours; ++i)
            s.Palette.push_back({static_cast<float>(120 + 2 * i), 160.f, static_cast<float>(200 - 3 * i), 255.f});
        s.cameraData->distance = 120;
        return s;
    }
    // One row of voxels along x per layer: layers[y] lists the numbers of
    // the voxels (x = 0, 1, ...) of layer y; an empty list is an empty layer.
    static Shape layers(const std::vector<std::vector<int>>& numbers, int colours = 0) {
        std::vector<Voxel> voxels;
        int width = 1, top = 0;
        for (std::size_t y = 0; y < numbers.size(); ++y)
            for (std::size_t x = 0; x < numbers[y].size(); ++x) {
                voxels.push_back({static_cast<int>(x), static_cast<int>(y), 0, numbers[y][x]});
                width = std::max(width, static_cast<int>(x) + 1);
                top = std::max(top, numbers[y][x] + 1);
            }
        return model(width, static_cast<int>(numbers.size()), 1, voxels, std::max(colours, top));
    }
};

} // namespace vb
