/*
 * Turns the text of a story source into a StorySource, and a list of themes into a ThemeList,
 * stopping at the first error with a message that names the file and, where one line is to blame,
 * that line. StorySource::load() takes the id from the file name, reads the text and hands it to
 * parse(), which runs a Parser. The Parser splits a line at its first colon and picks a handler by
 * key; lines made of name=value tokens go through Fields, which tracks what was read so that
 * leftovers are refused. finish() then checks what only the whole story can show.
 */
#include "tools/voxtool/StorySource.hpp"

#include "engine/platform/FileRead.hpp"
#include "tools/voxtool/SourceText.hpp"

#include <fmt/format.h>

#include <cmath>
#include <map>

// --- Index ---
// Fields     the name=value tokens of one line, each read once
// Parser     one pass over the lines, then what the whole story needs
// Themes     themes.story
// Loading    files and ids

namespace vb::voxtool {

namespace {

using namespace SourceText;

// --- Fields ---

// The tokens of one line by name; every one must be read, each at most once.
class Fields {
public:
    // Names are copied but values and words stay views, so the line's text must outlive this
    // object. A constructor cannot return the failure of a doubled name, so the caller has to ask
    // ok() before reading.
    Fields(std::string_view value, int line, std::string& error, std::string_view source)
        : line_(line), error_(error), source_(source) {
        for (const Token& t : tokens(value)) {
            if (t.name.empty()) {
                words_.push_back(t.value);
                continue;
            }
            if (!values_.emplace(std::string(t.name), t.value).second) {
                fail("'{}' is given twice", t.name);
                return;
            }
        }
    }

    bool ok() const { return ok_; }
    // Only looks: unlike a read, it does not mark the token as used, so done() would still refuse
    // it.
    bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }

    // The bare words (not name=value), in order; each call takes the next.
    std::optional<std::string_view> word() {
        if (nextWord_ >= words_.size()) return std::nullopt;
        return words_[nextWord_++];
    }

    // Returns ok_ when there is nothing to take: an absent optional field leaves out at its
    // default and lets an && chain go on, while a missing required field or an earlier error stops
    // it. Both limits are allowed values. On failure out may already hold the refused number, so
    // callers drop the whole object.
    bool number(std::string_view name, float& out, float lo, float hi, bool required = false) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        if (!parseFloat(v, out) || out < lo || out > hi)
            return fail("{} '{}' is not a number from {} to {}", name, v, lo, hi);
        return true;
    }
    bool count(std::string_view name, int& out, int lo, int hi, bool required = false) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        if (!parseInt(v, out) || out < lo || out > hi)
            return fail("{} '{}' is not a whole number from {} to {}", name, v, lo, hi);
        return true;
    }
    bool pair(std::string_view name, glm::vec2& out, bool required = false) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        if (!parseFloats(v, out)) return fail("{} '{}' is not two numbers, as in {}=3,-4.5", name, v, name);
        return true;
    }
    bool triple(std::string_view name, glm::vec3& out, bool required = false) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        if (!parseFloats(v, out)) return fail("{} '{}' is not three numbers, as in {}=3,6,-4", name, v, name);
        return true;
    }
    // "WxL": two positive numbers.
    bool size(std::string_view name, glm::vec2& out, bool required = false) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        // Splits at the first 'x': in "12x9" it is at index 2, so "12" goes to out.x and "9" to
        // out.y.
        const std::size_t x = v.find('x');
        if (x == std::string_view::npos || !parseFloat(v.substr(0, x), out.x) ||
            !parseFloat(v.substr(x + 1), out.y) || out.x <= 0 || out.y <= 0)
            return fail("{} '{}' is not a size, as in {}=12x9", name, v, name);
        return true;
    }
    bool color(std::string_view name, RGBAColor& out, bool required = false, bool* given = nullptr) {
        std::string_view v;
        if (!take(name, v, required)) return ok_;
        if (!parseColor(v, out)) return fail("{} '{}' is not a colour; write it as #rrggbb", name, v);
        // Set only when a colour was written and parsed, which lets the caller tell a given colour
        // from the default one. An absent field leaves the flag as it was.
        if (given) *given = true;
        return true;
    }
    // One of the given words.
    bool choice(std::string_view name, std::initializer_list<std::string_view> words, int& out) {
        std::string_view v;
        if (!take(name, v, false)) return ok_;
        // The result is the word's position in the list, so the order of the words at the call
        // decides its meaning: with land, water, any, the word "water" gives 1. An absent field
        // leaves out alone.
        int i = 0;
        for (std::string_view w : words) {
            if (v == w) {
                out = i;
                return true;
            }
            ++i;
        }
        return fail("{} '{}' is not one of {}", name, v, fmt::join(words, ", "));
    }

    // After the reads: any token left over is an error.
    bool done(std::string_view key) {
        // A failed read cuts its && chain short, so the fields after it were never read. Checking
        // for leftovers then would blame those fields instead of the real mistake.
        if (!ok_) return false;
        for (const auto& [name, value] : values_)
            if (!read_.count(name)) return fail("'{}' means nothing on a '{}:' line", name, key);
        if (nextWord_ < words_.size()) return fail("unexpected '{}' on a '{}:' line", words_[nextWord_], key);
        return true;
    }

    template <class... A> bool fail(fmt::format_string<A...> f, A&&... a) {
        // Only the first failure writes the message; later ones keep it and just return false.
        if (ok_) error_ = fmt::format("{}:{}: {}", source_, line_, fmt::format(f, std::forward<A>(a)...));
        ok_ = false;
        return false;
    }

