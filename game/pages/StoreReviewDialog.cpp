/*
 * Asks the player one question and passes the chosen answer to a callback. showDialog() stores the
 * callback and reveals the object; a button or the driver call then leads to answer(), which hides
 * the dialog and reports. One table ties buttons, driver names and answers together.
 */
#include "game/pages/StoreReviewDialog.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"

#include <stdexcept>
#include <string>

namespace vb {

namespace {

struct Choice {
    const char* button;
    const char* name;
    StoreReview::Answer answer;
};
// A new choice needs only a row here: both the button binding and the name lookup walk this table.
constexpr Choice kChoices[] = {
    {"box/rate btn", "rate", StoreReview::Answer::Rate},
    {"box/feedback btn", "feedback", StoreReview::Answer::Feedback},
    {"box/later btn", "postpone", StoreReview::Answer::Postpone},
    {"box/never btn", "refuse", StoreReview::Answer::Refuse},
};

} // namespace

std::optional<StoreReview::Answer> StoreReviewDialog::answerByName(std::string_view name) {
    for (const Choice& c : kChoices)
        if (name == c.name) return c.answer;
    return std::nullopt;
}

void StoreReviewDialog::awake() {
    if (!claimInstance(this)) return;
    for (const Choice& c : kChoices)
        if (GameObject* obj = gameObject()->find(c.button))
            if (auto* button = obj->getComponent<Button>()) button->onClick.add([this, a = c.answer] { answer(a); }, this);
    using json = nlohmann::json;
    Automation::addInspect("StoreReviewDialog", [] {
        return Instance ? json{{"shown", Instance->shown()}} : json(nullptr);
    });
    Automation::addCall("StoreReviewDialog.answer", [](const json& args) {
        // A hidden dialog has no question pending, so the driver gets an error instead of a silent
        // no-op.
        if (!Instance || !Instance->shown()) throw std::runtime_error("the rating dialog is not shown");
        const std::string name = args.at(0).get<std::string>();
        const std::optional<Answer> a = answerByName(name);
        if (!a) throw std::runtime_error("no answer " + name);
        Instance->answer(*a);
        return json();
    });
}

void StoreReviewDialog::onDestroy() {
    // Another dialog that never claimed the instance must not remove the entries registered by the
    // one that did.
    if (Instance.get() != this) return;
    Automation::removeInspect("StoreReviewDialog");
    Automation::removeCall("StoreReviewDialog.answer");
}

void StoreReviewDialog::showDialog(std::function<void(Answer)> answered) {
    // Showing again before an answer replaces the earlier callback, which is then not called.
    answered_ = std::move(answered);
    gameObject()->setActive(true);
}

void StoreReviewDialog::answer(Answer a) {
    // The callback is taken out and the dialog hidden before the call, so the callback may itself
    // open the dialog again without its new callback being cleared.
    std::function<void(Answer)> answered = std::move(answered_);
    // A moved-from std::function has an unspecified value; clearing it ensures that a second
    // answer reports nothing.
    answered_ = nullptr;
    gameObject()->setActive(false);
    if (answered) answered(a);
}

bool StoreReviewDialog::shown() const {
    return gameObject()->activeSelf();
}

} // namespace vb
