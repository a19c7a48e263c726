// Importing the player's own models: a real file, the files that cannot be
// used, removal, and what a restart finds.

#include "game/pages/ModelImporter.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/testing/TempDir.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"
#include "game/model/ImportedModels.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/model/VoxReader.hpp"
#include "game/pages/TipsManager.hpp"
#include "game/pages/TopicTestWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <thread>

namespace vb {
namespace {

namespace fs = std::filesystem;
using M = PixelBuilderModel;

// VB_TESTDATA_DIR has to be defined by the build as a string literal, because it is joined to the
// path by literal concatenation.
const fs::path kCat = VB_TESTDATA_DIR "/vox/samples/chr_cat.vox";
const fs::path kDeer = VB_TESTDATA_DIR "/vox/samples/deer.vox";

// Needs a live world whose scene holds an importer; the pointer is not checked.
ModelImporter& importer() { return *ModelImporter::Instance; }

// Every file under the imports folder.
std::vector<std::string> importFiles() {
    // A folder that does not exist yet sets ec and gives an empty list, which is what the tests
    // expect before the first import. Sorting makes the result independent of the directory's
    // order.
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(ImportedModels::folder(), ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the caller goes on.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so callers check the size before using
    // the bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 150 becomes 150, 0, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A .vox file of one model of the given size and voxels (x, y, z, colour).
std::vector<std::uint8_t> voxFile(int sx, int sy, int sz, const std::vector<std::array<std::uint8_t, 4>>& voxels) {
    std::vector<std::uint8_t> out = {'V', 'O', 'X', ' '};
    le32(out, 150);
    // A chunk starts with 12 bytes: its id, its content size and its children's size. SIZE adds
    // three numbers, 24 bytes in all; XYZI adds a count and 4 bytes per voxel. With one voxel that
    // is 24 + 20 = 44 bytes of children for MAIN.
    const std::uint32_t sizeChunk = 12 + 12, xyziChunk = 12 + 4 + 4 * static_cast<std::uint32_t>(voxels.size());
    out.insert(out.end(), {'M', 'A', 'I', 'N'});
    le32(out, 0);
    le32(out, sizeChunk + xyziChunk);
    out.insert(out.end(), {'S', 'I', 'Z', 'E'});
    le32(out, 12);
    le32(out, 0);
    le32(out, static_cast<std::uint32_t>(sx));
    le32(out, static_cast<std::uint32_t>(sy));
    le32(out, static_cast<std::uint32_t>(sz));
    out.insert(out.end(), {'X', 'Y', 'Z', 'I'});
    // The size field leaves out the chunk's own 12 bytes, so one voxel gives 8 here against 20 in
    // xyziChunk. Sizes and voxels are written unchecked, which lets a test make a file the reader
    // must refuse.
    le32(out, 4 + 4 * static_cast<std::uint32_t>(voxels.size()));
    le32(out, 0);
    le32(out, static_cast<std::uint32_t>(voxels.size()));
    for (const auto& v : voxels) out.insert(out.end(), v.begin(), v.end());
    return out;
}

TEST(ModelImporter, ARealFileBecomesAModelOfMyModelsOnThePage) {
    TopicTestWorld w;
    w.openPage();
    std::string error;
    // Read a second time, directly, to have the file's own voxel count to compare the imported
    // model with.
    const std::optional<VoxReader::Scene> scene = VoxReader::readFile(kCat, error);
    ASSERT_TRUE(scene) << error;

    const ModelImporter::Result r = importer().importNow(kCat.string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.topicId, "MyModels");
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.name, "chr-cat-1");
    // Headless: no renderer, so the record without its pictures.
    EXPECT_EQ(importFiles(), std::vector<std::string>{"chr-cat-1.json"});

    ASSERT_EQ(M::getModelsCntByTopicId("MyModels"), 1);
    const Shape& shape = M::AllShapes_topic.at("MyModels")[0];
    EXPECT_EQ(shape.ShapeID, "MyModels_chr-cat-1");
    EXPECT_EQ(shape.Name, "chr_cat");
    EXPECT_EQ(M::getCubesCount_topic("MyModels", 0), static_cast<int>(scene->models[0].voxels.size()));
    EXPECT_LE(shape.Palette.size(), static_cast<std::size_t>(ImportedModels::kColors));
    EXPECT_TRUE(M::colourable(shape));
    EXPECT_GE(shape.cameraData->distance, 60);

    // The page gained the topic's card, after the shipped ones, and its grid
    // shows the model with its remove control.
    w.frames(2);
    // topicIds is in the page's order, so the last entry shows that the player's topic comes after
    // the others.
    const std::vector<std::string>& ids = w.page().topicIds;
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), "MyModels");
    GameObject* card = w.rt->scene.findActiveByName("topic MyModels");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->find("finished count/text")->getComponent<Text>()->text, "0/1");
    w.page().onTopicClick("MyModels");
    w.frames(2);
    const nlohmann::json state = w.page().inspectState();
    ASSERT_EQ(state["records"].size(), 1u);
    EXPECT_EQ(state["records"][0]["removable"], true);
    // The record names the grey picture's file although none was written in this headless run.
    EXPECT_NE(state["records"][0]["picture"].get<std::string>().find("chr-cat-1_gray.jpg"), std::string::npos);
    ASSERT_EQ(state["cells"].size(), 1u);
    EXPECT_EQ(state["cells"][0]["removable"], true);

