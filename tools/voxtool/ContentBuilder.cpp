/*
 * Turns numbered model sources, which are text recipes and .vox files, into the scrambled model
 * files and the tables the game loads. The work goes through one in-memory map from asset path to
 * file bytes: collect finds the sources, make turns one of them into a checked model file, and
 * generate runs both and adds the story templates and the camera, order and counts tables. check
 * compares that map with the asset folder, and build writes it there and removes what is stale.
 * Problems gather in the Report, and neither of the two goes on when generate fails.
 */
#include "tools/voxtool/ContentBuilder.hpp"

#include "engine/core/JsonInput.hpp"
#include "engine/platform/FileRead.hpp"
#include "engine/platform/Resources.hpp"
#include "game/model/Scramble.hpp"
#include "game/model/Shape.hpp"
#include "tools/voxtool/ModelRecipe.hpp"
#include "tools/voxtool/PaletteCheck.hpp"
#include "game/model/PaletteReducer.hpp"
#include "game/model/ShapeMaker.hpp"
#include "tools/voxtool/StoryBuilder.hpp"
#include "game/model/VoxImporter.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

// --- Index ---
// Sources    finding the recipes and .vox files and the record each one makes
// Models     one source into one checked, scrambled model file
// Writing    temp files, renames, stale files

namespace vb::voxtool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFolder = "data";
constexpr const char* kTopicFolder = "topic models";
// Ends the name of a half-written file. Since that name does not end in .txt, existingModelFiles
// passes over a temp file left by an interrupted run.
constexpr const char* kTempSuffix = ".voxtool-tmp";

// A directory is listed in no fixed order, so the entries are sorted by name to keep reports and
// results the same on every machine. When the listing breaks off, ec is set and the entries found
// so far are returned.
std::vector<fs::directory_entry> sortedEntries(const fs::path& dir, std::error_code& ec) {
    std::vector<fs::directory_entry> out;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

// An empty string is not a number here, although all_of alone would say yes to it.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A source or asset file as it is now; nullopt when it is missing, is no
// regular file or is larger than a model may be.
std::optional<std::string> readText(const fs::path& p) {
    std::string text, error;
    if (FileRead::read(p, FileRead::kModelBytes, text, error) != FileRead::Status::Ok) return std::nullopt;
    return text;
}

// One entry per line, so a change to one model's view is a one-line diff.
std::string cameraTableText(const std::vector<CameraData>& list) {
    // The separator goes in front of an entry, so none trails after the last one, which JSON would
    // not allow. An empty list gives "[]" on a single line.
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + list[i].toJson();
    out += list.empty() ? "]\n" : "\n]\n";
    return out;
}

} // namespace

// --- Sources ---

struct ContentBuilder::Source {
    fs::path path;
    bool vox = false;
    std::string topic;        // empty for a story model
    std::string shapeID;      // "12", "Home3"
    std::string output;       // relative to the asset folder
    std::string fallbackName; // for .vox files: the file name after "NN-"
    int number = 0;
};

ContentBuilder::ContentBuilder(fs::path content, fs::path assets, int scrambleKey)
    : content_(std::move(content)), assets_(std::move(assets)), scrambleKey_(scrambleKey) {}

