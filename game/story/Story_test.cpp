/*
 * Checks how a story reveals its modes, plays its finish show, asks for a rating and answers
 * automation calls. A test builds a StoryTestWorld, writes the stored keys a played game would
 * have left, calls Show and then runs frames on the engine clock. Results are read from the stored
 * keys, the calls noted by RecordingPage, the dialogs counted by RecordingReview and the drained
 * events. Times are compared within 0.03 seconds, because conditions are looked at only between
 * frames.
 */
#include "game/story/Story.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/UrlOpener.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/story/StoryTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

using json = nlohmann::json;

// Object names count from 1 and ids from 0: the object "12" has id 11 and writes 11_status and
// 11_clickedShow. A name that is no number gives the id -1 and an error in the log.
TEST(ModeController, TheIdIsTheObjectNameMinusOneAndNamesItsKeys) {
    StoryTestWorld w({1, 12});
    struct Case {
        const char* name;
        int id;
    };
    for (const Case& c : {Case{"1", 0}, Case{"12", 11}}) {
        SCOPED_TRACE(c.name);
        ModeController* m = w.story->gameObject()->find(std::string("diorama/") + c.name)->getComponent<ModeController>();
        EXPECT_EQ(m->modeID(), c.id);
        m->isFinished(true);
        m->clickedShow(true);
        EXPECT_EQ(w.kv.getInt(std::to_string(c.id) + "_status", 0), 1);
        EXPECT_EQ(w.kv.getInt(std::to_string(c.id) + "_clickedShow", 0), 1);
    }
    GameObject* odd = w.scene.createObject("seven");
    // The capture has to exist before the component is added, or the error logged for the bad name
    // would be missed.
    Log::Capture log;
    EXPECT_EQ(odd->addComponent<ModeController>()->modeID(), -1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the mode seven's name is not a number"));
}

TEST(Story, QuestionsAboutAModeItDoesNotHave) {
    StoryTestWorld w({1, 2});
    w.story->Show();
    // A mode the story does not have counts as finished but not as clicked, so the two answers
    // differ for the same unknown id.
    EXPECT_TRUE(w.story->isFinished(40));
    EXPECT_FALSE(w.story->isClicked(40));
    EXPECT_FALSE(w.story->isFinished(1));
    EXPECT_EQ(w.story->ModesId(), (std::vector<int>{0, 1}));
    w.kv.setInt("1_status", 2); // finished, though not the value a shown mode has
    EXPECT_TRUE(w.story->isFinished(1));
    EXPECT_EQ(w.story->finishedCount(), 0);
}

TEST(Story, FinishingAModeTwiceCountsTwiceAndSetsTheUserProperty) {
    StoryTestWorld w({1, 2});
    // Empties the queue first, so that the values gathered below come only from the two FinishOne
    // calls.
    Automation::drainEvents();
    w.story->FinishOne(1);
    w.story->FinishOne(1);
    EXPECT_EQ(w.kv.getInt("tessmora_finished_modes_count", 0), 2);
    EXPECT_EQ(w.kv.getInt("1_status", 0), 1);
    // Kept in a named variable because the loop below walks a reference into it; a temporary would
    // be gone before the first step.
    const json events = Automation::drainEvents();
    std::vector<std::string> values;
    for (const json& p : events["userProperties"])
        if (p["name"] == "diorama_count") values.push_back(p["value"].get<std::string>());
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2"})) << events.dump();

    Log::Capture log;
    w.story->FinishOne(9);
    EXPECT_TRUE(log.contains(LogLevel::Error, "the mode 9 dose not exist in this story"));
    // An unknown mode is only logged; the stored total stays at the 2 reached above.
    EXPECT_EQ(w.kv.getInt("tessmora_finished_modes_count", 0), 2);
}

// The three modes cover the three states: mode 0 is finished and revealed and is shown, mode 1 is
// only finished and gets a hint at its anchor, and mode 2 is neither and gets nothing.
TEST(Story, BecomingVisibleShowsOnlyRevealedModesGreyWithHintsOverTheFinishedOnes) {
    StoryTestWorld w({1, 2, 3});
    w.finish(0);
    w.reveal(0);
    w.finish(1); // finished, not revealed: a hint
    w.story->Show();
    w.e.runtime.runFrame();
    EXPECT_TRUE(w.mode(0)->gameObject()->activeInHierarchy());
    EXPECT_FALSE(w.mode(1)->gameObject()->activeSelf());
    EXPECT_FALSE(w.mode(2)->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(w.story->whiteScale(), Story::kGrey);
    EXPECT_FALSE(w.story->allLights.at(0)->enabled());
    EXPECT_EQ(w.story->storyMehsrenderers.at(0)->material()->shaderName(), "Ovix/StoryDiffuse");
    ASSERT_EQ(w.hints->activeTipGos.size(), 1u);
    EXPECT_EQ(w.hints->worldPosesOfTip.at(0).get(), w.anchor(1));
    // Hidden: the story goes back to its place and the hints go.
    w.story->transform()->setLocalPosition({3.f, 0.f, 0.f});
    w.story->Hide();
    EXPECT_EQ(w.story->transform()->localPosition(), glm::vec3(0.f));
    EXPECT_TRUE(w.hints->activeTipGos.empty());
}

// Tapping the hint and calling ShowMode must lead to the same sequence: the key is stored, the
// hints go and the page locks at once, the mode object appears kAfterReveal later, and the finish
// is reported 1.5 seconds after the tap.
TEST(Story, BothRevealsOfTheLastModeStartTheFinishOneAndAHalfSecondsAfterTheTap) {
    for (bool fromHint : {true, false}) {
        SCOPED_TRACE(fromHint ? "tap hint" : "tile");
        StoryTestWorld w({1, 2, 3});
        // All three modes are finished and only mode 2 is unrevealed, so exactly one hint is up
        // and revealing it completes the story.
        w.finishAndRevealAllBut(3, 2);
        w.story->Show();
        w.e.runtime.runFrame();
        ASSERT_EQ(w.hints->activeTipGos.size(), 1u);
        const double tap = w.now();
        if (fromHint)
            w.hints->activeTipGos[0]->getComponent<Button>()->onClick.invoke();
        else
            w.story->ShowMode(2);
        EXPECT_EQ(w.kv.getInt("2_clickedShow", 0), 1);
        EXPECT_TRUE(w.hints->activeTipGos.empty());
        EXPECT_FALSE(w.page.opened);
        const double grown = w.timeWhen([&] { return w.mode(2)->gameObject()->activeSelf(); });
        EXPECT_NEAR(grown - tap, Story::kAfterReveal, 0.03);
        const double finished = w.timeWhen([&] { return w.page.when("OnFinishedOnStory 3") >= 0; });
        EXPECT_NEAR(finished - tap, 1.5, 0.03);
        EXPECT_EQ(w.page.count("RefreshTip"), 1);
        bool logged = false;
        const json drained = Automation::drainEvents();
        for (const json& ev : drained["events"])
            logged |= ev["name"] == "game_scene_finish" && ev["params"] == json{{"name", "Story 3"}, {"status", "no"}};
        EXPECT_TRUE(logged) << drained.dump();
    }
}

TEST(Story, TheFinishShowClosesAtThreeSixSecondsOrWhenTheGrowsEnd) {
    struct Case {
        int modes;
        double closesAt; // after the show starts
    };
    for (const Case& c : {Case{8, 3.6}, Case{9, 3.6}, Case{10, 4.0}}) {
        SCOPED_TRACE(c.modes);
        StoryTestWorld w(modeNumbers(c.modes));
        // No mode has the id -1, so nothing is held back and every mode is both finished and
        // revealed.
        w.finishAndRevealAllBut(c.modes, -1);
        w.story->Show();
        w.e.runtime.runFrame();
        const double start = w.now();
        w.story->OnStoryFinished();
        const double showAt = w.timeWhen([&] { return w.hints->storyFinishedEff1->activeSelf(); });
        EXPECT_NEAR(showAt - start, Story::kShowStart, 0.03);
        const double closed = w.timeWhen([&] { return w.story->finishShowClosed(); });
        EXPECT_NEAR(closed - showAt, c.closesAt, 0.03);
        // Every mode grew back in, in full colour.
        for (int id = 0; id < c.modes; ++id) EXPECT_TRUE(w.mode(id)->gameObject()->activeSelf()) << id;
        // Gives the return to full colour, the lights and the unlocking of the page time to
        // complete after the close.
        w.advance(3.0);
        EXPECT_FLOAT_EQ(w.story->whiteScale(), 1.f);
        EXPECT_TRUE(w.story->allLights.at(0)->enabled());
        EXPECT_TRUE(w.page.opened);
    }
}

// Story 0 asks for a rating and shows no reward tip, while story 3 does the opposite. Both report
// their finish to the page exactly once.
TEST(Story, TheRewardTipFollowsEveryStoryButTheFirstAndTheRatingOnlyTheFirst) {
    struct Case {
        int storyId;
        int rewardTips;
        int ratings;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{3, 1, 0}}) {
        SCOPED_TRACE(c.storyId);
        StoryTestWorld w({1, 2}, c.storyId);
        // Without a second session the review would be held back, and story 0 would show no
        // dialog.
        w.kv.setInt(StoreReview::kSessionsKey, 2); // not the first session
        w.finishAndRevealAllBut(2, -1);
        w.story->Show();
        w.story->OnStoryFinished();
        // Adds up the whole show: its start delay, the close, the unlock after it and a small
        // margin. Two modes are few enough for the fixed close time to apply.
        w.advance(Story::kShowStart + Story::kCloseAt + Story::kUnlockAfterClose + 0.1);
        EXPECT_EQ(w.page.count("OnStoryFinishedEffEnd"), c.rewardTips);
        EXPECT_EQ(w.review.shown, c.ratings);
        EXPECT_EQ(w.page.count("OnFinishedOnStory " + std::to_string(c.storyId)), 1);
    }
}

// The finish reads the first-enter flag, returns the finger and clears the flag. The wait ends
// just after the close, so the finger has to move by then and not only at the unlock.
TEST(Story, TheFirstFinishMovesTheTutorialFingerOnce) {
    StoryTestWorld w({1});
    PixelBuilderModel::isFirstEnter(true);
    w.finishAndRevealAllBut(1, -1);
    w.story->Show();
    w.story->OnStoryFinished();
    w.advance(Story::kShowStart + Story::kCloseAt + 0.1);
    EXPECT_EQ(w.page.count("FingerReturnPosition"), 1);
    EXPECT_FALSE(PixelBuilderModel::isFirstEnter());
}

// Postpone is the one answer that leaves the requested key unset, so the player can be asked
// again. Refuse opens nothing but still turns the question off.
TEST(Story, TheRatingAnswers) {
    struct Case {
        StoreReview::Answer answer;
        const char* opens; // "" for nothing
        bool turnsOff;
    };
    const Case cases[] = {
        {StoreReview::Answer::Rate, "https://store.voxbloom.invalid/ios/voxbloom/id1000000000?action=write-review", true},
        {StoreReview::Answer::Feedback, "mailto:support@voxbloom.invalid", true},
        {StoreReview::Answer::Refuse, "", true},
        {StoreReview::Answer::Postpone, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StoreReview::answerName(c.answer));
        StoryTestWorld w({1});
        std::vector<std::string> opened;
        // Collects the addresses in a list, so the test can compare what the answer opened.
        UrlOpener::Fake fake([&](const std::string& url) { opened.push_back(url); });
        w.story->RatingCallBack(c.answer);
        EXPECT_EQ(opened, *c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
        EXPECT_EQ(w.kv.getInt(StoreReview::kRequestedKey, 0) == 1, c.turnsOff);
    }
}

// The session count goes from none to 1 to 2, and only the second session allows a request.
// Showing the dialog already uses up the one request: RecordingReview just stores the callback,
// and no answer is given here.
TEST(StoreReview, NeverInTheFirstSessionAndAtMostOncePerInstallation) {
    StoryTestWorld w({1});
    EXPECT_FALSE(w.review.mayRequestNow());
    StoreReview::countSession();
    EXPECT_FALSE(w.review.mayRequestNow()); // the first session
    StoreReview::countSession();
    EXPECT_TRUE(w.review.mayRequestNow());
    w.review.requestReview([](StoreReview::Answer) {});
    EXPECT_EQ(w.review.shown, 1);
    EXPECT_FALSE(w.review.mayRequestNow());
}

// The part rests at y 0.5 and a grow starts it at y 0 with no height. If the second Show took the
// current low place for the rest place, the part would end below 0.5.
TEST(ModeController, GrowingAgainWhileAGrowRunsEndsAtTheRestPlace) {
    StoryTestWorld w({1});
    w.finish(0);
    w.story->Show();
    Transform* part = w.mode(0)->parts().at(0);
    const glm::vec3 rest = part->localPosition();
    w.mode(0)->Show();
    EXPECT_FLOAT_EQ(part->localScale().y, 0.f);
    EXPECT_FLOAT_EQ(part->localPosition().y, rest.y - 0.5f); // half of its one-unit height
    w.advance(0.1);
    w.mode(0)->Show(); // again, from a part that is still low
    w.advance(ModeController::kGrowSeconds + 0.05);
    EXPECT_FLOAT_EQ(part->localPosition().y, rest.y);
    EXPECT_FLOAT_EQ(part->localScale().y, 1.f);
    EXPECT_EQ(w.kv.getInt("0_clickedShow", 0), 1);
}

TEST(Story, ADrivenStoryAnswersInspectAndItsCalls) {
    StoryTestWorld w({1, 2});
    w.finish(0);
    w.finish(1);
    w.reveal(1);
    w.story->Show();
    w.e.runtime.runFrame();
    const json state = (*Automation::findInspect("Story"))();
    // Both modes are finished but only mode 1 is revealed as well, and the count is 1.
    EXPECT_EQ(state["finishedCount"], 1);
    EXPECT_FLOAT_EQ(state["_WhiteScale"].get<float>(), Story::kGrey);
    EXPECT_EQ(state["modes"][0], (json{{"id", 0}, {"finished", true}, {"revealed", false}, {"visible", false}}));
    // Mode 1 is already revealed and has no hint to tap, so the call throws. Mode 0 still has its
    // hint, and tapping it stores the reveal.
    EXPECT_THROW((*Automation::findCall("Story.tapHint"))(json::array({1})), std::invalid_argument);
    (*Automation::findCall("Story.tapHint"))(json::array({0}));
    EXPECT_EQ(w.kv.getInt("0_clickedShow", 0), 1);
}

} // namespace
} // namespace vb
