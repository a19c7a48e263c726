#include "game/pages/TopicPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/platform/Resources.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"

namespace vb {

void TopicPageManager::awake() {
    if (!claimInstance(this)) return;
    Automation::addInspect("TopicPageManager", [] {
        return Instance ? Instance->inspectState() : nlohmann::json(nullptr);
    });
}

void TopicPageManager::Show() {
    if (GameObject* bar = bottomBtns.get()) bar->setActive(false);
    gameObject()->setActive(true);
    if (GameObject* list = topicsScroll.get()) list->setActive(false);
    if (GameObject* grid = modelsScroll.get()) grid->setActive(true);
    refreshModes(currTopicId);
}

void TopicPageManager::Hide() {
    gameObject()->setActive(false);
}

bool TopicPageManager::shown() const {
    return gameObject()->activeSelf();
}

void TopicPageManager::refreshModes(const std::string& topicId) {
    (void)topicId; // the grid's records come with the grid
    if (Resources* res = Resources::current()) res->unloadUnused();
    ++refreshes_;
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get()) s->Hide();
}

void TopicPageManager::onClickModelCard(const std::string& topicId, int index) {
    auto enter = [this, topicId, index] {
        Hide();
        if (GameObject* bar = bottomBtns.get()) bar->setActive(false);
        if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->GoToLevel(topicId, index, "normal");
    };
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get())
        s->Show(enter);
    else
        enter();
}

nlohmann::json TopicPageManager::inspectState() const {
    return {{"shown", shown()},
            {"currTopicId", currTopicId},
            {"gridShown", modelsScroll && modelsScroll->activeSelf()},
            {"refreshes", refreshes_}};
}

} // namespace vb
