#pragma once
// LocalizationController: put on an object with a Text whose text is written
// in English in the scene; when the object starts, the text is replaced by its
// translation (the English text is the key).
//
//   GameObject* title = scene.createObject("title", panel);
//   title->addComponent<Text>()->text = "Settings";
//   title->addComponent<LocalizationController>();   // "Einstellungen" on a German desktop

#include "engine/core/Component.hpp"
#include "game/common/I18n.hpp"

namespace vb {

class LocalizationController : public Component {
public:
    // The translation service, taken when the component is made.
    I18n* i18n = &I18n::Instance();

    const char* typeName() const override { return "LocalizationController"; }

protected:
    void start() override;
};

} // namespace vb
