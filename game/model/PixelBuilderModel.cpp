/*
 * Keeps the player's stored state and the cache of loaded models behind static methods. Entry
 * points run firstUse() first, which loads the camera table and does a one-time removal. A model
 * comes from its saved record if that is usable, otherwise from the shipped or imported file, and
 * is then cached by story id or by topic. GoToLevel points currShape into those caches, so a list
 * that is dropped must clear it first. Topic queries answer from the counts table and saved
 * summaries while a topic is not loaded, and load it only when those do not suffice.
 */
#include "game/model/PixelBuilderModel.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Clock.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/platform/Settings.hpp"
#include "game/model/ImportedModels.hpp"
#include "game/model/Scramble.hpp"
#include "game/common/MusicController.hpp"
#include "engine/platform/Haptics.hpp"

#include <fmt/format.h>

#include <array>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <string_view>

// Index: stored keys · first use · loading models · player state · queries ·
// automation.

namespace vb {

// --- Stored keys ---

namespace {

// These strings are the names under which players' values are stored. Changing one makes the old
// value unreachable, and reads fall back to the default.
constexpr std::string_view kCoinKey = "tessmora_coin_number";
constexpr std::string_view kPatternsKey = "patterns";
constexpr std::string_view kHighContrastKey = "high_contrast";
constexpr std::string_view kFirstEnterKey = "isFirstEnter";
constexpr std::string_view kFingerTutorKey = "isFingerTutorFinish";
constexpr std::string_view kColoringTutorKey = "PropTutorFinished";
constexpr std::string_view kBombTutorKey = "PropTutorFinished_Bomb";
constexpr std::string_view kFindAlwaysKey = "find_always";
// Only the presence of this key counts; the number stored under it is not read here.
constexpr std::string_view kRemovalDoneKey = "isFirstInstal6";
// What a day's bomb count reads as until something is written under that day's key.
constexpr int kDailyBombs = 3;
// The saved record the one-time removal deletes: story model 16's.
constexpr std::string_view kOutdatedRecordKey = "16_save";
constexpr std::string_view kCameraTable = "pixel_camera_data";
// The product group the ad service is asked about.
constexpr std::string_view kGameType = "tessmora";

// Without a store every read quietly gives the default, just as for a key that was never written;
// only writes log the missing store.
int readInt(std::string_view key, int def) {
    const KeyValueStore* kv = KeyValueStore::instance();
    return kv ? kv->getInt(key, def) : def;
}

void writeInt(std::string_view key, int value) {
    KeyValueStore* kv = KeyValueStore::instance();
    if (kv == nullptr) {
        Log::error("no key-value store: {0} is not written", key);
        return;
    }
    kv->setInt(key, value);
}

// A stored flag is true only when it holds exactly 1.
bool readFlag(std::string_view key, bool def) {
    // The default takes the same path as a stored value: true becomes 1 and passes the comparison.
    // A stored 2 reads as false even when the default is true.
    return readInt(key, def ? 1 : 0) == 1;
}

void writeFlag(std::string_view key, bool value) {
    writeInt(key, value ? 1 : 0);
}

// A flag read on every tap (the sound and vibration switches): kept here
// once read, and read again only when the store says a value may have
// changed since (its stamp), so a tap does not go to the store at all.
struct KeptFlag {
    std::string_view key;
    bool byDefault;
    // Null until the first read, so the first get() with a store present differs from it and goes
    // to the store.
    const KeyValueStore* store = nullptr;
    std::uint64_t stamp = 0;
    bool value = false;

