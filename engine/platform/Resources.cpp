/*
 * Turns resource names into files below the asset root and reads them, directly or through a
 * cache. A name passes acceptName(), which judges its spelling alone, then look(), which follows
 * links and checks that the target lies in the root; firstFile() repeats look() for each suffix
 * and read() loads the winner. A refusal ends the search with an error, while a name that is
 * merely missing gives an empty result silently. listTexts() picks and orders the files of a
 * folder for both texts() and loadAll(). After construction only cache_ changes.
 */
#include "engine/platform/Resources.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/FileRead.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <system_error>

namespace vb {

namespace fs = std::filesystem;

namespace {

// The extensions a text resource may carry, in the order they are preferred.
constexpr std::array<std::string_view, 3> kTextExtensions = {".json", ".txt", ".bytes"};

// Position in kTextExtensions, lower being preferred, or -1 for no text file: ".txt" gives 1,
// ".png" gives -1. Case matters, so ".JSON" gives -1.
int textRank(std::string_view extension) {
    int rank = 0;
    for (std::string_view e : kTextExtensions) {
        if (e == extension) return rank;
        ++rank;
    }
    return -1;
}

// ASCII digits only, whatever the locale, and valid for negative char values, which std::isdigit
// is not.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A name as it can be shown in a log line (a NUL would cut the line short).
std::string printable(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

// An empty folder gives the bare leaf, since a leading '/' would make acceptName() refuse the
// result. A folder that already ends in '/' gets no second one.
std::string joinName(std::string_view folder, std::string_view leaf) {
    if (folder.empty()) return std::string(leaf);
    std::string out(folder);
    if (out.back() != '/') out += '/';
    out += leaf;
    return out;
}

} // namespace

// root_ keeps the links of the given path and starts every path handed out; canonicalRoot_ has
// them resolved and is what inside() compares with. A missing folder is logged, but the object is
// still usable and finds nothing.
Resources::Resources(fs::path root) {
    std::error_code ec;
    // Absolute from here on, so a later change of the working folder does not move the root.
    root_ = fs::absolute(root, ec).lexically_normal();
    if (ec) root_ = root.lexically_normal();
    // "assets/" normalises to "assets/" with an empty last part; drop it so
    // joined names and the containment check see the same components.
    if (!root_.has_filename() && root_.has_relative_path()) root_ = root_.parent_path();
    // The weak form accepts parts that do not exist, so a missing root still gets a path to
    // compare with.
    canonicalRoot_ = fs::weakly_canonical(root_, ec);
    if (ec) canonicalRoot_ = root_;
    if (!canonicalRoot_.has_filename() && canonicalRoot_.has_relative_path())
        canonicalRoot_ = canonicalRoot_.parent_path();
    if (!fs::is_directory(canonicalRoot_, ec)) Log::error("asset folder {0} does not exist", root_.string());
}

// The file system is not touched here. An empty name passes and stands for the root itself.
bool Resources::acceptName(std::string_view name) {
    const char* reason = nullptr;
    if (name.find('\0') != std::string_view::npos)
        reason = "it contains a NUL";
    else if (name.find('\\') != std::string_view::npos)
        reason = "it contains a backslash (use '/')";
    else if (!name.empty() && name.front() == '/')
        reason = "it is absolute";
    else {
        std::size_t start = 0;
        // Whole parts are compared, so "v..2" passes while "a/../x" stops at its second part. With
        // "a/" the last round has start == size and sees an empty part, which is harmless.
        while (start <= name.size()) {
            std::size_t end = name.find('/', start);
            if (end == std::string_view::npos) end = name.size();
            if (name.substr(start, end - start) == "..") {
                reason = "it contains '..'";
                break;
            }
            start = end + 1;
        }
    }
    if (reason == nullptr) return true;
    Log::error("resource '{0}' refused: {1}", printable(name), reason);
    return false;
}

// Expects a path with its links resolved. Comparing part by part keeps /g/assets2/x out of
// /g/assets, which a plain text prefix would let in.
bool Resources::inside(const fs::path& resolved) const {
    auto p = resolved.begin();
    for (const fs::path& part : canonicalRoot_) {
        if (p == resolved.end() || *p != part) return false;
        ++p;
    }
    return true;
}

// The check uses the resolved path, but the path returned is the one below root_, links included.
Resources::Found Resources::look(std::string_view name) const {
    const fs::path path = name.empty() ? root_ : root_ / fs::path(name);
    std::error_code ec;
    // Resolving before looking means a link that leads out of the root is
    // refused even when its target does not exist.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec || !inside(resolved)) {
        Log::error("resource '{0}' refused: it leads outside the asset folder", printable(name));
        return {Kind::Refused, {}};
    }
    // ec is not looked at: on failure the status is neither file nor folder, so the result is
    // Missing, as for devices and sockets.
    const fs::file_status status = fs::status(resolved, ec);
    if (fs::is_regular_file(status)) return {Kind::File, path};
    if (fs::is_directory(status)) return {Kind::Folder, path};
    return {Kind::Missing, {}};
}

// A folder at the bare name does not end the search: with a folder "data" beside data.json, "data"
// finds data.json.
std::optional<fs::path> Resources::firstFile(std::string_view name,
                                             std::span<const std::string_view> suffixes) const {
    std::string candidate(name);
    Found found = look(candidate);
    if (found.kind == Kind::File) return found.path;
    if (found.kind == Kind::Refused) return std::nullopt;
    for (std::string_view suffix : suffixes) {
        candidate.assign(name);
        candidate += suffix;
        found = look(candidate);
        if (found.kind == Kind::File) return found.path;
        if (found.kind == Kind::Refused) return std::nullopt;
    }
    return std::nullopt;
}

// path is what gets opened; name serves only the log line.
std::optional<std::string> Resources::read(const fs::path& path, std::string_view name) {
    std::string content, error;
    if (FileRead::read(path, kMaxTextBytes, content, error) != FileRead::Status::Ok) {
        Log::error("resource '{0}' cannot be read ({1})", printable(name), error);
        return std::nullopt;
    }
    return content;
}

std::optional<std::string> Resources::text(std::string_view name) const {
    if (!acceptName(name)) return std::nullopt;
    std::optional<fs::path> path = firstFile(name, kTextExtensions);
    if (!path) return std::nullopt;
    return read(*path, name);
}

std::vector<std::pair<std::string, std::string>> Resources::listTexts(std::string_view folder) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (!acceptName(folder)) return out;
    const Found dir = look(folder);
    if (dir.kind != Kind::Folder) return out;

