/*
 * Exercises the static model layer that finds, loads, caches and saves puzzle records, together
 * with the player's coins, switches and daily bombs. A test writes scrambled asset files and plain
 * saved records, calls the model, then checks the returned values, the caches, the store and the
 * captured log. Loading prefers a saved record, falls back to the shipped file, applies the camera
 * table and only then makes the cached record current. The caches are static while the engine
 * belongs to one test, so resetForTests stands in for a new run: it drops what was loaded but
 * leaves the store and the assets. Tests that loop over cases reset in the same way and clear the
 * store where an earlier case left records.
 */
#include "game/model/PixelBuilderModel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/model/Scramble.hpp"
#include "game/common/MusicController.hpp"
#include "game/services/OvixADManager.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;
using M = PixelBuilderModel;
using json = nlohmann::json;

// Every test gets its own engine (asset folder and key-value store), and
// starts with empty caches and an empty camera table.
class PixelBuilderModelTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the engine that `put` writes into
    // already exists here.
    void SetUp() override {
        M::resetForTests();
        put("pixel_camera_data.json", "[]");
    }
    void TearDown() override { M::resetForTests(); }

    void put(const std::string& name, const std::string& content) {
        const fs::path path = e.resources()->root() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // The key is taken from the current settings at the time of the call, the same source the
    // loader uses, so both sides agree even if a test changes it.
    static std::string scrambled(const std::string& json) {
        return scrambleText(json, Settings::current().scrambleKey());
    }
    void shipStory(int number, const Shape& s) {
        put(fmt::format("data/{}.json", number), scrambled(s.toJson()));
    }
    void shipTopic(const std::string& topic, int index, const Shape& s) {
        put(fmt::format("topic models/{}/{}.json", topic, index), scrambled(s.toJson()));
    }

    // A small model: `voxels` cells of colour 0 in a side^3 grid.
    static Shape model(const std::string& name, int voxels = 1, int side = 2) {
        Shape s;
        // A marker that no id can equal: if loading failed to replace it with the record's own id,
        // saves would go under the wrong key.
        s.ShapeID = "as shipped";
        s.Name = name;
        s.Points = VoxelGrid(side, side, side);
        // Cells are filled along x, then y, then z. With a side of 10, cell 39 goes to (9, 3, 0).
        // `voxels` must stay within side * side * side, or the last coordinate leaves the grid.
        for (int i = 0; i < voxels; ++i)
            s.Points.set(i % side, i / side % side, i / side / side, 0);
        s.Size = {side, side, side, 0, 0};
        s.Palette = {{200, 100, 50, 255}};
        return s;
    }

    // Compares the whole line and its level, for tests where the exact wording matters;
    // Log::Capture::contains is used where a part of the line is enough. The callers only compare
    // the result with null.
    static const std::string* findLine(const Log::Capture& log, LogLevel level, const std::string& text) {
        for (const LogLine& l : log.lines())
            if (l.level == level && l.text == text) return &l.text;
        return nullptr;
    }

    // Has to be declared before `dir` and `store`: members are initialised in order of
    // declaration, and both are taken from this engine.
    Engine e = Engine::forTests();
    const fs::path dir = e.paths.data; // the assets are its "assets"
    KeyValueStore* const store = &e.store();
};

// --- Ids, keys and where a record comes from ---

TEST_F(PixelBuilderModelTest, AStoryModelIsModeIdPlusOne) {
    // `mode` counts from 0 as callers pass it, `id` is the number used for the file, the cache key
    // and the save: mode 11 is file data/12.json and key 12_save.
    struct Case {
        int mode;
        std::string id;
    };
    const Case cases[] = {{0, "1"}, {11, "12"}};
    // Holds characters of two, three and four UTF-8 bytes, so a step that damages multi-byte text
    // on the way through scrambling and JSON changes the name and fails the test.
    const std::string name = "Sessel \xc3\xa4 \xe6\xa4\x85 \xf0\x9f\x8c\xb7";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        M::resetForTests();
        shipStory(std::stoi(c.id), model(name));
        ASSERT_TRUE(M::GoToLevel(c.mode));
        ASSERT_NE(M::currShape, nullptr);
        // Compares addresses: the current model has to be the entry in the cache, not an equal
        // copy of it.
        EXPECT_EQ(M::currShape, &M::allShapes_story.at(std::stoi(c.id)));
        EXPECT_EQ(M::currShape->ShapeID, c.id); // what the file held is replaced
        EXPECT_EQ(M::currShape->Name, name);

        const std::map<int, bool> status = {{0, true}};
        M::currShape->SaveData(&status, 1);
        EXPECT_TRUE(store->has(c.id + "_save"));

        // A later run takes the saved record and says so with the mode id.
        M::resetForTests();
        // The capture starts after the reset, so it holds only the lines of the second load. The
        // line looked for carries the mode, 11 in the second case, although the save key carries
        // 12.
        Log::Capture log;
        ASSERT_TRUE(M::GoToLevel(c.mode));
        EXPECT_NE(findLine(log, LogLevel::Info, "load from local" + std::to_string(c.mode)), nullptr);
        // The shipped file has no layer status and no finished cells, so both values can only have
        // come from the saved record.
        EXPECT_EQ(M::currShape->lastLayerStatus, status);
        EXPECT_EQ(M::currShape->FinishedCount, 1);
    }
}

