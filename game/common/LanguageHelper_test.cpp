/*
 * Checks the mapping in both directions: enumeration values to codes and names, and locale names
 * to enumeration values. The last test runs the whole path from the desktop's environment
 * variables to the final code, using a guard object that swaps those variables for one case and
 * restores them afterwards. Each test walks a table of cases and prints the failing input.
 */
#include "game/common/LanguageHelper.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vb {
namespace {

// Sets the locale variables of the desktop for one test and puts them back.
class DesktopLocale {
public:
    // A null argument means the variable is unset for the test, not left as it was. LC_MESSAGES is
    // unset in every case, so a value from the machine running the tests cannot influence the
    // result.
    DesktopLocale(const char* lang, const char* language = nullptr, const char* lcAll = nullptr) {
        set("LANG", lang);
        set("LANGUAGE", language);
        set("LC_ALL", lcAll);
        set("LC_MESSAGES", nullptr);
    }
    // Variables that did not exist before are removed again instead of being set to an empty
    // string, which keeps unset and empty apart.
    ~DesktopLocale() {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may no longer be valid after setenv or unsetenv.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // The names are kept as plain pointers, which works because set is called with string literals
    // only.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(LanguageHelper, CodesFollowTheEnumerationValues) {
    struct Case {
        int value;
        const char* code;
    };
    // The edges are 41, the last value with a code in the table, 42 with its special "rn", and 43
    // and -1, which fall back to "en". Values 6 and 40 share "zh-cn".
    const Case cases[] = {
        {0, "af"},     {3, "by"},  {6, "zh-cn"}, {10, "en"},   {14, "fr"}, {15, "de"}, {17, "iw"},
        {18, "hu"},    {20, "in"}, {26, "no"},   {31, "sh"},   {34, "es"}, {39, "vi"}, {40, "zh-cn"},
        {41, "zh-tw"}, {42, "rn"}, {43, "en"},   {1000, "en"}, {-1, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageHelper::codeOf(c.value), c.code) << "value " << c.value;
    EXPECT_EQ(LanguageHelper::codeOf(SystemLanguage::Hebrew), "iw");
    EXPECT_EQ(LanguageHelper::codeOf(SystemLanguage::Indonesian), "in");
    EXPECT_EQ(LanguageHelper::codeOf(SystemLanguage::Unknown), "rn");
    // Pins the number itself, since a language inserted into the enumeration would shift the
    // values after it.
    EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);
}

TEST(LanguageHelper, NamesFollowTheEnumerationValues) {
    struct Case {
        int value;
        const char* name;
    };
    const Case cases[] = {{0, "Afrikaans"},  {10, "English"},           {17, "Hebrew"},
                          {31, "SerboCroatian"}, {39, "Vietnamese"},   {40, "ChineseSimplified"},
                          {41, "ChineseTraditional"}, {42, "Unknown"}, {43, "Unknown"}, {-1, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(LanguageHelper::nameOf(c.value), c.name) << "value " << c.value;
    EXPECT_EQ(LanguageHelper::nameOf(SystemLanguage::French), "French");
}

TEST(LanguageHelper, LocaleNamesMapToTheirLanguage) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // The cases mix separators, letter case, encodings and modifiers, and include old and new
    // forms of one language, such as "iw" and "he".
    const Case cases[] = {
        {"fr_FR.UTF-8", SystemLanguage::French},
        {"de-AT", SystemLanguage::German},
        {"pt_BR.UTF-8@variant", SystemLanguage::Portuguese},
        {"EN_us", SystemLanguage::English},
        {"he_IL", SystemLanguage::Hebrew},
        {"iw", SystemLanguage::Hebrew},
        {"id_ID.UTF-8", SystemLanguage::Indonesian},
        {"nb_NO", SystemLanguage::Norwegian},
        {"be_BY", SystemLanguage::Belarusian},
        {"sr_RS@latin", SystemLanguage::SerboCroatian},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh-Hans-CN", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"C", SystemLanguage::Unknown},
        {"C.UTF-8", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
        {"hi_IN", SystemLanguage::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageHelper::languageOfLocale(c.locale), c.language) << c.locale;
}

TEST(LanguageHelper, TheDesktopsLanguageGivesTheCode) {
    struct Case {
        const char* lang;
        const char* language; // the preference list, or none
        const char* lcAll;
        const char* code;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", nullptr, nullptr, "fr"}, {"he_IL.UTF-8", nullptr, nullptr, "iw"},
        {"id_ID.UTF-8", nullptr, nullptr, "in"}, {"zh_TW.UTF-8", nullptr, nullptr, "zh-tw"},
        {"C", nullptr, nullptr, "rn"},           // undetermined
        {"hi_IN.UTF-8", "hi:es", nullptr, "es"}, // the first language of the table wins
        {nullptr, nullptr, "de_DE.UTF-8", "de"}, // no LANG: the C library's variables
        {nullptr, nullptr, nullptr, "rn"},
    };
    for (const Case& c : cases) {
        // Made inside the loop so that its destructor restores the environment before the next
        // case saves and changes it.
        DesktopLocale desktop(c.lang, c.language, c.lcAll);
        EXPECT_EQ(LanguageHelper::GetLocaleCodeSystemLanguage(), c.code)
            << "LANG=" << (c.lang ? c.lang : "-") << " LANGUAGE=" << (c.language ? c.language : "-")
            << " LC_ALL=" << (c.lcAll ? c.lcAll : "-");
    }
}

} // namespace
} // namespace vb
