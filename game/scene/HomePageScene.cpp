// The home page: the themes' group menus in a scroll view, the story card
// and group header templates, the tip panel with its four panels, and the
// pictures the menus show per group (made here from the content: the group
// names drawn as pictures, the title and achievement icons from the
// group's own model and story pictures).
//
//   canvas/home page             HomePageManager (hidden until shown)
//     bg, header (title, gear), menus (FoldableMenu)/Viewport/Content
//     flyCoin                    the reward coins' template (hidden)
//   canvas/home tips             the tip panel, a dialog layer over the page:
//     unlock previous theme, unlock new theme, money not enough, obtain new achieve
//
// Templates: "parentMenu" (a header: Button and its band on the root,
// "title icon", "group name", "group desp", "state", "childMenu") and
// "home card" (a HomeCardController).

#include "engine/core/GameObject.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/SpriteCache.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/TextSprite.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/FoldableMenu.hpp"
#include "game/pages/HomeCardController.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/pages/StoryPageManager.hpp"
#include "game/scene/GroupNames.hpp"
#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"
#include "game/story/ResourcesManager.hpp"

#include <string>

namespace vb {

using namespace scenekit;

namespace {

constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
constexpr glm::vec4 kGold{1.f, 0.78f, 0.25f, 1.f};
constexpr glm::vec4 kCoinInk{0.62f, 0.33f, 0.02f, 1.f};
constexpr glm::vec4 kDone{0.30f, 0.72f, 0.42f, 1.f};
constexpr glm::vec4 kPageBg{0.99f, 0.96f, 0.92f, 1.f};
constexpr float kHeaderHeight = 190.f;
constexpr glm::vec2 kCardSlot{520.f, 590.f}; // a card with its share of the gaps (and its shadow)
constexpr glm::vec2 kCardFace{488.f, 528.f};
constexpr glm::vec2 kPicture{456.f, 338.f};

// The themes' colours by group index (repeating past the last): the header
// band and the wash that rises behind a card's picture with its progress.
constexpr glm::vec4 kThemeColours[] = {
    {0.78f, 0.91f, 0.70f, 1.f}, // forest green
    {0.74f, 0.88f, 0.98f, 1.f}, // sea blue
    {1.00f, 0.88f, 0.66f, 1.f}, // farm straw
    {0.93f, 0.80f, 0.95f, 1.f},
    {1.00f, 0.80f, 0.78f, 1.f},
};
glm::vec4 themeColour(std::size_t k) { return kThemeColours[k % std::size(kThemeColours)]; }
glm::vec4 deeper(glm::vec4 c, float f) { return {c.r * f, c.g * f, c.b * f, 1.f}; }

GameObject* at(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor, glm::vec2 pivot,
               glm::vec2 position) {
    GameObject* obj = element(s, name, parent, size, anchor, position);
    rectOf(obj)->pivot = pivot;
    return obj;
}

Image* pill(GameObject* obj, glm::vec4 colour) {
    Image* img = image(obj, colour);
    img->setSprite(UiArt::kCircle);
    img->type = Image::Type::Sliced;
    img->raycastTarget = false;
    return img;
}

// --- Templates ---

// A group header: a band in the theme's colour across the list, the
// theme's badge at the left, its name picture, the finished/total count
// and the arrow (turned to -90 while shut). Its cards hang under
// "childMenu", a point in the middle of the band's lower edge.
GameObject* buildHeader(Scene& s, GameObject* parent) {
    GameObject* header = at(s, "parentMenu", parent, {FoldableMenu::kReferenceWidth, kHeaderHeight}, {0.5f, 1.f},
                            {0.5f, 1.f}, {0.f, 0.f});
    Image* band = image(header, kWhite);
    band->setSprite(UiArt::kRoundedRect);
    band->type = Image::Type::Sliced;
    header->addComponent<Button>();
    // A light edge along the band's foot, so that two shut bands stay apart.
    GameObject* edge = at(s, "edge", header, {0.f, 10.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 0.f});
    rectOf(edge)->anchorMin.x = 0.f;
    rectOf(edge)->anchorMax.x = 1.f;
    decoration(edge, "", kPageBg);
    GameObject* badge = at(s, "title icon", header, {120.f, 120.f}, {0.f, 0.5f}, {0.5f, 0.5f}, {100.f, 4.f});
    decoration(badge, UiArt::kCircle, {1.f, 1.f, 1.f, 0.9f});
    decoration(element(s, "star", badge, {76.f, 76.f}), UiArt::kStar, kAccent);
    at(s, "group name", header, {300.f, 90.f}, {0.f, 0.5f}, {0.f, 0.5f}, {184.f, 4.f})
        ->addComponent<Image>()
        ->raycastTarget = false;
    GameObject* desp = at(s, "group desp", header, {220.f, 90.f}, {1.f, 0.5f}, {1.f, 0.5f}, {-150.f, 4.f});
    Text* count = text(desp, "", 50.f, FoldableMenu::kOpenText);
    count->bold = true;
    count->alignment = Text::Alignment::MiddleRight;
    GameObject* state = at(s, "state", header, {70.f, 70.f}, {1.f, 0.5f}, {0.5f, 0.5f}, {-84.f, 4.f});
    decoration(state, UiArt::kPointer, {0.27f, 0.2f, 0.38f, 0.8f});
    state->transform()->setLocalEulerAngles({0.f, 0.f, -90.f});
    GameObject* child = at(s, "childMenu", header, {0.f, 0.f}, {0.5f, 0.f}, {0.5f, 0.5f}, {0.f, 0.f});
    child->setActive(false);
    header->addComponent<ParentMenu>();
    return header;
}

const Prefab& headerPrefab() {
    static const Prefab& prefab = Prefab::add("parentMenu", buildHeader);
    return prefab;
}

// A padlock drawn from the UI's shapes: a ring for the shackle, a rounded
// body over its lower half, a keyhole.
void padlock(Scene& s, GameObject* parent) {
    GameObject* shackle = element(s, "shackle", parent, {84.f, 84.f}, {0.5f, 0.5f}, {0.f, 30.f});
    decoration(shackle, UiArt::kCircle, kWhite);
    decoration(element(s, "hole", shackle, {50.f, 50.f}), UiArt::kCircle, {0.36f, 0.33f, 0.42f, 1.f});
    GameObject* body = element(s, "body", parent, {120.f, 92.f}, {0.5f, 0.5f}, {0.f, -24.f});
    Image* b = decoration(body, UiArt::kRoundedRect, kWhite);
    b->type = Image::Type::Sliced;
    decoration(element(s, "keyhole", body, {22.f, 22.f}, {0.5f, 0.5f}, {0.f, 6.f}), UiArt::kCircle,
               {0.36f, 0.33f, 0.42f, 1.f});
}

// A story card: its picture in grey with the coloured picture rising over
// it as the story's modes are coloured, the name on a line of its own, and
// at its foot the progress, the price with a coin, or the finished flag.
GameObject* buildCard(Scene& s, GameObject* parent) {
    GameObject* card = element(s, "home card", parent, kCardSlot);
    image(card, {1.f, 1.f, 1.f, 0.f}); // the whole slot takes the tap
    auto* button = card->addComponent<Button>();
    softShadow(s, card, kCardFace + glm::vec2(40.f), {0.f, -10.f}, 0.2f);
    GameObject* face = element(s, "bg", card, kCardFace);
    panelImage(face, kWhite)->raycastTarget = false;

    GameObject* wash = at(s, "gradientColor", face, kPicture, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -16.f});
    Image* washImg = decoration(wash, "", {0.99f, 0.93f, 0.80f, 1.f});
    washImg->type = Image::Type::Filled;
    washImg->fillMethod = Image::FillMethod::Vertical;
    GameObject* gray = at(s, "story_gray", face, kPicture, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -16.f});
    Image* grayImg = decoration(gray, "", kWhite);
    grayImg->preserveAspect = true;
    GameObject* colour = at(s, "storyIcon", face, kPicture, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -16.f});
    Image* colourImg = decoration(colour, "", kWhite);
    colourImg->preserveAspect = true;
    colourImg->type = Image::Type::Filled;
    colourImg->fillMethod = Image::FillMethod::Vertical;
    GameObject* sketch = at(s, "sketch", face, kPicture, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -16.f});
    decoration(sketch, "", {1.f, 1.f, 1.f, 0.f});

    GameObject* name = at(s, "storyName", face, {452.f, 64.f}, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -366.f});
    Text* nameText = text(name, "", 40.f, kInk);
    nameText->bold = true;
    nameText->wrap = false;

    // The foot: one of three boxes, centred under the name.
    GameObject* progressBox = at(s, "progress box", face, {210.f, 64.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 26.f});
    Image* progressPill = pill(progressBox, {0.95f, 0.93f, 0.97f, 1.f});
    decoration(at(s, "star", progressBox, {44.f, 44.f}, {0.f, 0.5f}, {0.f, 0.5f}, {22.f, 0.f}), UiArt::kStar, kGold);
    GameObject* progress = at(s, "progressText", progressBox, {130.f, 60.f}, {0.f, 0.5f}, {0.f, 0.5f}, {72.f, 0.f});
    Text* progressText = text(progress, "0/0", 40.f, kInk);
    progressText->bold = true;
    progressText->alignment = Text::Alignment::MiddleLeft;

    GameObject* priceBox = at(s, "price box", face, {220.f, 70.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 24.f});
    pill(priceBox, kGold);
    decoration(at(s, "coin", priceBox, {60.f, 60.f}, {0.f, 0.5f}, {0.f, 0.5f}, {14.f, 0.f}), UiArt::kCoin);
    GameObject* price = at(s, "priceText", priceBox, {130.f, 64.f}, {0.f, 0.5f}, {0.f, 0.5f}, {82.f, 0.f});
    Text* priceText = text(price, "0", 42.f, kCoinInk);
    priceText->bold = true;
    priceText->alignment = Text::Alignment::MiddleLeft;

    GameObject* flag = at(s, "finished", face, {260.f, 64.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 26.f});
    pill(flag, kDone);
    decoration(at(s, "star", flag, {44.f, 44.f}, {0.f, 0.5f}, {0.f, 0.5f}, {20.f, 0.f}), UiArt::kStar, kWhite);
    Text* done = label(at(s, "label", flag, {190.f, 60.f}, {0.f, 0.5f}, {0.f, 0.5f}, {66.f, 0.f}), "Finished", 34.f,
                       kWhite);
    done->bold = true;
    done->wrap = false;
    done->alignment = Text::Alignment::MiddleLeft;

    // The lock: the picture veiled, a padlock over its middle.
    GameObject* lock = at(s, "lock", face, kPicture, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -16.f});
    Image* veil = decoration(lock, UiArt::kRoundedRect, {0.22f, 0.2f, 0.28f, 0.45f});
    veil->type = Image::Type::Sliced;
    padlock(s, element(s, "padlock", lock, {120.f, 150.f}));

    // The tutorial's finger: a pointer bobbing over the picture.
    GameObject* finger = element(s, "fingerDot", card, {0.f, 0.f}, {0.5f, 0.5f}, {0.f, 40.f});
    GameObject* hand = element(s, "hand", finger, {110.f, 110.f}, {0.5f, 0.5f}, {0.f, 150.f});
    softShadow(s, hand, {150.f, 150.f}, {0.f, -8.f}, 0.25f);
    decoration(element(s, "pointer", hand, {110.f, 110.f}), UiArt::kPointer, kAccent);
    finger->setActive(false);

    auto* c = card->addComponent<HomeCardController>();
    c->gradientColor = washImg;
    c->storyIcon = colourImg;
    c->story_gray = grayImg;
    c->progressImg = progressPill;
    c->progressText = progressText;
    c->statusFlage = flag;
    c->sketch = sketch->getComponent<Image>();
    c->button = button;
    c->storyName = nameText;
    c->_lock = lock;
    c->priceText = priceText;
    c->fingerDot = finger;
    return card;
}

