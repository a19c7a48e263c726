/*
 * Turns the JSON text of an order table into checked entries, then picks out one topic's entries
 * and ranks them for display. Parsing is all or nothing: the first bad entry ends it with an error
 * naming its position. The topic step writes indexes into the caller's table and returns pointers
 * into it, so the table must outlive the result and must not be resized meanwhile.
 */
#include "game/pages/ModelOrder.hpp"

#include "engine/core/JsonInput.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace vb {

std::optional<std::vector<ModelOrder>> ModelOrder::parseTable(std::string_view text, std::string_view source,
                                                             std::string& error) {
    using json = nlohmann::json;
    std::string why;
    std::optional<json> parsed = JsonInput::parse(text, why);
    // Text that does not parse becomes a null value, which then fails the array check like any
    // other non-array.
    const json doc = parsed ? std::move(*parsed) : json();
    if (!doc.is_array()) {
        error = fmt::format("{}: expected a JSON array of {{\"shapeID\", \"order\"}} entries", source);
        return std::nullopt;
    }
    std::vector<ModelOrder> out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& e = doc[i];
        if (!e.is_object() || !e.contains("shapeID") || !e["shapeID"].is_string() || !e.contains("order") ||
            !e["order"].is_number_integer()) {
            error = fmt::format("{}: entry {} needs a \"shapeID\" text and an integer \"order\"", source, i);
            return std::nullopt;
        }
        // An unsigned number beyond long long still counts as an integer above, so the range is
        // checked here before the narrowing cast.
        const std::optional<long long> order = JsonInput::integer(e["order"]);
        if (!order || *order < INT32_MIN || *order > INT32_MAX) {
            error = fmt::format("{}: entry {} has an order out of range", source, i);
            return std::nullopt;
        }
        out.push_back({e["shapeID"].get<std::string>(), static_cast<int>(*order), 0});
    }
    return out;
}

std::vector<ModelOrder*> ModelOrder::ofTopic(std::vector<ModelOrder>& table, const std::string& topicId) {
    std::vector<ModelOrder*> taken;
    for (ModelOrder& e : table)
        if (e.shapeID.find(topicId) != std::string::npos) {
            // Taken before the sort: orders 30, 10, 20 get indexes 0, 1, 2 and come back as 1, 2,
            // 0.
            e.fakeOrder = static_cast<int>(taken.size());
            taken.push_back(&e);
        }
    std::stable_sort(taken.begin(), taken.end(), [](const ModelOrder* a, const ModelOrder* b) { return a->order < b->order; });
    return taken;
}

} // namespace vb
