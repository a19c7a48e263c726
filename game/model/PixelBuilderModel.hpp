#pragma once
// PixelBuilderModel: the process-wide store of the game's models and of the
// player's state. All static.
//
//   PixelBuilderModel::GoToLevel(0);                     // story model 1 becomes currShape
//   PixelBuilderModel::GoToLevel("Home", 12);            // topic model Home12
//   Shape& shape = *PixelBuilderModel::currShape;        // the cached record itself
//   PixelBuilderModel::CointNumber(PixelBuilderModel::CointNumber() + 30);
//   int bombs = PixelBuilderModel::Prop_BombRemained();  // today's allowance
//
// Models. A story model is addressed by its 0-based mode id lvid and has the
// record id lvid + 1 ("1" for mode 0); a topic model by its topic id and
// 0-based index, with the record id topic id + index ("Home12"). A record
// comes from its saved copy (record id + "_save" in the key-value store) when
// there is a non-empty one, else from its shipped, scrambled file: "data/" +
// record id for a story model, the files of the folder "topic models/" +
// topic id (in Resources' listing order) for a topic. Loaded records stay in
// the caches for the whole run; the colouring scene works on them in place.
//
// Player state. Every property is read from and written to the key-value
// store on every access; the music and vibration switches, which every tap
// asks, are kept once read, until the store's stamp says a value may have
// changed (so they follow a write made behind the model's back as well). A
// missing key reads as its default; flags read true only when the stored integer is exactly 1 and
// are written as 1 or 0. Each property is a getter/setter pair of one name.
//
// First use. The first call of any operation here creates the caches empty,
// loads the camera table "pixel_camera_data" and runs the one-time removal of
// an outdated saved record (DeleteSomeModels), in that order. So the asset
// folder (Resources::current()) and the key-value store must be set first.

#include "engine/core/Event.hpp"
#include "game/model/CameraData.hpp"
#include "game/model/ModelCounts.hpp"
#include "game/model/Shape.hpp"

