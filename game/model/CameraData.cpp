/*
 * Turns camera entries into JSON and back. read and write work at the current position of a reader
 * or writer, so they also serve an entry inside a larger text. The string functions wrap them for
 * a whole text: they refuse anything after the value and put the source name before the reader's
 * error.
 */
#include "game/model/CameraData.hpp"

#include "game/model/JsonReader.hpp"
#include "game/model/JsonWriter.hpp"

#include <fmt/format.h>

namespace vb {

namespace {
// Builds the path shown in errors: "[1]" and "distance" give "[1].distance", while an empty path
// gives just "distance".
std::string member(std::string_view path, std::string_view name) {
    return path.empty() ? std::string(name) : fmt::format("{}.{}", path, name);
}
} // namespace

// Changes only the members it meets, so `out` must come in holding its defaults. After false it
// may be partly filled.
bool CameraData::read(JsonReader& in, std::string_view path, CameraData& out) {
    if (!in.beginObject(path)) return false;
    std::string key;
    while (in.nextMember(key)) {
        bool ok = true;
        if (key == "shapeID")
            ok = in.readString(member(path, key), out.shapeID);
        else if (key == "distance")
            ok = in.readInt(member(path, key), out.distance);
        else if (key == "rx")
            ok = in.readFloat(member(path, key), out.rx);
        else if (key == "ry")
            ok = in.readFloat(member(path, key), out.ry);
        else if (key == "isvideo")
            ok = in.readInt(member(path, key), out.isvideo);
        else
            ok = in.skipValue(); // members of later versions are carried by nobody
        if (!ok) return false;
    }
    // The loop ends at the closing brace but also on a fault in the text; failed() tells the two
    // apart.
    return !in.failed();
}

void CameraData::write(JsonWriter& out) const {
    out.beginObject();
    out.key("shapeID");
    out.string(shapeID);
    out.key("distance");
    out.integer(distance);
    out.key("rx");
    out.number(rx);
    out.key("ry");
    out.number(ry);
    out.key("isvideo");
    out.integer(isvideo);
    out.endObject();
}

std::string CameraData::toJson() const {
    JsonWriter out(96);
    write(out);
    return out.take();
}

std::optional<CameraData> CameraData::fromJson(std::string_view text, std::string_view source,
                                               std::string& error) {
    JsonReader in(text);
    CameraData cam;
    if (!read(in, "", cam) || !in.finish()) {
        error = fmt::format("{}: {}", source, in.error());
        return std::nullopt;
    }
    return cam;
}

std::string CameraData::listToJson(const std::vector<CameraData>& list) {
    JsonWriter out(list.size() * 96 + 2);
    out.beginArray();
    for (const CameraData& cam : list)
        cam.write(out);
    out.endArray();
    return out.take();
}

std::optional<std::vector<CameraData>> CameraData::listFromJson(std::string_view text,
                                                                std::string_view source, std::string& error) {
    JsonReader in(text);
    std::vector<CameraData> list;
    bool ok = in.beginArray("");
    while (ok && in.nextElement()) {
        CameraData cam;
        // The size before the push is the zero-based index of the entry being read. One bad entry
        // ends the loop and the whole table is refused.
        ok = read(in, fmt::format("[{}]", list.size()), cam);
        if (ok) list.push_back(std::move(cam));
    }
    if (!ok || in.failed() || !in.finish()) {
        error = fmt::format("{}: {}", source, in.error());
        return std::nullopt;
    }
    return list;
}

} // namespace vb