// Reports every bad source instead of stopping at the first. Success means that no error was added
// by this call, so the report may already hold older ones.
bool ContentBuilder::collect(std::vector<Source>& sources, Report& report) const {
    const std::size_t errorsBefore = report.errors.size();

    // The sources of one folder by model number; topic is empty for stories.
    auto scan = [&](const fs::path& dir, const std::string& topic) {
        std::map<int, Source> found;
        std::error_code ec;
        for (const auto& entry : sortedEntries(dir, ec)) {
            const std::string file = entry.path().filename().string();
            const std::string ext = entry.path().extension().string();
            // Hidden files, other file types and folders are passed over without a message, so
            // notes can lie beside the sources.
            if (file.starts_with('.') || (ext != ".txt" && ext != ".vox") || !entry.is_regular_file())
                continue;
            const std::string stem = entry.path().stem().string();
            std::size_t digits = 0;
            while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
                ++digits;
            // "12" and "12-boat" pass with two digits, while "boat" and "12boat" are refused. The
            // limit of four digits keeps the number at 9999 or less, so stoi below cannot
            // overflow.
            if (digits == 0 || digits > 4 || (digits < stem.size() && stem[digits] != '-')) {
                report.errors.push_back(fmt::format(
                    "{}: a model source is named NN-anything{} (NN its number)", entry.path().string(), ext));
                continue;
            }
            const int number = std::stoi(stem.substr(0, digits));
            if (topic.empty() && number < 1) {
                report.errors.push_back(fmt::format("{}: story models are numbered from 1 (01 is data/1)",
                                                    entry.path().string()));
                continue;
            }
            // Leading zeros do not count, so "01-a.txt" and "1-b.vox" both make model 1. The first
            // in name order keeps the number and the other is reported.
            if (const auto it = found.find(number); it != found.end()) {
                report.errors.push_back(fmt::format("{}: model number {} is also made by {}",
                                                    entry.path().string(), number, it->second.path.string()));
                continue;
            }
            Source s;
            s.path = entry.path();
            s.vox = ext == ".vox";
            s.topic = topic;
            s.shapeID = topic + std::to_string(number);
            s.output = topic.empty() ? fmt::format("{}/{}.txt", kDataFolder, number)
                                     : fmt::format("{}/{}/{}.txt", kTopicFolder, topic, number);
            // "12-boat" gives "boat", and a bare "12" gives "12".
            s.fallbackName = digits < stem.size() ? stem.substr(digits + 1) : stem;
            s.number = number;
            found.emplace(number, std::move(s));
        }
        // A listing that broke off must fail the run: the sources it missed would otherwise look
        // deleted, and build would remove their model files as stale.
        if (ec) report.errors.push_back(fmt::format("{}: cannot be listed: {}", dir.string(), ec.message()));
        if (!topic.empty()) {
            // The game numbers a topic's models by their place in the folder,
            // so a gap would hand every later model the wrong id and save key.
            int expect = 0;
            // The map yields the numbers in ascending order, so the first mismatch is the gap: for
            // 0, 1, 3 the loop expects 2 and reports it at model 3. It stops there because every
            // later number would mismatch too.
            for (const auto& [number, s] : found) {
                if (number != expect) {
                    report.errors.push_back(fmt::format(
                        "{}: topic {} has no model {}; a topic's models are numbered 0, 1, 2... without gaps",
                        s.path.string(), topic, expect));
                    break;
                }
                ++expect;
            }
        }
        // Goes by number, so model 2 comes before model 10 although the file names sort the other
        // way round.
        for (auto& [number, s] : found)
            sources.push_back(std::move(s));
    };

    const fs::path stories = content_ / "stories", topics = content_ / "topics";
    std::error_code ec;
    // A content folder may lack stories or topics; a missing one adds no sources and is no error.
    if (fs::is_directory(stories, ec)) scan(stories, "");
    if (fs::is_directory(topics, ec)) {
        for (const auto& entry : sortedEntries(topics, ec)) {
            if (!entry.is_directory()) continue;
            const std::string topic = entry.path().filename().string();
            if (topic.starts_with('.')) continue;
            const bool plain = std::all_of(topic.begin(), topic.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            });
            // A record id is the topic id followed by the index, so a topic
            // ending in a digit would share ids with another ("Home1" 2 and "Home" 12).
            if (!plain || (topic.back() >= '0' && topic.back() <= '9')) {
                report.errors.push_back(
                    fmt::format("{}: a topic id is letters, digits and '_', and does not end in a digit",
                                entry.path().string()));
                continue;
            }
            scan(entry.path(), topic);
        }
    }
    return report.errors.size() == errorsBefore;
}

// --- Models ---

