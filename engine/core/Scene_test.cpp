/*
 * Runs small scenes by hand and checks what their objects go through, along with prefabs, single
 * instances and events. Most scene tests build a tree, step it with the frame phases or a flush,
 * and then look at what is left. Lifecycle tests give their components a shared journal of
 * strings, so that the exact order of calls can be compared. The journal is cleared between steps
 * to leave only the calls of the step being checked.
 */
#include "engine/core/Event.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SingleInstance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vb;

namespace {

// Writes every lifecycle call into a shared journal.
struct Probe : Component {
    explicit Probe(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
    // Not owned. It must outlive the scene, whose destructor still writes onDisable and onDestroy
    // here, so the tests declare the journal before the scene.
    std::vector<std::string>* journal;
    std::string name;
    void note(const char* what) { journal->push_back(name + "." + what); }
    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void onDisable() override { note("onDisable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void onDestroy() override { note("onDestroy"); }
};

// One frame without rendering. The flush comes last, so objects destroyed during the two passes
// still finish them.
void frame(Scene& s) {
    s.update();
    s.lateUpdate();
    s.flushDestroys();
}

TEST(Scene, LifecycleOrder) {
    std::vector<std::string> j;
    Scene scene;
    GameObject* root = scene.createObject("root");
    root->addComponent<Probe>(&j, "a");
    GameObject* child = scene.createObject("child", root);
    child->addComponent<Probe>(&j, "b");
    // Waking happens inside addComponent, before any frame has run.
    EXPECT_EQ(j, (std::vector<std::string>{"a.awake", "a.onEnable", "b.awake", "b.onEnable"}));

    j.clear();
    frame(scene);
    // start comes right before the component's own first update, not in a pass of its own, so
    // a.update precedes b.start. lateUpdate waits until all updates are done.
    EXPECT_EQ(j, (std::vector<std::string>{"a.start", "a.update", "b.start", "b.update", "a.lateUpdate",
                                           "b.lateUpdate"}));

    j.clear();
    // Only the root's own flag changes. The child keeps its flag but is inactive through its
    // parent.
    root->setActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    frame(scene);
    // Both calls come from setActive; the frame adds none, because the walk stops at the inactive
    // root.
    EXPECT_EQ(j, (std::vector<std::string>{"a.onDisable", "b.onDisable"}));

    j.clear();
    root->setActive(true);
    destroy(root);
    EXPECT_EQ(j, (std::vector<std::string>{"a.onEnable", "b.onEnable"}));
    j.clear();
    frame(scene); // still updated in the frame of its destruction
    // There is no second start, since started_ outlasts the time spent inactive. The flush then
    // disables the whole tree before it destroys any of it, so b.onDisable comes before
    // a.onDestroy.
    EXPECT_EQ(j, (std::vector<std::string>{"a.update", "b.update", "a.lateUpdate", "b.lateUpdate", "a.onDisable",
                                           "b.onDisable", "a.onDestroy", "b.onDestroy"}));
    EXPECT_TRUE(scene.roots().empty());
}

TEST(Scene, InactiveObjectAwakesOnFirstActivationAndAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> j;
    Scene scene;
    GameObject* o = scene.createObject("o");
    // Switched off before the component is added, which keeps even awake from running.
    o->setActive(false);
    o->addComponent<Probe>(&j, "p");
    frame(scene);
    EXPECT_TRUE(j.empty());
    o->setActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"p.awake", "p.onEnable"}));