    // The best text file of each name: stem -> (rank of its extension, file name).
    std::map<std::string, std::pair<int, std::string>> best;
    std::error_code ec;
    // increment(ec) reports failure without throwing. The loop then ends, and the names gathered
    // so far are still returned.
    for (fs::directory_iterator it(dir.path, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path leaf = it->path().filename();
        const int rank = textRank(leaf.extension().native());
        if (rank < 0) continue;
        // Directory order is unspecified, so ranks decide: if 7.txt (rank 1) comes first, 7.json
        // (rank 0) replaces it; the other way round nothing changes.
        auto [slot, added] = best.try_emplace(leaf.stem().native(), rank, leaf.native());
        if (!added && rank < slot->second.first) slot->second = {rank, leaf.native()};
    }
    if (ec) Log::error("resource folder '{0}' cannot be listed: {1}", printable(folder), ec.message());

    for (auto& [stem, choice] : best)
        out.emplace_back(stem, std::move(choice.second));
    // The map is in byte order, with "10" before "2". Stems are unique there, so an unstable sort
    // is enough.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    return out;
}

std::vector<std::pair<std::string, std::string>> Resources::texts(std::string_view folder) const {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [stem, fileName] : listTexts(folder)) {
        const std::string name = joinName(folder, fileName);
        // File names come from the disk and may hold a backslash, so the joined name is checked
        // like one from a caller; look() then drops folders and links leading outside.
        if (!acceptName(name)) continue;
        const Found found = look(name);
        if (found.kind != Kind::File) continue;
        if (std::optional<std::string> content = read(found.path, name))
            out.emplace_back(stem, std::move(*content));
    }
    return out;
}

// --- Cache of loaded texts ---

std::shared_ptr<const std::string> Resources::load(std::string_view name) {
    // A hit skips acceptName(), which is fine because only names that passed it were stored. The
    // key is the name as asked: "data/1" and "data/1.json" are separate entries.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    std::optional<std::string> content = text(name);
    if (!content) return nullptr;
    auto shared = std::make_shared<const std::string>(std::move(*content));
    cache_.emplace(std::string(name), shared);
    return shared;
}

std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>
Resources::loadAll(std::string_view folder) {
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> out;
    for (auto& [stem, fileName] : listTexts(folder)) {
        // The exact file name: text() tries it first, so the cache entry is
        // the very file the listing chose.
        if (std::shared_ptr<const std::string> content = load(joinName(folder, fileName)))
            out.emplace_back(std::move(stem), std::move(content));
    }
    return out;
}

std::size_t Resources::unloadUnused() {
    // Single-threaded: a use count of 1 means only the cache holds the text.
    return std::erase_if(cache_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

std::optional<fs::path> Resources::file(std::string_view name,
                                        std::initializer_list<std::string_view> extensions) const {
    if (!acceptName(name)) return std::nullopt;
    // The span points into the caller's list, which outlives this call; firstFile() does not keep
    // it.
    return firstFile(name, std::span<const std::string_view>(extensions.begin(), extensions.size()));
}

bool Resources::exists(std::string_view name) const {
    if (!acceptName(name)) return false;
    const Found found = look(name);
    if (found.kind == Kind::File || found.kind == Kind::Folder) return true;
    // Leaving here avoids a second error, since firstFile() would look at the same name again.
    if (found.kind == Kind::Refused) return false;
    return firstFile(name, kTextExtensions).has_value();
}

// Walks both names together, comparing digit runs by value and other characters by byte.
bool Resources::naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t i0 = i;
            const std::size_t j0 = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            // Compare the numbers without converting them, so any length works.
            std::string_view x = a.substr(i0, i - i0);
            std::string_view y = b.substr(j0, j - j0);
            // For all zeros the search gives npos, which min() cuts to the length, so "000"
            // becomes empty and equals "0".
            x.remove_prefix(std::min(x.find_first_not_of('0'), x.size()));
            y.remove_prefix(std::min(y.find_first_not_of('0'), y.size()));
            // Without leading zeros the longer number is larger: "9" is before "10". At equal
            // length text order is number order.
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            continue;
        }
        // Unsigned, so bytes above 127 sort after ASCII even where char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // The name that ran out first is the smaller: "10" before "10a".
    if (i < a.size() || j < b.size()) return j < b.size() && i >= a.size();
    // Both ended with equal numbers, as "01" and "1" do; plain order keeps them distinct.
    return a < b;
}

Resources* Resources::current() { return Current<Resources>::get(); }

} // namespace vb
