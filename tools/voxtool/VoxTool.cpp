/*
 * Turns a command line into one subcommand and runs it, with results going to one stream and
 * problems to another. VoxTool::run declares the options, parses them and hands over to a
 * dispatcher, which calls the command's function and returns its exit code: 0 for success, 1 when
 * the work failed or a check found something, 2 when the command line itself cannot be used.
 * Folders left out are looked for through findRepoRoot, first from the current folder and then
 * from the program's own. Helpers that are given the error stream print the reason before they
 * return nothing, so their callers only pass the failure on.
 */
#include "tools/voxtool/VoxTool.hpp"

#include "engine/core/JsonInput.hpp"
#include "engine/platform/FileRead.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/platform/Settings.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "tools/voxtool/ContentBuilder.hpp"
#include "tools/voxtool/ModelRecipe.hpp"
#include "tools/voxtool/MovieRenderer.hpp"
#include "tools/voxtool/PaletteCheck.hpp"
#include "game/model/PaletteReducer.hpp"
#include "tools/voxtool/SoundSynth.hpp"
#include "tools/voxtool/StoryBuilder.hpp"
#include "tools/voxtool/StoryRenderer.hpp"
#include "tools/voxtool/ThumbnailRenderer.hpp"
#include "game/model/VoxImporter.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

// A model file: a regular file of at most the size a model may have.
std::optional<std::string> readText(const fs::path& p, std::string& error) {
    std::string text;
    // The reason stays in error for the caller to print. The story table is read through here too,
    // so the size limit for models also applies to it.
    if (FileRead::read(p, FileRead::kModelBytes, text, error) != FileRead::Status::Ok) return std::nullopt;
    return text;
}

