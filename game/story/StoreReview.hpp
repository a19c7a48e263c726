#pragma once
// StoreReview: asking the player to rate the game. The story page implements
// the dialog (StoreReviewDialog, a small dialog of the game's own) and hands
// it to the story; the rules of when a rating may be asked live here.
//
//   if (review->mayRequestNow()) review->requestReview([&](StoreReview::Answer a) { story.RatingCallBack(a); });
//
// A rating is asked at most once per installation and never in the first
// session: the stored key kRequestedKey = 1 once it was asked or turned off,
// and the session count (kSessionsKey, counted by countSession at start-up)
// must be above 1. Rating and mailing go through UrlOpener.

#include <functional>
#include <string>
#include <string_view>

namespace vb {

class StoreReview {
public:
    enum class Answer { Refuse, Postpone, Feedback, Rate };

    // Stored (integers): 1 once a rating was asked or turned off; the game's
    // sessions so far.
    static constexpr std::string_view kRequestedKey = "store_review_requested";
    static constexpr std::string_view kSessionsKey = "store_review_sessions";

    virtual ~StoreReview() = default;

    // A rating may be asked now: never asked or turned off before, and not
    // the first session of this installation.
    bool mayRequestNow() const;
    // Shows the rating dialog; `answered` runs once with the player's answer.
    // Asking counts as the one time of this installation.
    void requestReview(std::function<void(Answer)> answered);
    // No rating is asked again on this installation.
    static void turnOff();
    // Counts one session of the game (called once at start-up).
    static void countSession();

    // Where rating opens: the store's review page of this app (settings
    // store_url_ios and store_app_id, then "?action=write-review").
    static std::string reviewUrl();
    // Where feedback opens: a mail to the support address (support_mail).
    static std::string feedbackUrl();

    static const char* answerName(Answer a);

protected:
    // The dialog itself: shows it and reports the answer once.
    virtual void showDialog(std::function<void(Answer)> answered) = 0;
};

} // namespace vb
