/*
 * Turns a locale name into a SystemLanguage value, and such a value into a short code or a name.
 * Finding the desktop's language walks the preferred locales, parses each and matches its language
 * subtag against a table, with Chinese decided from the remaining subtags instead. Codes and names
 * are read from arrays by the enumeration's numeric value, so the order of those arrays must
 * follow the enumeration.
 */
#include "game/common/LanguageHelper.hpp"

#include "engine/platform/Locale.hpp"

#include <array>
#include <utility>
#include <vector>

namespace vb {

namespace {

// In the order of SystemLanguage.
constexpr std::array<const char*, 42> kCodes = {
    "af", "ar", "eu", "by", "bg", "ca", "zh-cn", "cs", "da", "nl", "en", "et", "fo",    "fi",
    "fr", "de", "el", "iw", "hu", "is", "in",    "it", "ja", "ko", "lv", "lt", "no",    "pl",
    "pt", "ro", "ru", "sh", "sk", "sl", "es",    "sv", "th", "tr", "uk", "vi", "zh-cn", "zh-tw",
};
// Unknown is the last enumerator, so its value equals the number of real languages, and adding a
// language without a code stops the build. The check covers the count; the order has to be kept by
// hand.
static_assert(kCodes.size() == static_cast<std::size_t>(SystemLanguage::Unknown));

// ISO 639 language subtags (and their old forms) to the table.
constexpr std::pair<std::string_view, SystemLanguage> kLanguages[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"mo", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},       {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// Chinese is told apart by its script or, failing that, its region (the
// subtags after the language, lower case).
SystemLanguage chinese(const std::vector<std::string>& subtags) {
    // The first subtag that matches decides: "hans" followed by "hk" gives Simplified. Here "mo"
    // is a region, whereas in the table above it is a language.
    for (const std::string& t : subtags) {
        if (t == "hant" || t == "tw" || t == "hk" || t == "mo") return SystemLanguage::ChineseTraditional;
        if (t == "hans" || t == "cn" || t == "sg") return SystemLanguage::ChineseSimplified;
    }
    // A bare "zh" ends here with value 6, whose code is "zh-cn", the same as for
    // ChineseSimplified.
    return SystemLanguage::Chinese;
}

} // namespace

std::string LanguageHelper::codeOf(int language) {
    // Unknown is 42, which equals kCodes.size(), so this test has to come before the range check,
    // which would answer "en" for it.
    if (language == static_cast<int>(SystemLanguage::Unknown)) return "rn";
    // The lower bound matters too: a negative value cast to size_t would become a huge index.
    if (language < 0 || language >= static_cast<int>(kCodes.size())) return "en";
    return kCodes[static_cast<std::size_t>(language)];
}

namespace {
// The enumeration's own names, by value.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic",   "Basque",     "Belarusian", "Bulgarian",     "Catalan",  "Chinese",    "Czech",
    "Danish",    "Dutch",    "English",    "Estonian",   "Faroese",       "Finnish",  "French",     "German",
    "Greek",     "Hebrew",   "Hungarian",  "Icelandic",  "Indonesian",    "Italian",  "Japanese",   "Korean",
    "Latvian",   "Lithuanian", "Norwegian", "Polish",    "Portuguese",    "Romanian", "Russian",    "SerboCroatian",
    "Slovak",    "Slovenian", "Spanish",   "Swedish",    "Thai",          "Turkish",  "Ukrainian",  "Vietnamese",
    "ChineseSimplified", "ChineseTraditional", "Unknown"};
} // namespace

std::string LanguageHelper::nameOf(int language) {
    // kNames holds one entry more than kCodes because Unknown has its own name, so 42 is still
    // read from the array and 43 is the first value to fall back.
    if (language < 0 || language >= static_cast<int>(kNames.size())) return "Unknown";
    return std::string(kNames[static_cast<std::size_t>(language)]);
}

SystemLanguage LanguageHelper::languageOfLocale(std::string_view locale) {
    const Locale::Parts parts = Locale::parse(locale);
    if (parts.language.empty()) return SystemLanguage::Unknown;
    // The table has no "zh" entry, so without this branch Chinese would come out as Unknown.
    if (parts.language == "zh") return chinese(parts.subtags);
    // The comparison is exact, so it relies on Locale::parse giving the language in lower case, as
    // it must for "EN_us" to be English.
    for (const auto& [tag, language] : kLanguages)
        if (parts.language == tag) return language;
    return SystemLanguage::Unknown;
}

SystemLanguage LanguageHelper::systemLanguage() {
    // A preferred locale outside the table is passed over rather than ending the search: "hi"
    // followed by "es" gives Spanish.
    for (const std::string& l : Locale::preferred())
        if (SystemLanguage language = languageOfLocale(l); language != SystemLanguage::Unknown)
            return language;
    return SystemLanguage::Unknown;
}

std::string LanguageHelper::GetLocaleCodeSystemLanguage() {
    return codeOf(systemLanguage());
}

} // namespace vb
