/*
 * Instantiates pins from the pin prefab in a test engine, sets them up through Init and reads
 * colours, text and active state back from their components. Each test builds its own engine,
 * because a pin remembers the template's ink and the chosen aids from one Init to the next. The
 * contrast test relies on that memory and runs one pin through the colours of the model files on
 * disk. The scrolling test lays out a strip by hand and compares its position with computed
 * numbers.
 */
#include "game/coloring/ColorPinController.hpp"

#include "engine/core/ColorScience.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/render/TilePattern.hpp"
#include "engine/core/Transform.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "game/scene/MainScene.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace vb {
namespace {

// The engine comes before the reference into it, since members initialise in declaration order.
// Each call to make adds a pin under a strip object of its own.
struct PinWorld {
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
    ColorPinController* make() {
        return instantiate(colorPinPrefab(), rt.scene.createObject("strip"))->getComponent<ColorPinController>();
    }
};

TEST(ColorPinController, DarkPinsGetAWhiteLabelAndMark) {
    struct Case {
        glm::vec4 color;
        bool dark;
    };
    const Case cases[] = {
        {{0.4f, 0.2f, 0.1f, 1.f}, true},  // value 0.4 exactly
        {{0.1f, 0.41f, 0.2f, 1.f}, false}, // 0.41
        {{0.f, 0.f, 0.f, 1.f}, true},
    };
    for (const Case& c : cases) {
        PinWorld w;
        ColorPinController* pin = w.make();
        // Read before Init, which may turn the label white; the new world per case means no
        // earlier Init has touched it.
        const glm::vec4 templateInk = pin->label()->color;
        pin->Init(0, c.color, nullptr, false);
        EXPECT_EQ(pin->face()->color, c.color);
        EXPECT_EQ(pin->Used->color, c.dark ? glm::vec4(1.f) : glm::vec4(0, 0, 0, 1));
        EXPECT_EQ(pin->label()->color, c.dark ? glm::vec4(1.f) : templateInk);
        // The outline is of the opposite kind, so the label reads on any face.
        const glm::vec4 ring = pin->label()->outlineColor;
        EXPECT_GT(pin->label()->outlineWidth, 0.f);
        EXPECT_GT(ring.a, 0.4f);
        EXPECT_EQ(ring.r < 0.5f, c.dark) << "a dark ring around a white label, a light one around a dark label";
    }
}

// The selected pin never hides beyond the strip's edge: the strip scrolls to it.
TEST(ColorPinController, APinScrollsItselfIntoTheStrip) {
    PinWorld w;
    GameObject* canvas = w.rt.scene.createObject<RectTransform>("canvas");
    GameObject* strip = w.rt.scene.createObject<RectTransform>("strip", canvas);
    static_cast<RectTransform*>(strip->transform())->setSizeDelta({1000, 260});
    GameObject* content = w.rt.scene.createObject<RectTransform>("content", strip);
    auto* c = static_cast<RectTransform*>(content->transform());
    // With anchor and pivot at the strip's left edge, x is 0 at the start and goes negative as
    // later pins come into view. The content is 80 + 198 * 12 = 2456 wide, so the furthest scroll
    // is 1000 - 2456 = -1456.
    c->anchorMin = c->anchorMax = c->pivot = {0, 1};
    c->setSizeDelta({80 + 198 * 12, 181});
    auto* scroll = strip->addComponent<ScrollRect>();
    scroll->content = c;
    scroll->vertical = false;
    std::vector<ColorPinController*> pins;
    for (int i = 0; i < 12; ++i) {
        ColorPinController* pin = instantiate(colorPinPrefab(), content)->getComponent<ColorPinController>();
        auto* r = static_cast<RectTransform*>(pin->transform());
        r->anchorMin = r->anchorMax = r->pivot = {0, 0.5f};
        // The left pivot makes x the pin's left edge: pin 9 starts at 90 + 198 * 9 = 1872.
        r->setAnchoredPosition({90.f + 198.f * static_cast<float>(i), -14.5f});
        pins.push_back(pin);
    }
    pins[9]->selectedState(true);
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 0.f) << "the selected look alone scrolls nothing (props raise them all)";
    pins[9]->scrollIntoView(); // 1872..2050: beyond the strip's 1000
    // 1000 - 120 - 2050 = -1170, which puts the pin's right edge at 880 in the strip. That is
    // short of the -1456 limit, so the margin alone decides the result.
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 1000.f - ColorPinController::kInViewMargin - 2050.f)
        << "just in, with room to spare";
    // Pin 0 starts at 90, nearer the content's start than the 120 margin, so the full margin would
    // need x = 30. The expected 0 shows that the content is not pulled past its start.
    pins[0]->scrollIntoView();
    EXPECT_FLOAT_EQ(c->anchoredPosition().x, 0.f) << "back to the start";
}