private:
    bool take(std::string_view name, std::string_view& out, bool required) {
        // After an error nothing more is taken, so the remaining reads fail too and leave their
        // targets alone.
        if (!ok_) return false;
        const auto it = values_.find(std::string(name));
        if (it == values_.end()) {
            if (required) fail("'{}=' is missing", name);
            return false;
        }
        // Marked as read before the value is checked; a bad value is reported by the reader
        // itself, not as a leftover.
        read_.insert({it->first, true});
        out = it->second;
        return true;
    }

    int line_;
    std::string& error_;
    std::string_view source_;
    bool ok_ = true;
    std::map<std::string, std::string_view> values_;
    // Serves as a set: only the presence of a name counts, the bool is not looked at.
    std::map<std::string, bool> read_;
    std::vector<std::string_view> words_;
    std::size_t nextWord_ = 0;
};

// "#rrggbb" or "#rrggbbaa" as 0..1 channels.
bool parseThemeColor(std::string_view s, glm::vec4& out) {
    RGBAColor c;
    // Nine characters are '#' and eight digits. "#ff800040" is read as "#ff8000", giving 255, 128,
    // 0, and its last two digits as "#400000", whose red is 64; divided by 255 that makes an alpha
    // of about 0.25.
    if (s.size() == 9) {
        RGBAColor alpha; // "#aa0000": the red channel reads the alpha digits
        if (!parseColor(s.substr(0, 7), c) || !parseColor(fmt::format("#{}0000", s.substr(7)), alpha))
            return false;
        out = glm::vec4(c.r, c.g, c.b, alpha.r) / 255.f;
        return true;
    }
    // Any other length is left for parseColor() to judge, and the colour is opaque.
    if (!parseColor(s, c)) return false;
    out = glm::vec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f);
    return true;
}

// --- Parser ---

class Parser {
public:
    // Keeps a view of source and a reference to error, so both must outlive the parser;
    // story_.file gets its own copy of the name.
    Parser(std::string_view source, int id, std::string& error) : source_(source), error_(error) {
        story_.file = std::string(source);
        story_.id = id;
    }

    std::optional<StorySource> run(std::string_view text) {
        // When a line is refused, lineOf() has already written the message, so nothing is added
        // here.
        if (!SourceText::eachLine(text, [this](std::string_view l, int n) { return lineOf(l, n); }))
            return std::nullopt;
        return finish();
    }

private:
    template <class... A> bool fail(int line, fmt::format_string<A...> f, A&&... a) {
        // Overwrites whatever message is there, unlike Fields::fail(). After a failed Fields read,
        // call this only if the older message may be lost.
        error_ = fmt::format("{}:{}: {}", source_, line, fmt::format(f, std::forward<A>(a)...));
        return false;
    }
    template <class... A> std::nullopt_t failWhole(fmt::format_string<A...> f, A&&... a) {
        // For faults that belong to no single line, so the message has the file name alone. The
        // nullopt lets finish() return the call directly.
        error_ = fmt::format("{}: {}", source_, fmt::format(f, std::forward<A>(a)...));
        return std::nullopt;
    }