TEST_F(PixelBuilderModelTest, ATopicModelIsTopicIdPlusIndex) {
    // Thirteen files are needed to tell the two sort orders apart. Sorted as plain text the names
    // run 0, 1, 10, 11, 12, 2 and so on, which would put m9 at index 12.
    for (int i = 0; i <= 12; ++i)
        shipTopic("Home", i, model(fmt::format("m{}", i)));
    ASSERT_TRUE(M::GoToLevel("Home", 12));
    EXPECT_EQ(M::currShape, &M::AllShapes_topic.at("Home")[12]);
    EXPECT_EQ(M::currShape->ShapeID, "Home12");
    EXPECT_EQ(M::currShape->Name, "m12"); // files are in natural order: 10 after 9
    M::currShape->FinishedLayerID = 1;
    // A null status is accepted when no layer is partly coloured; the record is still written,
    // with the finished layer set above.
    M::currShape->SaveData(nullptr, 0);
    EXPECT_TRUE(store->has("Home12_save"));
    EXPECT_EQ(M::getModelsCntByTopicId("Home"), 13);
}

TEST_F(PixelBuilderModelTest, ARecordThatCannotBeColouredIsNotMadeCurrent) {
    // Records in the caches can be changed after they were read; entering one
    // checks it again.
    struct Case {
        const char* name;
        // Damages the record inside the cache after it has passed the checks made on loading. A
        // plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(Shape&);
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"a palette number outside the palette", [](Shape& s) { s.Points.set(1, 0, 0, 5); },
         {"error index5", "model 2 cannot be coloured: Points[1][0][0] is 5 but the palette has 1 colours (use 255 for "
                          "no voxel)"}},
        {"no voxel", [](Shape& s) { s.Points = VoxelGrid(2, 2, 2); }, {"model 2 cannot be coloured: it has no voxel"}},
        {"a grid that does not match its size", [](Shape& s) { s.Size.x = 3; },
         {"model 2 cannot be coloured: Points has 2 entries but Size.x is 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M::resetForTests();
        shipStory(1, model("good"));
        shipStory(2, model("spoilt"));
        // Makes model 1 current first, so that there is a model to fall back on and the failed
        // entry can be shown to leave it alone.
        ASSERT_TRUE(M::GoToLevel(0));
        Shape* before = M::currShape;
        // checkStoryDic caches a record without making it current. That gives access to model 2
        // before GoToLevel looks at it; mode 1 is cached under id 2.
        ASSERT_TRUE(M::checkStoryDic(1));
        c.spoil(M::allShapes_story.at(2));
        Log::Capture log;
        EXPECT_FALSE(M::GoToLevel(1));
        EXPECT_EQ(M::currShape, before);
        for (const std::string& line : c.logged) EXPECT_NE(findLine(log, LogLevel::Error, line), nullptr) << line;
        EXPECT_FALSE(M::colourable(M::allShapes_story.at(2)));
        EXPECT_TRUE(M::colourable(*before));
    }
    // Topic models likewise.
    shipTopic("Home", 0, model("spoilt"));
    ASSERT_TRUE(M::checkDic("Home"));
    M::AllShapes_topic.at("Home")[0].Points = VoxelGrid(2, 2, 2);
    // Nothing was reset after the last case, so this is still story model 1, and a failed topic
    // entry must not replace it either.
    Shape* before = M::currShape;
    EXPECT_FALSE(M::GoToLevel("Home", 0));
    EXPECT_EQ(M::currShape, before);
}

TEST_F(PixelBuilderModelTest, SavedRecordsTakePrecedencePerIndex) {
    for (int i = 0; i < 4; ++i)
        shipTopic("Garden", i, model(fmt::format("shipped {}", i)));
    // Saved records are plain JSON, whereas shipped files are scrambled, so the text goes into the
    // store as it is.
    store->setString("Garden2_save", model("saved").toJson());
    store->setString("Garden1_save", ""); // an empty saved record counts as none
    ASSERT_TRUE(M::checkDic("Garden"));
    const std::vector<Shape>& list = M::AllShapes_topic.at("Garden");
    ASSERT_EQ(list.size(), 4u);
    const char* names[] = {"shipped 0", "shipped 1", "saved", "shipped 3"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].Name, names[i]);
        // The id comes from the topic and the position, also for the saved record, whose text
        // still says "as shipped".
        EXPECT_EQ(list[i].ShapeID, fmt::format("Garden{}", i));
    }
}

TEST_F(PixelBuilderModelTest, AnEmptySavedStoryRecordCountsAsNone) {
    shipStory(1, model("shipped"));
    store->setString("1_save", "");
    Log::Capture log;
    ASSERT_TRUE(M::GoToLevel(0));
    EXPECT_EQ(M::currShape->Name, "shipped");
    // The fall-back must also be silent: this line in the log would mean that the empty text had
    // been taken for a saved game.
    EXPECT_FALSE(log.contains(LogLevel::Info, "load from local"));
}

TEST_F(PixelBuilderModelTest, TheCurrentModelIsTheCachedRecordItself) {
    shipStory(1, model("one"));
    ASSERT_TRUE(M::GoToLevel(0));
    Shape* first = M::currShape;
    // The change lives only in memory. If entering the model again handed out a fresh copy or
    // reloaded it, the player's unsaved progress would be lost.
    first->FinishedLayerID = 2; // what the colouring scene does, without saving
    ASSERT_TRUE(M::GoToLevel(0));
    EXPECT_EQ(M::currShape, first);
    EXPECT_EQ(M::allShapes_story.at(1).FinishedLayerID, 2);
}

TEST_F(PixelBuilderModelTest, ASecondStoryLoadParsesNothingButReleasesResources) {
    shipStory(1, model("one"));
    ASSERT_TRUE(M::checkStoryDic(0));
    EXPECT_EQ(e.resources()->cachedCount(), 0u); // the file and the camera table were let go
    // Any attempt to read the file again would now fail and log an error, which the check further
    // down would catch.
    put("data/1.json", "not a model any more");
    // One resource stays held and the other is dropped at once. Both remain cached until the model
    // releases unused resources, so the count falls from 2 to 1 only if checkStoryDic does so even
    // when the record is already cached.
    std::shared_ptr<const std::string> held = e.resources()->load("pixel_camera_data");
    e.resources()->load("data/1"); // loaded and dropped at once
    EXPECT_EQ(e.resources()->cachedCount(), 2u);
    Log::Capture log;
    EXPECT_TRUE(M::checkStoryDic(0));
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_EQ(e.resources()->cachedCount(), 1u); // only what someone holds stays
    EXPECT_EQ(M::allShapes_story.at(1).Name, "one");
}