const Prefab& cardPrefab() {
    static const Prefab& prefab = Prefab::add("home card", buildCard);
    return prefab;
}

// --- Pictures per group ---

struct GroupPictures {
    std::vector<std::shared_ptr<Sprite>> nameOpen, nameLocked, titleOpen, titleLocked, achieve;
};

// The name pictures are the names drawn in the UI's bold face, white over
// the theme's deep colour (open) or over grey (locked); the title icons are
// the coloured and grey pictures of the group's first model; the
// achievement badges the card picture of the group's first story.
GroupPictures groupPictures(const std::vector<std::string>& names, const std::vector<std::vector<int>>& groups,
                            ResourcesManager* res) {
    GroupPictures p;
    for (std::size_t k = 0; k < names.size(); ++k) {
        p.nameOpen.push_back(TextSprite::make(names[k], 64, 10, deeper(themeColour(k), 0.55f)));
        p.nameLocked.push_back(TextSprite::make(names[k], 64, 10, {0.62f, 0.62f, 0.64f, 1.f}));
    }
    for (const std::vector<int>& ids : groups) {
        std::shared_ptr<Sprite> open, locked, badge;
        if (!ids.empty() && res)
            if (const StoryInfo* info = res->storyInfo(ids.front())) {
                badge = res->GetIconByName("story_" + std::to_string(ids.front()));
                if (!info->modesID.empty()) {
                    open = res->GetIconByName(std::to_string(info->modesID.front()) + "_color");
                    locked = res->GetIconByName(std::to_string(info->modesID.front()) + "_gray");
                }
            }
        p.titleOpen.push_back(open);
        p.titleLocked.push_back(locked);
        p.achieve.push_back(badge);
    }
    return p;
}

