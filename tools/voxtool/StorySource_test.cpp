/*
 * Checks that story and theme-list text parses into the expected values, and that bad input is
 * refused with an error naming the place and the reason. One sound story, kStory, is parsed whole
 * first; edited() then makes copies of it with a single line changed, so each bad case has one
 * cause. The expected line numbers are tied to kStory's layout: adding or moving a line there
 * means renumbering the cases and the direct line checks. Parsing works on strings in memory, so
 * no story file is needed on disk.
 */
#include "tools/voxtool/StorySource.hpp"

#include <gtest/gtest.h>

namespace vb::voxtool {
namespace {

// A whole story with one of everything; the cases below change one line.
constexpr const char* kStory = R"(# a test story
name: Test Glade
theme: Forest
price: 300
themeColor: #80c0a040
themeColor_End: #ffffff
scale: 0.5
ground: 40x30 height=3 shape=box taper=1 top=#6aa84f side=#7a5230 speckle=#5e9a45
pond: at=10,-5 size=12x8 color=#4a8fc4 shore=#d8c99a
path: from=0,-15 to=0,0 width=3 color=#c9a66b
patch: at=-10,5 size=8x6 color=#8fbf5a shape=box stripe=#6f9f3a
scatter: color=#e86f8a count=20 seed=3
mode: 2 at=-8,6 turn=15
mode: 1 at=8,-4 on=water
sun: angles=50,-30 color=#fff1d6 intensity=1.1
light: mode=2 at=0,5,-3 color=#ffb35c intensity=1.4 range=12 fade=0.9,1.6
particles: fireflies at=0,8,0 color=#ffe680
particles: smoke mode=1 at=1,9,2
animation: bob height=0.4 period=6
)";

TEST(StorySource, ReadsEveryLine) {
    std::string error;
    const auto s = StorySource::parse(kStory, "glade.story", 4, error);
    // ASSERT stops the test here, because every check below dereferences s; the parser's own
    // message is printed on failure.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->id, 4);
    EXPECT_EQ(s->name, "Test Glade");
    EXPECT_EQ(s->theme, "Forest");
    // Comparing the optional with a number also fails cleanly when no price was read, as an empty
    // optional equals no int.
    EXPECT_EQ(s->price, 300);
    // Eight digits carry alpha last: in #80c0a040 the 40 is 64 of 255 and the green c0 is 192 of
    // 255.
    EXPECT_FLOAT_EQ(s->themeColor.a, 64.f / 255.f);
    EXPECT_FLOAT_EQ(s->themeColor.g, 192.f / 255.f);
    // Six digits leave alpha out, and it has to come out as 1, the same as the three full
    // channels.
    EXPECT_EQ(s->themeColorEnd, glm::vec4(1.f));
    EXPECT_EQ(s->ground.width, 40);
    EXPECT_EQ(s->ground.length, 30);
    EXPECT_EQ(s->ground.shape, StorySource::Outline::Box);
    EXPECT_TRUE(s->ground.hasSpeckle);
    ASSERT_EQ(s->features.size(), 3u);
    EXPECT_EQ(s->features[0].kind, StorySource::FeatureKind::Pond);
    EXPECT_TRUE(s->features[0].hasSecond);
    EXPECT_EQ(s->features[1].to, glm::vec2(0.f, 0.f));
    EXPECT_EQ(s->features[2].shape, StorySource::Outline::Box);
    ASSERT_EQ(s->modes.size(), 2u);
    // The parser keeps the modes as listed, so model 2 comes before model 1 here; code that needs
    // mode order has to sort them itself.
    EXPECT_EQ(s->modes[0].model, 2);
    EXPECT_EQ(s->modes[0].line, 13);
    EXPECT_FLOAT_EQ(s->modes[0].turn, 15.f);
    EXPECT_EQ(s->modes[1].on, StorySource::Footing::Water);
    ASSERT_EQ(s->lights.size(), 1u);
    // This is the model number as written in the text, not the mode id, which would be 1.
    EXPECT_EQ(s->lights[0].place.mode, 2);
    EXPECT_TRUE(s->lights[0].fades);
    EXPECT_FLOAT_EQ(s->lights[0].fadeMax, 1.6f);
    ASSERT_EQ(s->particles.size(), 2u);
    EXPECT_EQ(s->particles[1].kind, StorySource::ParticleKind::Smoke);
    // The smoke line gives no colour, and the flag is how a reader tells that from a colour that
    // was set.
    EXPECT_FALSE(s->particles[1].hasColor);
    ASSERT_TRUE(s->animation);
    EXPECT_EQ(s->animation->kind, StorySource::AnimationKind::Bob);
}

// Each case puts `line` in place of line `at` of the story (0: appends it;
// a negative number drops that line) and expects the error to hold `error`.
struct BadCase {
    int at;
    std::string line;
    // Matched as a substring, so a case may leave out the file and line or stop partway through
    // the message.
    std::string error;
};

std::string edited(int at, const std::string& line) {
    std::string out;
    int n = 0;
    std::string_view text = kStory;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // When no newline is left, end is npos and substr takes the whole rest.
        const std::string_view l = text.substr(0, end);
        ++n;
        if (n == at)
            out += line + "\n";
        else if (n != -at)
            out += std::string(l) + "\n";
        // Steps past the newline too, so the text's final newline does not produce an extra empty
        // line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (at == 0) out += line + "\n";
    return out;
}

TEST(StorySource, ErrorsNameTheFileAndLine) {
    const std::vector<BadCase> cases = {
        {0, "name: Again", "glade.story:20: a second 'name:' line (the first is line 2)"},
        {3, "theme:", "glade.story:3: the theme is empty"},
        {4, "price: -5", "glade.story:4: price '-5' is not a whole number"},
        {5, "themeColor: green", "glade.story:5: 'green' is not a colour"},
        {7, "scale: 9", "glade.story:7: scale '9' is not"},
        {8, "ground: 40x30 height=3 top=#6aa84f", "glade.story:8: 'side=' is missing"},
        {8, "ground: 300x30 height=3 top=#6aa84f side=#000000", "glade.story:8: the ground starts with its size"},
        {8, "ground: 40x30 height=3 top=#6aa84f side=#000000 shape=star", "shape 'star' is not one of round, box"},
        {8, "ground: 40x30 height=3 top=#6aa84f side=#000000 hills=2", "glade.story:8: 'hills' means nothing"},
        {9, "pond: at=10 size=12x8 color=#4a8fc4", "glade.story:9: at '10' is not two numbers"},
        {9, "pond: at=10,-5 size=12 color=#4a8fc4", "glade.story:9: size '12' is not a size"},
        {10, "path: from=0,-15 to=0,0 to=1,1 color=#c9a66b", "glade.story:10: 'to' is given twice"},
        {12, "scatter: color=#e86f8a", "glade.story:12: 'count=' is missing"},
        {13, "mode: at=-8,6", "glade.story:13: a mode starts with its model number"},
        {13, "mode: 1 at=-8,6", "glade.story:14: model 1 is already a mode of this story (line 13)"},
        {13, "mode: 2 at=-8,6 on=air", "on 'air' is not one of land, water, any"},
        {13, "mode: 2 at=-8,6 big", "glade.story:13: unexpected 'big'"},
        {15, "sun: angles=50", "glade.story:15: angles '50' is not two numbers"},
        {16, "light: mode=7 at=0,5,-3", "glade.story:16: mode=7 is not a mode of this story"},
        {16, "light: at=0,5,-3 fade=2,1", "glade.story:16: fade 2,1 is not MIN,MAX"},
        {17, "particles: confetti at=0,8,0", "glade.story:17: particles start with their kind"},
        {19, "animation: spin", "glade.story:19: an animation is 'bob' or 'turn'"},
        {0, "weather: rain", "glade.story:20: unknown line 'weather:'"},
        {0, "just words", "glade.story:20: expected 'key: value'"},
        {-2, "", "glade.story: no 'name:' line"},
        {-8, "", "glade.story: no 'ground:' line"},
        {-15, "", "glade.story: no 'sun:' line"},
    };
    for (const BadCase& c : cases) {
        // Fresh for each case, so a message left by the previous one cannot satisfy the check.
        std::string error;
        const std::string text = edited(c.at, c.line);
        EXPECT_FALSE(StorySource::parse(text, "glade.story", 0, error)) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << "line " << c.at << " '" << c.line << "' gave: " << error;
    }
    // Without modes (both dropped) nothing can be coloured.
    std::string error;
    std::string noModes = edited(-13, "");
    // edited() drops only one line, so the second mode goes by its text. That text must match
    // kStory exactly, since erase throws when find returns npos.
    noModes.erase(noModes.find("mode: 1 at=8,-4 on=water\n"), std::string_view("mode: 1 at=8,-4 on=water\n").size());
    EXPECT_FALSE(StorySource::parse(noModes, "s", 0, error));
    // The light and the smoke still name modes 2 and 1, so the missing modes must be reported
    // ahead of those dangling references.
    EXPECT_NE(error.find("no 'mode:' line"), std::string::npos) << error;
}

// The number must be followed by a dash or the extension: 7.story is accepted and 3x.story is not.
// A leading zero is refused, so 03-x.story cannot stand for story 3 as well.
TEST(StorySource, TheIdComesFromTheFileName) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"0-cabin.story", 0}, {"12-x.story", 12}, {"7.story", 7},      {"03-x.story", std::nullopt},
        {"x-3.story", std::nullopt}, {"3-x.txt", std::nullopt}, {"3x.story", std::nullopt},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(StorySource::idOfFile(name), id) << name;
}

TEST(ThemeList, ReadsThemesInOrderAndRefusesRepeats) {
    std::string error;
    const auto list = ThemeList::parse("# themes\ntheme: Forest\n\ntheme: Farm\n", "themes.story", error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->themes.size(), 2u);
    EXPECT_EQ(list->themes[1].name, "Farm");
    EXPECT_EQ(list->themes[1].line, 4);
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"theme: A\ntheme: A\n", "themes.story:2: theme 'A' is already listed (line 1)"},
        {"theme:\n", "themes.story:1: the theme's name is empty"},
        {"colour: red\n", "themes.story:1: expected 'theme: NAME'"},
        {"# nothing\n", "themes.story: no 'theme:' line"},
    };
    for (const auto& [text, want] : bad) {
        EXPECT_FALSE(ThemeList::parse(text, "themes.story", error)) << text;
        // error is shared by all the cases here, but each expects different words, so a stale
        // message would not match.
        EXPECT_NE(error.find(want), std::string::npos) << error;
    }
}

} // namespace
} // namespace vb::voxtool
