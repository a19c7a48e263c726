#pragma once
// PageShowAni: the pop-in of a page or panel. Each time its object becomes
// visible it starts at 5 % of its size and, after 0.12 s, swells to
// (1.05, 1, 1), squeezes to (0.95, 1.05, 1) and settles at 1.
//
//   panel->addComponent<PageShowAni>();          // the panel pops in whenever it is shown

#include "engine/core/Component.hpp"
#include "engine/tween/Sequence.hpp"

namespace vb {

class PageShowAni : public Component {
public:
    static constexpr float kStartScale = 0.05f;
    static constexpr float kWait = 0.12f;

    Sequence Ani_Sequ;   // the running pop-in
    float first = 0.25f;  // seconds of the swell
    float second = 0.2f;  // of the squeeze
    float third = 0.1f;   // of the settle

    const char* typeName() const override { return "PageShowAni"; }

protected:
    void onEnable() override;
};

} // namespace vb
