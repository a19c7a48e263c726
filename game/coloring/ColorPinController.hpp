#pragma once
// ColorPinController: one pin of the palette strip. A pin shows its colour on
// its face and the number the player sees (palette number + 1) on its label;
// tapping it selects that number. A pin whose number is coloured everywhere
// in the model is marked used.
//
//   pin->Init(3, shape.Palette[3].toDisplay(), [this, pin] { onColorPinClicked(3, pin); }, false);
//   pin->selectedState(true);         // the shadow of the selected pin
//   pin->scrollIntoView();            // the strip scrolls to it
//   pin->ColorUsed();                 // the number is done
//
// The pin template carries this component with an Image (the face) and a
// Button on its root, a Text child (the label), an Image child `Used` and a
// child `shadow`.
//
// A pin is dark when its colour's value (HSV) is at most 0.4: its label and
// its used mark are then white, else the label keeps the template's colour
// and the mark is black. The label's outline takes the opposite: dark around
// a white label, light around a dark one.
//
// Colour aids (showAids): with patterns on, the face carries its number's
// pattern (the tiles' own, TilePattern) in a veil of the face's contrasting
// ink, faint enough that the colour stays what the eye reads first. With high
// contrast on, the label is black or white by which contrasts more with the
// face (WCAG's luminance, at least 4.5:1 on any colour), with a solid outline
// of the other. The labels 6 and 9 are underlined
// so that they can be told apart. scrollIntoView scrolls the strip (the
// scroll view above the pin) to show it with kInViewMargin units to spare at
// the strip's edges: the palette does it for the pin it selects.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>

namespace vb {

class Button;
class GameObject;
class Image;
class Text;

class ColorPinController : public Component {
public:
    static constexpr float kDarkValue = 0.4f;
    static constexpr float kInViewMargin = 120.f;
    static constexpr float kPatternVeil = 0.2f; // the pattern's opacity on a light face

    Ref<Image> Used;           // the used mark
    Ref<GameObject> shadow;    // shown while the pin is the selected one
    Ref<Image> pattern;        // the pattern over the face (colour aids)
    std::function<void()> onclick;
    int number = 0;            // the palette number, 0-based

    // Sets the pin up for palette number `n` in display colour `color`
    // (channels 0..1); `click` runs when the pin is tapped.
    void Init(int n, glm::vec4 color, std::function<void()> click, bool isUsed);
    // Marks the pin used: the label goes, the mark shows, and the pin's
    // running tweens are finished with its scale back at 1.
    void ColorUsed();
    // Shows or hides the number's pattern and switches the label between its
    // usual and its high-contrast colours; Init keeps what was last chosen.
    void showAids(bool patterns, bool highContrast);
    bool patternShown() const;
    bool highContrast() const { return highContrast_; }
    // The label's colours on `face` in high contrast: ink and outline.
    static glm::vec4 highContrastInk(glm::vec4 face);
    static glm::vec4 highContrastOutline(glm::vec4 face);
    // The veil the pattern is drawn in on `face`.
    static glm::vec4 patternVeil(glm::vec4 face);
    void selectedState(bool isSelecte);
    void scrollIntoView();
    bool isSame(int n) const { return number == n; }
    int ColorNumber() const { return number; }

    // The HSV value of a colour: its largest channel.
    static float value(glm::vec4 color) { return std::max(color.r, std::max(color.g, color.b)); }
    static bool isDark(glm::vec4 color) { return value(color) <= kDarkValue; }

    bool used() const;
    bool selected() const;
    Image* face() const;
    Text* label() const;
    Button* button() const;

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "ColorPinController"; }

private:
    // The label's and the pattern's colours for the face and the aids chosen.
    void paint();

    glm::vec4 faceColor_{1.f};
    std::optional<glm::vec4> templateInk_; // the template's label colour, kept at the first Init
    bool patterns_ = false;
    bool highContrast_ = false;
};

} // namespace vb
