/*
 * Holds the configuration values and converts them to and from text. One static table pairs each
 * key name with a pointer to the member that stores it, and loadText, set and get look keys up
 * there and then branch on which pointer is filled in. loadFile only fetches the bytes and passes
 * them to loadText, which builds a changed copy and swaps it in after the last key has passed.
 * Later calls overwrite earlier ones, so the order of loadFile and set decides which value wins.
 */
#include "engine/platform/Settings.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/FileRead.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace vb {

namespace fs = std::filesystem;

// One settable key. Text keys point at their text field, durations at their
// seconds field, the window at its size; scramble_key has none of them and is
// handled on its own.
struct Settings::Key {
    std::string_view name;
    std::string Settings::*text;
    float Settings::*seconds;
    // The default lets the rows for texts and durations leave this pointer out.
    WindowSize Settings::*size = nullptr;
};

namespace {

constexpr std::string_view kScrambleKey = "scramble_key";

// findKey's table refers to these names by index, so inserting one in the middle shifts the name
// of every later row. A new key needs an entry here, a matching row there and both array sizes
// raised.
constexpr std::array<std::string_view, 13> kKeyNames = {
    "content_host",           "event_log_host", "probe_url",          "app_id",     "support_mail",
    "store_url_android",      "store_url_ios",  "analytics_endpoint", kScrambleKey, "ad_video_seconds",
    "ad_ready_delay_seconds", "window",         "store_app_id",
};

// Decimal or 0x-hex text of a byte value; nullopt for anything else.
std::optional<int> parseByte(std::string_view text) {
    int base = 10;
    // At least one digit must follow the prefix. A bare "0x" stays decimal, reads as 0, stops at
    // the x and is refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // from_chars does not accept a 0x prefix, even in base 16.
        text.remove_prefix(2);
        base = 16;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Comparing end with the end of the text refuses trailing characters: "12a" would otherwise
    // pass as 12.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 0 || value > 255) return std::nullopt;
    return value;
}

// A duration must be a number of seconds the game can wait for: finite (also
// once narrowed to float) and within 0..Settings::kMaxSeconds.
std::optional<float> checkSeconds(double value) {
    // NaN compares false with both bounds, so it needs the isfinite test. The upper bound also
    // keeps the narrowing below from overflowing a float.
    if (!std::isfinite(value) || value < 0 || value > Settings::kMaxSeconds) return std::nullopt;
    return value == 0 ? 0.f : static_cast<float>(value); // -0 reads as 0
}

// Plain decimal text of a duration ("5", "2.5", "1e-3"); nullopt for anything
// else, including a sign, spaces, "nan" and "inf".
std::optional<float> parseSeconds(std::string_view text) {
    // from_chars would take a leading minus, and "-0" would then get through the range check.
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads the words nan and inf as numbers.
    if (!std::isfinite(value)) return std::nullopt;
    return checkSeconds(value);
}

// Reads one side of a window size: plain digits within the allowed range, else nullopt. A number
// too large for int, such as 99999999999, comes back as an error code in ec.
std::optional<int> parseSide(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < Settings::kMinWindowSide || value > Settings::kMaxWindowSide) return std::nullopt;
    return value;
}

// The inverse of parseWindowSize, always with a lowercase x.
std::string windowText(Settings::WindowSize w) { return fmt::format("{}x{}", w.width, w.height); }

} // namespace

