#pragma once
// ModelCounts: how many voxels and layers each shipped topic model has, in a
// small table that `voxtool build` writes next to the model files, so that
// the topic page can show its counts and progress without parsing a model.
//
//   {"Garden": [{"cells": 812, "layers": 21}, ...], "Home": [...]}
//
// Each topic lists its models in index order (the order of its files).
//
//   std::string error;
//   std::optional<ModelCounts::Table> t = ModelCounts::parse(text, "pixel_model_counts", error);
//   int cells = (*t)["Home"][3].cells;
//   std::string text = ModelCounts::write(*t);   // what voxtool build ships

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class ModelCounts {
public:
    static constexpr std::string_view kTable = "pixel_model_counts";

    struct Entry {
        int cells = 0;  // voxels of the model
        int layers = 0; // its Size.y
        bool operator==(const Entry&) const = default;
    };
    using Table = std::map<std::string, std::vector<Entry>>;

    // nullopt with "source: reason" when the text is not such a table (a
    // count below 0 or above what a model can hold counts as not).
    static std::optional<Table> parse(std::string_view text, std::string_view source, std::string& error);
    // One topic a line, sorted by topic id.
    static std::string write(const Table& table);
};

} // namespace vb
