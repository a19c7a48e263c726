#pragma once
// Raw pointer input as the platform delivers it, before gesture recognition.
// Positions are screen pixels with the origin at the bottom left, y up.

#include <glm/vec2.hpp>

namespace vb {

struct PointerEvent {
    enum class Phase { Down, Move, Up };
    Phase phase;
    int id;          // finger id; the mouse's left button is 0
    glm::vec2 pos;
};

struct WheelEvent {
    glm::vec2 pos;
    float delta;     // steps; positive away from the user
};

} // namespace vb
