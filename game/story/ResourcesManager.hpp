#pragma once
// ResourcesManager: the keeper of everything that describes stories outside
// their 3D objects: the story info table, the group table, the story
// templates, the icons and the story objects made in this run; and the two
// picture loaders of topic thumbnails and pictures by URL.
//
//   ResourcesManager& res = *ResourcesManager::Instance;
//   Story* s = res.GetLoadedStory("Forest Pond");
//   if (!s) {                                            // the first visit of this run
//       Story* t = res.GetStoryById(res.GetStoryIDByName("Forest Pond"));   // the inactive template
//       s = instantiate(*t->gameObject(), pivot)->getComponent<Story>();
//       res.AddLoadedStory(s);
//   }
//   std::shared_ptr<Sprite> icon = res.GetIconByName("19_color");     // mode_icons/19_color
//   if (res.isFinished("Forest Pond")) ...                             // every mode revealed
//
// Tables (read once when it wakes, never written): "pixel_story_modeIDs", an
// object of StoryInfo by story id, whose ids run 0..n-1 without gaps; and
// "pixel_group_data", an array of groups, each a non-empty array of story
// ids. A table that breaks these rules (or has an unknown member or a value
// of the wrong type) is a load error naming the file: it is logged, and the
// game runs with no stories and no groups. The questions by name scan the
// table in id order and compare names exactly.
//
// Templates: "stories_complete/story_<id>", parsed once and kept; the object
// built from one is inactive, so each copy wakes only when first shown.
//
//   ResourcesManager::Instance->LoadTopicModelSprite("Home_3", view, /*isGray*/ false,
//       [] { ...shown... }, [] { ...keep the placeholder... });
//   // fetches <content host>/quillet/headimg_color/Home_3.png?language=..&device=android
//
// Thumbnails live on the content host (contentHostUrl(): the content_host
// setting, or the copies shipped in the assets folder) as PNG in colour and
// JPEG in grey, and always go through the file cache. A failed download
// raises the failure callback and logs the URL and the reason after
// "ImageDownload下载图片失败：".
//
// Driver: `call` "ResourcesManager.LoadTopicModelSprite" [topicId_index,
// object path of a raw image, isGray]; `inspect` "ResourcesManager"
// (topicSpritePath, the last loader outcome, both tables, the load error,
// the loaded stories and cached icons).

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "game/story/StoryInfo.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class GameObject;
class RawImage;
class Sprite;
class SceneTemplateCache;
class Story;
class Texture;

class ResourcesManager : public Component, public SingleInstance<ResourcesManager> {
public:
    static constexpr const char* kGrayFolder = "/quillet/headimg_gray/";
    static constexpr const char* kColorFolder = "/quillet/headimg_color/";

    static constexpr std::string_view kStoryTable = "pixel_story_modeIDs";
    static constexpr std::string_view kGroupTable = "pixel_group_data";
    static constexpr std::string_view kTemplateFolder = "stories_complete/story_";
    static constexpr std::string_view kIconFolder = "mode_icons/";

    // The story info table by story id (ids 0..n-1, kept in id order).
    std::map<int, StoryInfo> allStoryModesInfo;
    // The group table: for each theme, in order, the ids of its stories.
    std::vector<std::vector<int>> groupInfo;
    // Story objects made in this run, in the order they were made.
    std::vector<Ref<Story>> loadedStory;
    // Icons loaded so far, by name.
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> allIcons;
    // The folder URL of the last thumbnail asked for (grey or colour).
    std::string topicSpritePath;

    // --- Tables ---
    // The story info table of a text; nullopt with "source: reason" in error
    // when it is not an object of StoryInfo by decimal id (unknown members and
    // wrong types included).
    static std::optional<std::map<int, StoryInfo>> parseStoryTable(std::string_view text, std::string_view source,
                                                                   std::string& error);
    // The group table of a text; nullopt with "source: reason" in error when
    // it is not an array of arrays of integers.
    static std::optional<std::vector<std::vector<int>>> parseGroupTable(std::string_view text,
                                                                        std::string_view source, std::string& error);
    // Whether both tables fit together: story ids 0..n-1 without gaps, no
    // empty group, every grouped id a story. False with "source: reason".
    static bool checkTables(const std::map<int, StoryInfo>& stories, const std::vector<std::vector<int>>& groups,
                            std::string& error);
    // Reads both tables from the assets (done when it wakes); false with the
    // error logged, and both tables left empty, when they cannot be used.
    bool loadTables();
    // The load error of the tables ("" when they loaded).
    const std::string& tableError() const { return tableError_; }
    // The table row of a story id, or nullptr.
    const StoryInfo* storyInfo(int storyID) const;

    // --- Templates and story objects ---
    // The inactive template object of story storyID, built once from
    // "stories_complete/story_<id>"; its Story, or nullptr (logged) when the
    // template is missing or broken. The caller makes the copy it shows.
    Story* GetStoryById(int storyID);
    // Appends story unless one of the same StoryName is there already.
    void AddLoadedStory(Story* story);
    // The first loaded story of that name, or nullptr.
    Story* GetLoadedStory(const std::string& storyName) const;

    // --- Icons ---
    // "mode_icons/" + name, cached; nullptr with the error "the icon NAME is
    // not exist " when there is none (logged on every ask: nothing cached).
    std::shared_ptr<Sprite> GetIconByName(const std::string& name);

    // --- Questions by id and by name (stored keys of the modes) ---
    int GetStoryIDByName(const std::string& storyName) const;
    bool isFinished(int storyID) const;
    bool isFinished(const std::string& storyName) const;
    int storyFinishedModeCount(const std::string& storyName) const;
    int storyModesCount(const std::string& storyName) const;
    std::vector<int> StoryFinishedModelsID() const;
    bool hasUnlockedByCoin(const std::string& storyName) const;
    void unlockByCoin(const std::string& storyName);
    // The key "pixel_story_" + id + "_hasUnlockedByCoin".
    static std::string unlockKey(int storyID);

    // Downloads the thumbnail of topic model topicId_index ("Home_3") into
    // view, grey (.jpg) or in colour (.png). A view that is gone by then is
    // left alone; success still runs.
    void LoadTopicModelSprite(const std::string& topicId_index, Ref<RawImage> view, bool isGray,
                              std::function<void()> success, std::function<void()> failure);
    // Downloads a picture by URL and hands the texture to onTexture, then
    // runs success; on failure runs failure and logs.
    void DownloadImage(const std::string& url, std::function<void(std::shared_ptr<Texture>)> onTexture,
                       std::function<void()> success, std::function<void()> failure);

    ResourcesManager();
    ~ResourcesManager() override;

    nlohmann::json inspectState() const;
    const char* typeName() const override { return "ResourcesManager"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    static bool modeDone(int modeId);
    nlohmann::json last_; // the last loader outcome: url and ok
    std::string tableError_;
    std::map<int, Ref<GameObject>> templates_; // built template objects by story id
    Ref<GameObject> templateHolder_;           // inactive: what is built under it does not wake
    std::unique_ptr<SceneTemplateCache> parsed_; // parsed templates, read once
};

} // namespace vb
