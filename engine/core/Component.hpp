#pragma once
// Component: behaviour attached to a GameObject.
//
// Lifecycle, in this fixed order:
//   awake      once, when the component is added to an object that is active in
//              the hierarchy, or else when its object first becomes active.
//   onEnable   right after awake, and whenever the component is enabled while its
//              object is active in the hierarchy, or its object becomes active.
//   start      once, in the update phase of the next frame, just before the
//              component's first update.
//   update     every frame, after input and gestures, in hierarchy order
//              (depth first; roots, children and components in creation order).
//   lateUpdate every frame after routines and tweens, in the same order.
//   onDisable  when the component is disabled or its object leaves the active
//              hierarchy, and before onDestroy.
//   onDestroy  at the end of the frame in which destroy() was asked for, if
//              awake ran.
// Only enabled components on objects active in the hierarchy get start, update
// and lateUpdate.

#include "engine/core/Object.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace vb {

class GameObject;
class Transform;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Adds this component's own fields to the automation driver's `object`
    // answer (texts, image fill, colours...).
    virtual void inspect(nlohmann::json& out) const;
    // A short type name for logs and the driver.
    virtual const char* typeName() const { return "Component"; }
    // Adds a copy of this component, with its own settings (not its event
    // handlers or running state), to `target`; false for a kind that cannot be
    // copied. instantiate(original, parent) copies objects with it.
    virtual bool copyTo(GameObject& target) const;

protected:
    Component() = default;
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // onEnable ran and onDisable has not yet
    bool destroyPending_ = false;
    bool destroyCalled_ = false;
    unsigned long long addedFrame_ = 0;
};

} // namespace vb