    bool once(int& seenAt, std::string_view key, int line) {
        // Zero means not seen yet, so this relies on line numbers that start at 1. The stored
        // number also tells the user where the first line is.
        if (seenAt) return fail(line, "a second '{}:' line (the first is line {})", key, seenAt);
        seenAt = line;
        return true;
    }

    bool lineOf(std::string_view raw, int line) {
        const std::string_view t = trim(raw);
        // A '#' starts a comment only as the first character of the trimmed line; further on it
        // belongs to a colour such as #aa0000.
        if (t.empty() || t.front() == '#') return true;
        // Only the first colon splits, so "name: Night: Part 2" keeps "Night: Part 2" as its
        // value.
        const std::size_t colon = t.find(':');
        if (colon == std::string_view::npos) return fail(line, "expected 'key: value'");
        const std::string_view key = trim(t.substr(0, colon)), value = trim(t.substr(colon + 1));
        if (key == "name" || key == "theme") {
            std::string& slot = key == "name" ? story_.name : story_.theme;
            int& at = key == "name" ? story_.nameLine : story_.themeLine;
            if (!once(at, key, line)) return false;
            if (value.empty()) return fail(line, "the {} is empty", key);
            slot = std::string(value);
            return true;
        }
        if (key == "price") {
            // The map makes a missing entry as 0, which once() takes as unseen. The same holds for
            // the other keys kept in seen_.
            if (!once(seen_["price"], key, line)) return false;
            int p = 0;
            if (!parseInt(value, p) || p < 1 || p > 1000000)
                return fail(line, "price '{}' is not a whole number of coins from 1 to 1000000", value);
            story_.price = p;
            return true;
        }
        if (key == "themeColor" || key == "themeColor_End") {
            if (!once(seen_[std::string(key)], key, line)) return false;
            if (!parseThemeColor(value, key == "themeColor" ? story_.themeColor : story_.themeColorEnd))
                return fail(line, "'{}' is not a colour; write it as #rrggbb or #rrggbbaa", value);
            return true;
        }
        if (key == "scale") {
            if (!once(seen_["scale"], key, line)) return false;
            if (!parseFloat(value, story_.scale) || story_.scale < 0.05f || story_.scale > 4.f)
                return fail(line, "scale '{}' is not a number of world units per cell from 0.05 to 4", value);
            return true;
        }
        // The keys above take their whole value as it stands, so a name or theme may contain
        // spaces or '='. From here on the value is cut into tokens, and a name given twice is
        // refused before the key is even looked at.
        Fields f(value, line, error_, source_);
        if (!f.ok()) return false;
        if (key == "ground") return groundLine(f, line);
        if (key == "pond" || key == "path" || key == "patch") return featureLine(key, f, line);
        if (key == "scatter") {
            StorySource::Scatter s;
            s.line = line;
            // The result of the chain is dropped on purpose: Fields remembers a failure and done()
            // returns it. Optional fields that are absent keep the defaults of the struct.
            f.color("color", s.color, true) && f.count("count", s.count, 1, 2000, true) &&
                f.count("seed", s.seed, 0, 1000000);
            if (!f.done(key)) return false;
            story_.scatters.push_back(s);
            return true;
        }
        if (key == "mode") return modeLine(f, line);
        if (key == "sun") {
            if (!once(seen_["sun"], key, line)) return false;
            StorySource::Sun s;
            s.line = line;
            f.pair("angles", s.angles) && f.color("color", s.color) && f.number("intensity", s.intensity, 0.f, 8.f);
            if (!f.done(key)) return false;
            story_.sun = s;
            return true;
        }
        if (key == "light") return lightLine(f, line);
        if (key == "particles") return particlesLine(f, line);
        if (key == "animation") {
            if (!once(seen_["animation"], key, line)) return false;
            StorySource::Animation a;
            a.line = line;
            // A missing word compares unequal to both names and so ends in the same error as an
            // unknown one.
            const std::optional<std::string_view> kind = f.word();
            if (kind == "bob")
                a.kind = StorySource::AnimationKind::Bob;
            else if (kind == "turn")
                a.kind = StorySource::AnimationKind::Turn;
            else
                return fail(line, "an animation is 'bob' or 'turn'");
            // Only bob reads a height. On a turn line "height=2" stays unread, and done() refuses
            // it as having no meaning there.
            f.number("period", a.period, 0.5f, 600.f) &&
                (a.kind != StorySource::AnimationKind::Bob || f.number("height", a.height, 0.f, 10.f));
            if (!f.done(key)) return false;
            story_.animation = a;
            return true;
        }
        return fail(line,
                    "unknown line '{}:'; expected name, theme, price, themeColor, themeColor_End, scale, ground, "
                    "pond, path, patch, scatter, mode, sun, light, particles or animation",
                    key);
    }

