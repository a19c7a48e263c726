#pragma once
// ShapeMaker: puts a finished grid and palette into a fresh model record, the
// way a shipped model file holds it (no progress, the given start view).
//
//   Shape s = ShapeMaker::make("Home3", "Teapot", std::move(points), std::move(palette), camera);

#include "game/model/Shape.hpp"

#include <string>
#include <vector>

namespace vb {

class ShapeMaker {
public:
    // The record's Size is the grid's extent; cameraData is a copy of camera.
    static Shape make(std::string shapeID, std::string name, VoxelGrid points, std::vector<RGBAColor> palette,
                      const CameraData& camera);

    // The extent of points as a record stores it, with the length of (x, y, z)
    // in magnitude and its square in sqrMagnitude.
    static ShapeSize sizeOf(const VoxelGrid& points);
};

} // namespace vb