TEST_F(PixelBuilderModelTest, TheCameraTableAppliesItsFirstMatchAndSharesIt) {
    put("pixel_camera_data.json", R"([
        {"shapeID":"1","distance":150,"rx":10,"ry":300},
        {"shapeID":"1","distance":99},
        {"shapeID":"2","distance":120},
        {"shapeID":"Garden0","rx":45}])");
    Shape withCamera = model("own camera");
    // The table is searched by the model's id, not by the "x" written here, so this camera serves
    // as the record's own and is replaced only where the table has an entry for the model.
    withCamera.cameraData = std::make_shared<CameraData>(CameraData{"x", 170, 5.f, 330.f, 0});
    shipStory(1, withCamera);
    shipStory(2, model("two"));
    shipStory(3, withCamera);
    // A file with no cameraData member at all.
    put("data/4.json", scrambled(R"({"Points":[[[0]]],"Size":{"x":1,"y":1,"z":1},"Palette":[{"r":1}]})"));
    shipTopic("Garden", 0, model("garden"));

    struct Case {
        int mode;
        int distance;
        float rx, ry;
        int tableEntry; // -1: not from the table
    };
    // Modes 0 to 3 are ids 1 to 4. Models 1 and 3 ship the same camera, so the difference between
    // 150 and 170 comes from the table alone.
    const Case cases[] = {
        {0, 150, 10.f, 300.f, 0},  // the first of two entries for "1"
        {1, 120, 20.f, 330.f, 2},  // table entry with defaults for what it leaves out
        {2, 170, 5.f, 330.f, -1},  // no entry: the record's own
        {3, 180, 20.f, 330.f, -1}, // neither: the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(M::GoToLevel(c.mode));
        const std::shared_ptr<CameraData>& cam = M::currShape->cameraData;
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->distance, c.distance);
        EXPECT_EQ(cam->rx, c.rx);
        EXPECT_EQ(cam->ry, c.ry);
        EXPECT_EQ(cam->isvideo, 0);
        if (c.tableEntry >= 0) {
            // Both sides are shared pointers, so an equal copy would not pass. It also means that
            // a change made through the record's camera reaches the table entry itself.
            EXPECT_EQ(cam, M::cameradatas.at(static_cast<std::size_t>(c.tableEntry))); // shared, not copied
        } else {
            EXPECT_TRUE(std::find(M::cameradatas.begin(), M::cameradatas.end(), cam) == M::cameradatas.end());
        }
    }
    ASSERT_TRUE(M::GoToLevel("Garden", 0));
    // Entry 3 is the one for "Garden0": topic models are looked up by topic and index joined
    // together, in the same table as the story ids.
    EXPECT_EQ(M::currShape->cameraData, M::cameradatas.at(3));
    EXPECT_EQ(M::currShape->cameraData->rx, 45.f);
}

TEST_F(PixelBuilderModelTest, ATopicLoadRetriesAMissingCameraTable) {
    // Takes away the table that SetUp wrote, so that the first use of the model finds none.
    std::filesystem::remove(dir / "assets" / "pixel_camera_data.json");
    shipTopic("Garden", 0, model("garden"));
    EXPECT_EQ(M::CointNumber(), 0); // first use: the table is missing
    EXPECT_TRUE(M::cameradatas.empty());
    put("pixel_camera_data.json", R"([{"shapeID":"Garden0","distance":111}])");
    // Loading the topic has to try the table again. Had the first failure been final, the model
    // would have kept its own camera instead of the distance 111.
    ASSERT_TRUE(M::GoToLevel("Garden", 0));
    EXPECT_EQ(M::currShape->cameraData->distance, 111);
}

TEST_F(PixelBuilderModelTest, ATopicCachedEmptyIsLoadedAgainAndAFullOneIsKept) {
    shipTopic("Garden", 0, model("garden"));
    ASSERT_TRUE(M::checkDic("Garden"));
    // With the folder gone a second read could only fail, so the success that follows proves that
    // the cached list was used.
    fs::remove_all(dir / "assets" / "topic models" / "Garden");
    EXPECT_TRUE(M::checkDic("Garden")); // cached: the folder is not read again
    EXPECT_EQ(M::getModelsCntByTopicId("Garden"), 1);

    // An empty list counts as not loaded. If its mere presence in the map were enough, the topic
    // would go on showing no models.
    M::AllShapes_topic["Home"] = {};
    shipTopic("Home", 0, model("home 0"));
    shipTopic("Home", 1, model("home 1"));
    ASSERT_TRUE(M::checkDic("Home"));
    EXPECT_EQ(M::AllShapes_topic.at("Home").size(), 2u);
}

// --- Loads that fail ---

