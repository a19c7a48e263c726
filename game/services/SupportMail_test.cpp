/*
 * Checks the mail text piece by piece, then the whole path through Send with a fake URL opener
 * that collects URLs instead of opening them. The pure parts run without an engine; the Send tests
 * create one because the support id comes from its store and the property goes through the
 * analytics service.
 */
#include "game/services/SupportMail.hpp"

#include "engine/core/Automation.hpp"
#include "engine/platform/UrlOpener.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/services/StatisticsController.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

using json = nlohmann::json;

TEST(SupportMail, EscapingKeepsOnlyUnreservedBytesAndWritesSpacesAsPercent20) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"Feedback/Suggestion/Voxbloom", "Feedback%2FSuggestion%2FVoxbloom"},
        {"a b", "a%20b"},
        {"1+1", "1%2B1"}, // a plus the player's system named stays a plus
        {"\n\n~~~~", "%0A%0A~~~~"},
        {"Model: X-1_2.0", "Model%3A%20X-1_2.0"},
        {"?&=#%", "%3F%26%3D%23%25"}, // nothing that ends the subject or starts a header
        {"é", "%C3%A9"},
        {"", ""},
    };
    // The expected value is a std::string on one side, so this compares text and not pointers; the
    // streamed input names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(SupportMail::escape(c.text), c.escaped) << c.text;
}

TEST(SupportMail, TheMailtoTextCarriesTheSubjectAndTheBodyEscaped) {
    const SupportMail::Facts facts{.productName = "Voxbloom",
                                   .deviceModel = "ThinkBox 7",
                                   .os = "Linux 6.1.0-18-amd64",
                                   .language = "French",
                                   .supportId = "3fa9c"};
    EXPECT_EQ(SupportMail::subject(facts), "Feedback/Suggestion/Voxbloom");
    // Written out in full instead of built from the code's own pieces, so a change to the wording,
    // down to a line break, has to be repeated here and in the URL below.
    EXPECT_EQ(SupportMail::body(facts),
              "Please Enter your message here\n\n\n\n\n~~~~~~~~\n\nPlease Do Not Modify This\n\n"
              "Model: ThinkBox 7\n\nOS: Linux 6.1.0-18-amd64\n\nLanguage: French\n\n"
              "Support ID: 3fa9c\n\n~~~~~~~~");
    EXPECT_EQ(
        SupportMail::mailtoUrl("help@voxbloom.invalid", facts),
        "mailto:help@voxbloom.invalid?subject=Feedback%2FSuggestion%2FVoxbloom"
        "&body=Please%20Enter%20your%20message%20here%0A%0A%0A%0A%0A~~~~~~~~%0A%0APlease%20Do%20Not%20Modify"
        "%20This%0A%0AModel%3A%20ThinkBox%207%0A%0AOS%3A%20Linux%206.1.0-18-amd64%0A%0ALanguage%3A%20French"
        "%0A%0ASupport%20ID%3A%203fa9c%0A%0A~~~~~~~~");
}

TEST(SupportMail, TheSupportIdIsTheFirstFiveCharactersOfTheIdentifier) {
    struct Case {
        const char* id;
        const char* supportId;
    };
    // One case longer than five characters, one of exactly five, one shorter and one empty: substr
    // clamps its length, and offset 0 is valid even in an empty view.
    for (const Case c :
         {Case{"0123456789abcdef", "01234"}, Case{"abcde", "abcde"}, Case{"ab", "ab"}, Case{"", ""}})
        EXPECT_EQ(SupportMail::supportIdOf(c.id), c.supportId) << c.id;
}

TEST(SupportMail, SendOpensTheMailOnceAndSetsTheSupportIdProperty) {
    Engine e = Engine::forTests();
    e.runtime.scene.createObject("services")->addComponent<StatisticsController>();
    // Clears whatever was recorded while the service was set up, since the property list is
    // compared as a whole at the end.
    Automation::drainEvents();
    std::vector<std::string> opened;
    // Holds a reference to opened, which is therefore declared first and outlives it.
    UrlOpener::Fake fake([&](const std::string& url) { opened.push_back(url); });

    ASSERT_TRUE(SupportMail::Send("support@voxbloom.invalid"));
    // The installation's random id, made once and kept: the same in every mail.
    const std::string id = StatisticsController::installationId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(e.store().getString(StatisticsController::kInstallationIdKey), id);
    const SupportMail::Facts facts = SupportMail::Facts::current();
    EXPECT_EQ(facts.supportId, id.substr(0, 5));
    // Comparing with a one-element vector also proves that a single URL was opened. The facts are
    // read anew and must match those Send used, which holds because the id is stored.
    ASSERT_EQ(opened, std::vector<std::string>{SupportMail::mailtoUrl("support@voxbloom.invalid", facts)});
    // The "%0A" straight after the five characters shows that the rest of the id did not slip into
    // the mail.
    EXPECT_NE(opened[0].find("Support%20ID%3A%20" + id.substr(0, 5) + "%0A"), std::string::npos);
    const json drained = Automation::drainEvents();
    EXPECT_EQ(drained["userProperties"], json::array({{{"name", "s_id"}, {"value", id.substr(0, 5)}}}));
}

TEST(SupportMail, AnAddressThatIsNotAPlainMailAddressOpensNothing) {
    Engine e = Engine::forTests();
    std::vector<std::string> opened;
    UrlOpener::Fake fake([&](const std::string& url) { opened.push_back(url); });
    // Each refused address breaks a different rule or position: a missing part, a second "@",
    // characters that would extend the URL, a space, a line break, misplaced dots in the domain, a
    // shell separator, a non-ASCII letter.
    for (const char* email :
         {"", "support", "@voxbloom.invalid", "support@", "a@b@c", "support@voxbloom.invalid?cc=x@y.z",
          "support@voxbloom.invalid&body=x", "sup port@voxbloom.invalid", "support@.invalid",
          "support@voxbloom..invalid", "support@voxbloom.invalid\n", "a;rm -rf@x.y", "süpport@x.y"}) {
        SCOPED_TRACE(email);
        EXPECT_FALSE(SupportMail::isMailAddress(email));
        EXPECT_FALSE(SupportMail::Send(email));
    }
    // Checked after the loop, so it covers all the refused sends together.
    EXPECT_TRUE(opened.empty());
    // Plus, dash, dot and digits are allowed, so the check must not tighten to letters alone.
    for (const char* email : {"support@voxbloom.invalid", "first.last+tag@mail-1.example.org"})
        EXPECT_TRUE(SupportMail::isMailAddress(email)) << email;
}

} // namespace
} // namespace vb
