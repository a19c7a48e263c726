// The achievement page: the two tabs, the badge of every story group, the
// gallery of finished works with its card template and loading line, and
// the badge's detail panel.
//
// Index:
//   --- Looks ---       colours and sizes
//   --- Templates ---   the work card
//   --- Badges ---      one per group of the group table
//   --- Page ---        tabs, lists, the detail panel and the wiring

#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/GridLayout.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/AchievementPageManager.hpp"
#include "game/pages/PixelAchievementController.hpp"
#include "game/pages/TopicPageManager.hpp"
#include "game/story/ResourcesManager.hpp"

#include <glm/glm.hpp>

#include <string>

namespace vb {

using namespace scenekit;

namespace {

// --- Looks ---

constexpr glm::vec4 kPageColor{0.96f, 0.95f, 0.99f, 1.f};
constexpr glm::vec4 kTabTrack{0.86f, 0.84f, 0.92f, 1.f};
constexpr glm::vec4 kGold{1.f, 0.85f, 0.5f, 1.f};
constexpr glm::vec2 kBadgeSize{460.f, 540.f};
constexpr glm::vec2 kCardSize{400.f, 460.f};
constexpr float kListTop = 250.f;    // below the tabs
constexpr float kListBottom = 230.f; // above the bottom bar

// The gallery's card colours, by position (i mod 10): soft pastels that a
// model's own colours stand out on, each a different hue from its
// neighbours.
constexpr glm::vec4 kWorkColors[10] = {
    {1.00f, 0.82f, 0.70f, 1.f}, // peach
    {0.72f, 0.88f, 0.76f, 1.f}, // mint
    {0.74f, 0.82f, 0.98f, 1.f}, // sky
    {1.00f, 0.90f, 0.62f, 1.f}, // butter
    {0.90f, 0.78f, 0.96f, 1.f}, // lilac
    {0.70f, 0.90f, 0.92f, 1.f}, // aqua
    {1.00f, 0.76f, 0.82f, 1.f}, // rose
    {0.84f, 0.92f, 0.66f, 1.f}, // lime
    {0.96f, 0.84f, 0.74f, 1.f}, // sand
    {0.80f, 0.80f, 0.96f, 1.f}, // periwinkle
};

Image* shadowUnder(Scene& s, GameObject* obj, glm::vec2 size) {
    GameObject* shadow = element(s, "shadow", obj, size + glm::vec2(40.f), {0.5f, 0.5f}, {0.f, -10.f});
    Image* shade = image(shadow, {0.25f, 0.2f, 0.35f, 0.2f});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    shade->raycastTarget = false;
    return shade;
}

// --- Templates ---

// A work card: its colour on "state color", the model's picture ("model
// icon", fitted into a 320 box) in the upper part, and a strip along the
// bottom kept free for a small button in its right corner.
GameObject* buildWorkCard(Scene& s, GameObject* parent) {
    GameObject* card = element(s, "work card", parent, kCardSize, {0.5f, 1.f});
    card->addComponent<Button>();
    shadowUnder(s, card, kCardSize);
    panelImage(fullScreen(s, "state color", card), {1.f, 1.f, 1.f, 1.f});
    // A soft white plate behind the picture, so every model reads on every colour.
    GameObject* plate = element(s, "plate", card, {352.f, 352.f}, {0.5f, 1.f}, {0.f, -24.f});
    Image* plateImage = panelImage(plate, {1.f, 1.f, 1.f, 0.55f});
    plateImage->raycastTarget = false;
    GameObject* icon =
        element(s, "model icon", plate, {AchievementPageManager::kIconBox, AchievementPageManager::kIconBox});
    RawImage* picture = icon->addComponent<RawImage>();
    picture->raycastTarget = false;
    GameObject* star = element(s, "done", card, {56.f, 56.f}, {0.f, 0.f}, {28.f, 26.f});
    rectOf(star)->pivot = {0.f, 0.f};
    Image* starImage = image(star, {1.f, 0.72f, 0.2f, 1.f});
    starImage->setSprite(UiArt::kStar);
    starImage->raycastTarget = false;
    // The movie button in the bottom strip's right corner: the model's
    // turntable movie (the page binds it with the card).
    GameObject* movie = element(s, "movie btn", card, {64.f, 64.f}, {1.f, 0.f}, {-24.f, 22.f});
    rectOf(movie)->pivot = {1.f, 0.f};
    image(movie, {1.f, 1.f, 1.f, 1.f})->setSprite(UiArt::kVideoBadge);
    movie->addComponent<Button>();
    card->setActive(false);
    return card;
}

const Prefab& workCardPrefab() {
    static const Prefab& prefab = Prefab::add("work card", buildWorkCard);
    return prefab;
}

// --- Badges ---

// The badge of group g: the group's first story's picture in grey, the
// coloured one over it filled from the bottom as far as the group is done,
// the gold ground with a star once it is complete, and the name with the count.
void buildBadge(Scene& s, GameObject* parent, int g, const std::vector<int>& stories, GameObject* details) {
    GameObject* badge = element(s, ("badge " + std::to_string(g)).c_str(), parent, kBadgeSize, {0.5f, 1.f});
    badge->addComponent<Button>();
    shadowUnder(s, badge, kBadgeSize);
    panelImage(fullScreen(s, "bg", badge), kPanel);
    GameObject* complete = fullScreen(s, "bg_Color", badge);
    panelImage(complete, kGold)->raycastTarget = false;
    GameObject* ribbon = element(s, "star", complete, {96.f, 96.f}, {1.f, 1.f}, {-18.f, -18.f});
    rectOf(ribbon)->pivot = {1.f, 1.f};
    Image* starImage = image(ribbon, {1.f, 1.f, 1.f, 1.f});
    starImage->setSprite(UiArt::kStar);
    starImage->raycastTarget = false;
    complete->setActive(false);

    ResourcesManager* res = ResourcesManager::Instance.get();
    const std::string story = stories.empty() ? std::string() : "story_" + std::to_string(stories.front());
    GameObject* pictureBox = element(s, "icon", badge, {400.f, 300.f}, {0.5f, 1.f}, {0.f, -40.f});
    Image* grey = image(pictureBox);
    grey->preserveAspect = true;
    grey->raycastTarget = false;
    GameObject* colouredBox = fullScreen(s, "progress", pictureBox);
    Image* coloured = image(colouredBox);
    coloured->preserveAspect = true;
    coloured->raycastTarget = false;
    coloured->type = Image::Type::Filled;
    coloured->fillMethod = Image::FillMethod::Vertical;
    if (res && !story.empty()) {
        grey->setSprite(res->GetIconByName(story + "_gray"));
        coloured->setSprite(res->GetIconByName(story));
    }
    GameObject* line = element(s, "contents", badge, {430.f, 110.f}, {0.5f, 0.f}, {0.f, 50.f});
    Text* contents = text(line, "", 44.f, kInk);
    contents->bold = true;

    auto* c = badge->addComponent<PixelAchievementController>();
    c->groupIndex = g;
    c->bg_Color = complete;
    c->icon_Progress = coloured;
    c->showContents = contents;
    c->detailsContent = details;
    badge->getComponent<Button>()->onClick.add([ref = Ref<PixelAchievementController>(c), g] {
        if (PixelAchievementController* b = ref.get()) b->OnClicked(g);
    });
    // The panel is shared: the first badge closes it.
    if (g == 0)
        details->find("bg/close btn")
            ->getComponent<Button>()
            ->onClick.add([ref = Ref<PixelAchievementController>(c)] {
                if (PixelAchievementController* b = ref.get()) b->OnCloseClicked();
            });
}

// The detail panel over the page and the bar: the group's picture, grey
// and filled in colour, the rich-text line and a close button.
GameObject* buildDetails(Scene& s, GameObject* page) {
    GameObject* panel = fullScreen(s, "details", page);
    ownLayer(panel, kDialogLayer);
    image(fullScreen(s, "veil", panel), {0.08f, 0.06f, 0.14f, 0.55f}); // holds every touch while it is up
    GameObject* bg = element(s, "bg", panel, {860.f, 900.f});
    shadowUnder(s, bg, {860.f, 900.f});
    panelImage(fullScreen(s, "face", bg), kPanel)->raycastTarget = false;
    GameObject* gray = element(s, "gray", bg, {640.f, 480.f}, {0.5f, 1.f}, {0.f, -110.f});
    Image* grey = image(gray);
    grey->preserveAspect = true;
    grey->raycastTarget = false;
    Image* coloured = image(fullScreen(s, "colored", gray));
    coloured->preserveAspect = true;
    coloured->raycastTarget = false;
    coloured->type = Image::Type::Filled;
    coloured->fillMethod = Image::FillMethod::Vertical;
    GameObject* desp = element(s, "desp2", bg, {780.f, 160.f}, {0.5f, 0.f}, {0.f, 110.f});
    Text* line = text(desp, "", 58.f, kInk);
    line->bold = true;
    GameObject* close = roundButton(s, "close btn", bg, 110.f, {1.f, 1.f}, {-30.f, -30.f}, "\u00d7");
    rectOf(close)->pivot = {1.f, 1.f};
    panel->setActive(false);
    return panel;
}

// --- Page ---

// A tab: its selected face (the button's own image, white with a shadow
// look) and the "unselect" face (clear, over the track), and a label over both.
GameObject* buildTab(Scene& s, const char* name, GameObject* tabs, float x, const char* english) {
    GameObject* tab = element(s, name, tabs, {430.f, 108.f}, {0.5f, 0.5f}, {x, 0.f});
    Image* selected = image(tab, {1.f, 1.f, 1.f, 1.f});
    selected->setSprite(UiArt::kCircle);
    selected->type = Image::Type::Sliced; // a pill
    tab->addComponent<Button>();
    GameObject* unselect = fullScreen(s, "unselect", tab);
    Image* off = image(unselect, {1.f, 1.f, 1.f, 0.01f}); // clear, but it takes the tap
    off->setSprite(UiArt::kCircle);
    off->type = Image::Type::Sliced;
    off->setEnabled(false);
    Text* t = label(fullScreen(s, "label", tab), english, 46.f, kInk);
    t->bold = true;
    return tab;
}

ScrollRect* gridList(Scene& s, GameObject* parent, glm::vec2 cell) {
    ScrollRect* list = verticalScroll(s, parent, kListTop, kListBottom);
    auto* grid = list->content.get()->gameObject()->addComponent<GridLayout>();
    grid->cellSize = cell;
    grid->spacing = {44.f, 50.f};
    grid->paddingTop = 30.f;
    grid->paddingBottom = 60.f;
    grid->minColumns = 2;
    grid->maxColumns = 3;
    return list;
}

} // namespace

void buildAchievementPage(Scene& s, GameObject* page, GameObject* bottomBtns) {
    image(fullScreen(s, "bg", page), kPageColor);

    GameObject* tabs = element(s, "tabs", page, {900.f, 128.f}, {0.5f, 1.f}, {0.f, -90.f});
    Image* track = image(tabs, kTabTrack);
    track->setSprite(UiArt::kCircle);
    track->type = Image::Type::Sliced;
    GameObject* achieveBtn = buildTab(s, "achieve btn", tabs, -225.f, "Badges");
    GameObject* workBtn = buildTab(s, "work btn", tabs, 225.f, "Gallery");

    GameObject* details = buildDetails(s, page);

    GameObject* achievements = fullScreen(s, "achievements", page);
    ScrollRect* badgeList = gridList(s, achievements, kBadgeSize);
    const ResourcesManager* res = ResourcesManager::Instance.get();
    const std::vector<std::vector<int>> groups = res ? res->groupInfo : std::vector<std::vector<int>>{};
    for (std::size_t g = 0; g < groups.size(); ++g)
        buildBadge(s, badgeList->content.get()->gameObject(), static_cast<int>(g), groups[g], details);

    GameObject* works = fullScreen(s, "works", page);
    ScrollRect* workList = gridList(s, works, kCardSize);
    GameObject* loading =
        element(s, "loading", works, {420.f, 110.f}, {0.5f, 1.f}, {0.f, -(kListTop + 160.f)});
    Image* pill = image(loading, {1.f, 1.f, 1.f, 0.95f});
    pill->setSprite(UiArt::kCircle);
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    label(fullScreen(s, "text", loading), "Loading...", 44.f, kInk);
    loading->setActive(false);
    GameObject* empty =
        element(s, "empty tip", works, {860.f, 240.f}, {0.5f, 1.f}, {0.f, -(kListTop + 140.f)});
    GameObject* emptyStar = element(s, "star", empty, {110.f, 110.f}, {0.5f, 1.f});
    Image* emptyStarImage = image(emptyStar, {kAccent.r, kAccent.g, kAccent.b, 0.5f});
    emptyStarImage->setSprite(UiArt::kStar);
    emptyStarImage->raycastTarget = false;
    label(element(s, "text", empty, {640.f, 120.f}, {0.5f, 0.f}),
          "Your finished models will wait for you here.", 44.f, {0.38f, 0.35f, 0.45f, 1.f});
    empty->setActive(false);
    works->setActive(false);

    auto* manager = addWired<AchievementPageManager>(page, false, [&](AchievementPageManager& m) {
        m.achievementParent = achievements;
        m.workParent = works;
        m.achieveBtn = achieveBtn;
        m.workBtn = workBtn;
        m.achieveScroll = badgeList;
        m.workScroll = workList;
        m.modeCardPref = &workCardPrefab();
        m.workCradColors.assign(std::begin(kWorkColors), std::end(kWorkColors));
        m.loading = loading;
        m.topicManager = TopicPageManager::Instance;
        m.bottomBtns = bottomBtns;
        m.detailsContent = details;
        m.emptyTip = empty;
    });
    Ref<AchievementPageManager> ref(manager);
    achieveBtn->getComponent<Button>()->onClick.add([ref] {
        if (AchievementPageManager* m = ref.get()) m->OnAchieveClick();
    });
    workBtn->getComponent<Button>()->onClick.add([ref] {
        if (AchievementPageManager* m = ref.get()) m->OnWorkClick();
    });
}

} // namespace vb