bool ContentBuilder::make(const Source& source, Files& files, std::vector<CameraData>& cameras,
                          std::map<int, Shape>& storyModels,
                          std::map<std::string, std::map<int, ModelCounts::Entry>>& counts, Report& report) const {
    std::string error;
    std::optional<Shape> shape;
    const std::string where = source.path.string();
    if (source.vox) {
        // The importer is not given the model's id, so the id is set afterwards, on the record and
        // on its camera data alike. A .vox model adds no row to the camera table.
        shape = VoxImporter::importFile(source.path, kVoxColors, error);
        if (shape) {
            shape->ShapeID = source.shapeID;
            shape->Name = source.fallbackName;
            shape->cameraData->shapeID = source.shapeID;
        }
    } else if (std::optional<ModelRecipe> recipe = ModelRecipe::load(source.path, error)) {
        // Keeps the order of the recipe's palette, so index i means the same colour in colors, in
        // used.remap and in recipe->palette.
        std::vector<RGBAColor> colors;
        for (const auto& e : recipe->palette)
            colors.push_back(e.color);
        // The result holds the palette without unused colours and, for each old index, the new
        // one, or kEmpty where the colour was dropped.
        const PaletteReducer::Result used = PaletteReducer::keepUsed(recipe->points, colors);
        for (std::size_t i = 0; i < recipe->palette.size(); ++i)
            if (used.remap[i] == VoxelGrid::kEmpty)
                report.warnings.push_back(
                    fmt::format("{}:{}: colour '{}' is used by no voxel and is left out", where,
                                recipe->palette[i].line, recipe->palette[i].key));
        // From here on the points hold indices into used.palette, so the two must be handed on
        // together.
        PaletteReducer::apply(recipe->points, used);
        // Colours a colour-blind player would mix up, named as the game
        // numbers them and as the recipe describes them.
        std::vector<PaletteCheck::Swatch> swatches = PaletteCheck::swatches(used.palette);
        // Goes over the old palette but writes to the swatch at the new index. Dropped colours
        // have no swatch and must be skipped, since kEmpty is no valid index.
        for (std::size_t i = 0; i < recipe->palette.size(); ++i)
            if (used.remap[i] != VoxelGrid::kEmpty) {
                PaletteCheck::Swatch& s = swatches[static_cast<std::size_t>(used.remap[i])];
                s.label += fmt::format(" '{}'", recipe->palette[i].key);
                s.note = recipe->palette[i].note;
            }
        for (const PaletteCheck::Clash& c : PaletteCheck::clashes(swatches))
            report.paletteWarnings.push_back(PaletteCheck::describe(where, swatches, c));
        const CameraData camera = recipe->camera(source.shapeID);
        // Only a camera written in the recipe goes into the table. The model itself gets its
        // camera data either way.
        if (recipe->hasCamera) cameras.push_back(camera);
        shape =
            ShapeMaker::make(source.shapeID, recipe->name, std::move(recipe->points), used.palette, camera);
    }
    if (!shape) {
        report.errors.push_back(error);
        return false;
    }
    if (const std::string why = shape->validationError(); !why.empty()) {
        report.errors.push_back(fmt::format("{}: {}", where, why));
        return false;
    }
    // Recipes had their palette checked above, with their own keys and notes in the labels. A .vox
    // file has neither, so its finished palette is checked as it is.
    if (source.vox) {
        const std::vector<PaletteCheck::Swatch> swatches = PaletteCheck::swatches(shape->Palette);
        for (const PaletteCheck::Clash& c : PaletteCheck::clashes(swatches))
            report.paletteWarnings.push_back(PaletteCheck::describe(where, swatches, c));
    }

    // Read the file back exactly as the game will: unscramble, then parse.
    const std::string json = shape->toJson();
    // The same function with the same key both scrambles and unscrambles, so applying it twice
    // must give back the exact JSON. If the first pass fails, back stays empty and is caught by
    // the same test.
    std::optional<std::string> scrambled = scrambleTextChecked(json, scrambleKey_, error);
    std::optional<std::string> back =
        scrambled ? scrambleTextChecked(*scrambled, scrambleKey_, error) : std::nullopt;
    if (!back || *back != json) {
        report.errors.push_back(
            fmt::format("{}: the scrambled model does not unscramble to its JSON {}", where, error));
        return false;
    }
    const std::optional<Shape> reread = Shape::fromJson(*back, source.output, error);
    // Parsing alone is not enough: a field lost or rounded on the way in would still parse.
    // Writing the record out again and comparing the text catches that.
    if (!reread || reread->toJson() != json) {
        report.errors.push_back(fmt::format("{}: the model file made from it does not read back: {}", where,
                                            reread ? "its JSON changes on the way" : error));
        return false;
    }
    files[source.output] = std::move(*scrambled);
    // Taken from the record that was read back, so the table counts what the game will load: the
    // filled voxels and the height.
    if (!source.topic.empty())
        counts[source.topic][source.number] = {reread->Points.countFilled(), reread->Size.y};
    // The dioramas show the very record the game colours.
    if (source.topic.empty()) storyModels.insert_or_assign(source.number, std::move(*reread));
    ++report.models;
    return true;
}

