#pragma once
// Scene: owns the tree of GameObjects and runs their lifecycle.
//
//   Scene scene;
//   GameObject* root = scene.createObject("canvas");
//   GameObject* rect = scene.createObject<RectTransform>("panel", root);
//   scene.update(); scene.lateUpdate(); scene.flushDestroys();   // one frame
//
// Destruction is deferred: destroy() marks the object and the frame loop
// removes it in flushDestroys(), after rendering and end-of-frame routines.

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The running engine's scene, or null when no engine runs.
    static Scene* current();

    // A new, active object under `parent` (nullptr: a root), with a Transform of
    // type T (Transform, or RectTransform for UI).
    template <class T = Transform> GameObject* createObject(std::string name, GameObject* parent = nullptr) {
        static_assert(std::is_base_of_v<Transform, T>, "an object's transform derives from vb::Transform");
        return create(std::move(name), parent, std::make_unique<T>());
    }

    // Marks an object (with its children) or a component for removal at the
    // end of the frame. Destroying twice is harmless.
    void destroy(GameObject* obj);
    void destroy(Component* c);
    // Removes at once an object that is not active in the hierarchy and whose
    // components never woke (a tree being built that is given up): none of
    // their callbacks run, and nothing of it is left for the end of the frame.
    void discard(GameObject* obj);

    // A root's subtree by path: find("canvas/play panel/bg"). Inactive objects are found too.
    GameObject* find(std::string_view path) const;
    // The first object active in the hierarchy with this name, depth first.
    GameObject* findActiveByName(std::string_view name) const;
    // Every root, held back or not; the frame phases, the renderers and
    // findActiveByName pass over held-back roots (isLive).
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // --- Building behind a loading screen ---
    // While holding, every new root is held back: its objects wake as they
    // are made (awake, onEnable), are found by find(), but get no start,
    // update or lateUpdate, are not drawn and take no touches until
    // releaseHeld(). A scene built over several frames stays out of the
    // running one until it is complete, as a scene loaded in the background
    // with its activation held.
    void holdNewRoots(bool on) { holding_ = on; }
    bool holdingNewRoots() const { return holding_; }
    // Lets every held-back root in: they start on the next update.
    void releaseHeld();
    // A root that takes part in the frame (not held back).
    static bool isLive(const GameObject& root) { return !root.heldBack_; }

    // --- Frame phases (called by the frame loop) ---
    void update();
    void lateUpdate();
    // Runs onDisable/onDestroy of everything destroyed this frame and deletes it.
    void flushDestroys();
    // Destroys every object now (scene teardown).
    void clear();

    unsigned long long updatePass() const { return updatePass_; }

private:
    friend class GameObject;
    friend GameObject* instantiate(const GameObject& original, GameObject* parent);
    GameObject* create(std::string name, GameObject* parent, std::unique_ptr<Transform> t);
    void collect(std::vector<Component*>& out) const;
    void teardown(GameObject* obj);
    void destroyComponentNow(Component* c);

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<std::weak_ptr<const void>> pendingTokens_;
    std::vector<Object*> pending_;
    unsigned long long updatePass_ = 0;
    bool holding_ = false;
};

// Destroys at the end of the frame, through the object's own scene.
void destroy(GameObject* obj);
void destroy(Component* c);

} // namespace vb
