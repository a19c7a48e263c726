/*
 * Gives a renderer a material it may change alone, and copies or reports its settings. The mesh
 * and material are shared pointers, so copyTo() shares both with the target.
 */
#include "engine/render/MeshRenderer.hpp"

#include "engine/core/GameObject.hpp"

#include <nlohmann/json.hpp>

namespace vb {

Material* MeshRenderer::material() {
    // own_ remembers the copy made here. A different pointer means another material was assigned
    // since, so it is cloned before the caller can change it.
    if (!sharedMaterial || sharedMaterial.get() != own_) {
        sharedMaterial = sharedMaterial ? sharedMaterial->clone() : std::make_shared<Material>();
        own_ = sharedMaterial.get();
    }
    return sharedMaterial.get();
}

bool MeshRenderer::copyTo(GameObject& target) const {
    auto* r = target.addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterial = sharedMaterial;
    r->sortingOrder = sortingOrder;
    r->setEnabled(enabled());
    return true;
}

void MeshRenderer::inspect(nlohmann::json& out) const {
    if (sharedMaterial) {
        out["shader"] = sharedMaterial->shaderName();
        const glm::vec4 c = sharedMaterial->color();
        out["materialColor"] = {c.r, c.g, c.b, c.a};
    }
    out["vertices"] = mesh ? mesh->vertexCount() : 0;
}

} // namespace vb