    bool get() {
        const KeyValueStore* kv = KeyValueStore::instance();
        if (kv == nullptr) return byDefault;
        const std::uint64_t now = kv->stamp(); // before the read: a change meanwhile reads again next time
        // The store itself is compared as well as the stamp, because a different store could
        // happen to carry the same stamp.
        if (kv != store || now != stamp) {
            value = kv->getInt(key, byDefault ? 1 : 0) == 1;
            store = kv;
            stamp = now;
        }
        return value;
    }
    void set(bool on) {
        KeyValueStore* kv = KeyValueStore::instance();
        if (kv == nullptr) {
            Log::error("no key-value store: {0} is not written", key);
            return;
        }
        // Kept only when it was stored: what is kept is always what a read
        // of the store answers.
        if (kv->setInt(key, on ? 1 : 0)) {
            value = on;
            store = kv;
            // Taken after the write, so that the write itself does not count as a later change and
            // force another read.
            stamp = kv->stamp();
        }
    }
};

// Both switches read as on until the player has stored a choice.
KeptFlag gMusicFlag{"music_switch", true};
KeptFlag gVibrateFlag{"vibrate_switch", true};

// Expects "#rrggbb" with lowercase letters and checks nothing. For "#a57e81" the red channel is a5
// = 10 * 16 + 5 = 165, or about 0.647 after division by 255; alpha is fixed at 1.
glm::vec4 hexColor(std::string_view hex) {
    auto channel = [&](std::size_t at) {
        auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        return static_cast<float>(digit(hex[at]) * 16 + digit(hex[at + 1])) / 255.f;
    };
    return {channel(1), channel(3), channel(5), 1.f};
}

std::vector<glm::vec4> playBackgrounds() {
    static constexpr std::array<std::string_view, 10> hex = {"#a57e81", "#759592", "#72798a", "#998179",
                                                             "#a57e91", "#787595", "#788a72", "#998c79",
                                                             "#799987", "#86769a"};
    std::vector<glm::vec4> out;
    for (std::string_view h : hex)
        out.push_back(hexColor(h));
    return out;
}

} // namespace

// Held by shared pointers because a model's record shares its entry instead of copying it.
std::vector<std::shared_ptr<CameraData>> PixelBuilderModel::cameradatas;
// Keyed by mode id + 1, the same number that names the record and the file. Adding to a map does
// not move its other entries, so currShape stays valid while more story models load.
std::map<int, Shape> PixelBuilderModel::allShapes_story;
// Each list is built completely before it is stored here and is not grown afterwards, so a pointer
// to one of its records holds until the list is replaced or erased.
std::map<std::string, std::vector<Shape>> PixelBuilderModel::AllShapes_topic;
// Owns nothing: it points at a record inside one of the two caches above, or is null.
Shape* PixelBuilderModel::currShape = nullptr;
const std::vector<glm::vec4> PixelBuilderModel::BgColors = playBackgrounds();

// --- First use ---

void PixelBuilderModel::firstUse() {
    if (used_) return;
    // Set before the steps run, because DeleteSomeModels calls firstUse() itself; set afterwards,
    // the two would call each other without end.
    used_ = true;
    // The caches start empty and BgColors is constant data, so what is left
    // of the first-use steps is the camera table, then the one-time removal.
    loadCameraTable();
    DeleteSomeModels();
}

// Puts the caches and first-use marks back to their starting state. currShape goes together with
// the caches it points into. The key-value store is left alone, so coins, flags and saved records
// outlast the reset.
void PixelBuilderModel::resetForTests() {
    cameradatas.clear();
    allShapes_story.clear();
    AllShapes_topic.clear();
    currShape = nullptr;
    cameraTableLoaded_ = false;
    counts_.reset();
    used_ = false;
}

// Each failure is logged and leaves cameraTableLoaded_ false, which lets checkDic try again later.
// The models still load without the table; they just get no start view from it.
void PixelBuilderModel::loadCameraTable() {
    Resources* res = Resources::current();
    if (res == nullptr) {
        Log::error("{0}: no asset folder is set", kCameraTable);
        return;
    }
    std::shared_ptr<const std::string> text = res->load(kCameraTable);
    if (!text) {
        Log::error("{0}: the camera table is missing", kCameraTable);
        return;
    }
    std::string error;
    std::optional<std::vector<CameraData>> table = CameraData::listFromJson(*text, kCameraTable, error);
    if (!table) {
        Log::error("{0}", error);
        return;
    }
    // Reached only after the whole text has parsed, so a bad table does not wipe entries that are
    // already there.
    cameradatas.clear();
    for (CameraData& cam : *table)
        cameradatas.push_back(std::make_shared<CameraData>(std::move(cam)));
    cameraTableLoaded_ = true;
}

// The first run with a store deletes the outdated record; later runs find the done key and leave
// any newer record of that name alone.
void PixelBuilderModel::DeleteSomeModels() {
    firstUse();
    KeyValueStore* kv = KeyValueStore::instance();
    if (kv == nullptr) {
        Log::error("no key-value store: the one-time removal of {0} did not run", kOutdatedRecordKey);
        return;
    }
    if (!kv->has(kRemovalDoneKey) && kv->has(kOutdatedRecordKey)) kv->deleteKey(kOutdatedRecordKey);
    // Written whether or not there was anything to delete. Otherwise a player who first saves that
    // model later would lose the new record at the next start.
    kv->setInt(kRemovalDoneKey, 0);
}

// --- Loading models ---

std::string PixelBuilderModel::____(std::string s) {
    return scrambleText(s, Settings::current().scrambleKey());
}

// Entries are matched by ShapeID, so callers set the id before calling this. Without a match the
// record keeps the camera data it already has.
void PixelBuilderModel::applyCameraTable(Shape& shape) {
    // The first entry wins; the record shares it, so the table and the record
    // are one start view.
    for (const std::shared_ptr<CameraData>& cam : cameradatas) {
        if (cam && cam->shapeID == shape.ShapeID) {
            shape.cameraData = cam;
            return;
        }
    }
}

// Has three outcomes. Text means a record to parse; nullopt with readFailed false means there is
// nothing usable and the shipped model may be loaded; nullopt with readFailed true means the store
// could not be read, and the caller must stop instead of falling back.
std::optional<std::string> PixelBuilderModel::savedText(const std::string& recordId, bool& readFailed) {
    readFailed = false;
    const KeyValueStore* kv = KeyValueStore::instance();
    if (kv == nullptr) return std::nullopt;
    const std::string key = recordId + "_save";
    Database::Error error;
    auto failed = [&] {
        readFailed = true;
        Log::error("{0}: the saved record could not be read ({1}); the model is not opened, so that its "
                   "progress is not overwritten",
                   key, error.message);
        return std::nullopt;
    };
    // The type is asked first, so that a record of the wrong kind is set aside instead of being
    // mistaken for no record at all.
    const std::optional<Database::Type> type = kv->typeOf(key, error);
    if (error) return failed();
    if (!type) return std::nullopt;
    if (*type != Database::Type::Text) {
        // Not what a save writes: kept like an unreadable record, so that
        // the next save does not quietly overwrite it.
        const char* what = *type == Database::Type::Blob ? "a BLOB" : "a number";
        keepAside(recordId, fmt::format("{0}: the saved record is {1}, not text", key, what));
        return std::nullopt;
    }
    std::optional<KeyValueStore::Value> value = kv->get(key, error);
    if (error) return failed();
    std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
    // An empty saved record counts as none.
    if (text == nullptr || text->empty()) return std::nullopt;
    return std::move(*text);
}

// Returns the record only if it both parses and holds consistent progress. On nullopt the record
// has already been through keepAside, so the caller just loads the original model.
std::optional<Shape> PixelBuilderModel::parseSaved(const std::string& recordId, const std::string& text) {
    const std::string key = recordId + "_save";
    std::string error;
    std::optional<Shape> shape = Shape::fromJson(text, key, error);
    if (shape) {
        // Text can be well formed and still describe progress the model cannot have; that counts
        // as unreadable too.
        const std::string why = shape->progressError();
        if (why.empty()) return shape;
        error = fmt::format("{0}: {1}", key, why);
    }
    // A record that cannot be read would keep the model from ever opening.
    keepAside(recordId, error);
    return std::nullopt;
}

// Renames the record out of the way: for "Home3", "Home3_save" becomes "Home3_save_corrupt". Once
// the old key is free, later loads find no saved record and a new save overwrites nothing of
// value.
void PixelBuilderModel::keepAside(const std::string& recordId, const std::string& error) {
    // Kept for inspection; the shipped model is loaded instead.
    const std::string key = recordId + "_save";
    const std::string aside = recordId + "_save_corrupt";
    KeyValueStore* kv = KeyValueStore::instance();
    const KeyValueStore::WriteResult moved = kv ? kv->renameKey(key, aside) : KeyValueStore::WriteResult{};
    // Its summary would tell of progress the shipped model does not have.
    if (kv) kv->deleteKey(Shape::summaryKey(recordId));
    if (moved)
        Log::error("{0}; the saved record is kept as {1} and the shipped model is loaded instead", error, aside);
    else
        Log::error("{0}; the saved record could not be kept as {1} ({2}) and the shipped model is loaded instead",
                   error, aside, moved.error);
}

// Shipped files are stored scrambled, so the text is first turned back with the key from the
// settings and only then parsed. Saved records skip this step: parseSaved hands them to
// Shape::fromJson as they are.
std::optional<Shape> PixelBuilderModel::parseShipped(std::string_view text, const std::string& source,
                                                     std::string& error) {
    std::string why;
    std::optional<std::string> plain = scrambleTextChecked(text, Settings::current().scrambleKey(), why);
    if (!plain) {
        error = fmt::format("{}: {}", source, why);
        return std::nullopt;
    }
    return Shape::fromJson(*plain, source, error);
}

// Makes sure a story model is in the cache. Mode ids run one below record ids: lvid 15 is cached
// under 16, saved as "16_save" and shipped as "data/16".
bool PixelBuilderModel::checkStoryDic(int lvid) {
    firstUse();
    // The loading sits in a lambda so that each of its early returns still reaches the unloading
    // step below.
    const bool loaded = [&] {
        // INT_MAX is turned away first, because adding 1 to it would overflow.
        if (lvid == INT_MAX) {
            Log::error("mode id {0} has no model", lvid);
            return false;
        }
        const int id = lvid + 1;
        if (allShapes_story.contains(id)) return true;
        const std::string recordId = std::to_string(id);
        std::optional<Shape> shape;
        bool readFailed = false;
        if (std::optional<std::string> saved = savedText(recordId, readFailed)) {
            Log::info("load from local{0}", lvid);
            shape = parseSaved(recordId, *saved);
        }
        if (readFailed) return false; // nothing cached: the next try reads again
        if (!shape) {
            const std::string name = "data/" + recordId;
            Resources* res = Resources::current();
            std::shared_ptr<const std::string> file = res ? res->load(name) : nullptr;
            if (!file) {
                Log::error("{0}: the model file is missing or cannot be read", name);
                return false;
            }
            std::string error;
            shape = parseShipped(*file, name, error);
            if (!shape) {
                Log::error("{0}", error);
                return false;
            }
        }
        // The id has to be set before the camera lookup, which compares it with the table's ids.
        shape->ShapeID = recordId;
        applyCameraTable(*shape);
        allShapes_story.emplace(id, std::move(*shape));
        return true;
    }();
    // Also when the model was cached already: every story load is a point at
    // which what was loaded only to be parsed can go.
    if (Resources* res = Resources::current()) res->unloadUnused();
    return loaded;
}

// Returns false only when a saved record could not be read, and then caches nothing, so the next
// call tries again. An empty list is a valid result. A file that fails to parse is skipped, and
// the models after it move down one index.
bool PixelBuilderModel::loadImported() {
    std::vector<Shape> list;
    for (const std::string& name : ImportedModels::names()) {
        const std::string recordId = ImportedModels::shapeId(name);
        std::optional<Shape> shape;
        bool readFailed = false;
        if (std::optional<std::string> saved = savedText(recordId, readFailed)) shape = parseSaved(recordId, *saved);
        if (readFailed) return false;
        if (!shape) {
            std::string error;
            shape = ImportedModels::read(name, error);
            if (!shape) {
                // One bad file does not hide the others.
                Log::error("{0}; the model is left out of {1}", error, ImportedModels::kTitle);
                continue;
            }
        }
        // The id comes from the model's name and not from its position, so saves still fit when
        // files are added or left out.
        shape->ShapeID = recordId;
        list.push_back(std::move(*shape));
    }
    AllShapes_topic[std::string(ImportedModels::kTopicId)] = std::move(list);
    return true;
}

// Drops the imported topic and reads it again, for instance after its files have changed. If the
// new load fails, the topic stays absent and the next checkDic tries once more.
void PixelBuilderModel::reloadImported() {
    firstUse();
    const auto it = AllShapes_topic.find(std::string(ImportedModels::kTopicId));
    if (it != AllShapes_topic.end()) {
        // currShape must be cleared before the erase, since it may point into the list about to be
        // destroyed.
        for (const Shape& s : it->second)
            if (currShape == &s) currShape = nullptr;
        AllShapes_topic.erase(it);
    }
    loadImported();
}

// Makes sure a topic's whole list is in the cache, all or nothing. Record ids are the topic id
// plus the file's position, so the third file of "Home" is "Home2"; the order of files is what
// ties saves to models.
bool PixelBuilderModel::checkDic(const std::string& topicId) {
    firstUse();
    if (topicId == ImportedModels::kTopicId) {
        // The imported topic counts as loaded even when its list is empty, as there may be no
        // imported models. A shipped topic below needs at least one.
        if (AllShapes_topic.contains(topicId)) return true;
        return loadImported();
    }
    if (auto it = AllShapes_topic.find(topicId); it != AllShapes_topic.end() && !it->second.empty())
        return true;
    const std::string folder = "topic models/" + topicId;
    Resources* res = Resources::current();
    if (res == nullptr) {
        Log::error("{0}: no asset folder is set", folder);
        return false;
    }
    const auto files = res->loadAll(folder);
    // The table may have failed to load at first use. The retry has to come before the loop, where
    // each record looks up its entry.
    if (!cameraTableLoaded_) loadCameraTable();
    if (files.empty()) {
        Log::error("{0}: the topic has no model files", folder);
        return false;
    }
    std::vector<Shape> list;
    list.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // An index-based id, so the loop may not leave out a file: every later model would sit at
        // a list position that no longer matches its id.
        const std::string recordId = topicId + std::to_string(i);
        std::optional<Shape> shape;
        bool readFailed = false;
        if (std::optional<std::string> saved = savedText(recordId, readFailed)) {
            shape = parseSaved(recordId, *saved);
            // A record saved before saves wrote summaries gets its summary
            // now, so the topic page need not load the topic again.
            KeyValueStore* kv = KeyValueStore::instance();
            if (shape && kv && !kv->has(Shape::summaryKey(recordId)))
                kv->setStringLater(Shape::summaryKey(recordId),
                                   Shape::summaryText({shape->FinishedLayerID, shape->Size.y, shape->FinishedCount}));
        }
        // The topic is not cached without it: the next try reads again.
        if (readFailed) return false;
        if (!shape) {
            std::string error;
            shape = parseShipped(*files[i].second, folder + "/" + files[i].first, error);
            if (!shape) {
                Log::error("{0}", error);
                return false;
            }
        }
        shape->ShapeID = recordId;
        applyCameraTable(*shape);
        list.push_back(std::move(*shape));
    }
    // The finished list is stored in one step, so a failure above leaves no half-loaded topic
    // behind.
    AllShapes_topic[topicId] = std::move(list);
    return true;
}