    bool groundLine(Fields& f, int line) {
        if (!once(seen_["ground"], "ground", line)) return false;
        StorySource::Ground& g = story_.ground;
        g.line = line;
        const std::optional<std::string_view> size = f.word();
        // A missing word also gives npos, and the test below checks that first, so size is never
        // dereferenced when empty. For "24x18" x is 2, which makes width 24 and length 18.
        const std::size_t x = size ? size->find('x') : std::string_view::npos;
        if (x == std::string_view::npos || !parseCount(size->substr(0, x), g.width) ||
            !parseCount(size->substr(x + 1), g.length) || g.width < 4 || g.length < 4 ||
            g.width > StorySource::kMaxGroundSide || g.length > StorySource::kMaxGroundSide)
            return fail(line, "the ground starts with its size in cells, WIDTHxLENGTH, each 4 to {}",
                        StorySource::kMaxGroundSide);
        int shape = 0;
        // Written straight into story_, even when a later field fails; run() then returns nothing,
        // so a half-filled ground never gets out.
        f.count("height", g.height, 2, StorySource::kMaxGroundHeight, true) &&
            f.choice("shape", {"round", "box"}, shape) && f.count("taper", g.taper, 0, 4) &&
            f.color("top", g.top, true) && f.color("side", g.side, true) &&
            f.color("speckle", g.speckle, false, &g.hasSpeckle);
        // Without a shape field the index stays 0, so the ground is round.
        g.shape = shape == 0 ? StorySource::Outline::Round : StorySource::Outline::Box;
        return f.done("ground");
    }

    bool featureLine(std::string_view key, Fields& f, int line) {
        StorySource::Feature ft;
        ft.line = line;
        if (key == "path") {
            ft.kind = StorySource::FeatureKind::Path;
            f.pair("from", ft.from, true) && f.pair("to", ft.to, true) && f.number("width", ft.width, 1.f, 40.f) &&
                f.color("color", ft.color, true);
        } else {
            // Ponds and patches share their fields except two. The second colour is called shore
            // on a pond and stripe on a patch, and only a patch reads a shape: a pond stays round,
            // and shape= on its line is refused by done().
            ft.kind = key == "pond" ? StorySource::FeatureKind::Pond : StorySource::FeatureKind::Patch;
            int shape = 0;
            f.pair("at", ft.at, true) && f.size("size", ft.size, true) && f.color("color", ft.color, true) &&
                f.color(key == "pond" ? "shore" : "stripe", ft.second, false, &ft.hasSecond) &&
                (key == "pond" || f.choice("shape", {"round", "box"}, shape));
            ft.shape = shape == 0 ? StorySource::Outline::Round : StorySource::Outline::Box;
        }
        if (!f.done(key)) return false;
        // Features are stored in the order of their lines, ponds, paths and patches mixed in one
        // list.
        story_.features.push_back(ft);
        return true;
    }

    bool modeLine(Fields& f, int line) {
        StorySource::Mode m;
        m.line = line;
        const std::optional<std::string_view> number = f.word();
        if (!number || !parseCount(*number, m.model) || m.model < 1)
            return fail(line, "a mode starts with its model number (1 is content/stories/01-...)");
        int on = 0;
        f.pair("at", m.at, true) && f.number("turn", m.turn, -360.f, 360.f) &&
            f.choice("on", {"land", "water", "any"}, on);
        // The index is cast directly, so the words land, water, any must stay in the order of the
        // Footing values. Without on= it is the first of them.
        m.on = static_cast<StorySource::Footing>(on);
        if (!f.done("mode")) return false;
        // Lights and particles name their mode by its model number, so a number used twice would
        // leave them ambiguous.
        for (const StorySource::Mode& other : story_.modes)
            if (other.model == m.model)
                return fail(line, "model {} is already a mode of this story (line {})", m.model, other.line);
        story_.modes.push_back(m);
        return true;
    }

