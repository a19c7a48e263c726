#include "game/common/LanguageHelper.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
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

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Chinese is told apart by its script or, failing that, its region.
SystemLanguage chinese(const std::vector<std::string>& subtags) {
    for (const std::string& t : subtags) {
        if (t == "hant" || t == "tw" || t == "hk" || t == "mo") return SystemLanguage::ChineseTraditional;
        if (t == "hans" || t == "cn" || t == "sg") return SystemLanguage::ChineseSimplified;
    }
    return SystemLanguage::Chinese;
}

// The preferred locales SDL reports, as "language_COUNTRY" names.
std::vector<std::string> sdlLocales() {
    std::vector<std::string> out;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return out;
    for (const SDL_Locale* l = list; l->language; ++l)
        out.push_back(l->country ? std::string(l->language) + "_" + l->country : std::string(l->language));
    SDL_free(list);
    return out;
}

// The POSIX locale variables, in the order the C library honours them.
std::vector<std::string> environmentLocales() {
    std::vector<std::string> out;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) out.emplace_back(v);
    return out;
}

} // namespace

std::string LanguageHelper::codeOf(int language) {
    if (language == static_cast<int>(SystemLanguage::Unknown)) return "rn";
    if (language < 0 || language >= static_cast<int>(kCodes.size())) return "en";
    return kCodes[static_cast<std::size_t>(language)];
}

SystemLanguage LanguageHelper::languageOfLocale(std::string_view locale) {
    // language[_-]Script[_-]REGION[.codeset][@modifier]
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    std::vector<std::string> subtags;
    std::size_t start = 0;
    while (start <= locale.size()) {
        const std::size_t end = std::min(locale.find_first_of("_-", start), locale.size());
        subtags.push_back(lower(locale.substr(start, end - start)));
        start = end + 1;
    }
    if (subtags.empty() || subtags[0].empty()) return SystemLanguage::Unknown;
    if (subtags[0] == "zh") return chinese(subtags);
    for (const auto& [tag, language] : kLanguages)
        if (subtags[0] == tag) return language;
    return SystemLanguage::Unknown;
}

SystemLanguage LanguageHelper::systemLanguage() {
    std::vector<std::string> locales = sdlLocales();
    if (locales.empty()) locales = environmentLocales();
    for (const std::string& l : locales)
        if (SystemLanguage language = languageOfLocale(l); language != SystemLanguage::Unknown)
            return language;
    return SystemLanguage::Unknown;
}

std::string LanguageHelper::GetLocaleCodeSystemLanguage() {
    return codeOf(systemLanguage());
}

} // namespace vb
