/*
 * Loads the story and group tables when it wakes, checks them against each other, and answers
 * questions about stories by id or name. Progress answers join the table's mode ids with flags
 * read from the key-value store at each call, so they follow what ModeController writes. Story
 * templates and icons are made on first request and kept here, while a failed one is not stored.
 * Picture downloads report through callbacks that reach this object only through a Ref. The object
 * that claims Instance also owns the automation hooks and removes them when it is destroyed.
 */
#include "game/story/ResourcesManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/render/SceneTemplate.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/SpriteCache.hpp"
#include "game/net/DataBroker.hpp"
#include "game/net/Errcode.hpp"
#include "game/story/Story.hpp"
#include "game/story/StoryTemplates.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <set>
#include <stdexcept>

namespace vb {

using json = nlohmann::json;

namespace {
constexpr const char* kName = "ResourcesManager";
}

// --- Tables ---

std::optional<std::map<int, StoryInfo>> ResourcesManager::parseStoryTable(std::string_view text,
                                                                          std::string_view source,
                                                                          std::string& error) {
    // The first broken rule ends the parse with nullopt, so a caller never receives a half-filled
    // table.
    std::string why;
    const std::optional<json> parsed = JsonInput::parse(text, why);
    if (!parsed) {
        error = fmt::format("{}: not JSON ({})", source, why);
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        error = fmt::format("{}: expected a JSON object of stories by id", source);
        return std::nullopt;
    }
    std::map<int, StoryInfo> table;
    for (const auto& [key, row] : parsed->items()) {
        int id = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        // The number must fill the whole key, and a leading zero is refused: "7" and "07" would
        // otherwise both land on row 7, one replacing the other. The length test lets the plain
        // "0" through.
        if (key.empty() || ec != std::errc() || end != key.data() + key.size() || id < 0 ||
            (key.size() > 1 && key[0] == '0')) {
            error = fmt::format("{}: \"{}\" is not a story id", source, key);
            return std::nullopt;
        }
        if (!row.is_object()) {
            error = fmt::format("{}: story {} is not an object", source, key);
            return std::nullopt;
        }
        // Members the row leaves out keep StoryInfo's defaults. Only storyName is required;
        // hasName tracks it separately because an empty text is accepted as a name.
        StoryInfo info;
        bool hasName = false;
        for (const auto& [member, value] : row.items()) {
            if (member == "modesID") {
                if (!value.is_array()) {
                    error = fmt::format("{}: story {}: modesID is not an array of mode ids", source, key);
                    return std::nullopt;
                }
                for (const json& m : value) {
                    const std::optional<long long> n = JsonInput::integer(m);
                    // The range is checked on the wide value before the cast, so 3000000000 is
                    // refused instead of being narrowed to some other id. Zero is a valid mode id.
                    if (!n || *n < 0 || *n > INT_MAX) {
                        error = fmt::format("{}: story {}: modesID holds {}, which is not a mode id", source, key,
                                            m.dump());
                        return std::nullopt;
                    }
                    info.modesID.push_back(static_cast<int>(*n));
                }
            } else if (member == "storyName") {
                if (!value.is_string()) {
                    error = fmt::format("{}: story {}: storyName is not a text", source, key);
                    return std::nullopt;
                }
                info.storyName = value.get<std::string>();
                hasName = true;
            } else if (member == "isCoinUnlock") {
                if (!value.is_boolean()) {
                    error = fmt::format("{}: story {}: isCoinUnlock is not true or false", source, key);
                    return std::nullopt;
                }
                info.isCoinUnlock = value.get<bool>();
            } else if (member == "unlockPrice") {
                const std::optional<long long> n = JsonInput::integer(value);
                if (!n || *n < 0 || *n > INT_MAX) {
                    error = fmt::format("{}: story {}: unlockPrice is not a price in coins", source, key);
                    return std::nullopt;
                }
                info.unlockPrice = static_cast<int>(*n);
            } else {
                // Refusing unknown members turns a misspelt name such as "unlockprice" into a load
                // error instead of a silent default price.
                error = fmt::format("{}: story {}: unknown member \"{}\"", source, key, member);
                return std::nullopt;
            }
        }
        if (!hasName) {
            error = fmt::format("{}: story {} has no storyName text", source, key);
            return std::nullopt;
        }
        table[id] = std::move(info);
    }
    return table;
}

std::optional<std::vector<std::vector<int>>> ResourcesManager::parseGroupTable(std::string_view text,
                                                                              std::string_view source,
                                                                              std::string& error) {
    std::string why;
    const std::optional<json> parsed = JsonInput::parse(text, why);
    if (!parsed) {
        error = fmt::format("{}: not JSON ({})", source, why);
        return std::nullopt;
    }
    const json& doc = *parsed;
    if (!doc.is_array()) {
        error = fmt::format("{}: expected an array of groups", source);
        return std::nullopt;
    }
    std::vector<std::vector<int>> table;
    for (std::size_t g = 0; g < doc.size(); ++g) {
        const json& group = doc[g];
        if (!group.is_array()) {
            error = fmt::format("{}: group {} is not an array of story ids", source, g);
            return std::nullopt;
        }
        // The reference stays good while this group is filled, because the outer vector grows
        // again only at the next group. An empty group is kept at its index here and refused later
        // by checkTables.
        std::vector<int>& ids = table.emplace_back();
        for (const json& id : group) {
            const std::optional<long long> n = JsonInput::integer(id);
            // Only the int range is checked. A negative id passes this step and fails in
            // checkTables, where no story has it.
            if (!n || *n < INT32_MIN || *n > INT32_MAX) {
                error = fmt::format("{}: group {} holds {}, which is not a story id", source, g, id.dump());
                return std::nullopt;
            }
            ids.push_back(static_cast<int>(*n));
        }
    }
    return table;
}

bool ResourcesManager::checkTables(const std::map<int, StoryInfo>& stories,
                                   const std::vector<std::vector<int>>& groups, std::string& error) {
    // A map keeps its ids in order: without gaps, the i-th one is i.
    int expected = 0;
    for (const auto& [id, info] : stories) {
        // With ids 0, 1 and 3, the third round expects 2, finds 3 and reports 2 as missing. An
        // empty story table passes.
        if (id != expected) {
            error = fmt::format("{}: story ids must run from 0 without gaps; {} is missing", kStoryTable, expected);
            return false;
        }
        ++expected;
    }
    // Names must be unique because most lookups by name stop at the first match. The views point
    // into the strings of stories, which outlive this set.
    std::set<std::string_view> names;
    for (const auto& [id, info] : stories) {
        if (!names.insert(info.storyName).second) {
            error = fmt::format("{}: story {} has the name \"{}\" of an earlier story", kStoryTable, id,
                                info.storyName);
            return false;
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].empty()) {
            error = fmt::format("{}: group {} is empty", kGroupTable, g);
            return false;
        }
        // Only the existence of each story is checked; the same id may stand in several groups.
        for (int id : groups[g]) {
            if (!stories.contains(id)) {
                error = fmt::format("{}: group {} holds story {}, which {} does not have", kGroupTable, g, id,
                                    kStoryTable);
                return false;
            }
        }
    }
    return true;
}