// Tells whether the model can be played: it must pass its own validation and have at least one
// voxel. The reason for a refusal is logged here, so callers just return false.
bool PixelBuilderModel::colourable(const Shape& shape) {
    std::string why = shape.validationError();
    if (why.empty() && shape.Points.countFilled() == 0) why = "it has no voxel";
    if (why.empty()) return true;
    const std::size_t colours = shape.Palette.size();
    // The result is already settled; this pass only finds the first voxel whose number lies
    // outside the palette, so that the log can show it.
    for (const std::uint8_t v : shape.Points.cells())
        if (v != VoxelGrid::kEmpty && v >= colours) {
            Log::error("error index{0}", v);
            break;
        }
    Log::error("model {0} cannot be coloured: {1}", shape.ShapeID, why);
    return false;
}

// Loads a story model and makes it the current one. currShape changes only after every check has
// passed, so a failed call leaves the previous model selected.
bool PixelBuilderModel::GoToLevel(int lvid) {
    if (!checkStoryDic(lvid)) return false;
    // at() cannot throw here: checkStoryDic returned true, so the entry exists and lvid + 1 did
    // not overflow.
    Shape& shape = allShapes_story.at(lvid + 1);
    if (!colourable(shape)) return false;
    currShape = &shape;
    return true;
}

