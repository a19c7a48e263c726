#include "game/pages/StoryPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/routine/Awaitables.hpp"
#include "game/coloring/CameraController.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/services/StatisticsController.hpp"

#include <algorithm>

namespace vb {

namespace {

constexpr std::string_view kFinishedModesKey = "tessmora_finished_modes_count";

Routine endTransitionAfterStrip() {
    co_await seconds(StoryPageManager::kStripSeconds);
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get()) s->Hide();
}

} // namespace

void StoryPageManager::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addInspect("StoryPageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall("StoryPageManager.Show", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no story page");
        if (args.empty())
            Instance->Show();
        else
            Instance->Show(Automation::intArg(args, 0), args.at(1).get<std::string>(), Automation::intListArg(args, 2));
        return json(Instance->storyID);
    });
    Automation::addCall("StoryPageManager.Hide", [](const json&) {
        if (Instance) Instance->Hide();
        return json();
    });
}

void StoryPageManager::Show(int id, std::string name, std::vector<int> modes) {
    storyID = id;
    storyName = std::move(name);
    modesID = std::move(modes);
    appear();
}

void StoryPageManager::Show() {
    if (storyID < 0) {
        Log::error("something is wrong, the stroy you entered is null, but this is invalid! you see nothing");
        return;
    }
    appear();
}

void StoryPageManager::appear() {
    if (CameraController* cam = CameraController::Instance.get()) cam->EnterScene(90.f);
    gameObject()->setActive(true);
    isopened = true;
    clickable = true;
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("game_scene_page_show", {{"name", storyName}});
    startRoutine(this, endTransitionAfterStrip());
}

void StoryPageManager::Hide() {
    gameObject()->setActive(false);
}

bool StoryPageManager::shown() const {
    return gameObject()->activeSelf();
}

void StoryPageManager::FinishOne(int modeId) {
    if (std::find(modesID.begin(), modesID.end(), modeId) == modesID.end()) {
        Log::error("the mode {0} dose not exist in this story", modeId);
        return;
    }
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) {
        Log::error("no key-value store: mode {0} is not recorded as finished", modeId);
        return;
    }
    const int count = kv->getInt(kFinishedModesKey, 0) + 1;
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->SetUserProperty("diorama_count", std::to_string(count));
    kv->setInt(kFinishedModesKey, count);
    kv->setInt(std::to_string(modeId) + "_status", 1);
}

nlohmann::json StoryPageManager::inspectState() const {
    return {{"shown", shown()},      {"storyID", storyID},   {"storyName", storyName},
            {"modesID", modesID},    {"isopened", isopened}, {"clickable", clickable}};
}

} // namespace vb