TEST(ColorPinController, TheLabelIsTheNumberPlusOneAndSixAndNineAreUnderlined) {
    struct Case {
        int number;
        const char* label;
        bool underline;
    };
    // Numbers are 0-based, so the underlined labels 6 and 9 come from numbers 5 and 8; numbers 0
    // and 6 check that other labels stay plain.
    for (const Case& c : {Case{0, "1", false}, Case{5, "6", true}, Case{6, "7", false}, Case{8, "9", true}}) {
        PinWorld w;
        ColorPinController* pin = w.make();
        pin->Init(c.number, glm::vec4(0.8f), nullptr, false);
        EXPECT_EQ(pin->label()->text, c.label);
        EXPECT_EQ(pin->label()->underline, c.underline);
        EXPECT_TRUE(pin->isSame(c.number));
        EXPECT_EQ(pin->ColorNumber(), c.number);
    }
}

TEST(ColorPinController, AUsedPinShowsItsMarkInsteadOfItsLabel) {
    PinWorld w;
    ColorPinController* fresh = w.make();
    // Used from the start: Init itself has to swap the label for the mark, without a call to
    // ColorUsed.
    fresh->Init(1, glm::vec4(0.8f), nullptr, true);
    EXPECT_TRUE(fresh->used());
    EXPECT_FALSE(fresh->label()->gameObject()->activeSelf());

    int clicks = 0;
    ColorPinController* pin = w.make();
    pin->Init(2, glm::vec4(0.8f), [&] { ++clicks; }, false);
    EXPECT_FALSE(pin->used());
    EXPECT_TRUE(pin->button()->click());
    EXPECT_EQ(clicks, 1);
    // The target of 2 differs from the resting scale, so finishing the tween at its end value is
    // not enough: ColorUsed must also put the scale back to 1.
    tween(pin->transform()).scaleTo({2.f, 2.f, 2.f}, 1.f);
    w.rt.runFrame();
    w.rt.runFrame();
    pin->ColorUsed();
    EXPECT_TRUE(pin->used());
    EXPECT_FALSE(pin->label()->gameObject()->activeSelf());
    EXPECT_EQ(pin->transform()->localScale(), glm::vec3(1.f));
    w.rt.runFrame(); // the scale tween was finished, not left running
    EXPECT_EQ(pin->transform()->localScale(), glm::vec3(1.f));
    pin->selectedState(true);
    EXPECT_TRUE(pin->selected());
}

} // namespace
} // namespace vb

namespace vb {
namespace {

// Every palette colour of every shipped model, as the pins show them.
std::vector<glm::vec4> shippedColours() {
    namespace fs = std::filesystem;
    std::vector<glm::vec4> out;
    const fs::path assets = fs::path(VB_SOURCE_DIR) / "assets";
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(assets / "data"))
        if (e.is_regular_file()) files.push_back(e.path());
    for (const auto& e : fs::recursive_directory_iterator(assets / "topic models"))
        if (e.is_regular_file()) files.push_back(e.path());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        // Decoding and parsing share one error string, and a failed decode skips the parse. Either
        // failure fails the test with the file's name, yet the walk goes on, so one run reports
        // every bad file.
        const std::optional<std::string> json = scrambleTextChecked(text, Settings::current().scrambleKey(), error);
        const std::optional<Shape> shape = json ? Shape::fromJson(*json, f.string(), error) : std::nullopt;
        EXPECT_TRUE(shape) << f << ": " << error;
        if (shape)
            for (const RGBAColor& c : shape->Palette)
                out.push_back(c.toDisplay());
    }
    return out;
}

