#pragma once
// StoryList: a plain list of the stories on the home page, one card each
// (the story's card picture "mode_icons/story_<id>", its name and how many
// of its modes are revealed); tapping a card covers the screen and opens the
// story on the story page. It stands in for the home page's themed cards.
//
//   list->Refresh();              // the cards' progress, after a story changed
//   list->openStory(3);           // what a tap on the card of story 3 does
//
// The cards are built the first time the list shows, from the story table.
//
// Driver: `inspect` "StoryList" (cards with story id, name, progress);
// `call` "StoryList.openStory" [storyId].

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace vb {

class GameObject;
class Prefab;
class ScrollRect;

class StoryList : public Component, public SingleInstance<StoryList> {
public:
    static constexpr float kCardHeight = 300.f;
    static constexpr float kCardGap = 36.f;
    static constexpr float kListTop = 40.f;

    Ref<ScrollRect> list;
    const Prefab* cardPrefab = nullptr; // "icon" (Image), "name", "progress" (Text); a Button
    Ref<GameObject> bottomBtns;         // hidden with the home page when a story opens

    // Writes every card's progress again.
    void Refresh();
    // Opens the story behind the white page cover.
    void openStory(int storyId);

    int cardCount() const { return static_cast<int>(cards_.size()); }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "StoryList"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    struct Card {
        int storyId;
        Ref<GameObject> obj;
    };
    void build();
    std::vector<Card> cards_;
};

} // namespace vb
