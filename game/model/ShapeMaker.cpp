/*
 * Builds a model record with no progress from a finished grid, measuring the extent from the grid
 * itself so that Size and Points agree from the start.
 */
#include "game/model/ShapeMaker.hpp"

#include <cmath>
#include <memory>

namespace vb {

ShapeSize ShapeMaker::sizeOf(const VoxelGrid& points) {
    ShapeSize s;
    s.x = points.sizeX();
    s.y = points.sizeY();
    s.z = points.sizeZ();
    s.sqrMagnitude = static_cast<float>(s.x * s.x + s.y * s.y + s.z * s.z);
    s.magnitude = std::sqrt(s.sqrMagnitude);
    return s;
}

Shape ShapeMaker::make(std::string shapeID, std::string name, VoxelGrid points,
                       std::vector<RGBAColor> palette, const CameraData& camera) {
    Shape s;
    s.ShapeID = std::move(shapeID);
    // Measured before the next line moves the grid away, since a moved-from grid may no longer
    // report this extent.
    s.Size = sizeOf(points);
    s.Points = std::move(points);
    s.Palette = std::move(palette);
    s.Name = std::move(name);
    s.cameraData = std::make_shared<CameraData>(camera);
    return s;
}

} // namespace vb