    struct Spawner : Component {
        std::vector<std::string>* j;
        bool done = false;
        explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
        void update() override {
            // Adds a single probe, however many frames run, so the count of starts below can be
            // exactly one.
            if (done) return;
            done = true;
            gameObject()->addComponent<Probe>(j, "late");
        }
    };
    GameObject* s = scene.createObject("s");
    s->addComponent<Spawner>(&j);
    frame(scene); // spawner starts and adds "late" during update
    j.clear();
    frame(scene);
    // The journal was cleared after the spawning frame, so this start belongs to the frame that
    // followed.
    EXPECT_EQ(std::count(j.begin(), j.end(), "late.start"), 1);
    EXPECT_LT(std::find(j.begin(), j.end(), "late.start"), std::find(j.begin(), j.end(), "late.update"));
}

TEST(Scene, DeferredDestroyAndRefExpiry) {
    Scene scene;
    GameObject* parent = scene.createObject("parent");
    GameObject* child = scene.createObject("child", parent);
    struct Tag : Component {};
    // Kept as Refs because the objects are deleted later in the test: a Ref then reads empty,
    // where a raw pointer would dangle.
    Ref<Tag> tag = child->addComponent<Tag>();
    Ref<GameObject> childRef = child;

    // Only the parent is queued. The child and its tag go with it when the flush tears down the
    // subtree.
    destroy(parent);
    EXPECT_TRUE(tag) << "still there until the end of the frame";
    EXPECT_TRUE(parent->destroyPending());
    scene.update();
    EXPECT_TRUE(childRef);
    scene.flushDestroys();
    EXPECT_FALSE(tag);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(childRef == nullptr);
    // The cast picks an overload; a bare nullptr would fit both the GameObject and the Component
    // version.
    destroy(static_cast<GameObject*>(nullptr)); // harmless

    // Destroying a single component leaves the object.
    GameObject* o = scene.createObject("o");
    Ref<Tag> t2 = o->addComponent<Tag>();
    destroy(t2.get());
    // The object still exists until the flush, so the Ref gives the same pointer and the pending
    // flag ends the second call.
    destroy(t2.get()); // twice is harmless
    scene.flushDestroys();
    EXPECT_FALSE(t2);
    EXPECT_EQ(o->getComponent<Tag>(), nullptr);
    EXPECT_NE(o->transform(), nullptr);
}

TEST(Scene, FindByPathAndByName) {
    Scene scene;
    GameObject* canvas = scene.createObject("canvas");
    GameObject* panel = scene.createObject("play panel", canvas);
    GameObject* bg = scene.createObject("bg", panel);
    GameObject* icon = scene.createObject("mode icon", bg);
    // A path given to an object starts below it, while one given to the scene starts with the name
    // of a root.
    EXPECT_EQ(canvas->find("play panel/bg/mode icon"), icon);
    EXPECT_EQ(scene.find("canvas/play panel/bg"), bg);
    EXPECT_EQ(scene.find("canvas/nope"), nullptr);
    EXPECT_EQ(icon->path(), "canvas/play panel/bg/mode icon");
    bg->setActive(false);
    EXPECT_EQ(panel->find("bg/mode icon"), icon) << "inactive objects are found by path";
    // The icon's own flag is still on, but the search by name does not go below the inactive bg.
    EXPECT_EQ(scene.findActiveByName("mode icon"), nullptr);
    bg->setActive(true);
    EXPECT_EQ(scene.findActiveByName("mode icon"), icon);

    GameObject* other = scene.createObject("other", canvas);
    other->transform()->setSiblingIndex(0);
    // Moving a sibling changes the order of the parent's children, and child() follows that order.
    EXPECT_EQ(canvas->child(0), other);
    other->transform()->setAsLastSibling();
    EXPECT_EQ(canvas->child(1), other);
}

TEST(Scene, PrefabInstantiateMakesIndependentCopies) {
    Scene scene;
    const Prefab& card = Prefab::add("test card", [](Scene& s, GameObject* parent) {
        GameObject* root = s.createObject("card", parent);
        s.createObject("bg", root);
        return root;
    });
    // The same address, not just an equal prefab: add returns a reference to the entry that find
    // looks up.
    EXPECT_EQ(Prefab::find("test card"), &card);
    GameObject* grid = scene.createObject("grid");
    GameObject* a = instantiate(card, grid);
    GameObject* b = instantiate(card, grid);
    EXPECT_NE(a, b);
    EXPECT_EQ(grid->childCount(), 2u);
    EXPECT_NE(a->find("bg"), nullptr);
    // Each instantiate runs the build function again, so the two cards share no children.
    a->find("bg")->setActive(false);
    EXPECT_TRUE(b->find("bg")->activeSelf());
}

struct Manager : Component, SingleInstance<Manager> {
    void awake() override { claimInstance(this); }
    // The warning checked in the test below contains this name after the name of the object.
    const char* typeName() const override { return "Manager"; }
};

TEST(Scene, SingleInstanceDestroysTheSecond) {
    Scene scene;
    // In place before the second Manager wakes, so that its warning is caught.
    Log::Capture logs;
    GameObject* first = scene.createObject("first");
    first->addComponent<Manager>();
    GameObject* second = scene.createObject("second");
    second->addComponent<Manager>();
    EXPECT_EQ(Manager::Instance.get(), first->getComponent<Manager>());
    // The second object is only queued at this point; the flush below removes both objects, after
    // which Instance reads empty.
    EXPECT_TRUE(second->destroyPending());
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "second Manager"));
    destroy(first);
    scene.flushDestroys();
    EXPECT_FALSE(Manager::Instance);
}

TEST(Event, AddRemoveAndRemoveDuringInvoke) {
    Event<int> ev;
    std::vector<int> seen;
    int owner = 0;
    Event<int>::Handle h1 = ev.add([&](int v) { seen.push_back(v); });
    // Declared before the handler that captures it by reference. The handler reads it only when
    // invoked, after add has stored the real handle.
    Event<int>::Handle h2 = 0;
    h2 = ev.add([&](int v) {
        seen.push_back(v * 10);
        ev.remove(h2); // removes itself
        ev.add([&](int x) { seen.push_back(x * 100); }, &owner);
    });
    ev(1);
    // No 100 here: a handler added during a call is not run by that same call.
    EXPECT_EQ(seen, (std::vector<int>{1, 10}));
    ev(2);
    // The first handler gives 2 and the newly added one 2 * 100. The one that removed itself would
    // have given 20.
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2, 200}));
    // Drops the handler that was added with &owner, for which no handle was kept.
    ev.removeOwner(&owner);
    ev.remove(h1);
    EXPECT_TRUE(ev.empty());
    ev(3);
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
