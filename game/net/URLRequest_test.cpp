/*
 * Checks the exact address URLRequest writes and the form body it collects. The first test is a
 * table: each case changes a new request through its build function and compares the whole
 * address. The second covers the defaults of both constructors and the part left by each addbody
 * overload.
 */
#include "game/net/URLRequest.hpp"

#include "game/common/LanguageHelper.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(URLRequest, AQueryIsBuiltInOrderAndAReaddedKeyMovesToTheEnd) {
    // The code depends on the machine's language, so it is read here and put into the expected
    // addresses.
    const std::string lang = LanguageHelper::GetLocaleCodeSystemLanguage();
    struct Case {
        const char* name;
        std::function<void(URLRequest&)> build;
        std::string url;
    };
    const Case cases[] = {
        {"path only", [](URLRequest&) {}, "https://h/a.png?language=" + lang + "&device=android"},
        {"a new key goes last", [](URLRequest& r) { r.addParam("size", 380); },
         "https://h/a.png?language=" + lang + "&device=android&size=380"},
        {"re-added key moves to the end", [](URLRequest& r) { r.addParam("language", "fr"); },
         "https://h/a.png?device=android&language=fr"},
        {"numbers as decimal text",
         [](URLRequest& r) {
             // -12 takes the int overload, the next two the double one, where a small number
             // switches to exponent form.
             r.addParam("n", -12);
             r.addParam("x", 0.5);
             r.addParam("y", 1e-7);
         },
         "https://h/a.png?language=" + lang + "&device=android&n=-12&x=0.5&y=1e-07"},
        {"page and step replace theirs, page first",
         [](URLRequest& r) {
             r.addParam("step", "9");
             // The text "9" and the values of this first call must both be gone afterwards,
             // leaving one page and one step.
             r.AddPageAndStepParams(2, 30);
             r.AddPageAndStepParams(3, 30);
         },
         "https://h/a.png?language=" + lang + "&device=android&page=3&step=30"},
        {"values are written as they are", [](URLRequest& r) { r.addParam("q", "a b&c"); },
         "https://h/a.png?language=" + lang + "&device=android&q=a b&c"},
        {"no parameters: the path itself", [](URLRequest& r) { r.Params.clear(); }, "https://h/a.png"},
    };
    for (const Case& c : cases) {
        URLRequest r("https://h/a.png");
        c.build(r);
        EXPECT_EQ(r.getUrl(), c.url) << c.name;
    }
}

TEST(URLRequest, DefaultsAndTheFormBody) {
    URLRequest get("https://h/x");
    EXPECT_EQ(get.method, REQ_METHOD::GET);
    EXPECT_EQ(get.cacheType, CacheType::MEMORY);
    EXPECT_FALSE(get.body);
    ASSERT_EQ(get.Params.size(), 2u);
    EXPECT_EQ(get.Params[1], (std::pair<std::string, std::string>{"device", "android"}));

    URLRequest post("https://h/x", REQ_METHOD::POST);
    EXPECT_EQ(post.method, REQ_METHOD::POST);
    // Has to stop the test on failure, because the lines below read through the optional.
    ASSERT_TRUE(post.body);
    EXPECT_TRUE(post.body->parts.empty());
    post.addbody("score", 120);
    post.addbody("ratio", 0.25);
    post.addbody("name", "castle");
    post.addbody("picture", {1, 2, 3}, "castle.png");
    ASSERT_EQ(post.body->parts.size(), 4u);
    // Parts hold raw bytes, so 120 is stored as the three characters "1", "2", "0" and turned back
    // into a string to compare.
    EXPECT_EQ(std::string(post.body->parts[0].data.begin(), post.body->parts[0].data.end()), "120");
    EXPECT_EQ(std::string(post.body->parts[1].data.begin(), post.body->parts[1].data.end()), "0.25");
    // The empty file name is what tells a text field from the byte part after it.
    EXPECT_TRUE(post.body->parts[2].fileName.empty());
    EXPECT_EQ(post.body->parts[3].fileName, "castle.png");
    EXPECT_EQ(post.body->parts[3].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

} // namespace
} // namespace vb
