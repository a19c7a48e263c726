/*
 * Connects the colouring component to the settings and to the driver, and answers the driver's
 * questions about it. awake() claims the single instance first and only then registers the calls,
 * the inspects and the colour-aid handlers; onDestroy() takes the handlers off again. The
 * registered driver lambdas hold no object: they look the controller up through driverInstance()
 * when they run and pass the work to its methods. The inspect methods are const and copy state
 * from the session, the rig and the pins into JSON. Bad arguments and an absent controller are
 * reported by throwing.
 */
#include "game/coloring/PixelBuilderManager.hpp"

#include "engine/core/Automation.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "game/coloring/ColorPinController.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/services/StatisticsController.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

// Index:
//   --- Single instance ---
//   --- Helpers ---       analytics, screen points, the strip's width
//   --- Driver ---        calls and inspects

namespace vb {

using json = nlohmann::json;

// --- Single instance ---

void PixelBuilderManager::awake() {
    // When the claim fails, nothing below runs, so this component adds neither driver calls nor
    // setting handlers.
    if (!claimInstance(this)) return;
    registerAutomation();
    // Both handlers capture this and are registered with this as owner, the key onDestroy()
    // removes them by. Their bool is ignored because applyColourAids() applies the settings as a
    // whole.
    PixelBuilderModel::OnPatternsChanged.add([this](bool) { applyColourAids(); }, this);
    PixelBuilderModel::OnHighContrastChanged.add([this](bool) { applyColourAids(); }, this);
}

// The handlers must go before the component does, or the next change of a setting would call into
// a destroyed object.
void PixelBuilderManager::onDestroy() {
    PixelBuilderModel::OnPatternsChanged.removeOwner(this);
    PixelBuilderModel::OnHighContrastChanged.removeOwner(this);
}

// --- Helpers ---

bool PixelBuilderManager::bugMode() const {
    // Without a host, as in a bare colouring world, this is false.
    return refs_.host && refs_.host->bugMode();
}

void PixelBuilderManager::logEvent(const std::string& name, json params) const {
    // With no statistics controller the event is dropped silently, so callers need no check of
    // their own.
    if (StatisticsController* stats = StatisticsController::Instance.get()) stats->LogEvent(name, params);
}

// A cell's position is local to the shapes transform, so it goes through that transform to world
// space and then through the main camera to pixels. The result follows the model as it turns and
// glides, and holds only for the current pose. Without a camera or a parent it is (0, 0).
glm::vec2 PixelBuilderManager::screenPointOf(const ShapeDescription& cell) const {
    const Camera* cam = Camera::main();
    const Transform* parent = refs_.shapes.get();
    if (!cam || !parent) return {0.f, 0.f};
    return glm::vec2(cam->worldToScreenPoint(parent->transformPoint(cell.pos())));
}

// Works in the space of the pin's UI root, then lets the canvas on that root convert to pixels. If
// the pin has no RectTransform, no root or no canvas there, the answer is (0, 0).
glm::vec2 PixelBuilderManager::pinScreenPoint(const ColorPinController& pin) const {
    const auto* rect = dynamic_cast<const RectTransform*>(pin.transform());
    if (!rect) return {0.f, 0.f};
    const RectTransform* root = rect->uiRoot();
    const Canvas* ui = root ? root->gameObject()->getComponent<Canvas>() : nullptr;
    if (!ui) return {0.f, 0.f};
    // The pin's position (its pivot) moved right by half its width.
    const glm::vec2 pivot = glm::vec2(rect->localToRootMatrix() * glm::vec4(0.f, 0.f, 0.f, 1.f));
    // Pivot and width are both in root units, so they can be added before the conversion. A pivot
    // at x = 80 with a width of 100 gives x = 130, the middle of a pin whose pivot is on its left
    // edge.
    return ui->rootToScreen(pivot + glm::vec2(rect->rootRect().width / 2.f, 0.f));
}

float PixelBuilderManager::colorPinsWidth() const {
    const ScrollRect* scroll = refs_.colorPinsScroll.get();
    const RectTransform* content = scroll ? scroll->content.get() : nullptr;
    return content ? content->sizeDelta().x : 0.f;
}

// --- Driver ---

namespace {

json vec(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

// Every type other than CUBE is reported as TILE.
const char* typeText(ShapeType t) {
    return t == ShapeType::CUBE ? "CUBE" : "TILE";
}

// Pairs that start with a string make a JSON object here, whereas the plain numbers in vec() make
// an array. inspectCell() adds its further members to this object.
json cellSummary(const ShapeDescription& c) {
    const glm::ivec3 p = c.grid();
    return {{"x", p.x},
            {"y", p.y},
            {"z", p.z},
            {"number", c.number()},
            {"type", typeText(c.shapeTypeValue())}};
}

// A transform that is unset or gone gives an empty object, so inspectState() still answers without
// a scene.
json transformState(const Ref<Transform>& t) {
    json out = json::object();
    if (const Transform* tr = t.get()) tr->inspect(out);
    return out;
}

// For required members: a missing one throws here, and the quoted name is handed to toInt() for
// its own messages.
int intMember(const json& cmd, const char* name) {
    if (!cmd.contains(name)) throw std::invalid_argument(fmt::format("\"{}\" must be a whole number", name));
    return Automation::toInt(cmd[name], fmt::format("\"{}\"", name));
}

// Absent means false, but a member of another type throws: "lists": 1 is an error and is not taken
// as true.
bool flagMember(const json& cmd, const char* name) {
    if (!cmd.contains(name)) return false;
    if (!cmd[name].is_boolean()) throw std::invalid_argument(fmt::format("\"{}\" must be true or false", name));
    return cmd[name].get<bool>();
}

} // namespace

json PixelBuilderManager::inspectLayer(int layer, int from, int count) const {
    const Layers& built = session_.currfilledLayers();
    // The sign is tested before the cast, since a negative layer cast to size_t would become a
    // huge index.
    if (layer < 0 || static_cast<std::size_t>(layer) >= built.size())
        throw std::invalid_argument(fmt::format("layer {} is not built ({} layers are)", layer, built.size()));
    if (from < 0) throw std::invalid_argument("\"from\" must be 0 or more");
    if (count < 0) throw std::invalid_argument("\"count\" must be 0 or more");
    const std::vector<ShapeDescription>& cells = built[static_cast<std::size_t>(layer)];
    // A start past the end is no error: it is pulled back to the layer's size and the page is
    // empty. With 10 cells, from 8 and count 5 give first 8 and last 10, so two cells; from 25
    // gives first 10 and none. The "from" in the answer is this clamped value.
    const std::size_t first = std::min(static_cast<std::size_t>(from), cells.size());
    // The sum is made in size_t because count may be the largest int, which would overflow an int
    // as soon as first is above 0.
    const std::size_t last = std::min(cells.size(), first + static_cast<std::size_t>(count));
    json cellsOut = json::array();
    for (std::size_t i = first; i < last; ++i) cellsOut.push_back(cellSummary(cells[i]));
    return {{"index", layer}, {"total", cells.size()}, {"from", first}, {"cells", std::move(cellsOut)}};
}

// y doubles as the index of the built layer and is checked first, so that an unbuilt layer gets
// its own message. A position in a built layer that holds no cell reaches the throw at the end.
json PixelBuilderManager::inspectCell(int x, int y, int z) const {
    const Layers& built = session_.currfilledLayers();
    if (y < 0 || static_cast<std::size_t>(y) >= built.size())
        throw std::invalid_argument(fmt::format("layer {} is not built", y));
    if (const ShapeDescription c = session_.cellAt(x, y, z)) {
        json colors = json::array();
        for (const glm::vec4& v : c.vertexAOColors()) colors.push_back({v.r, v.g, v.b, v.a});
        json triangles = json::array();
        for (std::uint8_t t : c.triangles()) triangles.push_back(t);
        const glm::vec4 tint = c.tileColor();
        // Starts from the same summary the layer lists use, then adds the details that would be
        // too long for every cell.
        json out = cellSummary(c);
        out["indexInLayer"] = session_.indexInLayer(c);
        out["pos"] = vec(c.pos());
        out["color"] = {c.color().r, c.color().g, c.color().b, c.color().a};
        out["vertexAOColors"] = std::move(colors);
        out["triangles"] = std::move(triangles);
        out["tileColor"] = {tint.r, tint.g, tint.b, tint.a};
        out["tileSelected"] = c.tileSelected();
        out["visible"] = c.visible();
        out["needEff"] = c.needEff();
        return out;
    }
    throw std::invalid_argument(fmt::format("no cell is built at ({}, {}, {})", x, y, z));
}

json PixelBuilderManager::inspectState(bool lists, bool cells) const {
    const ColoringSession& s = session_;
    // Per built layer its size and its tiles; the cells themselves on request.
    json layers = json::array();
    for (std::size_t l = 0; l < s.currfilledLayers().size(); ++l) {
        const auto& layer = s.currfilledLayers()[l];
        // A cell that is not filled yet counts as a tile, so "tiles" is what remains to be
        // coloured in that layer.
        const auto tiles = std::count_if(layer.begin(), layer.end(), [](const ShapeDescription& c) { return !c.isFilled(); });
        layers.push_back({{"index", l}, {"cells", layer.size()}, {"tiles", tiles}});
    }
    const Shape* rec = record();
    // Cut to the palette's length, or to the session's list if that is shorter; without a record
    // it stays empty.
    json colorsLeft = json::array();
    if (rec)
        for (std::size_t n = 0; n < rec->Palette.size() && n < s.colorsLeft().size(); ++n) colorsLeft.push_back(s.colorsLeft()[n]);
    json pins = json::array();
    for (const Ref<ColorPinController>& ref : colorPins_) {
        const ColorPinController* pin = ref.get();
        // Pins that no longer exist are skipped, so a place in this array can differ from the
        // palette number. Go by the number that inspect() writes into the entry.
        if (!pin) continue;
        const auto* rect = dynamic_cast<const RectTransform*>(pin->transform());
        const glm::vec2 a = rect ? rect->anchoredPosition() : glm::vec2(0.f);
        json entry = {{"x", a.x}, {"y", a.y}, {"localY", pin->transform()->localPosition().y}};
        pin->inspect(entry); // number, used, selected, pattern, highContrast
        pins.push_back(std::move(entry));
    }
    // The arrays built above are moved in and must not be read after this. Without a floor object,
    // "shown" is false and its scale and position are null.
    json out = {
        {"enterOrigin", enterOrigin_},
        {"enterType", enterType_},
        {"currModeID", currModeID_},
        {"topicId_Index", topicId_Index_},
        {"enterTimeStamp", enterTimeStamp_},
        {"CurrLayerIndex", s.CurrLayerIndex()},
        {"currSelectColorNumber", s.currSelectColorNumber()},
        {"totalCubesCount", s.totalCubesCount()},
        {"colouredCount", s.colouredCount()},
        {"leftCount", s.leftCount()},
        {"colorsLeft", std::move(colorsLeft)},
        {"layerTilesLeft", s.layerTilesLeft()},
        {"currLayerStatusCount", s.currLayerStatus().size()},
        {"currlayerAllColorNumbersCount", s.currlayerAllColorNumbers().size()},
        {"layers", std::move(layers)},
        {"finished", s.finished()},
        {"success", success_},
        {"propClicked_Bomb", s.propClicked_Bomb()},
        {"propClicked_Coloring", s.propClicked_Coloring()},
        {"building", building_},
        {"buildFailed", buildFailed_},
        {"finishSaved", finishSaved_},
        {"modelOpen", modelOpen_},
        {"gestureHandlersRegistered", gesturesRegistered_},
        {"offset", vec(s.offset())},
        {"modelMiddlePoint", vec(modelMiddlePoint_)},
        {"colorPins", std::move(pins)},
        {"colorPinsWidth", colorPinsWidth()},
        {"leftColorCounts", leftColorCounts_},
        {"rotateFlage", transformState(refs_.rotateFlage)},
        {"shapeParentTrans", transformState(refs_.shapeParentTrans)},
        {"shapes", transformState(refs_.shapes)},
        {"plane", {{"shown", refs_.plane && refs_.plane->activeSelf()},
                   {"localScale", refs_.plane ? vec(refs_.plane->transform()->localScale()) : json(nullptr)},
                   {"localPosition", refs_.plane ? vec(refs_.plane->transform()->localPosition()) : json(nullptr)}}},
        {"stage", getLogStage()},
    };
    if (rec) {
        out["record"] = {{"ShapeID", rec->ShapeID},
                         {"FinishedLayerID", rec->FinishedLayerID},
                         {"Size", {{"x", rec->Size.x}, {"y", rec->Size.y}, {"z", rec->Size.z}}},
                         {"FinishedCount", rec->FinishedCount},
                         {"lastLayerStatusCount", rec->lastLayerStatus.size()},
                         {"paletteSize", rec->Palette.size()}};
    } else {
        // The key is present even without a model, so a reader tests for null and not for a
        // missing member.
        out["record"] = nullptr;
    }
    // JSON keys are text, so the colour numbers are converted; assigning the map directly would
    // give an array of pairs. The keys then sort as text, with "10" before "2".
    auto statusJson = [](const std::map<int, bool>& m) {
        json o = json::object();
        for (const auto& [k, v] : m) o[std::to_string(k)] = v;
        return o;
    };
    if (lists) {
        // As long as the model or its layer: asked for by name.
        out["allColorNum"] = s.allColorNum();
        out["currLayerStatus"] = statusJson(s.currLayerStatus());
        out["currlayerAllColorNumbers"] = s.currlayerAllColorNumbers();
        // Only with a record: indexing into the null set above would turn it into an object and
        // hide that there is no model.
        if (rec) out["record"]["lastLayerStatus"] = statusJson(rec->lastLayerStatus);
    }
    // The place in the outer array is the layer index, and empty layers keep their place.
    if (cells) {
        json built = json::array();
        for (const auto& layer : s.currfilledLayers()) {
            json list = json::array();
            for (const ShapeDescription& c : layer) list.push_back(cellSummary(c));
            built.push_back(std::move(list));
        }
        out["currfilledLayers"] = std::move(built);
    }
    return out;
}

// Looked up anew for each driver call, so a call that outlives a controller gets an error and not
// a dangling object.
PixelBuilderManager& PixelBuilderManager::driverInstance() {
    PixelBuilderManager* g = Instance.get();
    if (!g) throw std::runtime_error("there is no colouring controller");
    return *g;
}

void PixelBuilderManager::registerAutomation() {
    Automation::addCall("PixelBuilderManager.GoToLevel", [](const json& args) {
        PixelBuilderManager& game = PixelBuilderManager::driverInstance();
        if (args.empty()) throw std::invalid_argument("give [modeId, enterType] or [topicId, index, enterType]");
        // The type of the first argument picks the overload: ["Home", 3] enters topic model 3 of
        // "Home", while [12, "achievement"] enters story model 12. The enter type is "normal" when
        // it is left out.
        if (args.at(0).is_string()) {
            const std::string type = args.size() > 2 ? args.at(2).get<std::string>() : "normal";
            game.GoToLevel(args.at(0).get<std::string>(), Automation::intArg(args, 1), type);
        } else {
            const std::string type = args.size() > 1 ? args.at(1).get<std::string>() : "normal";
            game.GoToLevel(Automation::intArg(args, 0), type);
        }
        // Set-up runs over several frames, so this shows only how things stand right after the
        // call. Inspect the controller later to learn how it ended.
        return json{{"building", game.building()}, {"buildFailed", game.buildFailed()}};
    });
    Automation::addCall("PixelBuilderManager.colorCell", [](const json& args) {
        PixelBuilderManager& game = PixelBuilderManager::driverInstance();
        const int x = Automation::intArg(args, 0), y = Automation::intArg(args, 1), z = Automation::intArg(args, 2);
        // The handlers are registered only while touches reach the model, so the driver cannot
        // colour a model that a player could not.
        if (!game.gestureHandlersRegistered())
            throw std::runtime_error("no model takes colouring now (none is open, or it is still being set up)");
        const ShapeDescription tile = game.session().tileAt(x, y, z); // by position, not by a walk
        if (!tile) throw std::invalid_argument(fmt::format("no tile at ({}, {}, {}) in the layer being coloured", x, y, z));
        // This may raise the layer or finish the model, so the answer is read afterwards:
        // CurrLayerIndex can already be the next layer.
        game.colorOneCube(tile);
        return json{{"CurrLayerIndex", game.session().CurrLayerIndex()}, {"finished", game.session().finished()}};
    });
    Automation::addCall("PixelBuilderManager.selectPin", [](const json& args) {
        PixelBuilderManager& game = PixelBuilderManager::driverInstance();
        const int n = Automation::intArg(args, 0);
        const auto& pins = game.colorPins();
        // Pins are indexed by palette number. The reference itself is tested too, as a pin in
        // range may be gone.
        if (n < 0 || static_cast<std::size_t>(n) >= pins.size() || !pins[static_cast<std::size_t>(n)])
            throw std::invalid_argument(fmt::format("there is no pin {}", n));
        ColorPinController& pin = *pins[static_cast<std::size_t>(n)];
        // Runs the pin's own click handler, so the selection goes the way of a tap. The answer is
        // the number the session holds afterwards, which need not be n if the click was not
        // accepted.
        if (pin.onclick) pin.onclick();
        return json(game.session().currSelectColorNumber());
    });
    Automation::addCall("PixelBuilderManager.ReturnLevelsPanel", [](const json&) {
        // The back button is ignored during set-up and the finish sequence, and the null answer
        // does not tell; inspect "modelOpen" to be sure.
        PixelBuilderManager::driverInstance().ReturnLevelsPanel();
        return json();
    });
    Automation::addCall("PixelBuilderManager.OnNextClick", [](const json&) {
        PixelBuilderManager::driverInstance().OnNextClick();
        return json();
    });
    // A summary; "lists": true adds the lists as long as the model or its
    // layer, "cells": true every built cell (a layer's are in "layer").
    Automation::addInspectWithArgs("PixelBuilderManager", [](const json& cmd) {
        return PixelBuilderManager::driverInstance().inspectState(flagMember(cmd, "lists"), flagMember(cmd, "cells"));
    });
    // One built layer's cells, all of them or "count" from "from".
    Automation::addInspectWithArgs("layer", [](const json& cmd) {
        const int from = cmd.contains("from") ? intMember(cmd, "from") : 0;
        // Without "count" the page runs to the end of the layer, because inspectLayer() cuts the
        // limit to the cells there are.
        const int count = cmd.contains("count") ? intMember(cmd, "count") : std::numeric_limits<int>::max();
        return PixelBuilderManager::driverInstance().inspectLayer(intMember(cmd, "index"), from, count);
    });
    Automation::addInspectWithArgs("cell", [](const json& cmd) {
        // All three members are required; a missing one throws with its name before anything is
        // looked up in the grid.
        return PixelBuilderManager::driverInstance().inspectCell(intMember(cmd, "x"), intMember(cmd, "y"), intMember(cmd, "z"));
    });
}

} // namespace vb