bool ResourcesManager::loadTables() {
    // Clearing first means that a reload which fails leaves empty tables and not those of the
    // previous load.
    allStoryModesInfo.clear();
    groupInfo.clear();
    tableError_.clear();
    Resources* res = Resources::current();
    const std::optional<std::string> storyText = res ? res->text(kStoryTable) : std::nullopt;
    const std::optional<std::string> groupText = res ? res->text(kGroupTable) : std::nullopt;
    std::string error;
    std::optional<std::map<int, StoryInfo>> stories;
    std::optional<std::vector<std::vector<int>>> groups;
    if (!storyText)
        error = fmt::format("{}: the story table is missing", kStoryTable);
    else if (!groupText)
        error = fmt::format("{}: the group table is missing", kGroupTable);
    else if ((stories = parseStoryTable(*storyText, kStoryTable, error)) &&
             (groups = parseGroupTable(*groupText, kGroupTable, error)) && checkTables(*stories, *groups, error)) {
        // Both members are filled only after both parses and the joint check succeeded, so a
        // loaded group never names a story the other table lacks. Whichever step failed first has
        // left its reason in error.
        allStoryModesInfo = std::move(*stories);
        groupInfo = std::move(*groups);
        return true;
    }
    tableError_ = error;
    Log::error("{0}; the game runs with no stories", error);
    return false;
}

