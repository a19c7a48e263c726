#pragma once
// MyGridItemViewsHolder: the views of one cell of the topic page's grid, on
// the cell's root object. The grid hands each cell a record to show; the
// holder finds the cell's parts once (CollectViews) and fills them from the
// record: the thumbnail (downloaded into "model icon"), the progress
// percentage or the finished logo, and the card's colour.
//
//   auto* holder = cell->addComponent<MyGridItemViewsHolder>();
//   holder->CollectViews();                  // the paths below, under "Views"
//   holder->UpdateViews(record);             // the grid shows record in this cell
//   holder->OnBeforeDestroy();               // the grid takes the cell back
//
// Paths under the views object (the root's child "Views"): "progress/progress
// desp" (a text), "model icon" (a raw image with an ImageDownloader), "video
// flag", "finished logo", "state color" (an image), "loading state". The
// button is the one on the views object or the nearest one above it. Cards
// that can be removed (imported models) also have "remove" (a button) and
// "remove ask" with the buttons "yes" and "no": the question the first tap
// asks; cards without them are never removable.

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"

#include <string>

namespace vb {

class Button;
class GameObject;
class Image;
class ImageDownloader;
class Text;
struct MyGridItemModel;

class MyGridItemViewsHolder : public Component {
public:
    Ref<GameObject> views;
    Ref<Text> progressDesp;
    Ref<ImageDownloader> imageLoader;
    Ref<Button> button;
    Ref<GameObject> videoFlag;
    Ref<GameObject> finishedLogo;
    Ref<Image> stateColor;
    Ref<GameObject> loadingState;
    Ref<Button> removeButton, removeYes, removeNo;
    Ref<GameObject> removeAsk;
    // The grid position of the record shown; -1 while the cell is spare.
    int ItemIndex = -1;

    // The root's child "Views", or nullptr.
    static GameObject* findViews(GameObject* root);
    // Finds every part; false (with an error naming what is missing) when the
    // cell lacks one. Called once, when the cell is made.
    bool CollectViews();
    // Starts the thumbnail download for the record; the loading state goes
    // when the picture is there and stays when it fails.
    void LoadImage(MyGridItemModel& model);
    // Fills the cell from the record shown at grid position `position`.
    void UpdateViews(MyGridItemModel& model, int position);
    // The cell is taken back: the loading state shows again, the picture is
    // let go and the cell is hidden.
    void OnBeforeDestroy();

    // What an unfinished model's card says about `done` of `total` cells:
    // the percentage rounded up ("29%" for 57 of 200), or "" (hidden) for
    // none done.
    static std::string progressText(int done, int total);

    void inspect(nlohmann::json& out) const override;
    const char* typeName() const override { return "MyGridItemViewsHolder"; }
};

} // namespace vb
