/*
 * Looks up texts in one JSON table that is read on demand. __() calls load() while loaded_ is
 * false, load() chooses the locale and has readTable() fetch and check the file, and reset()
 * clears the flag so that the next lookup goes through it all again. Failures are logged and end
 * in an empty table, so callers get their key back.
 */
#include "game/common/I18n.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/runtime/Engine.hpp"
#include "game/common/LanguageHelper.hpp"

namespace vb {

namespace {
constexpr const char* kFallbackLocale = "en";
}

I18n& I18n::Instance() {
    static const bool registered = [] {
        // The hooks call Instance() when they run, not while registering, so they reach the
        // service of the engine running at that moment.
        Automation::addCall("I18n.__", [](const nlohmann::json& args) {
            std::vector<std::string> rest;
            for (std::size_t i = 1; i < args.size(); ++i)
                rest.push_back(args.at(i).get<std::string>());
            return nlohmann::json(Instance().__(args.at(0).get<std::string>(), rest));
        });
        Automation::addInspect("I18n", [] { return Instance().inspect(); });
        return true;
    }();
    (void)registered;
    return Engine::current().service<I18n>();
}

std::optional<nlohmann::json> I18n::readTable(const std::string& code) const {
    const Resources* res = Resources::current();
    if (!res) return std::nullopt;
    const std::string name = _localePath + code;
    // A missing file is not reported here, because load() may still settle on the fallback and
    // logs an error itself if that is missing too.
    const std::optional<std::string> text = res->text(name);
    if (!text) return std::nullopt;
    std::string why;
    std::optional<nlohmann::json> table = JsonInput::parse(*text, why);
    if (!table || !table->is_object()) {
        Log::error("translation table '{0}' is not a JSON object of texts; it is not used", name);
        return std::nullopt;
    }
    return table;
}

void I18n::load() {
    // Set before anything can fail, so a failed load is not repeated, with its errors, for every
    // text.
    loaded_ = true;
    if (!Resources::current()) {
        Log::error("no asset root: texts are shown untranslated");
        config = nlohmann::json::object();
        return;
    }
    _currentLocale = LanguageHelper::GetLocaleCodeSystemLanguage();
    std::optional<nlohmann::json> table = readTable(_currentLocale);
    // When the system language is already the fallback, a second read would only fail and report
    // again.
    if (!table && _currentLocale != kFallbackLocale) {
        _currentLocale = kFallbackLocale;
        table = readTable(_currentLocale);
    }
    if (!table) {
        Log::error("translation table '{0}' is missing: texts are shown untranslated",
                   _localePath + _currentLocale);
        table = nlohmann::json::object();
    }
    config = std::move(*table);
    Log::info("translations: {0}, {1} texts", _currentLocale, config.size());
}

std::string I18n::__(const std::string& key, const std::vector<std::string>& args) {
    if (!loaded_) load();
    const auto it = config.find(key);
    // An entry that is not a string, such as a number, counts as missing.
    if (it == config.end() || !it->is_string()) {
        if (_isLoggingMissing) Log::warning("Missing translation for:{0}", key);
        return key;
    }
    const std::string& text = it->get_ref<const std::string&>();
    // Without arguments the formatter is skipped, so a text with literal braces comes through
    // unchanged.
    return args.empty() ? text : Log::formatRuntime(text, args);
}

void I18n::reset() {
    config = nullptr;
    _currentLocale = kFallbackLocale;
    loaded_ = false;
}

nlohmann::json I18n::inspect() const {
    return {{"_currentLocale", _currentLocale},
            {"_localePath", _localePath},
            {"_isLoggingMissing", _isLoggingMissing},
            {"locales", locales},
            {"loaded", loaded_},
            {"texts", config.is_object() ? config.size() : 0}};
}

} // namespace vb