// Whether writing `out` would write over `in`: the same file by its device
// and inode (also through links), or the same path once resolved.
bool sameFile(const fs::path& in, const fs::path& out) {
    std::error_code ec;
    // This settles the case of two existing files. An output that does not exist yet cannot be
    // matched here, so the paths are compared below.
    if (fs::equivalent(in, out, ec) && !ec) return true;
    // weakly_canonical resolves the part of a path that exists and normalises the rest, so x/m.vox
    // and x/../x/m.vox come out equal. An error for either path counts as not the same file.
    const fs::path a = fs::weakly_canonical(in, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(out, ec);
    return !ec && a == b;
}

// The folder voxtool itself was started from, for finding the repository when
// the current folder is outside it.
fs::path executableFolder() {
    std::error_code ec;
    // The link exists on Linux, where it names the running program; if it cannot be read, the
    // result is an empty path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Fills in the folders, then either builds or, with checkOnly, compares. A check returns 1 both
// for a failure and for assets that differ, so a script can use the exit code alone.
int build(const std::string& contentArg, const std::string& assetsArg, bool checkOnly, std::ostream& out,
          std::ostream& err) {
    fs::path content = contentArg, assets = assetsArg;
    // One missing folder is enough to need the repository, but the one given is kept: with only
    // --assets /tmp/a, content becomes content/ of the repository and assets stays /tmp/a. With
    // both given no search is made, so the command also works outside a repository.
    if (content.empty() || assets.empty()) {
        std::error_code ec;
        std::optional<fs::path> root = VoxTool::findRepoRoot(fs::current_path(ec));
        // The program's own folder comes second, so the repository the user stands in wins over
        // the one the program was started from.
        if (!root) root = VoxTool::findRepoRoot(executableFolder());
        if (!root) {
            err << "voxtool build: no folder with content/ and assets/ here or above; give --content and "
                   "--assets\n";
            return 1;
        }
        if (content.empty()) content = *root / "content";
        if (assets.empty()) assets = *root / "assets";
    }
    // The key comes from the same setting that loadModel and paletteOf use to read model files; a
    // different source here would separate the writing side from the reading side.
    const ContentBuilder builder(content, assets, Settings::current().scrambleKey());
    ContentBuilder::Report report;
    std::vector<std::string> differences;
    const bool ok = checkOnly ? builder.check(differences, report) : builder.build(report);
    // Warnings are printed before ok is looked at, so a failed build shows them as well. They do
    // not affect the exit code.
    for (const auto& w : report.warnings)
        err << "warning: " << w << '\n';
    for (const auto& w : report.paletteWarnings)
        err << "warning: " << w << '\n';
    for (const auto& e : report.errors)
        err << "error: " << e << '\n';
    if (!ok) {
        err << "voxtool build: failed; nothing was changed in " << assets.string() << '\n';
        return 1;
    }
    if (checkOnly) {
        // The differences are the result of a check, not errors, so they go to out.
        for (const auto& d : differences)
            out << d << '\n';
        out << fmt::format("{} models; {}\n", report.models,
                           differences.empty() ? "the assets are up to date" : "the assets need a build");
        return differences.empty() ? 0 : 1;
    }
    out << fmt::format("{} models; {} files written, {} stale files removed\n", report.models, report.written,
                       report.removed);
    return 0;
}

// The asset folder given, or assets/ of the repository voxtool runs in.
std::optional<fs::path> assetFolder(const std::string& given, const char* command, std::ostream& err) {
    // A given folder is taken as it stands, without a test that it exists; the search below only
    // serves the default.
    if (!given.empty()) return fs::path(given);
    std::error_code ec;
    std::optional<fs::path> root = VoxTool::findRepoRoot(fs::current_path(ec));
    if (!root) root = VoxTool::findRepoRoot(executableFolder());
    if (!root) {
        err << "voxtool " << command
            << ": no folder with content/ and assets/ here or above; give --assets\n";
        return std::nullopt;
    }
    return *root / "assets";
}

int sounds(const std::string& assetsArg, std::ostream& out, std::ostream& err) {
    const std::optional<fs::path> assets = assetFolder(assetsArg, "sounds", err);
    if (!assets) return 1;
    SoundSynth::Report report;
    std::string error;
    if (!SoundSynth::writeAll(*assets, report, error)) {
        err << "error: " << error << '\n';
        return 1;
    }
    // The byte count is divided by 1024 twice, so 3,145,728 bytes print as 3.0 MiB.
    out << fmt::format("{} sounds and {} play lists; {} files written, {} unchanged, {:.1f} MiB in {}\n",
                       SoundSynth::soundNames().size(), SoundSynth::listNames().size(), report.written,
                       report.unchanged, static_cast<double>(report.bytes) / (1024.0 * 1024.0),
                       (*assets / "sounds").string());
    return 0;
}

// The topics of the asset folder ("topic models/<topic>/"), sorted.
std::vector<std::string> assetTopics(const fs::path& assets) {
    std::vector<std::string> out;
    std::error_code ec;
    // A missing folder sets ec, the loop does not run and the list stays empty, which thumbnails
    // reports as no topic. Names with a leading dot are skipped.
    for (fs::directory_iterator it(assets / "topic models", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory() && !it->path().filename().string().starts_with('.'))
            out.push_back(it->path().filename().string());
    // Directory iteration has no promised order; sorting makes the order of the jobs the same on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

// Makes one job for each model wanted and renders them all in a single run. The topics and the
// index are checked while the jobs are collected, so a bad one ends the command before any picture
// is made.
int thumbnails(const std::string& assetsArg, const std::string& contentArg, const std::string& outArg,
               const std::vector<std::string>& topicsArg, int model, std::ostream& out, std::ostream& err) {
    const std::optional<fs::path> assets = assetFolder(assetsArg, "thumbnails", err);
    if (!assets) return 1;
    fs::path content = contentArg;
    if (content.empty()) {
        std::error_code ec;
        // The search starts one level above the asset folder, so the icons are named by the
        // content that lies beside these assets and not by the repository of the current folder.
        // If none is found, content stays empty and model 0 is each topic's icon.
        if (std::optional<fs::path> root = VoxTool::findRepoRoot(*assets / ".."); root) content = *root / "content";
    }
    const std::vector<std::string> topics = topicsArg.empty() ? assetTopics(*assets) : topicsArg;
    if (topics.empty()) {
        err << "voxtool thumbnails: " << (*assets / "topic models").string() << " holds no topic\n";
        return 1;
    }
    // An index has a meaning only within one topic. The count is taken after the default is filled
    // in, so --model without --topic is accepted when the assets hold a single topic.
    if (model >= 0 && topics.size() != 1) {
        err << "voxtool thumbnails: --model needs exactly one --topic\n";
        return 2;
    }
    Resources resources(*assets);
    std::vector<ThumbnailRenderer::Job> jobs;
    for (const std::string& topic : topics) {
        // The number of texts found in the topic's folder is its number of models, and the jobs
        // below use the indices 0 to count - 1.
        const int count = static_cast<int>(resources.texts("topic models/" + topic).size());
        if (count == 0) {
            err << "error: topic " << topic << " has no models under " << (*assets / "topic models").string() << '\n';
            return 1;
        }
        int icon = 0;
        if (!content.empty()) {
            std::string error;
            const auto info = ContentBuilder::readTopicInfo(content / "topics" / topic, count, error);
            if (!info) {
                err << "error: " << error << '\n';
                return 1;
            }
            // The topic's own choice replaces the default of model 0.
            icon = info->icon;
        }
        // A model of -1 means no choice and passes this test, as count is at least 1 here. With 12
        // models, --model 11 is the last one accepted.
        if (model >= count) {
            err << "error: topic " << topic << " has " << count << " models (0 to " << count - 1 << ")\n";
            return 1;
        }
        // The icon flag stays with its model: --model 3 in a topic whose icon is model 5 makes a
        // job without an icon.
        for (int i = 0; i < count; ++i)
            if (model < 0 || model == i) jobs.push_back({topic, i, i == icon});
    }
    ThumbnailRenderer::Options options;
    options.assets = *assets;
    options.out = outArg.empty() ? *assets : fs::path(outArg);
    ThumbnailRenderer::Report report;
    // A false result does not mean that nothing was written, so the files are listed in either
    // case. The total printed below counts the jobs asked for, including failed ones.
    const bool ok = ThumbnailRenderer::run(options, jobs, report);
    for (const auto& e : report.errors)
        err << "error: " << e << '\n';
    for (const auto& f : report.written)
        out << f.string() << '\n';
    out << fmt::format("{} models; {} files written under {}\n", jobs.size(), report.written.size(),
                       options.out.string());
    return ok ? 0 : 1;
}

// Every mode id of the story table in the asset folder, in table order.
std::optional<std::vector<int>> storyModeIds(const fs::path& assets, std::vector<int>* storyIds,
                                             std::ostream& err) {
    std::string error;
    const fs::path table = assets / StoryBuilder::kStoryTable;
    const std::optional<std::string> text = readText(table.string(), error);
    // Reading and parsing keep separate reasons, and the message picks one by whether there was
    // any text: error if the file could not be read, why if it could not be parsed.
    std::string why;
    const std::optional<nlohmann::json> doc = text ? JsonInput::parse(*text, why) : std::nullopt;
    if (!doc || !doc->is_object()) {
        err << "error: " << table.string() << ": no story table here (" << (text ? why : error)
            << "); run voxtool build first\n";
        return std::nullopt;
    }
    std::vector<int> ids;
    // nlohmann::json keeps object keys sorted as text, so story "10" is visited before story "2"
    // whatever their order in the file.
    for (const auto& [story, info] : doc->items()) {
        if (storyIds) storyIds->push_back(std::atoi(story.c_str()));
        // A story without a modesID array still gives its own id but no modes. Entries that are
        // negative or not integers are passed over, and an id that two stories list is kept twice.
        if (info.is_object() && info.contains("modesID") && info["modesID"].is_array())
            for (const auto& id : info["modesID"])
                if (id.is_number_integer() && id.get<int>() >= 0) ids.push_back(id.get<int>());
    }
    return ids;
}

// Renders mode icons and story cards in two separate runs that share an output folder. The ids
// asked for are compared with the story table before either run, so an unknown one ends the
// command with nothing rendered.
int icons(const std::string& assetsArg, const std::string& outArg, const std::string& viewsArg,
          const std::vector<int>& modesArg, const std::vector<int>& storiesArg, std::ostream& out, std::ostream& err) {
    const std::optional<fs::path> assets = assetFolder(assetsArg, "icons", err);
    if (!assets) return 1;
    std::vector<int> storyIds;
    const std::optional<std::vector<int>> all = storyModeIds(*assets, &storyIds, err);
    if (!all) return 1;
    for (int id : storiesArg)
        if (std::find(storyIds.begin(), storyIds.end(), id) == storyIds.end()) {
            err << "error: story " << id << " is not in " << (*assets / StoryBuilder::kStoryTable).string() << '\n';
            return 1;
        }
    // Only what is asked for; everything when nothing is.
    const bool everything = modesArg.empty() && storiesArg.empty();
    std::vector<ThumbnailRenderer::Job> jobs;
    // Going through the table rather than modesArg gives the jobs the table's order and makes a
    // repeated --mode harmless.
    for (int id : *all)
        if (everything || std::find(modesArg.begin(), modesArg.end(), id) != modesArg.end())
        {
            ThumbnailRenderer::Job job;
            job.modeId = id;
            jobs.push_back(job);
        }
    // The loop above silently drops ids that the table does not hold, so they are looked for here
    // to be reported.
    for (int id : modesArg)
        if (std::find(all->begin(), all->end(), id) == all->end()) {
            err << "error: mode " << id << " is in no story of " << (*assets / StoryBuilder::kStoryTable).string()
                << '\n';
            return 1;
        }
    const fs::path outFolder = outArg.empty() ? *assets : fs::path(outArg);
    bool ok = true;
    std::size_t written = 0;
    // With --story alone there are no jobs, and the thumbnail renderer is not started at all.
    if (!jobs.empty()) {
        ThumbnailRenderer::Options options;
        options.assets = *assets;
        options.out = outFolder;
        ThumbnailRenderer::Report report;
        ok = ThumbnailRenderer::run(options, jobs, report);
        for (const auto& e : report.errors)
            err << "error: " << e << '\n';
        written += report.written.size();
    }
    const std::vector<int>& stories = everything ? storyIds : storiesArg;
    if (!stories.empty()) {
        StoryRenderer::Options options;
        options.assets = *assets;
        options.out = outFolder;
        options.views = viewsArg;
        StoryRenderer::Report report;
        // The call stands to the left of && so that the cards are rendered even when a mode icon
        // failed; the other way round, a false ok would skip them. A failure of either run stays
        // in ok.
        ok = StoryRenderer::run(options, stories, report) && ok;
        for (const auto& e : report.errors)
            err << "error: " << e << '\n';
        // The single files are listed only when --views is given; otherwise the total below is all
        // that is printed.
        for (const auto& f : report.written)
            if (!viewsArg.empty()) out << f.string() << '\n';
        written += report.written.size();
    }
    out << fmt::format("{} modes and {} stories; {} files written under {}\n", jobs.size(), stories.size(), written,
                       (outFolder / "mode_icons").string());
    return ok ? 0 : 1;
}

// Converts the model in memory, checks that the result reads back, and only then opens the output.
// A failure before that point leaves an existing output file as it was.
int import(const std::string& in, const std::string& outPath, int colors, std::ostream& out,
           std::ostream& err) {
    // The output is opened with trunc, which would empty the source if both were the same file.
    if (sameFile(in, outPath)) {
        err << "error: " << outPath << ": is the input itself; give another file to write the JSON to\n";
        return 1;
    }
    std::error_code ec;
    // status follows links, so a link to a folder or a device is refused too. A path that does not
    // exist yet passes, since exists is then false.
    const fs::file_status target = fs::status(outPath, ec);
    if (fs::exists(target) && !fs::is_regular_file(target)) {
        err << "error: " << outPath << ": is not a regular file; the JSON is written only to one\n";
        return 1;
    }
    std::string error;
    std::optional<Shape> shape = VoxImporter::importFile(in, colors, error);
    if (!shape) {
        err << "error: " << error << '\n';
        return 1;
    }
    // The file name without its extension becomes the identity of the model: models/cat.vox gives
    // "cat". The shape and its camera data must carry the same id, so all three fields are set
    // together.
    const std::string stem = fs::path(in).stem().string();
    shape->ShapeID = stem;
    shape->Name = stem;
    shape->cameraData->shapeID = stem;
    // A player's model may be of any size: enter it from where it fits.
    shape->cameraData->distance = VoxImporter::fitDistance({shape->Size.x, shape->Size.y, shape->Size.z});
    const std::string json = shape->toJson();
    // The shape read back is thrown away; only whether the text parses matters. outPath is passed
    // as the source name.
    if (!Shape::fromJson(json, outPath, error)) {
        err << "error: " << in << ": the imported model does not read back: " << error << '\n';
        return 1;
    }
    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file << json;
    // Closing flushes the buffer, so a disk that fills up at the last moment shows in the test
    // below. The same test catches a file that could not be opened.
    file.close();
    if (!file) {
        err << "error: " << outPath << ": cannot be written\n";
        return 1;
    }
    out << fmt::format("{}: {} x {} x {} (x, y, z), {} voxels, {} colours\n", outPath, shape->Size.x,
                       shape->Size.y, shape->Size.z, shape->Points.countFilled(), shape->Palette.size());
    return 0;
}

// Reads a model file, plain or scrambled, and checks that it is a record.
std::optional<std::pair<std::string, Shape>> loadModel(const std::string& path, bool& scrambled,
                                                       std::ostream& err) {
    std::string error;
    const std::optional<std::string> text = readText(path, error);
    // Each step runs only if the one before it gave a value, so error still holds the reason of
    // the first failure when it is printed. The JSON text is returned along with the shape because
    // unscramble prints the text and info reads the shape.
    std::optional<std::string> json =
        text ? VoxTool::modelJson(*text, Settings::current().scrambleKey(), path, error, &scrambled)
             : std::nullopt;
    std::optional<Shape> shape = json ? Shape::fromJson(*json, path, error) : std::nullopt;
    if (!shape) {
        err << "error: " << error << '\n';
        return std::nullopt;
    }
    return std::make_pair(std::move(*json), std::move(*shape));
}

// The palette of a model file (numbered as the game shows them) or of a
// model recipe (every colour it lists, named by its key and note).
std::optional<std::vector<PaletteCheck::Swatch>> paletteOf(const std::string& path, std::ostream& err) {
    std::string error;
    const std::optional<std::string> text = readText(path, error);
    if (!text) {
        err << "error: " << error << '\n';
        return std::nullopt;
    }
    // A separate string keeps the reason why this is no model file, since error is reused by the
    // recipe parser and the final message shows both.
    std::string why;
    if (std::optional<std::string> json = VoxTool::modelJson(*text, Settings::current().scrambleKey(), path, why)) {
        // Once the text counts as model JSON, a parse failure is final and the file is not tried
        // as a recipe.
        std::optional<Shape> shape = Shape::fromJson(*json, path, error);
        if (!shape) {
            err << "error: " << error << '\n';
            return std::nullopt;
        }
        return PaletteCheck::swatches(shape->Palette);
    }
    std::optional<ModelRecipe> recipe = ModelRecipe::parse(*text, path, error);
    if (!recipe) {
        err << "error: " << path << ": neither a model file nor a model recipe (" << why << "; as a recipe: " << error
            << ")\n";
        return std::nullopt;
    }
    std::vector<PaletteCheck::Swatch> out;
    // Recipe colours are labelled by their key in quotes, so an entry with key a is reported as
    // 'a' together with its note.
    for (const ModelRecipe::Entry& e : recipe->palette)
        out.push_back({fmt::format("'{}'", e.key), e.color, e.note});
    return out;
}

// Goes through all files even after one cannot be read, so that one run reports everything. An
// unreadable file makes the exit code 1 just as a clash does, and is still counted in the number
// of files.
int checkPalettes(const std::vector<std::string>& files, double minDeltaE, std::ostream& out, std::ostream& err) {
    int clashes = 0;
    bool bad = false;
    for (const std::string& file : files) {
        const auto palette = paletteOf(file, err);
        if (!palette) {
            bad = true;
            continue;
        }
        for (const PaletteCheck::Clash& c : PaletteCheck::clashes(*palette, minDeltaE)) {
            out << PaletteCheck::describe(file, *palette, c, minDeltaE) << '\n';
            ++clashes;
        }
    }
    out << fmt::format("{} files; {} pairs of colours closer than CIEDE2000 ΔE {} for a dichromat\n", files.size(),
                       clashes, minDeltaE);
    return bad || clashes > 0 ? 1 : 0;
}

} // namespace

// Climbs from start to the nearest folder that holds both content/ and assets/. From
// /src/vb/tools/voxtool it tries that folder, /src/vb/tools and then /src/vb, and returns the
// first match; having just one of the two is not enough.
std::optional<fs::path> VoxTool::findRepoRoot(fs::path start) {
    std::error_code ec;
    // The path is made absolute first because a relative one such as "." would run out of parents
    // at once.
    for (fs::path p = fs::absolute(start, ec); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p / "content", ec) && fs::is_directory(p / "assets", ec)) return p;
        // The parent of the root folder is the root itself and never empty, so without this the
        // loop would not end.
        if (p == p.parent_path()) break;
    }
    return std::nullopt;
}

// Tells the two forms apart by the first character that is not blank: '{' means plain JSON,
// anything else is unscrambled with key. Only that brace is tested, so callers still have to parse
// the result. wasScrambled may be null and is set only on success.
std::optional<std::string> VoxTool::modelJson(std::string_view text, int key, std::string_view source,
                                              std::string& error, bool* wasScrambled) {
    std::size_t first = 0;
    while (first < text.size() &&
           (text[first] == ' ' || text[first] == '\n' || text[first] == '\r' || text[first] == '\t'))
        ++first;
    if (first < text.size() && text[first] == '{') {
        if (wasScrambled) *wasScrambled = false;
        // Plain text is returned unchanged, with its leading blanks, and the key plays no part.
        return std::string(text);
    }
    std::optional<std::string> plain = scrambleTextChecked(text, key, error);
    // The brace is also the test for the key, since text unscrambled with the wrong one should not
    // begin with it. No blanks are skipped here: the brace must be the very first character.
    if (!plain || plain->empty() || (*plain)[0] != '{') {
        error = fmt::format("{}: neither model JSON nor a model file scrambled with key {}", source, key);
        return std::nullopt;
    }
    if (wasScrambled) *wasScrambled = true;
    return plain;
}

// args must begin with the program name, as argv does, because the parser skips the first entry.
int VoxTool::run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "voxtool: the content pipeline. Makes the model files in assets/ from the sources in content/."};
    app.name("voxtool");
    // Exactly one subcommand is required, which lets the dispatcher treat info as the case that
    // remains.
    app.require_subcommand(1, 1);

    // The options are bound to these variables by reference and filled in during parse, so they
    // must live until the command has run. An empty folder name means that the option was not
    // given.
    std::string contentDir, assetsDir;
    bool checkOnly = false;
    CLI::App* buildCmd = app.add_subcommand(
        "build",
        "Make assets/data, assets/topic models and the camera table from content/stories and content/topics");
    buildCmd->add_option("--content", contentDir, "The content folder (default: content/ of the repository)");
    buildCmd->add_option("--assets", assetsDir, "The asset folder (default: assets/ of the repository)");
    buildCmd->add_flag("--check", checkOnly,
                       "Change nothing; list what a build would change (exit 1 if anything)");

    std::string importIn, importOut;
    int colors = PaletteReducer::kDefaultColors;
    CLI::App* importCmd = app.add_subcommand("import", "Import the first model of a .vox file as model JSON");
    importCmd->add_option("IN", importIn, "The .vox file")->required();
    importCmd->add_option("OUT", importOut, "The JSON file to write")->required();
    // The range is enforced while parsing, so import is not reached with a count outside it.
    importCmd->add_option("--colors", colors, "Most colours to keep (1 to 63, default 16)")
        ->check(CLI::Range(1, PaletteReducer::kMaxColors));

    std::string unscrambleFile;
    CLI::App* unscrambleCmd = app.add_subcommand("unscramble", "Print a model file as plain JSON");
    unscrambleCmd->add_option("FILE", unscrambleFile, "A model file (scrambled or plain)")->required();

    std::string infoFile;
    CLI::App* infoCmd = app.add_subcommand("info", "Print a model file's size, voxel count and colour count");
    infoCmd->add_option("FILE", infoFile, "A model file (scrambled or plain)")->required();

    std::string soundsAssetsDir;
    CLI::App* soundsCmd = app.add_subcommand(
        "sounds", "Make every sound and play list of the game into assets/sounds (22 050 Hz mono WAV)");
    soundsCmd->add_option("--assets", soundsAssetsDir,
                          "The asset folder (default: assets/ of the repository)");

    std::string thumbAssets, thumbContent, thumbOut;
    std::vector<std::string> thumbTopics;
    // The check on --model refuses negative numbers, so -1 can only mean that the option was not
    // given.
    int thumbModel = -1;
    CLI::App* thumbsCmd = app.add_subcommand(
        "thumbnails",
        "Render the topic models' thumbnails with the game (a display is needed: use xvfb-run without one): "
        "quillet/headimg_color/*.png, quillet/headimg_gray/*.jpg and each topic's icon mode_icons/TOPIC.png");
    thumbsCmd->add_option("--assets", thumbAssets, "The asset folder read (default: assets/ of the repository)");
    thumbsCmd->add_option("--content", thumbContent,
                          "The content folder whose topic.json files name the icons (default: beside the assets)");
    thumbsCmd->add_option("--out", thumbOut, "Where the pictures go (default: the asset folder)");
    thumbsCmd->add_option("--topic", thumbTopics, "Only this topic (again for more; default: every topic)");
    thumbsCmd->add_option("--model", thumbModel, "Only this model index of the one --topic")
        ->check(CLI::NonNegativeNumber);

    std::string iconAssets, iconOut, iconViews;
    std::vector<int> iconModes, iconStories;
    CLI::App* iconsCmd = app.add_subcommand(
        "icons",
        "Render the story icons with the game (a display is needed: use xvfb-run without one): "
        "mode_icons/MODE_color.png and MODE_gray.png for each mode of the story table, and each story's card, "
        "the whole diorama, as mode_icons/story_ID.png and story_ID_gray.png");
    iconsCmd->add_option("--assets", iconAssets, "The asset folder read (default: assets/ of the repository)");
    iconsCmd->add_option("--out", iconOut, "Where mode_icons/ goes (default: the asset folder)");
    iconsCmd->add_option("--mode", iconModes, "Only this mode id (again for more; default: every mode)")
        ->check(CLI::NonNegativeNumber);
    iconsCmd->add_option("--story", iconStories, "Only this story's card (again for more; default: every story)")
        ->check(CLI::NonNegativeNumber);
    iconsCmd->add_option("--views", iconViews,
                         "Also write each diorama as the story page frames it, grey and in colour, at 540x960 and "
                         "1280x720, into this folder");

    std::vector<std::string> paletteFiles;
    double paletteMin = PaletteCheck::kMinDeltaE;
    CLI::App* paletteCmd = app.add_subcommand(
        "check-palette",
        "Report the pairs of palette colours that a protanope, deuteranope or tritanope could not tell apart "
        "(simulated, CIEDE2000 difference below the threshold); exit 1 if there is any");
    paletteCmd->add_option("FILE", paletteFiles, "Model files (scrambled or plain) or model recipes")->required();
    paletteCmd->add_option("--min-delta-e", paletteMin, "The smallest difference that passes (default 10)")
        ->check(CLI::Range(0.0, 100.0));

    std::string movieModel, movieAssets, movieOut;
    CLI::App* movieCmd = app.add_subcommand(
        "movie",
        "Make a model's turntable movie as the game does (a display is needed: use xvfb-run without one), "
        "with its first, middle and last frames as PNG beside it");
    movieCmd->add_option("MODEL", movieModel, "3 for story model 3, Home5 for topic Home's model 5")->required();
    movieCmd->add_option("--assets", movieAssets, "The asset folder read (default: assets/ of the repository)");
    movieCmd->add_option("--out", movieOut, "Where the movie and its frames go")->required();

    std::string appIconModel = "1", appIconAssets, appIconOut, appIconName = "voxbloom";
    CLI::App* appIconCmd = app.add_subcommand(
        "app-icon",
        "Draw the application icon from a model with the game's renderer (a display is needed): "
        "OUT/64x64/apps/NAME.png, 128x128 and 256x256, on a transparent ground");
    appIconCmd->add_option("--model", appIconModel, "The model drawn (default: story model 1)");
    appIconCmd->add_option("--assets", appIconAssets, "The asset folder read (default: assets/ of the repository)");
    appIconCmd->add_option("--out", appIconOut, "The hicolor folder the sizes go under")->required();
    appIconCmd->add_option("--name", appIconName, "The icon's name (default: voxbloom)");

    // The pointers borrow from the strings in args, which must stay unchanged until parse is done.
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        // CLI11 reports a request for help as an exception derived from ParseError. These handlers
        // must stay ahead of the general one, or --help would end as a usage error with code 2.
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "voxtool: " << e.what() << "\nRun 'voxtool --help' for the commands.\n";
        return 2;
    }

    // Inputs are checked where they are read; anything the checks did not
    // foresee still ends as an error, never as an abort.
    auto dispatch = [&]() -> int {
        // The captures are by reference, which is fine because the lambda is called before run
        // returns.
        if (buildCmd->parsed()) return build(contentDir, assetsDir, checkOnly, out, err);
        if (soundsCmd->parsed()) return sounds(soundsAssetsDir, out, err);
        if (thumbsCmd->parsed())
            return thumbnails(thumbAssets, thumbContent, thumbOut, thumbTopics, thumbModel, out, err);
        if (iconsCmd->parsed()) return icons(iconAssets, iconOut, iconViews, iconModes, iconStories, out, err);
        if (importCmd->parsed()) return import(importIn, importOut, colors, out, err);
        if (paletteCmd->parsed()) return checkPalettes(paletteFiles, paletteMin, out, err);
        if (movieCmd->parsed() || appIconCmd->parsed()) {
            // Both commands use the same renderer and the same kind of report, so they share this
            // branch and differ in their options and in the call made.
            const bool movie = movieCmd->parsed();
            const std::optional<fs::path> assets = assetFolder(movie ? movieAssets : appIconAssets, movie ? "movie" : "app-icon", err);
            if (!assets) return 1;
            MovieRenderer::Options options{.assets = *assets, .out = movie ? movieOut : appIconOut, .iconName = appIconName};
            MovieRenderer::Report report;
            const bool ok = movie ? MovieRenderer::movie(options, movieModel, report)
                                  : MovieRenderer::icon(options, appIconModel, {64, 128, 256}, report);
            for (const auto& e : report.errors) err << "error: " << e << '\n';
            for (const auto& f : report.written) out << f.string() << '\n';
            return ok ? 0 : 1;
        }
        bool scrambled = false;
        if (unscrambleCmd->parsed()) {
            const auto model = loadModel(unscrambleFile, scrambled, err);
            if (!model) return 1;
            // Prints the text of the file itself, not the parsed shape written out again; the
            // shape only served to check it.
            out << model->first << '\n';
            return 0;
        }
        // No other command is left at this point, so infoFile has been filled in by the parser.
        const auto model = loadModel(infoFile, scrambled, err);
        if (!model) return 1;
        const Shape& s = model->second;
        out << fmt::format("{}: {} x {} x {} (x, y, z), {} voxels, {} colours, {}\n", infoFile, s.Size.x,
                           s.Size.y, s.Size.z, s.Points.countFilled(), s.Palette.size(),
                           scrambled ? "scrambled" : "plain JSON");
        return 0;
    };
    try {
        return dispatch();
    } catch (const std::exception& e) {
        err << "voxtool: " << e.what() << '\n';
        return 1;
    }
}

} // namespace vb::voxtool
