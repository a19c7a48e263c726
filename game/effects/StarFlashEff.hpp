#pragma once
// StarFlashEff: a star that twinkles: on an object with an Image, it keeps
// fading the image between half and full opacity and scaling the object
// between half and one and a half times, from a random start each time it
// appears, so that a few stars side by side never pulse together.
//
//   GameObject* star = element(s, "star", panel, {60.f, 60.f});
//   image(star)->setSprite(UiArt::kStar);
//   star->addComponent<StarFlashEff>();
//
// A cycle of the flash, with a the alpha it starts from: to 1 in 1 - a
// seconds (from a = 1: to 0.5 in a - 0.5), then to 0.5 (to 1) in 0.5 s; the
// scale does the same with its x between 0.5 and 1.5. Hidden, the star stops
// and its colour goes back to opaque white.

#include "engine/core/Component.hpp"
#include "engine/tween/Sequence.hpp"

namespace vb {

class StarFlashEff : public Component {
public:
    static constexpr float kLow = 0.5f, kHigh = 1.f;             // alpha
    static constexpr float kSmall = 0.5f, kLarge = 1.5f;         // scale
    static constexpr float kReturn = 0.5f;                       // seconds of a cycle's second leg

    Sequence seq_Alpha, seq_Scale;

    bool copyTo(GameObject& target) const override;
    const char* typeName() const override { return "StarFlashEff"; }

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void flash();
    void pulse();
};

} // namespace vb
