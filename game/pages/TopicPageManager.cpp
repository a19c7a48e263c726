/*
 * Runs the topic page, which switches between a list of topic cards and a grid with the models of
 * one topic. A start-up routine makes the cards one per frame; a card click fills `records` from
 * the order table or the player's own folder, and the grid's callbacks turn those records into
 * cells. A cell click enters the model behind the white cover, and Show later brings back the grid
 * of the topic last opened. topicIds, topicTitles, topicCardColors and topicGos are parallel
 * lists: an index has to mean the same topic in each of them.
 */
#include "game/pages/TopicPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/GridView.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/SpriteCache.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/TextSprite.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/common/I18n.hpp"
#include "game/model/ImportedModels.hpp"
#include "game/pages/ModelImporter.hpp"
#include "game/pages/MyGridItemViewsHolder.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/services/StatisticsController.hpp"

#include <algorithm>
#include <cctype>

// Index:
//   --- Start-up ---      the topic cards, built once
//   --- Pictures ---      name pictures and icons
//   --- The grid ---      records, cells, entering a model
//   --- Showing ---       Show, the two views, back
//   --- Driver ---

namespace vb {

namespace {

using json = nlohmann::json;

constexpr glm::vec4 kGridTitleOutline{0.93f, 0.47f, 0.32f, 1.f};
constexpr int kNamePixels = 92;
constexpr int kNameOutline = 9;

std::string lowerCase(std::string s) {
    // std::tolower is undefined for negative values, so each char goes through unsigned char
    // first.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Null for a missing object and also for one with a plain Transform, so callers test the result
// before they place anything.
RectTransform* rectOf(GameObject* o) {
    return o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
}

// The views are switched on the parent of their scroll area, so whatever sits beside the scroll
// under that parent appears and disappears with it.
GameObject* holderOf(const Ref<ScrollRect>& scroll) {
    ScrollRect* s = scroll.get();
    return s ? s->gameObject()->parent() : nullptr;
}

// A darker, fuller shade of a card's colour, for the outline of its name.
glm::vec4 outlineFor(glm::vec4 card) {
    // Red keeps a little more than green and blue: a card of (0.8, 0.6, 0.4) gets the outline
    // (0.44, 0.3, 0.2). Alpha is 1 whatever the card has.
    return {card.r * 0.55f, card.g * 0.5f, card.b * 0.5f, 1.f};
}

} // namespace

void TopicPageManager::awake() {
    if (!claimInstance(this)) return;
    buildGridCallbacks();
    Automation::addInspect("TopicPageManager", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    // The driver's calls look the page up when they run instead of capturing it. Without a page
    // they throw, while inspect answers null.
    auto page = [] {
        if (!Instance) throw std::runtime_error("there is no topic page");
        return Instance.get();
    };
    Automation::addCall("TopicPageManager.Show", [page](const json&) {
        page()->Show();
        return json();
    });
    Automation::addCall("TopicPageManager.onTopicClick", [page](const json& args) {
        page()->onTopicClick(args.at(0).get<std::string>());
        return json();
    });
    Automation::addCall("TopicPageManager.onClickModelCard", [page](const json& args) {
        page()->onClickModelCard(args.at(0).get<std::string>(), Automation::intArg(args, 1));
        return json();
    });
    Automation::addCall("TopicPageManager.OnReturnClick", [page](const json&) {
        page()->OnReturnClick();
        return json();
    });
    Automation::addCall("TopicPageManager.TopicFinishedModelsID",
                        [page](const json&) { return json(page()->TopicFinishedModelsID()); });
}

// --- Start-up ---

void TopicPageManager::start() {
    // onEnable tests this flag, so enabling the page before start has run does not begin the
    // routine early.
    started_ = true;
    // Both handlers are registered with this page as their owner, the key by which onDestroy takes
    // them off again; otherwise the importer would go on calling a destroyed page. A failed import
    // changes nothing here.
    if (ModelImporter* importer = ModelImporter::Instance.get()) {
        importer->OnImported.add(
            [this](const ModelImporter::Result& r) {
                if (r.ok()) onImportedChanged();
            },
            this);
        importer->OnRemoved.add([this](int) { onImportedChanged(); }, this);
    }
    startUp_ = startRoutine(this, startUp());
}

void TopicPageManager::onDestroy() {
    if (ModelImporter* importer = ModelImporter::Instance.get()) {
        importer->OnImported.removeOwner(this);
        importer->OnRemoved.removeOwner(this);
    }
}

void TopicPageManager::onEnable() {
    // Hidden while its cards were still being made: the rest come now.
    if (started_ && !cardsBuilt_ && !startUp_.running()) startUp_ = startRoutine(this, startUp());
}

// May run again after an interruption: the loop begins at topicGos.size() and the "com soon" entry
// is made only if there is none, so what exists is kept. If the template or the list is missing,
// cardsBuilt_ stays false and the next onEnable tries again.
Routine TopicPageManager::startUp() {
    co_await nextFrame();
    // A topic opened in the meantime keeps its grid.
    if (currTopicId.empty()) showList(true);
    if (!ordersLoaded_) loadOrderTable();
    ScrollRect* list = topicsScroll.get();
    RectTransform* content = list ? list->content.get() : nullptr;
    if (!topicPrefab || !content) {
        Log::error("the topic page has no topic card template or list: no topic is shown");
        co_return;
    }
    // Comes before the loop so that the player's own topic is already in topicIds. As cardsBuilt_
    // is still false, this call adds the id and leaves the card to the loop.
    syncImportedCard();
    // The size is read anew on each round, because an import during one of the waits can add a
    // topic.
    for (std::size_t i = topicGos.size(); i < topicIds.size(); ++i) {
        addCard(i);
        co_await nextFrame();
    }
    if (comSoonPrefab && !comSoon_) {
        GameObject* soon = instantiate(*comSoonPrefab, content->gameObject());
        soon->setName("com soon");
        if (RectTransform* rt = rectOf(soon)) rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.f};
        soon->setActive(true);
        comSoon_ = Ref<GameObject>(soon);
    }
    layoutList();
    cardsBuilt_ = true;
}

// Makes the card for topicIds[i] and stores it under the same index. Cards are made in ascending
// order, so a new one lands at the end of topicGos; an index that already has a slot gets its
// reference replaced.
void TopicPageManager::addCard(std::size_t i) {
    ScrollRect* list = topicsScroll.get();
    RectTransform* content = list ? list->content.get() : nullptr;
    if (!topicPrefab || !content || i >= topicIds.size()) return;
    GameObject* card = instantiate(*topicPrefab, content->gameObject());
    card->setName("topic " + topicIds[i]);
    if (RectTransform* rt = rectOf(card)) {
        // The height is taken from the card itself, before its anchors change, and layoutList
        // later uses the same value for the whole list.
        cardHeight_ = rt->rect().height;
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1.f};
        // Anchored by its top edge, with y pointing up, so the offsets are negative: card 2 starts
        // at kListTop plus two heights and two gaps below the top.
        rt->setAnchoredPosition({0.f, -(kListTop + static_cast<float>(i) * (cardHeight_ + kCardGap))});
    }
    card->setActive(true);
    setUpCard(card, static_cast<int>(i), topicIds[i]);
    if (i < topicGos.size())
        topicGos[i] = Ref<GameObject>(card);
    else
        topicGos.push_back(Ref<GameObject>(card));
    refreshCardCounts();
}

// Sizes the scrolled content and places the "com soon" entry. It does not move the cards, which
// get their place once, in addCard. Called again whenever the number of topics changes.
void TopicPageManager::layoutList() {
    ScrollRect* list = topicsScroll.get();
    RectTransform* content = list ? list->content.get() : nullptr;
    if (!content) return;
    const float n = static_cast<float>(topicIds.size());
    content->setSize({content->rect().width, cardHeight_ * n + 120.f + (kCardGap * n - 1.f)});
    if (RectTransform* rt = rectOf(comSoon_.get()))
        // Just below the last card, inside the list's bottom margin.
        rt->setAnchoredPosition({0.f, -(kListTop + n * cardHeight_ + (n - 1.f) * kCardGap + 10.f)});
}

// Brings the card of the player's own models in line with the folder: it adds the topic when the
// first model appears and drops it when the last one is gone. In the other two cases it does
// nothing, so it can be called after any change.
void TopicPageManager::syncImportedCard() {
    const std::string id(ImportedModels::kTopicId);
    // The folder's listing, not the records: nothing is read to know it.
    const bool has = !ImportedModels::names().empty();
    const auto at = std::find(topicIds.begin(), topicIds.end(), id);
    if (has && at == topicIds.end()) {
        topicIds.push_back(id);
        // Titles may be fewer than topics, so the list is padded first. With 8 topics and 6
        // titles, the new id makes 9, the titles grow to 8 with empty ones, and the new title
        // lands at index 8 beside its id. The colours are padded the same way, with white.
        topicTitles.resize(topicIds.size() - 1);
        topicTitles.push_back(std::string(ImportedModels::kTitle));
        topicCardColors.resize(topicIds.size() - 1, glm::vec4(1.f));
        topicCardColors.push_back(importedCardColor);
        // While the start-up still makes cards, it makes this one too.
        if (cardsBuilt_) {
            addCard(topicIds.size() - 1);
            layoutList();
        }
    } else if (!has && at != topicIds.end()) {
        const auto i = static_cast<std::size_t>(at - topicIds.begin());
        // The start-up may not have reached this card yet; then there is only the id to remove.
        if (i < topicGos.size()) {
            if (GameObject* card = topicGos[i].get()) destroy(card);
            topicGos.erase(topicGos.begin() + static_cast<std::ptrdiff_t>(i));
        }
        topicIds.erase(at);
        // Titles and colours can be shorter than the topics, so each list is checked before its
        // entry is erased.
        if (i < topicTitles.size()) topicTitles.erase(topicTitles.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < topicCardColors.size()) topicCardColors.erase(topicCardColors.begin() + static_cast<std::ptrdiff_t>(i));
        layoutList();
    }
}

// Gives the imported topic's card a picture made from one of the player's own models. The sprite
// is put in the shared cache under the name a shipped icon would have, and the image then finds it
// by that name like any other.
void TopicPageManager::showImportedIcon(GameObject* card) {
    GameObject* icon = card ? card->find("topic icon") : nullptr;
    Image* img = icon ? icon->getComponent<Image>() : nullptr;
    if (!img) return;
    // The oldest model that has its picture, at the size of a shipped icon.
    const std::string resource = std::string(kIconFolder) + std::string(ImportedModels::kTopicId);
    std::shared_ptr<Sprite> sprite;
    for (const std::string& name : ImportedModels::names()) {
        std::error_code ec;
        // The error_code form does not throw: a file that cannot be examined counts as absent, and
        // the next model is tried.
        if (!std::filesystem::is_regular_file(ImportedModels::colourFile(name), ec)) continue;
        std::string error;
        sprite = Sprite::load(ImportedModels::colourFile(name), resource, error);
        if (sprite) break;
        Log::info("{0}", error);
    }
    if (!sprite) {
        // Disabled, not just left without a sprite, so that no plain rectangle shows. A later call
        // with a picture enables it again.
        img->setEnabled(false);
        return;
    }
    SpriteCache::shared().add(resource, sprite);
    img->setSprite(resource);
    img->setEnabled(img->spriteAsset() != nullptr);
    if (!img->spriteAsset()) return;
    img->setNativeSize();
    if (RectTransform* rt = img->rectTransform()) {
        const glm::vec2 size = rt->rect().size();
        // Both sides shrink by the same factor, so the proportions stay: with a limit of 100, a
        // 200 by 50 picture would become 100 by 25. Smaller pictures are not enlarged.
        const float longest = std::max(size.x, size.y);
        if (longest > kImportedIconSide) rt->setSize(size * (kImportedIconSide / longest));
    }
}

// Runs after each successful import and each removal. The card is brought up to date first, since
// the icon and the counts below need it in place.
void TopicPageManager::onImportedChanged() {
    syncImportedCard();
    const auto at = std::find(topicIds.begin(), topicIds.end(), std::string(ImportedModels::kTopicId));
    if (at != topicIds.end() && static_cast<std::size_t>(at - topicIds.begin()) < topicGos.size())
        showImportedIcon(topicGos[static_cast<std::size_t>(at - topicIds.begin())].get());
    refreshCardCounts();
    // currTopicId stays set after the player goes back to the list, so the grid must also be on
    // screen before it is refilled.
    if (currTopicId != ImportedModels::kTopicId || !gridShown()) return;
    if (PixelBuilderModel::getModelsCntByTopicId(currTopicId) == 0)
        OnReturnClick(); // nothing left to show
    else
        refreshModes(currTopicId);
}

// Fills a fresh card from its topic: colour, badge, name, icon and click. The parts are looked up
// by name and, apart from the button, a missing one is skipped silently, so renaming a child in
// the template makes that part go blank.
void TopicPageManager::setUpCard(GameObject* card, int i, const std::string& topicId) {
    glm::vec4 colour{1.f};
    if (i < static_cast<int>(topicCardColors.size()))
        colour = topicCardColors[static_cast<std::size_t>(i)];
    else
        Log::warning("the topic card {0} has no colour (index out range); it stays white", i);
    if (GameObject* bg = card->find("bg"))
        if (Image* img = bg->getComponent<Image>()) img->color = colour;
    GameObject* badge = card->find("is new");
    if (badge) badge->setActive(isNew(topicId));
    // The colour chosen above also decides the outline, so each name is drawn in a shade of its
    // own card.
    if (GameObject* name = card->find("topic name"))
        showNamePicture(name->getComponent<Image>(), cardNamePicture(topicId), titleOf(topicId), outlineFor(colour));
    if (topicId == ImportedModels::kTopicId) {
        showImportedIcon(card);
    } else if (GameObject* icon = card->find("topic icon")) {
        if (Image* img = icon->getComponent<Image>()) {
            img->setSprite(std::string(kIconFolder) + topicId);
            if (img->spriteAsset())
                img->setNativeSize();
            else
                img->setEnabled(false); // no plain rectangle in its place
        }
    }
    Button* button = card->getComponent<Button>();
    if (!button) {
        Log::error("the topic card {0} has no button", card->path());
        return;
    }
    // Handlers already on the button are removed first, so one tap opens the topic once.
    button->onClick.clear();
    // The page and the badge are held as Refs and the topic id by value, because the click comes
    // long after this method's arguments are gone.
    button->onClick.add([self = Ref<TopicPageManager>(this), topicId, badge = Ref<GameObject>(badge)] {
        if (KeyValueStore* kv = KeyValueStore::instance()) {
            const std::string key = std::string(kIsNewKey) + topicId;
            // The first click stores 1, after which isNew answers false in later runs too. The key
            // is written only once.
            if (kv->getInt(key, 0) == 0) {
                kv->setInt(key, 1);
                setShown(badge, false);
            }
        }
        if (TopicPageManager* page = self.get()) page->onTopicClick(topicId);
    });
}

// A topic is new until its key holds something other than 0. Without a store, every topic counts
// as new.
bool TopicPageManager::isNew(const std::string& topicId) {
    const KeyValueStore* kv = KeyValueStore::instance();
    return !kv || kv->getInt(std::string(kIsNewKey) + topicId, 0) == 0;
}

void TopicPageManager::loadOrderTable() {
    // Set before the attempt, so a missing or broken table is reported once and not read again
    // each time a grid opens.
    ordersLoaded_ = true;
    Resources* res = Resources::current();
    std::shared_ptr<const std::string> text = res ? res->load(ModelOrder::kTable) : nullptr;
    if (!text) {
        Log::error("{0}: the display order table is missing; every topic shows an empty grid", ModelOrder::kTable);
        return;
    }
    std::string error;
    if (auto table = ModelOrder::parseTable(*text, ModelOrder::kTable, error))
        modelOrders = std::move(*table);
    else
        Log::error("{0}; every topic shows an empty grid", error);
}

// --- Pictures ---

std::string TopicPageManager::cardNamePicture(const std::string& topicId) {
    // "Home" has a picture name of its own with a capital letter, topicname_Decorate; other ids
    // are lowered, so "Animals" gives topicname_animals.
    return "topicname_" + (topicId == "Home" ? std::string("Decorate") : lowerCase(topicId));
}

std::string TopicPageManager::gridTitlePicture(const std::string& topicId) {
    return "topicname_" + lowerCase(MyGridItemModel::pictureTopic(topicId));
}

// The title to translate when no shipped picture exists. The loop stops at the shorter list, and a
// topic without a title falls back to its picture topic.
std::string TopicPageManager::titleOf(const std::string& topicId) const {
    for (std::size_t i = 0; i < topicIds.size() && i < topicTitles.size(); ++i)
        if (topicIds[i] == topicId) return topicTitles[i];
    return MyGridItemModel::pictureTopic(topicId);
}

// Shows a name as a picture: a shipped file wins, otherwise the translated title is drawn as a
// sprite and registered under the same resource name, so setSprite works alike for both.
void TopicPageManager::showNamePicture(Image* image, const std::string& name, const std::string& title,
                                       glm::vec4 outline) {
    if (!image) return;
    const std::string resource = std::string(kIconFolder) + name;
    const Resources* res = Resources::current();
    const bool shipped = res && res->file(resource, {".png", ".jpg"});
    if (!shipped) {
        // Drawn once from the translated title, and kept for the run.
        auto it = namePictures_.find(resource);
        // The key is the resource name alone. A title that could not be drawn is stored as null,
        // so it is not tried again; the image is then switched off below.
        if (it == namePictures_.end()) {
            std::shared_ptr<Sprite> sprite = TextSprite::make(I18n::Instance().__(title), kNamePixels, kNameOutline,
                                                              outline);
            if (sprite) sprite->name = resource;
            it = namePictures_.emplace(resource, std::move(sprite)).first;
        }
        if (it->second) SpriteCache::shared().add(resource, it->second);
    }
    image->setSprite(resource);
    image->setEnabled(image->spriteAsset() != nullptr);
    if (image->spriteAsset()) image->setNativeSize();
}

// --- The grid ---

void TopicPageManager::buildGridCallbacks() {
    GridView* grid = gripAdapter.get();
    if (!grid) return;
    Ref<TopicPageManager> self(this);
    grid->createCell = [self](GameObject* content) -> GameObject* {
        TopicPageManager* page = self.get();
        if (!page || !page->modelPrefab) {
            Log::error("the topic page has no grid cell template");
            return nullptr;
        }
        GameObject* cell = instantiate(*page->modelPrefab, content);
        cell->addComponent<MyGridItemViewsHolder>()->CollectViews();
        return cell;
    };
    grid->bindCell = [self](GameObject* cell, int position) {
        TopicPageManager* page = self.get();
        auto* holder = cell->getComponent<MyGridItemViewsHolder>();
        // The position is checked because records can shrink while the grid still has its old item
        // count: refreshModes clears them before it calls setItemCount.
        if (!page || !holder || position < 0 || position >= static_cast<int>(page->records.size())) return;
        MyGridItemModel& r = page->records[static_cast<std::size_t>(position)];
        // Named for its model, so that it can be found (and tapped) by name.
        cell->setName("model " + r.topicId + "_" + std::to_string(r.index));
        holder->UpdateViews(r, position);
    };
    grid->recycleCell = [](GameObject* cell, int) {
        if (auto* holder = cell->getComponent<MyGridItemViewsHolder>()) holder->OnBeforeDestroy();
        // Back to a neutral name, so that a search by name does not find an unused cell for a
        // model it no longer shows.
        cell->setName("model card");
    };
}

// Rebuilds `records` for one topic and hands the new count to the grid. Imported models come from
// the player's folder, shipped ones from the order table; entries is empty for the imported topic,
// so only one of the two loops adds anything. An empty id gives an empty grid.
void TopicPageManager::refreshModes(const std::string& topicId) {
    if (Resources* res = Resources::current()) res->unloadUnused();
    if (!ordersLoaded_) loadOrderTable();
    records.clear();
    // "" is part of every id: it would pull every topic's models in.
    const std::vector<ModelOrder*> entries = topicId.empty() || topicId == ImportedModels::kTopicId
                                                 ? std::vector<ModelOrder*>{}
                                                 : ModelOrder::ofTopic(modelOrders, topicId);
    const auto& colours = PixelBuilderModel::BgColors;
    if (topicId == ImportedModels::kTopicId) {
        // The player's own models, oldest first, with their pictures from
        // the data folder.
        const std::vector<std::string> names = ImportedModels::names();
        // The model list and the folder are read separately and can differ for a moment; the
        // smaller count keeps p valid in both.
        const int n = std::min(PixelBuilderModel::getModelsCntByTopicId(topicId), static_cast<int>(names.size()));
        for (int p = 0; p < n; ++p) {
            MyGridItemModel r;
            r.index = p;
            r.topicId = topicId;
            // Colours repeat by position: with 3 of them, position 4 gets colour 1. The test for
            // an empty list also avoids a modulo by zero.
            r.bgColor = colours.empty() ? glm::vec4(1.f) : colours[static_cast<std::size_t>(p) % colours.size()];
            r.isFinished = PixelBuilderModel::IsFinished(topicId, p);
            // The record's own name: the list and the folder agree unless a
            // file went missing between the two reads.
            const Shape* shape = PixelBuilderModel::AllShapes_topic.contains(topicId)
                                     ? &PixelBuilderModel::AllShapes_topic.at(topicId)[static_cast<std::size_t>(p)]
                                     : nullptr;
            const std::string name = shape ? ImportedModels::nameOf(shape->ShapeID) : names[static_cast<std::size_t>(p)];
            r.imageName = name;
            // A finished model shows its colours, an unfinished one its grey picture.
            r.picture = r.isFinished ? ImportedModels::colourFile(name) : ImportedModels::greyFile(name);
            r.removable = true;
            r.onClick = [topicId, p] {
                if (TopicPageManager* page = Instance.get()) page->onClickModelCard(topicId, p);
            };
            // Only the position is captured. A successful removal comes back through OnRemoved,
            // which rebuilds the records, so the positions held by the remaining cells are
            // renewed.
            r.onRemove = [p] {
                std::string error;
                if (ModelImporter* importer = ModelImporter::Instance.get()) importer->remove(p, error);
            };
            records.push_back(std::move(r));
        }
    }
    for (std::size_t p = 0; p < entries.size(); ++p) {
        MyGridItemModel r;
        // The index that identifies the model comes from the table, while p is only its place in
        // the grid. Progress, thumbnail and click go by the index; the background colour goes by
        // p.
        r.index = entries[p]->fakeOrder;
        r.bgColor = colours.empty() ? glm::vec4(1.f) : colours[p % colours.size()];
        r.imageName = MyGridItemModel::thumbnailName(topicId, r.index);
        r.topicId = topicId;
        r.isFinished = PixelBuilderModel::IsFinished(topicId, r.index);
        r.isUnLocked = true;
        r.isVideo = false;
        r.onClick = [topicId, index = r.index] {
            if (TopicPageManager* page = Instance.get()) page->onClickModelCard(topicId, index);
        };
        records.push_back(std::move(r));
    }
    ++refreshes_;
    // A refilled grid accepts taps again after a model was entered.
    entering_ = false;
    if (GridView* grid = gripAdapter.get())
        grid->setItemCount(static_cast<int>(records.size()));
    else
        Log::error("the topic page has no grid: the models of {0} are not shown", topicId);
    // Last, so that the cover leaves a grid that already has its records. On a plain topic click
    // there is no cover and this does nothing.
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get()) s->Hide();
}

