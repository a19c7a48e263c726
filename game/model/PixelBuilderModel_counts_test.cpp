// PixelBuilderModel's topic queries from the counts table and the saves'
// summaries, and the fall-back to loading the topic once.

#include "game/model/PixelBuilderModel.hpp"

#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/model/Scramble.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;
using M = PixelBuilderModel;

// Each test gets a fresh engine, but PixelBuilderModel's caches are static and outlive it, so they
// are emptied both before and after a test. Without that, a topic loaded by one test would answer
// the queries of the next.
class ModelCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        M::resetForTests();
        put("pixel_camera_data.json", "[]");
    }
    void TearDown() override { M::resetForTests(); }

    void put(const std::string& name, const std::string& content) {
        // Names such as "topic models/Garden/0.json" contain folders, which std::ofstream does not
        // create by itself, so they are made first.
        const fs::path path = e.resources()->root() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // Model `index` of Garden: `voxels` cells in a 2 × 2 × 2 box.
    void shipGarden(int index, int voxels) {
        Shape s;
        s.Points = VoxelGrid(2, 2, 2);
        // The cell number is split into x, y and z, with x running fastest: cell 5 lands at (1, 0,
        // 1). Eight cells fill the box, so `voxels` must not exceed 8.
        for (int i = 0; i < voxels; ++i) s.Points.set(i % 2, i / 2 % 2, i / 4, 0);
        s.Size = {2, 2, 2, 0, 0};
        s.Palette = {{200, 100, 50, 255}};
        put(fmt::format("topic models/Garden/{}.json", index), scrambleText(s.toJson(), Settings::current().scrambleKey()));
    }
    KeyValueStore& kv() { return e.store(); }

    Engine e = Engine::forTests();
};

TEST_F(ModelCountsTest, UnplayedAndSummarisedModelsAreAnsweredFromTheTable) {
    shipGarden(0, 3);
    shipGarden(1, 5);
    // The table is what is answered: its counts differ from the files here
    // only to show that no file was read.
    put("pixel_model_counts.json", R"({"Garden": [{"cells": 30, "layers": 4}, {"cells": 50, "layers": 6}]})");
    // This text is no readable record, so the 50 finished cells expected below can only come from
    // the summary stored next to it.
    kv().setString("Garden1_save", "not read");
    // The three numbers are the finished layer, the layer count and the finished cells; layer 6 of
    // 6 is what makes the model count as finished.
    kv().setString("Garden1_progress", Shape::summaryText({6, 6, 50}));

    EXPECT_EQ(M::getModelsCntByTopicId("Garden"), 2);
    EXPECT_EQ(M::getCubesCount_topic("Garden", 0), 30);
    EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", 0), 0);
    EXPECT_FALSE(M::IsFinished("Garden", 0));
    EXPECT_EQ(M::getCubesCount_topic("Garden", 1), 50);
    EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", 1), 50);
    EXPECT_TRUE(M::IsFinished("Garden", 1));
    EXPECT_TRUE(M::AllShapes_topic.empty());

    // Once the topic is loaded (a model was entered), its records answer.
    ASSERT_TRUE(M::checkDic("Garden"));
    // The file holds 3 cells where the table says 30, so this result shows that a loaded record
    // goes before the table.
    EXPECT_EQ(M::getCubesCount_topic("Garden", 0), 3);
}

