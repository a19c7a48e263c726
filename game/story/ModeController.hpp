#pragma once
// ModeController: one mode of a story diorama, the group of meshes of one
// colouring model. The object's name is the mode number (mode id + 1); its
// first child is its anchor (where its tap hint, camera focus and reveal
// effect go); every descendant with a mesh is one of its parts.
//
//   ModeController* m = ...;          // on the object "7": mode id 6
//   if (m->isFinished() && !m->clickedShow()) m->Show();   // grow it in
//
// Stored (integers): modeID + "_status" (finished: non-zero; shown only when
// exactly 1) and modeID + "_clickedShow" (revealed: exactly 1).
//
// Whenever the object becomes active it stays visible only when the mode is
// finished (status exactly 1) and revealed; otherwise it hides itself again.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace vb {

class GameObject;
class Transform;

class ModeController : public Component {
public:
    static constexpr float kGrowSeconds = 0.7f;

    // The object name read as a decimal number, minus 1; -1 (with an error
    // logged) for a name that is not a number.
    int modeID() const;
    // "_status" is non-zero. Setting writes 1 or 0.
    bool isFinished() const;
    void isFinished(bool on);
    // "_clickedShow" is exactly 1. Setting writes 1 or 0.
    bool clickedShow() const;
    void clickedShow(bool on);
    // The model's cell count, and the cells coloured so far (all of them
    // once the mode is finished).
    int cubesCount() const;
    int FinishedCubesCount() const;

    // The anchor: the first child (nullptr, with an error, when there is none).
    GameObject* anchor() const;
    // Reveals the mode with the grow animation: every part rises from half its
    // height below its rest place and stretches up (0.7 s, out-elastic), and
    // the reveal effect plays at the anchor.
    void Show();

    // The parts: every descendant with a mesh, depth first in child order.
    std::vector<Transform*> parts() const;
    // Where a part rests: its local position when the mode woke.
    glm::vec3 restPosition(const Transform* part) const;

    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "ModeController"; }

protected:
    void awake() override;
    void onEnable() override;

private:
    std::string key(const char* suffix) const;
    void remember();
    std::vector<std::pair<const Transform*, glm::vec3>> rest_;
};

} // namespace vb