bool PixelBuilderModel::GoToLevel(const std::string& topicId, int lvid) {
    if (!checkDic(topicId)) return false;
    std::vector<Shape>& list = AllShapes_topic.at(topicId);
    // The index is checked against the loaded list. With an empty imported topic every lvid is
    // refused.
    if (lvid < 0 || static_cast<std::size_t>(lvid) >= list.size()) {
        Log::error("lvid is invalid");
        return false;
    }
    Shape& shape = list[static_cast<std::size_t>(lvid)];
    if (!colourable(shape)) return false;
    currShape = &shape;
    return true;
}

// --- Player state ---

int PixelBuilderModel::CointNumber() {
    firstUse();
    return readInt(kCoinKey, 0);
}

// Stores a negative balance as 0. The write comes before the event, so a handler that calls
// CointNumber() already reads the stored balance.
void PixelBuilderModel::CointNumber(int v) {
    firstUse();
    writeInt(kCoinKey, v > 0 ? v : 0);
    // Handlers get the value as passed: callers check the balance before
    // spending, so it is the stored one in practice.
    if (!OnCoinChanged.empty()) OnCoinChanged.invoke(v);
}

// The game's sounds follow the player's music switch kept here.
const bool gMusicSwitchInstalled = [] {
    // Only a callback is handed over during static initialization; the switch is read when the
    // callback runs, and before a store exists it answers with the default.
    MusicController::setMusicSwitch([] { return PixelBuilderModel::music_on(); });
    return true;
}();

