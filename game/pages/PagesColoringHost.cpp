/*
 * Forwards the colouring scene's requests to the page managers, looking each one up at the moment
 * of the call. A missing manager is tolerated: queries return a fallback value and commands do
 * nothing. The story names depend on the story page, which supplies the current story id.
 */
#include "game/pages/PagesColoringHost.hpp"

#include "game/pages/HomePageManager.hpp"
#include "game/pages/PageManager.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/pages/TopicPageManager.hpp"

namespace vb {

int PagesColoringHost::currStoryId() const {
    const StoryPageManager* page = storyPage_.get();
    // Without a story page the id is -1, and both name lookups pass that on to their manager.
    return page ? page->CurrStoryID() : -1;
}

bool PagesColoringHost::bugMode() const {
    const HomePageManager* home = HomePageManager::Instance.get();
    return home && home->isBugMode;
}

std::string PagesColoringHost::storyGroupName() const {
    const HomePageManager* home = HomePageManager::Instance.get();
    return home ? home->GetGroupNameByStoryId(currStoryId()) : "invalid storyid";
}

std::string PagesColoringHost::storyModeName() const {
    const PageManager* pages = PageManager::Instance.get();
    return pages ? pages->GetModeNameByStoryID(currStoryId()) : std::string("default");
}

void PagesColoringHost::showStoryPage() {
    if (StoryPageManager* page = storyPage_.get()) page->Show();
}

void PagesColoringHost::showTopicPage() {
    if (TopicPageManager* page = TopicPageManager::Instance.get()) page->Show();
}

void PagesColoringHost::storyModeFinished(int modeId) {
    if (StoryPageManager* page = storyPage_.get()) page->FinishOne(modeId);
}

void PagesColoringHost::showTip(const std::string& text) {
    if (TipsManager* tips = TipsManager::Instance.get()) tips->Show(text);
}

bool PagesColoringHost::showCover(std::function<void()> covered) {
    SwitchPagesManager* s = SwitchPagesManager::Instance.get();
    // False tells the caller that no cover was shown, so its callback was dropped and any work
    // waiting on it has to proceed another way.
    if (!s) return false;
    s->Show(std::move(covered));
    return true;
}

void PagesColoringHost::hideCover() {
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get()) s->Hide();
}

} // namespace vb
