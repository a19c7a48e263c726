#pragma once
// PagesColoringHost: the pages' answer to what the colouring scene asks of
// them (ColoringHost). The main scene makes one for its colouring controller;
// it reaches the pages through their instances and the story page it is given.

#include "engine/core/Object.hpp"
#include "game/coloring/ColoringHost.hpp"

namespace vb {

class StoryPageManager;

class PagesColoringHost : public ColoringHost {
public:
    explicit PagesColoringHost(Ref<StoryPageManager> storyPage) : storyPage_(storyPage) {}

    bool bugMode() const override;
    std::string storyGroupName() const override;
    std::string storyModeName() const override;
    void showStoryPage() override;
    void showTopicPage() override;
    void storyModeFinished(int modeId) override;
    void showTip(const std::string& text) override;
    bool showCover(std::function<void()> covered) override;
    void hideCover() override;

private:
    int currStoryId() const;

    Ref<StoryPageManager> storyPage_;
};

} // namespace vb
