/*
 * Makes the UI pieces the scene builders share. element() and fullScreen() create the objects and
 * set their rectangles, image() and text() put graphics on them, and the buttons, shadows and
 * scroll view are composed from those four. Sibling order is drawing order, so the helpers add a
 * shadow before its face and a face before its text. letTouchesThrough() works on a finished tree,
 * as it changes only the graphics it finds at that moment.
 */
#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiArt.hpp"
#include "game/common/LocalizationController.hpp"

namespace vb::scenekit {

void ownLayer(GameObject* obj, int order) {
    auto* layer = obj->addComponent<Canvas>();
    layer->overrideSorting = true;
    layer->sortingOrder = order;
}

RectTransform* rectOf(GameObject* obj) {
    // Null when the object's transform is not a RectTransform. The helpers that use the result
    // unchecked have just created the object with one.
    return dynamic_cast<RectTransform*>(obj->transform());
}

// A UI element of a fixed size, anchored and pivoted at `anchor` of its parent.
GameObject* element(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                    glm::vec2 position) {
    GameObject* obj = s.createObject<RectTransform>(name, parent);
    RectTransform* rt = rectOf(obj);
    // Sharing one value makes `position` the gap between matching points: anchor {1, 1} with
    // position {-40, -60} puts the element's top right corner 40 left of and 60 below its
    // parent's.
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return obj;
}

// A UI element that covers its parent.
GameObject* fullScreen(Scene& s, const char* name, GameObject* parent) {
    GameObject* obj = s.createObject<RectTransform>(name, parent);
    RectTransform* rt = rectOf(obj);
    rt->anchorMin = {0.f, 0.f};
    rt->anchorMax = {1.f, 1.f};
    // With the anchors at opposite corners the size delta is added to the parent's size, so zero
    // means exactly as large, also after the parent is resized.
    rt->setSizeDelta({0.f, 0.f});
    return obj;
}

// A vertical scroll view filling its parent but for `top` and `bottom`
// units, with a content anchored to its top edge.
ScrollRect* verticalScroll(Scene& s, GameObject* parent, float top, float bottom) {
    GameObject* view = fullScreen(s, "scroll", parent);
    RectTransform* rt = rectOf(view);
    // For top 200 and bottom 100 the view is 300 shorter than its parent and its middle moves down
    // by 50, which leaves exactly those two gaps.
    rt->setSizeDelta({0.f, -(top + bottom)});
    rt->setAnchoredPosition({0.f, (bottom - top) / 2.f});
    GameObject* content = s.createObject<RectTransform>("content", view);
    RectTransform* c = rectOf(content);
    // Stretched across the view's width and pivoted at its top, so content given a height grows
    // downwards. The height starts at 0 and is left for others to set.
    c->anchorMin = {0.f, 1.f};
    c->anchorMax = {1.f, 1.f};
    c->pivot = {0.5f, 1.f};
    c->setSizeDelta({0.f, 0.f});
    // Clear, but it catches presses: a drag between two cards scrolls too.
    image(view, {1.f, 1.f, 1.f, 0.f});
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = c;
    scroll->horizontal = false;
    return scroll;
}

Image* image(GameObject* obj, glm::vec4 color) {
    Image* img = obj->addComponent<Image>();
    img->color = color;
    return img;
}

Text* text(GameObject* obj, std::string content, float size, glm::vec4 color) {
    Text* t = obj->addComponent<Text>();
    t->text = std::move(content);
    t->fontSize = size;
    t->color = color;
    return t;
}

Text* label(GameObject* obj, std::string english, float size, glm::vec4 color) {
    Text* t = text(obj, std::move(english), size, color);
    obj->addComponent<LocalizationController>();
    return t;
}

Image* panelImage(GameObject* obj, glm::vec4 color) {
    Image* img = image(obj, color);
    img->setSprite(UiArt::kRoundedRect);
    img->type = Image::Type::Sliced;
    return img;
}

GameObject* button(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                   glm::vec2 position, const char* english) {
    GameObject* obj = element(s, name, parent, size, anchor, position);
    panelImage(obj, kAccent);
    obj->addComponent<Button>();
    // Without a text the button gets no "text" child at all, so code that looks for one must allow
    // for that.
    if (english) {
        Text* t = label(fullScreen(s, "text", obj), english, 52.f, {1.f, 1.f, 1.f, 1.f});
        t->bold = true;
    }
    return obj;
}

Image* shadowedFace(Scene& s, GameObject* obj, std::string_view sprite, glm::vec4 color) {
    const RectTransform* rt = rectOf(obj);
    // The size delta is the real size only for an element of fixed size; on a stretched one it is
    // the difference from the parent, and the shadow would come out too small.
    const glm::vec2 size = rt ? rt->sizeDelta() : glm::vec2(100.f);
    // The shadow first: children are drawn in order, so the face covers it.
    GameObject* shadow = element(s, "shadow", obj, size + glm::vec2(36.f), {0.5f, 0.5f}, {0.f, -8.f});
    Image* shade = image(shadow, {0.f, 0.f, 0.f, 0.3f});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    // The shadow reaches beyond the element, so it must not widen the area that takes touches.
    shade->raycastTarget = false;
    Image* face = image(fullScreen(s, "face", obj), color);
    face->setSprite(sprite);
    // A circle stays a circle at any size; other shapes keep their corners.
    face->type = sprite == UiArt::kCircle ? Image::Type::Simple : Image::Type::Sliced;
    // A circle gets a tighter, fainter shadow: for a diameter of 100 it is 110 across, where
    // another shape of that size has 136.
    if (sprite == UiArt::kCircle) {
        shade->setSprite(UiArt::kCircle);
        shade->type = Image::Type::Simple;
        shade->color = {0.f, 0.f, 0.f, 0.18f};
        rectOf(shadow)->setSizeDelta(size + glm::vec2(10.f));
    }
    return face;
}

namespace {

// Walks the tree depth first. Reaching a modal object, a button or a scroll view ends that branch,
// so its own graphics and everything below it keep their touch settings.
void passThrough(GameObject* obj, std::initializer_list<GameObject*> modal) {
    for (GameObject* m : modal)
        if (obj == m) return;
    // A button or a scroll view takes the touches on all of it.
    if (obj->getComponent<Button>() || obj->getComponent<ScrollRect>()) return;
    for (Graphic* g : obj->getComponents<Graphic>()) g->raycastTarget = false;
    for (const auto& child : obj->children()) passThrough(child.get(), modal);
}

} // namespace

void letTouchesThrough(GameObject* root, std::initializer_list<GameObject*> modal) {
    passThrough(root, modal);
}

GameObject* roundButton(Scene& s, const char* name, GameObject* parent, float diameter, glm::vec2 anchor,
                        glm::vec2 position, const char* symbol, glm::vec4 color) {
    GameObject* obj = element(s, name, parent, {diameter, diameter}, anchor, position);
    shadowedFace(s, obj, UiArt::kCircle, color);
    obj->addComponent<Button>();
    if (symbol) {
        // Added after the shadow and the face, so the symbol is drawn over both. Its font size
        // follows the button: 50 for a diameter of 100.
        Text* t = text(fullScreen(s, "text", obj), symbol, diameter * 0.5f, {1.f, 1.f, 1.f, 1.f});
        t->bold = true;
    }
    return obj;
}

Image* decoration(GameObject* obj, std::string_view sprite, glm::vec4 color) {
    Image* img = image(obj, color);
    img->setSprite(sprite);
    img->raycastTarget = false;
    return img;
}

Image* softShadow(Scene& s, GameObject* parent, glm::vec2 size, glm::vec2 offset, float alpha) {
    // Becomes the parent's last child so far, so call this before adding whatever the shadow
    // should lie beneath.
    GameObject* shadow = element(s, "shadow", parent, size, {0.5f, 0.5f}, offset);
    Image* shade = image(shadow, {0.2f, 0.12f, 0.1f, alpha});
    shade->setSprite(UiArt::kSoftShadow);
    shade->type = Image::Type::Sliced;
    shade->raycastTarget = false;
    return shade;
}

} // namespace vb::scenekit
