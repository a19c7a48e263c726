#pragma once
// TipsManager: the short toast of the game ("no video is available right
// now", "this model cannot be opened"). It appears at its place, waits 0.6 s,
// rises by 100 units over 0.5 s and disappears; a new toast while one runs
// ends that one at once and starts again.
//
//   TipsManager::Instance->Show();                                  // the toast's own text
//   TipsManager::Instance->Show("This model cannot be opened.");    // with a text of its own
//
// Driver: `inspect` "TipsManager" (shown, text, shows so far).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/tween/Sequence.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace vb {

class GameObject;
class Text;

class TipsManager : public Component, public SingleInstance<TipsManager> {
public:
    Ref<GameObject> TipsGo; // the toast; hidden when idle
    Ref<Text> tipsText;     // its text
    Sequence seq;           // the running toast

    // Shows the toast with the text it has.
    void Show();
    // Shows the toast with this text.
    void Show(const std::string& text);

    int shows() const { return shows_; }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "TipsManager"; }

protected:
    void awake() override;

private:
    int shows_ = 0;
};

} // namespace vb
