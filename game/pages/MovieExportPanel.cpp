/*
 * Drives one turntable movie at a time from a dialog. Both exports look up a model and hand it to
 * a common start, which either creates the movie and sets the dialog to its making state or
 * refuses with a reason. Each update then steps the movie, copies its newest frame and progress to
 * the dialog, and shows the outcome once when the movie stops running. The finished movie object
 * is kept until the next start or refusal, because progress answers are read from it. The same
 * actions are registered as automation calls.
 */
#include "game/pages/MovieExportPanel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "game/common/I18n.hpp"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace vb {

using json = nlohmann::json;

void MovieExportPanel::awake() {
    // A panel that does not become the instance wires no buttons and registers no calls, so the
    // names below belong to one panel.
    if (!claimInstance(this)) return;
    if (Button* b = cancelBtn.get()) b->onClick.add([this] { cancel(); }, this);
    if (Button* b = okBtn.get()) b->onClick.add([this] { close(); }, this);
    // The calls capture nothing and go through Instance, so each one must check that a panel still
    // exists before using it.
    Automation::addCall("MovieExportPanel.export", [](const json& args) {
        if (!Instance) throw std::runtime_error("there is no movie panel");
        // Missing arguments are an invalid_argument, while an export that is refused is a
        // runtime_error carrying lastError().
        if (!args.is_array() || args.empty())
            throw std::invalid_argument("give a mode id, or a topic id and an index");
        // The type of the first argument picks the kind of export: ["Boats", 0] is a topic's
        // model, [0] is a story mode.
        const bool started =
            args.at(0).is_string()
                ? Instance->exportTopicModel(args.at(0).get<std::string>(), Automation::intArg(args, 1))
                : Instance->exportStoryMode(Automation::intArg(args, 0));
        if (!started) throw std::runtime_error(Instance->lastError());
        return Instance->progressState();
    });
    Automation::addCall("MovieExportPanel.progress", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no movie panel");
        return Instance->progressState();
    });
    Automation::addCall("MovieExportPanel.cancel", [](const json&) {
        if (!Instance) throw std::runtime_error("there is no movie panel");
        // Cancelling with nothing running is an error for a driver, whereas cancel() itself just
        // returns.
        if (!Instance->making()) throw std::runtime_error("no movie is being made");
        Instance->cancel();
        return Instance->progressState();
    });
    Automation::addCall("MovieExportPanel.ok", [](const json&) {
        if (!Instance || !Instance->shown()) throw std::runtime_error("the movie panel is not shown");
        if (Instance->making()) throw std::runtime_error("the movie is still being made");
        Instance->close();
        return json();
    });
    Automation::addInspect("MovieExportPanel", [] {
        if (!Instance) return json(nullptr);
        json s = Instance->progressState();
        s["shown"] = Instance->shown();
        // A part that is not wired is reported as null here, and as not shown in the flags below.
        s["title"] = Instance->title ? json(Instance->title->text) : json(nullptr);
        s["line"] = Instance->line ? json(Instance->line->text) : json(nullptr);
        s["cancelShown"] = Instance->cancelBtn && Instance->cancelBtn->gameObject()->activeSelf();
        s["okShown"] = Instance->okBtn && Instance->okBtn->gameObject()->activeSelf();
        s["previewShown"] = Instance->preview && Instance->preview->gameObject()->activeSelf();
        return s;
    });
}

void MovieExportPanel::onDestroy() {
    movie_.reset(); // a movie cut short leaves nothing behind
    // A second panel that never claimed the instance must not remove the calls of the one that
    // did.
    if (Instance.get() != this) return;
    for (const char* call : {"MovieExportPanel.export", "MovieExportPanel.progress",
                             "MovieExportPanel.cancel", "MovieExportPanel.ok"})
        Automation::removeCall(call);
    Automation::removeInspect("MovieExportPanel");
}

bool MovieExportPanel::exportStoryMode(int modeId) {
    // Checked before the lookup and without refuse(), which would drop the running movie and
    // replace its dialog. Only lastError() changes.
    if (making()) {
        error_ = "a movie is being made already";
        return false;
    }
    std::string error;
    std::optional<TurntableMovie::Model> model = TurntableMovie::storyMode(modeId, error);
    return start(std::move(model), error);
}

bool MovieExportPanel::exportTopicModel(const std::string& topicId, int index) {
    if (making()) {
        error_ = "a movie is being made already";
        return false;
    }
    std::string error;
    std::optional<TurntableMovie::Model> model = TurntableMovie::topicModel(topicId, index, error);
    return start(std::move(model), error);
}

// Common end of both exports. The checks run in order: model, renderer, then the movie's own
// setup. A missing model is therefore reported even in a run without a window. Returns true only
// with a running dialog on screen.
bool MovieExportPanel::start(std::optional<TurntableMovie::Model> model, const std::string& error) {
    if (!model) {
        refuse(error);
        return false;
    }
    // The panel's own renderer wins over the current one. It is looked up again at each update
    // rather than kept.
    if (!(renderer ? renderer : Renderer::current())) {
        refuse("movies are drawn in the game's window, and this run has none");
        return false;
    }
    movie_ = std::make_unique<TurntableMovie>(std::move(*model), TurntableMovie::Options{.folder = folder});
    if (movie_->state() == TurntableMovie::State::Failed) {
        refuse(movie_->error());
        return false;
    }
    // From here the export has started, so the reason and outcome flag of an earlier one are
    // cleared. Without the flag's reset, update() would never show how this movie ended.
    error_.clear();
    outcomeShown_ = false;
    if (Text* t = title.get()) t->text = I18n::Instance().__(kMaking);
    if (Text* t = line.get()) t->text = "0%";
    if (Slider* s = bar.get()) {
        s->gameObject()->setActive(true);
        s->setValue(0.f);
    }
    if (Button* b = cancelBtn.get()) b->gameObject()->setActive(true);
    if (Button* b = okBtn.get()) b->gameObject()->setActive(false);
    if (RawImage* v = preview.get()) {
        // Drops the last movie's picture. The view stays hidden until showPreview() has a frame of
        // the new one.
        v->texture.reset();
        v->gameObject()->setActive(false);
    }
    // Matches no frame count. If the last movie was cancelled at frame 3, keeping 3 would make the
    // new movie's preview skip its own frame 3.
    previewFrame_ = -1;
    gameObject()->setActive(true);
    Log::info("making a movie of {} into {}", movie_->model().name, movie_->file().string());
    return true;
}

