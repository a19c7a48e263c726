// The movie dialog: over every page, a veil that holds the touches, and a
// box with the title, the frames as they are drawn, a progress bar, a line for the percentage and then the
// movie's path, a Cancel button while the movie is made and an OK button
// once it is over.

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/pages/MovieExportPanel.hpp"
#include "game/scene/SceneKit.hpp"
#include "game/scene/SceneParts.hpp"

namespace vb {

using namespace scenekit;

MovieExportPanel* buildMovieExport(Scene& s, GameObject* canvas) {
    GameObject* root = fullScreen(s, "movie export", canvas);
    ownLayer(root, kDialogLayer + 2);
    image(fullScreen(s, "veil", root), {0.08f, 0.05f, 0.12f, 0.55f});
    GameObject* box = element(s, "box", root, {900.f, 980.f});
    shadowedFace(s, box, UiArt::kRoundedRect, kPanel)->raycastTarget = true;
    Text* heading = label(element(s, "title", box, {820.f, 100.f}, {0.5f, 1.f}, {0.f, -60.f}),
                          MovieExportPanel::kMaking, 60.f);
    heading->bold = true;

    // The frames as they are drawn: the model rising, then turning.
    GameObject* frame = element(s, "preview", box, {340.f, 340.f}, {0.5f, 1.f}, {0.f, -180.f});
    RawImage* preview = frame->addComponent<RawImage>();
    preview->raycastTarget = false;
    frame->setActive(false);

    GameObject* track = element(s, "bar", box, {720.f, 44.f}, {0.5f, 1.f}, {0.f, -540.f});
    panelImage(track, {0.88f, 0.86f, 0.9f, 1.f});
    GameObject* fill = s.createObject<RectTransform>("fill", track);
    RectTransform* fillRect = rectOf(fill);
    fillRect->anchorMin = {0.f, 0.f};
    fillRect->anchorMax = {0.f, 1.f};
    fillRect->pivot = {0.f, 0.5f};
    fillRect->setSizeDelta({0.f, 0.f});
    panelImage(fill, kAccent);
    auto* bar = track->addComponent<Slider>();
    bar->interactable = false;
    bar->fillRect = fillRect;

    // The path can be long: the line wraps inside the box.
    Text* line = text(element(s, "line", box, {800.f, 160.f}, {0.5f, 1.f}, {0.f, -600.f}), "0%", 38.f,
                      {0.2f, 0.18f, 0.25f, 0.8f});
    line->alignment = Text::Alignment::UpperCenter;

    GameObject* cancel = button(s, "cancel btn", box, {420.f, 120.f}, {0.5f, 0.f}, {0.f, 50.f}, "Cancel");
    cancel->getComponent<Image>()->color = {0.55f, 0.55f, 0.62f, 1.f};
    GameObject* ok = button(s, "ok btn", box, {420.f, 120.f}, {0.5f, 0.f}, {0.f, 50.f}, "OK");
    ok->setActive(false);
    return addWired<MovieExportPanel>(root, false, [&](MovieExportPanel& p) {
        p.title = heading;
        p.bar = bar;
        p.line = line;
        p.preview = preview;
        p.cancelBtn = cancel->getComponent<Button>();
        p.okBtn = ok->getComponent<Button>();
    });
}

} // namespace vb
