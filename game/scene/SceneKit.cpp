#include "game/scene/SceneKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

namespace vb::scenekit {

RectTransform* rectOf(GameObject* obj) {
    return dynamic_cast<RectTransform*>(obj->transform());
}

// A UI element of a fixed size, anchored and pivoted at `anchor` of its parent.
GameObject* element(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                    glm::vec2 position) {
    GameObject* obj = s.createObject<RectTransform>(name, parent);
    RectTransform* rt = rectOf(obj);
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
    rt->setSizeDelta({0.f, 0.f});
    return obj;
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

GameObject* button(Scene& s, const char* name, GameObject* parent, glm::vec2 size, glm::vec2 anchor,
                   glm::vec2 position, const char* label) {
    GameObject* obj = element(s, name, parent, size, anchor, position);
    image(obj);
    obj->addComponent<Button>();
    if (label) text(fullScreen(s, "text", obj), label, 44.f);
    return obj;
}

} // namespace vb::scenekit