std::optional<Settings::WindowSize> Settings::parseWindowSize(std::string_view text) {
    // Splitting at the first x leaves "960x2" as the height of "540x960x2", which parseSide
    // refuses because its digits end early.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    // When the x is the last character, x + 1 equals the length, so substr gives an empty height
    // instead of throwing, and parseSide refuses it.
    const std::optional<int> w = parseSide(text.substr(0, x)), h = parseSide(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return WindowSize{*w, *h};
}

// Looks a key up by its exact, case-sensitive name. The result points into a static table, so it
// stays valid after the call; nullptr means the key is unknown.
const Settings::Key* Settings::findKey(std::string_view name) {
    static const std::array<Key, 13> table = {{
        {kKeyNames[0], &Settings::contentHost_, nullptr},
        {kKeyNames[1], &Settings::eventLogHost_, nullptr},
        {kKeyNames[2], &Settings::probeUrl_, nullptr},
        {kKeyNames[3], &Settings::appId_, nullptr},
        {kKeyNames[4], &Settings::supportMail_, nullptr},
        {kKeyNames[5], &Settings::storeUrlAndroid_, nullptr},
        {kKeyNames[6], &Settings::storeUrlIos_, nullptr},
        {kKeyNames[7], &Settings::analyticsEndpoint_, nullptr},
        {kKeyNames[8], nullptr, nullptr},
        {kKeyNames[9], nullptr, &Settings::adVideoSeconds_},
        {kKeyNames[10], nullptr, &Settings::adReadyDelaySeconds_},
        {kKeyNames[11], nullptr, nullptr, &Settings::window_},
        {kKeyNames[12], &Settings::storeAppId_, nullptr},
    }};
    auto it = std::find_if(table.begin(), table.end(), [&](const Key& k) { return k.name == name; });
    return it == table.end() ? nullptr : &*it;
}

std::span<const std::string_view> Settings::keys() {
    return kKeyNames;
}

// A default-constructed Settings has the same numbers and window size but leaves the texts empty,
// so callers start from here.
Settings Settings::defaults() {
    Settings s;
    s.contentHost_ = "";
    s.eventLogHost_ = "https://eventlog.voxbloom.invalid";
    s.probeUrl_ = "https://probe.voxbloom.invalid/generate_204";
    s.appId_ = "voxbloom-desktop";
    s.supportMail_ = "support@voxbloom.invalid";
    s.storeUrlAndroid_ = "https://store.voxbloom.invalid/android/voxbloom";
    s.storeUrlIos_ = "https://store.voxbloom.invalid/ios/voxbloom";
    s.storeAppId_ = "id1000000000";
    s.analyticsEndpoint_ = "";
    s.scrambleKey_ = kDefaultScrambleKey;
    s.adVideoSeconds_ = 5.f;
    s.adReadyDelaySeconds_ = 3.f;
    s.window_ = WindowSize{};
    return s;
}

bool Settings::loadFile(const fs::path& file, std::string& error) {
    const std::string name = file.string();
    std::string content;
    switch (FileRead::read(file, FileRead::kSettingsBytes, content, error)) {
    case FileRead::Status::Ok:
        break;
    case FileRead::Status::Missing:
        // A missing file counts as success, so no message from the read may be left behind.
        error.clear();
        return true; // no file: the defaults stand
    default:
        return false; // "FILE: reason"
    }
    // loadText writes error only when it fails; on success the caller's string keeps what it held,
    // so the return value is what to test.
    return loadText(content, name, error);
}

bool Settings::loadText(std::string_view content, std::string_view sourceName, std::string& error) {
    const std::string name(sourceName);
    toml::table table;
#if TOML_EXCEPTIONS
    // toml++ can be built to throw or to return a result object. Both branches give the same
    // "FILE:LINE: reason" message and leave before any value is touched.
    try {
        table = toml::parse(content, name);
    } catch (const toml::parse_error& e) {
        error = fmt::format("{0}:{1}: {2}", name, e.source().begin.line, e.description());
        return false;
    }
#else
    toml::parse_result parsed = toml::parse(content, name);
    if (!parsed) {
        const toml::parse_error& e = parsed.error();
        error = fmt::format("{0}:{1}: {2}", name, e.source().begin.line, e.description());
        return false;
    }
    table = std::move(parsed).table();
#endif

    // A table iterates by key name; walk in file order instead, so the problem
    // reported is the first one a person reading the file would meet.
    std::vector<std::pair<std::string_view, const toml::node*>> entries;
    // The entries point into table, which must stay alive and unchanged until the loop below is
    // done.
    for (const auto& [key, node] : table)
        entries.emplace_back(key.str(), &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second->source().begin.line < b.second->source().begin.line;
    });

    // Applied to a copy so that a bad file leaves every value as it was.
    Settings next = *this;
    for (const auto& [key, node] : entries) {
        const auto line = node->source().begin.line;
        const Key* k = findKey(key);
        // A [section] is a single entry here, so it gives one warning and its contents are not
        // looked at. Warnings already logged stand even if a later key gets the file refused.
        if (k == nullptr) {
            Log::warning("{0}:{1}: unknown setting '{2}' ignored", name, line, key);
            continue;
        }
        if (k->text != nullptr) {
            const auto* text = node->as_string();
            if (text == nullptr) {
                error = fmt::format("{0}:{1}: {2} must be a string", name, line, key);
                return false;
            }
            next.*(k->text) = text->get();
            continue;
        }
        if (k->size != nullptr) {
            const auto* text = node->as_string();
            // A value that is no string and a string that does not parse both end in the same
            // error.
            std::optional<WindowSize> size = text ? parseWindowSize(text->get()) : std::nullopt;
            if (!size) {
                error = fmt::format("{0}:{1}: {2} must be a string \"WIDTHxHEIGHT\", each side {3} to {4} pixels",
                                    name, line, key, kMinWindowSide, kMaxWindowSide);
                return false;
            }
            next.*(k->size) = *size;
            continue;
        }
        if (k->seconds != nullptr) {
            // Both `5` and `5.0` are fine for a duration; TOML's nan and inf are not.
            std::optional<double> raw;
            // At most one of the two casts succeeds. A bool or a string matches neither and leaves
            // raw empty.
            if (const auto* i = node->as_integer()) raw = static_cast<double>(i->get());
            if (const auto* f = node->as_floating_point()) raw = f->get();
            std::optional<float> value = raw ? checkSeconds(*raw) : std::nullopt;
            if (!value) {
                // The offending number is added only if there was one; for a wrong type the
                // message ends after the range.
                error = fmt::format("{0}:{1}: {2} must be a number of seconds from 0 to {3}{4}", name, line, key,
                                    kMaxSeconds, raw ? fmt::format(", not {}", *raw) : std::string());
                return false;
            }
            next.*(k->seconds) = *value;
            continue;
        }
        // Only scramble_key has none of the three pointers, so it alone gets this far.
        const auto* number = node->as_integer();
        if (number == nullptr) {
            error = fmt::format("{0}:{1}: {2} must be an integer 0..255", name, line, key);
            return false;
        }
        // The range is checked on the 64-bit value, before the cast: 4294967386 cut down to 32
        // bits would pass as 90.
        if (number->get() < 0 || number->get() > 255) {
            error = fmt::format("{0}:{1}: {2} must be an integer 0..255, not {3}", name, line, key,
                                number->get());
            return false;
        }
        next.scrambleKey_ = static_cast<int>(number->get());
    }
    *this = std::move(next);
    return true;
}

