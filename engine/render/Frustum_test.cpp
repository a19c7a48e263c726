#include "engine/render/Frustum.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace vb {
namespace {

// A camera at the origin looking along +z with a 90° view (at distance d it
// sees ±d across), near 1 and far 100, and unit boxes placed around it.
TEST(Frustum, BoxesWhollyOutsideOnePlaneAreLeftOutAndNothingElse) {
    const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(90.f), 1.f, 1.f, 100.f);
    const Frustum view = Frustum::of(proj);
    struct Case {
        const char* what;
        glm::vec3 lo;
        bool shows;
    } cases[] = {
        {"straight ahead", {-0.5f, -0.5f, 10}, true},
        {"ahead, touching the right edge", {9.5f, 0, 10}, true},
        {"just past the right edge", {11.5f, 0, 10}, false},
        {"past the left edge", {-13, 0, 10}, false},
        {"above", {0, 12, 10}, false},
        {"below", {0, -13, 10}, false},
        {"behind the camera", {0, 0, -5}, false},
        {"across the near plane", {-0.5f, -0.5f, 0.5f}, true},
        {"beyond the far plane", {0, 0, 101}, false},
        {"across the far plane", {0, 0, 99.5f}, true},
        {"at the top right corner, its near end inside", {10.2f, 10.2f, 10}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.mayShow(c.lo, c.lo + glm::vec3(1)), c.shows) << c.what;
    // A box holding the whole view shows.
    EXPECT_TRUE(view.mayShow(glm::vec3(-1000), glm::vec3(1000)));
}

} // namespace
} // namespace vb
