// PixelBuilderManager: the palette strip at the bottom of the play screen,
// the pin taps, the used marks, and the finger tutorial that follows the
// palette.
//
// Index:
//   --- Strip ---          initColorPins, pin heights
//   --- Colour aids ---    patterns and high-contrast numbers on tiles and pins
//   --- Pin tap ---
//   --- After colouring --- changePalette, changeFingerTutor
//   --- Anchors ---       where the tutorial hands point, asked every frame

#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/render/VoxelBatch.hpp"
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
    // Starts a move that runs over the coming frames and does not end an earlier one. Callers
    // first run completeAll on the pin's transform, or two moves would pull at the same y.
    tween(pin.transform()).localMoveY(height, kPinMove);
}

// Appends one pin per palette entry, so a pin's index in colorPins_ is its colour number.
// changePalette and changeFingerTutor look pins up by that index, so the list has to be empty on
// entry. The session must already hold the model, since used marks and the first selection come
// from it.
void PixelBuilderManager::initColorPins() {
    ScrollRect* scroll = refs_.colorPinsScroll.get();
    RectTransform* content = scroll ? scroll->content.get() : nullptr;
    const Shape* shape = record();
    if (!content || !refs_.colorPin || !shape) {
        Log::error("the palette strip cannot be built: its scroll view, content or pin template is missing");
        return;
    }
    content->setLocalPosition({0.f, 0.f, 0.f});
    float x = kPinFirstX;
    for (std::size_t i = 0; i < shape->Palette.size(); ++i) {
        GameObject* obj = instantiate(*refs_.colorPin, content->gameObject());
        ColorPinController* pin = obj->getComponent<ColorPinController>();
        auto* rect = dynamic_cast<RectTransform*>(obj->transform());
        if (!pin || !rect) {
            Log::error("the pin template needs a ColorPinController on a UI object");
            destroy(obj);
            return;
        }
        colorPins_.emplace_back(pin);
        obj->setName("color pin " + std::to_string(i)); // one path per pin, for the driver
        // Anchor and pivot sit at the middle of the left edge, so a pin's x is the distance from
        // the content's left edge to its own.
        rect->pivot = rect->anchorMin = rect->anchorMax = {0.f, 0.5f};
        rect->setAnchoredPosition({x + 10.f, -14.5f});
        const int n = static_cast<int>(i);
        // n is captured by value, so a tap reports the pin's own number. A colour with no tile
        // left starts out marked as used.
        pin->Init(n, shape->Palette[i].toDisplay(), [this, n, pin] { onColorPinClicked(n, pin); }, !session_.colorLeft(n));
        x += kPinStep;
    }
    applyColourAids();
    // x has moved one step past the last pin and now serves as the width: with a start of 80 and
    // steps of 198, twelve pins give 80 + 12 × 198 = 2456, the last one standing at 90 + 11 × 198
    // = 2268.
    content->setSizeDelta({x, content->sizeDelta().y});
    scroll->scrollBy({0.f, 0.f}); // where the strip keeps a content of this width

    // A finished model has no numbers left in a current layer: the pins stand there, but none is
    // selected or raised.
    if (session_.currlayerAllColorNumbers().empty()) return;
    const int n = session_.currlayerAllColorNumbers().front();
    session_.select(n);
    ColorPinController* found = nullptr;
    for (const Ref<ColorPinController>& ref : colorPins_)
        if (ref && ref->isSame(n)) {
            found = ref.get();
            break;
        }
    // A pin still selected is lowered first, so that two pins never stand raised after this.
    if (ColorPinController* pre = currSelectColorPin_.get()) {
        preSelectColorPin_ = currSelectColorPin_;
        TweenManager::current().completeAll(pre->transform());
        movePin(*pre, kPinLowered);
        pre->selectedState(false);
    }
    currSelectColorPin_ = found;
    if (found) {
        TweenManager::current().completeAll(found->transform());
        movePin(*found, kPinRaised);
        found->selectedState(true);
        // Comes after the content has received its width, which sets how far the strip can scroll.
        found->scrollIntoView();
    }
}

// --- Colour aids ---

void PixelBuilderManager::applyColourAids() {
    const bool patterns = PixelBuilderModel::patterns_on();
    const bool highContrast = PixelBuilderModel::high_contrast_on();
    if (VoxelBatch* batch = session_.cells().batch()) {
        batch->patterns = patterns;
        batch->highContrast = highContrast;
    }
    for (const Ref<ColorPinController>& pin : colorPins_)
        if (pin) pin->showAids(patterns, highContrast);
}

