#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace vb;

namespace {

std::optional<glm::vec4> rgb(int r, int g, int b, int a = 255) {
    return glm::vec4(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

TEST(TextRuns, TagsColourAndEmbolden) {
    struct Expect {
        std::string text;
        std::optional<glm::vec4> color;
        bool bold = false;
    };
    struct Case {
        std::string text;
        std::vector<Expect> runs;
    };
    const Case cases[] = {
        {"<color=#ff0000>3</color>/10", {{"3", rgb(255, 0, 0)}, {"/10", std::nullopt}}},
        // Left open, a colour runs to the end; an inner one wins until it closes.
        {"<color=#4B707A>FINISH  <color=#F2729B>FOREST (2/4)",
         {{"FINISH  ", rgb(0x4b, 0x70, 0x7a)}, {"FOREST (2/4)", rgb(0xf2, 0x72, 0x9b)}}},
        {"<color=#000000>a<color=#ffffff>b</color>c</color>d",
         {{"a", rgb(0, 0, 0)}, {"b", rgb(255, 255, 255)}, {"c", rgb(0, 0, 0)}, {"d", std::nullopt}}},
        {"<color=#11223380>x", {{"x", rgb(0x11, 0x22, 0x33, 0x80)}}},
        {"<color=\"#00ff00\">q", {{"q", rgb(0, 255, 0)}}},
        // Not a colour: the tag is still a tag, and keeps the colour around it.
        {"<color=#ff0000>a<color=red>b</color>c",
         {{"a", rgb(255, 0, 0)}, {"b", rgb(255, 0, 0)}, {"c", rgb(255, 0, 0)}}},
        {"<b>Go</b> on <i>now</i>",
         {{"Go", std::nullopt, true}, {" on ", std::nullopt}, {"now", std::nullopt}}},
        // What is not one of our tags is text.
        {"3 <3 <size=4>a</color>", {{"3 <3 <size=4>a", std::nullopt}}},
        // A tag never closed with '>' is text too, as is one without a value.
        {"a<color=#00ff00", {{"a<color=#00ff00", std::nullopt}}},
        {"<color>a</color >", {{"<color>a</color >", std::nullopt}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Text t;
        t.text = c.text;
        const std::vector<Text::Run> runs = t.runs();
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        std::string plain;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text;
            EXPECT_EQ(runs[i].color, c.runs[i].color) << c.text << " run " << i;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.text << " run " << i;
            plain += runs[i].text;
        }
        EXPECT_EQ(t.plainText(), plain) << "what is drawn is what a reader sees";
    }
    Text raw;
    raw.richText = false;
    raw.text = "<b>x</b>";
    ASSERT_EQ(raw.runs().size(), 1u);
    EXPECT_EQ(raw.runs()[0].text, raw.text);
    EXPECT_FALSE(raw.runs()[0].bold);

    // A bold text stays bold through tags that close more than they opened.
    Text heavy;
    heavy.bold = true;
    heavy.text = "a</b>b<b>c</b>d";
    const std::vector<Text::Run> runs = heavy.runs();
    ASSERT_EQ(runs.size(), 4u);
    for (const Text::Run& r : runs) EXPECT_TRUE(r.bold) << r.text;
    raw.bold = true;
    EXPECT_TRUE(raw.runs()[0].bold);
}

} // namespace