// Fills files completely or returns false; after a failure its content is incomplete and must not
// be written. Every source is tried first, so one run reports the problems of them all.
bool ContentBuilder::generate(Files& files, Report& report) const {
    files.clear();
    std::vector<Source> sources;
    bool ok = collect(sources, report);
    std::vector<CameraData> cameras;
    std::map<int, Shape> storyModels;
    std::map<std::string, std::map<int, ModelCounts::Entry>> counts;
    for (const Source& s : sources)
        ok = make(s, files, cameras, storyModels, counts, report) && ok;
    if (!ok) return false;

    const fs::path storyFolder = content_ / "stories";
    if (StoryBuilder::hasStories(storyFolder)) {
        // Holds pointers into storyModels, so that map must outlive this call and stay unchanged
        // during it.
        StoryBuilder::Models models;
        for (const auto& [number, shape] : storyModels)
            models.emplace(number, &shape);
        if (!StoryBuilder::generate(storyFolder, models, files, report.errors)) return false;
    }

    // Natural order puts "Home2" before "Home10". The table then depends only on the ids and not
    // on the order in which the sources were found.
    std::sort(cameras.begin(), cameras.end(), [](const CameraData& a, const CameraData& b) {
        return Resources::naturalLess(a.shapeID, b.shapeID);
    });
    const std::string table = cameraTableText(cameras);
    std::string error;
    const auto reread = CameraData::listFromJson(table, kCameraTable, error);
    if (!reread || *reread != cameras) {
        report.errors.push_back(
            fmt::format("{}: the camera table does not read back: {}", kCameraTable, error));
        return false;
    }
    files[kCameraTable] = table;

    // The order table: topics by folder name, each topic's models by index.
    std::map<std::string, int> topics;
    // A count per topic is enough, because collect has made sure that its models are numbered from
    // 0 without gaps.
    for (const Source& s : sources)
        if (!s.topic.empty()) ++topics[s.topic];
    std::string order = "[";
    bool first = true;
    for (const auto& [topic, count] : topics) {
        const std::optional<TopicInfo> info = readTopicInfo(content_ / "topics" / topic, count, error);
        if (!info) {
            report.errors.push_back(error);
            return false;
        }
        const std::vector<int> ranks = displayRanks(*info, count);
        for (int i = 0; i < count; ++i) {
            // A row reads {"shapeID":"Home2","order":0}. The doubled braces are how fmt writes a
            // literal brace.
            order += fmt::format("{}\n  {{\"shapeID\":\"{}{}\",\"order\":{}}}", first ? "" : ",", topic, i,
                                 ranks[static_cast<std::size_t>(i)]);
            first = false;
        }
    }
    order += first ? "]\n" : "\n]\n";
    files[kOrderTable] = order;

    // The counts table: each topic's models in index order, as the game lists
    // their files.
    ModelCounts::Table countTable;
    // The inner map runs by model number and the numbers have no gaps, so an entry's position in
    // the list is the model's index.
    for (const auto& [topic, models] : counts)
        for (const auto& [number, entry] : models)
            countTable[topic].push_back(entry);
    const std::string countText = ModelCounts::write(countTable);
    const auto countsBack = ModelCounts::parse(countText, kCountsTable, error);
    if (!countsBack || *countsBack != countTable) {
        report.errors.push_back(fmt::format("{}: the counts table does not read back: {}", kCountsTable, error));
        return false;
    }
    files[kCountsTable] = countText;
    return true;
}