// The pointer leads into the map itself, so it must not be kept across loadTables, which clears
// the rows.
const StoryInfo* ResourcesManager::storyInfo(int storyID) const {
    auto it = allStoryModesInfo.find(storyID);
    return it == allStoryModesInfo.end() ? nullptr : &it->second;
}

// --- Questions ---

bool ResourcesManager::modeDone(int modeId) {
    // These are the keys ModeController writes: mode 6 is done when "6_status" and "6_clickedShow"
    // are both exactly 1. A mode that is coloured but not yet revealed is not done, and without a
    // store no mode is.
    KeyValueStore* kv = KeyValueStore::instance();
    return kv && kv->getInt(std::to_string(modeId) + "_status", 0) == 1 &&
           kv->getInt(std::to_string(modeId) + "_clickedShow", 0) == 1;
}

std::string ResourcesManager::unlockKey(int storyID) {
    return "pixel_story_" + std::to_string(storyID) + "_hasUnlockedByCoin";
}

// An unknown name logs an error and gives 0, which is also the id of the first story, so the
// result alone does not tell the two apart.
int ResourcesManager::GetStoryIDByName(const std::string& storyName) const {
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName) return id;
    Log::error("the story {0} is ont exits", storyName);
    return 0;
}

// An id outside the table counts as finished. So does a story with an empty modesID, since all_of
// is true for an empty range.
bool ResourcesManager::isFinished(int storyID) const {
    const StoryInfo* info = storyInfo(storyID);
    if (!info) return true;
    return std::all_of(info->modesID.begin(), info->modesID.end(), modeDone);
}

// An unknown name falls through to true, matching the version by id, and nothing is logged.
bool ResourcesManager::isFinished(const std::string& storyName) const {
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName && !std::all_of(info.modesID.begin(), info.modesID.end(), modeDone))
            return false;
    return true;
}

// Counts modes that are finished and revealed, so one still waiting for its tap is left out. An
// unknown name gives 0 silently, while storyModesCount logs it.
int ResourcesManager::storyFinishedModeCount(const std::string& storyName) const {
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName)
            return static_cast<int>(std::count_if(info.modesID.begin(), info.modesID.end(), modeDone));
    return 0;
}

int ResourcesManager::storyModesCount(const std::string& storyName) const {
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName) return static_cast<int>(info.modesID.size());
    Log::error("the story {0} contain nothing!", storyName);
    return 0;
}

// Only the status is read here, unlike in modeDone, so modes that wait to be revealed are
// included. The order is by story id and then as listed in modesID; a mode listed by two stories
// appears twice.
std::vector<int> ResourcesManager::StoryFinishedModelsID() const {
    std::vector<int> out;
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return out;
    for (const auto& [id, info] : allStoryModesInfo)
        for (int m : info.modesID)
            if (kv->getInt(std::to_string(m) + "_status", 0) == 1) out.push_back(m);
    return out;
}

// An unknown name counts as unlocked, while a known story without a store counts as locked. The
// row's isCoinUnlock is not consulted, so a caller must look at it separately.
bool ResourcesManager::hasUnlockedByCoin(const std::string& storyName) const {
    KeyValueStore* kv = KeyValueStore::instance();
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName) return kv && kv->getInt(unlockKey(id), 0) == 1;
    return true;
}

// Only the flag is recorded: no price is checked and no coins are taken here. An unknown name
// changes nothing.
void ResourcesManager::unlockByCoin(const std::string& storyName) {
    KeyValueStore* kv = KeyValueStore::instance();
    if (!kv) return;
    for (const auto& [id, info] : allStoryModesInfo)
        if (info.storyName == storyName) kv->setInt(unlockKey(id), 1);
}

