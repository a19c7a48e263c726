/*
 * Keeps imported models as JSON records in one folder, and the folder is the list: a model is
 * listed when its record file is there. convert only builds a Shape in memory; takeName then picks
 * a name, store writes the record under it and read loads it back. File paths, ShapeID and
 * progress keys are all built from that name, so store, read and remove check it with validName
 * before they touch the disk.
 */
#include "game/model/ImportedModels.hpp"

#include "engine/platform/FileRead.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "game/model/VoxImporter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

namespace vb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordSuffix = ".json";

// The number a name ends in ("red-car-12" -> 12); -1 for none.
long long serialOf(std::string_view name) {
    // Taking the last dash means the digits never carry a sign, so -1 can only mean no number. The
    // digits must run to the end: "car-12b", "car-" and a number too large for the type all give
    // -1.
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos) return -1;
    long long n = -1;
    const auto* end = name.data() + name.size();
    const auto r = std::from_chars(name.data() + dash + 1, end, n);
    return r.ec == std::errc() && r.ptr == end ? n : -1;
}

} // namespace

fs::path ImportedModels::folder() {
    return Paths::current().data / std::string(kFolder);
}

fs::path ImportedModels::recordFile(const std::string& name) {
    return folder() / (name + std::string(kRecordSuffix));
}

fs::path ImportedModels::colourFile(const std::string& name) {
    return folder() / (name + "_color.png");
}

fs::path ImportedModels::greyFile(const std::string& name) {
    return folder() / (name + "_gray.jpg");
}

std::string ImportedModels::cleanStem(const fs::path& source) {
    const std::string stem = source.stem().string();
    std::string out;
    // A run of other characters becomes one dash: "Red Car!" turns into "red-car-", and the
    // trailing dash is cut afterwards. Dashes are never put first, and the length limit applies
    // before that final cut.
    for (const unsigned char c : stem) {
        if (out.size() >= kMaxStem) break;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "model" : out;
}

std::string ImportedModels::takeName(const fs::path& source) {
    KeyValueStore* kv = KeyValueStore::instance();
    // Without a store the count starts from 1 and only the names on disk push it up. With 5 stored
    // and names ending in 3 and 7 on disk, this import gets 8 and 9 is stored.
    int next = kv ? kv->getInt(kNextKey, 1) : 1;
    // Never below a number still on disk (a store that was reset).
    for (const std::string& n : names()) next = static_cast<int>(std::max<long long>(next, serialOf(n) + 1));
    if (kv) kv->setInt(kNextKey, next + 1);
    return fmt::format("{}-{}", cleanStem(source), next);
}

bool ImportedModels::validName(std::string_view name) {
    // The length leaves room for the longest stem, a dash and the ten digits of the largest int:
    // 32 + 1 + 10 = 43, within the limit of 44.
    if (name.empty() || name.size() > kMaxStem + 12 || serialOf(name) < 0) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }) &&
           name.front() != '-';
}

std::vector<std::string> ImportedModels::names() {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist yet sets ec, so the loop never starts and the list is empty.
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Also passes over what store leaves half-way: "car-3.json.tmp" has the extension ".tmp".
        if (p.extension() != kRecordSuffix) continue;
        const std::string name = p.stem().string();
        if (validName(name) && it->is_regular_file(ec)) out.push_back(name);
    }
    // Compares the numbers as numbers, so "car-10" comes after "car-9"; sorted as text it would
    // come first. Names with the same number fall back to text order.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const long long sa = serialOf(a), sb = serialOf(b);
        return sa != sb ? sa < sb : a < b;
    });
    return out;
}

std::string ImportedModels::nameOf(std::string_view shapeID) {
    const std::string prefix = std::string(kTopicId) + "_";
    // An id shorter than the prefix compares unequal here, so the cut below never starts past its
    // end. The rest is returned without a check by validName.
    if (shapeID.substr(0, prefix.size()) != prefix) return {};
    return std::string(shapeID.substr(prefix.size()));
}

std::optional<Shape> ImportedModels::convert(const fs::path& source, std::string& error) {
    std::optional<Shape> shape = VoxImporter::importFile(source, kColors, error);
    if (!shape) return std::nullopt;
    // Name keeps the stem as it is, capitals and spaces included; only the stored name goes
    // through cleanStem.
    shape->Name = source.stem().string();
    const int distance = VoxImporter::fitDistance({shape->Size.x, shape->Size.y, shape->Size.z});
    shape->cameraData = std::make_shared<CameraData>();
    shape->cameraData->distance = distance;
    return shape;
}

bool ImportedModels::store(const std::string& name, const Shape& shape, std::string& error) {
    if (!validName(name)) {
        error = fmt::format("\"{}\" is not a name of an imported model", name);
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder(), ec);
    if (ec) {
        error = fmt::format("{}: cannot make the folder: {}", folder().string(), ec.message());
        return false;
    }
    // Works on a copy, so the caller's shape keeps its own ShapeID while the record gets the one
    // that fits its name.
    Shape record = shape;
    record.ShapeID = shapeId(name);
    const fs::path file = recordFile(name);
    // The temporary file lies beside the record, so the rename stays within one folder and a
    // failed write leaves an older record as it was.
    const fs::path temp = fs::path(file.string() + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << record.toJson(Shape::Encoding::BySize);
        // Closing flushes the last buffered bytes, and that can fail too, so the stream is tested
        // only afterwards.
        out.close();
        if (!out) {
            error = fmt::format("{}: cannot write the model", temp.string());
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        error = fmt::format("{}: cannot put the model in place: {}", file.string(), ec.message());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<Shape> ImportedModels::read(const std::string& name, std::string& error) {
    if (!validName(name)) {
        error = fmt::format("\"{}\" is not a name of an imported model", name);
        return std::nullopt;
    }
    std::string text;
    const fs::path file = recordFile(name);
    if (FileRead::read(file, FileRead::kModelBytes, text, error) != FileRead::Status::Ok) return std::nullopt;
    std::optional<Shape> shape = Shape::fromJson(text, file.string(), error);
    // The id follows the file's name, whatever the text says, so it stays in step with the
    // progress keys.
    if (shape) shape->ShapeID = shapeId(name);
    return shape;
}

bool ImportedModels::remove(const std::string& name, std::string& error) {
    if (!validName(name)) {
        error = fmt::format("\"{}\" is not a name of an imported model", name);
        return false;
    }
    bool ok = true;
    for (const fs::path& f : {recordFile(name), colourFile(name), greyFile(name)}) {
        // A file that is not there is no error for fs::remove, so a model without pictures is
        // deleted normally. If several files fail, error names the last one.
        std::error_code ec;
        fs::remove(f, ec);
        if (ec) {
            error = fmt::format("{}: cannot delete: {}", f.string(), ec.message());
            ok = false;
        }
    }
    if (KeyValueStore* kv = KeyValueStore::instance()) {
        const std::string id = shapeId(name);
        // For "car-3" the first key is "MyModels_car-3_save".
        for (const std::string& key : {id + "_save", id + "_save_corrupt", Shape::summaryKey(id)}) kv->deleteKey(key);
    }
    return ok;
}

} // namespace vb
