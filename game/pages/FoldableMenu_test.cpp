// The group menus in the whole main scene: headers, rows, folding, the
// list's scroll and the placeholders past the named groups.
#include "engine/core/Prefab.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Sprite.hpp"
#include "engine/ui/Text.hpp"
#include "game/pages/HomeTestWorld.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vb {
namespace {

using Row = HomeTestWorld::StoryRow;

// Groups of 1, 2, 3 and 5 cards, and a fifth group past the names; with
// `tail`, that many named groups of two cards more before it (a list long
// enough to scroll any group to the top).
HomeTestWorld menus(int tail = 0) {
    std::vector<std::vector<int>> groups = {{0}, {1, 2}, {3, 4, 5}, {6, 7, 8, 9, 10}};
    std::vector<std::string> names = {"A", "B", "C", "D"};
    int next = 11;
    for (int t = 0; t < tail; ++t, next += 2) {
        groups.push_back({next, next + 1});
        names.push_back("T" + std::to_string(t));
    }
    groups.push_back({next});
    std::vector<Row> rows;
    for (int id = 0; id <= next; ++id) rows.push_back({{id}});
    return HomeTestWorld(rows, groups, names);
}

float headerY(HomeTestWorld& w, int k) {
    return w.menu().inspectState()["headers"][static_cast<std::size_t>(k)]["y"].get<float>();
}
float scroll(HomeTestWorld& w) { return w.menu().inspectState()["scroll"].get<float>(); }

TEST(FoldableMenu, AGroupOpensInCeilHalfRowsOfTwoColumns) {
    HomeTestWorld w = menus();
    w.show();
    FoldableMenu& m = w.menu();
    const float header = m.parentOffset.y, card = m.childOffset.y;
    ASSERT_GT(header, 0.f);
    ASSERT_GT(card, 0.f);
    struct Case {
        int group, cards, rows;
    } cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 3, 2}, {3, 5, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.rows(c.group), c.rows) << c.group;
        const float height = m.content->sizeDelta().y;
        const float below = headerY(w, c.group + 1);
        w.tapHeader(c.group);
        w.frames(c.cards + 2);
        EXPECT_TRUE(m.header(c.group)->isOpening()) << c.group;
        EXPECT_FLOAT_EQ(m.content->sizeDelta().y, height + card * static_cast<float>(c.rows)) << c.group;
        EXPECT_FLOAT_EQ(headerY(w, c.group + 1), below - card * static_cast<float>(c.rows)) << c.group;
        EXPECT_EQ(w.kv().getInt(std::string(FoldableMenu::kStatusKey) + std::to_string(c.group)), 1);
        // The cards in two columns, rows going down.
        const ParentMenu& h = *m.header(c.group);
        for (int i = 0; i < c.cards; ++i) {
            const glm::vec2 at = h.childs[static_cast<std::size_t>(i)]->anchoredPosition();
            EXPECT_FLOAT_EQ(at.x, h.offset.x * static_cast<float>(i % 2) - h.offset.x / 2.f) << c.group << " " << i;
            EXPECT_FLOAT_EQ(at.y, -h.offset.y * static_cast<float>(i / 2) - h.offset.y / 2.f) << c.group << " " << i;
        }
    }
    // Folding up gives the height back and the headers below move up; the
    // list does not scroll (while its end stays below the view's).
    const float height = m.content->sizeDelta().y;
    w.advance(0.5);
    const float at = scroll(w);
    const float below = headerY(w, 1);
    w.tapHeader(0);
    w.frames(4);
    EXPECT_FALSE(m.header(0)->isOpening());
    EXPECT_FLOAT_EQ(m.content->sizeDelta().y, height - card);
    EXPECT_FLOAT_EQ(headerY(w, 1), below + card);
    EXPECT_FLOAT_EQ(scroll(w), at);
    EXPECT_EQ(w.kv().getInt(std::string(FoldableMenu::kStatusKey) + "0", -1), 0);
    const ParentMenu& h = *m.header(0);
    EXPECT_EQ(h.childs[0]->anchoredPosition(), -glm::vec2(h.offset) / 2.f) << "the card stacked again";
}

