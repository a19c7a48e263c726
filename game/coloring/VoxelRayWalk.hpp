#pragma once
// VoxelRayWalk: which cell of the model a ray meets first — how a touch finds
// the tile under the finger. Cells are not scene objects, so instead of
// colliders the ray walks the model's voxel grid cell by cell (a 3-D DDA) in
// the rig's local space and stops at the first built cell it meets.
//
//   walk.sync(game.cells, game.currfilledLayers);     // before casting: cheap when nothing changed
//   Ray r = Camera::main()->screenPointToRay(touch);
//   if (auto hit = walk.cast(r, *game.shapes, 10000.f)) hit->cell.number() ...;
//
// What a cell is to the ray. A coloured cube fills its whole voxel: under
// `shapes` the box from pos − (0.5, 0, 0.5) to pos + (0.5, 1, 0.5), whatever
// its grow animation shows. A tile is the flat unit square at pos, on the
// bottom face of its voxel, hit from either side; a ray that only crosses the
// empty space above a tile passes over it, so a slanted ray finds the tile it
// visibly lands on and not its neighbour. Hidden cells are not met. The rig's
// whole transform (rotateFlage → shapeParentTrans → shapes) is respected
// through `shapes`' world matrix; distances are along the world ray.
//
// The cubes come from the store's grid of coloured cubes; the tiles are
// indexed here, one flat slab per built layer that still has tiles.

#include "engine/render/Camera.hpp"
#include "game/coloring/ShapeDescription.hpp"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vb {

class CellStore;
class Transform;

class VoxelRayWalk {
public:
    using Layers = std::vector<std::vector<ShapeDescription>>;

    struct Hit {
        ShapeDescription cell;
        glm::ivec3 grid{0};   // x, layer y, z
        float distance = 0.f; // along the ray
    };

    // Brings the tile index in step with the built layers (indexed by layer,
    // as the controller keeps them). New layers are indexed, layers whose
    // tiles are all coloured are dropped, a cleared store starts over.
    void sync(const CellStore& cells, const Layers& layers);

    // The first cell the world ray meets within maxDistance; `shapes` is the
    // cells' parent. Nothing before sync().
    std::optional<Hit> cast(const Ray& ray, const Transform& shapes, float maxDistance) const;
    // The same for a ray in `shapes`' local space; t runs along `direction`
    // as given (not normalised).
    std::optional<Hit> castLocal(glm::vec3 origin, glm::vec3 direction, float maxT) const;

    // The tile indexed at a grid position, or no cell.
    ShapeDescription tileAt(glm::ivec3 grid) const;
    std::size_t indexedTileLayers() const { return slabs_.size(); }

private:
    struct Slab {
        int layer = 0;
        std::vector<std::uint32_t> cells; // store index by [x * size.z + z], PaintedShape::kEmpty for none
    };
    // The built cell the ray meets inside voxel v between tEnter and tExit.
    std::optional<float> meet(glm::ivec3 v, glm::vec3 o, glm::vec3 d, float tEnter, float tExit,
                              ShapeDescription& cell) const;

    const CellStore* store_ = nullptr;
    std::uint32_t generation_ = 0;
    std::size_t indexedLayers_ = 0;
    glm::ivec3 size_{0};
    std::vector<Slab> slabs_;
};

} // namespace vb