TEST_F(PixelBuilderModelTest, ABrokenOrMissingStoryFileCachesNothingAndKeepsTheCurrentModel) {
    struct Case {
        const char* name;
        std::optional<std::string> file; // data/1.json; nullopt: none
        const char* reason;
    };
    Shape badColour = model("bad");
    // The palette made by `model` has a single colour, so 0 is its only valid number and 3 lies
    // outside it.
    badColour.Points.set(0, 0, 0, 3);
    // The text is checked for UTF-8 as it stands in the file, before it is unscrambled: nine ASCII
    // characters come first, so the bad byte is at offset 9, counted from zero. For the plain JSON
    // only the prefix is expected, because unscrambling text that was not scrambled leaves
    // something whose exact error depends on the key.
    const Case cases[] = {
        {"missing", std::nullopt, "data/1: the model file is missing"},
        {"not JSON", scrambled("{\"Points\":"), "data/1: Points: expected an array"},
        {"plain JSON, not scrambled", model("plain").toJson(), "data/1: "},
        {"not UTF-8", std::string("{\"Name\":\"\xff\"}"), "data/1: the text is not valid UTF-8 (byte 9)"},
        {"palette number outside the palette", scrambled(badColour.toJson()),
         "data/1: Points[0][0][0] is 3 but the palette has 1 colours"},
    };
    shipStory(2, model("two"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M::resetForTests();
        // Removes the file of the case before, so that the missing case really finds none; the
        // others write their own.
        fs::remove(dir / "assets" / "data" / "1.json");
        if (c.file) put("data/1.json", *c.file);
        // Model 2 becomes current first, as the model that the failing loads have to leave in
        // place.
        ASSERT_TRUE(M::GoToLevel(1));
        Shape* before = M::currShape;
        Log::Capture log;
        // Both entry points are tried. Since a failure caches nothing, the second call tries the
        // file again instead of finding half a record.
        EXPECT_FALSE(M::checkStoryDic(0));
        EXPECT_FALSE(M::GoToLevel(0));
        EXPECT_TRUE(log.contains(LogLevel::Error, c.reason));
        EXPECT_FALSE(M::allShapes_story.contains(1));
        EXPECT_EQ(M::currShape, before);
        // A query has no way to report failure other than its number, so a model that cannot be
        // loaded counts as having no cubes.
        EXPECT_EQ(M::getCubesCount_story(0), 0);
    }
}

TEST_F(PixelBuilderModelTest, ABrokenTopicFileCachesNothingForTheTopic) {
    shipTopic("Garden", 0, model("g0"));
    // The middle file of three is the broken one. Leaving it out would move g2 to index 1, where
    // it would take the id and the save of another model, so the whole topic is refused.
    put("topic models/Garden/1.json", scrambled("[]"));
    shipTopic("Garden", 2, model("g2"));
    shipStory(1, model("one"));
    ASSERT_TRUE(M::GoToLevel(0));
    Log::Capture log;
    EXPECT_FALSE(M::checkDic("Garden"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "topic models/Garden/1: expected an object, found an array"));
    EXPECT_FALSE(M::AllShapes_topic.contains("Garden"));
    EXPECT_FALSE(M::GoToLevel("Garden", 0));
    EXPECT_EQ(M::currShape, &M::allShapes_story.at(1));
    EXPECT_EQ(M::getModelsCntByTopicId("Garden"), 0);

    log.clear();
    // A topic without a folder fails with its own message, not with one about a single file.
    EXPECT_FALSE(M::checkDic("Nowhere"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "topic models/Nowhere: the topic has no model files"));
}

TEST_F(PixelBuilderModelTest, AnUnreadableSavedRecordIsKeptAsideAndTheShippedModelLoads) {
    Shape badColour = model("saved");
    badColour.Points.set(0, 0, 0, 9);
    // Builds a record that is valid except for the progress passed in, so the checks on the layer
    // and on the cells are reached one at a time.
    auto withProgress = [](int finishedLayer, std::map<int, bool> status) {
        Shape s = model("saved"); // 2 x 2 x 2: two layers of 4 cells
        s.FinishedLayerID = finishedLayer;
        s.lastLayerStatus = std::move(status);
        return s.toJson();
    };
    // A million coloured cells, as an edited or damaged record could hold.
    std::string million = withProgress(0, {});
    {
        std::string cells = "{";
        for (int i = 0; i < 1000000; ++i) cells += fmt::format("{}\"{}\":true", i ? "," : "", i);
        cells += "}";
        const std::string empty = "\"lastLayerStatus\":{}";
        // The large map is put in as text, in place of the empty one. This relies on toJson
        // writing the member without spaces: if the text were not found, `replace` would throw for
        // a position out of range.
        million.replace(million.find(empty), empty.size(), "\"lastLayerStatus\":" + cells);
    }
    struct Case {
        const char* name;
        std::string saved;
        const char* reason;
    };
    // The model has layers of 4 cells, numbered 0 to 3, so cell 4 is the first one outside. A
    // million cells is far above the limit of 65536, and the largest layer is the greatest int,
    // where adding one would overflow.
    const Case cases[] = {
        {"cut short", model("saved").toJson().substr(0, 40), "Points"},
        {"fails validation", badColour.toJson(), "is 9 but the palette has 1 colours"},
        {"a million cells", million, "more than 65536 entries"},
        {"a negative layer", withProgress(-7, {}), "FinishedLayerID is -7; this model has 2 layers"},
        {"the largest layer", withProgress(2147483647, {}), "FinishedLayerID is 2147483647"},
        {"a cell beyond the layer", withProgress(1, {{0, true}, {4, true}}), "lastLayerStatus has cell 4"},
        {"a negative cell", withProgress(0, {{-1, true}}), "lastLayerStatus has cell -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M::resetForTests();
        // Also clears the copies that the case before kept aside, which would otherwise make a
        // missing copy look present.
        store->deleteAll();
        shipStory(1, model("shipped one"));
        shipTopic("Garden", 0, model("shipped g0"));
        // The same damaged text goes under a story key and a topic key, as the two kinds of model
        // are loaded by different calls and both must recover.
        store->setString("1_save", c.saved);
        store->setString("Garden0_save", c.saved);
        Log::Capture log;
        ASSERT_TRUE(M::GoToLevel(0));
        EXPECT_EQ(M::currShape->Name, "shipped one");
        ASSERT_TRUE(M::GoToLevel("Garden", 0));
        EXPECT_EQ(M::currShape->Name, "shipped g0");
        for (const std::string id : {"1", "Garden0"}) {
            EXPECT_TRUE(log.contains(LogLevel::Error, id + "_save: "));
            EXPECT_TRUE(log.contains(LogLevel::Error, c.reason));
            EXPECT_TRUE(log.contains(LogLevel::Error, "kept as " + id + "_save_corrupt"));
            EXPECT_EQ(store->getString(id + "_save_corrupt"), c.saved);
            // The key has to be free again: the next run then loads the shipped model without
            // meeting the same damage, and a new save does not overwrite the kept text.
            EXPECT_FALSE(store->has(id + "_save"));
        }
    }
    // With the shipped file broken as well the load still fails.
    M::resetForTests();
    // The saved text is moved aside before the shipped file is tried, so it is kept even though
    // the load as a whole fails.
    store->setString("1_save", "{");
    put("data/1.json", "{");
    EXPECT_FALSE(M::checkStoryDic(0));
    EXPECT_EQ(store->getString("1_save_corrupt"), "{");
}

// A saved record that is not text (written by something else, or damaged)
// is not passed over in silence, to be overwritten by the next save: it is
// kept aside like an unreadable one.
TEST_F(PixelBuilderModelTest, ASavedRecordThatIsNotTextIsKeptAsideToo) {
    // `sql` puts a value into the row that is not text, and `type` is the storage type the copy
    // kept aside must still have.
    struct Case {
        const char* name;
        const char* sql; // stores the value of 1_save
        const char* reason;
        Database::Type type;
    };
    const Case cases[] = {
        {"a BLOB", "INSERT OR REPLACE INTO kv VALUES('1_save', x'7b2253686170654944223a2231227d')", "is a BLOB",
         Database::Type::Blob},
        {"a number", "INSERT OR REPLACE INTO kv VALUES('1_save', 12)", "is a number", Database::Type::Integer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M::resetForTests();
        store->deleteAll();
        shipStory(1, model("shipped one"));
        // A second connection to the same database file writes the row behind the store's back; it
        // is closed before the model reads.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store->file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        Log::Capture log;
        ASSERT_TRUE(M::GoToLevel(0));
        EXPECT_EQ(M::currShape->Name, "shipped one");
        EXPECT_TRUE(log.contains(LogLevel::Error, "1_save: the saved record "));
        EXPECT_TRUE(log.contains(LogLevel::Error, c.reason));
        EXPECT_TRUE(log.contains(LogLevel::Error, "kept as 1_save_corrupt"));
        // Asks for the stored type instead of reading the value as text, because a conversion on
        // the way to the new key would lose what was originally there.
        EXPECT_EQ(store->typeOf("1_save_corrupt"), c.type); // as it was
        EXPECT_FALSE(store->has("1_save"));

        // The next save writes a record of its own and leaves the kept one.
        const std::map<int, bool> status = {{0, true}};
        // Progress after the recovery goes to 1_save as ordinary text. The copy must survive that,
        // or the first save would destroy the only trace of the old record.
        M::currShape->SaveData(&status, 1);
        EXPECT_EQ(store->typeOf("1_save"), Database::Type::Text);
        EXPECT_EQ(store->typeOf("1_save_corrupt"), c.type);
    }
}

// --- The one-time removal ---

TEST_F(PixelBuilderModelTest, TheOutdatedRecordOfModel16IsRemovedOnce) {
    store->setString("16_save", "old");
    store->setString("15_save", "other");
    EXPECT_EQ(M::CointNumber(), 0); // any first use runs it
    EXPECT_FALSE(store->has("16_save"));
    EXPECT_EQ(store->getString("15_save"), "other");
    // The stored 0 marks the removal as done. It is kept in the store, so it outlasts a reset of
    // the caches.
    EXPECT_EQ(store->get("isFirstInstal6"), KeyValueStore::Value(0));

    // A record saved after the removal is the player's real progress. Neither the first use in a
    // later run nor a direct call may delete it once the marker is there.
    store->setString("16_save", "new");
    M::resetForTests(); // a later run
    EXPECT_EQ(M::CointNumber(), 0);
    M::DeleteSomeModels();
    EXPECT_EQ(store->getString("16_save"), "new");
}

// --- Player state ---

TEST_F(PixelBuilderModelTest, CoinsAreClampedButTheEventGetsTheValuePassed) {
    std::vector<int> raised;
    // Raising the event with nobody listening has to be harmless; this write comes before the
    // handler, so 7 is missing from the list at the end.
    M::CointNumber(7); // no handler yet
    M::OnCoinChanged.add([&](int to) { raised.push_back(to); }, this);
    struct Case {
        int written, stored;
    };
    // For -5 the store and the getter hold 0, while the handler still receives -5. A listener that
    // needs the balance must ask for it instead of using the argument.
    for (const Case c : {Case{10, 10}, Case{-5, 0}, Case{0, 0}, Case{INT_MAX, INT_MAX}}) {
        M::CointNumber(c.written);
        // The default of -1 tells a stored 0 apart from a key that was not written.
        EXPECT_EQ(store->getInt("tessmora_coin_number", -1), c.stored);
        EXPECT_EQ(M::CointNumber(), c.stored);
    }
    // The handler holds a reference to the local `raised` and the event is static, so it has to be
    // removed before the test ends.
    M::OnCoinChanged.removeOwner(this);
    EXPECT_EQ(raised, (std::vector<int>{10, -5, 0, INT_MAX}));
}

TEST_F(PixelBuilderModelTest, FlagsReadTrueOnlyForExactlyOne) {
    struct Flag {
        const char* key;
        bool (*get)();
        void (*set)(bool);
        bool byDefault;
    };
    // Getter and setter share one name; the types of the two pointers in the struct decide which
    // overload each entry takes.
    const Flag flags[] = {
        {"music_switch", &M::music_on, &M::music_on, true},
        {"vibrate_switch", &M::vibrate_on, &M::vibrate_on, true},
        {"patterns", &M::patterns_on, &M::patterns_on, false},
        {"high_contrast", &M::high_contrast_on, &M::high_contrast_on, false},
        {"isFirstEnter", &M::isFirstEnter, &M::isFirstEnter, true},
        {"isFingerTutorFinish", &M::FingerTutorFinished, &M::FingerTutorFinished, false},
        {"PropTutorFinished", &M::PropTutorFinished_Coloring, &M::PropTutorFinished_Coloring, false},
        {"PropTutorFinished_Bomb", &M::PropTutorFinished_Bomb, &M::PropTutorFinished_Bomb, false},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.key);
        // Nothing is stored yet, so this is the default. Once a key exists the default no longer
        // matters: only a stored 1 reads as true, and 2 reads as false even for switches that
        // start on.
        EXPECT_EQ(f.get(), f.byDefault);
        f.set(true);
        EXPECT_EQ(store->get(f.key), KeyValueStore::Value(1));
        EXPECT_TRUE(f.get());
        f.set(false);
        EXPECT_EQ(store->get(f.key), KeyValueStore::Value(0));
        EXPECT_FALSE(f.get());
        store->setInt(f.key, 2);
        EXPECT_FALSE(f.get());
        store->setInt(f.key, 1);
        EXPECT_TRUE(f.get());
    }
}

TEST_F(PixelBuilderModelTest, TheColourAidSwitchesRaiseTheirEventsWithTheValueWritten) {
    struct Switch {
        const char* key;
        void (*set)(bool);
        // `changed` is the event this switch must raise and `other` the one that must stay quiet,
        // which catches two switches wired to each other's event.
        Event<bool>* changed;
        Event<bool>* other;
    };
    const Switch switches[] = {
        {"patterns", &M::patterns_on, &M::OnPatternsChanged, &M::OnHighContrastChanged},
        {"high_contrast", &M::high_contrast_on, &M::OnHighContrastChanged, &M::OnPatternsChanged},
    };
    for (const Switch& sw : switches) {
        SCOPED_TRACE(sw.key);
        std::vector<bool> raised, elsewhere;
        sw.changed->add([&](bool on) { raised.push_back(on); }, this);
        sw.other->add([&](bool on) { elsewhere.push_back(on); }, this);
        sw.set(true);
        // The second `true` changes nothing in the store but is reported all the same: the event
        // stands for a write, not for a change, so a handler must cope with repeats.
        sw.set(true);
        sw.set(false);
        sw.changed->removeOwner(this);
        sw.other->removeOwner(this);
        EXPECT_EQ(raised, (std::vector<bool>{true, true, false}));
        EXPECT_TRUE(elsewhere.empty());
        EXPECT_EQ(store->getInt(sw.key, -1), 0);
    }
}

// The sound and vibration switches, asked on every tap, are kept once read:
// a value changed on the same file by another connection (nothing written
// through this store) is not seen until this store changes; the setter keeps
// what it stored.
TEST_F(PixelBuilderModelTest, TheSwitchesAreKeptOnceReadUntilTheStoreChanges) {
    struct Flag {
        const char* key;
        bool (*get)();
        void (*set)(bool);
    };
    const Flag flags[] = {{"music_switch", &M::music_on, &M::music_on},
                          {"vibrate_switch", &M::vibrate_on, &M::vibrate_on}};
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.key);
        ASSERT_TRUE(store->setInt(f.key, 1));
        EXPECT_TRUE(f.get());
        {
            // Stands for a writer that this store knows nothing about. The scope closes the
            // connection again before the switch is read.
            auto other = KeyValueStore::open(store->file());
            ASSERT_TRUE(other);
            ASSERT_TRUE(other->setInt(f.key, 0));
        }
        EXPECT_TRUE(f.get()) << "kept: the store is not asked again";
        // The key has nothing to do with the switch: any write through this store makes the kept
        // values stale, so the 0 from the other connection becomes visible.
        ASSERT_TRUE(store->setInt("unrelated", 1));
        EXPECT_FALSE(f.get()) << "read again once the store changed";
        f.set(true);
        EXPECT_TRUE(f.get());
        EXPECT_EQ(store->get(f.key), KeyValueStore::Value(1));
        {
            // The setter writes through the store, which by itself would force a new read. This
            // second change from outside shows that the setter's own value is kept from then on.
            auto other = KeyValueStore::open(store->file());
            ASSERT_TRUE(other);
            ASSERT_TRUE(other->setInt(f.key, 0));
        }
        EXPECT_TRUE(f.get()) << "what the setter stored is kept";
    }
}