// --- Story objects and icons ---

ResourcesManager::ResourcesManager() : parsed_(std::make_unique<SceneTemplateCache>()) {}
// Defined here because the header only forward-declares SceneTemplateCache, and the unique_ptr
// needs the complete type to delete it.
ResourcesManager::~ResourcesManager() = default;

// An entry counts only while its object is alive; once that is destroyed, the Ref tests false and
// the template object is built again from the parsed form.
Story* ResourcesManager::GetStoryById(int storyID) {
    if (auto it = templates_.find(storyID); it != templates_.end() && it->second)
        return it->second->getComponent<Story>();
    Resources* res = Resources::current();
    if (!res) return nullptr;
    // The holder is made on first use, and again if it was destroyed. It is switched off before
    // anything is built under it, because a template that woke there would run its components.
    if (!templateHolder_) {
        GameObject* holder = gameObject()->scene().createObject("story templates", gameObject());
        holder->setActive(false);
        templateHolder_ = holder;
    }
    const std::string name = std::string(kTemplateFolder) + std::to_string(storyID);
    std::string error;
    const std::shared_ptr<const SceneTemplate> t = parsed_->get(*res, name, error);
    GameObject* obj = t ? t->instantiate(gameObject()->scene(), templateHolder_.get(), error) : nullptr;
    Story* story = obj ? obj->getComponent<Story>() : nullptr;
    if (!story) {
        if (obj) {
            // The build itself succeeded and left no reason, so one is written here for the log.
            // The object is destroyed so that no useless copy stays under the holder; nothing
            // enters templates_, and the next call tries again.
            error = name + ": its root carries no Story";
            destroy(obj);
        }
        Log::error("the story {0} cannot be built: {1}", storyID, error);
        return nullptr;
    }
    // Inactive, so that every copy starts invisible and wakes when first shown.
    obj->setActive(false);
    templates_[storyID] = obj;
    return story;
}

// The first living story of a name wins. Entries whose object is gone are skipped, so a story that
// was destroyed and built anew can be added again, and the dead entry stays in the list.
void ResourcesManager::AddLoadedStory(Story* story) {
    if (!story) return;
    for (const Ref<Story>& s : loadedStory)
        if (s && s->StoryName() == story->StoryName()) return;
    loadedStory.emplace_back(story);
}

// Dead entries are passed over, so nullptr can also mean that the story was loaded earlier and
// destroyed since.
Story* ResourcesManager::GetLoadedStory(const std::string& storyName) const {
    for (const Ref<Story>& s : loadedStory)
        if (s && s->StoryName() == storyName) return s.get();
    return nullptr;
}

std::shared_ptr<Sprite> ResourcesManager::GetIconByName(const std::string& name) {
    if (auto it = allIcons.find(name); it != allIcons.end()) return it->second;
    const std::string path = std::string(kIconFolder) + name;
    // The sprite cache remembers a failed name; asking it only for a file
    // that is there keeps a missing icon uncached here, so a later ask tries again.
    Resources* res = Resources::current();
    std::shared_ptr<Sprite> sprite;
    if (res && res->file(path, {".png", ".jpg"})) sprite = SpriteCache::shared().get(path);
    if (!sprite) {
        Log::error("the icon {0} is not exist ", name);
        return nullptr;
    }
    allIcons.emplace(name, sprite);
    return sprite;
}

void ResourcesManager::awake() {
    // An object that fails to claim the instance stops here, before it loads tables or registers
    // hooks.
    if (!claimInstance(this)) return;
    registerStoryTemplates();
    loadTables();
    Automation::addInspect(kName, [] { return Instance ? Instance->inspectState() : json(); });
    // The lambda looks up Instance at call time and does not capture this, so a call after the
    // manager is gone raises an error instead of using a dead pointer. The third argument is
    // optional and means colour when left out. The reply is only the folder URL; the outcome of
    // the download appears under "last" in the inspect state.
    Automation::addCall("ResourcesManager.LoadTopicModelSprite", [](const json& args) {
        if (!Instance) throw std::runtime_error("the resources manager is gone");
        const std::string id = args.at(0).get<std::string>();
        const std::string path = args.at(1).get<std::string>();
        GameObject* obj = Runtime::hasCurrent() ? Runtime::current().scene.find(path) : nullptr;
        RawImage* view = obj ? obj->getComponent<RawImage>() : nullptr;
        if (!view) throw std::invalid_argument("no raw image at " + path);
        Instance->LoadTopicModelSprite(id, Ref<RawImage>(view), args.size() > 2 && args[2].get<bool>(),
                                       nullptr, nullptr);
        return json(Instance->topicSpritePath);
    });
}

