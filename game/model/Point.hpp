#pragma once
// Point: one voxel of the model in the colouring scene, made by the set-up
// from the record and never stored.

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace vb {

struct Point {
    glm::vec3 pos{0.f};                  // x, layer y, z: whole numbers
    glm::vec4 color{0.f};                // display colour: the palette entry divided by 255
    int number = 0;                      // the palette number (0-based)
    std::vector<glm::vec4> vertexColors; // left empty by the set-up; the cell fills its own copy
};

} // namespace vb