#include <glm/vec4.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class PixelBuilderModel {
public:
    PixelBuilderModel() = delete;

    // --- Model caches (filled on demand, kept for the run) ---

    // The camera table, in file order. A record the table lists shares that
    // entry as its cameraData.
    static std::vector<std::shared_ptr<CameraData>> cameradatas;
    // Story records by record id (lvid + 1).
    static std::map<int, Shape> allShapes_story;
    // Topic records by topic id, in the order of the topic's files.
    static std::map<std::string, std::vector<Shape>> AllShapes_topic;
    // The model chosen for colouring: the very record in its cache; null
    // until a model is entered.
    static Shape* currShape;

    // --- Loading models ---

    // Makes story model lvid + 1 the current model, loading it if needed.
    // False (currShape unchanged) when it cannot be loaded or coloured.
    static bool GoToLevel(int lvid);
    // Makes topic model lvid of topicId the current model, loading the topic
    // if needed. An index out of range logs "lvid is invalid"; false then,
    // and when the topic cannot be loaded or the model coloured, with
    // currShape unchanged.
    static bool GoToLevel(const std::string& topicId, int lvid);
    // Whether a record can be coloured: it keeps the rules of
    // Shape::validationError() and has a voxel. A record in the caches may have
    // been changed since it was read, so this is asked each time a model is
    // entered. Otherwise logs why (a palette number outside the palette as
    // "error index" and the number) and answers false.
    static bool colourable(const Shape& shape);
    // Loads story model lvid + 1 unless it is cached, then asks the assets to
    // release what nobody holds (on every call). A missing or broken file
    // logs an error naming it, caches nothing and returns false.
    static bool checkStoryDic(int lvid);
    // Loads every model of a topic unless the topic is cached with at least
    // one model. Any missing or broken file (or no file at all) logs an error,
    // caches nothing for the topic and returns false.
    static bool checkDic(const std::string& topicId);
    // The player's imported models (ImportedModels) are the topic
    // ImportedModels::kTopicId: checkDic reads them from the data folder,
    // and is true for none too. After an import or a removal the topic is
    // read again (currShape is dropped if it was one of them).
    static void reloadImported();
    // The unscramble step for shipped model text, with the settings' key.
    static std::string ____(std::string s);
    // The one-time removal: deletes the saved record of story model 16 on the
    // first run without "isFirstInstal6", then stores 0 there.
    static void DeleteSomeModels();

    // --- Player state ---

    // The coin balance ("tessmora_coin_number"). Writing stores the value, or
    // 0 for one below 0, then raises OnCoinChanged with the value as passed.
    static int CointNumber();
    static void CointNumber(int v);
    // Raised on every write of CointNumber (argument: the value passed).
    static inline Event<int> OnCoinChanged;

    // Music and sounds on ("music_switch", default on). Writing also starts
    // the play list "gamebgm" (on) or stops the play list (off).
    static bool music_on();
    static void music_on(bool on);
    // Vibration on ("vibrate_switch", default on). Haptics asks it before
    // every pulse.
    static bool vibrate_on();
    static void vibrate_on(bool on);
    // Colour-blind play: every palette number wears its pattern on its tiles
    // and its pin ("patterns", default off). Writing raises OnPatternsChanged
    // with the value written.
    static bool patterns_on();
    static void patterns_on(bool on);
    static inline Event<bool> OnPatternsChanged;
    // High-contrast numbers: black or white, whichever reads better on the
    // tile or pin, outlined in the other ("high_contrast", default off).
    // Writing raises OnHighContrastChanged.
    static bool high_contrast_on();
    static void high_contrast_on(bool on);
    static inline Event<bool> OnHighContrastChanged;
    // True until the player has finished a first story ("isFirstEnter").
    static bool isFirstEnter();
    static void isFirstEnter(bool v);
    // Tutorial flags (default false): "isFingerTutorFinish",
    // "PropTutorFinished", "PropTutorFinished_Bomb".
    static bool FingerTutorFinished();
    static void FingerTutorFinished(bool v);
    static bool PropTutorFinished_Coloring();
    static void PropTutorFinished_Coloring(bool v);
    static bool PropTutorFinished_Bomb();
    static void PropTutorFinished_Bomb(bool v);
    // The play panel's find button shows always (1), not only for the last
    // ten tiles of a number in a layer (0, the default): "find_always".
    static int find_always();
    static void find_always(int v);
    // Bombs left today (default 3), stored under bombDayKey().
    static int Prop_BombRemained();
    static void Prop_BombRemained(int v);
    // Today's key of the bomb allowance: the local date at midnight,
    // "2026-12-23 00:00:00", from Clock::wallTime(). It changes exactly when
    // the local calendar day does.
    static std::string bombDayKey();

    // The ten play-background colours (display colours, 0..1), in order.
    static const std::vector<glm::vec4> BgColors;

    // Seconds since start-up when a reward video was last about to be shown.
    static inline float lastADShowTime = 0;

    // --- Per-model queries (each loads what it needs first) ---
    //
    // The topic queries answer from the counts table (ModelCounts, shipped
    // by voxtool build) and the progress summaries saves write next to their
    // records (Shape::Summary) while a topic is not loaded, so showing the
    // topic page parses no model. A topic that is not in the table, or a
    // saved record without its summary, loads the topic once instead (the
    // records stay cached, and the missing summaries are written then).

    // Voxels of story model modeId + 1 (values other than 255 in Points); 0
    // when it cannot be loaded.
    static int getCubesCount_story(int modeId);
    // Its FinishedCount; 0 when it cannot be loaded.
    static int getFinishedCubesCount_story(int modeId);
    // Voxels of the topic record with ShapeID topicId + index; 0 when none.
    static int getCubesCount_topic(const std::string& topicId, int index);
    // Its FinishedCount; -1 when there is none.
    static int getFinishedCubesCount_topic(const std::string& topicId, int index);
    // How many models the topic has (0 when it cannot be loaded).
    static int getModelsCntByTopicId(const std::string& topicId);
    // Whether that record's FinishedLayerID >= Size.y; false when none.
    static bool IsFinished(const std::string& topicId, int index);
    // The shipped counts table, read once; empty when it is missing or bad
    // (an error in the log), and then every query loads its topic.
    static const ModelCounts::Table& countsTable();
    // Every topic model is open and none is a video model.
    static bool isUnlocked(const std::string& topicId, int index);
    static bool isVideo(const std::string& topicId, int index);
    // Whether the ad service has a reward video ready for placement pos (game
    // type "tessmora"); false without an ad service. When ready and
    // playImmediately is set, lastADShowTime is stamped first: the caller
    // shows the video at once.
    static bool isRewardAdReady(const std::string& pos, bool playImmediately);

    // What the model asks of the ad service above it. The ad service installs
    // itself while it serves (and removes itself before it goes); with none,
    // no reward video is ready.
    class RewardAds {
    public:
        virtual ~RewardAds() = default;
        virtual bool IsRewardReady(const std::string& placement, const std::string& gameType) = 0;
    };
    static void setRewardAds(RewardAds* ads) { rewardAds_ = ads; }
    static RewardAds* rewardAds() { return rewardAds_; }

    // --- Tools ---

    // Registers the automation calls "PixelBuilderModel.<name>" for the
    // operations, queries and properties, and the inspect "PixelBuilderModel".
    static void registerAutomation();
    // Tests only: empties every cache and currShape and forgets the first use,
    // so the next call runs the first-use steps again against the current
    // assets and store. Stored values are not touched.
    static void resetForTests();

private:
    static inline RewardAds* rewardAds_ = nullptr;
    static void firstUse();
    static void loadCameraTable();
    static void applyCameraTable(Shape& shape);
    // The saved text of recordId when there is a non-empty one. A saved
    // record that is not text (a BLOB, a number) is kept aside as unreadable.
    // `readFailed` is set (and an error logged) when the store could not
    // read it: the record may be there, so the model must not be opened
    // from its shipped file, whose next save would overwrite it.
    static std::optional<std::string> savedText(const std::string& recordId, bool& readFailed);
    // The saved record parsed and its progress checked against its size;
    // when it cannot be used, it is kept aside and nullopt returned.
    static std::optional<Shape> parseSaved(const std::string& recordId, const std::string& text);
    // Moves the saved record of recordId to recordId + "_save_corrupt" (what
    // was there before goes), with an error line that starts with `error`.
    static void keepAside(const std::string& recordId, const std::string& error);
    // A shipped model file unscrambled and parsed; error names source.
    static std::optional<Shape> parseShipped(std::string_view text, const std::string& source,
                                             std::string& error);
    static const Shape* findTopicRecord(const std::string& topicId, int index);
    static bool loadImported();
    // What the queries need of a topic model without loading it; nullopt
    // when the topic is loaded already or must be (see above).
    struct Counts {
        int cells = 0;
        Shape::Summary progress;
    };
    static std::optional<Counts> unloadedCounts(const std::string& topicId, int index);
    static inline std::optional<ModelCounts::Table> counts_;

    static inline bool used_ = false;
    static inline bool cameraTableLoaded_ = false;
};

} // namespace vb
