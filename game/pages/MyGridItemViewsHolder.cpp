/*
 * Fills one reusable grid cell from a MyGridItemModel and empties it again. CollectViews has to
 * run first, since the other steps work through the references it stores. UpdateViews then starts
 * the picture, sets the progress or the logo, rewires the buttons and shows the root, while
 * OnBeforeDestroy undoes the visible part so that the cell can wait for another record. The
 * picture arrives through callbacks on the ImageDownloader, which alone take the loading state
 * away.
 */
#include "game/pages/MyGridItemViewsHolder.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/Text.hpp"
#include "engine/render/Texture.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/net/ImageDownloader.hpp"
#include "game/pages/MyGridItemModel.hpp"

#include <nlohmann/json.hpp>

namespace vb {

namespace {

// Returns an empty Ref when the object or its component is missing. It only ever clears ok, so one
// flag can be passed through a row of lookups and stays false after the first miss.
template <class T> Ref<T> partAt(GameObject* views, const char* path, const char* what, bool& ok) {
    GameObject* o = views->find(path);
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c) {
        Log::error("the grid cell {0} has no {1} at \"{2}\"", views->path(), what, path);
        ok = false;
    }
    return Ref<T>(c);
}

Ref<GameObject> objectAt(GameObject* views, const char* path, bool& ok) {
    GameObject* o = views->find(path);
    if (!o) {
        Log::error("the grid cell {0} has nothing at \"{1}\"", views->path(), path);
        ok = false;
    }
    return Ref<GameObject>(o);
}

// The thumbnail's view: drawn only once it has a picture (a raw image without
// one is a plain rectangle).
RawImage* pictureOf(const Ref<ImageDownloader>& loader) {
    ImageDownloader* d = loader.get();
    return d ? d->gameObject()->getComponent<RawImage>() : nullptr;
}

} // namespace

GameObject* MyGridItemViewsHolder::findViews(GameObject* root) {
    return root ? root->find("Views") : nullptr;
}

// A missing part does not end the search: each one is logged, and the result is false if a
// required one was absent. Without "Views" there is nothing to search, so that case returns at
// once.
bool MyGridItemViewsHolder::CollectViews() {
    GameObject* v = findViews(gameObject());
    if (!v) {
        Log::error("the grid cell {0} has no child \"Views\"", gameObject()->path());
        return false;
    }
    views = Ref<GameObject>(v);
    bool ok = true;
    progressDesp = partAt<Text>(v, "progress/progress desp", "text", ok);
    imageLoader = partAt<ImageDownloader>(v, "model icon", "image downloader", ok);
    videoFlag = objectAt(v, "video flag", ok);
    finishedLogo = objectAt(v, "finished logo", ok);
    stateColor = partAt<Image>(v, "state color", "image", ok);
    loadingState = objectAt(v, "loading state", ok);
    // Optional: only the removable cards use them.
    auto optionalButton = [v](const char* path) {
        GameObject* o = v->find(path);
        return Ref<Button>(o ? o->getComponent<Button>() : nullptr);
    };
    removeButton = optionalButton("remove");
    removeYes = optionalButton("remove ask/yes");
    removeNo = optionalButton("remove ask/no");
    removeAsk = Ref<GameObject>(v->find("remove ask"));
    // Climbs from "Views" towards the scene's root and stops at the first button found, so a
    // button on "Views" wins over one on the cell's root.
    for (GameObject* o = v; o && !button; o = o->parent())
        if (Button* b = o->getComponent<Button>()) button = Ref<Button>(b);
    if (!button) {
        Log::error("the grid cell {0} has no button", v->path());
        ok = false;
    }
    return ok;
}

// The record is not const because GetUrl stores the address in it and may rename its picture. A
// record with a local picture file never reaches GetUrl.
void MyGridItemViewsHolder::LoadImage(MyGridItemModel& model) {
    ImageDownloader* loader = imageLoader.get();
    if (!loader) return;
    // A texture still held from before stays visible until the new picture replaces it; a view
    // without one is switched off.
    if (RawImage* view = pictureOf(imageLoader)) view->setEnabled(view->texture != nullptr);
    loader->isFinished = model.isFinished;
    // Set before the request below, so they are in place however soon it ends. The success
    // callback holds Refs instead of this and looks the view up again when it runs.
    loader->OnImageLoadSuccess = [state = loadingState, loader = imageLoader] {
        setShown(state, false);
        if (RawImage* view = pictureOf(loader)) view->setEnabled(true);
    };
    // A failed picture keeps the loading state; the download logged why.
    loader->OnImageLoadFailed = [] {};
    if (!model.picture.empty())
        loader->ShowFile(model.picture);
    else
        loader->ImageID(model.GetUrl());
}

