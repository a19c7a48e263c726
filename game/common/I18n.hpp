#pragma once
// I18n: the translation service. The first translation loads the table of the
// system language, "Locales/" + code (a JSON object from English text to
// translated text), falling back to "Locales/en"; the table is kept for the run.
//
//   std::string line = I18n::Instance().__("Tap To Color");        // "Touche pour colorier" in French
//   std::string n = I18n::Instance().__("{0} coins", {"30"});       // filled positionally
//
// A text without an entry comes back as it is, with the warning
// "Missing translation for:" + key (while _isLoggingMissing).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vb {

class I18n {
public:
    // The running engine's service (Engine::service), made on first use; the
    // first use in the process also registers the driver call ("I18n.__") and
    // the inspect target ("I18n").
    static I18n& Instance();

    // The loaded table; null until the first translation.
    nlohmann::json config;
    // The locales the game was translated for; informative only.
    std::vector<std::string> locales = {"en-US", "fr-FR", "es-ES"};
    std::string _currentLocale = "en";
    std::string _localePath = "Locales/";
    bool _isLoggingMissing = true;

    // The translation of key, formatted with args ({0}, {1}...) when there are
    // any; the key itself when the table has no text for it.
    std::string __(const std::string& key, const std::vector<std::string>& args = {});

    // Whether the table has been loaded (it is, after the first translation).
    bool loaded() const { return loaded_; }
    // Forgets the table, so the next translation loads it again from the
    // current system language (tests; a changed language).
    void reset();

    nlohmann::json inspect() const;

private:
    void load();
    // The table at _localePath + code, or nullopt (with an error for a file
    // that is there but is not a table of texts).
    std::optional<nlohmann::json> readTable(const std::string& code) const;

    bool loaded_ = false;
};

} // namespace vb