// Enters a model once. entering_ blocks further taps while the cover fades in, when the cells are
// still on screen; Show and refreshModes release it.
void TopicPageManager::onClickModelCard(const std::string& topicId, int index) {
    if (entering_) {
        Log::info("model card ignored: a model is being entered");
        return;
    }
    entering_ = true;
    // Runs when the screen is white, or at once if there is no cover manager. The page may be gone
    // by then, hence the Ref and the check.
    auto enter = [self = Ref<TopicPageManager>(this), topicId, index] {
        TopicPageManager* page = self.get();
        if (!page) return;
        page->Hide();
        setShown(page->bottomBtns, false);
        if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->GoToLevel(topicId, index, "normal");
    };
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get())
        s->Show(enter);
    else
        enter();
}

// Lists finished models as topic and position, such as "Animals_3", in the order of topicIds.
std::vector<std::string> TopicPageManager::TopicFinishedModelsID() const {
    std::vector<std::string> out;
    for (const std::string& topic : topicIds) {
        const int n = PixelBuilderModel::getModelsCntByTopicId(topic);
        for (int i = 0; i < n; ++i)
            if (PixelBuilderModel::IsFinished(topic, i)) out.push_back(topic + "_" + std::to_string(i));
    }
    return out;
}

// --- Showing ---