// --- Tip panel ---

GameObject* dialogBox(Scene& s, const char* name, GameObject* parent, float height) {
    GameObject* box = element(s, name, parent, {900.f, height});
    softShadow(s, box, {960.f, height + 60.f}, {0.f, -14.f}, 0.3f);
    panelImage(fullScreen(s, "bg", box), kPanel);
    box->setActive(false);
    return box;
}

GameObject* closeButton(Scene& s, GameObject* box) {
    GameObject* close = roundButton(s, "close btn", box, 96.f, {1.f, 1.f}, {-30.f, -30.f}, "x",
                                    {0.9f, 0.88f, 0.9f, 1.f});
    close->getComponent<Button>()->onClick.add([] {
        if (HomePageManager* h = HomePageManager::Instance.get()) h->OnCloseTipClick();
    });
    return close;
}

void bindTo(GameObject* b, void (HomePageManager::*handler)()) {
    b->getComponent<Button>()->onClick.add([handler] {
        if (HomePageManager* h = HomePageManager::Instance.get()) (h->*handler)();
    });
}

Text* line(Scene& s, const char* name, GameObject* box, float y, float size, glm::vec4 colour = kInk) {
    Text* t = text(element(s, name, box, {820.f, size * 1.6f}, {0.5f, 1.f}, {0.f, y}), "", size, colour);
    t->bold = true;
    return t;
}

