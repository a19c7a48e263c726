// PixelBuilderManager: the palette strip at the bottom of the play screen,
// the pin taps, the used marks, and the finger tutorial that follows the
// palette.
//
// Index:
//   --- Strip ---          initColorPins, pin heights
//   --- Pin tap ---
//   --- After colouring --- changePalette, changeFingerTutor

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/MusicController.hpp"
#include "game/coloring/PlayPanel.hpp"

namespace vb {

// --- Strip ---

void PixelBuilderManager::movePin(ColorPinController& pin, float height) {
    tween(pin.transform()).localMoveY(height, kPinMove);
}

void PixelBuilderManager::initColorPins() {
    ScrollRect* scroll = colorPinsScroll.get();
    RectTransform* content = scroll ? scroll->content.get() : nullptr;
    const Shape* shape = record();
    if (!content || !colorPin || !shape) {
        Log::error("the palette strip cannot be built: its scroll view, content or pin template is missing");
        return;
    }
    content->setLocalPosition({0.f, 0.f, 0.f});
    float x = kPinFirstX;
    for (std::size_t i = 0; i < shape->Palette.size(); ++i) {
        GameObject* obj = instantiate(*colorPin, content->gameObject());
        ColorPinController* pin = obj->getComponent<ColorPinController>();
        auto* rect = dynamic_cast<RectTransform*>(obj->transform());
        if (!pin || !rect) {
            Log::error("the pin template needs a ColorPinController on a UI object");
            destroy(obj);
            return;
        }
        colorPins.emplace_back(pin);
        obj->setName("color pin " + std::to_string(i)); // one path per pin, for the driver
        rect->pivot = rect->anchorMin = rect->anchorMax = {0.f, 0.5f};
        rect->setAnchoredPosition({x + 10.f, -14.5f});
        const int n = static_cast<int>(i);
        pin->Init(n, shape->Palette[i].toDisplay(), [this, n, pin] { onColorPinClicked(n, pin); }, !colorLeft(n));
        x += kPinStep;
    }
    content->setSizeDelta({x, content->sizeDelta().y});

    if (currlayerAllColorNumbers.empty()) return;
    const int n = currlayerAllColorNumbers.front();
    changeTilesColorInCurrLayer(n);
    currSelectColorNumber = n;
    ColorPinController* found = nullptr;
    for (const Ref<ColorPinController>& ref : colorPins)
        if (ref && ref->isSame(n)) {
            found = ref.get();
            break;
        }
    if (ColorPinController* pre = currSelectColorPin.get()) {
        preSelectColorPin = currSelectColorPin;
        TweenManager::current().completeAll(pre->transform());
        movePin(*pre, kPinLowered);
        pre->selectedState(false);
    }
    currSelectColorPin = found;
    if (found) {
        TweenManager::current().completeAll(found->transform());
        movePin(*found, kPinRaised);
        found->selectedState(true);
    }
}

// --- Pin tap ---

void PixelBuilderManager::onColorPinClicked(int n, ColorPinController* pin) {
    MusicController::PlayMusicByName("button");
    if (n == currSelectColorNumber || !colorLeft(n)) return;
    const bool tutorial = !PixelBuilderModel::FingerTutorFinished();
    // During the tutorial the player finishes one number before switching.
    if (tutorial && firstTileWithNumber(currSelectColorNumber)) return;

    changeTilesColorInCurrLayer(n);
    currSelectColorNumber = n;
    preSelectColorPin = currSelectColorPin;
    if (ColorPinController* pre = preSelectColorPin.get()) {
        TweenManager::current().completeAll(pre->transform());
        movePin(*pre, kPinLowered);
        pre->selectedState(false);
    }
    currSelectColorPin = pin;
    if (pin) {
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, kPinRaised);
        pin->selectedState(true);
    }
    if (tutorial)
        if (ShapeDescription* tile = firstTileWithNumber(n))
            if (PlayPanel* panel = playPanel.get()) {
                const glm::vec2 at = screenPointOf(*tile);
                panel->OnFingerTutorInterrupt(at);
                panel->FingerTutor(at, "Tap To Color");
            }
}

// --- After colouring ---

void PixelBuilderManager::changePalette(bool isFillNext) {
    int left = 0;
    for (std::size_t i = 0; i < colorPins.size(); ++i) {
        if (colorLeft(static_cast<int>(i)))
            ++left;
        else if (ColorPinController* pin = colorPins[i].get())
            pin->ColorUsed();
    }
    if (!isFillNext) changeFingerTutor(left);
}

void PixelBuilderManager::changeFingerTutor(int leftColor) {
    leftColorCounts_.push_back(leftColor);
    if (PixelBuilderModel::FingerTutorFinished()) return;
    PlayPanel* panel = playPanel.get();
    if (!panel) return;
    // The pin of the first tile's number (pin 0 once the layer has no tile).
    int number = 0;
    if (!currfilledLayers.empty())
        for (const ShapeDescription* c : currfilledLayers.back())
            if (!c->isFilled()) {
                number = c->number();
                break;
            }
    if (number < 0 || static_cast<std::size_t>(number) >= colorPins.size()) return;
    const ColorPinController* pin = colorPins[static_cast<std::size_t>(number)].get();
    if (!pin) return;
    const glm::vec2 at = pinScreenPoint(*pin);
    if (leftColor < 2) {
        panel->GameFingerTutorFinished(at);
        return;
    }
    if (firstTileWithNumber(currSelectColorNumber)) return;
    panel->OnFingerTutorInterrupt(at);
    panel->FingerTutor(at, "Choose the right color");
}

} // namespace vb
