#include "engine/platform/Settings.hpp"

#include "engine/core/Log.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace vb {

namespace fs = std::filesystem;

// One settable key. Text keys point at their field; scramble_key, the only
// number, has no field pointer and is handled on its own.
struct Settings::Key {
    std::string_view name;
    std::string Settings::*text;
};

namespace {

constexpr std::string_view kScrambleKey = "scramble_key";

constexpr std::array<std::string_view, 9> kKeyNames = {
    "content_host",      "event_log_host", "probe_url",          "app_id",     "support_mail",
    "store_url_android", "store_url_ios",  "analytics_endpoint", kScrambleKey,
};

// Decimal or 0x-hex text of a byte value; nullopt for anything else.
std::optional<int> parseByte(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < 0 || value > 255) return std::nullopt;
    return value;
}

} // namespace

const Settings::Key* Settings::findKey(std::string_view name) {
    static const std::array<Key, 9> table = {{
        {kKeyNames[0], &Settings::contentHost_},
        {kKeyNames[1], &Settings::eventLogHost_},
        {kKeyNames[2], &Settings::probeUrl_},
        {kKeyNames[3], &Settings::appId_},
        {kKeyNames[4], &Settings::supportMail_},
        {kKeyNames[5], &Settings::storeUrlAndroid_},
        {kKeyNames[6], &Settings::storeUrlIos_},
        {kKeyNames[7], &Settings::analyticsEndpoint_},
        {kKeyNames[8], nullptr},
    }};
    auto it = std::find_if(table.begin(), table.end(), [&](const Key& k) { return k.name == name; });
    return it == table.end() ? nullptr : &*it;
}

std::span<const std::string_view> Settings::keys() {
    return kKeyNames;
}

Settings Settings::defaults() {
    Settings s;
    s.contentHost_ = "";
    s.eventLogHost_ = "https://eventlog.voxbloom.invalid";
    s.probeUrl_ = "https://probe.voxbloom.invalid/generate_204";
    s.appId_ = "voxbloom-desktop";
    s.supportMail_ = "support@voxbloom.invalid";
    s.storeUrlAndroid_ = "https://store.voxbloom.invalid/android/voxbloom";
    s.storeUrlIos_ = "https://store.voxbloom.invalid/ios/voxbloom";
    s.analyticsEndpoint_ = "";
    s.scrambleKey_ = kDefaultScrambleKey;
    return s;
}

bool Settings::loadFile(const fs::path& file, std::string& error) {
    const std::string name = file.string();
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return true; // no file: the defaults stand
    if (ec) {
        error = fmt::format("{0}: cannot read: {1}", name, ec.message());
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = fmt::format("{0}: cannot read: not a file", name);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("{0}: cannot open", name);
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    toml::table table;
#if TOML_EXCEPTIONS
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
        const auto* number = node->as_integer();
        if (number == nullptr) {
            error = fmt::format("{0}:{1}: {2} must be an integer 0..255", name, line, key);
            return false;
        }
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

bool Settings::set(std::string_view key, std::string value) {
    const Key* k = findKey(key);
    if (k == nullptr) {
        Log::warning("unknown setting '{0}' ignored", key);
        return false;
    }
    if (k->text != nullptr) {
        this->*(k->text) = std::move(value);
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
        Log::warning("unknown setting '{0}'", key);
        return {};
    }
    if (k->text != nullptr) return this->*(k->text);
    return std::to_string(scrambleKey_);
}

namespace {
Settings& currentSettings() {
    static Settings s = Settings::defaults();
    return s;
}
} // namespace

const Settings& Settings::current() {
    return currentSettings();
}
void Settings::setCurrent(Settings settings) {
    currentSettings() = std::move(settings);
}

} // namespace vb
