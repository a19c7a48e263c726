#pragma once
// Locale: the player's preferred locales as the desktop reports them, and the
// parts of a locale name. The one place the game reads them: the language of
// the translation tables and the country sent with reports both start here.
//
//   for (const std::string& name : Locale::preferred()) {      // "fr_FR", "en"...
//       const Locale::Parts p = Locale::parse(name);
//       p.language;   // "fr"     p.region;   // "FR"
//   }
//
// Preferred locales: SDL's list (from LANG and LANGUAGE, as
// "language_COUNTRY" names) or, when it has none, those of LC_ALL,
// LC_MESSAGES and LANG that are set, in the order the C library honours
// them. Read anew on every call.

#include <string>
#include <string_view>
#include <vector>

namespace vb {

class Locale {
public:
    Locale() = delete;

    // language[_-]Script[_-]REGION[.codeset][@modifier], as POSIX and BCP 47 write them.
    struct Parts {
        std::string language;             // lower case: "fr", "zh"; "c" for "C"; "" for ""
        std::string region;               // upper case: "FR", "419"; "" when none is named
        std::vector<std::string> subtags; // everything after the language, lower case, in order
    };

    // Most preferred first; empty when the desktop names none.
    static std::vector<std::string> preferred();

    static Parts parse(std::string_view name);

    // The region of the first preferred locale that names one: "US"; "" for none.
    static std::string preferredRegion();
};

} // namespace vb
