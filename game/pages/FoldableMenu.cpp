/*
 * Builds the home page's column of group headers and runs their folding. Init makes one header per
 * group, hands each named one its cards and ends in Refresh. A tap then runs two listeners in
 * turn: ParentMenu's starts the routine that spreads or stacks the cards; FoldableMenu's stores
 * the state, resizes the content, shifts the later headers and, on opening, scrolls. They share
 * isOpening and isCanClick: the list closes the header to taps, and the header's routine reopens
 * it and flips the state as it ends. Card and header moves are relative, so a fold must undo
 * exactly what the unfold did.
 */
#include "game/pages/FoldableMenu.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/tween/TransformTweens.hpp"
#include "engine/tween/TweenManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/CanvasScreenAutoFix.hpp"
#include "game/pages/HomeCardController.hpp"
#include "game/pages/HomePageManager.hpp"
#include "game/story/ResourcesManager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace vb {

namespace {

RectTransform* rectOf(GameObject* obj) { return obj ? dynamic_cast<RectTransform*>(obj->transform()) : nullptr; }

// Positions of the list are anchored positions: a header's place below the
// content's top, a card's place under its header, the content's scroll.
glm::vec2 posOf(const RectTransform* rt) { return rt ? rt->anchoredPosition() : glm::vec2(0.f); }

void moveBy(RectTransform* rt, glm::vec2 d) {
    if (rt) rt->setAnchoredPosition(rt->anchoredPosition() + d);
}

int finishedIn(const std::vector<int>& ids) {
    const ResourcesManager* res = ResourcesManager::Instance.get();
    if (!res) return 0;
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [res](int id) { return res->isFinished(id); }));
}

} // namespace

// --- ParentMenu ---

void ParentMenu::Init(const std::vector<HomeCardController*>& cards, const std::string& showContent) {
    GameObject* self = gameObject();
    if (GameObject* desp = self->find("group desp"))
        if (Text* t = desp->getComponent<Text>()) t->text = showContent;
    stateArror = self->find("state");
    childMenu = self->find("childMenu");
    count = static_cast<int>(cards.size());
    childs.clear();
    if (!cards.empty())
        if (const RectTransform* first = rectOf(cards.front()->gameObject())) {
            const Rect r = first->rect();
            offset = {r.width, r.height, 0.f};
        }
    for (HomeCardController* card : cards) {
        GameObject* obj = card->gameObject();
        obj->setParent(childMenu.get());
        obj->transform()->setLocalScale(glm::vec3(1.f));
        RectTransform* rt = rectOf(obj);
        // Each card starts at the same spot, minus half the first card's size: (-250, -300) for a
        // 500 × 600 card. showRoutine adds the column and row steps to it.
        if (rt) rt->setAnchoredPosition(-glm::vec2(offset) / 2.f);
        // A card without a RectTransform still takes a place, as a null entry, so index i keeps
        // meaning card i; moveBy skips nulls.
        childs.emplace_back(rt);
    }
    if (GameObject* menu = childMenu.get()) menu->setActive(false);
    isOpening_ = false;
    isCanClick_ = true;
    // This listener is added before FoldableMenu adds its own, and the order matters: the list's
    // listener clears isCanClick, and if it ran first OnButtonClick would return at once.
    if (Button* b = self->getComponent<Button>()) b->onClick.add([this] { OnButtonClick(); }, this);
}

void ParentMenu::Refresh(std::shared_ptr<Sprite> groupNameIcon, std::shared_ptr<Sprite> /*titleIcon*/,
                         const std::string& showContent, bool locked) {
    GameObject* self = gameObject();
    if (GameObject* desp = self->find("group desp"))
        if (Text* t = desp->getComponent<Text>()) {
            t->color = locked ? FoldableMenu::kLockedText : FoldableMenu::kOpenText;
            t->text = showContent;
        }
    if (GameObject* name = self->find("group name"))
        if (Image* img = name->getComponent<Image>()) {
            img->setSprite(std::move(groupNameIcon));
            img->setNativeSize();
        }
}

void ParentMenu::OnButtonClick() {
    // The flag is only read here; clearing it is left to the list's listener, which still has to
    // find it set.
    if (!isCanClick_) return;
    startRoutine(this, isOpening_ ? hideRoutine() : showRoutine());
}

void ParentMenu::OnButtonClick_Free() { OnButtonClick(); }