GameObject* buildTipPanel(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "home tips", canvas);
    ownLayer(root, kDialogLayer);
    image(fullScreen(s, "veil", root), {0.1f, 0.08f, 0.14f, 0.55f}); // holds every touch under it

    GameObject* previous = dialogBox(s, HomePageManager::kPreviousTheme, root, 640.f);
    label(element(s, "title", previous, {820.f, 110.f}, {0.5f, 1.f}, {0.f, -70.f}), "Locked", 72.f)->bold = true;
    label(element(s, "desp string1", previous, {820.f, 80.f}, {0.5f, 1.f}, {0.f, -200.f}),
          "Finish the stories of", 44.f, {0.2f, 0.18f, 0.25f, 0.75f});
    line(s, "desp string2", previous, -290.f, 54.f, kAccent);
    bindTo(button(s, "ok btn", previous, {460.f, 130.f}, {0.5f, 0.f}, {0.f, 70.f}, "OK"),
           &HomePageManager::OnCloseTipClick);
    closeButton(s, previous);

    GameObject* fresh = dialogBox(s, HomePageManager::kNewTheme, root, 820.f);
    label(element(s, "title", fresh, {820.f, 110.f}, {0.5f, 1.f}, {0.f, -60.f}), "Unlock a story", 66.f)->bold = true;
    GameObject* icon = element(s, "curr theme icon", fresh, {300.f, 300.f}, {0.5f, 1.f}, {0.f, -180.f});
    decoration(icon, "")->preserveAspect = true;
    line(s, "desp string2", fresh, -490.f, 54.f);
    GameObject* cost = button(s, "cost btn", fresh, {460.f, 140.f}, {0.5f, 0.f}, {0.f, 70.f});
    cost->getComponent<Image>()->color = kGold;
    decoration(element(s, "coin", cost, {84.f, 84.f}, {0.5f, 0.5f}, {-90.f, 0.f}), UiArt::kCoin);
    Text* price = text(element(s, "ok desp", cost, {200.f, 100.f}, {0.5f, 0.5f}, {80.f, 0.f}), "0", 58.f, kCoinInk);
    price->bold = true;
    price->alignment = Text::Alignment::MiddleLeft;
    bindTo(cost, &HomePageManager::OnCostBtnClick);
    closeButton(s, fresh);

    GameObject* poor = dialogBox(s, HomePageManager::kMoneyNotEnough, root, 640.f);
    label(element(s, "title", poor, {820.f, 110.f}, {0.5f, 1.f}, {0.f, -70.f}), "Not enough coins", 66.f)->bold = true;
    decoration(element(s, "coin", poor, {150.f, 150.f}, {0.5f, 1.f}, {0.f, -190.f}), UiArt::kCoin);
    GameObject* video = button(s, "video btn", poor, {560.f, 140.f}, {0.5f, 0.f}, {30.f, 70.f}, "Get 30 coins");
    decoration(element(s, "badge", video, {86.f, 86.f}, {0.f, 0.5f}, {-40.f, 0.f}), UiArt::kVideoBadge);
    bindTo(video, &HomePageManager::OnRewardAdClick);
    closeButton(s, poor);

    GameObject* achieve = dialogBox(s, HomePageManager::kNewAchieve, root, 1040.f);
    label(element(s, "title", achieve, {820.f, 110.f}, {0.5f, 1.f}, {0.f, -60.f}), "New achievement!", 66.f)->bold =
        true;
    GameObject* badge = element(s, "icon bg", achieve, {420.f, 400.f}, {0.5f, 1.f}, {0.f, -180.f});
    decoration(element(s, "halo", badge, {400.f, 400.f}, {0.5f, 1.f}), UiArt::kCircle, {1.f, 0.9f, 0.6f, 1.f});
    GameObject* art = element(s, "icon", badge, {330.f, 330.f}, {0.5f, 1.f}, {0.f, -35.f});
    decoration(art, "")->preserveAspect = true;
    Text* named = text(element(s, "achieve name", badge, {800.f, 90.f}, {0.5f, 0.f}, {0.f, -90.f}), "", 58.f,
                       kAccent);
    named->bold = true;
    bindTo(button(s, "collect btn", achieve, {560.f, 130.f}, {0.5f, 0.f}, {0.f, 220.f}, "Great!"),
           &HomePageManager::CloseAchieveProp);
    GameObject* see = button(s, "goto btn", achieve, {560.f, 130.f}, {0.5f, 0.f}, {0.f, 60.f}, "Achievements");
    see->getComponent<Image>()->color = {0.45f, 0.62f, 0.85f, 1.f};
    bindTo(see, &HomePageManager::GotoAchievePageClick);

    root->setActive(false);
    return root;
}

} // namespace

