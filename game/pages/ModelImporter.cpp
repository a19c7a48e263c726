/*
 * Turns a .vox file into a stored model in two halves. The reading half, ImportedModels::convert,
 * runs on the queue's thread; finish then does the rest on the main thread: name, pictures,
 * record, reload, notice and event. start hands the result back through the main thread's
 * dispatcher, while importNow blocks on a future, and both end in finish, so success and failure
 * are recorded and announced alike. running_ and results_ are touched on the main thread alone and
 * need no lock.
 */
#include "game/pages/ModelImporter.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/MainThreadDispatcher.hpp"
#include "engine/platform/WorkQueue.hpp"
#include "game/coloring/ModelPortrait.hpp"
#include "game/coloring/Thumbnails.hpp"
#include "game/common/I18n.hpp"
#include "game/model/ImportedModels.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/pages/TipsManager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <system_error>

namespace vb {

namespace fs = std::filesystem;

namespace {

using json = nlohmann::json;

// Writes a picture under a temporary name and renames it into place.
bool writePicture(const fs::path& file, const Picture& p, bool jpeg, std::string& error) {
    // The temporary lies beside its target, so the rename stays within one file system. Its ending
    // keeps the picture's type, as in x.png.tmp.png.
    const fs::path temp = fs::path(file.string() + (jpeg ? ".tmp.jpg" : ".tmp.png"));
    const bool written = jpeg ? Thumbnails::writeJpeg(temp, p, Thumbnails::kJpegQuality, error)
                              : Thumbnails::writePng(temp, p, error);
    std::error_code ec;
    if (!written) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, file, ec);
    if (ec) {
        error = fmt::format("{}: cannot put the picture in place: {}", file.string(), ec.message());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Errors are dropped on purpose: this clears up after a failure that already has its own message
// to report.
void removeQuietly(const std::vector<fs::path>& files) {
    for (const fs::path& f : files) {
        std::error_code ec;
        fs::remove(f, ec);
    }
}

} // namespace

// Both are defined here because the header just declares WorkQueue, and unique_ptr needs the
// complete type to delete it.
ModelImporter::ModelImporter() = default;
ModelImporter::~ModelImporter() = default;

void ModelImporter::awake() {
    if (!claimInstance(this)) return;
    queue_ = std::make_unique<WorkQueue>("imports");
    // Registered with this as owner, which is how onDestroy takes the listener off again.
    // listening_ stays false on an instance that did not get past claimInstance.
    Input::current().fileDropped.add([this](const std::string& path) { start(path); }, this);
    listening_ = true;
    // The driver's calls look the importer up each time, so one made after it has gone gets an
    // error instead of a dangling pointer.
    auto self = [] {
        if (!Instance) throw std::runtime_error("there is no model importer");
        return Instance.get();
    };
    Automation::addCall("ModelImporter.import", [self](const json& args) {
        const Result r = self()->importNow(args.at(0).get<std::string>());
        if (!r.ok()) return json{{"error", r.error}};
        return json{{"topicId", r.topicId}, {"index", r.index}, {"name", r.name}};
    });
    Automation::addCall("ModelImporter.remove", [self](const json& args) {
        std::string error;
        if (!self()->remove(Automation::intArg(args, 0), error)) throw std::runtime_error(error);
        return json(true);
    });
    Automation::addInspect("ModelImporter", [] { return Instance ? Instance->inspectState() : json(nullptr); });
    Automation::addCommand("drop_file", [](const json& cmd) -> json {
        if (!cmd.contains("path") || !cmd["path"].is_string()) throw std::invalid_argument("drop_file needs a \"path\" text");
        // The path is queued as a dropped file, so it takes the same way through fileDropped and
        // start as a real drop; the reply says nothing about how the import ends.
        Input::current().queueDroppedFile(cmd["path"].get<std::string>());
        return json::object();
    });
}

void ModelImporter::onDestroy() {
    // The listener goes before the queue stops, so no new drop can post work to a stopping queue.
    if (listening_) Input::current().fileDropped.removeOwner(this);
    listening_ = false;
    // Waits for a file being read; what it would deliver finds no importer.
    if (queue_) queue_->stop();
}

void ModelImporter::notice(const std::string& text) const {
    if (TipsManager* tips = TipsManager::Instance.get()) tips->Show(text);
}

void ModelImporter::start(const std::string& path) {
    if (!queue_) return;
    ++running_;
    Log::info("importing {0}", path);
    notice(Log::formatRuntime(I18n::Instance().__("Importing {0}…"), {fs::path(path).filename().string()}));
    // Fetched here, on the main thread, and held by the job, so the dispatcher stays alive until
    // the job has posted its result.
    std::shared_ptr<MainThreadDispatcher> main = MainThreadDispatcher::current();
    queue_->post([path, main] {
        std::string error;
        std::optional<Shape> shape = ImportedModels::convert(path, error);
        auto made = shape ? std::make_shared<Shape>(std::move(*shape)) : nullptr;
        if (!main) return;
        main->post([path, made, error] {
            // The importer may have been destroyed while the file was read. The job therefore
            // captures no this, and a result without an importer is dropped.
            ModelImporter* self = Instance.get();
            if (!self) return;
            --self->running_;
            self->finish(path, made, error);
        });
    });
}

ModelImporter::Result ModelImporter::importNow(const std::string& path) {
    Log::info("importing {0}", path);
    // A missing queue goes through finish with a null shape, so the caller, the tip and OnImported
    // get the usual failure.
    if (!queue_) return finish(path, nullptr, "the importer is not running");
    // Shared with the job: the promise lives until the import thread is
    // done with it, whenever this thread wakes.
    auto done = std::make_shared<std::promise<std::pair<std::shared_ptr<Shape>, std::string>>>();
    std::future<std::pair<std::shared_ptr<Shape>, std::string>> result = done->get_future();
    const bool posted = queue_->post([path, done] {
        std::string error;
        std::optional<Shape> shape = ImportedModels::convert(path, error);
        done->set_value({shape ? std::make_shared<Shape>(std::move(*shape)) : nullptr, error});
    });
    // Without this check get would wait for ever: a job that was refused never sets the promise,
    // and done keeps the promise alive.
    if (!posted) return finish(path, nullptr, "the importer is stopping");
    auto [shape, error] = result.get();
    return finish(path, shape, error);
}

ModelImporter::Result ModelImporter::finish(const std::string& path, std::shared_ptr<Shape> shape,
                                            const std::string& readError) {
    Result r;
    r.source = path;
    // Failures below return through here, so each one is logged, shown, stored in results_ and
    // raised as OnImported exactly once.
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        Log::error("the model was not imported: {0}", r.error);
        notice(Log::formatRuntime(I18n::Instance().__("{0} cannot be imported"), {fs::path(path).filename().string()}));
        results_.push_back(r);
        OnImported.invoke(r);
        return r;
    };
    if (!shape) return fail(readError.empty() ? path + ": the file cannot be read" : readError);