TEST(FoldableMenu, OpeningScrollsPastTheOpenGroupsAndShowFirstAsIfAllBeforeWereOpen) {
    struct Case {
        const char* how;
        bool free;
    } cases[] = {{"a tap", false}, {"ShowFirst", true}};
    for (const Case& c : cases) {
        HomeTestWorld w = menus(8);
        w.show();
        FoldableMenu& m = w.menu();
        const float header = m.parentOffset.y, card = m.childOffset.y;
        w.tapHeader(1); // one row open before group 3
        w.advance(0.5);
        if (c.free) m.ShowFirst(3);
        else w.tapHeader(3);
        w.advance(0.5);
        EXPECT_TRUE(m.header(3)->isOpening()) << c.how;
        // Tapped: the headers before, with the open group's row. ShowFirst:
        // every group before counted open (1 + 1 + 2 rows).
        const float expected = c.free ? 3.f * header + 4.f * card : 3.f * header + 1.f * card;
        EXPECT_NEAR(scroll(w), expected, 0.5f) << c.how;
        // Near the end the list settles where it ends.
        w.menu().ShowFirst(11);
        w.advance(0.5);
        const auto* view = dynamic_cast<const RectTransform*>(m.content->gameObject()->parent()->transform());
        EXPECT_NEAR(scroll(w), m.content->sizeDelta().y - view->rect().height, 0.5f) << c.how;
    }
}

TEST(FoldableMenu, ShowFirstOpensOnlyAShutNamedGroup) {
    HomeTestWorld w = menus();
    w.show();
    FoldableMenu& m = w.menu();
    m.ShowFirst(0);
    w.advance(0.5);
    const float height = m.content->sizeDelta().y;
    for (int k : {0, 4, 9, -1}) m.ShowFirst(k); // open already, a placeholder, past the headers, negative
    w.advance(0.5);
    EXPECT_TRUE(m.header(0)->isOpening()) << "ShowFirst never shuts a group";
    EXPECT_FLOAT_EQ(m.content->sizeDelta().y, height);
    // The start-up's sticky move lifts the list by a header and a card row.
    const float y = m.content->position().y;
    w.home().StickyAllMenu();
    EXPECT_NEAR(m.content->position().y, y - (m.parentOffset.y + m.childOffset.y), 1e-3f);
}

TEST(FoldableMenu, AHeaderTappedTwiceQuicklyTogglesOnce) {
    HomeTestWorld w = menus();
    w.show();
    FoldableMenu& m = w.menu();
    const float height = m.content->sizeDelta().y;
    w.tapHeader(2);
    EXPECT_FALSE(m.header(2)->isCanClick()) << "shut to taps while it opens";
    w.tapHeader(2);
    w.frames(10);
    EXPECT_TRUE(m.header(2)->isOpening());
    EXPECT_TRUE(m.header(2)->isCanClick());
    EXPECT_FLOAT_EQ(m.content->sizeDelta().y, height + 2.f * m.childOffset.y) << "grown once";
}