void ResourcesManager::onDestroy() {
    // Only the claimed instance removes the hooks. A surplus object that is destroyed must leave
    // those of the living one in place.
    if (Instance.get() != this) return;
    Automation::removeInspect(kName);
    Automation::removeCall("ResourcesManager.LoadTopicModelSprite");
}

void ResourcesManager::LoadTopicModelSprite(const std::string& topicId_index, Ref<RawImage> view, bool isGray,
                                            std::function<void()> success, std::function<void()> failure) {
    // Folder and extension both follow isGray and must change together: "Home_3" in grey becomes
    // the content host plus "/quillet/headimg_gray/Home_3.jpg". The member is set before the
    // request starts, so it names the last folder asked for even if the download fails.
    topicSpritePath = contentHostUrl() + (isGray ? kGrayFolder : kColorFolder);
    const std::string url = topicSpritePath + topicId_index + (isGray ? ".jpg" : ".png");
    DownloadImage(
        url,
        [view](std::shared_ptr<Texture> texture) {
            if (RawImage* v = view.get()) v->texture = std::move(texture);
        },
        std::move(success), std::move(failure));
}

void ResourcesManager::DownloadImage(const std::string& url,
                                     std::function<void(std::shared_ptr<Texture>)> onTexture,
                                     std::function<void()> success, std::function<void()> failure) {
    URLRequest request(url);
    auto result = std::make_shared<Errcode>();
    // The callbacks hold a Ref because the manager may be destroyed before the answer comes. In
    // that case only the record in last_ is skipped; the caller's own callbacks still run.
    Ref<ResourcesManager> self(this);
    DataBroker::getTexture2D(
        request,
        [self, url, result, onTexture = std::move(onTexture), success](std::shared_ptr<Texture> texture) {
            result->code = Errcode::OK;
            if (self) self->last_ = {{"url", url}, {"ok", true}};
            // The texture is handed over before success runs, so a success callback already finds
            // it in its view.
            if (onTexture) onTexture(std::move(texture));
            if (success) success();
        },
        [self, url, result, failure = std::move(failure)](const UrlError& error) {
            result->code = Errcode::FAIL;
            // The reason is recorded before failure runs, so a callback that reads the inspect
            // state sees this download and not the one before.
            if (self) self->last_ = {{"url", url}, {"ok", false}, {"error", error.message}};
            if (failure) failure();
            Log::warning("ImageDownload下载图片失败：{0}", url);
            Log::warning("ImageDownload下载图片失败：{0}", error.message);
        });
}

// Ids become text keys, story 3 under "3", because JSON object keys are strings. Loaded stories
// whose object is gone are left out, and icons are listed by name only.
json ResourcesManager::inspectState() const {
    json stories = json::object();
    for (const auto& [id, info] : allStoryModesInfo)
        stories[std::to_string(id)] = {{"modesID", info.modesID},
                                       {"storyName", info.storyName},
                                       {"isCoinUnlock", info.isCoinUnlock},
                                       {"unlockPrice", info.unlockPrice}};
    json loaded = json::array();
    for (const Ref<Story>& s : loadedStory)
        if (s) loaded.push_back(s->StoryName());
    json icons = json::array();
    for (const auto& [name, sprite] : allIcons) icons.push_back(name);
    return {{"topicSpritePath", topicSpritePath},
            {"last", last_},
            {"allStoryModesInfo", stories},
            {"groupInfo", groupInfo},
            {"tableError", tableError_},
            {"loadedStory", loaded},
            {"allIcons", icons}};
}

} // namespace vb
