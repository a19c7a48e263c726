#pragma once
// SaveFailureNotice: tells the player that progress is not being saved. It
// listens to the key-value store's failed writes; at the first failure of a
// run of them it shows a notice over everything for kShownSeconds:
// "Your progress could not be saved: the disk is full" when the disk is full,
// "Your progress could not be saved" for any other error. The failures after
// it show nothing more; a write that goes through ends the run, and the next
// failure shows the notice again. It catches no touches.
//
//   addWired<SaveFailureNotice>(root, true, [&](SaveFailureNotice& n) {
//       n.noticeGo = box;
//       n.noticeText = line;
//   });
//
// Driver: `inspect` "SaveFailureNotice" (shown, text, shows so far).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <nlohmann/json.hpp>

namespace vb {

class GameObject;
class Text;

class SaveFailureNotice : public Component, public SingleInstance<SaveFailureNotice> {
public:
    static constexpr const char* kDiskFull = "Your progress could not be saved: the disk is full";
    static constexpr const char* kNotSaved = "Your progress could not be saved";
    static constexpr float kShownSeconds = 4.f;

    Ref<GameObject> noticeGo; // hidden when idle
    Ref<Text> noticeText;

    // Shows the notice (again from the start when it is showing).
    void Show(bool diskFull);

    int shows() const { return shows_; }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "SaveFailureNotice"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    Sequence seq_;
    int shows_ = 0;
};

} // namespace vb