    bool place(Fields& f, StorySource::Place& p) {
        // The mode is optional, but a written one must be at least 1: zero is kept for "no mode",
        // as placeKnown() reads it. Whether the mode exists is checked in finish(), because its
        // line may come further down.
        return f.triple("at", p.at, true) && f.count("mode", p.mode, 1, 9999);
    }

    bool lightLine(Fields& f, int line) {
        StorySource::PointLight l;
        l.line = line;
        glm::vec2 fade{0.f};
        place(f, l.place) && f.color("color", l.color) && f.number("intensity", l.intensity, 0.f, 8.f) &&
            f.number("range", l.range, 0.5f, 400.f) && f.pair("fade", fade);
        // Asks for the token's presence, as fade=0,0 is a valid range that could not be told from
        // the starting value.
        if (f.has("fade")) {
            l.fades = true;
            l.fadeMin = fade.x;
            l.fadeMax = fade.y;
            // The range is tested only if all reads went well, since fail() here would replace the
            // message Fields already wrote. fade=0.5,2 passes; fade=2,0.5 does not.
            if (f.ok() && (fade.x < 0.f || fade.y < fade.x || fade.y > 8.f))
                return fail(line, "fade {},{} is not MIN,MAX with 0 <= MIN <= MAX <= 8", fade.x, fade.y);
        }
        if (!f.done("light")) return false;
        story_.lights.push_back(l);
        return true;
    }

    bool particlesLine(Fields& f, int line) {
        StorySource::Particles p;
        p.line = line;
        const std::optional<std::string_view> kind = f.word();
        bool known = false;
        // Spray has to remain the last kind for this loop to reach them all. A kind added after it
        // needs a new bound here, a name in particleName() and a place in the message below.
        for (int k = 0; k <= static_cast<int>(StorySource::ParticleKind::Spray); ++k) {
            const auto kk = static_cast<StorySource::ParticleKind>(k);
            // Compares the text and not the pointer, since the left side holds a string_view; a
            // missing word matches no name.
            if (kind == StorySource::particleName(kk)) {
                p.kind = kk;
                known = true;
            }
        }
        if (!known) return fail(line, "particles start with their kind: fireflies, sparkles, smoke, embers or spray");
        place(f, p.place) && f.color("color", p.color, false, &p.hasColor);
        if (!f.done("particles")) return false;
        story_.particles.push_back(p);
        return true;
    }

    std::optional<StorySource> finish() {
        if (story_.name.empty()) return failWhole("no 'name:' line");
        if (story_.theme.empty()) return failWhole("no 'theme:' line");
        // The ground is a plain member with no empty state, so its presence is known only from
        // seen_. The sun is held so that it can be tested directly.
        if (!seen_["ground"]) return failWhole("no 'ground:' line");
        if (story_.modes.empty()) return failWhole("no 'mode:' line; a story has at least one mode");
        if (!story_.sun) return failWhole("no 'sun:' line");
        // Done after the last line has been read, so a light or particle line may stand above the
        // mode it refers to. The stored line number lets the message point back to it.
        for (const StorySource::PointLight& l : story_.lights)
            if (!placeKnown(l.place, l.line)) return std::nullopt;
        for (const StorySource::Particles& p : story_.particles)
            if (!placeKnown(p.place, p.line)) return std::nullopt;
        // Moves the story out, which leaves the parser spent: a Parser is good for one run.
        return std::move(story_);
    }

    bool placeKnown(const StorySource::Place& p, int line) {
        if (p.mode == 0) return true;
        for (const StorySource::Mode& m : story_.modes)
            if (m.model == p.mode) return true;
        return fail(line, "mode={} is not a mode of this story", p.mode);
    }

    std::string_view source_;
    std::string& error_;
    StorySource story_;
    std::map<std::string, int> seen_;
};

} // namespace