TEST_F(PixelBuilderModelTest, TheMusicSwitchStartsAndStopsThePlayList) {
    // Brings the controller to a known state, as playback is held in static calls and could still
    // be running from earlier.
    MusicController::StopPlayListSound();
    M::music_on(true);
    EXPECT_TRUE(MusicController::isPlayListPlaying());
    EXPECT_EQ(MusicController::currentPlayList(), "gamebgm");
    M::music_on(false);
    EXPECT_FALSE(MusicController::isPlayListPlaying());
    // The request is dropped entirely: the name of the current list stays "gamebgm", so "theme"
    // has to be asked for again once music is on.
    MusicController::PlaySoundPlayList("theme"); // silent while music is off
    EXPECT_FALSE(MusicController::isPlayListPlaying());
    EXPECT_EQ(MusicController::currentPlayList(), "gamebgm");
    M::music_on(true);
    MusicController::PlaySoundPlayList("theme");
    EXPECT_EQ(MusicController::currentPlayList(), "theme");
    // Writing the key directly goes around the setter, which would have stopped the list itself.
    // The stop call below therefore meets a list that is playing while the switch is off.
    store->setInt("music_switch", 0);
    MusicController::StopPlayListSound(); // stops whatever the switch says
    EXPECT_FALSE(MusicController::isPlayListPlaying());
}