void TopicPageManager::showList(bool list) {
    if (GameObject* l = holderOf(topicsScroll)) l->setActive(list);
    if (GameObject* g = holderOf(modelsScroll)) g->setActive(!list);
    // Counts are brought up to date when the list comes into view, as models may have been
    // finished since.
    if (list) refreshCardCounts();
}

void TopicPageManager::refreshCardCounts() {
    // Stops at the shorter list, since during start-up there are fewer cards than topics. A topic
    // with 3 of 12 models finished reads "3/12".
    for (std::size_t i = 0; i < topicGos.size() && i < topicIds.size(); ++i) {
        GameObject* card = topicGos[i].get();
        GameObject* line = card ? card->find("finished count/text") : nullptr;
        Text* text = line ? line->getComponent<Text>() : nullptr;
        if (!text) continue;
        const std::string& topic = topicIds[i];
        const int n = PixelBuilderModel::getModelsCntByTopicId(topic);
        int done = 0;
        for (int m = 0; m < n; ++m)
            if (PixelBuilderModel::IsFinished(topic, m)) ++done;
        text->text = std::to_string(done) + "/" + std::to_string(n);
    }
}

// Also the way back from colouring: with a topic opened before, the page returns to that topic's
// grid and rebuilds it, so new progress shows.
void TopicPageManager::Show() {
    entering_ = false;
    if (currTopicId.empty()) {
        // Nothing opened yet: the page starts on its list.
        gameObject()->setActive(true);
        setShown(bottomBtns, true);
        showList(true);
        // This path does not go through refreshModes, which takes the cover away for the grid, so
        // it has to be done here.
        if (SwitchPagesManager* s = SwitchPagesManager::Instance.get()) s->Hide();
        return;
    }
    setShown(bottomBtns, false);
    gameObject()->setActive(true);
    showList(false);
    refreshModes(currTopicId);
}

