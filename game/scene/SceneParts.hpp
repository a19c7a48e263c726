#pragma once
// The parts of the main scene that are built in files of their own: the play
// panel (the colouring scene's UI) and the finish screen (with the farewell
// roll). buildMainScene calls them in its order; nothing else does.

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

// The finish screen under the canvas, hidden, with its Finish wired: its own
// coin icon template ("finish/flyCoin") and the hidden farewell roll
// ("finish/farewell/roll"). The coin counter the coins fly to is built
// after it, by buildMainScene.
Finish* buildFinish(Scene& s, GameObject* canvas, GameObject* playPanel);

// The reward video's full-screen clip, over everything, shown while a video
// plays (RewardVideoScreen).
GameObject* buildRewardVideo(Scene& s, GameObject* canvas);

// The topic page's list, grid and templates under `page` (the page object
// itself, made in the canvas order by buildPages), with its TopicPageManager
// wired; the page starts hidden.
void buildTopicPage(Scene& s, GameObject* page, GameObject* bottomBtns);

} // namespace vb
