#pragma once
// ColoringLight: the light and lens the colouring scene shows a model with,
// shared by the scene and by the pictures taken of models outside it
// (ModelPortrait), so an imported model's card looks like a shipped one's.
//
// The top of an open cube shows its palette colour exactly (ambient + the
// light's share = 1), its sides a little darker (the ambient, plus some of the
// light on the sides turned toward it), and the occlusion darkens corners on
// top of that. The light hangs on the model's tilt, so it keeps its angle to
// the model's top however the player tilts it, and it comes from the viewer's
// upper left: turning the model moves its sides into and out of the light.
//
//   ColoringLight::add(scene, tilt);   // a child "light" of tilt; sets the ambient

namespace vb {

class GameObject;
class Scene;

class ColoringLight {
public:
    static constexpr float kAmbient = 0.72f;
    static constexpr float kFromVertical = 35.f; // degrees between the light and the model's up
    static constexpr float kTurn = 30.f;         // its heading, degrees about the vertical
    // The colouring camera's vertical field of view, degrees: the models'
    // camera distances (50 to 250, 180 by default) are meant for a narrow lens.
    static constexpr float kFieldOfView = 16.f;

    // The light's intensity: what the flat ambient leaves for a cube's top.
    static float intensity();

    static GameObject* add(Scene& scene, GameObject* tilt);
};

} // namespace vb