void buildHomePage(Scene& s, GameObject* home, GameObject* canvas, GameObject* bottomBtns) {
    image(fullScreen(s, "bg", home), kPageBg);
    GameObject* top = at(s, "title", home, {700.f, 120.f}, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -110.f});
    Text* heading = label(top, "Stories", 80.f);
    heading->bold = true;

    // The list of group menus, between the title and the bar.
    GameObject* menus = fullScreen(s, "menus", home);
    GameObject* view = fullScreen(s, "Viewport", menus);
    RectTransform* viewRect = rectOf(view);
    constexpr float kTop = 250.f, kBottom = 210.f;
    viewRect->setSizeDelta({0.f, -(kTop + kBottom)});
    viewRect->setAnchoredPosition({0.f, (kBottom - kTop) / 2.f});
    image(view, {1.f, 1.f, 1.f, 0.f}); // a drag between cards scrolls too
    GameObject* content = s.createObject<RectTransform>("Content", view);
    RectTransform* c = rectOf(content);
    c->anchorMin = c->anchorMax = c->pivot = {0.5f, 1.f};
    c->setSizeDelta({FoldableMenu::kReferenceWidth, 0.f});
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = c;
    scroll->horizontal = false;

    GameObject* flyCoin = element(s, "flyCoin", home, {96.f, 96.f});
    decoration(flyCoin, UiArt::kCoin);
    flyCoin->setActive(false);

    ResourcesManager* res = ResourcesManager::Instance.get();
    std::vector<std::string> names;
    if (Resources* assets = Resources::current()) names = GroupNames::read(*assets);
    const std::vector<std::vector<int>> groups = res ? res->groupInfo : std::vector<std::vector<int>>{};
    const GroupPictures pictures = groupPictures(names, groups, res);
    headerPrefab();

    FoldableMenu* menu = addWired<FoldableMenu>(menus, true, [&](FoldableMenu& m) {
        m.content = c;
        m.parentRect = &headerPrefab();
        m.groupNames = names;
        m.themeColours.assign(std::begin(kThemeColours), std::end(kThemeColours));
        m.groupNameIcons_open = pictures.nameOpen;
        m.groupNameicons_lock = pictures.nameLocked;
        m.titleIcons_unlocked = pictures.titleOpen;
        m.titleIcons_locked = pictures.titleLocked;
    });
    GameObject* tips = buildTipPanel(s, canvas);
    // The home page starts hidden, like every page: the app opens the one it shows.
    addWired<HomePageManager>(home, false, [&](HomePageManager& h) {
        h.bottomBtns = bottomBtns;
        h.foldableMenu = menu;
        h.story_card_pref = &cardPrefab();
        h.scroll = scroll;
        h.titleName = heading;
        h.tipGo = tips;
        h.achieveIcons = pictures.achieve;
        h.flyCoin = flyCoin;
        h.canvas = canvas->getComponent<Canvas>();
        h.storyPageManager = StoryPageManager::Instance.get();
    });
}

} // namespace vb
