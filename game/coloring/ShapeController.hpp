#pragma once
// ShapeController: tints the cubes of a group of cells with their own colours
// when the group's object becomes visible. Cells are not scene objects, so the
// group is the list of cells the component is given; whoever clears the cells'
// store also empties the list.
//
//   auto* group = obj->addComponent<ShapeController>();
//   group->cells = layerCells;
//   obj->setActive(true);              // every cube's material colour = its cell colour
//   glm::vec4 c = group->cubeTint(layerCells[0]);

#include "engine/core/Component.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace vb {

class ShapeController : public Component {
public:
    // The group's materials, by name; set with the scene and read by nothing.
    std::vector<std::string> _mat;
    // How many cells the group had when it last became visible.
    int count = 0;
    // The cells of the group.
    std::vector<ShapeDescription> cells;

    // The material colour of a cell's cube: its cell colour once the group
    // has been shown with the cell in it, white before (and for other cells).
    glm::vec4 cubeTint(const ShapeDescription& cell) const;

    const char* typeName() const override { return "ShapeController"; }

protected:
    void onEnable() override;

private:
    std::vector<ShapeDescription> tinted_;
};

} // namespace vb
