#pragma once
// Shape: the model record. It is what a model file ships (scrambled JSON) and
// what a save stores (plain JSON under ShapeID + "_save"), and the colouring
// scene works on the cached record itself.
//
//   std::string error;
//   std::optional<Shape> shape = Shape::fromJson(text, "data/12", error);
//   if (!shape) { Log::error("{0}", error); return false; }
//   shape->FinishedLayerID = 3;
//   shape->SaveData(&currLayerStatus, coloured);   // writes "12_save"
//
// The JSON form is an object of exactly the public fields below, in their
// order; Finished and Changed are computed and never written. lastLayerStatus
// is an object with decimal member names ("0": true).
//
// Two forms of Points. The plain one, nested arrays [x][z][y], is what model
// files ship and what small models are saved as. A save of a model whose box
// has at least kCompactFromCells cells writes Points as an object instead:
//   "Points": {"encoding": "runs1", "x": 238, "z": 238, "y": 238, "runs": "<base64>"}
// with the cells in [x][z][y] order in VoxelRuns' form. fromJson reads both,
// so records saved before keep loading; an unknown encoding is refused.
//
// Saving. Every save (leaving, finishing, the autosave) takes a snapshot of
// the record on the main thread, which shares the voxel grid instead of
// copying it, and hands it to the key-value store's writer thread, where it
// is serialised and committed (KeyValueStore::setStringLater). The last save
// of a record wins; quitting waits for the writer.
//
// Size.y may be below the height of Points: the colouring set-up lowers it
// when the top layers are empty, and saves keep the lowered value together
// with the full grid. The layers above Size.y must then be empty.

#include "game/model/CameraData.hpp"
#include "game/model/RGBAColor.hpp"
#include "game/model/ShapeSize.hpp"
#include "game/model/VoxelGrid.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vb {

struct Shape {
    // The largest extent a model may have along any axis.
    static constexpr int kMaxSide = 256;
    // The most colours a palette may have.
    static constexpr int kMaxPalette = 63;
    // The most cells a layer can have, so the most entries lastLayerStatus
    // can need: reading stops beyond it (a record with a million entries
    // would otherwise take seconds and hundreds of megabytes).
    static constexpr int kMaxLayerCells = kMaxSide * kMaxSide;
    // Boxes of at least this many cells are saved with compact Points: their
    // plain JSON would be 400 KB and more, mostly of empty cells.
    static constexpr std::size_t kCompactFromCells = 100'000;

    // How toJson writes Points.
    enum class Encoding {
        Plain,   // nested arrays: the shipped form
        Compact, // runs (see above)
        BySize,  // Compact from kCompactFromCells box cells, else Plain: what saves write
    };

    // Progress to write in place of the record's own.
    struct Progress {
        int finishedLayer = 0;
        const std::map<int, bool>* layerStatus = nullptr;
        int finishedCount = 0;
    };

    std::string ShapeID; // record id: "12" for story model 12, "Home3" for topic model 3 of Home
    VoxelGrid Points;    // [x][z][y]; 255 = no voxel, else a palette number
    ShapeSize Size;      // the extent; y is the number of layers to colour
    std::vector<RGBAColor> Palette;
    // Progress inside the layer being coloured: cell position in that layer's
    // cell list -> coloured. Empty when none of its cells is coloured.
    std::map<int, bool> lastLayerStatus;
    int FinishedLayerID = 0; // layers coloured from the bottom; the layer being coloured
    std::string Name;        // display name carried with the record
    // The start view; shared with the camera table when it lists this model.
    std::shared_ptr<CameraData> cameraData = std::make_shared<CameraData>();
    int FinishedCount = 0; // coloured voxels at the last save

    // FinishedLayerID >= Size.y.
    bool Finished() const { return FinishedLayerID >= Size.y; }
    // true moves FinishedLayerID to Size.y; false does nothing.
    void setFinished(bool finished) {
        if (finished) FinishedLayerID = Size.y;
    }
    // Started and not finished: some layer done, or a cell of the first one.
    bool Changed() const {
        return FinishedLayerID < Size.y &&
               (FinishedLayerID > 0 || (FinishedLayerID == 0 && !lastLayerStatus.empty()));
    }

    // The key of the saved record: ShapeID + "_save".
    std::string saveKey() const { return ShapeID + "_save"; }

    // What the topic page shows of a saved record, written next to it by
    // every save under ShapeID + "_progress" ({"layer": 3, "layers": 21,
    // "count": 140}), so the page never parses the record itself.
    struct Summary {
        int finishedLayer = 0; // FinishedLayerID
        int layers = 0;        // Size.y
        int finishedCount = 0; // FinishedCount
        bool finished() const { return finishedLayer >= layers; }
        bool operator==(const Summary&) const = default;
    };
    static std::string summaryKey(std::string_view shapeID) { return std::string(shapeID) + "_progress"; }
    static std::string summaryText(const Summary& s);
    // nullopt for text that is not such a summary (a count below 0, layers
    // outside 1..kMaxSide).
    static std::optional<Summary> parseSummary(std::string_view text);

    // Records progress when the player leaves or finishes the model: sets
    // FinishedCount, copies *status into lastLayerStatus (the caller keeps and
    // clears its own map) and writes the whole record to the key-value store.
    // With no or an empty map the layer being coloured has no coloured cell:
    // when FinishedLayerID is above 0 the record is still written (with an
    // empty lastLayerStatus), so a layer finished just before leaving is kept;
    // at FinishedLayerID 0 nothing is written.
    void SaveData(const std::map<int, bool>* status, int finishedCount);
    // Empties lastLayerStatus and writes the record.
    void ClearData();

    // The JSON text of the record (with `progress` in place of its own).
    std::string toJson(Encoding encoding = Encoding::Plain) const;
    std::string toJson(const Progress& progress, Encoding encoding = Encoding::Plain) const;

    // What a save writes, taken in a moment on the main thread: the record
    // with its grid shared (not copied) and the layer's status as a flat
    // list. text() serialises it (BySize); it only reads, on any thread.
    struct Snapshot;
    std::shared_ptr<const Snapshot> snapshot(const Progress& progress) const;
    // Parses and validates a record. nullopt with "source: reason" in error
    // when the text is not JSON, a member has the wrong type, or the record
    // breaks a rule of validationError().
    static std::optional<Shape> fromJson(std::string_view text, std::string_view source, std::string& error);

    // Why the record cannot be coloured, or empty when it can: each side of
    // Size is 1..kMaxSide; Points has Size.x entries, each with Size.z
    // entries, each with the same number of values, at least Size.y (layers
    // above Size.y empty); the palette has at most kMaxPalette colours; and
    // every value is 255 or below the palette's length.
    std::string validationError() const;

    // Why the progress in a saved record cannot be the model's, or empty when
    // it can: FinishedLayerID is 0..the height of Points, and every cell of
    // lastLayerStatus is a position in a layer (0..Size.x * Size.z - 1).
    // Checked on records read back from the store, where a damaged or edited
    // record would otherwise send the colouring scene out of its layers.
    std::string progressError() const;

    // The saved record under saveKey(): a snapshot handed to the store's
    // writer thread, which serialises and commits it (an error line when
    // there is no key-value store). Reads of the key answer it at once.
    void writeSaved() const;
    // The same with `progress` in place of the record's own: the autosave
    // while the model is coloured. The record itself is left as it is; it
    // takes the progress when the player leaves.
    void writeSavedLater(const Progress& progress) const;
};

struct Shape::Snapshot {
    Shape record; // lastLayerStatus empty: `status` holds it
    std::vector<std::pair<int, bool>> status;
    std::string text() const;
};

} // namespace vb
