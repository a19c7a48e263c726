/*
 * Turns a group's story tables into a badge and, on a tap, copies that badge into the shared
 * detail panel. refresh() reads the counts and the finished flag into fields; progress(),
 * complete() and detailText() work from those, so they are only as fresh as the last refresh. The
 * fill image and its parent supply the two pictures the panel shows.
 */
#include "game/pages/PixelAchievementController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/common/MusicController.hpp"
#include "game/pages/FoldableMenu.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/story/StoryGroups.hpp"

#include <algorithm>
#include <cctype>

namespace vb {

namespace {

using json = nlohmann::json;

std::string upperCase(std::string s) {
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

Image* imageAt(GameObject* root, const char* path) {
    GameObject* o = root ? root->find(path) : nullptr;
    return o ? o->getComponent<Image>() : nullptr;
}

} // namespace

std::string PixelAchievementController::groupName(int groupIndex) {
    // The group menus own the names, by group index.
    const FoldableMenu* menu = FoldableMenu::Instance.get();
    return menu ? menu->GetGroupNameByGroupId(groupIndex) : "default error";
}

// For example 2 of 4 gives 0.5, 5 of 4 is capped at 1, and the unread state -1 of -1 gives 0
// rather than a full bar.
float PixelAchievementController::progress(int finished, int total) {
    if (total <= 0 || finished <= 0) return 0.f;
    return std::min(1.f, static_cast<float>(finished) / static_cast<float>(total));
}

// The total has to be positive because with an empty group 0 >= 0 would pass, as would -1 >= -1
// before anything was read.
bool PixelAchievementController::complete() const {
    return finished_ && totalCnt > 0 && finishedCnt >= totalCnt;
}

void PixelAchievementController::refresh() {
    std::string counts = "(-1/-1)";
    // Resetting first means that a refresh without tables shows "(-1/-1)" and no fill instead of
    // the previous reading.
    finishedCnt = totalCnt = -1;
    finished_ = false;
    if (const ResourcesManager* res = ResourcesManager::Instance.get()) {
        const StoryGroups groups = StoryGroups::of(*res);
        finished_ = groups.isGroupFinished(groupIndex);
        counts = groups.getFinishedStoryContents(groupIndex, finishedCnt, totalCnt);
    } else {
        Log::error("the badge of group {0} has no story tables", groupIndex);
    }
    // Must come after the reads above, since complete() looks at all three fields.
    setShown(bg_Color, complete());
    if (Text* t = showContents.get()) t->text = upperCase(groupName(groupIndex)) + " " + counts;
    if (Image* fill = icon_Progress.get()) fill->setFillAmount(progress(finishedCnt, totalCnt));
}

std::string PixelAchievementController::detailText() const {
    if (progress(finishedCnt, totalCnt) >= 1.f && complete())
        return std::string("<color=") + std::string(kFinishColor) + ">" + groupName(groupIndex);
    // The badge's line already holds the capitalised name and the count, so an unfinished group
    // reuses it whole.
    const Text* t = showContents.get();
    return std::string("<color=") + std::string(kFinishColor) +
           ">FINISH  <color=" + std::string(kCountColor) + ">" + (t ? t->text : std::string());
}

void PixelAchievementController::OnClicked(int) {
    MusicController::PlayMusicByName("button");
    GameObject* panel = detailsContent.get();
    if (!panel) {
        Log::error("the badge of group {0} has no detail panel", groupIndex);
        return;
    }
    // The panel text and fill below come from the fields, so they are read again before being
    // copied.
    refresh();
    const Image* fill = icon_Progress.get();
    // The grey picture has no field of its own; it is found on the parent of the progress fill.
    const GameObject* parent = fill ? fill->gameObject()->parent() : nullptr;
    const Image* grey = parent ? parent->getComponent<Image>() : nullptr;
    if (Image* colored = imageAt(panel, "bg/gray/colored")) {
        if (fill) colored->setSprite(fill->spriteAsset());
        colored->setFillAmount(progress(finishedCnt, totalCnt));
    }
    if (Image* gray = imageAt(panel, "bg/gray"); gray && grey) gray->setSprite(grey->spriteAsset());
    if (GameObject* desp = panel->find("bg/desp2"))
        if (Text* t = desp->getComponent<Text>()) t->text = detailText();
    // Shown last, once this badge's pictures and text have replaced those of the badge opened
    // before.
    panel->setActive(true);
}

void PixelAchievementController::OnCloseClicked() {
    MusicController::PlayMusicByName("button");
    setShown(detailsContent, false);
}

// "complete" and "detailShown" report what is visible on screen, not a fresh calculation.
json PixelAchievementController::inspectState() const {
    const Image* fill = icon_Progress.get();
    const Text* t = showContents.get();
    return {{"groupIndex", groupIndex},
            {"name", groupName(groupIndex)},
            {"text", t ? t->text : std::string()},
            {"finishedCnt", finishedCnt},
            {"totalCnt", totalCnt},
            {"fill", fill ? fill->fillAmount() : 0.f},
            {"complete", isShown(bg_Color)},
            {"detailShown", isShown(detailsContent)}};
}

void PixelAchievementController::inspect(json& out) const {
    Component::inspect(out);
    out.update(inspectState());
}

} // namespace vb
