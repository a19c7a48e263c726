#pragma once
// ModelOrder: one entry of the topic page's display order table
// "pixel_model_order", a JSON array of {"shapeID": "Home3", "order": 7}.
// A topic's entries are those whose shapeID contains the topic id; the table
// lists each topic's models in index order, so an entry's place among its
// topic's entries is the model's index (fakeOrder), and `order` is where the
// model shows in the grid (smaller first).
//
//   std::string error;
//   auto table = ModelOrder::parseTable(text, "pixel_model_order", error);
//   std::vector<ModelOrder*> home = ModelOrder::ofTopic(*table, "Home");   // sorted for the grid

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

struct ModelOrder {
    static constexpr std::string_view kTable = "pixel_model_order";

    std::string shapeID;
    int order = 0;
    int fakeOrder = 0; // computed: the model's index in its topic

    // The entries of a table text; nullopt with "source: reason" when it is
    // not a JSON array of objects with a "shapeID" text and an integer "order".
    static std::optional<std::vector<ModelOrder>> parseTable(std::string_view text, std::string_view source,
                                                             std::string& error);
    // The entries of one topic (shapeID contains topicId) in table order get
    // fakeOrder 0, 1, 2...; they are returned sorted by order, ascending.
    static std::vector<ModelOrder*> ofTopic(std::vector<ModelOrder>& table, const std::string& topicId);
};

} // namespace vb