    // Taking a name uses up a number, so it waits until the file is known to hold a usable shape.
    const std::string name = ImportedModels::takeName(path);
    std::vector<fs::path> written;
    std::string error;
    std::optional<ModelPortrait::Shots> shots = ModelPortrait::take(*shape, kPortraitSide, error);
    if (shots) {
        // Having no shots is accepted, but once there are shots, a card that cannot be made from
        // them fails the import.
        std::optional<Thumbnails::Card> card = Thumbnails::card(shots->colour, shots->grey, error);
        if (!card) return fail(error);
        std::error_code ec;
        fs::create_directories(ImportedModels::folder(), ec);
        // The colour picture is written first, as PNG, then the grey one as JPEG. If the grey one
        // fails, written holds the colour file, which is removed again.
        for (const bool grey : {false, true}) {
            const fs::path file = grey ? ImportedModels::greyFile(name) : ImportedModels::colourFile(name);
            if (!writePicture(file, grey ? card->grey : card->colour, grey, error)) {
                removeQuietly(written);
                return fail(error);
            }
            written.push_back(file);
        }
    } else {
        // Without a window (a headless run) the card waits for pictures;
        // the model itself is complete.
        Log::info("{0}: no pictures for its card ({1})", name, error);
    }
    if (!ImportedModels::store(name, *shape, error)) {
        removeQuietly(written);
        return fail(error);
    }
    // The reload comes before the lookup and the event, so listeners of OnImported already find
    // the new model in the tables.
    PixelBuilderModel::reloadImported();
    const std::vector<std::string> names = ImportedModels::names();
    const auto at = std::find(names.begin(), names.end(), name);
    r.topicId = std::string(ImportedModels::kTopicId);
    // The index is the name's place in the stored list: with chr-cat-1 and deer-2 stored, deer-2
    // gets 1. A name that is not listed gives -1.
    r.index = at == names.end() ? -1 : static_cast<int>(at - names.begin());
    r.name = name;
    Log::info("{0} imported as model {1} of {2} ({3} voxels, {4} colours)", path, r.index, ImportedModels::kTitle,
              shape->Points.countFilled(), shape->Palette.size());
    notice(Log::formatRuntime(I18n::Instance().__("Added to {0}"), {I18n::Instance().__(std::string(ImportedModels::kTitle))}));
    results_.push_back(r);
    OnImported.invoke(r);
    return r;
}

bool ModelImporter::remove(int index, std::string& error) {
    const std::vector<std::string> names = ImportedModels::names();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
        error = fmt::format("{} has no model {} (it has {})", ImportedModels::kTitle, index, names.size());
        return false;
    }
    const std::string name = names[static_cast<std::size_t>(index)];
    const bool ok = ImportedModels::remove(name, error);
    // Done after a failed removal too, since some of the files may be gone. Later models move
    // down: removing 1 of three makes the former 2 the new 1, so callers must not keep old
    // indices.
    PixelBuilderModel::reloadImported();
    if (ok)
        Log::info("model {0} ({1}) removed from {2}", index, name, ImportedModels::kTitle);
    else
        Log::error("model {0} ({1}) of {2} was not removed whole: {3}", index, name, ImportedModels::kTitle, error);
    OnRemoved.invoke(index);
    return ok;
}

json ModelImporter::inspectState() const {
    json results = json::array();
    for (const Result& r : results_)
        results.push_back({{"source", r.source}, {"topicId", r.topicId}, {"index", r.index}, {"name", r.name},
                           {"error", r.error}});
    // busy counts imports begun by start; importNow does not raise it.
    return {{"busy", running_}, {"models", ImportedModels::names()}, {"results", std::move(results)}};
}

} // namespace vb
