#pragma once
// The building blocks the main scene is made of: UI elements of a fixed size
// or covering their parent, images, texts and buttons, and a component wired
// before it wakes. Only the scene builders use them.
//
//   GameObject* ok = button(s, "okBtn", panel, {500.f, 150.f}, {0.5f, 0.f}, {0.f, 80.f}, "OK");
//   auto* finish = addWired<Finish>(root, false, [&](Finish& f) { f.okBtn = ok->getComponent<Button>(); });

#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"

#include <glm/glm.hpp>

#include <initializer_list>

#include <string>
#include <string_view>

namespace vb {

class Image;
class RectTransform;
class ScrollRect;
class Text;

namespace scenekit {

inline constexpr glm::vec4 kInk{0.2f, 0.18f, 0.25f, 1.f};     // text on light panels
inline constexpr glm::vec4 kAccent{0.98f, 0.55f, 0.33f, 1.f}; // buttons that act
inline constexpr glm::vec4 kPanel{1.f, 0.98f, 0.95f, 1.f};    // dialogs and cards

// Layers drawn over the main canvas's tree, whatever their place in it
// (Canvas::overrideSorting): a dialog covers its page and the coin counter
// built after it; the reward video covers the dialog that offered it; the
// toasts and the page cover are over all of them, and the start-up's
// cover over everything.
inline constexpr int kDialogLayer = 10;
inline constexpr int kRewardVideoLayer = 20;
inline constexpr int kTipsLayer = 30;
inline constexpr int kTransitionLayer = 40;
inline constexpr int kStartupCoverLayer = 50;

// Makes the UI element a layer of its own at `order`.
void ownLayer(GameObject* obj, int order);

RectTransform* rectOf(GameObject* obj);

// A UI element of a fixed size, anchored and pivoted at `anchor` of its parent.
GameObject* element(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor = {0.5f, 0.5f},
                    glm::vec2 position = {0.f, 0.f});

// A UI element that covers its parent.
GameObject* fullScreen(Scene& s, const char* name, GameObject* parent);

Image* image(GameObject* obj, glm::vec4 color = {1.f, 1.f, 1.f, 1.f});

// A vertical scroll view filling its parent but for `top` and `bottom`
// units, with a content anchored to its top edge. Clear, but it catches
// presses, so a drag between two cards scrolls too.
ScrollRect* verticalScroll(Scene& s, GameObject* parent, float top, float bottom);

Text* text(GameObject* obj, std::string content, float size = 48.f, glm::vec4 color = kInk);

// A text the player reads, written in English and translated when it starts
// (LocalizationController). Numbers and other changing texts use text().
Text* label(GameObject* obj, std::string english, float size = 48.f, glm::vec4 color = kInk);

// A rounded, sliced panel image.
Image* panelImage(GameObject* obj, glm::vec4 color = kPanel);

// A rounded button in the accent colour with a Button, and a centred,
// translated white label when given.
GameObject* button(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                   glm::vec2 position, const char* english = nullptr);

// Gives a UI element a soft drop shadow and a face of `sprite` (sliced,
// tinted `color`) filling it, as its first two children; returns the face.
Image* shadowedFace(Scene& s, GameObject* obj, std::string_view sprite, glm::vec4 color);

// A round button with a soft shadow and a symbol (not translated) on it. The
// Button is on the element; its face is the child "face".
GameObject* roundButton(Scene& s, const char* name, GameObject* parent, float diameter, glm::vec2 anchor,
                        glm::vec2 position, const char* symbol, glm::vec4 color = kAccent);

// A picture that takes no touches: a sprite by name, tinted.
Image* decoration(GameObject* obj, std::string_view sprite, glm::vec4 color = {1.f, 1.f, 1.f, 1.f});

// A soft drop shadow of `size` under `parent`, `offset` from its middle.
Image* softShadow(Scene& s, GameObject* parent, glm::vec2 size, glm::vec2 offset, float alpha);

// Over the 3D model only buttons and scroll views take touches: every other
// graphic under `root` (labels, panels, bars, pictures) lets them through to
// the model, except under the objects in `modal` (dialogs, whose veil holds
// every touch while they are up).
void letTouchesThrough(GameObject* root, std::initializer_list<GameObject*> modal = {});

// Adds a component whose references must be in place when it wakes: it is
// added while its object is inactive, wired, and then woken by activating the
// object, which is hidden again when it does not start shown.
template <class C, class Wire> C* addWired(GameObject* obj, bool startShown, Wire&& wire) {
    obj->setActive(false);
    C* c = obj->addComponent<C>();
    wire(*c);
    obj->setActive(true);
    if (!startShown) obj->setActive(false);
    return c;
}

} // namespace scenekit
} // namespace vb