// The dialog with the reason and OK, for an export that could not start.
void MovieExportPanel::refuse(const std::string& error) {
    error_ = error;
    Log::error("no movie: {}", error);
    movie_.reset();
    if (Text* t = title.get()) t->text = I18n::Instance().__(kFailed);
    if (Text* t = line.get()) t->text = error;
    if (Slider* s = bar.get()) s->gameObject()->setActive(false);
    if (Button* b = cancelBtn.get()) b->gameObject()->setActive(false);
    if (Button* b = okBtn.get()) b->gameObject()->setActive(true);
    if (RawImage* v = preview.get()) v->gameObject()->setActive(false);
    outcomeShown_ = true;
    gameObject()->setActive(true);
}

void MovieExportPanel::update() {
    if (!movie_) return;
    if (movie_->state() == TurntableMovie::State::Running) {
        // With no renderer at this moment the movie is not stepped and stays running until a later
        // update finds one.
        if (Renderer* r = renderer ? renderer : Renderer::current()) movie_->step(*r);
        showPreview();
        if (Slider* s = bar.get()) s->setValue(movie_->progress());
        // Rounded down, so 0.999 reads 99% and 100% needs a full progress.
        if (Text* t = line.get())
            t->text = fmt::format("{}%", static_cast<int>(std::floor(movie_->progress() * 100.f)));
    }
    // The state is read again because the step above may have ended the movie. The outcome then
    // replaces the percentage in the same update, and the flag keeps it from being shown again.
    if (movie_->state() != TurntableMovie::State::Running && !outcomeShown_) showOutcome();
}

void MovieExportPanel::showOutcome() {
    outcomeShown_ = true;
    const TurntableMovie::State s = movie_->state();
    // A cancelled movie has no message: the dialog just closes, and its parts are set anew by the
    // next start or refusal.
    if (s == TurntableMovie::State::Cancelled) {
        gameObject()->setActive(false);
        return;
    }
    const bool done = s == TurntableMovie::State::Done;
    // A movie that fails midway leaves its reason for lastError() and hides its half-made picture.
    // A finished one keeps its last frame in view.
    if (!done) {
        error_ = movie_->error();
        if (RawImage* v = preview.get()) v->gameObject()->setActive(false);
    }
    if (Text* t = title.get()) t->text = I18n::Instance().__(done ? kReady : kFailed);
    // The file's name on a line of its own, then its folder: a long path
    // wraps between the two rather than inside the name.
    if (Text* t = line.get())
        t->text = done ? fmt::format("{}\n{}", movie_->file().filename().string(),
                                     movie_->file().parent_path().string())
                       : movie_->error();
    if (Slider* b = bar.get()) b->setValue(1.f);
    if (Button* b = cancelBtn.get()) b->gameObject()->setActive(false);
    if (Button* b = okBtn.get()) b->gameObject()->setActive(true);
}

void MovieExportPanel::showPreview() {
    RawImage* view = preview.get();
    // Copies pixels only when the frame count has moved since the last copy and there is a frame
    // to copy.
    if (!view || !movie_ || movie_->framesRendered() == previewFrame_ || movie_->latestFrame().empty())
        return;
    previewFrame_ = movie_->framesRendered();
    // One texture for the whole movie, its pixels replaced frame by frame.
    std::string error;
    // A new texture is made for the first frame, or when the existing one does not take the
    // pixels.
    if (!view->texture ||
        !view->texture->setPixels(movie_->side(), movie_->side(), movie_->latestFrame(), error))
        view->texture = Texture::fromPixels(movie_->side(), movie_->side(), movie_->latestFrame(), error);
    view->gameObject()->setActive(true);
}

void MovieExportPanel::cancel() {
    // Nothing changes on screen when there is no movie or the movie does not accept the cancel.
    if (!movie_ || !movie_->cancel()) return;
    // Shown at once rather than at the next update, so the dialog is already hidden when this
    // returns.
    showOutcome();
}

void MovieExportPanel::close() {
    // Hiding the dialog in the middle of a movie is left to cancel().
    if (making()) return;
    gameObject()->setActive(false);
}

bool MovieExportPanel::shown() const {
    return gameObject()->activeSelf();
}

json MovieExportPanel::progressState() const {
    if (!movie_) {
        // Without a movie, a stored reason is what tells a refused export from a panel that has
        // not been used.
        json s = {{"state", error_.empty() ? "idle" : "failed"}, {"fraction", 0.0}};
        if (!error_.empty()) s["error"] = error_;
        return s;
    }
    const TurntableMovie::State st = movie_->state();
    json s = {{"state", TurntableMovie::stateName(st)},
              {"fraction", movie_->progress()},
              {"frames", movie_->framesRendered()},
              {"model", movie_->model().name}};
    // Every state but failed gives the path, including cancelled, so a path alone does not mean
    // the file exists.
    if (st == TurntableMovie::State::Failed)
        s["error"] = movie_->error();
    else
        s["path"] = movie_->file().string();
    return s;
}

} // namespace vb
