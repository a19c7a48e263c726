/*
 * Turns a model record into JSON and back, checks its rules and queues its saves in the key-value
 * store. A save goes from SaveData or ClearData through writeSaved to writeSavedLater, which
 * freezes the state in a snapshot; the snapshot makes its text when the store's callback runs.
 * toJson and the snapshot share one writer, so both give the same member layout. Reading takes the
 * members in whatever order they come and validates the record once it is complete. Progress is
 * checked apart, by progressError, which fromJson does not call.
 */
#include "game/model/Shape.hpp"

#include "engine/core/JsonInput.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "game/model/JsonReader.hpp"
#include "game/model/JsonWriter.hpp"
#include "game/model/VoxelRuns.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

// Index: saving and snapshots · writing JSON · reading JSON · validation.

namespace vb {

namespace {
// The name of the compact Points form; a later form gets a new name.
constexpr std::string_view kRunsEncoding = "runs1";
} // namespace

// --- Saving ---

void Shape::SaveData(const std::map<int, bool>* status, int finishedCount) {
    // Set before the early return below, so the count in memory changes even when nothing is
    // written.
    FinishedCount = finishedCount;
    if (status == nullptr || status->empty()) {
        // Nothing coloured in the layer being coloured. Layers finished before
        // it are still progress worth keeping; an untouched model is not.
        if (FinishedLayerID <= 0) return;
        lastLayerStatus.clear();
    } else {
        // A copy: the colouring scene goes on using, and later clears, its map.
        lastLayerStatus = *status;
    }
    writeSaved();
}

// Drops only the cell states of the layer being coloured. FinishedLayerID and FinishedCount stay
// and are written again, so the stored record is replaced, not removed.
void Shape::ClearData() {
    lastLayerStatus.clear();
    writeSaved();
}

// Passing a pointer to the member is enough, because snapshot copies the entries before
// writeSavedLater returns.
void Shape::writeSaved() const { writeSavedLater({FinishedLayerID, &lastLayerStatus, FinishedCount}); }

void Shape::writeSavedLater(const Progress& progress) const {
    KeyValueStore* store = KeyValueStore::instance();
    if (store == nullptr) {
        Log::error("no key-value store: the record {0} is not saved", saveKey());
        return;
    }
    // The state is fixed here, on the calling thread, so later changes to this record do not reach
    // the queued text. The callback shares ownership and keeps the snapshot alive until it has
    // run.
    std::shared_ptr<const Snapshot> snap = snapshot(progress);
    store->setStringLater(saveKey(), [snap = std::move(snap)] { return snap->text(); });
    // Built from the same progress as the record above, so the two entries agree. The text is
    // short and is made at once instead of in a callback.
    store->setStringLater(summaryKey(ShapeID), summaryText({progress.finishedLayer, Size.y, progress.finishedCount}));
}

// Doubled braces are how fmt writes a literal brace: layer 3 of 12 with count 450 gives
// {"layer":3,"layers":12,"count":450}.
std::string Shape::summaryText(const Summary& s) {
    return fmt::format("{{\"layer\":{},\"layers\":{},\"count\":{}}}", s.finishedLayer, s.layers, s.finishedCount);
}

// Malformed text, a missing member and a number out of range all give nullopt; the parser's reason
// in why is dropped.
std::optional<Shape::Summary> Shape::parseSummary(std::string_view text) {
    std::string why;
    const std::optional<nlohmann::json> doc = JsonInput::parse(text, why);
    if (!doc || !doc->is_object() || !doc->contains("layer") || !doc->contains("layers") || !doc->contains("count"))
        return std::nullopt;
    constexpr long long kMaxCells = static_cast<long long>(kMaxSide) * kMaxSide * kMaxSide;
    // Layer may be 0, for a model with no finished layer, while layers starts at 1 because
    // validationError refuses a smaller Size.y. The numbers are held to fixed limits, not compared
    // with one another.
    const auto layer = JsonInput::whole((*doc)["layer"], 0, kMaxSide);
    const auto layers = JsonInput::whole((*doc)["layers"], 1, kMaxSide);
    const auto count = JsonInput::whole((*doc)["count"], 0, kMaxCells);
    if (!layer || !layers || !count) return std::nullopt;
    return Summary{static_cast<int>(*layer), static_cast<int>(*layers), static_cast<int>(*count)};
}

std::shared_ptr<const Shape::Snapshot> Shape::snapshot(const Progress& progress) const {
    auto snap = std::make_shared<Snapshot>();
    Shape& r = snap->record;
    r.ShapeID = ShapeID;
    r.Points = Points; // shared, not copied
    r.Size = Size;
    r.Palette = Palette;
    r.FinishedLayerID = progress.finishedLayer;
    r.Name = Name;
    // The camera entry may be the table's, which the main thread owns: a copy.
    r.cameraData = cameraData ? std::make_shared<CameraData>(*cameraData) : nullptr;
    r.FinishedCount = progress.finishedCount;
    // The map's order carries over, which gives writeRecord the sorted range it expects. The
    // entries go into status and not into record.lastLayerStatus, which stays empty; a null
    // layerStatus leaves status empty too.
    if (progress.layerStatus) snap->status.assign(progress.layerStatus->begin(), progress.layerStatus->end());
    return snap;
}

// --- Writing JSON ---

namespace {

// BySize switches to the compact form at kCompactFromCells itself, not one cell above it.
bool compact(const VoxelGrid& points, Shape::Encoding encoding) {
    return encoding == Shape::Encoding::Compact ||
           (encoding == Shape::Encoding::BySize && points.cells().size() >= Shape::kCompactFromCells);
}

void writePoints(JsonWriter& out, const VoxelGrid& points, Shape::Encoding encoding) {
    if (!compact(points, encoding)) {
        // The sides go in the order x, z, y because the cells are stored that way, with y changing
        // fastest. The compact form below names the same three sides for the same cell order.
        out.byteGrid(points.sizeX(), points.sizeZ(), points.sizeY(), points.cells());
        return;
    }
    out.beginObject();
    out.key("encoding");
    out.string(kRunsEncoding);
    out.key("x");
    out.integer(points.sizeX());
    out.key("z");
    out.integer(points.sizeZ());
    out.key("y");
    out.integer(points.sizeY());
    out.key("runs");
    out.string(VoxelRuns::encode(points.cells()));
    out.endObject();
}

// The record's JSON with `status` (a sorted range of cell -> coloured) as its
// lastLayerStatus and the progress counts given.
template <class Status>
std::string writeRecord(const Shape& shape, const Status& status, std::size_t statusSize, int finishedLayer,
                        int finishedCount, Shape::Encoding encoding) {
    // An estimate of the text's length, with up to four characters for a plain cell ("255,") and a
    // quarter of one for a compact cell. A plain grid of 1000 cells with 10 colours and 20 status
    // entries gives 4000 + 480 + 240 + 512 = 5232.
    const std::size_t gridText = compact(shape.Points, encoding) ? shape.Points.cells().size() / 4
                                                                 : shape.Points.cells().size() * 4;
    JsonWriter out(gridText + shape.Palette.size() * 48 + statusSize * 12 + 512);
    out.beginObject();
    out.key("ShapeID");
    out.string(shape.ShapeID);
    out.key("Points");
    writePoints(out, shape.Points, encoding);
    out.key("Size");
    out.beginObject();
    out.key("x");
    out.integer(shape.Size.x);
    out.key("y");
    out.integer(shape.Size.y);
    out.key("z");
    out.integer(shape.Size.z);
    out.key("magnitude");
    out.number(shape.Size.magnitude);
    out.key("sqrMagnitude");
    out.number(shape.Size.sqrMagnitude);
    out.endObject();
    out.key("Palette");
    out.beginArray();
    for (const RGBAColor& c : shape.Palette) {
        out.beginObject();
        out.key("r");
        out.number(c.r);
        out.key("g");
        out.number(c.g);
        out.key("b");
        out.number(c.b);
        out.key("a");
        out.number(c.a);
        out.endObject();
    }
    out.endArray();
    out.key("lastLayerStatus");
    out.beginObject();
    for (const auto& [cell, coloured] : status) {
        // JSON member names are strings, so cell 17 is written as "17". Sixteen bytes hold any
        // 32-bit int (at most 11 characters), so to_chars cannot run out of room; it adds no
        // terminator, hence the explicit length.
        char name[16];
        auto [end, ec] = std::to_chars(name, name + sizeof name, cell);
        out.key(std::string_view(name, static_cast<std::size_t>(end - name)));
        out.boolean(coloured);
    }
    out.endObject();
    out.key("FinishedLayerID");
    out.integer(finishedLayer);
    out.key("Name");
    out.string(shape.Name);
    out.key("cameraData");
    if (shape.cameraData)
        shape.cameraData->write(out);
    else
        out.null();
    out.key("FinishedCount");
    out.integer(finishedCount);
    out.endObject();
    return out.take();
}

} // namespace

std::string Shape::toJson(Encoding encoding) const {
    return toJson({FinishedLayerID, &lastLayerStatus, FinishedCount}, encoding);
}

std::string Shape::toJson(const Progress& progress, Encoding encoding) const {
    // Stands in for a null layerStatus. Being static and of the same type as the map, it lets the
    // next line bind a reference without copying either one.
    static const std::map<int, bool> kNone;
    const std::map<int, bool>& status = progress.layerStatus ? *progress.layerStatus : kNone;
    return writeRecord(*this, status, status.size(), progress.finishedLayer, progress.finishedCount, encoding);
}

// Reads only what the snapshot holds. The cell states must come from status, since
// record.lastLayerStatus was not filled.
std::string Shape::Snapshot::text() const {
    return writeRecord(record, status, status.size(), record.FinishedLayerID, record.FinishedCount,
                       Encoding::BySize);
}

// --- Reading JSON ---

namespace {

// Unknown members are skipped, missing ones keep the value size came with, and a repeated one
// overwrites the earlier value. magnitude and sqrMagnitude are taken as written; validationError
// does not compare them with the sides.
bool readSize(JsonReader& in, ShapeSize& size) {
    if (!in.beginObject("Size")) return false;
    std::string key;
    while (in.nextMember(key)) {
        bool ok = true;
        if (key == "x")
            ok = in.readInt("Size.x", size.x);
        else if (key == "y")
            ok = in.readInt("Size.y", size.y);
        else if (key == "z")
            ok = in.readInt("Size.z", size.z);
        else if (key == "magnitude")
            ok = in.readFloat("Size.magnitude", size.magnitude);
        else if (key == "sqrMagnitude")
            ok = in.readFloat("Size.sqrMagnitude", size.sqrMagnitude);
        else
            ok = in.skipValue();
        if (!ok) return false;
    }
    // nextMember also ends the loop when the reader has failed, so the end of the loop alone does
    // not mean success. The other read functions end on the same test.
    return !in.failed();
}

// path names the colour in error messages: for the fourth entry it is "Palette[3]", and its red
// channel is "Palette[3].r".
bool readColor(JsonReader& in, const std::string& path, RGBAColor& c) {
    if (!in.beginObject(path)) return false;
    std::string key;
    while (in.nextMember(key)) {
        bool ok = true;
        if (key == "r")
            ok = in.readFloat(path + ".r", c.r);
        else if (key == "g")
            ok = in.readFloat(path + ".g", c.g);
        else if (key == "b")
            ok = in.readFloat(path + ".b", c.b);
        else if (key == "a")
            ok = in.readFloat(path + ".a", c.a);
        else
            ok = in.skipValue();
        if (!ok) return false;
    }
    return !in.failed();
}

bool readPalette(JsonReader& in, std::vector<RGBAColor>& palette) {
    palette.clear();
    if (!in.beginArray("Palette")) return false;
    while (in.nextElement()) {
        RGBAColor c;
        // The colour is added only after it has been read, so palette.size() is the index of the
        // one being read.
        if (!readColor(in, fmt::format("Palette[{}]", palette.size()), c)) return false;
        palette.push_back(c);
    }
    return !in.failed();
}

// Points in the compact form: the object after "Points" (see Shape.hpp).
bool readCompactPoints(JsonReader& in, VoxelGrid& points) {
    if (!in.beginObject("Points")) return false;
    std::string key, encoding, runs;
    // -1 marks a side the text did not give; the range check below then refuses it together with
    // values that are too large.
    int nx = -1, nz = -1, ny = -1;
    bool hasRuns = false, hasEncoding = false;
    while (in.nextMember(key)) {
        bool ok = true;
        if (key == "encoding")
            ok = hasEncoding = in.readString("Points.encoding", encoding);
        else if (key == "x")
            ok = in.readInt("Points.x", nx);
        else if (key == "z")
            ok = in.readInt("Points.z", nz);
        else if (key == "y")
            ok = in.readInt("Points.y", ny);
        else if (key == "runs")
            ok = hasRuns = in.readString("Points.runs", runs);
        else
            ok = in.skipValue();
        if (!ok) return false;
    }
    // The checks wait until the whole object is read, since its members may come in any order:
    // runs can precede the sides needed to decode it.
    if (in.failed()) return false;
    // An object is a grid only in a form it names; otherwise it is a plain
    // grid of the wrong type.
    if (!hasEncoding) return in.fail("Points", "expected an array, found an object that names no encoding");
    if (encoding != kRunsEncoding)
        return in.fail("Points.encoding", fmt::format("\"{}\" is not an encoding this game reads", encoding));
    const struct {
        const char* name;
        int value;
    } sides[] = {{"Points.x", nx}, {"Points.z", nz}, {"Points.y", ny}};
    for (const auto& side : sides)
        if (side.value < 0 || side.value > Shape::kMaxSide)
            return in.fail(side.name, fmt::format("{} is missing or outside 0..{}", side.value, Shape::kMaxSide));
    if (!hasRuns) return in.fail("Points.runs", "missing");
    std::vector<std::uint8_t> cells;
    std::string why;
    // The sides are known to be within 0..kMaxSide by now, so a negative value cannot turn into a
    // huge size_t here.
    const std::size_t count = std::size_t(nx) * std::size_t(nz) * std::size_t(ny);
    if (!VoxelRuns::decode(runs, count, cells, why)) return in.fail("Points.runs", why);
    // Reached only after decoding succeeded, so a failed read leaves points as it was. A side of 0
    // passes here but is refused later by validationError, which needs each side to equal a Size
    // of at least 1 or, for y, to reach it.
    points = VoxelGrid(nx, nz, ny, std::move(cells));
    return true;
}

bool readStatus(JsonReader& in, std::map<int, bool>& status) {
    status.clear();
    if (!in.beginObject("lastLayerStatus")) return false;
    std::string key;
    int entries = 0;
    while (in.nextMember(key)) {
        // Counts members read, not map entries, so repeated names use up the limit too and the
        // loop stays bounded.
        if (++entries > Shape::kMaxLayerCells)
            return in.fail("lastLayerStatus",
                           fmt::format("more than {} entries; a layer has at most that many cells",
                                       Shape::kMaxLayerCells));
        int cell = 0;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), cell);
        // The whole name must be one int: "", "12a", "+5" and numbers that overflow are refused.
        // "-3" passes here, and it is progressError that finds it outside the layer.
        if (key.empty() || ec != std::errc() || end != key.data() + key.size())
            return in.fail("lastLayerStatus", fmt::format("member name \"{}\" is not a cell number", key));
        bool coloured = false;
        if (!in.readBool(fmt::format("lastLayerStatus.{}", key), coloured)) return false;
        // The last entry for a cell wins; "7" and "07" are the same cell.
        status[cell] = coloured;
    }
    return !in.failed();
}

} // namespace

