#pragma once
// Prefab: a named template that builds a hierarchy; instantiate() makes a copy.
//
//   static const Prefab& cardPrefab = Prefab::add("topic card", [](Scene& s, GameObject* parent) {
//       GameObject* card = s.createObject<RectTransform>("card", parent);
//       ...
//       return card;
//   });
//   GameObject* card = instantiate(cardPrefab, grid);

#include "engine/core/GameObject.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace vb {

class Scene;

class Prefab {
public:
    using Build = std::function<GameObject*(Scene& scene, GameObject* parent)>;

    Prefab(std::string name, Build build) : name_(std::move(name)), build_(std::move(build)) {}
    const std::string& name() const { return name_; }
    GameObject* build(Scene& scene, GameObject* parent) const { return build_(scene, parent); }

    // Registers a prefab under its name for the whole run (a later add with the
    // same name replaces it); the reference stays valid.
    static const Prefab& add(std::string name, Build build);
    static const Prefab* find(std::string_view name);

private:
    std::string name_;
    Build build_;
};

// A fresh copy of the prefab under `parent` (nullptr: a root of the current scene).
GameObject* instantiate(const Prefab& prefab, GameObject* parent = nullptr);

// A copy of an object already in the scene, with its children, under
// `parent` (the top level when null): its transform's local values and every
// component that can copy itself (Component::copyTo); any other component is
// left out with a warning. The copy is built hidden and then takes the
// original's active flag, so its components wake with everything in place.
GameObject* instantiate(const GameObject& original, GameObject* parent);

} // namespace vb
