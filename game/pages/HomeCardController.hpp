#pragma once
// HomeCardController: one story's card on the home page: its coloured icon
// over the grey one (filled in proportion to the story's progress), its
// name, and one of the lock, the price box, the progress box or the
// "finished" flag.
//
//   card->Init(info, data, home->isStoryUnlocked(id), [id] { ... });
//   card->refresh();          // after a coin unlock: the boxes again
//   card->DoFingetTutor();    // the tutorial's finger on this card
//
// What shows (the lock, price box, progress box, finished flag):
//   unlocked and finished                     flag only
//   unlocked, not finished, ordinary or bought progress box only
//   unlocked, not finished, coin, not bought  lock and price box
//   locked coin story                         price box (the lock as it was)
//   locked ordinary story                     lock only
// The progress box is the parent of progressText, the price box the parent
// of priceText.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "game/story/StoryInfo.hpp"

#include <nlohmann/json.hpp>

#include <functional>

namespace vb {

class Button;
class GameObject;
class Image;
class Text;

class HomeCardController : public Component {
public:
    Ref<Image> gradientColor;
    Ref<Image> storyIcon;
    Ref<Image> story_gray;
    Ref<Image> progressImg;
    Ref<Text> progressText;
    Ref<GameObject> statusFlage;
    Ref<Image> sketch;
    Ref<Button> button;
    Ref<Text> storyName;
    Ref<GameObject> _lock;
    Ref<Text> priceText;
    StoryInfo story;
    bool isUnlocked = false;
    Ref<GameObject> fingerDot;

    void Init(const StoryInfo& story, const StoryData& storyData, bool isUnlocked, std::function<void()> onClick);
    // The finished state, texts, boxes and fill again, for the stored story
    // and lock.
    void refresh();
    void DoFingetTutor();

    // The coloured part of the icon: finished models / models (0 without models).
    float fill() const;
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "HomeCardController"; }

private:
    // Steps the set-up and refresh share: the texts, boxes and fill.
    void showState();
};

} // namespace vb
