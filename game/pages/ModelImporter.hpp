#pragma once
// ModelImporter: makes the player's own models from .vox files: a file
// dropped on the window (Input::fileDropped), `voxbloom --import FILE.vox`,
// or the driver. The model joins the topic "My Models" (ImportedModels) and
// shows on the topic page.
//
//   ModelImporter::Instance->start("/home/me/car.vox");      // a dropped file: in the background
//   ModelImporter::Result r = ModelImporter::Instance->importNow(path);   // waits for the reading
//   if (!r.ok()) Log::error("{0}", r.error);
//   ModelImporter::Instance->remove(0, error);                // model 0 of My Models, with its progress
//
// Reading the file and reducing its palette (the heavy part) run on the
// importer's own thread; the card's pictures (ModelPortrait, the game's
// renderer) and the files are made on the main thread when the model comes
// back. A short notice (the tip) tells that a file is being imported and how
// it ended; a file that cannot be used leaves a message on screen and in the
// log and changes nothing: no file, no name used up, no topic entry. Files
// are written under temporary names and renamed into place, the record last,
// so a model is there whole or not at all. The outside path is only read.
//
// Driver: `call` "ModelImporter.import" [path] -> {"topicId", "index", "name"}
// or {"error"}; "ModelImporter.remove" [index] -> true, or an error;
// `inspect` "ModelImporter" (busy, the results so far); the command
// {"cmd": "drop_file", "path": ...} drops a file on the window.

#include "engine/core/Component.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/SingleInstance.hpp"
#include "game/model/Shape.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vb {

class WorkQueue;

class ModelImporter : public Component, public SingleInstance<ModelImporter> {
public:
    struct Result {
        std::string source; // the path as given
        std::string topicId;
        int index = -1;     // in the topic, when it worked
        std::string name;   // the stored name
        std::string error;  // empty when it worked
        bool ok() const { return error.empty(); }
    };
    // Side of the square render the card's pictures are made from.
    static constexpr int kPortraitSide = 1024;

    ModelImporter();
    ~ModelImporter() override;

    // Starts importing; the result comes a few frames later (OnImported).
    void start(const std::string& path);
    // Imports at once: waits for the import thread, then makes the pictures
    // and files on this (the main) thread.
    Result importNow(const std::string& path);
    // Imports still running.
    int busy() const { return running_; }
    // Deletes model `index` of My Models: its files and its saved progress.
    bool remove(int index, std::string& error);

    // Raised on the main thread when an import ended, well or not.
    Event<const Result&> OnImported;
    // Raised after a model was removed (its index then).
    Event<int> OnRemoved;

    const std::vector<Result>& results() const { return results_; }
    nlohmann::json inspectState() const;
    const char* typeName() const override { return "ModelImporter"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    // The main thread's part, with what the import thread made of the file.
    Result finish(const std::string& path, std::shared_ptr<Shape> shape, const std::string& error);
    void notice(const std::string& text) const;

    std::unique_ptr<WorkQueue> queue_;
    int running_ = 0;
    std::vector<Result> results_;
    bool listening_ = false;
};

} // namespace vb
