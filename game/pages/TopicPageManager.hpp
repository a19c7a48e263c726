#pragma once
// TopicPageManager: the topic page: a list of topics (flat collections of
// models) and, for the open topic, the grid of its model cards. Tapping a
// card covers the screen and starts colouring that model; coming back from
// the colouring scene shows the grid of the same topic again, refreshed.
//
//   TopicPageManager::Instance->onTopicClick("Home");           // the grid of Home
//   TopicPageManager::Instance->onClickModelCard("Home", 3);    // colour model 3 of Home
//   TopicPageManager::Instance->Show();                         // back from colouring
//
// The first time the page shows, it builds one card per topic, a frame each:
// its colour, its "is new" badge (until the card is first tapped:
// "TopicTitleIsNew_" + topic id becomes 1), its name picture, its icon and
// how many of its models are finished.
// Pictures are found by name under "mode_icons/": the icon by the topic id
// ("mode_icons/Home"), the card's name as "topicname_" + the topic's name
// ("topicname_Decorate" for Home, "topicname_garden" for Garden) and the
// grid's title in lower case ("topicname_decorate"). A name picture that is
// not shipped is drawn from the topic's title, translated.
//
// The grid shows the topic's models in the order of the table
// "pixel_model_order" (ModelOrder) through a recycling GridView: only the
// cells in view exist, each filled by a MyGridItemViewsHolder from its
// MyGridItemModel (thumbnail, progress or finished logo, card colour).
//
// The player's own models (ImportedModels) are the topic "My Models": its
// card comes after the shipped ones while it has a model, its grid shows
// their pictures from the data folder, and each of its cards can be removed
// (the "×", then "Remove"). The page follows the importer (ModelImporter):
// a new model shows at once, a removed one goes.
//
// Driver: `inspect` "TopicPageManager"; `call` "TopicPageManager.Show",
// ".onTopicClick" [topicId], ".onClickModelCard" [topicId, index],
// ".OnReturnClick", ".TopicFinishedModelsID".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"
#include "game/pages/ModelOrder.hpp"
#include "game/pages/MyGridItemModel.hpp"

#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class GameObject;
class GridView;
class Image;
class Prefab;
class ScrollRect;
class Sprite;

class TopicPageManager : public Component, public SingleInstance<TopicPageManager> {
public:
    static constexpr std::string_view kIsNewKey = "TopicTitleIsNew_";
    static constexpr std::string_view kIconFolder = "mode_icons/";
    // The list's layout: room above the first card and between cards.
    static constexpr float kListTop = 60.f;
    static constexpr float kCardGap = 40.f;
    // Longest side of a shipped topic icon, which the "My Models" icon keeps to.
    static constexpr float kImportedIconSide = 320.f;

    // --- Scene references ---
    const Prefab* topicPrefab = nullptr; // a topic card
    const Prefab* modelPrefab = nullptr; // a grid cell, which the grid makes as it needs
    const Prefab* comSoonPrefab = nullptr; // the "more to come" entry after the last card
    // The topic list and the model grid; each is shown or hidden through its
    // parent object.
    Ref<ScrollRect> topicsScroll, modelsScroll;
    // The topic ids in card order, and each topic's title (English, the
    // translation key) for name pictures that are not shipped.
    std::vector<std::string> topicIds;
    std::vector<std::string> topicTitles;
    Ref<GameObject> bottomBtns;
    // Background colour of topic card i.
    std::vector<glm::vec4> topicCardColors;
    // The colour of the "My Models" card.
    glm::vec4 importedCardColor{0.8f, 0.8f, 0.95f, 1.f};
    // The topic cards, in order, once built.
    std::vector<Ref<GameObject>> topicGos;
    // The display order table; empty until it is loaded.
    std::vector<ModelOrder> modelOrders;
    // The topic of the grid; "" until one is opened.
    std::string currTopicId;
    // The title picture over the grid.
    Ref<Image> currTopicName;
    Ref<GridView> gripAdapter;
    // What the grid shows, in grid order.
    std::vector<MyGridItemModel> records;

    // --- Operations ---
    // Back from colouring: hides the bottom bar, shows the page on the grid
    // of currTopicId and refreshes it (which ends the white transition). With
    // no topic opened yet it shows the topic list, with the bottom bar.
    void Show();
    void Hide();
    bool shown() const;
    bool gridShown() const;
    // Opens a topic's grid (the card's tap).
    void onTopicClick(const std::string& topicID);
    // Rebuilds the grid's records of a topic, hands them to the grid and
    // ends the white transition.
    void refreshModes(const std::string& topicId);
    // Covers the screen, then hides the page and the bottom bar and starts
    // colouring model `index` of `topicId`.
    void onClickModelCard(const std::string& topicId, int index);
    // The grid's back button: to the top of the grid, then the topic list
    // with the bottom bar.
    void OnReturnClick();
    // "topicId_index" of every finished model of every topic, in topic and
    // index order.
    std::vector<std::string> TopicFinishedModelsID() const;

    // The picture names of a topic: on its card, and over its grid.
    static std::string cardNamePicture(const std::string& topicId);
    static std::string gridTitlePicture(const std::string& topicId);
    // Whether the topic's card still shows its "is new" badge.
    static bool isNew(const std::string& topicId);

    int refreshes() const { return refreshes_; }
    bool cardsBuilt() const { return cardsBuilt_; }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "TopicPageManager"; }

protected:
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDestroy() override;

private:
    Routine startUp();
    void setUpCard(GameObject* card, int i, const std::string& topicId);
    // Card i of topicIds, made and placed.
    void addCard(std::size_t i);
    // The list's height and the "more to come" line below the last card.
    void layoutList();
    // Adds or takes away the "My Models" card as the topic has models or not.
    void syncImportedCard();
    // The "My Models" card's icon: its oldest model's coloured picture.
    void showImportedIcon(GameObject* card);
    void onImportedChanged();
    void loadOrderTable();
    void showList(bool list);
    // "finished/all" on each topic card.
    void refreshCardCounts();
    // Makes (or finds) the picture "mode_icons/<name>" and shows it at its own
    // size in `image`.
    void showNamePicture(Image* image, const std::string& name, const std::string& title, glm::vec4 outline);
    std::string titleOf(const std::string& topicId) const;
    void buildGridCallbacks();

    bool started_ = false;
    bool cardsBuilt_ = false;
    bool ordersLoaded_ = false;
    bool entering_ = false; // a card was tapped; the model is being entered
    float cardHeight_ = 0.f;
    int refreshes_ = 0;
    RoutineHandle startUp_;
    Ref<GameObject> comSoon_;
    // Name pictures drawn from titles, by resource name.
    std::map<std::string, std::shared_ptr<Sprite>> namePictures_;
};

} // namespace vb
