/*
 * Checks locale parsing and the choice of preferred locales with two tables of cases. Parsing
 * needs only the name, while the preferred list depends on process-wide environment variables, so
 * each of those cases runs inside a guard object that replaces the variables and restores them on
 * leaving scope.
 */
#include "engine/platform/Locale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vb {
namespace {

TEST(Locale, NamesSplitIntoLanguageRegionAndSubtags) {
    struct Case {
        const char* name;
        const char* language;
        const char* region;
        std::vector<std::string> subtags;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "en", "US", {"us"}},
        {"EN_us", "en", "US", {"us"}},
        {"zh-Hans-CN", "zh", "CN", {"hans", "cn"}}, // the script is not a region
        {"zh_TW.UTF-8", "zh", "TW", {"tw"}},
        {"es-419", "es", "419", {"419"}},    // a numeric region
        {"sr_RS@latin", "sr", "RS", {"rs"}}, // the modifier is dropped
        {"de_DE.ISO-8859-1@euro", "de", "DE", {"de"}},
        {"ca-ES-valencia", "ca", "ES", {"es", "valencia"}},
        {"en__GB", "en", "GB", {"", "gb"}}, // an empty subtag is skipped over
        {"en-1234", "en", "", {"1234"}},    // four digits name no region
        {"fr", "fr", "", {}},
        {"C", "c", "", {}},
        {"C.UTF-8", "c", "", {}},
        {"POSIX", "posix", "", {}},
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        // Adds the name to any failure below, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        const Locale::Parts p = Locale::parse(c.name);
        EXPECT_EQ(p.language, c.language);
        EXPECT_EQ(p.region, c.region);
        EXPECT_EQ(p.subtags, c.subtags);
    }
}

// Sets the locale variables for one test and puts them back.
class LocaleEnvironment {
public:
    // Every variable is cleared before the requested ones are set, so a case that names only LANG
    // isn't affected by the LC_ALL or LANGUAGE of the machine running the tests.
    LocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
            const char* old = std::getenv(name);
            // The old value is copied before unsetenv, because the pointer from getenv may not
            // stay valid once the environment changes.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values)
            ::setenv(name, value, 1);
    }
    ~LocaleEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    // nullopt records a variable that was unset, which the destructor must unset again; one that
    // was set but empty is restored as empty.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Locale, PreferredLocalesComeFromTheDesktopThenTheCLibrarysVariables) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> env;
        std::vector<std::string> preferred;
        const char* region;
    };
    // SDL's names arrive without the codeset, so "fr_FR.UTF-8" becomes "fr_FR", whereas the
    // fallback passes values through whole, as in "nl_BE.UTF-8". That row lists LC_MESSAGES first
    // yet expects LC_ALL first: the order comes from the lookup, not from the order of setting.
    const Case cases[] = {
        {{{"LANG", "fr_FR.UTF-8"}}, {"fr_FR"}, "FR"},
        // The preference list after LANG; the first region named wins.
        {{{"LANG", "hi_IN.UTF-8"}, {"LANGUAGE", "hi:es"}}, {"hi_IN", "hi", "es"}, "IN"},
        {{{"LANGUAGE", "pt:pt_BR"}}, {"pt", "pt_BR"}, "BR"},
        // Without LANG or LANGUAGE, LC_ALL and LC_MESSAGES as they are set.
        {{{"LC_MESSAGES", "de_AT.UTF-8"}, {"LC_ALL", "nl_BE.UTF-8"}}, {"nl_BE.UTF-8", "de_AT.UTF-8"}, "BE"},
        {{{"LC_ALL", "C"}}, {"C"}, ""},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        // Must outlive both calls below, as preferredRegion() reads the environment again. It's
        // destroyed at the end of each pass, before the next case saves and clears the variables.
        LocaleEnvironment env(c.env);
        const std::vector<std::string> preferred = Locale::preferred();
        EXPECT_EQ(preferred, c.preferred) << ::testing::PrintToString(c.preferred);
        EXPECT_EQ(Locale::preferredRegion(), c.region) << ::testing::PrintToString(c.preferred);
    }
}

} // namespace
} // namespace vb
