/*
 * Runs a page with two tabs, badges and finished works, and fills the works list over several
 * frames. Opening the works tab starts a routine that collects the finished story and topic works,
 * tops up a pool of reusable cards and sets up one card per frame. Story cards appear at once,
 * topic cards when their picture has arrived, and a build number keeps late pictures off cards
 * that a newer build has taken over. A tap goes through enter, which hides the page and opens the
 * level.
 */
#include "game/pages/AchievementPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/render/Texture.hpp"
#include "engine/routine/Awaitables.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/SpriteCache.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/common/MusicController.hpp"
#include "game/pages/PixelAchievementController.hpp"
#include "game/pages/SwitchPagesManager.hpp"
#include "game/pages/TopicPageManager.hpp"
#include "game/story/ResourcesManager.hpp"
#include "game/pages/MovieExportPanel.hpp"

#include <algorithm>
#include <charconv>

// Index:
//   --- Tabs ---
//   --- Works list ---   the routine, the cards, entering a work
//   --- Driver ---

namespace vb {

namespace {

using json = nlohmann::json;

// Order matters: awake ties each handler to its index here, and onDestroy removes them by walking
// the array.
constexpr const char* kCalls[] = {
    "AchievementPageManager.OnAchieveClick", "AchievementPageManager.OnWorkClick",
    "AchievementPageManager.OnWorkCardClick", "AchievementPageManager.OnBadgeClicked",
    "AchievementPageManager.OnDetailCloseClicked"};

void enableImage(GameObject* obj, bool on) {
    if (!obj) return;
    if (Image* img = obj->getComponent<Image>()) img->setEnabled(on);
}

// A tab button's look: its own image when selected, its "unselect" image when not.
void markTab(const Ref<GameObject>& button, bool selected) {
    // Only the images are switched, never the objects: "unselect" is looked up under the button
    // and would vanish along with it. A button without that child is fine, as enableImage accepts
    // null.
    GameObject* b = button.get();
    if (!b) return;
    enableImage(b, selected);
    enableImage(b->find("unselect"), !selected);
}

// Gives null if the card, the icon or its component is absent, so callers need a single test.
RawImage* iconOf(GameObject* card) {
    GameObject* icon = card ? card->find("plate/model icon") : nullptr;
    return icon ? icon->getComponent<RawImage>() : nullptr;
}

// A work's picture that is not there: a star at the size of the box.
std::shared_ptr<Texture> placeholder() {
    std::shared_ptr<Sprite> star = SpriteCache::shared().get(UiArt::kStar);
    return star ? star->texture() : nullptr;
}

} // namespace

void AchievementPageManager::awake() {
    // A page that fails to claim the instance registers nothing. onDestroy makes the matching
    // test, so such a page cannot remove the calls of the one that did.
    if (!claimInstance(this)) return;
    // Looks the page up at each call instead of capturing this, so a call made when there is no
    // page throws rather than reaching a destroyed one.
    auto page = [] {
        if (!Instance) throw std::runtime_error("there is no achievement page");
        return Instance.get();
    };
    Automation::addInspect("AchievementPageManager",
                           [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCall(kCalls[0], [page](const json&) {
        page()->OnAchieveClick();
        return page()->inspectState();
    });
    Automation::addCall(kCalls[1], [page](const json&) {
        page()->OnWorkClick();
        return page()->inspectState();
    });
    Automation::addCall(kCalls[2], [page](const json& args) {
        const int i = Automation::intArg(args, 0);
        // A negative index is refused before the cast to an unsigned type; tapWorkCard refuses one
        // past the pool and a card that is hidden or has no handler.
        if (i < 0 || !page()->tapWorkCard(static_cast<std::size_t>(i)))
            throw std::runtime_error("the work card " + std::to_string(i) + " is not shown");
        return json();
    });
    Automation::addCall(kCalls[3], [page](const json& args) {
        const int g = Automation::intArg(args, 0);
        for (PixelAchievementController* b : page()->badges())
            if (b->groupIndex == g) {
                // badges() lists hidden badges too, so a hidden one gets its own error instead of
                // "no badge".
                if (!b->gameObject()->activeInHierarchy())
                    throw std::runtime_error("the badge of group " + std::to_string(g) + " is not shown");
                b->OnClicked(g);
                return b->inspectState();
            }
        throw std::invalid_argument("no badge of group " + std::to_string(g));
    });
    Automation::addCall(kCalls[4], [page](const json&) {
        std::vector<PixelAchievementController*> all = page()->badges();
        if (all.empty()) throw std::runtime_error("there is no badge");
        // The call names no badge: the close goes to the first one found, whichever was clicked
        // before.
        all.front()->OnCloseClicked();
        return json();
    });
}

void AchievementPageManager::onDestroy() {
    if (Instance.get() != this) return;
    Automation::removeInspect("AchievementPageManager");
    for (const char* c : kCalls)
        Automation::removeCall(c);
}

// --- Tabs ---

void AchievementPageManager::onEnable() {
    // Each showing forgets the last build; the tab stays as it was.
    modelsRefreshed = false;
    // enter sets this and then hides the page, so being shown again is what lets the cards be
    // tapped once more.
    entering_ = false;
    // A build cut short when the page went is not running any more.
    if (!refresh_.running()) setShown(loading, false);
    if (!activated_) {
        activated_ = true;
        selectTab(true);
    }
}

void AchievementPageManager::selectTab(bool achievements) {
    markTab(achieveBtn, achievements);
    markTab(workBtn, !achievements);
    setShown(achievementParent, achievements);
    setShown(workParent, !achievements);
}

void AchievementPageManager::OnAchieveClick() {
    selectTab(true);
    // Only the loading sign goes; a build under way is not stopped and can finish behind this tab.
    setShown(loading, false);
}

void AchievementPageManager::OnWorkClick() {
    selectTab(false);
    // True only after a build ran to its end, and cleared at each showing. Going back and forth
    // between tabs therefore keeps the list, while a click during a build starts it over.
    if (modelsRefreshed) return;
    setShown(loading, true);
    setShown(emptyTip, false);
    // Two builds at once would write the same cards and works_, so the old one ends first.
    refresh_.stop();
    refresh_ = startRoutine(this, refreshWorkModels());
}

// Read from what is shown, not from a stored choice; both parents shown, or neither, counts as
// "achievement".
std::string AchievementPageManager::tabSelected() const {
    return isShown(workParent) && !isShown(achievementParent) ? "work" : "achievement";
}

std::vector<PixelAchievementController*> AchievementPageManager::badges() const {
    GameObject* root = achievementParent.get();
    return root ? root->getComponentsInChildren<PixelAchievementController>(true)
                : std::vector<PixelAchievementController*>{};
}

// --- Works list ---

glm::vec4 AchievementPageManager::cardColor(std::size_t i) const {
    if (workCradColors.empty()) return glm::vec4(1.f);
    // Colours restart every ten cards and wrap within a shorter list: with 4 colours card 9 takes
    // 9 % 4 = 1 and card 10 starts again at 0. Of a longer list only the first ten are used. The
    // empty test above avoids a modulo by zero.
    return workCradColors[i % 10 % workCradColors.size()];
}

void AchievementPageManager::reSetImageSize(RawImage* img, float maxSize) {
    if (!img) return;
    const Texture* t = img->texture.get();
    if (!t || t->width() <= 0 || t->height() <= 0) {
        // There are no sides to divide by, and a reused card may still carry the scale of its last
        // picture, so that is reset.
        img->transform()->setLocalScale(glm::vec3(1.f));
        return;
    }
    img->setNativeSize();
    // The smaller ratio makes the longer side fit exactly. With maxSize 300, a 600 x 400 picture
    // gets min(300/400, 300/600) = 0.5 and shows as 300 x 200; a 100 x 50 one is enlarged by 3.
    // This relies on the native size set just before.
    const float s =
        std::min(maxSize / static_cast<float>(t->height()), maxSize / static_cast<float>(t->width()));
    img->transform()->setLocalScale({s, s, 1.f});
}

// Cuts at the last underscore, so the topic id may contain some itself: "a_b_3" gives "a_b" and 3.
// "_3", "Home_", "Home_3x" and "Home_-1" give nothing.
std::optional<std::pair<std::string, int>>
AchievementPageManager::splitTopicWork(const std::string& topicId_index) {
    const std::size_t cut = topicId_index.rfind('_');
    if (cut == std::string::npos || cut == 0) return std::nullopt;
    const char* first = topicId_index.data() + cut + 1;
    const char* last = topicId_index.data() + topicId_index.size();
    int index = 0;
    const auto [end, ec] = std::from_chars(first, last, index);
    // from_chars stops at the first character that is no digit, so end must have reached last; a
    // number too large for an int comes back as an error.
    if (ec != std::errc() || end != last || first == last || index < 0) return std::nullopt;
    return std::pair{topicId_index.substr(0, cut), index};
}

// Sets a card's whole state from its two handlers. A null onTap unhooks and hides the card, which
// is how spare cards are cleared and topic cards kept back until their picture is there.
void AchievementPageManager::setCard(GameObject* card, std::function<void()> onTap, std::function<void()> onMovie) {
    if (!card) return;
    Button* b = card->getComponent<Button>();
    // A card that cannot be tapped is not shown.
    const bool shown = b && onTap;
    if (b) {
        // Cards are reused between builds; without this a tap would also run the handler of the
        // work shown before.
        b->onClick.clear();
        if (onTap) b->onClick.add(std::move(onTap));
    }
    if (GameObject* movie = card->find("movie btn")) {
        Button* m = movie->getComponent<Button>();
        if (m) {
            m->onClick.clear();
            if (onMovie) m->onClick.add(std::move(onMovie));
        }
        // Asks the button's list because onMovie has been moved from by now; shown was worked out
        // before onTap was moved for the same reason.
        movie->setActive(m && shown && !m->onClick.empty());
    }
    card->setActive(shown);
}

GameObject* AchievementPageManager::cardAt(std::size_t i) {
    return i < totalWorkGos.size() ? totalWorkGos[i].get() : nullptr;
}

// Refuses what a user could not tap either: a card that is hidden, itself or through a parent, or
// one without a handler.
bool AchievementPageManager::tapWorkCard(std::size_t i) {
    GameObject* card = cardAt(i);
    Button* b = card ? card->getComponent<Button>() : nullptr;
    if (!b || !card->activeInHierarchy() || b->onClick.empty()) return false;
    b->onClick.invoke();
    return true;
}

void AchievementPageManager::enter(std::function<void()> goToLevel) {
    if (entering_) {
        Log::info("work card ignored: a model is being entered");
        return;
    }
    // Stays set until the next onEnable, so a second tap before the page has gone cannot open
    // another level.
    entering_ = true;
    MusicController::PlayMusicByName("button");
    // Holds a Ref instead of this, so it can run after the page is gone: the hiding is then
    // skipped and the level still opens.
    auto go = [self = Ref<AchievementPageManager>(this), goToLevel = std::move(goToLevel)] {
        if (AchievementPageManager* page = self.get()) {
            page->gameObject()->setActive(false);
            setShown(page->bottomBtns, false);
        }
        goToLevel();
    };
    if (SwitchPagesManager* s = SwitchPagesManager::Instance.get())
        s->Show(go);
    else
        go();
}

Routine AchievementPageManager::refreshWorkModels() {
    // Counted at each start, also for a build that is later cut short, because pictures it asked
    // for can still arrive after its routine was stopped.
    const int build = ++build_;
    ResourcesManager* res = ResourcesManager::Instance.get();
    // Kept by value across the waits below, so a work finished meanwhile has to wait for the next
    // build.
    const std::vector<int> stories = res ? res->StoryFinishedModelsID() : std::vector<int>{};
    co_await nextFrame();
    const TopicPageManager* topics = topicManager.get();
    const std::vector<std::string> topicWorks =
        topics ? topics->TopicFinishedModelsID() : std::vector<std::string>{};
    const std::size_t total = stories.size() + topicWorks.size();
    GameObject* content = nullptr;
    if (ScrollRect* scroll = workScroll.get())
        if (RectTransform* c = scroll->content.get()) content = c->gameObject();
    // The template and the list are needed only when the pool is too small; cards already made can
    // be filled again without them.
    if (total > totalWorkGos.size() && (!modeCardPref || !content)) {
        Log::error("the achievement page has no work card template or list: no work is shown");
    } else {
        // The routine only adds cards: 7 works after a build of 5 make two more, "work 5" and
        // "work 6".
        while (totalWorkGos.size() < total) {
            GameObject* card = instantiate(*modeCardPref, content);
            card->setName("work " + std::to_string(totalWorkGos.size()));
            card->setActive(false); // shown once it has its picture
            totalWorkGos.emplace_back(card);
        }
    }
    // What an earlier build left on the cards past this one's works goes.
    for (std::size_t i = total; i < totalWorkGos.size(); ++i)
        setCard(cardAt(i), nullptr);
    // Never longer than the pool: 5 works with 3 cards give 3 entries, and both loops below stop
    // at i = 3.
    works_.assign(std::min(total, totalWorkGos.size()), std::string());
    storyWorkGos.clear();
    topicWorkGos.clear();

    // One index runs through both loops, so stories take the first cards and topic works follow:
    // after 2 stories the first topic work gets card 2.
    std::size_t i = 0;
    for (int modeId : stories) {
        if (i >= works_.size()) break;
        // Spreads the cost over frames; 4 works make three waits in these loops.
        if (i > 0) co_await nextFrame();
        // Fetched after the wait, since the card may have gone during that frame.
        GameObject* card = cardAt(i);
        if (!card) break;
        // The kind, one space, then the id: inspectState splits the entry at the first space.
        works_[i] = "story " + std::to_string(modeId);
        if (GameObject* sc = card->find("state color"))
            if (Image* img = sc->getComponent<Image>()) img->color = cardColor(i);
        if (RawImage* icon = iconOf(card)) {
            std::shared_ptr<Sprite> sprite =
                res ? res->GetIconByName(std::to_string(modeId) + "_color") : nullptr;
            icon->texture = sprite ? sprite->texture() : placeholder();
            if (sprite) {
                reSetImageSize(icon, kIconBox);
            } else {
                // The placeholder fills the box as it is, at scale 1.
                if (RectTransform* rt = icon->rectTransform()) rt->setSizeDelta(glm::vec2(kIconBox));
                icon->transform()->setLocalScale(glm::vec3(1.f));
            }
        }
        // The picture is already at hand, be it the star, so a story card is shown at once.
        setCard(
            card,
            [this, modeId] {
                enter([modeId] {
                    if (PixelBuilderManager* game = PixelBuilderManager::Instance.get())
                        game->GoToLevel(modeId, "achievement");
                });
            },
            [modeId] {
                if (MovieExportPanel* movie = MovieExportPanel::Instance.get()) movie->exportStoryMode(modeId);
            });
        storyWorkGos.emplace_back(card);
        ++i;
    }
    for (const std::string& work : topicWorks) {
        if (i >= works_.size()) break;
        if (i > 0) co_await nextFrame();
        GameObject* card = cardAt(i);
        if (!card) break;
        works_[i] = "topic " + work;
        if (GameObject* sc = card->find("state color"))
            if (Image* img = sc->getComponent<Image>()) img->color = cardColor(i);
        setCard(card, nullptr); // until its picture is there
        // Listed before the checks below, so a work that cannot be shown is still counted, with
        // its card left hidden.
        topicWorkGos.emplace_back(card);
        const std::optional<std::pair<std::string, int>> id = splitTopicWork(work);
        RawImage* icon = iconOf(card);
        if (!id || !icon || !res) {
            Log::error("the work {0} cannot be shown", work);
            // The index moves on even for a failed work, which keeps works_[i] and card i
            // belonging together.
            ++i;
            continue;
        }
        // The picture can arrive after this routine has ended, so the callback keeps references
        // that may turn null and its own copies of the ids.
        Ref<AchievementPageManager> self(this);
        Ref<GameObject> cardRef(card);
        Ref<RawImage> view(icon);
        auto shown = [self, cardRef, view, build, topicId = id->first, index = id->second] {
            AchievementPageManager* page = self.get();
            GameObject* c = cardRef.get();
            // A newer build owns the card now.
            if (!page || !c || page->build_ != build) return;
            // The picture's sides are known only now. A view that is gone gives null, which
            // reSetImageSize accepts.
            reSetImageSize(view.get(), kIconBox);
            setCard(
                c,
                [page, topicId, index] {
                    page->enter([topicId, index] {
                        if (PixelBuilderManager* game = PixelBuilderManager::Instance.get())
                            game->GoToLevel(topicId, index, "achievement");
                    });
                },
                [topicId, index] {
                    if (MovieExportPanel* movie = MovieExportPanel::Instance.get())
                        movie->exportTopicModel(topicId, index);
                });
        };
        // The false asks for the colour thumbnail. Only shown reveals the card, so after a failed
        // download it stays hidden until a later build tries again.
        res->LoadTopicModelSprite(work, view, false, shown,
                                  [work] { Log::warning("the gallery has no picture of {0}", work); });
        ++i;
    }
    co_await nextFrame();
    setShown(loading, false);
    // Follows the number of finished works, not of visible cards, so a work whose picture failed
    // does not bring up the tip.
    setShown(emptyTip, total == 0);
    // Means that the routine has gone through its cards, not that the pictures have arrived; some
    // topic cards may still be waiting.
    modelsRefreshed = true;
}

// --- Driver ---

json AchievementPageManager::inspectState() const {
    json works = json::array();
    for (std::size_t i = 0; i < works_.size() && i < totalWorkGos.size(); ++i) {
        const GameObject* card = totalWorkGos[i].get();
        if (!card) continue;
        const Button* b = card->getComponent<Button>();
        const GameObject* sc = card->find("state color");
        const Image* color = sc ? sc->getComponent<Image>() : nullptr;
        const glm::vec4 c = color ? color->color : glm::vec4(0.f);
        const std::string& w = works_[i];
        // "topic Home_3" splits into the kind "topic" and the id "Home_3". An entry the build has
        // not reached yet is empty and gives two empty strings.
        const std::size_t space = w.find(' ');
        works.push_back({{"index", i},
                         {"kind", w.substr(0, space)},
                         {"id", space == std::string::npos ? std::string() : w.substr(space + 1)},
                         {"path", card->path()},
                         {"color", {c.r, c.g, c.b, c.a}},
                         {"shown", card->activeSelf()},
                         {"tappable", b && !b->onClick.empty()}});
    }
    int hiddenCards = 0;
    for (std::size_t i = works_.size(); i < totalWorkGos.size(); ++i) {
        const GameObject* card = totalWorkGos[i].get();
        const Button* b = card ? card->getComponent<Button>() : nullptr;
        // Counts a spare card only if it is hidden and has no tap handler. With 7 cards and 5
        // works a proper clean-up gives 2; less means something of an earlier build was left
        // behind.
        if (card && !card->activeSelf() && (!b || b->onClick.empty())) ++hiddenCards;
    }
    json badgeList = json::array();
    for (PixelAchievementController* b : badges())
        badgeList.push_back(b->inspectState());
    // Stays null without a panel; a panel that lacks the text or the fill image reports "" or 0
    // for it.
    json detail = nullptr;
    if (const GameObject* panel = detailsContent.get()) {
        const GameObject* desp = panel->find("bg/desp2");
        const Text* t = desp ? desp->getComponent<Text>() : nullptr;
        const GameObject* colored = panel->find("bg/gray/colored");
        const Image* fill = colored ? colored->getComponent<Image>() : nullptr;
        detail = {{"shown", panel->activeSelf()},
                  {"text", t ? t->text : std::string()},
                  {"fill", fill ? fill->fillAmount() : 0.f}};
    }
    return {{"shown", gameObject()->activeSelf()}, {"tab", tabSelected()},
            {"modelsRefreshed", modelsRefreshed},  {"loading", isShown(loading)},
            {"emptyTip", isShown(emptyTip)},       {"badges", std::move(badgeList)},
            {"works", std::move(works)},           {"cards", totalWorkGos.size()},
            {"hiddenSpareCards", hiddenCards},     {"storyWorks", storyWorkGos.size()},
            {"topicWorks", topicWorkGos.size()},   {"detail", std::move(detail)},
            {"bottomBtns", isShown(bottomBtns)}};
}

} // namespace vb