// Every haptic the game asks for follows the player's vibration switch.
const bool gVibrationSwitchInstalled = [] {
    Haptics::setSwitch([] { return PixelBuilderModel::vibrate_on(); });
    return true;
}();

bool PixelBuilderModel::music_on() {
    firstUse();
    return gMusicFlag.get();
}

// The flag is set before playback is started or stopped, because the switch given to
// MusicController answers from it; the other way round, turning music on could still meet the old
// "off".
void PixelBuilderModel::music_on(bool on) {
    firstUse();
    gMusicFlag.set(on);
    if (on)
        MusicController::PlaySoundPlayList("gamebgm");
    else
        MusicController::StopPlayListSound();
}

bool PixelBuilderModel::vibrate_on() {
    firstUse();
    return gVibrateFlag.get();
}
void PixelBuilderModel::vibrate_on(bool on) {
    firstUse();
    gVibrateFlag.set(on);
}

bool PixelBuilderModel::patterns_on() {
    firstUse();
    return readFlag(kPatternsKey, false);
}

// Stores the choice, then tells the handlers, so that one reading patterns_on() gets the new
// value. high_contrast_on works the same way.
void PixelBuilderModel::patterns_on(bool on) {
    firstUse();
    writeFlag(kPatternsKey, on);
    if (!OnPatternsChanged.empty()) OnPatternsChanged.invoke(on);
}

bool PixelBuilderModel::high_contrast_on() {
    firstUse();
    return readFlag(kHighContrastKey, false);
}

void PixelBuilderModel::high_contrast_on(bool on) {
    firstUse();
    writeFlag(kHighContrastKey, on);
    if (!OnHighContrastChanged.empty()) OnHighContrastChanged.invoke(on);
}

// The default is true, so a fresh install reads as a first visit until false is written. The
// tutorial flags below start as false instead.
bool PixelBuilderModel::isFirstEnter() {
    firstUse();
    return readFlag(kFirstEnterKey, true);
}
void PixelBuilderModel::isFirstEnter(bool v) {
    firstUse();
    writeFlag(kFirstEnterKey, v);
}

bool PixelBuilderModel::FingerTutorFinished() {
    firstUse();
    return readFlag(kFingerTutorKey, false);
}
void PixelBuilderModel::FingerTutorFinished(bool v) {
    firstUse();
    writeFlag(kFingerTutorKey, v);
}