// These names are also the words a particles line accepts, so changing one changes the source
// format.
const char* StorySource::particleName(ParticleKind k) {
    switch (k) {
    case ParticleKind::Fireflies: return "fireflies";
    case ParticleKind::Sparkles: return "sparkles";
    case ParticleKind::Smoke: return "smoke";
    case ParticleKind::Embers: return "embers";
    case ParticleKind::Spray: return "spray";
    }
    // Reached only by a value outside the named kinds, such as a cast from a stray number.
    return "sparkles";
}

std::optional<StorySource> StorySource::parse(std::string_view text, std::string_view source, int id,
                                              std::string& error) {
    // Works on text alone and takes the id as given; source serves as the file name in messages
    // and in the result.
    return Parser(source, id, error).run(text);
}

// --- Themes ---

std::optional<ThemeList> ThemeList::parse(std::string_view text, std::string_view source, std::string& error) {
    ThemeList list;
    list.file = std::string(source);
    int line = 0;
    std::size_t start = 0;
    // With <= the position just past the last newline still counts as a line. "theme: A\n" has 9
    // characters: the first pass moves start to 9, the second sees an empty line and moves it to
    // 10, which ends the loop. Empty text also gets one pass and then fails for having no theme.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        const std::string_view t = trim(text.substr(start, end - start));
        // Moved on before the checks, so the continue below cannot repeat the same line.
        start = end + 1;
        if (t.empty() || t.front() == '#') continue;
        const std::size_t colon = t.find(':');
        if (colon == std::string_view::npos || trim(t.substr(0, colon)) != "theme") {
            error = fmt::format("{}:{}: expected 'theme: NAME'", source, line);
            return std::nullopt;
        }
        const std::string_view name = trim(t.substr(colon + 1));
        if (name.empty()) {
            error = fmt::format("{}:{}: the theme's name is empty", source, line);
            return std::nullopt;
        }
        // Names are compared exactly, so two that differ only in case count as two themes.
        for (const Theme& th : list.themes)
            if (th.name == name) {
                error = fmt::format("{}:{}: theme '{}' is already listed (line {})", source, line, name, th.line);
                return std::nullopt;
            }
        list.themes.push_back({std::string(name), line});
    }
    if (list.themes.empty()) {
        error = fmt::format("{}: no 'theme:' line", source);
        return std::nullopt;
    }
    return list;
}

// --- Loading ---

namespace {

std::optional<std::string> readSource(const std::filesystem::path& path, std::string& error) {
    std::string text;
    // Any status but Ok gives nullopt, with the message left to read(), which is handed error.
    if (FileRead::read(path, FileRead::kModelBytes, text, error) != FileRead::Status::Ok) return std::nullopt;
    return text;
}

} // namespace

std::optional<ThemeList> ThemeList::load(const std::filesystem::path& path, std::string& error) {
    const std::optional<std::string> text = readSource(path, error);
    return text ? parse(*text, path.string(), error) : std::nullopt;
}

std::optional<int> StorySource::idOfFile(const std::filesystem::path& path) {
    if (path.extension() != kExtension) return std::nullopt;
    const std::string stem = path.stem().string();
    std::size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9')
        ++digits;
    // "12-castle" and a bare "12" give 12, while "12b" and "castle" are refused. The limit of four
    // digits also keeps the number well within an int.
    if (digits == 0 || digits > 4 || (digits < stem.size() && stem[digits] != '-')) return std::nullopt;
    // A single "0" is a valid id, but "07-fair" is not; otherwise two file names could stand for
    // the same id.
    if (digits > 1 && stem[0] == '0') return std::nullopt; // ids are written without leading zeros
    // The part handed over is one to four plain digits, so stoi() cannot throw here.
    return std::stoi(stem.substr(0, digits));
}

std::optional<StorySource> StorySource::load(const std::filesystem::path& path, std::string& error) {
    // The name is checked before the disk is touched, so a wrongly named file is reported as such
    // even if it cannot be read.
    const std::optional<int> id = idOfFile(path);
    if (!id) {
        error = fmt::format("{}: a story source is named ID-anything.story (ID its story id: 0, 1, 2...)",
                            path.string());
        return std::nullopt;
    }
    const std::optional<std::string> text = readSource(path, error);
    return text ? parse(*text, path.string(), *id, error) : std::nullopt;
}

} // namespace vb::voxtool