// --- Pin tap ---

void PixelBuilderManager::onColorPinClicked(int n, ColorPinController* pin) {
    // Played before the tap is judged, so a refused tap clicks as well.
    MusicController::PlayMusicByName("button");
    const bool tutorial = !PixelBuilderModel::FingerTutorFinished();
    // Refuses the number already selected and one that is used up. During the tutorial it also
    // refuses a change while the layer still has open tiles of the selected number.
    if (!session_.canSelect(n, tutorial)) return;
    session_.select(n);
    preSelectColorPin_ = currSelectColorPin_;
    if (ColorPinController* pre = preSelectColorPin_.get()) {
        TweenManager::current().completeAll(pre->transform());
        movePin(*pre, kPinLowered);
        pre->selectedState(false);
    }
    currSelectColorPin_ = pin;
    if (pin) {
        TweenManager::current().completeAll(pin->transform());
        movePin(*pin, kPinRaised);
        pin->selectedState(true);
        pin->scrollIntoView();
    }
    // The tutorial goes on from the pin to the first open tile of the new number. It is given a
    // function instead of a point, so the hand stays on the tile while the model turns.
    if (tutorial)
        if (const ShapeDescription tile = session_.firstTileWithNumber(n))
            if (PlayPanel* panel = refs_.playPanel.get()) {
                panel->OnFingerTutorInterrupt(tileAnchor(tile));
                panel->FingerTutor(tileAnchor(tile), "Tap To Color");
            }
}

// --- After colouring ---

void PixelBuilderManager::changePalette(bool isFillNext) {
    int left = 0;
    for (std::size_t i = 0; i < colorPins_.size(); ++i) {
        if (session_.colorLeft(static_cast<int>(i)))
            ++left;
        else if (ColorPinController* pin = colorPins_[i].get())
            pin->ColorUsed();
    }
    if (!isFillNext) changeFingerTutor(left);
}

void PixelBuilderManager::changeFingerTutor(int leftColor) {
    // Recorded before the early returns, so the list also grows once the tutorial is over.
    leftColorCounts_.push_back(leftColor);
    if (fingerTutorDone()) return;
    PlayPanel* panel = refs_.playPanel.get();
    if (!panel) return;
    // The pin of the first tile's number (pin 0 once the layer has no tile).
    const ShapeDescription first = session_.firstTile();
    const int number = first ? first.number() : 0;
    if (number < 0 || static_cast<std::size_t>(number) >= colorPins_.size()) return;
    const ColorPinController* pin = colorPins_[static_cast<std::size_t>(number)].get();
    if (!pin) return;
    // With one colour left there is nothing more to choose, so the tutorial ends here.
    if (leftColor < 2) {
        panel->GameFingerTutorFinished(pinAnchor(*pin));
        return;
    }
    // While the layer has open tiles of the selected number, no other pin is pointed at. In {0, 1,
    // 0} the hint comes after the second 0, at pin 1.
    if (session_.firstTileWithNumber(session_.currSelectColorNumber())) return;
    panel->OnFingerTutorInterrupt(pinAnchor(*pin));
    panel->FingerTutor(pinAnchor(*pin), "Choose the right color");
}

// --- Anchors ---

std::function<std::optional<glm::vec2>()> PixelBuilderManager::tileAnchor(const ShapeDescription& cell) const {
    // A cell ends with the model; its handle says whether it has.
    return [self = Ref<const PixelBuilderManager>(this), cell]() -> std::optional<glm::vec2> {
        const PixelBuilderManager* game = self.get();
        if (!game || !cell.exists()) return std::nullopt;
        return game->screenPointOf(cell);
    };
}

std::function<std::optional<glm::vec2>()> PixelBuilderManager::pinAnchor(const ColorPinController& pin) const {
    // The pin comes in as a reference but is kept as a Ref: if the strip is destroyed while the
    // hand still points, the answer is empty instead of a read through a dead pin.
    return [self = Ref<const PixelBuilderManager>(this), pin = Ref<const ColorPinController>(&pin)]()
               -> std::optional<glm::vec2> {
        const PixelBuilderManager* game = self.get();
        const ColorPinController* p = pin.get();
        if (!game || !p) return std::nullopt;
        return game->pinScreenPoint(*p);
    };
}

} // namespace vb
