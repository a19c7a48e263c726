#pragma once
// StoryPageHost: what a story object asks of the pages around it. The story
// sits below the pages, so it never names one: the story page implements this
// and hands it to Story::setHost when it shows a story (and the home page's
// part, OnFinishedOnStory, goes through the same host).
//
//   if (StoryPageHost* h = story.host()) h->setIsopened(false);   // no taps until the finish ends
//
// Without a host a story still runs its reveal and finish, and tells nobody.

namespace vb {

class StoryPageHost {
public:
    virtual ~StoryPageHost() = default;

    // The story page takes taps, drags and its return button.
    virtual bool isopened() const = 0;
    virtual void setIsopened(bool on) = 0;
    // Refreshes the page's progress text and the tips of its mode tiles.
    virtual void RefreshTip() = 0;
    // Moves the tutorial finger onto the page's return button.
    virtual void FingerReturnPosition() = 0;
    // The finish show is over: the page offers its reward tip.
    virtual void OnStoryFinishedEffEnd() = 0;
    // The id of the story on the page (-1 when none).
    virtual int CurrStoryID() const = 0;
    // The home page learns that every mode of the story is revealed.
    virtual void OnFinishedOnStory(int storyId) = 0;
};

} // namespace vb