    // It can be coloured like any other model.
    EXPECT_TRUE(M::GoToLevel("MyModels", 0));
}

TEST(ModelImporter, AFileThatCannotBeUsedSaysWhyAndChangesNothing) {
    TopicTestWorld w;
    w.openPage();
    vb::testing::TempDir dir("vb-import-bad");
    std::vector<std::uint8_t> cat = readBytes(kCat);
    // Stops here if the sample is missing or tiny; otherwise the cut file below would not be a
    // real model broken off half way.
    ASSERT_GT(cat.size(), 100u);
    writeBytes(dir / "notes.vox", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    writeBytes(dir / "cut.vox", std::vector<std::uint8_t>(cat.begin(), cat.begin() + static_cast<std::ptrdiff_t>(cat.size() / 2)));
    writeBytes(dir / "empty.vox", voxFile(2, 2, 2, {}));
    // 300 is over the limit of 256 on one side while the other two are fine, so the width alone
    // must cause the refusal.
    writeBytes(dir / "wide.vox", voxFile(300, 2, 2, {{0, 0, 0, 1}}));
    std::ofstream(dir / "huge.vox").close();
    // One byte over the limit, so a reader that let this size through would be caught.
    fs::resize_file(dir / "huge.vox", VoxReader::kMaxFileBytes + 1); // sparse: no real bytes
    fs::create_directories(dir / "folder.vox");

    struct Case {
        std::string what;
        fs::path file;
        std::string says;
    };
    // says is a piece of the expected error. The last three cases ask just for the file's name,
    // since the rest of the text may depend on the system.
    const std::vector<Case> cases = {
        {"not a .vox file", dir / "notes.vox", "not a .vox file"},
        {"truncated", dir / "cut.vox", "claims"},
        {"no voxels", dir / "empty.vox", "no voxels"},
        {"too wide", dir / "wide.vox", "every side must be 1 to 256"},
        {"too many bytes", dir / "huge.vox", "huge.vox"},
        {"a folder", dir / "folder.vox", "folder.vox"},
        {"no such file", dir / "missing.vox", "missing.vox"},
    };
    // The default of 1 stands for a counter that was not stored yet, so before and after compare
    // equal even if the key stays unset.
    const int nextBefore = w.kv().getInt(ImportedModels::kNextKey, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so an error logged for an earlier file cannot satisfy the check
        // for this one.
        Log::Capture log;
        const ModelImporter::Result r = importer().importNow(c.file.string());
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_TRUE(log.contains(LogLevel::Error, "the model was not imported"));
        // On screen: the tip names the file.
        const nlohmann::json tip = TipsManager::Instance->inspectState();
        EXPECT_NE(tip.dump().find(c.file.filename().string() + " cannot be imported"), std::string::npos) << tip.dump();
        EXPECT_TRUE(importFiles().empty());
    }
    EXPECT_EQ(w.kv().getInt(ImportedModels::kNextKey, 1), nextBefore) << "no name was used up";
    EXPECT_EQ(M::getModelsCntByTopicId("MyModels"), 0);
    w.frames(2);
    EXPECT_EQ(std::count(w.page().topicIds.begin(), w.page().topicIds.end(), "MyModels"), 0);
}

TEST(ModelImporter, ADroppedFileIsReadInTheBackgroundAndRestartKeepsIt) {
    TopicTestWorld w;
    w.openPage();
    // The drop is just queued here. The next frame delivers it to start, which raises busy at
    // once, before the file has been read.
    Input::current().queueDroppedFile(kDeer.string());
    w.frames(1);
    EXPECT_EQ(importer().busy(), 1);
    EXPECT_NE(TipsManager::Instance->inspectState().dump().find("Importing deer.vox"), std::string::npos) << TipsManager::Instance->inspectState().dump();
    for (int i = 0; i < 500 && importer().busy() > 0; ++i) {
        // The sleep gives the import thread time, and the frame runs what it posted to the main
        // thread; without frames busy would not fall. The loop gives up after 500 rounds, about 5
        // seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.frames(1);
    }
    ASSERT_EQ(importer().results().size(), 1u);
    ASSERT_TRUE(importer().results()[0].ok()) << importer().results()[0].error;
    EXPECT_EQ(importer().results()[0].name, "deer-1");
    // Taken before the progress is changed, so it can be compared with the model read back after
    // the restart.
    const std::string json = M::AllShapes_topic.at("MyModels")[0].toJson();

    // The next run reads the model back from the data folder, progress too.
    M::AllShapes_topic.at("MyModels")[0].FinishedLayerID = 1;
    M::AllShapes_topic.at("MyModels")[0].writeSaved();
    // The flush comes before the reset, which plays the part of a restart: the model and its
    // progress then have to come from what was stored.
    w.kv().flush();
    M::resetForTests();
    ASSERT_EQ(M::getModelsCntByTopicId("MyModels"), 1);
    const Shape& back = M::AllShapes_topic.at("MyModels")[0];
    EXPECT_EQ(back.ShapeID, "MyModels_deer-1");
    EXPECT_EQ(back.FinishedLayerID, 1);
    // A copy is compared, with its layer set back to 0, so that progress is the one difference
    // taken out and all else must match.
    Shape plain = back;
    plain.FinishedLayerID = 0;
    EXPECT_EQ(plain.toJson(), json);
}

TEST(ModelImporter, RemovingAModelDeletesItsFilesAndProgressOnly) {
    TopicTestWorld w;
    w.openPage();
    ASSERT_TRUE(importer().importNow(kCat.string()).ok());
    ASSERT_TRUE(importer().importNow(kDeer.string()).ok());
    ASSERT_TRUE(importer().importNow(kCat.string()).ok()) << "the same file twice is two models";
    // The numbers run across all models and not per file name: the cat is 1, the deer 2 and the
    // second cat 3.
    EXPECT_EQ(ImportedModels::names(), (std::vector<std::string>{"chr-cat-1", "deer-2", "chr-cat-3"}));
    // This reference points into the imported models' table, which remove reloads, so it is not
    // used after the removal below.
    Shape& deer = M::AllShapes_topic.at("MyModels")[1];
    deer.FinishedLayerID = 2;
    deer.writeSaved();
    w.kv().flush();
    // Makes sure there is saved progress to delete; otherwise the checks after the removal would
    // pass without proving anything.
    ASSERT_TRUE(w.kv().has("MyModels_deer-2_save"));

    w.frames(2);
    w.page().onTopicClick("MyModels");
    w.frames(2);
    std::string error;
    ASSERT_TRUE(importer().remove(1, error)) << error;
    EXPECT_EQ(ImportedModels::names(), (std::vector<std::string>{"chr-cat-1", "chr-cat-3"}));
    // The numbers in the names stay as they were: chr-cat-3 moves to index 1 but keeps its file.
    EXPECT_EQ(importFiles(), (std::vector<std::string>{"chr-cat-1.json", "chr-cat-3.json"}));
    EXPECT_FALSE(w.kv().has("MyModels_deer-2_save"));
    EXPECT_FALSE(w.kv().has("MyModels_deer-2_progress"));
    EXPECT_EQ(w.page().records.size(), 2u) << "the grid follows";
    // Two models are left, at 0 and 1, so index 2 is the first one out of range.
    EXPECT_FALSE(importer().remove(2, error));
    EXPECT_NE(error.find("has no model 2"), std::string::npos);

    // Through the card: the "×" asks, "Keep" leaves it, "Remove" removes.
    GameObject* cell = w.page().gripAdapter->cellOf(0);
    ASSERT_NE(cell, nullptr);
    // Calls the button's listeners directly, without pointer input or hit testing; a wrong path
    // would dereference null.
    auto tap = [&](const char* path) { cell->find(path)->getComponent<Button>()->onClick.invoke(); };
    tap("Views/remove");
    EXPECT_TRUE(cell->find("Views/remove ask")->activeSelf());
    tap("Views/remove ask/no");
    EXPECT_FALSE(cell->find("Views/remove ask")->activeSelf());
    EXPECT_EQ(ImportedModels::names().size(), 2u);
    // Asked again from the start, since "Keep" closed the question. Cell 0 is chr-cat-1, so
    // chr-cat-3 is the one that remains.
    tap("Views/remove");
    tap("Views/remove ask/yes");
    EXPECT_EQ(ImportedModels::names(), std::vector<std::string>{"chr-cat-3"});
    ASSERT_TRUE(importer().remove(0, error)) << error;
    // The last one gone: back to the list, without the topic.
    w.frames(2);
    EXPECT_EQ(std::count(w.page().topicIds.begin(), w.page().topicIds.end(), "MyModels"), 0);
    EXPECT_FALSE(w.page().gridShown());
    EXPECT_EQ(w.rt->scene.findActiveByName("topic MyModels"), nullptr);
}

TEST(ImportedModels, NamesComeFromACleanedStemAndANumber) {
    struct Case {
        const char* file;
        const char* stem;
    };
    // Letters become lower case, and a run of other characters becomes one dash, with none left at
    // the ends. In "....vox" nothing remains of the stem "...", so "model" is used, while ".vox"
    // has no extension and is a stem itself. The accented letters are dropped and leave "t", and a
    // very long stem is cut.
    for (const Case& c : {Case{"Red Car!.vox", "red-car"}, Case{"/tmp/x/../My_Model 2.vox", "my-model-2"},
                          Case{"....vox", "model"}, Case{"/a/b/.vox", "vox"}, Case{"--a--b--.vox", "a-b"},
                          Case{"\xc3\xa9t\xc3\xa9.vox", "t"},
                          Case{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.vox", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})
        EXPECT_EQ(ImportedModels::cleanStem(c.file), c.stem) << c.file;
    // A valid name is a clean stem, a dash and a number, with nothing after it. Slashes, dots,
    // capitals and a trailing newline are refused, so a name cannot lead out of the imports
    // folder.
    for (const char* bad : {"", "x", "../x-1", "a/b-1", "A-1", "-1", "x-", "x-1\n", "x-1.json"})
        EXPECT_FALSE(ImportedModels::validName(bad)) << bad;
    EXPECT_TRUE(ImportedModels::validName("red-car-12"));
    EXPECT_EQ(ImportedModels::nameOf("MyModels_red-car-12"), "red-car-12");
    // An id without the topic's prefix gives an empty name, which tells other models apart from
    // the player's own.
    EXPECT_EQ(ImportedModels::nameOf("Home3"), "");
}

} // namespace
} // namespace vb
