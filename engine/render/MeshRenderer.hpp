#pragma once
// MeshRenderer: draws a mesh with a material at its object's world matrix,
// while the object is active in the hierarchy and its layer is in the
// renderer's culling mask.
//
//   auto* r = obj->addComponent<MeshRenderer>();
//   r->mesh = Mesh::makeCube();
//   r->sharedMaterial = cubeMaterial;               // shared with other renderers
//   r->material()->setFloat("_WhiteScale", 0.15f);  // now this renderer's own copy

#include "engine/core/Component.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Mesh.hpp"

#include <memory>

namespace vb {

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    // Among transparent renderers at the same distance, higher draws later.
    int sortingOrder = 0;

    // This renderer's own material: the shared one is copied on first use (a
    // plain Unlit one is made when there is none), so changes stay here.
    Material* material();

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "MeshRenderer"; }
    // The copy shares the mesh and the material (its own copy is made on its
    // first material() call, as for any renderer).
    bool copyTo(GameObject& target) const override;

private:
    const Material* own_ = nullptr;
};

} // namespace vb
