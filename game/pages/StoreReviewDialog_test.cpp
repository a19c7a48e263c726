/*
 * For each of the dialog's four buttons, one test requests a review in a new test world, clicks
 * the button twice and compares what the callback received. It also checks the stored request mark
 * and the lookup of answers by name.
 */
#include "game/pages/StoreReviewDialog.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/ui/Button.hpp"
#include "game/pages/StoryPageTestWorld.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vb {
namespace {

TEST(StoreReviewDialog, EachButtonAnswersOnceAndHidesTheDialog) {
    struct Case {
        const char* button;
        const char* name;
        StoreReview::Answer answer;
    } cases[] = {
        {"box/rate btn", "rate", StoreReview::Answer::Rate},
        {"box/feedback btn", "feedback", StoreReview::Answer::Feedback},
        {"box/later btn", "postpone", StoreReview::Answer::Postpone},
        {"box/never btn", "refuse", StoreReview::Answer::Refuse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case: the request leaves its mark in the key-value store, and the
        // dialog is asked for once per installation.
        StoryPageTestWorld w({std::vector<int>{0}});
        StoreReviewDialog& dialog = *StoreReviewDialog::Instance;
        EXPECT_FALSE(dialog.shown());
        int answers = 0;
        // Empty until the callback runs, so an answer that did not arrive cannot pass for one of
        // the expected values.
        std::optional<StoreReview::Answer> got;
        dialog.requestReview([&](StoreReview::Answer a) {
            ++answers;
            got = a;
        });
        EXPECT_TRUE(dialog.shown());
        EXPECT_EQ(w.kv().getInt(std::string(StoreReview::kRequestedKey), 0), 1) << "asked once per installation";
        Button* button = dialog.gameObject()->find(c.button)->getComponent<Button>();
        button->onClick();
        button->onClick(); // a second tap on a hidden dialog answers nothing
        EXPECT_FALSE(dialog.shown());
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(StoreReviewDialog::answerByName(c.name), c.answer);
    }
    // An unknown name gives no answer at all rather than a default one.
    EXPECT_EQ(StoreReviewDialog::answerByName("maybe"), std::nullopt);
}

} // namespace
} // namespace vb