std::optional<Shape> Shape::fromJson(std::string_view text, std::string_view source, std::string& error) {
    // Members the text does not mention keep the defaults of a fresh record.
    Shape shape;
    JsonReader in(text);
    bool ok = in.beginObject("");
    std::string key;
    while (ok && in.nextMember(key)) {
        if (key == "ShapeID") {
            ok = in.readString("ShapeID", shape.ShapeID);
        } else if (key == "Points" && in.peek() == JsonReader::Kind::Object) {
            // peek tells the two forms apart before anything is consumed. Only an object is taken
            // as compact; any other kind goes to the plain grid reader below, which reports a
            // wrong type.
            ok = readCompactPoints(in, shape.Points);
        } else if (key == "Points") {
            JsonReader::ByteGrid grid;
            ok = in.readByteGrid("Points", kMaxSide, grid);
            if (ok) shape.Points = VoxelGrid(grid.nx, grid.nz, grid.ny, std::move(grid.cells));
        } else if (key == "Size") {
            ok = readSize(in, shape.Size);
        } else if (key == "Palette") {
            ok = readPalette(in, shape.Palette);
        } else if (key == "lastLayerStatus") {
            ok = readStatus(in, shape.lastLayerStatus);
        } else if (key == "FinishedLayerID") {
            ok = in.readInt("FinishedLayerID", shape.FinishedLayerID);
        } else if (key == "Name") {
            ok = in.readString("Name", shape.Name);
        } else if (key == "cameraData") {
            // null is how a record without a start view is written.
            auto cam = std::make_shared<CameraData>();
            if (in.peek() == JsonReader::Kind::Null)
                ok = in.readNull("cameraData");
            else
                ok = CameraData::read(in, "cameraData", *cam);
            // A null member still gives the record a CameraData with its default values, so after
            // reading one the pointer is not null.
            shape.cameraData = std::move(cam);
        } else if (key == "FinishedCount") {
            ok = in.readInt("FinishedCount", shape.FinishedCount);
        } else {
            ok = in.skipValue();
        }
    }
    // The order matters: finish is asked only when the members were read without error, so the
    // first failure is the one in.error() reports.
    if (!ok || in.failed() || !in.finish()) {
        error = fmt::format("{}: {}", source, in.error());
        return std::nullopt;
    }
    // Size, Points and Palette are checked against each other, which is possible only once all
    // members are in. Progress is not looked at here, so a caller that relies on it has to call
    // progressError as well.
    if (std::string why = shape.validationError(); !why.empty()) {
        error = fmt::format("{}: {}", source, why);
        return std::nullopt;
    }
    return shape;
}

