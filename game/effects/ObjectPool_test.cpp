/*
 * Runs pools through a test engine's frames to check where the copies land, what an unusable
 * set-up yields, how free copies are handed out, and how a second coin pool goes. Adding a pool
 * makes nothing yet: one frame runs its start and the next one fills it, so the tests run two
 * frames before they look at the list. The looping tests put one pool after another on the same
 * object, so each round destroys what it made and runs a frame before the next begins.
 */
#include "game/effects/ObjectPool.hpp"

#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/effects/PixelCoinPool.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// A pool on "holder/pool" with a hidden coin template and a custom parent.
class Pool : public ::testing::Test {
protected:
    // The template and the pool's object both sit under "holder", which is why Sibling copies are
    // expected there, while Child copies go one level deeper.
    Pool() {
        holder = rt.scene.createObject<RectTransform>("holder");
        custom = rt.scene.createObject<RectTransform>("custom");
        coin = rt.scene.createObject<RectTransform>("coin", holder);
        coin->addComponent<Image>()->color = {1.f, 0.8f, 0.2f, 1.f};
        coin->setActive(false);
        poolObj = rt.scene.createObject<RectTransform>("pool", holder);
    }
    // The fields are filled in before a frame runs, so start sees them. parentTransform is set for
    // every type, which lets the Root, Sibling and Child cases show that it is ignored unless the
    // type is Custom.
    ObjectPool* addPool(InitType type, int amount = 3, bool grow = true) {
        auto* p = poolObj->addComponent<ObjectPool>();
        p->pooledObject = coin;
        p->initType = type;
        p->pooledAmount = amount;
        p->willGrow = grow;
        p->parentTransform = custom->transform();
        return p;
    }
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    GameObject *holder = nullptr, *custom = nullptr, *coin = nullptr, *poolObj = nullptr;
};

TEST_F(Pool, MakesItsCopiesAFrameAfterStartWhereItsInitTypeSays) {
    struct Case {
        InitType type;
        const char* parent; // "" for the scene's top level
    };
    const Case cases[] = {{InitType::Root, ""}, {InitType::Sibling, "holder"}, {InitType::Child, "pool"},
                          {InitType::Custom, "custom"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ObjectPool* p = addPool(c.type);
        // This frame only starts the pool. The copies come a frame later, so an empty list and a
        // false inited are the right answers here.
        rt.runFrame(); // start
        EXPECT_FALSE(p->inited);
        EXPECT_TRUE(p->pooledObjectLst.empty());
        rt.runFrame();
        EXPECT_TRUE(p->inited);
        ASSERT_EQ(p->pooledObjectLst.size(), 3u);
        for (const Ref<GameObject>& o : p->pooledObjectLst) {
            ASSERT_TRUE(o);
            EXPECT_FALSE(o->activeSelf()) << "made hidden";
            EXPECT_EQ(o->name(), "coin");
            EXPECT_EQ(o->parent() ? o->parent()->name() : std::string(), c.parent);
            EXPECT_TRUE(o->getComponent<Image>()) << "a copy of the template";
        }
        // The copies are objects of their own, in three of the cases outside the pool's object, so
        // they are destroyed one by one along with the component.
        for (const Ref<GameObject>& o : p->pooledObjectLst) destroy(o.get());
        destroy(p);
        rt.runFrame();
    }
}

TEST_F(Pool, AnUnusableInitTypeMakesNothingAndSaysWhy) {
    struct Case {
        InitType type;
        bool withParent;
        const char* line;
    };
    // The cast is legal because an enum class has int beneath it, and 7 lies beyond the named
    // values 0 to 3. The parent is left set in that case, so only the type can be the cause of the
    // error.
    const Case cases[] = {{InitType::Custom, false, "missing parenttransform within custom init type !!!"},
                          {static_cast<InitType>(7), true, "whatttttttt !!!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Log::Capture log;
        ObjectPool* p = addPool(c.type);
        if (!c.withParent) p->parentTransform = nullptr;
        rt.runFrame();
        rt.runFrame();
        // inited tells that the filling has been gone through, not that copies exist.
        EXPECT_TRUE(p->inited);
        EXPECT_TRUE(p->pooledObjectLst.empty());
        // willGrow is true here, so this call tries to make a copy itself, fails in the same way
        // and returns null.
        EXPECT_EQ(p->GetPooledObject(), nullptr);
        EXPECT_TRUE(log.contains(LogLevel::Error, c.line));
        destroy(p);
        rt.runFrame();
    }
}

TEST_F(Pool, HandsOutFreeCopiesAndGrowsOnlyWhenAllowed) {
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        ObjectPool* p = addPool(InitType::Child, 2, grow);
        rt.runFrame();
        rt.runFrame();
        GameObject* a = p->GetPooledObject();
        ASSERT_TRUE(a);
        EXPECT_EQ(a, p->pooledObjectLst[0].get());
        EXPECT_EQ(p->GetPooledObject(), a) << "still free until it is shown";
        a->setActive(true);
        GameObject* b = p->GetPooledObject();
        ASSERT_TRUE(b);
        EXPECT_NE(b, a);
        b->setActive(true);
        // Both copies are shown now, so none is free. With grow a third one is made, hidden, and
        // the list goes from 2 to 3; without it the answer is null and the list stays at 2.
        GameObject* c = p->GetPooledObject();
        if (grow) {
            ASSERT_TRUE(c);
            EXPECT_FALSE(c->activeSelf());
            EXPECT_EQ(p->pooledObjectLst.size(), 3u);
        } else {
            EXPECT_EQ(c, nullptr);
            EXPECT_EQ(p->pooledObjectLst.size(), 2u);
        }
        a->setActive(false); // given back
        // When the pool has grown, c is free as well, but a stands earlier in the list and is
        // found first.
        EXPECT_EQ(p->GetPooledObject(), a);
        for (const Ref<GameObject>& o : p->pooledObjectLst) destroy(o.get());
        destroy(p);
        rt.runFrame();
    }
}

TEST_F(Pool, TheCoinPoolIsSingleAndASecondOneGoesAtStart) {
    GameObject* first = rt.scene.createObject<RectTransform>("coin pool");
    auto* pool = first->addComponent<PixelCoinPool>();
    pool->pooledObject = coin;
    pool->initType = InitType::Child;
    pool->pooledAmount = 4;
    GameObject* second = rt.scene.createObject<RectTransform>("another coin pool");
    second->addComponent<PixelCoinPool>()->pooledObject = coin;
    // A Ref turns null when its object is destroyed, so it can be tested at the end, where the raw
    // pointer could not.
    const Ref<GameObject> secondRef(second);
    EXPECT_FALSE(PixelCoinPool::Instance) << "claimed when they start, not before";
    rt.runFrame();
    rt.runFrame();
    EXPECT_EQ(PixelCoinPool::Instance.get(), pool);
    EXPECT_EQ(pool->pooledObjectLst.size(), 4u);
    EXPECT_FALSE(secondRef) << "the second pool destroyed itself";
}

} // namespace
} // namespace vb
