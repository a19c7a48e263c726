#pragma once
// UIUtils: the coin fly, which pays an amount in steps as coin icons reach the
// coin counter, and the copy of a UI template that it (and ObjectPool) makes
// its objects with. Everything that pays coins uses the coin fly.
//
//   UIUtils::FlyDiamond(flyCoin, UIUtils::coinCounter(), canvas, 10, coins,
//       [](int step) { PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + step); },
//       [] { ...every coin has arrived... });
//
// One flight of n icons, all times from the call: the icons appear scattered
// around the middle of the canvas (x in [-200, 200], y in [-50, 50], at random
// angles), fade in one after the other from 0.5 s (0.5 s each, 0.05 s apart),
// turn half a turn over 2 s, bob down, up and down by 100 units (0.5 s each,
// the third and later icons 0.05 s after the one before), and then glide to
// the counter in 0.7 s. Each arrival pays amount / n (whole coins) through the
// step callback; the last one pays what is left, so the sum is exact: 10
// icons paying 25 pay 2 nine times and then 7.
//
// The icons are copies of the template (instantiate(original, parent) of engine/core/Prefab), hang under the
// counter's parent with the counter's anchors, and are destroyed on arrival.
// A template that is not a UI object logs an error and completes at once
// without paying (a programming fault). With no counter to fly to, or no
// icon to fly, the whole amount is paid at once.

#include "engine/core/Object.hpp"

#include <functional>
#include <memory>

namespace vb {

class Canvas;
class GameObject;
class RectTransform;

class UIUtils {
public:
    UIUtils() = delete;

    // --- Coin fly timing (seconds, reference units, degrees) ---
    static constexpr float kSpreadX = 200.f, kSpreadY = 50.f; // where the icons appear, around the middle
    static constexpr float kFadeDelay = 0.5f, kFadeTime = 0.5f, kStagger = 0.05f;
    static constexpr float kSpin = 180.f, kSpinTime = 2.f;
    static constexpr float kBob = 100.f, kBobTime = 0.5f;
    static constexpr int kBobPasses = 3; // down, up, down
    static constexpr float kFlyTime = 0.7f;

    // One call's state, shared by its icons while they fly.
    struct Flight {
        Ref<RectTransform> target;
        int instanceCnt = 0;     // icons
        int propertyAddCnt = 0;  // the amount paid in all
        int propertyPerStep = 0; // paid by each icon but the last
        int propertyAdded = 0;   // paid so far
        int completeCnt = 0;     // icons arrived
        std::function<void(int)> stepCallback;
        std::function<void()> completeCallback;
        bool done() const { return completeCnt >= instanceCnt; }
    };

    // Flies instanceCnt copies of diamondPrefab (a hidden UI template) from the
    // middle of `canvas` to `target` and pays propertyAddCnt through
    // stepCallback, then calls completeCallback. Either callback may be empty.
    // The answer follows the flight (tests and the driver read it).
    static std::shared_ptr<const Flight> FlyDiamond(GameObject* diamondPrefab, RectTransform* target, Canvas* canvas,
                                                    int instanceCnt, int propertyAddCnt,
                                                    std::function<void(int)> stepCallback,
                                                    std::function<void()> completeCallback);

    // The coin counter shown now (the object "coin" with its
    // QuilletCoinController), or null. Other objects may be called "coin" too.
    static RectTransform* coinCounter();
};

} // namespace vb
