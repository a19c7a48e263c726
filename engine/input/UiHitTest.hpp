#pragma once
// UiHitTest: what the gesture layer asks of the UI above it — whether a press
// at a screen point lands on the UI, which then keeps that touch for itself.
// The UI's event system installs itself while it lives; with none installed,
// no press lands on the UI.
//
//   class EventSystem : public Component, public UiHitTest { ... };   // engine/ui
//   if (UiHitTest::landsOnUi(e.pos)) f.ui = true;                    // gestures

#include <glm/vec2.hpp>

namespace vb {

class UiHitTest {
public:
    virtual ~UiHitTest() { uninstall(this); }
    // Whether a press at this screen point (pixels, origin bottom left) would
    // land on the UI now.
    virtual bool pressLandsOnUi(glm::vec2 screen) const = 0;

    // The installed hit test's answer; false when none is installed.
    static bool landsOnUi(glm::vec2 screen) { return installed_ && installed_->pressLandsOnUi(screen); }
    // Main thread. The implementer installs itself; it is removed when it dies.
    static void install(const UiHitTest* h) { installed_ = h; }
    static void uninstall(const UiHitTest* h) {
        if (installed_ == h) installed_ = nullptr;
    }

private:
    static inline const UiHitTest* installed_ = nullptr;
};

} // namespace vb
