#pragma once
// MovieExportPanel: makes a turntable movie of a finished model for the
// player (TurntableMovie) and shows how far it is: a dialog with a progress
// bar and a Cancel button while it is made, then where the movie was saved
// (or why it could not be) and an OK button.
//
//   MovieExportPanel::Instance->exportStoryMode(modeId);          // a story's model
//   MovieExportPanel::Instance->exportTopicModel("Home", 5);      // a topic's model
//
// One movie at a time: an export while one is being made is refused. The
// movie's frames are drawn in this component's update (the main thread, a
// few a frame) with the running engine's renderer; a run without a window
// has none and answers with an error.
//
// Its parts are wired by the scene builder: `title`, `preview` (the frames
// as they are drawn), `bar` (a progress Slider), `line` (the percentage,
// then the path or the error), the `cancelBtn` and the `okBtn`.
//
// Driver: `call` "MovieExportPanel.export" [mode id] or [topic id, index]
// (answers at once: the file the movie is going to), "MovieExportPanel.progress"
// (state, fraction, path or error), "MovieExportPanel.cancel", "MovieExportPanel.ok"
// (closes the dialog once the movie is over); `inspect` "MovieExportPanel".

#include "engine/core/Component.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SingleInstance.hpp"
#include "game/coloring/TurntableMovie.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace vb {

class Button;
class RawImage;
class Renderer;
class Slider;
class Text;

class MovieExportPanel : public Component, public SingleInstance<MovieExportPanel> {
public:
    static constexpr const char* kMaking = "Making your movie";
    static constexpr const char* kReady = "Your movie is ready";
    static constexpr const char* kFailed = "The movie could not be made";

    Ref<Text> title;
    Ref<Slider> bar;
    Ref<Text> line;
    Ref<RawImage> preview; // the movie's latest frame while it is made, then its last
    Ref<Button> cancelBtn;
    Ref<Button> okBtn;
    // Where the movies go; empty: the player's pictures folder.
    std::filesystem::path folder;
    // The renderer that draws the frames; null: Renderer::current().
    Renderer* renderer = nullptr;

    // Starts the movie of story mode modeId, or of topicId's model `index`,
    // and shows the dialog. False when it cannot start (no such model, not
    // finished, no window, a movie is being made): lastError() says why, and
    // the dialog shows it unless a movie is being made.
    bool exportStoryMode(int modeId);
    bool exportTopicModel(const std::string& topicId, int index);
    // The Cancel button: stops the movie (nothing is left on disk).
    void cancel();
    // The OK button: hides the dialog once the movie is over.
    void close();

    bool shown() const;
    bool making() const { return movie_ && movie_->state() == TurntableMovie::State::Running; }
    const std::string& lastError() const { return error_; }
    // {"state": idle|running|done|failed|cancelled, "fraction": 0..1, "path" or "error"}.
    nlohmann::json progressState() const;

    const char* typeName() const override { return "MovieExportPanel"; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    bool start(std::optional<TurntableMovie::Model> model, const std::string& error);
    void showOutcome();
    void refuse(const std::string& error);
    void showPreview();

    std::unique_ptr<TurntableMovie> movie_;
    std::string error_;
    bool outcomeShown_ = false;
    int previewFrame_ = -1;
};

} // namespace vb