// Adding total - 1 before the integer division rounds up: 57 of 200 gives (5700 + 199) / 200 = 29.
// The first check also keeps a zero total out of the division, and long long keeps done * 100 from
// overflowing an int.
std::string MyGridItemViewsHolder::progressText(int done, int total) {
    if (done <= 0 || total <= 0) return "";
    // Rounded up exactly: 57 of 200 is 29%, 1 of 1000 is 1%, 7 of 100 is 7%.
    const long long percent = (static_cast<long long>(done) * 100 + total - 1) / total;
    return std::to_string(percent) + "%";
}

// Cells are reused, so each part is set for both outcomes, not only switched on; otherwise a logo,
// colour or listener of the previous record would remain.
void MyGridItemViewsHolder::UpdateViews(MyGridItemModel& r, int position) {
    ItemIndex = position;
    LoadImage(r);
    setShown(videoFlag, false);
    Text* progress = progressDesp.get();
    if (progress) progress->gameObject()->setActive(!r.isFinished);
    setShown(finishedLogo, r.isFinished);
    if (Image* state = stateColor.get()) state->color = r.isFinished ? r.bgColor : glm::vec4(1.f);
    if (!r.isFinished && progress) {
        const int done = PixelBuilderModel::getFinishedCubesCount_topic(r.topicId, r.index);
        const int total = PixelBuilderModel::getCubesCount_topic(r.topicId, r.index);
        progress->text = progressText(done, total);
        // An untouched model shows no percentage, which overrides the activation above.
        if (done <= 0) progress->gameObject()->setActive(false);
    }
    if (Button* b = button.get()) {
        // Cleared even when the record has no onClick, or a tap would still run the previous
        // record's action.
        b->onClick.clear();
        if (r.onClick) b->onClick.add(r.onClick);
    }
    // The record's wish is not enough: the cell must also have the whole question with both
    // answers.
    const bool removable = r.removable && removeButton && removeAsk && removeYes && removeNo;
    if (Button* b = removeButton.get()) {
        b->gameObject()->setActive(removable);
        b->onClick.clear();
        if (removable) b->onClick.add([ask = removeAsk] { setShown(ask, true); });
    }
    // A question left open for the previous record must not carry over to this one.
    setShown(removeAsk, false);
    if (Button* no = removeNo.get()) {
        no->onClick.clear();
        no->onClick.add([ask = removeAsk] { setShown(ask, false); });
    }
    if (Button* yes = removeYes.get()) {
        yes->onClick.clear();
        if (removable && r.onRemove)
            yes->onClick.add([ask = removeAsk, remove = r.onRemove] {
                // The question is closed first, so nothing here touches the cell after remove has
                // run.
                setShown(ask, false);
                remove();
            });
    }
    if (GameObject* v = views.get())
        if (GameObject* root = v->parent()) root->setActive(true);
}

// The loading state has to come back here, because filling a cell never turns it on. The callbacks
// are dropped so that they cannot reveal a picture in a spare cell.
void MyGridItemViewsHolder::OnBeforeDestroy() {
    ItemIndex = -1;
    setShown(loadingState, true);
    if (ImageDownloader* loader = imageLoader.get()) {
        loader->OnBeforeRecycle();
        loader->OnImageLoadSuccess = nullptr;
        loader->OnImageLoadFailed = nullptr;
    }
    if (RawImage* view = pictureOf(imageLoader)) view->setEnabled(false);
    if (GameObject* v = views.get())
        if (GameObject* root = v->parent()) root->setActive(false);
}

void MyGridItemViewsHolder::inspect(nlohmann::json& out) const {
    out["ItemIndex"] = ItemIndex;
    out["finishedLogo"] = isShown(finishedLogo);
    out["loadingState"] = isShown(loadingState);
    out["removable"] = removeButton && removeButton->gameObject()->activeSelf();
    out["removeAsked"] = isShown(removeAsk);
    const Text* progress = progressDesp.get();
    out["progressShown"] = progress && progress->gameObject()->activeSelf();
    out["progressText"] = progress ? progress->text : std::string();
    const RawImage* view = pictureOf(imageLoader);
    // The braces make a two-number array, width then height; null means there is no texture.
    out["picture"] = view && view->texture ? nlohmann::json{view->texture->width(), view->texture->height()}
                                           : nlohmann::json(nullptr);
}

} // namespace vb
