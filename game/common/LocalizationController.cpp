/*
 * Replaces the Text's content once, at start, with the translation looked up by that content, or
 * warns when the object has no Text.
 */
#include "game/common/LocalizationController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Text.hpp"

namespace vb {

void LocalizationController::start() {
    Text* text = gameObject()->getComponent<Text>();
    if (!text) {
        Log::warning("LocalizationController on '{0}' has no text to translate", gameObject()->name());
        return;
    }
    text->text = i18n->__(text->text);
}

} // namespace vb