// Without a topic file the defaults are returned, which is no failure. An empty result means the
// file was there but wrong, and error then says how.
std::optional<ContentBuilder::TopicInfo> ContentBuilder::readTopicInfo(const fs::path& topicFolder, int models,
                                                                       std::string& error) {
    TopicInfo info;
    const fs::path file = topicFolder / kTopicFile;
    std::error_code ec;
    if (!fs::exists(file, ec)) return info;
    const std::optional<std::string> text = readText(file);
    std::string why;
    const std::optional<nlohmann::json> parsed = text ? JsonInput::parse(*text, why) : std::nullopt;
    // A file that cannot be read or parsed becomes a null value here, so the object test below
    // reports all these cases with one message.
    const nlohmann::json doc = parsed ? *parsed : nlohmann::json();
    if (!doc.is_object()) {
        error = fmt::format("{}: expected a JSON object with \"icon\" and \"order\"", file.string());
        return std::nullopt;
    }
    // Accepts 0 to models - 1. The type is tested first because get throws on a value that is no
    // number, and the range is tested as long long so that a large number is not cut down to an
    // int that fits.
    auto index = [&](const nlohmann::json& v, const char* what) -> std::optional<int> {
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= models) {
            error = fmt::format("{}: {} {} is not a model of this topic (0 to {})", file.string(), what, v.dump(),
                                models - 1);
            return std::nullopt;
        }
        return v.get<int>();
    };
    if (doc.contains("icon")) {
        const std::optional<int> icon = index(doc["icon"], "the icon");
        if (!icon) return std::nullopt;
        info.icon = *icon;
    }
    if (doc.contains("order")) {
        if (!doc["order"].is_array()) {
            error = fmt::format("{}: \"order\" is a list of model indices", file.string());
            return std::nullopt;
        }
        // The order may leave models out, since displayRanks puts those behind the listed ones,
        // but naming a model twice is an error.
        std::set<int> seen;
        for (const nlohmann::json& v : doc["order"]) {
            const std::optional<int> i = index(v, "the order's entry");
            if (!i) return std::nullopt;
            if (!seen.insert(*i).second) {
                error = fmt::format("{}: model {} is listed twice in \"order\"", file.string(), *i);
                return std::nullopt;
            }
            info.order.push_back(*i);
        }
    }
    return info;
}

// Gives each model, by index, its place on display. With 4 models and the order 2, 0, model 2 gets
// rank 0 and model 0 rank 1; the unlisted models 1 and 3 follow with 2 and 3, so the result is 1,
// 2, 0, 3.
std::vector<int> ContentBuilder::displayRanks(const TopicInfo& info, int models) {
    // -1 marks a model without a rank yet. A negative count is raised to 0, because as a size it
    // would become enormous.
    std::vector<int> ranks(static_cast<std::size_t>(std::max(models, 0)), -1);
    int next = 0;
    // next advances only when a rank is given out, so an index that is out of range or repeated
    // leaves no hole in the ranks.
    for (int i : info.order)
        if (i >= 0 && i < models && ranks[static_cast<std::size_t>(i)] < 0) ranks[static_cast<std::size_t>(i)] = next++;
    for (int& r : ranks)
        if (r < 0) r = next++;
    return ranks;
}

// --- Writing ---

std::vector<std::string> ContentBuilder::existingModelFiles() const {
    std::vector<std::string> out;
    std::error_code ec;
    auto numbered = [&](const fs::path& dir, const std::string& prefix) {
        std::error_code lec;
        for (const auto& e : sortedEntries(dir, lec))
            if (e.path().extension() == ".txt" && allDigits(e.path().stem().string()) && e.is_regular_file())
                out.push_back(prefix + e.path().filename().string());
    };
    numbered(assets_ / kDataFolder, std::string(kDataFolder) + "/");
    for (std::string& t : StoryBuilder::existingTemplates(assets_))
        out.push_back(std::move(t));
    for (const auto& topic : sortedEntries(assets_ / kTopicFolder, ec))
        if (topic.is_directory())
            numbered(topic.path(), fmt::format("{}/{}/", kTopicFolder, topic.path().filename().string()));
    return out;
}

