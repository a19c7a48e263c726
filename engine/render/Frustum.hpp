#pragma once
// Frustum: the six planes of a view-projection matrix, for leaving out of a
// draw whatever lies wholly outside the view.
//
//   const Frustum view = Frustum::of(ctx.viewProjection * model);
//   if (!view.mayShow(lo, hi)) continue;   // the box (in model space) is off screen
//
// The test is conservative: a box is reported visible unless it lies wholly
// on the outer side of one plane, so a box near a corner of the view may be
// drawn for nothing, but nothing that shows is ever left out. Works in the
// space the matrix takes to clip space (a model's own space for an MVP).

#include <glm/glm.hpp>

#include <array>

namespace vb {

struct Frustum {
    // a·x + b·y + c·z + d ≥ 0 inside, for left, right, bottom, top, near, far.
    std::array<glm::vec4, 6> planes{};

    static Frustum of(const glm::mat4& m) {
        // Rows of the matrix: clip = M · p; inside is −w ≤ x, y, z ≤ w.
        const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
        const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
        const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
        const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
        return {{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2}};
    }

    // False only when the box [lo, hi] lies wholly outside one plane.
    bool mayShow(glm::vec3 lo, glm::vec3 hi) const {
        for (const glm::vec4& p : planes) {
            // The corner farthest along the plane's normal.
            const glm::vec3 far{p.x >= 0.f ? hi.x : lo.x, p.y >= 0.f ? hi.y : lo.y, p.z >= 0.f ? hi.z : lo.z};
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.f) return false;
        }
        return true;
    }
};

} // namespace vb
