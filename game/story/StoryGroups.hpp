#pragma once
// StoryGroups: the rules of the story groups (themes) that the home page,
// its menus, the achievement page and the page manager all ask: which group
// holds a story, which stories and groups are open, which are finished, and
// the counts their texts show. It holds no state of its own: it reads the
// two tables and asks two questions of the player's progress.
//
//   StoryGroups groups = StoryGroups::of(*ResourcesManager::Instance);
//   if (!groups.isStoryUnlocked(4)) showTip(groups.getFinishedStoryInTheme(4, nameOf));
//   int finished, total;
//   std::string count = groups.getFinishedStoryContents(2, finished, total);   // "(1/3)"
//
// A story belongs to the first group that holds it. A story is open when no
// group holds it, when its group is the first, when one ordinary (not coin)
// story of its group is finished (a group stays open once it was played),
// or when every ordinary story of the previous group is finished; coin
// stories, bought or not, never hold a group back. An empty group counts as
// finished.

#include "game/story/StoryInfo.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vb {

class ResourcesManager;

class StoryGroups {
public:
    using Finished = std::function<bool(int storyId)>;

    // Tables and progress are held by reference / by the callable: keep them
    // alive while this is used.
    StoryGroups(const std::map<int, StoryInfo>& stories, const std::vector<std::vector<int>>& groups,
                Finished finished);
    // The rules over the resources' tables and finished test.
    static StoryGroups of(const ResourcesManager& res);

    // The index of the first group holding storyId, or -1 (no error logged).
    int groupOf(int storyId) const;
    // As groupOf, but an id outside 0..number of stories - 1 logs
    // "storyid is invalid <id>" first.
    int getGroupIdByStoryId(int storyId) const;

    bool isStoryUnlocked(int storyId) const;
    // False outside the table, true for group 0, else the group's own rule.
    bool isGroupUnlocked(int groupIndex) const;
    // False outside the table; true when every story of the group is done.
    bool isGroupFinished(int groupIndex) const;
    // "({finished}/{total})"; both start at -1 and stay -1 for an index
    // outside the table.
    std::string getFinishedStoryContents(int groupIndex, int& finished, int& total) const;
    // "{name of the previous group}({done}/{needed})" over the ordinary
    // stories of the group before the story's; "-1(-1/-1)" with the error
    // "storyid is invalid" logged when the story is in no group or in group 0.
    std::string getFinishedStoryInTheme(int storyId, const std::function<std::string(int)>& groupName) const;
    // The first group holding a story that is not finished, or 0 when all are.
    int getFirstDoingGroupId() const;

    const std::vector<std::vector<int>>& groups() const { return groups_; }
    const StoryInfo* info(int storyId) const;

private:
    bool isCoin(int storyId) const;
    // Rules 3 and 4 of a story's unlock for a group g > 0.
    bool groupOpenByProgress(int g) const;

    const std::map<int, StoryInfo>& stories_;
    const std::vector<std::vector<int>>& groups_;
    Finished finished_;
};

} // namespace vb
