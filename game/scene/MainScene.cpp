#include "game/scene/MainScene.hpp"

#include "game/services/OvixADManager.hpp"
#include "game/services/StatisticsController.hpp"

// Index:
//   --- Services ---   the single-instance services every page calls
//   --- Main scene --- the order the parts are built in

namespace vb {

namespace {

// --- Services ---

// First, so that everything built after it can log and ask for videos while
// it wakes.
void addServices(GameObject* services) {
    services->addComponent<StatisticsController>();
    services->addComponent<OvixADManager>();
}

} // namespace

// --- Main scene ---

GameObject* buildMainScene(Scene& scene) {
    GameObject* root = scene.createObject("services");
    addServices(root);
    // Pages, panels and the colouring scene are added here, each by a
    // builder of its own, under `root`.
    return root;
}

} // namespace vb
