#pragma once
// ShapeController: tints the cubes of a group of cells with their own colours
// when the group's object becomes visible. Cells are not scene objects, so the
// group is the list of cells the component is given; whoever clears the cells'
// store also empties the list.
//
//   auto* group = obj->addComponent<ShapeController>();
//   group->cells = layerCells;
//   obj->setActive(true);              // every cube's material colour = its cell colour

#include "engine/core/Component.hpp"

#include <string>
#include <vector>

namespace vb {

class ShapeDescription;

class ShapeController : public Component {
public:
    // The group's materials, by name; set with the scene and read by nothing.
    std::vector<std::string> _mat;
    // How many cells the group had when it last became visible.
    int count = 0;
    // The cells of the group.
    std::vector<ShapeDescription*> cells;

    const char* typeName() const override { return "ShapeController"; }

protected:
    void onEnable() override;
};

} // namespace vb
