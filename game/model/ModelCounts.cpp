/*
 * Turns the counts table from JSON text into a map and back. Reading is strict: the first bad
 * topic or entry rejects the whole table, with a message that names the source. Writing lays out
 * the text by hand, so that each topic takes one line.
 */
#include "game/model/ModelCounts.hpp"

#include "engine/core/JsonInput.hpp"
#include "game/model/Shape.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vb {

std::optional<ModelCounts::Table> ModelCounts::parse(std::string_view text, std::string_view source,
                                                     std::string& error) {
    using json = nlohmann::json;
    std::string why;
    std::optional<json> parsed = JsonInput::parse(text, why);
    if (!parsed || !parsed->is_object()) {
        error = fmt::format("{}: expected a JSON object of topics, each a list of {{\"cells\", \"layers\"}}{}", source,
                            why.empty() ? "" : " (" + why + ")");
        return std::nullopt;
    }
    // The first factor is widened so that the whole product is computed in long long.
    constexpr long long kMaxCells = static_cast<long long>(Shape::kMaxSide) * Shape::kMaxSide * Shape::kMaxSide;
    Table table;
    for (const auto& [topic, models] : parsed->items()) {
        if (!models.is_array()) {
            error = fmt::format("{}: topic \"{}\" is not a list of models", source, topic);
            return std::nullopt;
        }
        // Indexing creates the topic even when its list is empty, so "Home": [] stays in the table
        // with no entries.
        std::vector<Entry>& list = table[topic];
        for (std::size_t i = 0; i < models.size(); ++i) {
            const json& m = models[i];
            // contains comes first, because operator[] on a const json object must not be given a
            // missing key.
            const std::optional<long long> cells =
                m.is_object() && m.contains("cells") ? JsonInput::whole(m["cells"], 0, kMaxCells) : std::nullopt;
            const std::optional<long long> layers =
                m.is_object() && m.contains("layers") ? JsonInput::whole(m["layers"], 1, Shape::kMaxSide) : std::nullopt;
            if (!cells || !layers) {
                error = fmt::format("{}: model {} of \"{}\" needs whole \"cells\" (0 to {}) and \"layers\" (1 to {})",
                                    source, i, topic, kMaxCells, Shape::kMaxSide);
                return std::nullopt;
            }
            list.push_back({static_cast<int>(*cells), static_cast<int>(*layers)});
        }
    }
    return table;
}

std::string ModelCounts::write(const Table& table) {
    std::string out = "{";
    bool firstTopic = true;
    for (const auto& [topic, models] : table) {
        // dump() adds the quotes and escapes whatever the topic id holds.
        out += fmt::format("{}\n  {}: [", firstTopic ? "" : ",", nlohmann::json(topic).dump());
        firstTopic = false;
        for (std::size_t i = 0; i < models.size(); ++i)
            out += fmt::format("{}{{\"cells\":{},\"layers\":{}}}", i ? "," : "", models[i].cells, models[i].layers);
        out += "]";
    }
    // An empty table becomes {} on one line; otherwise the closing brace gets its own line.
    out += firstTopic ? "}\n" : "\n}\n";
    return out;
}

} // namespace vb
