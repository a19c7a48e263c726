/*
 * Gathers the user's locale names and cuts a name into language, region and other subtags. The
 * names come from SDL, and the environment variables are consulted only when SDL's list is empty,
 * so the two sources never mix. The region lookup parses those names in turn and stops at the
 * first that yields a region. Results own their strings and no state is kept between calls.
 */
#include "engine/platform/Locale.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vb {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A region subtag: two letters (ISO 3166) or three digits (UN M.49, "419").
bool isRegion(std::string_view tag) {
    // The character functions take an unsigned char value; a negative char, as in non-ASCII bytes,
    // would be undefined behaviour.
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return (tag.size() == 2 && std::all_of(tag.begin(), tag.end(), letter)) ||
           (tag.size() == 3 && std::all_of(tag.begin(), tag.end(), digit));
}

// The preferred locales SDL reports, as "language_COUNTRY" names.
std::vector<std::string> sdlLocales() {
    std::vector<std::string> out;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return out;
    // SDL ends the array with an entry whose language is null. The strings are copied here because
    // the list is freed below.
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

std::vector<std::string> Locale::preferred() {
    std::vector<std::string> locales = sdlLocales();
    if (locales.empty()) locales = environmentLocales();
    return locales;
}

Locale::Parts Locale::parse(std::string_view name) {
    // A missing mark gives npos, the largest value, so the minimum picks whichever mark comes
    // first, and npos keeps the whole name.
    name = name.substr(0, std::min(name.find('.'), name.find('@')));
    Parts parts;
    std::size_t start = 0;
    bool first = true;
    // With <=, an empty name still gets one pass and a trailing separator yields a last empty
    // subtag. "zh-Hans-CN" has size 10: tags start at 0, 3 and 8, then start becomes 11 and the
    // loop ends.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("_-", start), name.size());
        const std::string_view tag = name.substr(start, end - start);
        if (first) {
            parts.language = lower(tag);
            first = false;
        } else {
            parts.subtags.push_back(lower(tag));
            // The first region wins; a script ("Hans") or a variant comes before or after it.
            if (parts.region.empty() && isRegion(tag)) {
                parts.region = std::string(tag);
                for (char& c : parts.region)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        start = end + 1;
    }
    return parts;
}

std::string Locale::preferredRegion() {
    for (const std::string& name : preferred())
        if (std::string region = parse(name).region; !region.empty()) return region;
    return {};
}

} // namespace vb
