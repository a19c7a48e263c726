/*
 * Runs the controller inside a test engine whose only translation table is a small English file
 * written for each test. Labels are built with the text already in place, and a frame is then run
 * so that their start methods translate them. The tests cover visible labels, a label hidden at
 * first, and an object that has no Text.
 */
#include "game/common/LocalizationController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace vb {
namespace {

namespace fs = std::filesystem;

// Only an English table, so every desktop language ends up on it; the
// engine's translation service has not loaded it yet.
class LocalizationControllerTest : public ::testing::Test {
protected:
    // The engine is a member and so already exists here, which gives the folder to write to. The
    // table must be on disk before the first frame, when a starting controller asks for a
    // translation.
    void SetUp() override {
        const fs::path root = e.resources()->root();
        fs::create_directories(root / "Locales");
        std::ofstream(root / "Locales/en.json")
            << R"j({"Settings": "Settings (en)", "<color=#4B707A>Sound</color>": "<color=#4B707A>Sound (en)</color>"})j";
    }
    Text* label(const std::string& name, const std::string& content, bool active = true) {
        GameObject* o = rt.scene.createObject(name);
        // Set before the components are added, so a hidden label's controller is never on an
        // active object.
        o->setActive(active);
        Text* t = o->addComponent<Text>();
        t->text = content;
        o->addComponent<LocalizationController>();
        return t;
    }

    // Must stay declared before rt, which refers to a part of it; members are initialised in
    // declaration order.
    Engine e = Engine::forTests();
    Runtime& rt = e.runtime;
};

TEST_F(LocalizationControllerTest, TranslatesItsTextWhenItStarts) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // The last case has no entry in the table and shows that a missing key leaves the text as it
    // was.
    const Case cases[] = {
        {"Settings", "Settings (en)"},
        {"<color=#4B707A>Sound</color>",
         "<color=#4B707A>Sound (en)</color>"}, // rich text is a key like any other
        {"Untranslated", "Untranslated"},
    };
    std::vector<Text*> texts;
    for (const Case& c : cases)
        texts.push_back(label(c.text, c.text));
    EXPECT_EQ(texts[0]->text, "Settings") << "nothing happens before start";
    rt.runFrame();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i]->text, cases[i].shown);
    rt.runFrame();
    EXPECT_EQ(texts[0]->text, "Settings (en)") << "translated once";
    EXPECT_EQ(texts[0]->gameObject()->getComponent<LocalizationController>()->i18n, &I18n::Instance());
}

TEST_F(LocalizationControllerTest, AHiddenTextIsTranslatedWhenFirstShown) {
    Text* t = label("settings title", "Settings", false);
    rt.runFrame();
    EXPECT_EQ(t->text, "Settings");
    t->gameObject()->setActive(true);
    rt.runFrame();
    EXPECT_EQ(t->text, "Settings (en)");
}

TEST_F(LocalizationControllerTest, AnObjectWithoutTextWarnsAndStaysAsItIs) {
    GameObject* o = rt.scene.createObject("no text");
    o->addComponent<LocalizationController>();
    // Capturing begins before the frame because the warning is logged from start, not when the
    // component is added.
    Log::Capture log;
    rt.runFrame();
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "no text"));
    EXPECT_FALSE(I18n::Instance().loaded()) << "nothing to translate, nothing loaded";
}

} // namespace
} // namespace vb
