#pragma once
// FoldableMenu and ParentMenu: the home page's list of group menus. Each
// group has a header (its name picture, a finished/total count, an arrow)
// and below it the group's cards in two columns. Tapping a header folds its
// cards open or shut; the headers below slide by the opened rows' height,
// and on opening the list scrolls so that the header comes to the top.
//
//   menu->Init(cards, groupInfo);   // once: headers built, cards moved under them
//   menu->Refresh();                // counts, name pictures, colours
//   menu->ShowFirst(2);             // open group 2 without a tap
//   std::string name = FoldableMenu::Instance->GetGroupNameByGroupId(1);
//
// Rows of group k: (cards mod 2) + (cards div 2); card i sits in column
// i mod 2, row i div 2. Groups past the last name get a "comming soon..."
// header with no cards and no taps. Every fold and unfold is stored under
// "tessmora_land_mune_status" + group index (1 open, 0 shut).
//
// The header template is the Prefab "parentMenu": a Button and a background
// Image on its root, children "group desp" (Text), "group name" (Image),
// "title icon" (Image), "state" (the arrow) and "childMenu".
//
// Driver: `inspect` "FoldableMenu" (headers with open state, count text,
// cards and y); `call` "FoldableMenu.OnHeaderClick" [group] (a tap on the
// header), "FoldableMenu.ShowFirst" [group], "FoldableMenu.Stickyup".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "engine/routine/Routine.hpp"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vb {

class GameObject;
class HomeCardController;
class Prefab;
class RectTransform;
class Sprite;

class ParentMenu : public Component {
public:
    static constexpr float kArrowSeconds = 0.2f;

    Ref<GameObject> childMenu;
    std::vector<Ref<RectTransform>> childs;
    Ref<RectTransform> itemRect;
    glm::vec3 offset{0.f};
    int count = 0;
    Ref<GameObject> stateArror;

    bool isOpening() const { return isOpening_; }
    bool isCanClick() const { return isCanClick_; }
    // The list's listener closes the header to taps while it toggles.
    void setCanClick(bool on) { isCanClick_ = on; }

    // Takes the cards (stacked at one place under childMenu, hidden) and the
    // header's text; the header's button gets OnButtonClick.
    void Init(const std::vector<HomeCardController*>& cards, const std::string& showContent);
    // titleIcon is not shown by the header.
    void Refresh(std::shared_ptr<Sprite> groupNameIcon, std::shared_ptr<Sprite> titleIcon,
                 const std::string& showContent, bool locked);
    void OnButtonClick();
    void OnButtonClick_Free();

    const char* typeName() const override { return "ParentMenu"; }

private:
    Routine showRoutine();
    Routine hideRoutine();
    void turnArrow(float z);
    bool isOpening_ = false;
    bool isCanClick_ = true;
};

class FoldableMenu : public Component, public SingleInstance<FoldableMenu> {
public:
    static constexpr float kReferenceWidth = 1080.f;
    static constexpr float kReferenceHeight = 1920.f;
    static constexpr float kScrollSeconds = 0.25f;
    static constexpr const char* kStatusKey = "tessmora_land_mune_status";
    static constexpr const char* kPlaceholder = "\ncomming soon...";
    static constexpr float kPlaceholderFontSize = 60.f;
    // The header text's colours: locked grey at 176/255 on every channel,
    // open the dark ink (17, 0, 53).
    static constexpr glm::vec4 kLockedText{0.6901961f, 0.6901961f, 0.6901961f, 0.6901961f};
    static constexpr glm::vec4 kOpenText{0.06666667f, 0.f, 0.20784314f, 1.f};

    Ref<RectTransform> content;
    const Prefab* parentRect = nullptr;
    std::vector<Ref<RectTransform>> parentArr;
    glm::vec3 parentOffset{0.f};
    glm::vec3 childOffset{0.f};
    std::vector<std::vector<int>> cntArr;
    std::vector<std::shared_ptr<Sprite>> groupNameIcons_open;
    std::vector<std::shared_ptr<Sprite>> groupNameicons_lock;
    std::vector<std::shared_ptr<Sprite>> titleIcons_unlocked;
    std::vector<std::shared_ptr<Sprite>> titleIcons_locked;
    std::vector<std::string> groupNames;
    // The theme's colour of each named header's band, by group index
    // (repeating; none: the template's own).
    std::vector<glm::vec4> themeColours;

    // cards: by story id.
    void Init(const std::map<int, HomeCardController*>& cards, const std::vector<std::vector<int>>& groupInfos);
    void Refresh();
    void ShowFirst(int pageID);
    void OnButtonClick(int i);
    void OnbuttonClick_Free(int i);
    void Stickyup();
    // titleIcons_unlocked[index], the first for an index outside (none when empty).
    std::shared_ptr<Sprite> getSpriteByIndex(int index) const;
    // groupNames[groupId], or "default error".
    std::string GetGroupNameByGroupId(int groupId) const;

    // The rows group k's cards take in two columns.
    int rows(int k) const;
    // The screen's width in canvas units on a canvas laid out for 1080 x 1920:
    // width / min(width / 1080, height / 1920) (the reference width without
    // a screen).
    static float screenWidth(glm::vec2 screenPixels);
    // A header's width: the screen's width, kept to the reference width on
    // a screen wider than the reference's shape, so that the list stays
    // readable (centred) rather than stretched.
    static float headerWidth(glm::vec2 screenPixels);
    ParentMenu* header(int k) const;
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "FoldableMenu"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    Routine MenuDown(int k);
    Routine MenuDown_Free(int k);
    Routine MenuUp(int k);
    void storeStatus(int k, int open);
    void growContent(float dy);
    void shiftHeadersAfter(int k, float dy);
    void scrollTo(float distance);
};

} // namespace vb
