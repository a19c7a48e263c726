#pragma once
// ClickShowManager: the story's signals on the UI overlay. It pins tap hints
// (copies of a button template) over points of the 3D diorama and keeps them
// there every frame while the diorama turns and the camera zooms, and it owns
// the story's effects: the reveal burst of a mode, the two story-finished
// effects and the white cover that hides the change of scene at a finish.
//
//   ClickShowManager::Instance->SetState(anchor, [=] { story->tapHint(modeId); });
//   ClickShowManager::Instance->stopOneUpdate(anchor);      // that hint only
//   ClickShowManager::Instance->showSwitchBg(0.8f, [] { ...the cover is white... });
//
// The hint template is a button whose anchors sit at the overlay's lower left
// corner, so a hint's anchored position is its point's viewport position times
// the overlay's size in UI units (tipPosScaler). Hints are pooled: five copies
// are made at start, the pool grows when more are needed, and copies are
// hidden for reuse, never destroyed.
//
// Driver: `inspect` "ClickShowManager" (pool size, hints in use with their
// positions, the cover's alpha and visibility).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <vector>

namespace vb {

class GameObject;
class Image;
class Transform;

class ClickShowManager : public Component, public SingleInstance<ClickShowManager> {
public:
    static constexpr int kPoolSize = 5;
    static constexpr float kCoverHold = 0.5f; // white, between the two fades

    Ref<GameObject> tipImage;            // the tap-hint template (a button)
    Ref<GameObject> clickFinishModeEff;  // the reveal effect
    Ref<GameObject> storyFinishedEff;    // the story-finished particles
    std::vector<Ref<GameObject>> tipGOs; // the pool of hint copies
    glm::vec2 tipPosScaler{0.f};         // the screen in UI units
    std::vector<Ref<GameObject>> activeTipGos;     // hints in use, in placing order
    std::vector<Ref<Transform>> worldPosesOfTip;   // the point each hint follows
    Ref<GameObject> storyFinishedEff1;   // on at the start of the finish show
    Ref<Image> switchBg;                 // the white cover

    // Shows a hint over the point; tapping it runs onClick only.
    void SetState(Transform* point, std::function<void()> onClick);
    // Removes the hint that follows the point (nothing when none does).
    void stopOneUpdate(const Transform* point);
    // Removes every hint.
    void StopUpdate();
    // The first hint in use that is visible, or nullptr.
    GameObject* getFirstActiveTipImg() const;
    // The hint following the point, or nullptr.
    GameObject* tipOf(const Transform* point) const;

    void ShowClickModeEff(glm::vec3 position);
    void ShowStoryFinishedEff();
    void ShowStoryFinishedEff1();
    void StopShowEff1();
    // The cover fades in over interval s, calls onBgShowed, stays 0.5 s and
    // fades out over interval s, then hides.
    void showSwitchBg(float interval, std::function<void()> onBgShowed);

    // Puts every hint in use over its point now (done every frame).
    void placeTips();

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "ClickShowManager"; }

protected:
    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    GameObject* takeTip();
    void measureScreen();
    Sequence coverSeq_;
    bool pooled_ = false;
};

} // namespace vb
