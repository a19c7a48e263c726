#pragma once
// AchievementPageManager: the achievement page, the bar's third page. Two
// tabs: the achievements tab with one badge per story group
// (PixelAchievementController) and the works tab, the player's gallery of
// finished models: finished story modes first, in table order, then
// finished topic models. A tap on a work covers the screen with the white
// transition and opens the model again with the entry type "achievement",
// which brings the player back to this page when they leave it.
//
//   AchievementPageManager::Instance->OnWorkClick();   // the gallery, built if needed
//   AchievementPageManager::Instance->OnAchieveClick(); // the badges
//
// The gallery is built by a routine, one card per frame, and only when the
// works tab is chosen after the page came back (each showing forgets the
// last build: modelsRefreshed). Cards are made from modeCardPref when more
// are needed and never removed; card i takes workCradColors[i mod 10]. A
// story card shows the icon mode id + "_color"; a topic card the coloured
// thumbnail "topicId_index" and only shows once it has arrived. A card past
// the works of this build, or whose picture did not arrive, is hidden and
// cannot be tapped: a card's tap and its being shown are always set
// together. A card's bottom right corner is kept free for a small button.
//
// Driver: `call` "AchievementPageManager.OnAchieveClick", ".OnWorkClick",
// ".OnWorkCardClick" [card index] (the card's tap; refused when the card is
// hidden), ".OnBadgeClicked" [groupIndex], ".OnDetailCloseClicked";
// `inspect` "AchievementPageManager" (tab, modelsRefreshed, loading, the
// badges with counts and fill, the works in order, the detail panel).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vb {

class GameObject;
class Prefab;
class PixelAchievementController;
class RawImage;
class ScrollRect;
class TopicPageManager;

class AchievementPageManager : public Component, public SingleInstance<AchievementPageManager> {
public:
    static constexpr float kIconBox = 320.f; // a work's picture fits a box this big

    // --- Scene references ---
    Ref<GameObject> achievementParent, workParent;
    // The tab buttons: each has an image and a child "unselect" with an image.
    Ref<GameObject> achieveBtn, workBtn;
    Ref<ScrollRect> achieveScroll, workScroll; // work cards live under workScroll's content
    const Prefab* modeCardPref = nullptr;      // a work card: "state color", "model icon" and a Button
    std::vector<glm::vec4> workCradColors;     // card i takes entry i mod 10
    // The cards showing story works and topic works in the last build.
    std::vector<Ref<GameObject>> storyWorkGos, topicWorkGos;
    std::vector<Ref<GameObject>> totalWorkGos; // every card made so far, in list order
    bool modelsRefreshed = false;
    Ref<GameObject> loading;
    Ref<TopicPageManager> topicManager;
    Ref<GameObject> bottomBtns;
    // The detail panel the badges open.
    Ref<GameObject> detailsContent;
    // The line shown in the works tab when a build found no finished model.
    Ref<GameObject> emptyTip;

    // --- Operations ---
    void OnAchieveClick();
    void OnWorkClick();
    // The routine that builds the works list (started by OnWorkClick).
    Routine refreshWorkModels();
    // The image takes its picture's size, then a uniform scale that fits it
    // in a maxSize × maxSize box. No picture: scale 1 (the placeholder).
    static void reSetImageSize(RawImage* img, float maxSize);
    // "Home_12" → ("Home", 12), split at the last '_'; nullopt when there is
    // no '_' or no whole number after it.
    static std::optional<std::pair<std::string, int>> splitTopicWork(const std::string& topicId_index);
    // The colour of card i.
    glm::vec4 cardColor(std::size_t i) const;

    // The tab shown: "achievement" or "work".
    std::string tabSelected() const;
    // The badges under the achievements tab.
    std::vector<PixelAchievementController*> badges() const;
    // Card i's tap, as a finger's; false when the card is hidden or has none.
    bool tapWorkCard(std::size_t i);

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "AchievementPageManager"; }

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void selectTab(bool achievements);
    // Shows the card with this tap, or hides it with none: both at once.
    // onMovie, when given, is bound to the card's "movie btn" (its
    // turntable movie); the button shows only with it.
    static void setCard(GameObject* card, std::function<void()> onTap, std::function<void()> onMovie = nullptr);
    GameObject* cardAt(std::size_t i);
    void enter(std::function<void()> goToLevel);

    bool activated_ = false;
    int build_ = 0;         // counts builds, so that a late thumbnail of an old build is dropped
    bool entering_ = false; // a card was tapped; its model is being entered
    RoutineHandle refresh_;
    // What each card shows in this build: "story 3" or "topic Home_2".
    std::vector<std::string> works_;
};

} // namespace vb
