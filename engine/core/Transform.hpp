#pragma once
// Transform: position, rotation and scale of a GameObject relative to its parent.
//
// Conventions: left-handed, y up, z forward; angles in degrees. Euler angles
// (x, y, z) apply z first, then x, then y. Reading Euler angles gives values in
// [0, 360), whatever was written ((10, 400, -30) reads back as (10, 40, 330)).
//
//   t->setLocalPosition({0, 1, 0});
//   t->setLocalEulerAngles({30, 45, 0});
//   glm::vec3 p = t->position();            // world space
//   t->setParent(other, true);              // keeps the world position

#include "engine/core/Component.hpp"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string_view>

namespace vb {

enum class Space { Self, World };

class Transform : public Component {
public:
    Transform() = default;

    // --- Local (relative to the parent) ---
    // Virtual: a RectTransform derives its position from its anchors.
    // A transform of the same kind with the same local values, for a copy of
    // its object (no parent, no children).
    virtual std::unique_ptr<Transform> copy() const;

    virtual glm::vec3 localPosition() const { return localPosition_; }
    virtual void setLocalPosition(glm::vec3 p) { localPosition_ = p; }
    glm::quat localRotation() const { return localRotation_; }
    void setLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalScale(glm::vec3 s) { localScale_ = s; }
    glm::vec3 localEulerAngles() const { return toEuler(localRotation_); }
    void setLocalEulerAngles(glm::vec3 degrees) { localRotation_ = fromEuler(degrees); }

    // --- World ---
    glm::vec3 position() const;
    void setPosition(glm::vec3 p);
    glm::quat rotation() const;
    void setRotation(glm::quat q);
    glm::vec3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(glm::vec3 degrees) { setRotation(fromEuler(degrees)); }
    // The world scale, exact for parents without skew.
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 transformPoint(glm::vec3 p) const;
    glm::vec3 inverseTransformPoint(glm::vec3 p) const;
    // Rotation only.
    glm::vec3 transformDirection(glm::vec3 d) const { return rotation() * d; }
    glm::vec3 inverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }
    // Rotation and scale, no translation.
    glm::vec3 transformVector(glm::vec3 v) const;

    glm::vec3 forward() const { return transformDirection({0, 0, 1}); }
    glm::vec3 right() const { return transformDirection({1, 0, 0}); }
    glm::vec3 up() const { return transformDirection({0, 1, 0}); }

    void translate(glm::vec3 delta, Space space = Space::Self);
    // Rotates by Euler angles (z, x, y order), about local or world axes.
    void rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    // Turns forward toward a world point.
    void lookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});

    // --- Hierarchy (delegates to the GameObject tree) ---
    Transform* parent() const;
    // Moves this object under `parent` (nullptr: the scene root). With
    // worldPositionStays the world position, rotation and scale are kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    std::size_t childCount() const;
    Transform* child(std::size_t i) const;
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    // Euler (degrees, z-x-y) to rotation and back; toEuler reads in [0, 360).
    static glm::quat fromEuler(glm::vec3 degrees);
    static glm::vec3 toEuler(glm::quat q);
    // An angle brought into [0, 360).
    static float wrapAngle(float degrees);

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "Transform"; }

protected:
    glm::vec3 localPosition_{0.f};

private:
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
};

} // namespace vb
