/*
 * Keeps only local values and works out world values on demand by walking up the parent chain, so
 * a moved parent needs no update pass over its children. World setters go the other way: they
 * bring the wanted value into the parent's space and store the local result. The parent is looked
 * up in the GameObject tree on each call rather than cached here. Positions pass through the
 * virtual localPosition and setLocalPosition, so a subclass that derives its position still fits
 * in.
 */
#include "engine/core/Transform.hpp"

#include "engine/core/GameObject.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <cmath>

namespace vb {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.f;
}

// fmod keeps the sign of its input: -30 stays -30 and needs the added turn to give 330, while 400
// gives 40 at once.
float Transform::wrapAngle(float degrees) {
    float a = std::fmod(degrees, 360.f);
    if (a < 0.f) a += 360.f;
    if (a >= 360.f) a = 0.f; // fmod of a tiny negative can round up to 360
    return a;
}

glm::quat Transform::fromEuler(glm::vec3 d) {
    const glm::quat qx = glm::angleAxis(d.x * kDeg, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(d.y * kDeg, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(d.z * kDeg, glm::vec3(0, 0, 1));
    return qy * qx * qz; // z first, then x, then y
}

// Makes a plain Transform, so a subclass must override this or its copy loses the subclass's type
// and fields.
std::unique_ptr<Transform> Transform::copy() const {
    auto t = std::make_unique<Transform>();
    t->localPosition_ = localPosition_;
    t->localRotation_ = localRotation_;
    t->localScale_ = localScale_;
    return t;
}

glm::vec3 Transform::toEuler(glm::quat q) {
    // R = Ry * Rx * Rz. With m(r, c) the element at row r, column c:
    //   m(1,2) = -sin x,  m(0,2) = sin y cos x,  m(2,2) = cos y cos x,
    //   m(1,0) = cos x sin z,  m(1,1) = cos x cos z.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int r, int c) { return m[c][r]; }; // glm is column-major
    // Rounding can push the element just past 1, where asin would return NaN.
    const float sx = glm::clamp(-at(1, 2), -1.f, 1.f);
    float x = std::asin(sx);
    float y = 0.f;
    float z = 0.f;
    // Near x = 90 or -90 cos x nears zero, and the atan2 calls here would work on noise. In the
    // other branch (90, 30, 20) reads back as (90, 10, 0), which is the same rotation.
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: only y - sx*z is defined; put it all in y.
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    return {wrapAngle(x / kDeg), wrapAngle(y / kDeg), wrapAngle(z / kDeg)};
}

// Builds translation * rotation * scale, so a point is scaled first, then turned, then moved.
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition());
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorldMatrix() const {
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transformPoint(localPosition()) : localPosition();
}

// Under a parent at (10, 0, 0), turned 90 about y and scaled by 2, the world point (10, 4, 0) is
// stored as (0, 2, 0).
void Transform::setPosition(glm::vec3 world) {
    const Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

glm::quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

// Solves parent * local = q for the local part. Normalizing keeps rounding errors from building up
// over repeated turns.
void Transform::setRotation(glm::quat q) {
    const Transform* p = parent();
    localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * q : q);
}

glm::vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::transformPoint(glm::vec3 p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}

glm::vec3 Transform::inverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}

glm::vec3 Transform::transformVector(glm::vec3 v) const {
    // w = 0 cancels the translation column.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.f));
}

void Transform::translate(glm::vec3 delta, Space space) {
    // The delta is turned but not scaled, so one unit forward is one world unit even under a
    // scaled parent.
    if (space == Space::Self) delta = transformDirection(delta);
    setPosition(position() + delta);
}

void Transform::rotate(glm::vec3 eulerDegrees, Space space) {
    const glm::quat r = fromEuler(eulerDegrees);
    // A factor on the right turns about the object's own axes, one on the left about the world
    // axes.
    if (space == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    const glm::quat r = glm::angleAxis(degrees * kDeg, glm::normalize(axis));
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    const glm::vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(dir);
    glm::vec3 r = glm::cross(worldUp, f); // left-handed: right = up x forward
    // Looking straight along worldUp makes the cross product zero; the z axis then replaces it, so
    // that r can be normalized.
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    // The columns are where x, y and z end up, so +z lands on f.
    setRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    // World values depend on the parent chain, so they must be read before the parent changes.
    const glm::vec3 pos = position();
    const glm::quat rot = rotation();
    const glm::vec3 scale = lossyScale();
    gameObject()->setParent(parent ? parent->gameObject() : nullptr);
    if (!worldPositionStays) return;
    setPosition(pos);
    setRotation(rot);
    const Transform* p = this->parent();
    const glm::vec3 ps = p ? p->lossyScale() : glm::vec3(1.f);
    auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    // World scale 1 under a parent of scale 0.5 is stored as 2. A parent scale near zero can't be
    // divided by, so the world value is stored as it is.
    localScale_ = {safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)};
}

std::size_t Transform::childCount() const { return gameObject()->childCount(); }

Transform* Transform::child(std::size_t i) const {
    GameObject* c = gameObject()->child(i);
    return c ? c->transform() : nullptr;
}

Transform* Transform::find(std::string_view path) const {
    GameObject* o = gameObject()->find(path);
    return o ? o->transform() : nullptr;
}

int Transform::siblingIndex() const { return gameObject()->siblingIndex(); }
void Transform::setSiblingIndex(int index) { gameObject()->setSiblingIndex(index); }
void Transform::setAsLastSibling() { gameObject()->setSiblingIndex(-1); }

void Transform::inspect(nlohmann::json& out) const {
    const glm::vec3 p = position();
    const glm::vec3 lp = localPosition();
    const glm::vec3 e = localEulerAngles();
    const glm::vec3 s = localScale_;
    out["position"] = {p.x, p.y, p.z};
    out["localPosition"] = {lp.x, lp.y, lp.z};
    out["localEulerAngles"] = {e.x, e.y, e.z};
    out["localScale"] = {s.x, s.y, s.z};
}

} // namespace vb
