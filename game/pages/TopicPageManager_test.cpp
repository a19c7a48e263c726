/*
 * Drives the topic page through its real scene in simulated time and checks the list, the grid and
 * the way into a model and back. Each test builds its own TopicTestWorld, so stored badges, models
 * and scroll positions do not carry over between tests. Where a test needs models, it puts them
 * and their order entries in place before the page is shown, then taps through the page's own
 * calls or a card's button. Work spread over frames or seconds, such as card building and the
 * white cover, moves on only when the test runs frames or advances time. The helpers at the top
 * find a card, make small models and measure how readable a text is.
 */
#include "game/pages/TopicPageManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiOrder.hpp"
#include "game/pages/MyGridItemViewsHolder.hpp"
#include "game/pages/TopicTestWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace vb {
namespace {

// Finds a card by its object's name, so it gives null while that card is not built yet: cards
// arrive one a frame.
GameObject* card(TopicTestWorld& w, const std::string& topic) {
    for (const Ref<GameObject>& c : w.page().topicGos)
        if (c && c->name() == "topic " + topic) return c.get();
    return nullptr;
}

// Models one layer high, 1, 2, 3, 1, ... cells long. With a single layer, setting FinishedLayerID
// to 1 is enough to make one finished.
std::vector<Shape> smallModels(int n) {
    std::vector<Shape> out;
    for (int i = 0; i < n; ++i) out.push_back(TopicTestWorld::cubes(1 + i % 3, 1, 1));
    return out;
}

// The contrast of two colours as the web's accessibility guidelines measure
// it: (lighter luminance + 0.05) / (darker luminance + 0.05).
float contrast(glm::vec3 a, glm::vec3 b) {
    // Colours are stored with the sRGB curve, so each channel is made linear before weighting. The
    // weights add up to 1: white has luminance 1 and black 0, a contrast of 1.05 / 0.05 = 21,
    // while equal colours give 1.
    auto luminance = [](glm::vec3 c) {
        auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    };
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The colour under the middle of a text: the images drawn before it whose
// rectangles hold that point, composed in their order.
glm::vec3 groundOf(const Scene& scene, const Text& text) {
    // The rectangle's centre stands for the whole text; a background that changes across the text
    // is judged at this one point.
    const glm::vec2 middle = text.rectTransform()->rootRect().center();
    // Starts from white, which remains where no image lies under the text.
    glm::vec3 ground{1.f};
    for (const UiOrder::Item& it : UiOrder::items(scene)) {
        // Items come in drawing order, so whatever follows the text lies over it and is no part of
        // its ground.
        if (it.graphic == &text) break;
        const auto* img = dynamic_cast<const Image*>(it.graphic);
        if (!img || !img->rectTransform()->rootRect().contains(middle)) continue;
        // Only the image's tint and its alpha count, not its sprite's pixels. Black at alpha 0.5
        // over white gives a mid grey of 0.5.
        ground = glm::mix(ground, glm::vec3(img->color), img->color.a);
    }
    return ground;
}

// Every text on the topic cards and the grid's cards reads at 4.5 : 1 or
// better against what is drawn under it.
TEST(TopicPageManager, TheCardsTextsStandOutFromTheirGround) {
    TopicTestWorld w;
    std::vector<Shape> models = smallModels(4);
    models[0].FinishedCount = 1; // started: its card shows how far
    models[1].FinishedLayerID = 1; // finished: its card takes the topic's colours
    w.putTopic("Home", std::move(models), {{"Home0", 4}, {"Home1", 3}, {"Home2", 2}, {"Home3", 1}});
    w.openPage();
    auto check = [&](GameObject* root) {
        int texts = 0;
        for (const Text* t : root->getComponentsInChildren<Text>()) {
            // Empty or hidden texts are not seen by the player, so they are neither measured nor
            // counted.
            if (t->plainText().empty() || !t->isActiveAndEnabled()) continue;
            ++texts;
            const float ratio = contrast(glm::vec3(t->color), groundOf(w.rt->scene, *t));
            EXPECT_GE(ratio, 4.5f) << t->gameObject()->path() << " \"" << t->text << "\"";
        }
        return texts;
    };
    // The exact count keeps the check from passing on a card whose texts are missing. No badge
    // value is stored here, so both cards still show "New!".
    for (const Ref<GameObject>& c : w.page().topicGos) EXPECT_EQ(check(c.get()), 3) << "count, Play and New!";
    w.page().onTopicClick("Home");
    w.frames(1);
    int texts = 0;
    // Cells exist only for positions in view, so the grid is asked which ones it shows.
    for (int p : w.grid().shownIndices()) texts += check(w.grid().cellOf(p));
    EXPECT_GE(texts, 2) << "the progress of the started model, the loading dots";
}

TEST(TopicPageManager, TheListIsBuiltACardAFrame) {
    TopicTestWorld w;
    // A stored 1 means the card was tapped before, so Garden must come up without the badge while
    // Home has it.
    w.kv().setInt("TopicTitleIsNew_Garden", 1);
    TopicPageManager& page = w.page();
    ASSERT_EQ(page.topicIds, (std::vector<std::string>{"Home", "Garden"}));
    page.Show();
    EXPECT_TRUE(page.shown());
    EXPECT_TRUE(w.rt->scene.find("canvas/bottom btns")->activeSelf()) << "the list is shown with the bottom bar";
    w.frames(1); // start-up: the first frame only waits
    EXPECT_TRUE(page.topicGos.empty());
    w.frames(1);
    EXPECT_EQ(page.topicGos.size(), 1u);
    // Home took the second frame; two more are enough for Garden and for the build to be reported
    // as done.
    w.frames(2);
    ASSERT_TRUE(page.cardsBuilt());
    ASSERT_EQ(page.topicGos.size(), 2u);

    GameObject* home = card(w, "Home");
    GameObject* garden = card(w, "Garden");
    ASSERT_TRUE(home && garden);
    EXPECT_EQ(home->find("bg")->getComponent<Image>()->color, page.topicCardColors[0]);
    EXPECT_EQ(garden->find("bg")->getComponent<Image>()->color, page.topicCardColors[1]);
    EXPECT_TRUE(home->find("is new")->activeSelf());
    EXPECT_FALSE(garden->find("is new")->activeSelf());
    EXPECT_EQ(home->find("topic name")->getComponent<Image>()->sprite, "mode_icons/topicname_Decorate");
    EXPECT_EQ(garden->find("topic name")->getComponent<Image>()->sprite, "mode_icons/topicname_garden");
    // A name picture that is not shipped is drawn from the title, at its own size.
    const Image* name = home->find("topic name")->getComponent<Image>();
    ASSERT_NE(name->spriteAsset(), nullptr);
    EXPECT_EQ(glm::ivec2(name->rectTransform()->rect().size()), name->spriteAsset()->size());

    // Cards below each other, the content as tall as the rule says, and the
    // "com soon" line last, inside it.
    auto* content = page.topicsScroll->content.get();
    const float h = static_cast<RectTransform*>(home->transform())->rect().height;
    // The height is 2h + 199. With 60 above the first card and 40 between the two, the second card
    // ends at 2h + 100, which leaves 99 for the last line.
    EXPECT_FLOAT_EQ(content->rect().height, h * 2 + 120.f + (40.f * 2 - 1.f));
    EXPECT_FLOAT_EQ(static_cast<RectTransform*>(garden->transform())->anchoredPosition().y,
                    static_cast<RectTransform*>(home->transform())->anchoredPosition().y - h - 40.f);
    GameObject* last = content->gameObject()->child(content->gameObject()->childCount() - 1);
    EXPECT_EQ(last->name(), "com soon");
    EXPECT_TRUE(last->activeSelf());
    const Rect soon = static_cast<RectTransform*>(last->transform())->rect();
    // Positions grow upward, so a place below the top is negative; negated, plus the line's
    // height, it gives how far down the line reaches.
    EXPECT_LE(-static_cast<RectTransform*>(last->transform())->anchoredPosition().y + soon.height,
              content->rect().height);
}

TEST(TopicPageManager, TheFirstTapOnATopicCardClearsItsBadge) {
    TopicTestWorld w;
    w.putTopic("Home", smallModels(3), {{"Home0", 0}, {"Home1", 1}, {"Home2", 2}});
    w.kv().setInt("TopicTitleIsNew_Garden", 2); // neither 0 nor 1: no badge, and a tap stores nothing
    w.openPage();
    // Throws away the events of start-up, so the counts below hold only what a tap sends.
    Automation::drainEvents();
    struct Case {
        const char* topic;
        bool badgeBefore;
        int storedAfter;
    };
    // The cases share one world and their order matters: the second Home tap meets the badge
    // already cleared by the first.
    for (const Case& c : {Case{"Home", true, 1}, Case{"Home", false, 1}, Case{"Garden", false, 2}}) {
        GameObject* topicCard = card(w, c.topic);
        EXPECT_EQ(topicCard->find("is new")->activeSelf(), c.badgeBefore) << c.topic;
        EXPECT_TRUE(topicCard->getComponent<Button>()->click());
        // The default of -1 tells a key that was never stored from a stored 0.
        EXPECT_EQ(w.kv().getInt(std::string("TopicTitleIsNew_") + c.topic, -1), c.storedAfter) << c.topic;
        EXPECT_FALSE(topicCard->find("is new")->activeSelf());
        EXPECT_EQ(w.page().currTopicId, c.topic);
        EXPECT_TRUE(w.page().gridShown());
        EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
        // Draining also empties the queue, so each turn sees the event of its own tap alone.
        const nlohmann::json events = Automation::drainEvents()["events"];
        ASSERT_EQ(events.size(), 1u) << events.dump();
        EXPECT_EQ(events[0]["name"], "home_topic_click");
        EXPECT_EQ(events[0]["params"]["name"], c.topic);
        w.page().OnReturnClick();
        EXPECT_FALSE(w.page().gridShown());
        EXPECT_TRUE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    }
    // Garden was opened last, and going back to the list leaves its title picture in place.
    EXPECT_EQ(w.page().currTopicName->sprite, "mode_icons/topicname_garden");
}

// Twelve models of Home shown in the reverse of their index order: grid
// position p shows index 11 - p, and its background is BgColors[p mod 10].
TEST(TopicPageManager, TheGridFollowsTheOrderTableAndColoursByPosition) {
    TopicTestWorld w;
    std::vector<Shape> models = smallModels(12);
    std::vector<std::pair<std::string, int>> order;
    for (int i = 0; i < 12; ++i) {
        // The lowest rank comes first: index 0 gets 100 and index 11 gets 89, so index 11 leads
        // the grid.
        order.emplace_back("Home" + std::to_string(i), 100 - i);
        models[static_cast<std::size_t>(i)].FinishedLayerID = 1; // all finished: their cards show the colour
    }
    order.emplace_back("Garden0", 0); // another topic's entry is not Home's
    w.putTopic("Home", std::move(models), order);
    w.openPage();
    w.page().onTopicClick("Home");
    const std::vector<MyGridItemModel>& records = w.page().records;
    ASSERT_EQ(records.size(), 12u);
    for (std::size_t p = 0; p < records.size(); ++p) {
        EXPECT_EQ(records[p].index, 11 - static_cast<int>(p));
        EXPECT_EQ(records[p].bgColor, PixelBuilderModel::BgColors[p % 10]) << p;
        EXPECT_TRUE(records[p].isFinished);
        EXPECT_TRUE(records[p].isUnLocked);
        EXPECT_FALSE(records[p].isVideo);
    }
    // Position 10 takes colour 10 mod 10 = 0, the same as position 0.
    EXPECT_EQ(records[10].bgColor, records[0].bgColor);
    EXPECT_NE(records[1].bgColor, records[0].bgColor);

    // Only the cells in view exist; scrolling down reuses them for the rest.
    const int made = w.grid().cellCount();
    EXPECT_LT(made, 12);
    EXPECT_EQ(w.rt->scene.findActiveByName("model Home_11"), w.grid().cellOf(0));
    std::set<int> seen;
    std::size_t most = 0;
    for (int step = 0; step < 10; ++step) {
        // The peak is taken before each scroll, as a half-scrolled view can hold more cells than
        // the first one did.
        most = std::max(most, w.grid().shownIndices().size());
        for (int p : w.grid().shownIndices()) {
            seen.insert(p);
            const auto* holder = w.grid().cellOf(p)->getComponent<MyGridItemViewsHolder>();
            EXPECT_EQ(holder->ItemIndex, p);
            // A reused cell must be renamed for the model it now shows, or finding a model's card
            // by name would return the wrong one.
            EXPECT_EQ(holder->gameObject()->name(), "model Home_" + std::to_string(records[static_cast<std::size_t>(p)].index));
        }
        w.page().modelsScroll->scrollBy({0.f, 300.f});
        w.frames(1);
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(static_cast<std::size_t>(w.grid().cellCount()), most)
        << "no more cells than were ever in view at once";

    // Back: the grid returns to its start.
    w.page().OnReturnClick();
    // A vertical position of 1 is the top of the content.
    EXPECT_FLOAT_EQ(w.page().modelsScroll->normalizedPosition().y, 1.f);
}

TEST(TopicPageManager, ATopicWithoutEntriesShowsAnEmptyGrid) {
    TopicTestWorld w;
    w.putTopic("Home", smallModels(2), {{"Home0", 0}, {"Home1", 1}});
    w.openPage();
    // Home has models, so records left over from it or matched by mistake would show up here.
    w.page().onTopicClick("Garden");
    EXPECT_TRUE(w.page().records.empty());
    EXPECT_TRUE(w.grid().shownIndices().empty());
    EXPECT_TRUE(w.page().gridShown());
}

TEST(TopicPageManager, AModelCardCoversTheScreenThenEntersTheModel) {
    TopicTestWorld w;
    // One cell against two: the total of 2 checked below proves that model 1 was entered, not
    // model 0 of the ignored tap.
    w.putTopic("Home", {ColoringTestWorld::layers({{0}}), ColoringTestWorld::layers({{0, 1}})},
               {{"Home0", 0}, {"Home1", 1}});
    w.openPage();
    TopicPageManager& page = w.page();
    page.onTopicClick("Home");
    page.onClickModelCard("Home", 1);
    page.onClickModelCard("Home", 0); // a second tap while the first goes on is ignored
    EXPECT_TRUE(page.shown()); // not before the screen is white
    w.advance(0.4);
    EXPECT_FALSE(page.shown());
    EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    w.settle();
    EXPECT_TRUE(w.game().modelOpen());
    EXPECT_EQ(w.game().topicId_Index(), "Home_1");
    EXPECT_EQ(w.game().session().totalCubesCount(), 2);

    // Back: the same topic's grid again, refreshed, and the cover goes.
    w.game().colorOneCube(w.game().session().tileAt(0, 0, 0));
    // Read just before leaving, so the difference counts only the refresh made by coming back.
    const int refreshes = page.refreshes();
    w.game().ReturnLevelsPanel();
    w.advance(0.4);
    EXPECT_TRUE(page.shown());
    EXPECT_TRUE(page.gridShown());
    EXPECT_FALSE(w.rt->scene.find("canvas/bottom btns")->activeSelf());
    EXPECT_EQ(page.refreshes(), refreshes + 1);
    // Home1 has rank 1 behind Home0 with rank 0, so it sits at grid position 1.
    const auto* holder = w.grid().cellOf(1)->getComponent<MyGridItemViewsHolder>();
    EXPECT_EQ(holder->progressDesp->text, "50%") << "the model left with 1 of its 2 cells";
    w.advance(1.5);
    EXPECT_FALSE(w.rt->scene.find("canvas/switch pages/bg")->activeSelf());
}

TEST(TopicPageManager, TheFinishedModelsOfEveryTopic) {
    TopicTestWorld w;
    std::vector<Shape> home = smallModels(3);
    home[1].FinishedLayerID = 1;
    home[2].FinishedLayerID = 5; // beyond the top: finished too
    std::vector<Shape> garden = smallModels(2);
    garden[0].FinishedLayerID = 1;
    // No order entries are given and the page is never shown: the result must come from the
    // topics' models alone, in topic and then index order.
    w.putTopic("Home", std::move(home), {});
    w.putTopic("Garden", std::move(garden), {});
    EXPECT_EQ(w.page().TopicFinishedModelsID(), (std::vector<std::string>{"Home_1", "Home_2", "Garden_0"}));
}

TEST(TopicPageManager, ShowWithNoTopicOpenedShowsTheList) {
    TopicTestWorld w;
    w.putTopic("Home", smallModels(2), {{"Home0", 0}, {"Home1", 1}});
    // currTopicId is still empty here, the state in which Show has no grid to return to.
    w.page().Show();
    EXPECT_FALSE(w.page().gridShown());
    EXPECT_TRUE(w.page().records.empty()) << "an empty topic id would match every model";
    w.frames(4);
    const nlohmann::json state = w.page().inspectState();
    EXPECT_EQ(state["view"], "list");
    EXPECT_EQ(state["cards"].size(), 2u);
}

} // namespace
} // namespace vb
