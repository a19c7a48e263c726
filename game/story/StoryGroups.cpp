/*
 * Answers which story groups are open, finished or still in play by looking ids up in two tables
 * and calling a progress predicate. Unlock questions come down to a group index: the callers
 * settle group 0 and indexes outside the table themselves, and only then does groupOpenByProgress
 * compare a group with the one before it. Nothing is cached, so an answer reflects the tables and
 * progress at the moment of the call.
 */
#include "game/story/StoryGroups.hpp"

#include "engine/core/Log.hpp"
#include "game/story/ResourcesManager.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace vb {

StoryGroups::StoryGroups(const std::map<int, StoryInfo>& stories, const std::vector<std::vector<int>>& groups,
                         Finished finished)
    : stories_(stories), groups_(groups), finished_(std::move(finished)) {}

StoryGroups StoryGroups::of(const ResourcesManager& res) {
    return StoryGroups(res.allStoryModesInfo, res.groupInfo, [&res](int id) { return res.isFinished(id); });
}

const StoryInfo* StoryGroups::info(int storyId) const {
    auto it = stories_.find(storyId);
    return it == stories_.end() ? nullptr : &it->second;
}

// An id missing from the table counts as ordinary, so it can hold back the next group.
bool StoryGroups::isCoin(int storyId) const {
    const StoryInfo* s = info(storyId);
    return s && s->isCoinUnlock;
}

int StoryGroups::groupOf(int storyId) const {
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (std::find(groups_[g].begin(), groups_[g].end(), storyId) != groups_[g].end()) return static_cast<int>(g);
    return -1;
}

int StoryGroups::getGroupIdByStoryId(int storyId) const {
    // The size is cast before the subtraction: an empty table gives -1 and rejects every id, where
    // unsigned arithmetic would wrap.
    if (storyId < 0 || storyId > static_cast<int>(stories_.size()) - 1) {
        Log::error("storyid is invalid {0}", storyId);
        return -1;
    }
    return groupOf(storyId);
}

// Needs g > 0, because it reads group g - 1. The group's own progress is tested first, so a
// started group stays open even if the previous one is incomplete. A previous group that is empty
// or all coin stories opens this one.
bool StoryGroups::groupOpenByProgress(int g) const {
    const std::vector<int>& own = groups_[static_cast<std::size_t>(g)];
    for (int id : own)
        if (!isCoin(id) && finished_(id)) return true;
    // Coin stories never hold a group back, bought or not.
    for (int id : groups_[static_cast<std::size_t>(g - 1)])
        if (!isCoin(id) && !finished_(id)) return false;
    return true;
}

bool StoryGroups::isStoryUnlocked(int storyId) const {
    const int g = groupOf(storyId);
    if (g <= 0) return true;
    return groupOpenByProgress(g);
}

bool StoryGroups::isGroupUnlocked(int groupIndex) const {
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups_.size())) return false;
    if (groupIndex == 0) return true;
    return groupOpenByProgress(groupIndex);
}

bool StoryGroups::isGroupFinished(int groupIndex) const {
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups_.size())) return false;
    const std::vector<int>& ids = groups_[static_cast<std::size_t>(groupIndex)];
    // Coin stories count here, so a group can open the next one without being finished itself.
    return std::all_of(ids.begin(), ids.end(), [this](int id) { return finished_(id); });
}

std::string StoryGroups::getFinishedStoryContents(int groupIndex, int& finished, int& total) const {
    finished = -1;
    total = -1;
    if (groupIndex >= 0 && groupIndex < static_cast<int>(groups_.size())) {
        const std::vector<int>& ids = groups_[static_cast<std::size_t>(groupIndex)];
        total = static_cast<int>(ids.size());
        finished = static_cast<int>(std::count_if(ids.begin(), ids.end(), [this](int id) { return finished_(id); }));
    }
    return fmt::format("({0}/{1})", finished, total);
}

std::string StoryGroups::getFinishedStoryInTheme(int storyId,
                                                 const std::function<std::string(int)>& groupName) const {
    const int g = groupOf(storyId);
    if (g <= 0) {
        Log::error("storyid is invalid");
        return fmt::format("{0}({1}/{2})", -1, -1, -1);
    }
    const std::vector<int>& previous = groups_[static_cast<std::size_t>(g - 1)];
    int done = 0, coins = 0;
    for (int id : previous) {
        if (isCoin(id)) ++coins;
        else if (finished_(id)) ++done;
    }
    // With stories 3, 4 and 5 before it, 4 being a coin story and only 3 finished, this gives 1 of
    // 3 - 1 = 2.
    return fmt::format("{0}({1}/{2})", groupName(g - 1), done, static_cast<int>(previous.size()) - coins);
}

int StoryGroups::getFirstDoingGroupId() const {
    for (std::size_t g = 0; g < groups_.size(); ++g)
        for (int id : groups_[g])
            if (!finished_(id)) return static_cast<int>(g);
    // Callers can't tell this 0 from group 0 still being in play.
    return 0;
}

} // namespace vb
