// The topic page counts and shows its models from the counts table and the
// saves' summaries: showing it parses no model.

#include "engine/core/GameObject.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/TopicTestWorld.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(TopicPageCounts, ShowingTopicsAndTheirGridsParsesNoModel) {
    TopicTestWorld w;
    // No model file is shipped at all: a page that loaded one would find
    // nothing and show empty counts.
    w.put("pixel_model_counts.json",
          R"({"Home": [{"cells": 200, "layers": 5}, {"cells": 8, "layers": 2}, {"cells": 30, "layers": 3}],
              "Garden": [{"cells": 12, "layers": 4}]})");
    w.put("pixel_model_order.json",
          R"([{"shapeID": "Home0", "order": 0}, {"shapeID": "Home1", "order": 1}, {"shapeID": "Home2", "order": 2},
              {"shapeID": "Garden0", "order": 0}])");
    // Home0 is a quarter coloured, Home1 finished (its saved height lowered
    // to 1), Home2 never played.
    w.kv().setString("Home0_save", "saved record");
    w.kv().setString("Home0_progress", Shape::summaryText({1, 5, 57}));
    w.kv().setString("Home1_save", "saved record");
    w.kv().setString("Home1_progress", Shape::summaryText({1, 1, 8}));

    w.openPage();
    const auto cardText = [&](const std::string& topic) {
        GameObject* line = w.rt->scene.findActiveByName("topic " + topic)->find("finished count/text");
        return line->getComponent<Text>()->text;
    };
    EXPECT_EQ(cardText("Home"), "1/3");
    EXPECT_EQ(cardText("Garden"), "0/1");

    w.page().onTopicClick("Home");
    w.frames(2);
    const nlohmann::json state = w.page().inspectState();
    ASSERT_EQ(state["records"].size(), 3u);
    EXPECT_EQ(state["records"][0]["progress"], "29%"); // 57 of 200, rounded up
    EXPECT_EQ(state["records"][1]["isFinished"], true);
    EXPECT_EQ(state["records"][2]["progress"], "");
    EXPECT_EQ(state["records"][2]["isFinished"], false);
    EXPECT_EQ(w.page().TopicFinishedModelsID(), std::vector<std::string>{"Home_1"});
    w.page().OnReturnClick();
    w.page().onTopicClick("Garden");
    w.frames(2);

    EXPECT_TRUE(PixelBuilderModel::AllShapes_topic.empty()) << "a topic was loaded to be shown";
    EXPECT_EQ(PixelBuilderModel::currShape, nullptr);
}

} // namespace
} // namespace vb
