#pragma once
// LanguageHelper: the language code of the player's system language, used to
// pick the translation table and sent with every content request.
//
//   std::string code = LanguageHelper::GetLocaleCodeSystemLanguage();   // "fr", "iw", "zh-tw", "rn"...
//   LanguageHelper::codeOf(SystemLanguage::Hebrew);                      // "iw"
//   LanguageHelper::languageOfLocale("pt_BR.UTF-8");                     // SystemLanguage::Portuguese
//
// The desktop's language is the first of its preferred locales
// (engine/platform/Locale) that names a language of the table; none gives
// Unknown.

#include <string>
#include <string_view>

namespace vb {

// The system languages the game knows, with the values it has always used
// (0..42); the codes are LanguageHelper's table.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown, // the language could not be determined
};

class LanguageHelper {
public:
    LanguageHelper() = delete;

    // The code of the system language, read anew on every call.
    static std::string GetLocaleCodeSystemLanguage();

    // The code of an enumeration value: "af" for 0 ... "zh-tw" for 41, "rn"
    // for Unknown (42), and "en" for any value outside the table.
    static std::string codeOf(int language);
    static std::string codeOf(SystemLanguage language) { return codeOf(static_cast<int>(language)); }

    // The enumeration's name of a value: "English", "SerboCroatian",
    // "Unknown" (also for any value outside the table). The contact mail
    // tells the language by it.
    static std::string nameOf(int language);
    static std::string nameOf(SystemLanguage language) { return nameOf(static_cast<int>(language)); }

    // The desktop's language (see the top of this file).
    static SystemLanguage systemLanguage();

    // The language a locale name speaks: "fr_FR.UTF-8", "de-AT", "zh_TW",
    // "zh-Hans", "nb_NO", "he"; Unknown for "C", "POSIX", an empty name or a
    // language outside the table.
    static SystemLanguage languageOfLocale(std::string_view locale);
};

} // namespace vb