// --- Validation ---

std::string Shape::progressError() const {
    // The layer count itself is allowed, one past the last layer index. With 12 layers in Points,
    // 0..12 passes and 13 is refused.
    if (FinishedLayerID < 0 || FinishedLayerID > Points.sizeY())
        return fmt::format("FinishedLayerID is {}; this model has {} layers", FinishedLayerID, Points.sizeY());
    // Cells are numbered within one layer: 8 by 5 gives 40 cells, 0..39. The cast makes the
    // product 64-bit.
    const long long cells = static_cast<long long>(Size.x) * Size.z;
    for (const auto& [cell, coloured] : lastLayerStatus)
        if (cell < 0 || cell >= cells)
            return fmt::format("lastLayerStatus has cell {}; a layer of this model has {} cells", cell, cells);
    return {};
}

// Returns the first broken rule, or an empty string when all hold. The sides come first because
// the later checks build on them: once Points matches a Size of at least 1, the divisions at the
// end cannot be by zero.
std::string Shape::validationError() const {
    const struct {
        const char* name;
        int value;
    } sides[] = {{"Size.x", Size.x}, {"Size.y", Size.y}, {"Size.z", Size.z}};
    for (const auto& side : sides)
        if (side.value < 1 || side.value > kMaxSide)
            return fmt::format("{} is {}; each side must be 1..{}", side.name, side.value, kMaxSide);

    if (Points.sizeX() != Size.x)
        return fmt::format("Points has {} entries but Size.x is {}", Points.sizeX(), Size.x);
    if (Points.sizeZ() != Size.z)
        return fmt::format("each Points[x] has {} entries but Size.z is {}", Points.sizeZ(), Size.z);
    if (Points.sizeY() < Size.y)
        return fmt::format("each Points[x][z] has {} entries but Size.y is {}", Points.sizeY(), Size.y);
    // Points may be taller than Size.y as long as the extra layers are empty. With Size.y = 10 and
    // 12 layers stored, layers 10 and 11 are checked.
    for (int y = Size.y; y < Points.sizeY(); ++y)
        if (!Points.layerEmpty(y))
            return fmt::format("layer {} of Points has voxels but lies above Size.y = {}", y, Size.y);

    if (Palette.size() > static_cast<std::size_t>(kMaxPalette))
        return fmt::format("Palette has {} colours; at most {} are allowed", Palette.size(), kMaxPalette);

    // First the highest palette number in use, in a loop the compiler turns
    // into vector code (a large model has a million cells): adding 1 wraps
    // kEmpty to 0, so the largest v + 1 is the highest number in use plus 1.
    // Only a record that breaks the rule is walked again to name the cell.
    static_assert(VoxelGrid::kEmpty == 255);
    const std::span<const std::uint8_t> cells = Points.cells();
    unsigned char highestPlusOne = 0;
    for (const std::uint8_t v : cells) {
        // The cast back to unsigned char does the wrapping: 255 + 1 becomes 0, while 4 becomes 5.
        // With 5 colours a highest number of 4 gives 5, which passes; a 5 gives 6, which is
        // refused.
        const auto next = static_cast<unsigned char>(v + 1);
        highestPlusOne = next > highestPlusOne ? next : highestPlusOne;
    }
    const auto colours = static_cast<unsigned>(Palette.size());
    // The first condition does not change during the loop, so a record that keeps the rule skips
    // it entirely.
    for (std::size_t i = 0; highestPlusOne > colours && i < cells.size(); ++i) {
        const std::uint8_t v = cells[i];
        // kEmpty has to be named here, because 255 would otherwise count as a number beyond the
        // palette.
        if (v == VoxelGrid::kEmpty || v < colours) continue;
        const auto ny = static_cast<std::size_t>(Points.sizeY());
        const auto nz = static_cast<std::size_t>(Points.sizeZ());
        // Undoes i = (x * nz + z) * ny + y. With ny = 10 and nz = 4, i = 57 gives x = 57 / 10 / 4
        // = 1, z = 5 % 4 = 1 and y = 7.
        return fmt::format("Points[{}][{}][{}] is {} but the palette has {} colours (use 255 for no voxel)",
                           i / ny / nz, i / ny % nz, i % ny, v, Palette.size());
    }
    return {};
}

} // namespace vb