TEST_F(ModelCountsTest, WhatTheTableCannotAnswerLoadsTheTopicOnceAndKeepsTheSummary) {
    struct Case {
        const char* what;
        const char* table;
        bool savedWithoutSummary;
    };
    for (const Case& c : {Case{"no table", nullptr, false},
                          Case{"a table that is not one", R"({"Garden": [{"cells": -1, "layers": 2}]})", false},
                          Case{"a topic the table lacks", R"({"Home": [{"cells": 1, "layers": 1}]})", false},
                          Case{"a save from before summaries", R"({"Garden": [{"cells": 3, "layers": 2}]})", true}}) {
        SCOPED_TRACE(c.what);
        M::resetForTests();
        // The cases share one engine, so saves, summaries and the table of the case before have to
        // go, or they would answer for this one.
        kv().deleteAll();
        fs::remove(e.resources()->root() / "pixel_model_counts.json");
        shipGarden(0, 3);
        if (c.table) put("pixel_model_counts.json", c.table);
        Shape saved;
        if (c.savedWithoutSummary) {
            // The record is loaded once to get a valid shape and then written straight to the
            // store. SaveData is avoided because it would write the summary whose absence is being
            // tested. The reset makes the queries below start with nothing loaded.
            ASSERT_TRUE(M::checkDic("Garden"));
            saved = M::AllShapes_topic.at("Garden")[0];
            saved.FinishedCount = 2;
            kv().setString("Garden0_save", saved.toJson());
            M::resetForTests();
        }
        Log::Capture log;
        EXPECT_EQ(M::getCubesCount_topic("Garden", 0), 3);
        EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", 0), c.savedWithoutSummary ? 2 : 0);
        EXPECT_TRUE(M::AllShapes_topic.contains("Garden"));
        if (c.table && std::string(c.table).find("-1") != std::string::npos) {
            EXPECT_TRUE(log.contains(LogLevel::Error, "pixel_model_counts"));
        }
        if (c.savedWithoutSummary) {
            // Kept: the next run answers from the table and the summary.
            kv().flush();
            // Finished layer 0, 2 layers and the 2 cells set above: the load derived the summary
            // from the saved record.
            EXPECT_EQ(Shape::parseSummary(kv().getString("Garden0_progress")), (Shape::Summary{0, 2, 2}));
            M::resetForTests();
            EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", 0), 2);
            EXPECT_FALSE(M::AllShapes_topic.contains("Garden"));
        }
    }
}

TEST_F(ModelCountsTest, SavesWriteTheirSummaryAndARecordKeptAsideLosesIt) {
    shipGarden(0, 3);
    put("pixel_model_counts.json", R"({"Garden": [{"cells": 3, "layers": 2}]})");
    ASSERT_TRUE(M::checkDic("Garden"));
    Shape& s = M::AllShapes_topic.at("Garden")[0];
    s.FinishedLayerID = 1;
    std::map<int, bool> status{{0, true}};
    // The second argument becomes the finished count, so together with the finished layer 1 set
    // above the summary reads {1, 2, 2}.
    s.SaveData(&status, 2);
    kv().flush();
    EXPECT_EQ(Shape::parseSummary(kv().getString("Garden0_progress")), (Shape::Summary{1, 2, 2}));

    // A saved record that cannot be read is kept aside, and its summary goes.
    kv().setString("Garden0_save", "{broken");
    M::resetForTests();
    {
        Log::Capture log;
        ASSERT_TRUE(M::checkDic("Garden"));
    }
    kv().flush();
    // A summary that outlived its record would go on reporting 2 finished cells for a model that
    // now starts again from the shipped file.
    EXPECT_FALSE(kv().has("Garden0_progress"));
    EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", 0), 0);
}

TEST(ShapeSummary, ReadsOnlyWhatASaveWrites) {
    EXPECT_EQ(Shape::parseSummary(Shape::summaryText({3, 21, 140})), (Shape::Summary{3, 21, 140}));
    // Each text breaks one rule: it is empty, is not an object, has no members, has zero layers, a
    // negative layer, a fractional count, no count, a layer given as text, or far too many layers.
    // Any of them must yield no summary, so that the caller falls back to the record itself.
    for (const char* bad : {"", "[]", "{}", R"({"layer":1,"layers":0,"count":1})", R"({"layer":-1,"layers":2,"count":1})",
                            R"({"layer":1,"layers":2,"count":1.5})", R"({"layer":1,"layers":2})",
                            R"({"layer":"1","layers":2,"count":1})", R"({"layer":1,"layers":999,"count":1})"})
        EXPECT_FALSE(Shape::parseSummary(bad)) << bad;
}

} // namespace
} // namespace vb
