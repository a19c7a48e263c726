#include "game/coloring/ColorPinController.hpp"

#include "engine/core/ColorScience.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "engine/render/TilePattern.hpp"

#include <string>

namespace vb {

namespace {
// (255 - r, 255 - g, 255 - b, 1) of a colour on the 0..1 scale is far past
// white in every channel; it is kept as the white it displays as.
constexpr glm::vec4 kOnDark{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kOnLight{0.f, 0.f, 0.f, 1.f};
// The labels' outlines, of the colour opposite the label's: a light label on
// a dark face gets a dark ring, a dark one a light ring, so that the number
// reads on every colour, also the mid-dark ones near the threshold.
constexpr glm::vec4 kOutlineOnDark{0.f, 0.f, 0.f, 0.55f};
constexpr glm::vec4 kOutlineOnLight{1.f, 1.f, 1.f, 0.8f};
} // namespace

Image* ColorPinController::face() const {
    return gameObject()->getComponent<Image>();
}

Text* ColorPinController::label() const {
    return gameObject()->getComponentInChildren<Text>(true);
}

Button* ColorPinController::button() const {
    return gameObject()->getComponent<Button>();
}

void ColorPinController::Init(int n, glm::vec4 color, std::function<void()> click, bool isUsed) {
    if (Image* f = face()) f->color = color;
    number = n;
    faceColor_ = color;
    Text* text = label();
    if (text && !templateInk_) templateInk_ = text->color;
    if (Image* mark = Used.get()) mark->color = isDark(color) ? kOnDark : kOnLight;
    paint();
    onclick = std::move(click);
    if (text) {
        text->text = std::to_string(n + 1);
        text->underline = n == 5 || n == 8;
        text->gameObject()->setActive(!isUsed);
    }
    if (Image* mark = Used.get()) mark->gameObject()->setActive(isUsed);
    if (Button* b = button())
        b->onClick.add(
            [this] {
                if (onclick) onclick();
            },
            this);
}

// --- Colour aids ---

glm::vec4 ColorPinController::highContrastInk(glm::vec4 face) {
    return ColorScience::darkInkReads(glm::dvec3(face)) ? kOnLight : kOnDark;
}

glm::vec4 ColorPinController::highContrastOutline(glm::vec4 face) {
    return ColorScience::darkInkReads(glm::dvec3(face)) ? glm::vec4(1.f) : glm::vec4(0.f, 0.f, 0.f, 1.f);
}

glm::vec4 ColorPinController::patternVeil(glm::vec4 face) {
    // Dark marks on a light face, light ones on a dark face; light marks need
    // a little more to show as much.
    return ColorScience::darkInkReads(glm::dvec3(face)) ? glm::vec4(0.f, 0.f, 0.f, kPatternVeil)
                                                        : glm::vec4(1.f, 1.f, 1.f, kPatternVeil + 0.1f);
}

void ColorPinController::showAids(bool patterns, bool highContrast) {
    patterns_ = patterns;
    highContrast_ = highContrast;
    paint();
}

bool ColorPinController::patternShown() const {
    return pattern && pattern->gameObject()->activeSelf();
}

void ColorPinController::paint() {
    if (Text* text = label()) {
        if (highContrast_) {
            text->color = highContrastInk(faceColor_);
            text->outlineColor = highContrastOutline(faceColor_);
        } else {
            text->color = isDark(faceColor_) ? kOnDark : templateInk_.value_or(text->color);
            text->outlineColor = isDark(faceColor_) ? kOutlineOnDark : kOutlineOnLight;
        }
    }
    if (Image* veil = pattern.get()) {
        if (patterns_) {
            veil->setSprite(UiArt::patternName(number));
            veil->color = patternVeil(faceColor_);
        }
        veil->gameObject()->setActive(patterns_);
    }
}

void ColorPinController::ColorUsed() {
    if (Text* text = label()) text->gameObject()->setActive(false);
    if (Image* mark = Used.get()) mark->gameObject()->setActive(true);
    TweenManager::current().completeAll(transform());
    transform()->setLocalScale({1.f, 1.f, 1.f});
}

void ColorPinController::selectedState(bool isSelecte) {
    if (GameObject* s = shadow.get()) s->setActive(isSelecte);
}

void ColorPinController::scrollIntoView() {
    const auto* rect = dynamic_cast<const RectTransform*>(transform());
    for (GameObject* above = gameObject()->parent(); rect && above; above = above->parent())
        if (ScrollRect* strip = above->getComponent<ScrollRect>()) {
            strip->scrollToShow(*rect, kInViewMargin);
            break;
        }
}

bool ColorPinController::used() const {
    return Used && Used->gameObject()->activeSelf();
}

bool ColorPinController::selected() const {
    return shadow && shadow->activeSelf();
}

void ColorPinController::inspect(nlohmann::json& out) const {
    out["number"] = number;
    out["used"] = used();
    out["selected"] = selected();
    out["pattern"] = patternShown() ? nlohmann::json(TilePattern::kindName(TilePattern::kindOf(number))) : nlohmann::json(nullptr);
    out["highContrast"] = highContrast_;
}

} // namespace vb