void ParentMenu::turnArrow(float z) {
    GameObject* arrow = stateArror.get();
    if (!arrow) return;
    TweenManager::current().completeAll(arrow->transform());
    tween(arrow->transform()).localRotateTo({0.f, 0.f, z}, kArrowSeconds);
}

Routine ParentMenu::showRoutine() {
    turnArrow(0.f);
    // Even without cards the toggle ends in a later frame: the list's
    // listener, run right after this one, still reads the state from before.
    if (count == 0) co_await nextFrame();
    // One card moves per frame while childMenu is still hidden, so the grid appears in one piece.
    // Card 5 goes to column 5 % 2 = 1 and row 5 / 2 = 2, that is one width right and two heights
    // down.
    for (int i = 0; i < count; ++i) {
        moveBy(childs[static_cast<std::size_t>(i)].get(),
               {offset.x * static_cast<float>(i % 2), -offset.y * static_cast<float>(i / 2)});
        co_await nextFrame();
    }
    if (GameObject* menu = childMenu.get()) menu->setActive(true);
    // Both flags change only now, after the last card: until then the list's routines see this
    // group as shut, and a tap that closed the header keeps it closed.
    isOpening_ = true;
    isCanClick_ = true;
}

Routine ParentMenu::hideRoutine() {
    turnArrow(-90.f);
    // The cards vanish first, then step back with the exact opposite of showRoutine's moves. That
    // restores the common starting spot; a mismatch would add up with every fold.
    if (GameObject* menu = childMenu.get()) menu->setActive(false);
    if (count == 0) co_await nextFrame();
    for (int i = count - 1; i >= 0; --i) {
        moveBy(childs[static_cast<std::size_t>(i)].get(),
               {-offset.x * static_cast<float>(i % 2), offset.y * static_cast<float>(i / 2)});
        co_await nextFrame();
    }
    isCanClick_ = true;
    isOpening_ = false;
}

// --- FoldableMenu ---