// Writes nothing. The return value only says whether the sources could be generated; differences
// still give true, so the caller has to look at the list as well.
bool ContentBuilder::check(std::vector<std::string>& differences, Report& report) const {
    Files files;
    if (!generate(files, report)) return false;
    for (const auto& [rel, bytes] : files) {
        const std::optional<std::string> now = readText(assets_ / rel);
        // readText also gives nothing for a file that is too large or not a regular one, so those
        // are listed as missing too.
        if (!now)
            differences.push_back("missing: " + rel);
        else if (*now != bytes)
            differences.push_back("out of date: " + rel);
    }
    for (const std::string& rel : existingModelFiles())
        if (!files.count(rel)) differences.push_back("stale: " + rel);
    return true;
}

// Works in three stages: temp files for all that changed, then the renames, then the removal of
// stale files. An error while writing leaves the old files as they were, and stale files go only
// after every new one is in place.
bool ContentBuilder::build(Report& report) const {
    Files files;
    if (!generate(files, report)) return false;

    // Write every changed file beside its target first; only when all of
    // them are on disk are they renamed over the old ones.
    std::vector<std::pair<fs::path, fs::path>> pending; // temp, target
    auto dropTemps = [&] {
        std::error_code ec;
        for (const auto& [temp, target] : pending)
            fs::remove(temp, ec);
    };
    for (const auto& [rel, bytes] : files) {
        const fs::path target = assets_ / rel;
        // A file that already holds the right bytes is left alone and not counted as written. A
        // missing file compares as different and so gets written.
        if (readText(target) == bytes) continue;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        // The temp file lies in the target's own folder, for example data/.12.txt.voxtool-tmp, so
        // the rename stays within one file system and need not copy.
        const fs::path temp = target.parent_path() / ("." + target.filename().string() + kTempSuffix);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the last bytes, so a full disk may show only now; the stream is
        // therefore tested after the close.
        out.close();
        if (ec || !out) {
            // This temp file is not in pending yet, so dropTemps would miss it.
            fs::remove(temp, ec);
            dropTemps();
            report.errors.push_back(fmt::format("{}: cannot be written", target.string()));
            return false;
        }
        pending.emplace_back(temp, target);
    }
    // When a rename fails, the files already replaced stay new and the rest keep their old
    // content. The clean-up starts at the failed one, because earlier temp files no longer exist
    // under their temp names.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        std::error_code ec;
        fs::rename(pending[i].first, pending[i].second, ec);
        if (ec) {
            for (std::size_t j = i; j < pending.size(); ++j)
                fs::remove(pending[j].first, ec);
            report.errors.push_back(
                fmt::format("{}: cannot be replaced: {}", pending[i].second.string(), ec.message()));
            return false;
        }
        ++report.written;
    }

    std::set<fs::path> touchedTopics;
    for (const std::string& rel : existingModelFiles()) {
        if (files.count(rel)) continue;
        std::error_code ec;
        if (fs::remove(assets_ / rel, ec))
            ++report.removed;
        else
            report.errors.push_back(
                fmt::format("{}: stale, but cannot be removed", (assets_ / rel).string()));
        // Only topic folders are remembered, so the data folder stays even when it runs empty.
        if (rel.starts_with(kTopicFolder)) touchedTopics.insert((assets_ / rel).parent_path());
    }
    // A topic folder the sources no longer have goes with its last file.
    for (const fs::path& dir : touchedTopics) {
        std::error_code ec;
        // A folder that still holds other files is kept, and so is one that cannot be examined,
        // since is_empty then returns false.
        if (fs::is_empty(dir, ec)) fs::remove(dir, ec);
    }
    // Looks at the whole report, so errors it already held before this call give false as well.
    return report.errors.empty();
}

} // namespace vb::voxtool