TEST_F(PixelBuilderModelTest, TheBombAllowanceFollowsTheLocalDay) {
    // Turns a local calendar time into the seconds the clock is pinned to, so the day boundaries
    // hold in whatever time zone the test runs. std::tm counts years from 1900 and months from 0:
    // December 2026 becomes 126 and 11. The -1 leaves it to mktime to work out daylight saving.
    auto local = [](int year, int month, int day, int h, int m, int s) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = h;
        t.tm_min = m;
        t.tm_sec = s;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    e.runtime.clock.pinWallTime(local(2026, 12, 23, 0, 0, 0));
    EXPECT_EQ(M::bombDayKey(), "2026-12-23 00:00:00");
    EXPECT_EQ(M::Prop_BombRemained(), 3);
    M::Prop_BombRemained(2);
    EXPECT_EQ(store->getInt("2026-12-23 00:00:00", -1), 2);
    // The last second of the day still has the key of its midnight and so the 2 bombs left; one
    // second later the key is new, has no value, and the allowance is 3 again.
    e.runtime.clock.pinWallTime(local(2026, 12, 23, 23, 59, 59));
    EXPECT_EQ(M::Prop_BombRemained(), 2);
    e.runtime.clock.pinWallTime(local(2026, 12, 24, 0, 0, 0));
    EXPECT_EQ(M::bombDayKey(), "2026-12-24 00:00:00");
    EXPECT_EQ(M::Prop_BombRemained(), 3);
    e.runtime.clock.pinWallTime(local(2027, 1, 1, 12, 0, 0));
    EXPECT_EQ(M::bombDayKey(), "2027-01-01 00:00:00");
    EXPECT_TRUE(store->has("2026-12-23 00:00:00")); // old days are kept
}

