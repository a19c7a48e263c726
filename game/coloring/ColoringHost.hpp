#pragma once
// ColoringHost: what the colouring scene asks of the pages around it. The
// colouring scene sits below the pages, so it never names one: the scene
// set-up hands it a host that the pages implement (PagesColoringHost), and
// without one the colouring scene plays on by itself (tests of its rules).
//
//   if (ColoringHost* h = host.get()) h->showCover([this] { h->showStoryPage(); });

#include <functional>
#include <string>

namespace vb {

class ColoringHost {
public:
    virtual ~ColoringHost() = default;

    // Every lock open (the home page's test switch).
    virtual bool bugMode() const = 0;
    // The group of the story the player is in: its name chooses the play list.
    virtual std::string storyGroupName() const = 0;
    // The mode name of the story the player is in ("default" when unknown): the
    // stage of a story model in the analytics is "<mode name>_<mode id>".
    virtual std::string storyModeName() const = 0;

    // Back from colouring: the page the model was entered from.
    virtual void showStoryPage() = 0;
    virtual void showTopicPage() = 0;
    // A story model was finished; the story page reveals its mode.
    virtual void storyModeFinished(int modeId) = 0;
    // A short notice to the player.
    virtual void showTip(const std::string& text) = 0;

    // The page cover: covers the screen and runs `covered` once it does.
    // False when there is no cover; `covered` has not run then.
    virtual bool showCover(std::function<void()> covered) = 0;
    // Lifts the cover (nothing when there is none).
    virtual void hideCover() = 0;
};

} // namespace vb
