#pragma once
// CameraData: the start view of a model (how far the camera is, how the model
// is tilted and turned when the scene is entered). A record carries its own;
// the camera table "pixel_camera_data" (a JSON array of these) overrides it
// for the models it lists.
//
//   std::string error;
//   auto table = CameraData::listFromJson(text, "pixel_camera_data", error);
//   if (!table) Log::error("{0}", error);
//
// Members the JSON does not mention keep the defaults below.

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class JsonReader;
class JsonWriter;

struct CameraData {
    std::string shapeID; // the record id the entry belongs to ("12", "Home3")
    int distance = 180;  // camera distance when the scene is entered
    float rx = 20;       // tilt in degrees
    float ry = 330;      // turn in degrees
    int isvideo = 0;     // flag carried with the entry; nothing depends on it

    // (rx, ry, 0): the model is tilted by -rx and turned by -ry at set-up.
    glm::vec3 rotation() const { return glm::vec3(rx, ry, 0.f); }

    friend bool operator==(const CameraData&, const CameraData&) = default;

    // The JSON object, members in declaration order.
    std::string toJson() const;
    // One JSON object. nullopt with "source: reason" in error when the text is
    // not one, or a member has the wrong type.
    static std::optional<CameraData> fromJson(std::string_view text, std::string_view source,
                                              std::string& error);

    // The camera table: a JSON array of CameraData objects, in order.
    static std::string listToJson(const std::vector<CameraData>& list);
    static std::optional<std::vector<CameraData>> listFromJson(std::string_view text, std::string_view source,
                                                               std::string& error);

    // For readers and writers of records that hold a CameraData: the object at
    // the reader's position, which must be an object (path names it in errors).
    static bool read(JsonReader& in, std::string_view path, CameraData& out);
    void write(JsonWriter& out) const;
};

} // namespace vb
