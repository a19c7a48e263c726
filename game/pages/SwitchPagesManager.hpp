#pragma once
// SwitchPagesManager: the white page transition. Every move between a page
// and the colouring scene happens behind it: the caller covers the screen and
// switches pages in the callback, and the page that has finished appearing
// takes the cover away.
//
//   SwitchPagesManager::Instance->Show([this] {      // runs once the screen is white
//       Hide();
//       PixelBuilderManager::Instance->GoToLevel(modeId, "normal");
//   });
//   ...the page that appeared: SwitchPagesManager::Instance->Hide();
//
// The cover is `bg`, a full-screen image: it fades in over 1/3 s (in-quad);
// Hide fades it out over 1/3 s (out-sine when it waits for a cover still
// fading in) after 0.5 s. `_animation` is an image shown over the cover while
// it comes and goes: it appears once the cover is full and flashes out
// while the cover still hides the page, so it never shows over a page. Hide without a cover (bg white at
// alpha 0) does nothing.
//
// Driver: `inspect` "SwitchPagesManager" (bg shown and alpha, fading in).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <nlohmann/json.hpp>

#include <functional>

namespace vb {

class GameObject;
class Image;

class SwitchPagesManager : public Component, public SingleInstance<SwitchPagesManager> {
public:
    static constexpr float kCoverSeconds = 1.f / 3.f;
    static constexpr float kUncoverDelay = 0.5f;

    Ref<Image> bg;           // the white cover
    Ref<Image> circle_bg;    // art of the cover; the logic does not use it
    Ref<Image> circle;
    Ref<GameObject> _animation; // carries an image shown over the cover
    // The running cover-in; inactive when none runs.
    Sequence doingSeq;

    // Covers the screen; onBgWhite (may be empty) runs once it is white.
    void Show(std::function<void()> onBgWhite);
    // Takes the cover away: after a cover-in that still runs has ended, or
    // at once (after 0.5 s) when the cover is up. No cover: nothing happens.
    void Hide();

    // The cover is fading in.
    bool isCovering() const { return doingSeq.isActive(); }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "SwitchPagesManager"; }

protected:
    void awake() override;

private:
    void fadeOut(bool waitedForCover);
    void flashAnimation();
};

} // namespace vb
