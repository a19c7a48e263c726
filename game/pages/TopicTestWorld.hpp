#pragma once
// TopicTestWorld: the main scene in simulated time with topics to show: an
// order table in the asset folder and topic models straight in the caches.
// Test code only: nothing in the game includes it.
//
//   TopicTestWorld w;
//   w.putTopic("Home", {w.cubes(10, 2, 10), w.cubes(1, 1, 1)}, {{"Home0", 5}, {"Home1", 1}});
//   w.openPage();                        // the list, its cards built
//   w.page().onTopicClick("Home");

#include "engine/core/GameObject.hpp"
#include "engine/ui/GridView.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/pages/TopicPageManager.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vb {

class TopicTestWorld : public ColoringTestWorld {
public:
    TopicTestWorld() { put("pixel_model_order.json", "[]"); }

    TopicPageManager& page() { return *TopicPageManager::Instance; }
    GridView& grid() { return *page().gripAdapter; }

    // A full box of sx × sy × sz voxels in one colour.
    static Shape cubes(int sx, int sy, int sz) {
        std::vector<Voxel> v;
        for (int x = 0; x < sx; ++x)
            for (int y = 0; y < sy; ++y)
                for (int z = 0; z < sz; ++z) v.push_back({x, y, z, 0});
        return model(sx, sy, sz, v, 1);
    }

    // The topic's models in the cache, and the order table's entries (all
    // topics put so far, in the order given).
    void putTopic(const std::string& topicId, std::vector<Shape> models,
                  const std::vector<std::pair<std::string, int>>& order) {
        for (std::size_t i = 0; i < models.size(); ++i) models[i].ShapeID = topicId + std::to_string(i);
        PixelBuilderModel::AllShapes_topic[topicId] = std::move(models);
        for (const auto& [id, rank] : order) table_.push_back({{"shapeID", id}, {"order", rank}});
        put("pixel_model_order.json", table_.dump());
    }

    // Shows the page on its list and runs frames until its cards are built.
    void openPage() {
        page().Show();
        for (int i = 0; i < 20 && !page().cardsBuilt(); ++i) frames(1);
    }

private:
    nlohmann::json table_ = nlohmann::json::array();
};

} // namespace vb
