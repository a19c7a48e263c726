#pragma once
// The parts of the main scene that are built in files of their own: the play
// panel (the colouring scene's UI) and the finish screen (with the farewell
// roll). buildMainScene calls them in its order; nothing else does.

#include "engine/core/Scene.hpp"

namespace vb {

class Finish;
class Image;
class Light;
class MovieExportPanel;
class StoreReviewDialog;
class StoryPageManager;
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

// The achievement page under `page` (made in the canvas order by
// buildPages): its tabs, a badge per group of the group table, the works
// list with its card template and loading line, and the detail panel, with
// its AchievementPageManager wired; the page starts hidden. After the topic
// page, whose manager it asks for the finished topic models.
void buildAchievementPage(Scene& s, GameObject* page, GameObject* bottomBtns);

// The story page's 3D objects, hidden until the page shows: the root
// "story" with the pivot "flageRotate", the page's light and the story
// effects. Built before the colouring rig, so that its light is the scene's
// main light while the page shows.
struct StoryStage {
    GameObject* root;
    GameObject* pivot;
    Light* light;
    GameObject* revealEff;
    GameObject* finishedEff;
    GameObject* finishedEff1;
};
StoryStage buildStoryStage(Scene& s);

// The story page under `page` (made in the canvas order by buildPages) with
// its StoryPageManager wired to the stage, and the rating dialog under the
// canvas.
struct StoryPageParts {
    StoryPageManager* page;
    StoryStage stage;
    Image* storyBg;
    Image* storyBgUp;
    StoreReviewDialog* review;
};
StoryPageParts buildStoryPage(Scene& s, GameObject* page, GameObject* canvas, GameObject* homePage,
                              GameObject* bottomBtns, const StoryStage& stage);

// The story's overlay over the pages: the tap hints' ClickShowManager with
// its template, the story effects and the white cover of a finish.
void buildClickShow(Scene& s, GameObject* canvas, const StoryPageParts& parts);

// The rating dialog (hidden), a layer over the pages.
StoreReviewDialog* buildRatingDialog(Scene& s, GameObject* canvas);

// The movie dialog (hidden), a layer over the pages and their dialogs, with
// its MovieExportPanel wired.
MovieExportPanel* buildMovieExport(Scene& s, GameObject* canvas);

// The home page under `home` (hidden): its group menus and card templates,
// and its tip panel, a dialog layer under `canvas`.
void buildHomePage(Scene& s, GameObject* home, GameObject* canvas, GameObject* bottomBtns);

// The settings panel under the canvas, a dialog of its own, hidden, with its
// SettingsPanel wired: the rows "sound", "vibrat" and "contactus" (each with
// its "button"), the close button and the veil that returns.
GameObject* buildSettings(Scene& s, GameObject* canvas);

// The three-page tutorial pager under the canvas, hidden, with its
// TutorVideoController and the paging view "box/pages".
GameObject* buildTutorPager(Scene& s, GameObject* canvas);

} // namespace vb
