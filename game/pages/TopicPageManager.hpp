#pragma once
// TopicPageManager: the topic page: a list of topics (flat collections of
// models) and, for the open topic, the grid of its model cards. Tapping a
// card covers the screen and starts colouring that model; coming back from
// the colouring scene shows the grid of the same topic again.
//
//   TopicPageManager::Instance->onClickModelCard("Home", 3);   // colour model 3 of Home
//   TopicPageManager::Instance->Show();                        // back from colouring
//
// Here now: showing the page on the open topic's grid, its refresh (which
// ends the white transition) and entering a model. The topic cards and the
// recycling grid with its thumbnails come with the topic page's own work.
//
// Driver: `inspect` "TopicPageManager".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vb {

class GameObject;

class TopicPageManager : public Component, public SingleInstance<TopicPageManager> {
public:
    Ref<GameObject> topicsScroll; // the topic list's parent object
    Ref<GameObject> modelsScroll; // the model grid's parent object
    std::vector<std::string> topicIds;
    Ref<GameObject> bottomBtns;
    // The topic whose grid is open; "" at first.
    std::string currTopicId;

    // Hides the bottom bar, shows the page on the grid of currTopicId and
    // refreshes it.
    void Show();
    void Hide();
    bool shown() const;
    // Rebuilds the grid of a topic and ends the white transition.
    void refreshModes(const std::string& topicId);
    // Covers the screen, then hides the page and the bottom bar and starts
    // colouring model `index` of `topicId`.
    void onClickModelCard(const std::string& topicId, int index);

    int refreshes() const { return refreshes_; }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "TopicPageManager"; }

protected:
    void awake() override;

private:
    int refreshes_ = 0;
};

} // namespace vb