void TopicPageManager::Hide() {
    gameObject()->setActive(false);
}

bool TopicPageManager::shown() const {
    return gameObject()->activeSelf();
}

bool TopicPageManager::gridShown() const {
    const GameObject* g = holderOf(modelsScroll);
    return g && g->activeSelf();
}

// Opens a topic's grid. currTopicId is set here and remembered, and both Show and
// onImportedChanged rely on it.
void TopicPageManager::onTopicClick(const std::string& topicID) {
    setShown(bottomBtns, false);
    showNamePicture(currTopicName.get(), gridTitlePicture(topicID), titleOf(topicID), kGridTitleOutline);
    currTopicId = topicID;
    showList(false);
    refreshModes(topicID);
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->LogEvent("home_topic_click", {{"name", topicID}});
}

void TopicPageManager::OnReturnClick() {
    // Rewound on leaving, so the next topic opened does not start at this one's scroll position.
    if (GridView* grid = gripAdapter.get()) grid->scrollToStart();
    setShown(bottomBtns, true);
    showList(true);
}

// --- Driver ---

json TopicPageManager::inspectState() const {
    json cards = json::array();
    for (std::size_t i = 0; i < topicGos.size(); ++i) {
        const GameObject* card = topicGos[i].get();
        if (!card) continue;
        const GameObject* badge = card->find("is new");
        const GameObject* name = card->find("topic name");
        const Image* nameImage = name ? name->getComponent<Image>() : nullptr;
        const GameObject* icon = card->find("topic icon");
        const Image* iconImage = icon ? icon->getComponent<Image>() : nullptr;
        cards.push_back({{"topicId", i < topicIds.size() ? topicIds[i] : std::string()},
                         {"path", card->path()},
                         {"isNew", badge && badge->activeSelf()},
                         {"name", nameImage ? nameImage->sprite : std::string()},
                         {"icon", iconImage && iconImage->enabled() ? iconImage->sprite : std::string()}});
    }
    json items = json::array();
    for (std::size_t p = 0; p < records.size(); ++p) {
        MyGridItemModel r = records[p]; // GetUrl renames; the record stays as it is
        const std::string url = r.GetUrl();
        // Left empty for a finished model; the cube counts are only asked for when there is
        // progress to tell.
        const std::string progress =
            r.isFinished ? std::string()
                         : MyGridItemViewsHolder::progressText(
                               PixelBuilderModel::getFinishedCubesCount_topic(r.topicId, r.index),
                               PixelBuilderModel::getCubesCount_topic(r.topicId, r.index));
        items.push_back({{"position", p},
                         {"index", r.index},
                         {"imageName", r.imageName},
                         {"url", url},
                         {"isFinished", r.isFinished},
                         {"picture", r.picture.string()},
                         {"removable", r.removable},
                         {"progress", progress}});
    }
    json cells = json::array();
    if (const GridView* grid = gripAdapter.get())
        for (int p : grid->shownIndices())
            if (const GameObject* cell = grid->cellOf(p)) {
                json c = {{"name", cell->name()}, {"path", cell->path()}};
                if (const auto* holder = cell->getComponent<MyGridItemViewsHolder>()) holder->inspect(c);
                cells.push_back(std::move(c));
            }
    const GameObject* list = holderOf(topicsScroll);
    const Image* title = currTopicName.get();
    return {{"shown", shown()},
            {"view", gridShown() ? "grid" : (list && list->activeSelf() ? "list" : "none")},
            {"currTopicId", currTopicId},
            {"topicIds", topicIds},
            {"title", title && title->enabled() ? title->sprite : std::string()},
            {"cardsBuilt", cardsBuilt_},
            {"cards", std::move(cards)},
            {"refreshes", refreshes_},
            {"records", std::move(items)},
            {"cells", std::move(cells)},
            {"bottomBtns", isShown(bottomBtns)}};
}

} // namespace vb