bool PixelBuilderModel::PropTutorFinished_Coloring() {
    firstUse();
    return readFlag(kColoringTutorKey, false);
}
void PixelBuilderModel::PropTutorFinished_Coloring(bool v) {
    firstUse();
    writeFlag(kColoringTutorKey, v);
}

bool PixelBuilderModel::PropTutorFinished_Bomb() {
    firstUse();
    return readFlag(kBombTutorKey, false);
}
void PixelBuilderModel::PropTutorFinished_Bomb(bool v) {
    firstUse();
    writeFlag(kBombTutorKey, v);
}

// Names the local calendar day. Since the bomb count is stored under this key, a new day simply
// has no value yet and reads as the daily default; nothing has to be reset at midnight.
std::string PixelBuilderModel::bombDayKey() {
    const std::time_t now = Clock::wallTime();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        // Only a time far outside any calendar gets here; one fixed day then.
        Log::error("the clock reads {0}, which has no local date", static_cast<long long>(now));
        return "1970-01-01 00:00:00";
    }
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as 03. The padding
    // keeps one spelling per day, without which reads and writes could miss each other.
    return fmt::format("{:04}-{:02}-{:02} 00:00:00", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int PixelBuilderModel::find_always() {
    firstUse();
    return readInt(kFindAlwaysKey, 0);
}
void PixelBuilderModel::find_always(int v) {
    firstUse();
    writeInt(kFindAlwaysKey, v);
}

int PixelBuilderModel::Prop_BombRemained() {
    firstUse();
    return readInt(bombDayKey(), kDailyBombs);
}

// The day is worked out anew at each call. A count read before midnight and written back after it
// is stored for the new day.
void PixelBuilderModel::Prop_BombRemained(int v) {
    firstUse();
    writeInt(bombDayKey(), v);
}

// --- Queries ---

int PixelBuilderModel::getCubesCount_story(int modeId) {
    if (!checkStoryDic(modeId)) return 0;
    return allShapes_story.at(modeId + 1).Points.countFilled();
}

int PixelBuilderModel::getFinishedCubesCount_story(int modeId) {
    if (!checkStoryDic(modeId)) return 0;
    return allShapes_story.at(modeId + 1).FinishedCount;
}

// Loads the topic if needed and returns null for an unknown topic or index. The pointer goes into
// the cache, so it must not be held across reloadImported().
const Shape* PixelBuilderModel::findTopicRecord(const std::string& topicId, int index) {
    if (!checkDic(topicId)) return nullptr;
    // Records are listed by index: a shipped topic's model i has the id
    // topicId + i, an imported model an id of its own name.
    const std::vector<Shape>& list = AllShapes_topic.at(topicId);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// Loads the counts table once, on first demand, and returns an empty one if it is missing or
// unreadable. With an empty table the queries below fall back to loading topics.
const ModelCounts::Table& PixelBuilderModel::countsTable() {
    if (counts_) return *counts_;
    // Filled with an empty table before the load, so that a failure is remembered and not tried
    // and logged again at every query.
    counts_.emplace();
    Resources* res = Resources::current();
    const std::optional<std::string> text = res ? res->text(ModelCounts::kTable) : std::nullopt;
    if (!text) {
        Log::info("{0}: no counts table; the topic page loads each topic to count it",
                     ModelCounts::kTable);
        return *counts_;
    }
    std::string error;
    if (std::optional<ModelCounts::Table> table = ModelCounts::parse(*text, ModelCounts::kTable, error))
        counts_ = std::move(*table);
    else
        Log::error("{0}; the topic page loads each topic to count it", error);
    return *counts_;
}

namespace {
// An empty list counts as not loaded, so an imported topic without models does too.
bool topicLoaded(const std::map<std::string, std::vector<Shape>>& topics, const std::string& topicId) {
    const auto it = topics.find(topicId);
    return it != topics.end() && !it->second.empty();
}
} // namespace

// Works out a model's counts without loading its topic. nullopt does not mean that the model is
// missing, only that the caller has to load the topic and ask the record.
std::optional<PixelBuilderModel::Counts> PixelBuilderModel::unloadedCounts(const std::string& topicId, int index) {
    firstUse();
    // A loaded record is the truth: the colouring scene changes it in place.
    if (topicLoaded(AllShapes_topic, topicId)) return std::nullopt;
    const ModelCounts::Table& table = countsTable();
    const auto it = table.find(topicId);
    if (it == table.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size()) return std::nullopt;
    const ModelCounts::Entry& entry = it->second[static_cast<std::size_t>(index)];
    // Starts as an untouched model: a table entry of 812 cells and 21 layers gives cells 812 and
    // progress {0, 21, 0}.
    Counts out{entry.cells, {0, entry.layers, 0}};
    const KeyValueStore* kv = KeyValueStore::instance();
    const std::string recordId = topicId + std::to_string(index);
    if (!kv || !kv->has(recordId + "_save")) return out; // never saved: the shipped model as it is
    // There is a save, so zero progress would be wrong. Without a usable summary the nullopt sends
    // the caller to load the topic, and checkDic then writes the summary if it is missing.
    const std::optional<Shape::Summary> summary = Shape::parseSummary(kv->getString(Shape::summaryKey(recordId)));
    if (!summary) return std::nullopt;
    out.progress = *summary;
    return out;
}

int PixelBuilderModel::getCubesCount_topic(const std::string& topicId, int index) {
    if (const std::optional<Counts> c = unloadedCounts(topicId, index)) return c->cells;
    const Shape* shape = findTopicRecord(topicId, index);
    return shape ? shape->Points.countFilled() : 0;
}

// An unknown topic or index gives -1, which tells it apart from a model with nothing finished yet.
int PixelBuilderModel::getFinishedCubesCount_topic(const std::string& topicId, int index) {
    if (const std::optional<Counts> c = unloadedCounts(topicId, index)) return c->progress.finishedCount;
    const Shape* shape = findTopicRecord(topicId, index);
    return shape ? shape->FinishedCount : -1;
}

// Takes the number of models from the counts table when the topic is not loaded, and otherwise
// from the loaded list. A topic that is in neither and cannot be loaded has 0 models.
int PixelBuilderModel::getModelsCntByTopicId(const std::string& topicId) {
    firstUse();
    if (!topicLoaded(AllShapes_topic, topicId)) {
        const ModelCounts::Table& table = countsTable();
        if (const auto it = table.find(topicId); it != table.end() && !it->second.empty())
            return static_cast<int>(it->second.size());
    }
    if (!checkDic(topicId)) return 0;
    return static_cast<int>(AllShapes_topic.at(topicId).size());
}

bool PixelBuilderModel::IsFinished(const std::string& topicId, int index) {
    if (const std::optional<Counts> c = unloadedCounts(topicId, index)) return c->progress.finished();
    const Shape* shape = findTopicRecord(topicId, index);
    // With 21 layers, a FinishedLayerID of 20 is not finished and 21 is.
    return shape != nullptr && shape->FinishedLayerID >= shape->Size.y;
}

// Answers yes whatever the arguments are, even for a topic or index that does not exist.
bool PixelBuilderModel::isUnlocked(const std::string&, int) {
    firstUse();
    return true;
}

bool PixelBuilderModel::isVideo(const std::string&, int) {
    firstUse();
    return false;
}

// Only asks whether an ad is ready; it does not show one. Without an ad service the answer is
// false.
bool PixelBuilderModel::isRewardAdReady(const std::string& pos, bool playImmediately) {
    firstUse();
    RewardAds* ads = rewardAds_;
    if (ads == nullptr || !ads->IsRewardReady(pos, std::string(kGameType))) return false;
    // The moment is noted only when the caller is about to play the ad. It is measured in seconds
    // since startup, so it cannot be compared with wall-clock times.
    if (playImmediately && Clock::hasCurrent())
        lastADShowTime = static_cast<float>(Clock::current().realtimeSinceStartup());
    return true;
}

// --- Automation ---

namespace {

using json = nlohmann::json;

// Accepts true, false and the integers 0 and 1. Anything else throws, including 1.0 and "true", so
// a mistyped argument does not silently switch a setting.
bool flagArgument(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer() && (v == 0 || v == 1)) return v == 1;
    throw std::invalid_argument("a flag is written as true or false");
}

// The parameter types pick the right overload: &M::music_on names both the getter and the setter,
// and only the expected signature tells them apart.
void addFlag(const char* name, bool (*get)(), void (*set)(bool)) {
    Automation::addProperty(
        fmt::format("PixelBuilderModel.{}", name), [get] { return json(get()); },
        [set](const json& v) { set(flagArgument(v)); });
}

// The setter's lambda keeps the name pointer, not a copy, so name must outlive the registration;
// string literals do.
void addInt(const char* name, int (*get)(), void (*set)(int)) {
    Automation::addProperty(
        fmt::format("PixelBuilderModel.{}", name), [get] { return json(get()); },
        [set, name](const json& v) { set(Automation::toInt(v, name)); });
}

} // namespace

void PixelBuilderModel::registerAutomation() {
    using M = PixelBuilderModel;
    // Two or more arguments mean a topic id and an index; a single one is a story mode id.
    Automation::addCall("PixelBuilderModel.GoToLevel", [](const json& args) {
        if (args.size() >= 2) return json(M::GoToLevel(args.at(0).get<std::string>(), Automation::intArg(args, 1)));
        return json(M::GoToLevel(Automation::intArg(args, 0)));
    });
    Automation::addCall("PixelBuilderModel.checkStoryDic",
                        [](const json& args) { return json(M::checkStoryDic(Automation::intArg(args, 0))); });
    Automation::addCall("PixelBuilderModel.checkDic",
                        [](const json& args) { return json(M::checkDic(args.at(0).get<std::string>())); });

    using ModeQuery = int (*)(int);
    const std::pair<const char*, ModeQuery> modeQueries[] = {
        {"getCubesCount_story", &M::getCubesCount_story},
        {"getFinishedCubesCount_story", &M::getFinishedCubesCount_story},
    };
    for (const auto& query : modeQueries) {
        // Copied out so that the lambda holds the function pointer by value; the array it comes
        // from is gone once registration returns.
        const ModeQuery fn = query.second;
        Automation::addCall(fmt::format("PixelBuilderModel.{}", query.first),
                            [fn](const json& args) { return json(fn(Automation::intArg(args, 0))); });
    }

    using TopicQuery = json (*)(const std::string&, int);
    // The queries return int or bool. Wrapping each in a lambda that returns json gives them one
    // function type, so a single loop can register them all.
    const std::pair<const char*, TopicQuery> topicQueries[] = {
        {"getCubesCount_topic",
         [](const std::string& t, int i) { return json(M::getCubesCount_topic(t, i)); }},
        {"getFinishedCubesCount_topic",
         [](const std::string& t, int i) { return json(M::getFinishedCubesCount_topic(t, i)); }},
        {"IsFinished", [](const std::string& t, int i) { return json(M::IsFinished(t, i)); }},
        {"isUnlocked", [](const std::string& t, int i) { return json(M::isUnlocked(t, i)); }},
        {"isVideo", [](const std::string& t, int i) { return json(M::isVideo(t, i)); }},
    };
    for (const auto& query : topicQueries) {
        const TopicQuery fn = query.second;
        Automation::addCall(fmt::format("PixelBuilderModel.{}", query.first), [fn](const json& args) {
            return fn(args.at(0).get<std::string>(), Automation::intArg(args, 1));
        });
    }
    Automation::addCall("PixelBuilderModel.getModelsCntByTopicId", [](const json& args) {
        return json(M::getModelsCntByTopicId(args.at(0).get<std::string>()));
    });
    Automation::addCall("PixelBuilderModel.isRewardAdReady", [](const json& args) {
        // The second argument is optional and counts as false when left out, so a plain question
        // does not change lastADShowTime.
        return json(
            M::isRewardAdReady(args.at(0).get<std::string>(), args.size() > 1 && args.at(1).get<bool>()));
    });

    addInt("CointNumber", &M::CointNumber, &M::CointNumber);
    addFlag("music_on", &M::music_on, &M::music_on);
    addFlag("vibrate_on", &M::vibrate_on, &M::vibrate_on);
    addFlag("patterns_on", &M::patterns_on, &M::patterns_on);
    addFlag("high_contrast_on", &M::high_contrast_on, &M::high_contrast_on);
    addFlag("isFirstEnter", &M::isFirstEnter, &M::isFirstEnter);
    addFlag("FingerTutorFinished", &M::FingerTutorFinished, &M::FingerTutorFinished);
    addFlag("PropTutorFinished_Coloring", &M::PropTutorFinished_Coloring, &M::PropTutorFinished_Coloring);
    addFlag("PropTutorFinished_Bomb", &M::PropTutorFinished_Bomb, &M::PropTutorFinished_Bomb);
    addInt("Prop_BombRemained", &M::Prop_BombRemained, &M::Prop_BombRemained);
    addInt("find_always", &M::find_always, &M::find_always);

    // Takes a snapshot through the normal getters, so inspecting also triggers the first-use steps
    // if nothing has done so yet.
    Automation::addInspect("PixelBuilderModel", [] {
        json state = {
            {"CointNumber", M::CointNumber()},
            {"music_on", M::music_on()},
            {"vibrate_on", M::vibrate_on()},
            {"patterns_on", M::patterns_on()},
            {"high_contrast_on", M::high_contrast_on()},
            {"isFirstEnter", M::isFirstEnter()},
            {"FingerTutorFinished", M::FingerTutorFinished()},
            {"PropTutorFinished_Coloring", M::PropTutorFinished_Coloring()},
            {"PropTutorFinished_Bomb", M::PropTutorFinished_Bomb()},
            {"Prop_BombRemained", M::Prop_BombRemained()},
            {"find_always", M::find_always()},
            {"lastADShowTime", M::lastADShowTime},
        };
        // The currShape key is present in either case, as null when no model is selected, so a
        // reader need not test for it.
        if (const Shape* s = M::currShape) {
            state["currShape"] = {
                {"ShapeID", s->ShapeID},
                {"FinishedLayerID", s->FinishedLayerID},
                {"Size", {{"x", s->Size.x}, {"y", s->Size.y}, {"z", s->Size.z}}},
                {"FinishedCount", s->FinishedCount},
            };
        } else {
            state["currShape"] = nullptr;
        }
        return state;
    });
}

} // namespace vb
