#pragma once
// The main scene: every page, panel and template of the game lives in one
// scene tree, built once at start-up. Its object names are part of the scene
// contract (pages and the driver find objects by path).
//
//   Runtime rt({.simulated = true});
//   buildMainScene(rt.scene);
//   OvixADManager::Instance->IsRewardReady("reward", "tessmora");
//
// Settings, Paths and the key-value store must be set up first: the services
// read them when they wake.

#include "engine/core/Scene.hpp"

namespace vb {

// Builds the main scene into `scene` and returns its root, "services", which
// holds the single-instance services (OvixADManager, StatisticsController).
GameObject* buildMainScene(Scene& scene);

} // namespace vb