TEST_F(PixelBuilderModelTest, PlayBackgroundsInTheirOrder) {
    ASSERT_EQ(M::BgColors.size(), 10u);
    EXPECT_EQ(M::BgColors[0], glm::vec4(0xa5 / 255.f, 0x7e / 255.f, 0x81 / 255.f, 1.f));
    EXPECT_EQ(M::BgColors[4], glm::vec4(0xa5 / 255.f, 0x7e / 255.f, 0x91 / 255.f, 1.f));
    EXPECT_EQ(M::BgColors[9], glm::vec4(0x86 / 255.f, 0x76 / 255.f, 0x9a / 255.f, 1.f));
}

// --- Per-model queries ---

TEST_F(PixelBuilderModelTest, StoryQueriesCountVoxelsAndReleaseResources) {
    Shape forty = model("forty", 40, 10);
    // The count sits in the shipped file itself, and there is no save, so the query must read it
    // from the loaded record.
    forty.FinishedCount = 7;
    shipStory(1, forty);
    e.resources()->load("pixel_camera_data"); // loaded and dropped
    EXPECT_EQ(M::getCubesCount_story(0), 40);
    EXPECT_EQ(e.resources()->cachedCount(), 0u);
    EXPECT_EQ(M::getFinishedCubesCount_story(0), 7);
    Log::Capture log;
    // Mode 4 would be data/5.json, which does not exist. Story queries answer 0 for both counts
    // then, unlike the finished count of a topic, which is -1.
    EXPECT_EQ(M::getCubesCount_story(4), 0);
    EXPECT_EQ(M::getFinishedCubesCount_story(4), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "data/5"));
}

