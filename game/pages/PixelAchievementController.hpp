#pragma once
// PixelAchievementController: one group badge on the achievement page. Each
// time the badge shows it reads its group's progress: the coloured ground
// (bg_Color) once every story of the group is finished, the group's name in
// capitals with its count ("FOREST (2/4)") and the progress fill of its
// picture. A tap opens the shared detail panel on this group; its close
// button hides it.
//
//   badge->groupIndex = 1;                  // set with the scene, one badge per group
//   badge->OnClicked(0);                    // the badge's tap (the index is not used)
//   badge->OnCloseClicked();                // the panel's close button
//
// The detail panel (detailsContent) has "bg/gray" (the grey picture),
// "bg/gray/colored" (the coloured one, filled as far as the group is done)
// and "bg/desp2", a rich text: the group's name alone in #4B707A once the
// group is complete, else "FINISH  " in #4B707A followed by the badge's text
// in #F2729B.
//
// A group outside the table (name "default error", counts -1) and an empty
// group are never shown as complete: progress is finished ÷ total as a
// fraction only when there is a total, and nothing otherwise.
//
// Driver: through the page, "AchievementPageManager.OnBadgeClicked"
// [groupIndex] and ".OnDetailCloseClicked"; `inspect` "AchievementPageManager"
// lists the badges.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vb {

class GameObject;
class Image;
class Text;

class PixelAchievementController : public Component {
public:
    static constexpr std::string_view kFinishColor = "#4B707A";
    static constexpr std::string_view kCountColor = "#F2729B";

    int groupIndex = 0;
    Ref<GameObject> bg_Color; // shown when the group is complete
    Ref<Image> icon_Progress; // the coloured picture, filled with the progress; its parent has the grey one
    Ref<Text> showContents;   // "FOREST (2/4)"
    int finishedCnt = -1, totalCnt = -1;
    Ref<GameObject> detailsContent; // the detail panel, shared by the badges

    // Reads the group's progress into the badge (done each time it shows).
    void refresh();
    // The badge's tap: the detail panel on this group.
    void OnClicked(int index);
    // The detail panel's close button.
    void OnCloseClicked();

    // finished ÷ total in 0..1; 0 when there is no total (an empty group or
    // one outside the table).
    static float progress(int finished, int total);
    // The group is complete: it has stories and every one is finished.
    bool complete() const;
    // The detail panel's text for this badge as it is now.
    std::string detailText() const;

    void inspect(nlohmann::json& out) const override;
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "PixelAchievementController"; }

protected:
    void onEnable() override { refresh(); }

private:
    // The name of a group by its index; "default error" outside the names.
    static std::string groupName(int groupIndex);
    bool finished_ = false; // isGroupFinished, as last read
};

} // namespace vb
