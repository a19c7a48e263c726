// fuzz_tables: the game's tables as hostile JSON: the group table, the story
// table, the topic page's display order and the camera table. Each reader
// gives its table or an error naming the source; what it gives holds the
// values it promises (ids and orders are ints, a topic's entries are all its
// own and sorted), and a camera table reads back unchanged once written. The
// input split at its first newline is also a story table and a group table
// read together: tables that pass the check have ids 0..n-1, no empty group
// and only known stories in their groups.

#include "game/model/CameraData.hpp"
#include "game/pages/ModelOrder.hpp"
#include "game/story/ResourcesManager.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok) {
    if (!ok) std::abort();
}

template <class T> void expectErrorOf(const std::optional<T>& table, const std::string& error, std::string_view source) {
    if (!table) expect(error.rfind(std::string(source) + ": ", 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;

    const auto groups = vb::ResourcesManager::parseGroupTable(text, "pixel_group_data", error);
    expectErrorOf(groups, error, "pixel_group_data");

    error.clear();
    const auto stories = vb::ResourcesManager::parseStoryTable(text, "pixel_story_modeIDs", error);
    expectErrorOf(stories, error, "pixel_story_modeIDs");
    if (stories)
        for (const auto& [id, info] : *stories) {
            expect(id >= 0);
            for (int m : info.modesID) expect(m >= 0);
        }

    if (const std::size_t cut = text.find('\n'); cut != std::string_view::npos) {
        error.clear();
        const auto pairStories = vb::ResourcesManager::parseStoryTable(text.substr(0, cut), "pixel_story_modeIDs", error);
        const auto pairGroups = vb::ResourcesManager::parseGroupTable(text.substr(cut + 1), "pixel_group_data", error);
        if (pairStories && pairGroups) {
            if (vb::ResourcesManager::checkTables(*pairStories, *pairGroups, error)) {
                int next = 0;
                for (const auto& [id, info] : *pairStories) expect(id == next++);
                for (const auto& group : *pairGroups) {
                    expect(!group.empty());
                    for (int id : group) expect(pairStories->contains(id));
                }
            } else {
                expect(error.rfind("pixel_story_modeIDs: ", 0) == 0 || error.rfind("pixel_group_data: ", 0) == 0);
            }
        }
    }

    error.clear();
    auto order = vb::ModelOrder::parseTable(text, "pixel_model_order", error);
    expectErrorOf(order, error, "pixel_model_order");
    if (order && !order->empty()) {
        const std::string topic = (*order)[0].shapeID;
        const std::vector<vb::ModelOrder*> mine = vb::ModelOrder::ofTopic(*order, topic);
        expect(!mine.empty());
        expect(std::is_sorted(mine.begin(), mine.end(),
                              [](const vb::ModelOrder* a, const vb::ModelOrder* b) { return a->order < b->order; }));
        for (const vb::ModelOrder* e : mine) {
            expect(e->shapeID.find(topic) != std::string::npos);
            expect(e->fakeOrder >= 0 && static_cast<std::size_t>(e->fakeOrder) < mine.size());
        }
    }

    error.clear();
    if (const auto cameras = vb::CameraData::listFromJson(text, "pixel_camera_data", error)) {
        const std::string written = vb::CameraData::listToJson(*cameras);
        expect(vb::CameraData::listFromJson(written, "pixel_camera_data", error) == cameras);
    } else {
        expect(error.rfind("pixel_camera_data", 0) == 0);
    }
    return 0;
}
