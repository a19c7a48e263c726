/*
 * Checks the translation service against small tables written into a test engine's asset root,
 * then checks the shipped tables in the source tree. The fixture obtains the service without
 * translating anything, so each test can set the desktop language first and the first lookup then
 * decides the table. Log captures count the errors and warnings a lookup causes. The last two
 * tests parse the shipped files directly, and the final one walks the game's scene for texts that
 * need an entry.
 */
#include "game/common/I18n.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Text.hpp"
#include "game/coloring/ColoringTestWorld.hpp"
#include "game/common/LocalizationController.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>

namespace vb {
namespace {

namespace fs = std::filesystem;

// The desktop speaks `lang` for one test (LANG; the other locale variables
// unset); the old values come back afterwards.
class DesktopLanguage {
public:
    // Clears all four variables before setting LANG, because the others take precedence over it in
    // the usual locale lookup and would hide the chosen language.
    explicit DesktopLanguage(const char* lang) {
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
            const char* old = std::getenv(name);
            // The value is copied into a string at once, since the pointer from getenv() may not
            // survive the changes to the environment that follow. An empty optional marks a
            // variable that was not set, as distinct from one set to an empty text.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("LANG", lang, 1);
    }
    // A variable that did not exist before is removed again rather than left behind empty.
    ~DesktopLanguage() {
        for (auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// An asset root with an English and a French table and a German one that is
// not JSON; the engine's service, which has not translated anything yet.
class I18nTest : public ::testing::Test {
protected:
    void SetUp() override {
        put("Locales/en.json", R"({"Hello": "Hello", "{0} of {1}": "{0} of {1}"})");
        put("Locales/fr.json",
            R"({"Hello": "Bonjour", "{0} of {1}": "{0} sur {1}", "Braces": "a {b} c", "Number": 3})");
        put("Locales/de.json", R"({"Hello": "Hallo",)");
    }
    // An output stream does not create directories, so they are made first. The temporary stream
    // closes at the end of its statement, which leaves the file complete for the lookup that
    // follows.
    void put(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    }

    // The order of these members matters: the engine must be running before its resource root can
    // be asked for and before Instance() can find the service.
    Engine e = Engine::forTests();
    const fs::path root = e.resources()->root();
    I18n& i18n = I18n::Instance();
};

TEST_F(I18nTest, TheFirstTranslationLoadsTheSystemLanguageOrEnglish) {
    struct Case {
        const char* lang;
        const char* locale; // the table it settles on
        const char* hello;
        std::size_t errors;
    };
    // A language without a file falls back silently, while the German file is there but cannot be
    // parsed, so it costs one error before English is used.
    const Case cases[] = {
        {"fr_FR.UTF-8", "fr", "Bonjour", 0},
        {"en_GB.UTF-8", "en", "Hello", 0},
        {"he_IL.UTF-8", "en", "Hello", 0}, // no Hebrew table ("iw")
        {"C", "en", "Hello", 0},           // undetermined ("rn")
        {"de_DE.UTF-8", "en", "Hello", 1}, // a broken table is reported and not used
    };
    for (const Case& c : cases) {
        DesktopLanguage desktop(c.lang);
        // The service outlives each pass of the loop. Without the reset the French table of the
        // first case would answer all the others.
        i18n.reset();
        EXPECT_FALSE(i18n.loaded());
        // Opened before the lookup because that is when the table is loaded and errors are logged.
        Log::Capture log;
        EXPECT_EQ(i18n.__("Hello"), c.hello) << c.lang;
        EXPECT_EQ(i18n._currentLocale, c.locale) << c.lang;
        EXPECT_EQ(log.count(LogLevel::Error), c.errors) << c.lang;
        EXPECT_EQ(log.count(LogLevel::Warning), 0u) << c.lang;
        EXPECT_EQ(log.contains(LogLevel::Error, "Locales/de"), c.errors > 0) << "the error names the table";
    }
}

TEST_F(I18nTest, TheTableIsLoadedOnceForTheRun) {
    {
        // The inner scope puts the old environment back before the second desktop language saves
        // and replaces it.
        DesktopLanguage desktop("fr_FR.UTF-8");
        EXPECT_EQ(i18n.__("Hello"), "Bonjour");
    }
    DesktopLanguage desktop("en_US.UTF-8");
    // With the French file gone, "Bonjour" can only come from the table in memory.
    fs::remove(root / "Locales/fr.json");
    EXPECT_EQ(i18n.__("Hello"), "Bonjour") << "neither the desktop nor the files are read again";
    i18n.reset();
    // After the reset the lookup reads the desktop again, now English, and loads the English
    // table.
    EXPECT_EQ(i18n.__("Hello"), "Hello");
}

TEST_F(I18nTest, EntriesAreFormattedAndMissingKeysComeBackWithAWarning) {
    DesktopLanguage desktop("fr_FR.UTF-8");
    struct Case {
        const char* key;
        std::vector<std::string> args;
        const char* text;
        bool missing;
    };
    const Case cases[] = {
        {"Hello", {}, "Bonjour", false},
        {"{0} of {1}", {"3", "10"}, "3 sur 10", false},
        {"Braces", {}, "a {b} c", false},           // no arguments: the text as it is
        {"Tap To Color", {}, "Tap To Color", true}, // not in the table: the key
        {"Number", {}, "Number", true},             // not a text
        {"Coins {0}", {"5"}, "Coins {0}", true},    // the key comes back unformatted
    };
    for (const Case& c : cases) {
        Log::Capture log;
        EXPECT_EQ(i18n.__(c.key, c.args), c.text) << c.key;
        // One warning for each missing key, and none for a key that is found, even in the first
        // case, where the capture also covers the loading of the table.
        EXPECT_EQ(log.count(LogLevel::Warning), c.missing ? 1u : 0u) << c.key;
        EXPECT_EQ(log.contains(LogLevel::Warning, std::string("Missing translation for:") + c.key),
                  c.missing);
    }
    // The flag silences only the warning; the key still comes back as the text.
    i18n._isLoggingMissing = false;
    Log::Capture quiet;
    EXPECT_EQ(i18n.__("Tap To Color"), "Tap To Color");
    // The capture can be wholly empty because the table was loaded by the cases above, so the line
    // load() logs about its table is not repeated here.
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(I18nTest, TheDriverCanTranslateAndInspect) {
    DesktopLanguage desktop("fr_FR.UTF-8");
    // The call is already registered, because the fixture's use of Instance() does that on first
    // use in the process.
    const Automation::Call* call = Automation::findCall("I18n.__");
    ASSERT_NE(call, nullptr);
    // The first element is the key and the rest fill the placeholders in order, so "1" and "2"
    // give "1 sur 2".
    EXPECT_EQ((*call)(nlohmann::json::array({"{0} of {1}", "1", "2"})), "1 sur 2");
    const Automation::Inspect* inspect = Automation::findInspect("I18n");
    ASSERT_NE(inspect, nullptr);
    // Taken after the call above, which loaded the French table. Before any lookup the state would
    // show the default locale and no texts.
    const nlohmann::json state = (*inspect)();
    EXPECT_EQ(state["_currentLocale"], "fr");
    EXPECT_EQ(state["_localePath"], "Locales/");
    // Counts all entries of the French table, including "Number", which is not a text and could
    // not be translated.
    EXPECT_EQ(state["texts"], 4);
}

// The shipped tables: every language has the English table's texts, each
// translated, with the same placeholders; the game's tutorial keys are there.
TEST(I18nLocales, EveryShippedTableTranslatesEveryText) {
    const fs::path dir = fs::path(VB_SOURCE_DIR) / "assets/Locales";
    auto read = [&](const char* code) {
        std::ifstream in(dir / (std::string(code) + ".json"));
        // Parsing without exceptions turns a missing or broken file into a value that is not an
        // object, so the assertions on the table fail with a message instead of the test throwing.
        return nlohmann::json::parse(in, nullptr, false);
    };
    const nlohmann::json en = read("en");
    ASSERT_TRUE(en.is_object());
    for (const char* key : {"Tap To Color", "Choose the right color"})
        EXPECT_TRUE(en.contains(key)) << key;
    const std::regex placeholder(R"(\{\d+\})");
    // A multiset ignores order but keeps repeats: a translation may swap {0} and {1}, but not drop
    // one or use it twice where the key has it once.
    auto placeholders = [&](const std::string& s) {
        std::multiset<std::string> out;
        for (std::sregex_iterator it(s.begin(), s.end(), placeholder), end; it != end; ++it)
            out.insert(it->str());
        return out;
    };
    for (const auto& [key, text] : en.items())
        EXPECT_EQ(text, key) << "the English table shows its keys";
    for (const char* code : {"fr", "es", "de"}) {
        const nlohmann::json table = read(code);
        ASSERT_TRUE(table.is_object()) << code;
        // Equal sizes, together with the check below that each English key is present, also rule
        // out extra keys in a translation.
        EXPECT_EQ(table.size(), en.size()) << code;
        int same = 0;
        for (const auto& [key, english] : en.items()) {
            ASSERT_TRUE(table.contains(key) && table[key].is_string()) << code << ": " << key;
            const std::string text = table[key];
            EXPECT_FALSE(text.empty()) << code << ": " << key;
            EXPECT_EQ(placeholders(text), placeholders(key)) << code << ": " << key;
            // Adds one for each text identical to its key. Up to three are accepted for a
            // language, so a table left largely in English fails.
            same += text == key;
        }
        EXPECT_LT(same, 4) << code << ": only words like \"OK\" stay as they are";
    }
}

// Every text of the scene that is translated when it shows is in the English
// table, so no player ever reads a key that fell through.
TEST(I18nLocales, EveryTranslatedTextOfTheSceneIsInTheTables) {
    std::ifstream in(fs::path(VB_SOURCE_DIR) / "assets/Locales/en.json");
    const nlohmann::json en = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(en.is_object());
    ColoringTestWorld w;
    int texts = 0;
    // Held in a std::function so that the lambda can call itself by name for the children.
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (o.getComponent<LocalizationController>())
            if (const Text* t = o.getComponent<Text>()) {
                ++texts;
                // The text set on the object serves as the key here, and the path in the message
                // tells which object carries one without an entry.
                EXPECT_TRUE(en.contains(t->text)) << o.path() << ": \"" << t->text << "\"";
            }
        for (const auto& child : o.children()) walk(*child);
    };
    for (const auto& root : w.rt->scene.roots()) walk(*root);
    // Guards against an empty pass: if the walk found no localised texts, the checks inside it
    // would never run and the test would prove nothing.
    EXPECT_GT(texts, 20) << "the dialogs, buttons and screens carry their texts";
}

} // namespace
} // namespace vb
