#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Mask.hpp"
#include "engine/ui/PagedScrollView.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/SettingsPanel.hpp"
#include "game/pages/TutorVideoController.hpp"

namespace vb {

using namespace scenekit;

namespace {

constexpr glm::vec2 kBox{860.f, 1180.f};

// A switch row: its name at the left, the switch ("button", with the knob
// "Checkmark") at the right. The panel draws the track and the knob.
GameObject* switchRow(Scene& s, const char* name, GameObject* panel, float y, const char* english) {
    GameObject* row = element(s, name, panel, {700.f, 150.f}, {0.5f, 0.5f}, {0.f, y});
    Text* t = label(element(s, "label", row, {460.f, 150.f}, {0.f, 0.5f}), english, 56.f);
    t->alignment = Text::Alignment::MiddleLeft;
    // The switch is pivoted at its middle: the knob's x of +-35 is from there.
    GameObject* sw = element(s, "button", row, {150.f, 80.f}, {1.f, 0.5f}, {-85.f, 0.f});
    rectOf(sw)->pivot = {0.5f, 0.5f};
    Image* track = image(sw);
    track->setSprite(UiArt::kSwitchOn);
    sw->addComponent<Button>();
    GameObject* knob = element(s, "Checkmark", sw, {68.f, 68.f});
    GameObject* shade = element(s, "shadow", knob, {84.f, 84.f}, {0.5f, 0.5f}, {0.f, -3.f});
    Image* soft = image(shade, {0.f, 0.f, 0.f, 0.25f});
    soft->setSprite(UiArt::kSoftShadow);
    soft->type = Image::Type::Sliced;
    soft->raycastTarget = false;
    Image* face = image(fullScreen(s, "face", knob));
    face->setSprite(UiArt::kCircle);
    face->raycastTarget = false;
    return row;
}

} // namespace

GameObject* buildSettings(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "settings", canvas);
    ownLayer(root, kDialogLayer);
    // Around the panel: a tap there returns to the page without a click.
    GameObject* veil = fullScreen(s, "veil", root);
    image(veil, {0.08f, 0.06f, 0.12f, 0.55f});
    Button* back = veil->addComponent<Button>();
    GameObject* box = element(s, "box", root, kBox);
    shadowedFace(s, box, UiArt::kRoundedRect, kPanel)->raycastTarget = true; // taps on the panel stay on it
    Text* title =
        label(element(s, "title", box, {600.f, 120.f}, {0.5f, 1.f}, {0.f, -70.f}), "Settings", 72.f);
    title->bold = true;
    GameObject* close = roundButton(s, "close btn", box, 100.f, {1.f, 1.f}, {-36.f, -36.f}, "\u2715",
                                    {0.8f, 0.78f, 0.84f, 1.f});
    // The rows are the panel's own children (found by name), over the box,
    // 170 apart with a faint rule between neighbours.
    auto rule = [&](float y) {
        GameObject* r = element(s, "rule", root, {700.f, 3.f}, {0.5f, 0.5f}, {0.f, y});
        image(r, {0.2f, 0.18f, 0.25f, 0.1f})->raycastTarget = false;
    };
    switchRow(s, "sound", root, 270.f, "Sound");
    rule(185.f);
    switchRow(s, "vibrat", root, 100.f, "Vibration");
    rule(15.f);
    switchRow(s, "patterns", root, -70.f, "Patterns");
    rule(-155.f);
    switchRow(s, "contrast", root, -240.f, "High contrast");
    GameObject* contact = element(s, "contactus", root, {700.f, 150.f}, {0.5f, 0.5f}, {0.f, -435.f});
    button(s, "button", contact, {600.f, 140.f}, {0.5f, 0.5f}, {0.f, 0.f}, "Contact us");
    auto* panel = addWired<SettingsPanel>(root, false, [](SettingsPanel& p) {
        p.switch_on = std::string(UiArt::kSwitchOn);
        p.switch_off = std::string(UiArt::kSwitchOff);
    });
    back->onClick.add([panel] { panel->OnReturnClick(); }, panel);
    close->getComponent<Button>()->onClick.add([panel] { panel->oncloseClick(); }, panel);
    return root;
}

GameObject* buildTutorPager(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "tutor video", canvas);
    ownLayer(root, kDialogLayer);
    image(fullScreen(s, "veil", root), {0.08f, 0.06f, 0.12f, 0.7f});
    GameObject* box = element(s, "box", root, {900.f, 1200.f});
    shadowedFace(s, box, UiArt::kRoundedRect, kPanel)->raycastTarget = true;
    GameObject* view = element(s, "pages", box, {860.f, 1000.f}, {0.5f, 1.f}, {0.f, -20.f});
    GameObject* content = element(s, "content", view, {860.f, 1000.f}, {0.f, 1.f});
    image(view, {1.f, 1.f, 1.f, 0.f}); // the whole view takes the drag
    view->addComponent<Mask>();
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = rectOf(content);
    // One page per step of a first story: what the player learns, in turn.
    struct Page {
        const char* name;
        std::string_view icon;
        const char* line;
    };
    const Page pages[] = {{"page 1", UiArt::kBrush, "Pick a colour from the palette."},
                          {"page 2", UiArt::kStar, "Tap the tiles with its number."},
                          {"page 3", UiArt::kCoin, "Finish the model to earn coins."}};
    for (const Page& p : pages) {
        GameObject* page = element(s, p.name, content, {860.f, 1000.f});
        // The star is white: it takes the accent colour; the others carry their own.
        Image* icon = image(element(s, "icon", page, {360.f, 360.f}, {0.5f, 0.5f}, {0.f, 140.f}),
                            p.icon == UiArt::kStar ? kAccent : glm::vec4(1.f));
        icon->setSprite(p.icon);
        icon->raycastTarget = false;
        label(element(s, "text", page, {760.f, 200.f}, {0.5f, 0.5f}, {0.f, -200.f}), p.line, 56.f)
            ->raycastTarget = false;
    }
    view->addComponent<PagedScrollView>();
    GameObject* next = button(s, "next btn", box, {460.f, 130.f}, {0.5f, 0.f}, {0.f, 110.f}, "Next");
    auto* pager = addWired<TutorVideoController>(root, false, [](TutorVideoController&) {});
    next->getComponent<Button>()->onClick.add([pager] { pager->OnNextClick(); }, pager);
    return root;
}

} // namespace vb
