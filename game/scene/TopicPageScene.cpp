// The topic page: the list of topic cards and the grid of a topic's model
// cards, with the templates both are made of.
//
// Index:
//   --- Topics ---      which topics there are, their titles and card colours
//   --- Templates ---   the topic card, the "com soon" line and the grid cell
//   --- Page ---        the list, the grid and the wiring

#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/core/Prefab.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/GridView.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/net/ImageDownloader.hpp"
#include "game/pages/TopicPageManager.hpp"

#include <glm/glm.hpp>

namespace vb {

using namespace scenekit;

namespace {

// --- Topics ---

struct TopicEntry {
    const char* id;
    const char* title; // English; the translation key of its name picture
    glm::vec4 cardColor;
};

// Soft pastels, so the white names with their darker outline read well; the
// other texts on the cards are dark ink or sit on a deep colour of their own,
// at least 4.5 : 1 against their ground.
constexpr glm::vec4 kDeepAccent{0.75f, 0.3f, 0.08f, 1.f}; // the accent, deep enough for white text on it and it on white
constexpr glm::vec4 kBadgeRed{0.8f, 0.18f, 0.25f, 1.f};
constexpr TopicEntry kTopics[] = {
    {"Home", "Decorate", {1.f, 0.80f, 0.66f, 1.f}},
    {"Garden", "Garden", {0.66f, 0.87f, 0.70f, 1.f}},
};

constexpr glm::vec4 kPageColor{0.99f, 0.95f, 0.90f, 1.f};
constexpr glm::vec2 kCardSize{960.f, 400.f};
constexpr glm::vec2 kCellSize{470.f, 540.f};

// --- Templates ---

// A topic card: its colour on "bg", the name picture on the left over a
// white "go" chip, the icon on the right and the "is new" badge in the
// upper left corner. The whole card is the button.
GameObject* buildTopicCard(Scene& s, GameObject* parent) {
    GameObject* card = element(s, "topic card", parent, kCardSize, {0.5f, 1.f});
    GameObject* shadow = element(s, "shadow", card, kCardSize + glm::vec2(44.f), {0.5f, 0.5f}, {0.f, -12.f});
    Image* shade = image(shadow, {0.32f, 0.2f, 0.1f, 0.22f});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    shade->raycastTarget = false;
    panelImage(fullScreen(s, "bg", card), kPanel);

    GameObject* name = element(s, "topic name", card, {300.f, 110.f}, {0.f, 0.5f}, {56.f, 46.f});
    rectOf(name)->pivot = {0.f, 0.5f};
    image(name)->raycastTarget = false;
    // How many of the topic's models are finished, beside a star.
    GameObject* done = element(s, "finished count", card, {300.f, 60.f}, {0.f, 0.5f}, {300.f, -84.f});
    rectOf(done)->pivot = {0.f, 0.5f};
    GameObject* star = element(s, "star", done, {54.f, 54.f}, {0.f, 0.5f}, {0.f, 0.f});
    rectOf(star)->pivot = {0.f, 0.5f};
    Image* starImage = image(star, {1.f, 0.78f, 0.25f, 1.f});
    starImage->setSprite(UiArt::kStar);
    starImage->raycastTarget = false;
    GameObject* count = element(s, "text", done, {230.f, 60.f}, {0.f, 0.5f}, {64.f, 0.f});
    rectOf(count)->pivot = {0.f, 0.5f};
    Text* countText = text(count, "0/0", 44.f, kInk);
    countText->bold = true;
    countText->alignment = Text::Alignment::MiddleLeft;
    GameObject* go = element(s, "go", card, {230.f, 92.f}, {0.f, 0.5f}, {60.f, -84.f});
    rectOf(go)->pivot = {0.f, 0.5f};
    Image* chip = image(go, {1.f, 1.f, 1.f, 0.92f});
    chip->setSprite(UiArt::kCircle);
    chip->type = Image::Type::Sliced; // a pill
    Text* play = label(fullScreen(s, "text", go), "Play", 46.f, kDeepAccent);
    play->bold = true;

    GameObject* icon = element(s, "topic icon", card, {340.f, 340.f}, {1.f, 0.5f}, {-40.f, 0.f});
    rectOf(icon)->pivot = {1.f, 0.5f};
    Image* iconImage = image(icon);
    iconImage->raycastTarget = false;
    iconImage->preserveAspect = true;

    GameObject* badge = element(s, "is new", card, {170.f, 72.f}, {0.f, 1.f}, {-12.f, 18.f});
    rectOf(badge)->pivot = {0.f, 1.f};
    Image* pill = image(badge, kBadgeRed);
    pill->setSprite(UiArt::kCircle);
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    Text* fresh = label(fullScreen(s, "text", badge), "New!", 42.f, {1.f, 1.f, 1.f, 1.f});
    fresh->bold = true;
    card->addComponent<Button>();
    return card;
}

GameObject* buildComSoon(Scene& s, GameObject* parent) {
    GameObject* soon = element(s, "com soon", parent, {900.f, 80.f}, {0.5f, 1.f});
    label(soon, "More topics are coming soon!", 42.f, {0.55f, 0.48f, 0.45f, 1.f});
    return soon;
}

// A grid cell: the card ("state color", white or the finished model's
// colour) with its thumbnail, the loading dots until the picture is there,
// the progress pill, the finished badge and the (always hidden) video flag;
// on the player's own models, the remove control and the question it asks.
GameObject* buildModelCard(Scene& s, GameObject* parent) {
    GameObject* root = element(s, "model card", parent, kCellSize, {0.f, 1.f});
    root->addComponent<Button>();
    GameObject* views = fullScreen(s, "Views", root);
    GameObject* shadow = element(s, "shadow", views, kCellSize + glm::vec2(36.f), {0.5f, 0.5f}, {0.f, -10.f});
    Image* shade = image(shadow, {0.3f, 0.2f, 0.12f, 0.2f});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    shade->raycastTarget = false;
    panelImage(fullScreen(s, "state color", views), {1.f, 1.f, 1.f, 1.f});

    GameObject* loading = element(s, "loading state", views, {150.f, 150.f}, {0.5f, 0.5f}, {0.f, 20.f});
    Image* dot = image(loading, {0.94f, 0.92f, 0.9f, 1.f});
    dot->setSprite(UiArt::kCircle);
    dot->raycastTarget = false;
    text(fullScreen(s, "text", loading), "\u2026", 70.f, {0.4f, 0.37f, 0.35f, 1.f})->bold = true;

    GameObject* icon = element(s, "model icon", views, {380.f, 380.f}, {0.5f, 0.5f}, {0.f, 22.f});
    RawImage* picture = icon->addComponent<RawImage>();
    picture->raycastTarget = false;
    picture->setEnabled(false); // until its picture is there
    icon->addComponent<ImageDownloader>();

    GameObject* progress = element(s, "progress", views, {150.f, 62.f}, {0.5f, 0.f}, {0.f, 22.f});
    GameObject* desp = fullScreen(s, "progress desp", progress);
    Image* pill = image(desp, kDeepAccent);
    pill->setSprite(UiArt::kCircle);
    pill->type = Image::Type::Sliced;
    pill->raycastTarget = false;
    Text* percent = text(desp, "", 40.f, {1.f, 1.f, 1.f, 1.f});
    percent->bold = true;
    desp->setActive(false);

    GameObject* logo = element(s, "finished logo", views, {104.f, 104.f}, {1.f, 1.f}, {-14.f, -14.f});
    rectOf(logo)->pivot = {1.f, 1.f};
    Image* disc = image(logo, {1.f, 0.78f, 0.25f, 1.f});
    disc->setSprite(UiArt::kCircle);
    disc->raycastTarget = false;
    GameObject* star = element(s, "star", logo, {70.f, 70.f});
    Image* starImage = image(star);
    starImage->setSprite(UiArt::kStar);
    starImage->raycastTarget = false;
    logo->setActive(false);

    GameObject* video = element(s, "video flag", views, {84.f, 84.f}, {0.f, 1.f}, {14.f, -14.f});
    rectOf(video)->pivot = {0.f, 1.f};
    image(video)->setSprite(UiArt::kVideoBadge);
    video->setActive(false);

    // An imported model's "×" in the top-left corner; it asks before the
    // model and its progress are deleted.
    GameObject* remove = roundButton(s, "remove", views, 64.f, {0.f, 1.f}, {34.f, -34.f}, "\u00d7", kBadgeRed);
    remove->setActive(false);
    GameObject* ask = fullScreen(s, "remove ask", views);
    Image* veil = image(ask, {0.22f, 0.16f, 0.14f, 0.82f});
    veil->setSprite(UiArt::kRoundedRect);
    veil->type = Image::Type::Sliced;
    label(element(s, "question", ask, {380.f, 110.f}, {0.5f, 0.5f}, {0.f, 120.f}), "Remove this model?", 44.f,
          {1.f, 1.f, 1.f, 1.f})
        ->bold = true;
    GameObject* yes = button(s, "yes", ask, {300.f, 96.f}, {0.5f, 0.5f}, {0.f, 0.f}, "Remove");
    if (Image* img = yes->getComponent<Image>()) img->color = kBadgeRed;
    GameObject* no = button(s, "no", ask, {300.f, 96.f}, {0.5f, 0.5f}, {0.f, -120.f}, "Keep");
    if (Image* img = no->getComponent<Image>()) img->color = {1.f, 1.f, 1.f, 1.f};
    if (GameObject* t = no->find("text"))
        if (Text* txt = t->getComponent<Text>()) txt->color = kInk;
    ask->setActive(false);
    return root;
}

const Prefab& topicCardPrefab() {
    static const Prefab& prefab = Prefab::add("topic card", buildTopicCard);
    return prefab;
}

const Prefab& comSoonPrefab() {
    static const Prefab& prefab = Prefab::add("com soon", buildComSoon);
    return prefab;
}

const Prefab& modelCardPrefab() {
    static const Prefab& prefab = Prefab::add("model card", buildModelCard);
    return prefab;
}

} // namespace

// --- Page ---

void buildTopicPage(Scene& s, GameObject* page, GameObject* bottomBtns) {
    image(fullScreen(s, "bg", page), kPageColor);

    // The topic list, above the bottom bar.
    GameObject* topics = fullScreen(s, "topics", page);
    Text* heading = label(element(s, "title", topics, {900.f, 120.f}, {0.5f, 1.f}, {0.f, -70.f}), "Topics", 86.f);
    heading->bold = true;
    ScrollRect* list = verticalScroll(s, topics, 210.f, 230.f);

    // The grid of the open topic, with its title and back button.
    GameObject* models = fullScreen(s, "models", page);
    GameObject* title = element(s, "title", models, {800.f, 130.f}, {0.5f, 1.f}, {0.f, -80.f});
    rectOf(title)->pivot = {0.5f, 0.5f};
    Image* titleImage = image(title);
    titleImage->raycastTarget = false;
    titleImage->setEnabled(false); // until a topic is opened
    GameObject* back = roundButton(s, "return btn", models, 120.f, {0.f, 1.f}, {40.f, -30.f}, "\u2039");
    back->getComponent<Button>()->onClick.add([] {
        if (TopicPageManager* p = TopicPageManager::Instance.get()) p->OnReturnClick();
    });
    ScrollRect* grid = verticalScroll(s, models, 170.f, 0.f);
    auto* cells = grid->gameObject()->addComponent<GridView>();
    cells->scroll = grid;
    cells->columns = 2;
    cells->cellSize = kCellSize;
    cells->spacing = {46.f, 46.f};
    cells->paddingTop = 40.f;
    cells->paddingBottom = 80.f;
    models->setActive(false);

    addWired<TopicPageManager>(page, false, [&](TopicPageManager& t) {
        t.topicPrefab = &topicCardPrefab();
        t.modelPrefab = &modelCardPrefab();
        t.comSoonPrefab = &comSoonPrefab();
        t.topicsScroll = list;
        t.modelsScroll = grid;
        for (const TopicEntry& e : kTopics) {
            t.topicIds.emplace_back(e.id);
            t.topicTitles.emplace_back(e.title);
            t.topicCardColors.push_back(e.cardColor);
        }
        t.importedCardColor = {0.80f, 0.80f, 0.97f, 1.f};
        t.bottomBtns = bottomBtns;
        t.currTopicName = titleImage;
        t.gripAdapter = cells;
    });
}

} // namespace vb