// High contrast: the label reads at WCAG's 4.5:1 or better on every colour a
// shipped model has, in black or white with a solid outline of the other.
TEST(ColorPinController, HighContrastLabelsReadOnEveryShippedColour) {
    PinWorld w;
    const std::vector<glm::vec4> colours = shippedColours();
    // Without this, an empty list would let the ratio loop below pass with nothing checked.
    ASSERT_GT(colours.size(), 100u);
    ColorPinController* pin = w.make();
    pin->showAids(false, true);
    // 21 is the highest ratio WCAG's formula gives, (1 + 0.05) / (0 + 0.05), so it serves as the
    // starting point for a minimum.
    double worst = 21.0;
    for (const glm::vec4& c : colours) {
        pin->Init(0, c, nullptr, false);
        const glm::vec4 ink = pin->label()->color, ring = pin->label()->outlineColor;
        EXPECT_TRUE(ink == glm::vec4(0, 0, 0, 1) || ink == glm::vec4(1)) << "black or white";
        EXPECT_EQ(ring.a, 1.f);
        EXPECT_EQ(glm::vec3(ring), glm::vec3(1.f) - glm::vec3(ink));
        const double ratio = ColorScience::contrastRatio(glm::dvec3(ink), glm::dvec3(c));
        worst = std::min(worst, ratio);
        EXPECT_GE(ratio, 4.5) << c.r << " " << c.g << " " << c.b;
    }
    // The usual label misses the mark on some mid colours: that is what the
    // mode is for.
    pin->showAids(false, false);
    // The pin's first Init ran in high contrast, so the usual ink must come from the template
    // colour kept then, not from the black or white now on the label.
    double usualWorst = 21.0;
    for (const glm::vec4& c : colours) {
        pin->Init(0, c, nullptr, false);
        usualWorst = std::min(usualWorst, ColorScience::contrastRatio(glm::dvec3(pin->label()->color), glm::dvec3(c)));
    }
    // Compares the two minimums, not the usual one with 4.5: the mode must improve the worst case
    // of this set of colours.
    EXPECT_LT(usualWorst, worst);
}

TEST(ColorPinController, PatternsShowTheNumbersTilePatternOverTheFace) {
    PinWorld w;
    ColorPinController* light = w.make();
    ColorPinController* dark = w.make();
    light->Init(4, {0.9f, 0.8f, 0.3f, 1.f}, nullptr, false);
    dark->Init(17, {0.1f, 0.2f, 0.4f, 1.f}, nullptr, false);
    ASSERT_TRUE(light->pattern);
    EXPECT_FALSE(light->patternShown()) << "off by default";
    const glm::vec4 usualInk = light->label()->color;
    for (ColorPinController* pin : {light, dark})
        pin->showAids(true, false);
    EXPECT_TRUE(light->patternShown());
    EXPECT_EQ(light->pattern->sprite, "ui/pattern 4");
    EXPECT_EQ(dark->pattern->sprite, "ui/pattern 17");
    ASSERT_TRUE(light->pattern->spriteAsset());
    EXPECT_EQ(light->pattern->spriteAsset()->size(), glm::ivec2(128, 128));
    // Dark marks on the light face, light ones on the dark face, faint.
    EXPECT_EQ(glm::vec3(light->pattern->color), glm::vec3(0.f));
    EXPECT_EQ(glm::vec3(dark->pattern->color), glm::vec3(1.f));
    EXPECT_LT(light->pattern->color.a, 0.45f);
    EXPECT_LT(dark->pattern->color.a, 0.45f);
    EXPECT_EQ(light->label()->color, usualInk) << "the label is left alone";
    // A pin made again for the next model keeps the aids.
    light->Init(5, {0.9f, 0.8f, 0.3f, 1.f}, nullptr, false);
    EXPECT_EQ(light->pattern->sprite, "ui/pattern 5");
    nlohmann::json state;
    light->inspect(state);
    EXPECT_EQ(state["pattern"], TilePattern::kindName(TilePattern::kindOf(5)));
    light->showAids(false, false);
    EXPECT_FALSE(light->patternShown());
    // The same json object is passed again, so inspect has to overwrite the earlier kind name with
    // null; leaving the key out would keep the old value.
    light->inspect(state);
    EXPECT_TRUE(state["pattern"].is_null());
}

} // namespace
} // namespace vb
