#pragma once
// RGBAColor: one palette colour of a model record, each channel on a 0..255
// scale as the model files carry it. Turned into a display colour by dividing
// every channel by 255 (toDisplay).

#include <glm/vec4.hpp>

namespace vb {

struct RGBAColor {
    float r = 0, g = 0, b = 0, a = 0;

    // The colour as the renderer takes it: every channel divided by 255.
    glm::vec4 toDisplay() const { return glm::vec4(r, g, b, a) / 255.f; }

    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

} // namespace vb