// Branches as loadText does, but the value arrives as text, so numbers go through parseSeconds and
// parseByte.
bool Settings::set(std::string_view key, std::string value) {
    const Key* k = findKey(key);
    if (k == nullptr) {
        Log::warning("unknown setting '{0}' ignored", key);
        return false;
    }
    // Texts are taken as they are, with no check of their form.
    if (k->text != nullptr) {
        this->*(k->text) = std::move(value);
        return true;
    }
    if (k->size != nullptr) {
        std::optional<WindowSize> size = parseWindowSize(value);
        if (!size) {
            Log::error("setting {0} must be WIDTHxHEIGHT, each side {1} to {2} pixels, not '{3}'", key, kMinWindowSide,
                       kMaxWindowSide, value);
            return false;
        }
        this->*(k->size) = *size;
        return true;
    }
    if (k->seconds != nullptr) {
        std::optional<float> seconds = parseSeconds(value);
        if (!seconds) {
            Log::error("setting {0} must be a number of seconds from 0 to {1}, not '{2}'", key, kMaxSeconds, value);
            return false;
        }
        this->*(k->seconds) = *seconds;
        return true;
    }
    std::optional<int> byte = parseByte(value);
    if (!byte) {
        Log::error("setting {0} must be an integer 0..255, not '{1}'", key, value);
        return false;
    }
    scrambleKey_ = *byte;
    return true;
}

std::string Settings::get(std::string_view key) const {
    const Key* k = findKey(key);
    if (k == nullptr) {
        // A known key may hold an empty text too, so the warning is what tells the two apart.
        Log::warning("unknown setting '{0}'", key);
        return {};
    }
    if (k->text != nullptr) return this->*(k->text);
    if (k->size != nullptr) return windowText(this->*(k->size));
    if (k->seconds != nullptr) return fmt::format("{}", this->*(k->seconds)); // shortest exact form
    return std::to_string(scrambleKey_);
}

const Settings& Settings::current() {
    // This is a reference to the engine's own object, not a copy, so it must not be kept longer
    // than that object lives.
    if (const Settings* s = Current<Settings>::get()) return *s;
    // Built once, on the first call that finds no current settings, and kept until the program
    // ends.
    static const Settings builtIn = Settings::defaults();
    return builtIn;
}

} // namespace vb
