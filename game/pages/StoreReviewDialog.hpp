#pragma once
// StoreReviewDialog: the game's own rating dialog, the StoreReview the story
// page hands to its stories. It asks whether the player enjoys the game and
// offers four answers: rate it, write to us, later, and never ask again.
//
//   dialog->requestReview([&](StoreReview::Answer a) { story.RatingCallBack(a); });
//
// The buttons are children of its panel: "box/rate btn", "box/feedback btn",
// "box/later btn", "box/never btn". The answer is reported once; the dialog
// hides itself with it.
//
// Driver: `inspect` "StoreReviewDialog" (shown); `call`
// "StoreReviewDialog.answer" ["rate" | "feedback" | "postpone" | "refuse"].

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "game/story/StoreReview.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace vb {

class StoreReviewDialog : public Component, public SingleInstance<StoreReviewDialog>, public StoreReview {
public:
    // The player's answer: reported once, then the dialog hides.
    void answer(Answer a);
    bool shown() const;
    // An answer by its name ("rate", "feedback", "postpone", "refuse").
    static std::optional<Answer> answerByName(std::string_view name);

    const char* typeName() const override { return "StoreReviewDialog"; }

protected:
    void showDialog(std::function<void(Answer)> answered) override;
    void awake() override;
    void onDestroy() override;

private:
    std::function<void(Answer)> answered_;
};

} // namespace vb
