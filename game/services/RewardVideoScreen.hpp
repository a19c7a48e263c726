#pragma once
// RewardVideoScreen: what the player sees while a reward video plays — the
// game's own short clip over the whole screen: a coin turning and bouncing
// under a sparkle of stars, a line saying what the video earns, the seconds
// left and a bar that fills, and a close button that ends it early without
// the reward. It follows OvixADManager: shown exactly while a video shows.
//
//   reward video                  RewardVideoScreen (full screen, hidden)
//     backdrop, coin, stars/<n>, title, countdown, bar/fill, close btn
//
// Driver: `inspect` "RewardVideoScreen" (shown, countdown text, bar).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace vb {

class GameObject;
class Image;
class Text;

class RewardVideoScreen : public Component {
public:
    Ref<GameObject> clip;       // the full-screen clip (hidden while no video shows)
    Ref<GameObject> coin;       // turns and bounces
    std::vector<Ref<GameObject>> stars; // twinkle around the coin
    Ref<Text> countdown;        // "Reward in 3"
    Ref<Image> bar;             // fills over the video's length

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "RewardVideoScreen"; }

protected:
    void awake() override;
    void lateUpdate() override;

private:
    float length_ = 0.f; // seconds of the video that shows, read when it starts
    double startedAt_ = 0.0;
};

} // namespace vb