void FoldableMenu::awake() {
    if (!claimInstance(this)) return;
    using json = nlohmann::json;
    Automation::addInspect("FoldableMenu", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    // Wraps each driver call: the menu is looked up when the call comes, not captured, and the
    // reply is the state right after fn, when routines it started may still be under way.
    auto withMenu = [](const char* name, auto fn) {
        Automation::addCall(std::string("FoldableMenu.") + name, [fn](const json& args) {
            FoldableMenu* menu = Instance.get();
            if (!menu) throw std::runtime_error("there is no group menu");
            fn(*menu, args);
            return menu->inspectState();
        });
    };
    // A tap on a header: its button's listeners, in their order.
    withMenu("OnHeaderClick", [](FoldableMenu& m, const json& args) {
        ParentMenu* h = m.header(Automation::intArg(args, 0));
        if (!h) throw std::runtime_error("there is no such header");
        if (Button* b = h->gameObject()->getComponent<Button>()) b->onClick.invoke();
    });
    withMenu("ShowFirst", [](FoldableMenu& m, const json& args) { m.ShowFirst(Automation::intArg(args, 0)); });
    withMenu("Stickyup", [](FoldableMenu& m, const json&) { m.Stickyup(); });
}

void FoldableMenu::onDestroy() {
    // Only the registered instance clears the driver's names; a spare copy going away would
    // otherwise take them from the live menu.
    if (Instance.get() != this) return;
    Automation::removeInspect("FoldableMenu");
    for (const char* name : {"FoldableMenu.OnHeaderClick", "FoldableMenu.ShowFirst", "FoldableMenu.Stickyup"})
        Automation::removeCall(name);
}

float FoldableMenu::screenWidth(glm::vec2 screen) {
    if (screen.x <= 0.f || screen.y <= 0.f) return kReferenceWidth;
    // On 1536 × 2048 the scale is min(1.422, 1.067) = 1.067, so the canvas is 1440 units wide and
    // headerWidth cuts that to 1080; on 1080 × 2400 the scale is 1 and both give 1080.
    return screen.x / std::min(screen.x / kReferenceWidth, screen.y / kReferenceHeight);
}

float FoldableMenu::headerWidth(glm::vec2 screen) { return std::min(screenWidth(screen), kReferenceWidth); }

int FoldableMenu::rows(int k) const {
    if (k < 0 || k >= static_cast<int>(cntArr.size())) return 0;
    const int n = static_cast<int>(cntArr[static_cast<std::size_t>(k)].size());
    // Half the entries, rounded up: 5 give 1 + 2 = 3 rows.
    return n % 2 + n / 2;
}

ParentMenu* FoldableMenu::header(int k) const {
    if (k < 0 || k >= static_cast<int>(parentArr.size())) return nullptr;
    RectTransform* rt = parentArr[static_cast<std::size_t>(k)].get();
    return rt ? rt->gameObject()->getComponent<ParentMenu>() : nullptr;
}

void FoldableMenu::Init(const std::map<int, HomeCardController*>& cards,
                        const std::vector<std::vector<int>>& groupInfos) {
    if (!content)
        if (GameObject* c = gameObject()->find("Viewport/Content")) content = rectOf(c);
    if (!parentRect) parentRect = Prefab::find("parentMenu");
    RectTransform* list = content.get();
    if (!list || !parentRect) {
        Log::error("the group menus need Viewport/Content and the header template parentMenu");
        return;
    }
    cntArr = groupInfos;
    // One null slot per group up front, so header k stays at index k even when a copy has no
    // RectTransform and is passed over.
    parentArr.assign(groupInfos.size(), Ref<RectTransform>());

    // The header's height from a first copy, which becomes header 0.
    const glm::vec2 screen = CanvasScreenAutoFix::instance ? CanvasScreenAutoFix::instance->screenSize()
                                                           : glm::vec2(kReferenceWidth, kReferenceHeight);
    const float width = headerWidth(screen);
    float headerHeight = 0.f;

    // An empty group has no first card: the card height comes from the
    // first card of any group, or is 0 when there are no cards at all.
    childOffset = glm::vec3(0.f);
    for (const std::vector<int>& ids : groupInfos) {
        for (int id : ids)
            if (auto it = cards.find(id); it != cards.end() && it->second)
                if (const RectTransform* rt = rectOf(it->second->gameObject())) {
                    childOffset = {0.f, rt->rect().height, 0.f};
                    break;
                }
        if (childOffset.y > 0.f) break;
    }

    for (std::size_t k = 0; k < groupInfos.size(); ++k) {
        GameObject* obj = instantiate(*parentRect, list->gameObject());
        obj->setName("parentMenu " + std::to_string(k));
        RectTransform* rt = rectOf(obj);
        if (!rt) continue;
        rt->setSizeDelta({width, rt->sizeDelta().y});
        if (k == 0) {
            // Measured on header 0, whose own shift below is 0 × height; the later headers need
            // parentOffset before they can be placed.
            headerHeight = rt->rect().height;
            parentOffset = {0.f, headerHeight, 0.f};
            // The list's height with every group shut, 6 headers of 150 making 900; growContent
            // adds and removes rows from there.
            list->setSizeDelta({list->sizeDelta().x, headerHeight * static_cast<float>(groupInfos.size())});
        }
        rt->setAnchoredPosition(rt->anchoredPosition() - static_cast<float>(k) * glm::vec2(parentOffset));
        parentArr[k] = rt;

        std::vector<HomeCardController*> own;
        for (int id : groupInfos[k])
            if (auto it = cards.find(id); it != cards.end() && it->second)
                own.push_back(it->second);
            else
                Log::error("group {0} names story {1}, which has no card", k, id);
        ParentMenu* menu = obj->getComponent<ParentMenu>();
        if (!menu) menu = obj->addComponent<ParentMenu>();
        if (k < groupNames.size()) {
            // Colours repeat: with 4 of them header 5 takes colour 1. The empty test has to come
            // first, as % 0 is undefined.
            if (Image* band = obj->getComponent<Image>(); band && !themeColours.empty())
                band->color = themeColours[k % themeColours.size()];
            // The name stays in the text only until the Refresh call at the end of this function,
            // which rewrites it as the count alone.
            menu->Init(own, fmt::format("{0}  ({1}/{2})", groupNames[k], finishedIn(groupInfos[k]), own.size()));
            if (Button* b = obj->getComponent<Button>())
                b->onClick.add([this, k = static_cast<int>(k)] { OnButtonClick(k); }, this);
            continue;
        }
        // Past the names: a placeholder header, with no cards and no taps.
        if (GameObject* desp = obj->find("group desp")) {
            if (Text* t = desp->getComponent<Text>()) {
                t->text = kPlaceholder;
                t->fontSize = kPlaceholderFontSize;
                t->alignment = Text::Alignment::MiddleCenter;
            }
            if (RectTransform* d = rectOf(desp)) {
                // Anchors and pivot go to the top-left corner first, so that the size and the zero
                // position set next are measured from there and the text spans the header's width.
                d->pivot = d->anchorMin = d->anchorMax = {0.f, 1.f};
                d->setSizeDelta({rt->rect().width, d->rect().height});
                d->setAnchoredPosition({0.f, 0.f});
            }
        }
        for (const char* child : {"group name", "title icon", "state"})
            if (GameObject* c = obj->find(child)) c->setActive(false);
        if (Image* bg = obj->getComponent<Image>()) bg->setEnabled(false);
    }
    Refresh();
}

void FoldableMenu::Refresh() {
    HomePageManager* home = HomePageManager::Instance.get();
    // The bound on groupNames leaves the placeholder headers out; their text has to stay as Init
    // wrote it.
    for (std::size_t k = 0; k < parentArr.size() && k < groupNames.size() && k < cntArr.size(); ++k) {
        ParentMenu* menu = header(static_cast<int>(k));
        if (!menu) continue;
        const bool unlocked = home && home->isGroupUnlocked(static_cast<int>(k));
        const std::vector<std::shared_ptr<Sprite>>& names = unlocked ? groupNameIcons_open : groupNameicons_lock;
        menu->Refresh(k < names.size() ? names[k] : nullptr,
                      k < titleIcons_unlocked.size() ? titleIcons_unlocked[k] : nullptr,
                      fmt::format("({0}/{1})", finishedIn(cntArr[k]), cntArr[k].size()), !unlocked);
    }
}

void FoldableMenu::ShowFirst(int pageID) {
    if (pageID < 0 || pageID >= static_cast<int>(parentArr.size())) return;
    // A "coming soon" header has nothing to open.
    if (pageID >= static_cast<int>(groupNames.size())) return;
    ParentMenu* menu = header(pageID);
    // A group already open is left alone, so calling this twice never folds it shut again.
    if (!menu || menu->isOpening()) return;
    const bool couldClick = menu->isCanClick();
    // The header goes first: OnbuttonClick_Free clears isCanClick, and in the other order the
    // header would refuse and its cards would stay stacked.
    menu->OnButtonClick_Free();
    // The list follows only a header that took the toggle.
    if (couldClick) OnbuttonClick_Free(pageID);
}

void FoldableMenu::OnButtonClick(int i) {
    ParentMenu* menu = header(i);
    if (!menu || !menu->isCanClick()) return;
    // Closes the header until its routine ends; a second tap in between would start another set of
    // relative moves on cards halfway there.
    menu->setCanClick(false);
    // isOpening still tells the state from before the tap: the header's
    // routine changes it only at its end.
    startRoutine(this, menu->isOpening() ? MenuUp(i) : MenuDown(i));
}

void FoldableMenu::OnbuttonClick_Free(int i) {
    ParentMenu* menu = header(i);
    if (!menu || !menu->isCanClick()) return;
    menu->setCanClick(false);
    startRoutine(this, menu->isOpening() ? MenuUp(i) : MenuDown_Free(i));
}

void FoldableMenu::storeStatus(int k, int open) {
    if (KeyValueStore* kv = KeyValueStore::instance()) kv->setInt(kStatusKey + std::to_string(k), open);
}

void FoldableMenu::growContent(float dy) {
    if (RectTransform* c = content.get()) c->setSizeDelta({c->sizeDelta().x, c->sizeDelta().y + dy});
}

void FoldableMenu::shiftHeadersAfter(int k, float dy) {
    // Starts behind k, so header k itself stays put. Opening pushes the later headers down with a
    // negative dy, and closing brings them back by the same amount.
    for (std::size_t j = static_cast<std::size_t>(k) + 1; j < parentArr.size(); ++j)
        moveBy(parentArr[j].get(), {0.f, dy});
}

void FoldableMenu::scrollTo(float distance) {
    RectTransform* c = content.get();
    if (!c) return;
    // The callbacks hold a Ref and test it, since the content may be destroyed while the tween
    // runs.
    Ref<RectTransform> list(c);
    tweenTo<float>(
        TweenTarget(c), [list] { return list ? list->anchoredPosition().y : 0.f; },
        [list](float y) {
            if (RectTransform* l = list.get()) l->setAnchoredPosition({l->anchoredPosition().x, y});
        },
        distance, kScrollSeconds)
        .ease(Ease::InSine)
        .onComplete([list] {
            // The last groups cannot come to the top: the list settles at its end.
            if (RectTransform* l = list.get())
                if (GameObject* view = l->gameObject()->parent())
                    if (ScrollRect* scroll = view->getComponent<ScrollRect>()) scroll->scrollBy({0.f, 0.f});
        });
}

Routine FoldableMenu::MenuDown(int k) {
    storeStatus(k, 1);
    // Two rows of 500 lengthen the list by 1000. MenuUp works the amount out afresh and takes it
    // off, so childOffset and rows(k) must not change while a group is open.
    const float grow = childOffset.y * static_cast<float>(rows(k));
    growContent(grow);
    float distance = 0.f;
    // Adds up what lies above header k: with headers of 150 and cards of 500, opening group 2
    // while group 0 shows 2 rows and group 1 is shut gives 150 + 1000 + 150 = 1300.
    for (int j = 0; j < k; ++j) {
        distance += parentOffset.y;
        if (ParentMenu* h = header(j); h && h->isOpening()) distance += childOffset.y * static_cast<float>(rows(j));
    }
    shiftHeadersAfter(k, -grow);
    co_await nextFrame();
    // Ends a scroll still running from an earlier tap, so that two tweens don't write the same y.
    if (RectTransform* c = content.get()) TweenManager::current().completeAll(c);
    Log::info("contentUpDistance = {0}", distance);
    scrollTo(distance);
}

Routine FoldableMenu::MenuDown_Free(int k) {
    storeStatus(k, 1);
    const float grow = childOffset.y * static_cast<float>(rows(k));
    growContent(grow);
    // Opened by code: the groups before count as open.
    float distance = 0.f;
    for (int j = 0; j < k; ++j) distance += parentOffset.y + childOffset.y * static_cast<float>(rows(j));
    shiftHeadersAfter(k, -grow);
    if (RectTransform* c = content.get()) TweenManager::current().completeAll(c);
    co_await nextFrame();
    scrollTo(distance);
}

Routine FoldableMenu::MenuUp(int k) {
    storeStatus(k, 0);
    const float shrink = childOffset.y * static_cast<float>(rows(k));
    // The reverse of MenuDown's two size changes, without a scroll: the content shrinks and the
    // later headers rise in the same step.
    growContent(-shrink);
    shiftHeadersAfter(k, shrink);
    // Nothing follows this wait, but a co_await is what makes the function a coroutine; without
    // one it would have to return a Routine itself.
    co_await nextFrame();
}

void FoldableMenu::Stickyup() {
    if (RectTransform* c = content.get()) c->translate({0.f, -(childOffset.y + parentOffset.y), 0.f}, Space::World);
}

std::shared_ptr<Sprite> FoldableMenu::getSpriteByIndex(int index) const {
    if (titleIcons_unlocked.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(titleIcons_unlocked.size())) return titleIcons_unlocked.front();
    return titleIcons_unlocked[static_cast<std::size_t>(index)];
}

std::string FoldableMenu::GetGroupNameByGroupId(int groupId) const {
    if (groupId < 0 || groupId >= static_cast<int>(groupNames.size())) return "default error";
    return groupNames[static_cast<std::size_t>(groupId)];
}

nlohmann::json FoldableMenu::inspectState() const {
    using json = nlohmann::json;
    json headers = json::array();
    for (std::size_t k = 0; k < parentArr.size(); ++k) {
        // Null for a slot that Init passed over. The entry is still written, with shut, empty and
        // zero values, so that group k stays the k-th entry.
        const RectTransform* rt = parentArr[k].get();
        const ParentMenu* menu = header(static_cast<int>(k));
        const GameObject* desp = rt ? rt->gameObject()->find("group desp") : nullptr;
        const Text* t = desp ? desp->getComponent<Text>() : nullptr;
        headers.push_back({{"group", k},
                           {"name", GetGroupNameByGroupId(static_cast<int>(k))},
                           {"placeholder", k >= groupNames.size()},
                           {"open", menu && menu->isOpening()},
                           {"canClick", menu && menu->isCanClick()},
                           {"text", t ? t->text : std::string()},
                           {"cards", menu ? menu->count : 0},
                           {"rows", rows(static_cast<int>(k))},
                           {"y", posOf(rt).y}});
    }
    const RectTransform* c = content.get();
    return {{"headers", headers},
            {"scroll", posOf(c).y},
            {"contentHeight", c ? c->sizeDelta().y : 0.f},
            {"headerHeight", parentOffset.y},
            {"cardHeight", childOffset.y}};
}

} // namespace vb