TEST_F(PixelBuilderModelTest, TopicQueries) {
    for (int i = 0; i < 3; ++i)
        shipTopic("Garden", i, model(fmt::format("g{}", i), i + 1));
    Shape done = model("g2", 3);
    done.setFinished(true);
    done.FinishedCount = 3;
    // Only model 2 has a save, so it alone reports finished cells; its neighbours keep the values
    // of their shipped files.
    store->setString("Garden2_save", done.toJson());
    struct Case {
        int index;
        int cubes, finishedCubes;
        bool finished;
    };
    // Indices outside the topic give 0 cubes but -1 finished cubes, so a caller can tell a model
    // that does not exist from one that is not started, like index 0. INT_MAX and -1 guard against
    // index arithmetic that wraps or turns negative numbers into large ones.
    const Case cases[] = {
        {0, 1, 0, false}, {2, 3, 3, true}, {3, 0, -1, false}, {-1, 0, -1, false}, {INT_MAX, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(M::getCubesCount_topic("Garden", c.index), c.cubes);
        EXPECT_EQ(M::getFinishedCubesCount_topic("Garden", c.index), c.finishedCubes);
        EXPECT_EQ(M::IsFinished("Garden", c.index), c.finished);
        // Holds for the invalid indices too, so a true answer does not mean that the model exists.
        EXPECT_TRUE(M::isUnlocked("Garden", c.index));
        EXPECT_FALSE(M::isVideo("Garden", c.index));
    }
    EXPECT_EQ(M::getModelsCntByTopicId("Garden"), 3);
    EXPECT_EQ(M::getFinishedCubesCount_topic("Nowhere", 0), -1);
}

TEST_F(PixelBuilderModelTest, ATopicIndexOutOfRangeKeepsTheCurrentModel) {
    for (int i = 0; i < 3; ++i)
        shipTopic("Garden", i, model(fmt::format("g{}", i)));
    ASSERT_TRUE(M::GoToLevel("Garden", 1));
    Shape* before = M::currShape;
    // Three models have the indices 0 to 2, which makes 3 the first one past the end.
    for (int index : {-1, 3, INT_MAX}) {
        SCOPED_TRACE(index);
        Log::Capture log;
        EXPECT_FALSE(M::GoToLevel("Garden", index));
        EXPECT_TRUE(log.contains(LogLevel::Error, "lvid is invalid"));
        EXPECT_EQ(M::currShape, before);
    }
}

TEST_F(PixelBuilderModelTest, TheUnscrambleStepUsesTheSettingsKey) {
    const std::string text = "{\"Name\":\"\xc3\xa9\xe6\xa4\x85\xf0\x9f\x8c\xb7\"}";
    EXPECT_EQ(M::____(scrambleText(text, kDefaultScrambleKey)), text);
    // The setting is given as hexadecimal text and has to arrive as the number 0x33 used on the
    // next line.
    ASSERT_TRUE(e.settings.set("scramble_key", "0x33"));
    EXPECT_EQ(M::____(scrambleText(text, 0x33)), text);
    // Files are read with the key of the settings too.
    put("data/1.json", scrambleText(model("other key").toJson(), 0x33));
    EXPECT_TRUE(M::checkStoryDic(0));
}

TEST_F(PixelBuilderModelTest, RewardVideosAreAskedOfTheAdService) {
    // A value that no real stamp equals, as the clock does not run below zero, so an unwanted
    // stamp shows up at once.
    M::lastADShowTime = -1;
    EXPECT_FALSE(M::isRewardAdReady("reward", true)); // no ad service
    EXPECT_EQ(M::lastADShowTime, -1.f);

    // The second engine runs on a simulated clock that moves 0.25 seconds per frame. Running
    // frames before the first stamp brings the time above zero, which the comparison with 0
    // further down needs.
    Engine quarterSeconds = Engine::forTests({.frames = {.simulated = true, .fixedStep = 0.25}});
    Runtime& rt = quarterSeconds.runtime;
    OvixADManager* ads = rt.scene.createObject("services")->addComponent<OvixADManager>();
    for (int i = 0; i < 3; ++i)
        rt.runFrame();
    EXPECT_TRUE(M::isRewardAdReady("reward", false));
    EXPECT_EQ(M::lastADShowTime, -1.f); // only stamped when it plays at once
    EXPECT_TRUE(M::isRewardAdReady("reward", true));
    EXPECT_EQ(M::lastADShowTime, static_cast<float>(Clock::current().realtimeSinceStartup()));
    EXPECT_GT(M::lastADShowTime, 0.f);
    ads->overrideReady(false);
    rt.runFrame();
    // Kept to show that a refused request leaves the time of the last video that did play.
    const float stamped = M::lastADShowTime;
    EXPECT_FALSE(M::isRewardAdReady("reward", true));
    EXPECT_EQ(M::lastADShowTime, stamped);
}

// --- Automation ---

TEST_F(PixelBuilderModelTest, AutomationCallsAndInspect) {
    shipTopic("Garden", 0, model("g0"));
    shipTopic("Garden", 1, model("g1", 3));
    M::registerAutomation();
    // Looks the function up by its full name and passes on the arguments. An unknown name is
    // reported as a failure and gives a null result, so the test goes on without following a null
    // pointer.
    auto call = [](const std::string& name, const json& args) {
        const Automation::Call* fn = Automation::findCall("PixelBuilderModel." + name);
        EXPECT_NE(fn, nullptr) << name;
        return fn ? (*fn)(args) : json();
    };
    EXPECT_EQ(call("CointNumber", json::array()), 0);
    // The braces make a JSON array of arguments. With none the call reads the value, with one it
    // writes and returns the new value.
    EXPECT_EQ(call("CointNumber", {12}), 12);
    EXPECT_EQ(store->getInt("tessmora_coin_number"), 12);
    EXPECT_EQ(call("vibrate_on", {false}), false);
    EXPECT_EQ(store->getInt("vibrate_switch", -1), 0);
    EXPECT_THROW(call("vibrate_on", {"yes"}), std::exception);
    EXPECT_EQ(call("patterns_on", json::array()), false);
    EXPECT_EQ(call("patterns_on", {true}), true);
    EXPECT_EQ(store->getInt("patterns", -1), 1);
    // Switches take true, false or the number 1, but text and the number 2 are refused with an
    // exception instead of being guessed at.
    EXPECT_EQ(call("high_contrast_on", {1}), true);
    EXPECT_EQ(store->getInt("high_contrast", -1), 1);
    EXPECT_THROW(call("high_contrast_on", {2}), std::exception);
    EXPECT_EQ(call("Prop_BombRemained", {1}), 1);
    EXPECT_EQ(call("GoToLevel", {"Garden", 1}), true);
    // This entry fails after the one for Garden 1 succeeded, so the current model stays Garden1,
    // which the inspected state at the end confirms.
    EXPECT_EQ(call("GoToLevel", {0}), false); // no story model shipped
    EXPECT_EQ(call("getCubesCount_topic", {"Garden", 1}), 3);
    EXPECT_EQ(call("getFinishedCubesCount_topic", {"Garden", 9}), -1);
    EXPECT_EQ(call("getModelsCntByTopicId", {"Garden"}), 2);
    EXPECT_EQ(call("checkDic", {"Garden"}), true);
    EXPECT_EQ(call("isRewardAdReady", {"reward", false}), false);

    const Automation::Inspect* inspect = Automation::findInspect("PixelBuilderModel");
    ASSERT_NE(inspect, nullptr);
    const json state = (*inspect)();
    for (const char* name : {"CointNumber", "music_on", "vibrate_on", "patterns_on", "high_contrast_on",
                             "isFirstEnter", "FingerTutorFinished", "PropTutorFinished_Coloring",
                             "PropTutorFinished_Bomb", "Prop_BombRemained"})
        EXPECT_TRUE(state.contains(name)) << name;
    EXPECT_EQ(state["CointNumber"], 12);
    EXPECT_EQ(state["patterns_on"], true);
    EXPECT_EQ(state["high_contrast_on"], true);
    EXPECT_EQ(state["vibrate_on"], false);
    EXPECT_EQ(state["currShape"]["ShapeID"], "Garden1");
    // The state lists only the three dimensions; the two further numbers of Size are left out, and
    // the comparison fails if they appear.
    EXPECT_EQ(state["currShape"]["Size"], (json{{"x", 2}, {"y", 2}, {"z", 2}}));
    EXPECT_EQ(state["currShape"]["FinishedLayerID"], 0);
    EXPECT_EQ(state["currShape"]["FinishedCount"], 0);
}

} // namespace
} // namespace vb
