/*
 * Checks the JSON form of camera entries from three sides: defaults for absent members, an exact
 * round trip, and error texts that lead to the faulty entry.
 */
#include "game/model/CameraData.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(CameraDataTest, MissingMembersKeepTheirDefaults) {
    struct Case {
        const char* json;
        CameraData expected;
    };
    // The last case holds an unknown member with nested values, which must be skipped whole
    // without disturbing the members before it.
    const Case cases[] = {
        {"{}", {"", 180, 20.f, 330.f, 0}},
        {R"({"shapeID":"Home3"})", {"Home3", 180, 20.f, 330.f, 0}},
        {R"({"distance":160,"ry":320})", {"", 160, 20.f, 320.f, 0}},
        {R"({"rx":25.5,"isvideo":1,"later":[1,{"x":null}]})", {"", 180, 25.5f, 330.f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        const std::optional<CameraData> cam = CameraData::fromJson(c.json, "cam", error);
        ASSERT_TRUE(cam.has_value()) << error;
        EXPECT_EQ(*cam, c.expected);
    }
}

TEST(CameraDataTest, WritesItsMembersInOrderAndReadsThemBack) {
    const CameraData cam{"12", 160, 25.f, 320.5f, 1};
    EXPECT_EQ(cam.toJson(), R"({"shapeID":"12","distance":160,"rx":25,"ry":320.5,"isvideo":1})");
    EXPECT_EQ(cam.rotation(), glm::vec3(25.f, 320.5f, 0.f));
    // 0.1 and 0.001 have no exact binary form, so the table compares equal only if the writer
    // prints enough digits to get the same float back.
    const std::vector<CameraData> table = {cam, CameraData{}, CameraData{"Home3", 150, 0.1f, 1e-3f, 0}};
    std::string error;
    EXPECT_EQ(CameraData::listFromJson(CameraData::listToJson(table), "t", error), table) << error;
    EXPECT_EQ(CameraData::listToJson({}), "[]");
}

TEST(CameraDataTest, TableFaultsNameTheTableAndTheEntry) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Indexes count from zero, so the second entry is [1]. A distance of 150.5 is refused, not
    // rounded, and the final case has a complete array followed by a stray bracket.
    const Case cases[] = {
        {R"([{"shapeID":"1"},{"distance":"far"}])",
         "pixel_camera_data: [1].distance: expected an integer, found a string"},
        {R"([{"rx":true}])", "pixel_camera_data: [0].rx: expected a number, found a boolean"},
        {R"([{"distance":150.5}])", "pixel_camera_data: [0].distance: expected an integer, found 150.5"},
        {R"({"shapeID":"1"})", "pixel_camera_data: expected an array, found an object"},
        {R"([1])", "pixel_camera_data: [0]: expected an object, found a number"},
        {R"([{}]])", "pixel_camera_data: unexpected text after the JSON value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(CameraData::listFromJson(c.json, "pixel_camera_data", error).has_value());
        // Finding the text at position 0 is a prefix test, so the message may go on after the
        // expected part.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

} // namespace
} // namespace vb