TEST(FoldableMenu, GroupsPastTheNamesAreComingSoonPlaceholders) {
    HomeTestWorld w = menus();
    w.show();
    FoldableMenu& m = w.menu();
    const nlohmann::json headers = m.inspectState()["headers"];
    ASSERT_EQ(headers.size(), 5u);
    struct Case {
        int k;
        const char* text;
        bool placeholder;
    } cases[] = {{0, "(0/1)", false}, {3, "(0/5)", false}, {4, FoldableMenu::kPlaceholder, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(headers[static_cast<std::size_t>(c.k)]["text"], c.text) << c.k;
        EXPECT_EQ(headers[static_cast<std::size_t>(c.k)]["placeholder"], c.placeholder) << c.k;
    }
    GameObject* placeholder = m.parentArr[4]->gameObject();
    for (const char* child : {"group name", "title icon", "state"})
        EXPECT_FALSE(placeholder->find(child)->activeSelf()) << child;
    EXPECT_FALSE(placeholder->getComponent<Image>()->enabled());
    EXPECT_EQ(placeholder->find("group desp")->getComponent<Text>()->fontSize, FoldableMenu::kPlaceholderFontSize);
    EXPECT_EQ(m.header(4)->count, 0) << "no cards";
    const float height = m.content->sizeDelta().y;
    w.tapHeader(4);
    w.frames(5);
    EXPECT_FALSE(m.header(4)->isOpening()) << "no taps";
    EXPECT_FLOAT_EQ(m.content->sizeDelta().y, height);
}

TEST(FoldableMenu, HeaderTextIsGreyWhileTheGroupIsLocked) {
    HomeTestWorld w({{{0}}, {{1}}, {{2}}}, {{0, 1}, {2}}, {"Forest", "Seaside"});
    w.finishStory(0);
    w.show();
    auto desp = [&](int k) { return w.menu().parentArr[static_cast<std::size_t>(k)]->gameObject()->find("group desp")->getComponent<Text>(); };
    EXPECT_EQ(desp(0)->text, "(1/2)");
    EXPECT_EQ(desp(0)->color, FoldableMenu::kOpenText);
    EXPECT_EQ(desp(1)->color, FoldableMenu::kLockedText);
    w.finishStory(1);
    w.hide();
    w.show();
    w.frames(5);
    EXPECT_EQ(desp(0)->text, "(2/2)");
    EXPECT_EQ(desp(1)->color, FoldableMenu::kOpenText) << "opened by progress";
}

TEST(FoldableMenu, NamesAndTitleIconsOutsideTheirArraysHaveDefinedAnswers) {
    HomeTestWorld w = menus();
    FoldableMenu& m = w.menu();
    EXPECT_EQ(m.getSpriteByIndex(0), nullptr) << "no icons at all: none";
    const std::array<std::uint8_t, 4> px{255, 255, 255, 255};
    auto a = Sprite::fromPixels({1, 1}, px), b = Sprite::fromPixels({1, 1}, px);
    m.titleIcons_unlocked = {a, b};
    struct Case {
        int index;
        std::shared_ptr<Sprite> icon;
        const char* name;
    } cases[] = {{0, a, "A"}, {1, b, "B"}, {2, a, "C"}, {-1, a, "default error"}, {4, a, "default error"}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.getSpriteByIndex(c.index), c.icon) << c.index;
        EXPECT_EQ(m.GetGroupNameByGroupId(c.index), c.name) << c.index;
    }
    EXPECT_EQ(w.home().GetGroupNameByStoryId(7), "D");
    EXPECT_EQ(w.home().GetGroupNameByStoryId(11), "default error");
    EXPECT_EQ(w.home().GetGroupNameByStoryId(40), "invalid storyid");
}

TEST(FoldableMenu, AHeaderSpansTheScreenButStaysReadableOnAWideOne) {
    struct Case {
        glm::vec2 screen;
        float spans; // the screen's width in canvas units
        float header;
    } cases[] = {
        {{1080.f, 1920.f}, 1080.f, 1080.f},
        {{540.f, 960.f}, 1080.f, 1080.f},
        {{1080.f, 2340.f}, 1080.f, 1080.f}, // taller than the reference: as wide
        {{1280.f, 720.f}, 1280.f * 1920.f / 720.f, 1080.f},
        {{1440.f, 1920.f}, 1440.f, 1080.f},
        {{0.f, 0.f}, 1080.f, 1080.f}, // no screen yet: the reference
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FoldableMenu::screenWidth(c.screen), c.spans) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(FoldableMenu::headerWidth(c.screen), c.header) << c.screen.x << "x" << c.screen.y;
    }
}

TEST(FoldableMenu, EmptyGroupsAndAnEmptyTableStillGiveAUsablePage) {
    {
        // An empty first group (the table loader refuses one; the page and the
        // menus still cope): the card height comes from the next group's card.
        HomeTestWorld w({{{0}}, {{1}}}, {{0, 1}}, {"Empty", "Full"});
        w.res().groupInfo = {{}, {0, 1}};
        w.show();
        EXPECT_TRUE(w.home().initFinished);
        EXPECT_GT(w.menu().childOffset.y, 0.f);
        EXPECT_EQ(w.menu().rows(0), 0);
        EXPECT_EQ(w.menu().inspectState()["headers"][0]["text"], "(0/0)");
        w.tapHeader(0);
        w.frames(3);
        EXPECT_TRUE(w.menu().header(0)->isOpening());
        EXPECT_EQ(w.kv().getInt(std::string(FoldableMenu::kStatusKey) + "0", -1), 1) << "stored as opened";
        EXPECT_FLOAT_EQ(headerY(w, 1), -w.menu().parentOffset.y) << "nothing to make room for";
        EXPECT_TRUE(w.home().isGroupUnlocked(1)) << "an empty group holds nothing back";
    }
    {
        // No stories at all: the page is built (and says so) with no cards.
        HomeTestWorld w({}, {}, {});
        w.show();
        EXPECT_TRUE(w.home().initFinished);
        EXPECT_TRUE(w.home().storiesCards.empty());
        EXPECT_EQ(w.menu().childOffset.y, 0.f);
    }
}

} // namespace
} // namespace vb
