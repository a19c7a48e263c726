#include "game/coloring/ColorPinController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"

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
    Text* text = label();
    if (isDark(color)) {
        if (text) text->color = kOnDark;
        if (Image* mark = Used.get()) mark->color = kOnDark;
    } else if (Image* mark = Used.get()) {
        mark->color = kOnLight;
    }
    if (text) text->outlineColor = isDark(color) ? kOutlineOnDark : kOutlineOnLight;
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
}

} // namespace vb
