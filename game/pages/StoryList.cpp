/*
 * Fills a scroll list with one card per row of the story table and opens the story page from it.
 * Enabling the component builds the cards if there are none and then rewrites their progress. A
 * tap and the driver call both end in openStory, which passes a callback to the page cover. That
 * callback swaps the list for the story page, and swaps back if the page did not open.
 */
#include "game/pages/StoryList.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/story/ResourcesManager.hpp"

#include <stdexcept>
#include <string>

namespace vb {

namespace {

// Gives for example "1/3" for a story with three modes of which one is revealed; a mode that is
// finished but not yet revealed does not count.
std::string progressOf(const ResourcesManager& res, const StoryInfo& info) {
    return std::to_string(res.storyFinishedModeCount(info.storyName)) + "/" +
           std::to_string(res.storyModesCount(info.storyName));
}

// A null card, a missing child and a child without a Text all give null, so callers have one
// result to test.
Text* textAt(GameObject* card, const char* path) {
    GameObject* obj = card ? card->find(path) : nullptr;
    return obj ? obj->getComponent<Text>() : nullptr;
}

} // namespace

void StoryList::awake() {
    // Only the list that claimed the instance registers with the driver. onDestroy makes the
    // matching test, so a duplicate that goes away leaves the entries of the active list alone.
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addInspect("StoryList", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("StoryList.openStory", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no story list");
        Instance->openStory(Automation::intArg(args, 0));
        return json();
    });
}

void StoryList::onDestroy() {
    if (Instance.get() != this) return;
    Automation::removeInspect("StoryList");
    Automation::removeCall("StoryList.openStory");
}

void StoryList::onEnable() {
    if (Instance.get() != this) return;
    // No cards also means that build() gave up earlier for want of the table, the content or the
    // prefab, so the next enabling tries again.
    if (cards_.empty()) build();
    Refresh();
}

void StoryList::build() {
    ResourcesManager* res = ResourcesManager::Instance.get();
    ScrollRect* scroll = list.get();
    RectTransform* content = scroll ? scroll->content.get() : nullptr;
    if (!res || !content || !cardPrefab) return;
    // Positions run downwards as negative y: the first card sits at -40 and the second at -40 -
    // (300 + 36) = -376.
    float y = -kListTop;
    for (const auto& [id, info] : res->allStoryModesInfo) {
        GameObject* card = instantiate(*cardPrefab, content->gameObject());
        if (auto* rt = dynamic_cast<RectTransform*>(card->transform())) rt->setAnchoredPosition({0.f, y});
        y -= kCardHeight + kCardGap;
        if (GameObject* icon = card->find("icon"))
            if (auto* img = icon->getComponent<Image>()) {
                // Without a picture the card keeps the sprite, type and tint of its prefab.
                if (auto sprite = res->GetIconByName("story_" + std::to_string(id))) {
                    img->setSprite(std::move(sprite));
                    img->type = Image::Type::Simple;
                    img->color = glm::vec4(1.f);
                }
            }
        if (Text* name = textAt(card, "name")) name->text = info.storyName;
        // The handler copies the story id, because the loop's own variables are gone by the time
        // of a tap.
        if (auto* button = card->getComponent<Button>())
            button->onClick.add([this, storyId = id] { openStory(storyId); }, this);
        cards_.push_back({id, Ref<GameObject>(card)});
    }
    // With two cards y ends at -40 - 2 × 336 = -712, so the content is 752 high: the cards, the
    // gap after each of them and a margin of 40 at both ends.
    content->setSizeDelta({content->sizeDelta().x, -y + kListTop});
}

void StoryList::Refresh() {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    if (!res) return;
    for (const Card& c : cards_) {
        const StoryInfo* info = res->storyInfo(c.storyId);
        if (Text* t = textAt(c.obj.get(), "progress"); t && info) t->text = progressOf(*res, *info);
    }
}

void StoryList::openStory(int storyId) {
    ResourcesManager* res = ResourcesManager::Instance.get();
    const StoryInfo* info = res ? res->storyInfo(storyId) : nullptr;
    if (!info) {
        Log::error("there is no story {0} to open", storyId);
        return;
    }
    // Copied because the callback may run after this method has returned. Show copies both again,
    // so the pointers passed to it need to last only for that call.
    const StoryInfo row = *info;
    StoryData data;
    data.story_icon = res->GetIconByName("story_" + std::to_string(storyId));
    data.story_gray = res->GetIconByName("story_" + std::to_string(storyId) + "_gray");
    // The list may be destroyed while the cover is still closing; the Ref then gives null and the
    // callback skips the list.
    const Ref<StoryList> self(this);
    auto open = [self, row, data] {
        StoryPageManager* page = StoryPageManager::Instance.get();
        if (!page) return;
        if (StoryList* l = self.get()) {
            l->gameObject()->setActive(false);
            if (GameObject* bar = l->bottomBtns.get()) bar->setActive(false);
        }
        page->Show(&row, &data);
        // Show returns nothing, so whether the page is visible is what tells an opened story from
        // a refused one.
        if (page->shown()) return;
        // Refused (logged): the list comes back and the cover goes.
        if (StoryList* l = self.get()) {
            l->gameObject()->setActive(true);
            if (GameObject* bar = l->bottomBtns.get()) bar->setActive(true);
        }
        if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get()) cover->Hide();
    };
    // Without a cover the swap happens at once, inside this call.
    if (SwitchPagesManager* cover = SwitchPagesManager::Instance.get())
        cover->Show(open);
    else
        open();
}

nlohmann::json StoryList::inspectState() const {
    nlohmann::json cards = nlohmann::json::array();
    for (const Card& c : cards_) {
        Text* name = textAt(c.obj.get(), "name");
        Text* progress = textAt(c.obj.get(), "progress");
        cards.push_back({{"storyId", c.storyId},
                         {"name", name ? name->text : std::string()},
                         {"progress", progress ? progress->text : std::string()}});
    }
    return {{"shown", gameObject()->activeInHierarchy()}, {"cards", cards}};
}

} // namespace vb
