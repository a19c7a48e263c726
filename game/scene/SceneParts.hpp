#pragma once
// The parts of the main scene that are built in files of their own: the play
// panel (the colouring scene's UI) and the finish screen. buildMainScene calls
// them in its order; nothing else does.

#include "engine/core/Scene.hpp"

namespace vb {

class Finish;
class PlayPanel;
class ScrollRect;
class Slider;
class Text;

struct PlayUi {
    PlayPanel* panel;
    Slider* progress;
    Text* progressText;
    ScrollRect* pins;
    GameObject* bombPropBtn;
    GameObject* flyCoin;
    GameObject* positionDesp;
    GameObject* rotationDesp;
};

// The play panel under the canvas, hidden, with its PlayPanel wired.
PlayUi buildPlayPanel(Scene& s, GameObject* canvas);

// The finish screen under the canvas, hidden, with its Finish wired.
Finish* buildFinish(Scene& s, GameObject* canvas, GameObject* playPanel, GameObject* flyCoin);

} // namespace vb
