#include "app/App.hpp"

#include "app/driver/Driver.hpp"
#include "engine/core/Automation.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/net/ContentHost.hpp"
#include "engine/net/UrlCache.hpp"
#include "engine/platform/FolderLock.hpp"
#include "engine/platform/KeyValueStore.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/platform/Settings.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Engine.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/UiRenderer.hpp"
#include "game/coloring/PixelBuilderManager.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/net/HttpRequest.hpp"
#include "game/net/NetworkUtils.hpp"
#include "game/pages/PageManager.hpp"
#include "game/scene/MainScene.hpp"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace vb {

namespace {

volatile std::sig_atomic_t gSignal = 0;

void onSignal(int sig) { gSignal = sig; }

// SIGTERM and SIGINT end the run the way closing the window does: the game
// saves what is open. No SA_RESTART, so a blocking read of the next command
// returns and the loop sees the signal.
void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

struct CommandLine {
    bool headless = false;
    bool automation = false;
    std::optional<std::string> dataDir;
    std::optional<std::string> importFile;
    std::optional<std::string> assets;
    std::optional<std::string> config;
    std::optional<std::string> script;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> contentHost, eventLogHost, probeUrl;
    std::optional<std::string> model;
    std::optional<std::string> window;
    bool firstPage = false;
};

// A model named on the command line: "--model 3" is story model 3 (mode
// id 2); "--model Home5" is topic Home's model 5.
struct ModelChoice {
    std::string topic; // empty: a story model
    int number = 0;
};

std::optional<ModelChoice> parseModel(const std::string& id) {
    std::size_t digits = id.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(id[digits - 1]))) --digits;
    if (id.empty() || digits == id.size() || id.size() - digits > 6) return std::nullopt;
    ModelChoice m{id.substr(0, digits), std::stoi(id.substr(digits))};
    if (m.topic.empty() && m.number < 1) return std::nullopt;
    return m;
}

// Straight into a model, as a page would go: the pages step aside.
void enterModel(const ModelChoice& m) {
    PixelBuilderManager* game = PixelBuilderManager::Instance.get();
    if (!game) return;
    for (const char* page : {"canvas/home page", "canvas/bottom btns"})
        if (GameObject* o = Runtime::current().scene.find(page)) o->setActive(false);
    if (m.topic.empty())
        game->GoToLevel(m.number - 1, "normal");
    else
        game->GoToLevel(m.topic, m.number, "normal");
}

std::filesystem::path exeDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    return self.parent_path();
}

// --assets, else the assets next to the program, installed beside it, or in
// the source tree above a build folder.
std::optional<std::filesystem::path> findAssets(const CommandLine& cl, const char* argv0) {
    if (cl.assets) return std::filesystem::path(*cl.assets);
    const auto dir = exeDir(argv0);
    for (const auto& c : {dir / "assets", dir / "../share/voxbloom/assets", dir / "../../assets"}) {
        std::error_code ec;
        if (std::filesystem::is_directory(c, ec)) return std::filesystem::weakly_canonical(c, ec);
    }
    return std::nullopt;
}

// Lines read by a thread so that the window keeps drawing while stdin is quiet.
class LineQueue {
public:
    void startReading(std::istream& in) {
        std::thread([this, &in] {
            std::string line;
            while (std::getline(in, line)) push(line);
            std::lock_guard lock(m_);
            closed_ = true;
        }).detach();
    }
    std::optional<std::string> pop() {
        std::lock_guard lock(m_);
        if (lines_.empty()) return std::nullopt;
        std::string l = std::move(lines_.front());
        lines_.pop_front();
        return l;
    }
    bool closedAndEmpty() {
        std::lock_guard lock(m_);
        return closed_ && lines_.empty();
    }

private:
    void push(std::string l) {
        std::lock_guard lock(m_);
        lines_.push_back(std::move(l));
    }
    std::mutex m_;
    std::deque<std::string> lines_;
    bool closed_ = false;
};

void answerLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The game takes the driver's commands once its start-up has finished (the
// loading scene, the main scene's own start-up and, with --model, the model
// entered).
struct StartupGate {
    // Raised when the main scene is let in, before its objects start.
    Event<> onMainScene;
    bool modelWanted = false;
    bool modelEntered = false;
    bool ready() const {
        const PageManager* pages = PageManager::Instance.get();
        return pages && pages->startupFinished() && (!modelWanted || modelEntered);
    }
};

int runHeadless(Runtime& rt, const CommandLine& cl, const StartupGate& gate) {
    Driver driver(rt, answerLine);
    driver.setReadyGate([&gate] { return gate.ready(); });
    std::ifstream scriptFile;
    if (cl.script) {
        scriptFile.open(*cl.script);
        if (!scriptFile) {
            std::fprintf(stderr, "voxbloom: cannot read the script %s\n", cl.script->c_str());
            return 1;
        }
    }
    std::istream& in = cl.script ? static_cast<std::istream&>(scriptFile) : std::cin;
    while (!rt.quitRequested() && !gSignal) {
        if (driver.busy()) {
            if (driver.beforeFrame()) rt.runFrame();
            continue;
        }
        std::string line;
        if (!std::getline(in, line)) break; // end of commands, or a signal
        driver.submit(line);
    }
    return 0;
}

int runWindowed(Engine& engine, const CommandLine& cl, StartupGate& gate) {
    Runtime& rt = engine.runtime;
    std::string error;
    const Settings::WindowSize size = Settings::current().window();
    if (!engine.openWindow({.width = size.width, .height = size.height}, error)) {
        std::fprintf(stderr, "voxbloom: %s\n", error.c_str());
        return 1;
    }
    Window* window = engine.window();
    Renderer& renderer = *engine.renderer();
    // The 3D pass, then the UI over it. The frame is drawn by onRender and
    // shown after the frame ends, so a screenshot draws the current state
    // again and reads it before showing.
    std::unique_ptr<UiRenderer> ui = UiRenderer::create(error);
    if (!ui) Log::error("the UI cannot be drawn: {}", error);
    // The colouring scene draws once the main scene runs.
    gate.onMainScene.add([&rt] { enableDrawing(rt.scene); });
    const Event<>::Handle draw = rt.onRender.add([&] {
        const glm::ivec2 size = window->drawableSize();
        // The UI renderer sizes the canvases; the gestures' thresholds follow too.
        engine.gestures.setScreenSize(glm::vec2(size));
        renderer.render(rt.scene, size);
        if (ui) ui->render(rt.scene, size);
    });
    Automation::addCommand("screenshot", [&](const nlohmann::json& cmd) -> nlohmann::json {
        if (!cmd.contains("file") || !cmd["file"].is_string()) throw std::invalid_argument("missing \"file\"");
        rt.onRender();
        std::string err;
        if (!window->savePng(cmd["file"].get<std::string>(), err)) throw std::runtime_error(err);
        return {{"file", cmd["file"]}};
    });
    // The window resized as by its border, between two frames.
    Automation::addCommand("resize", [&](const nlohmann::json& cmd) -> nlohmann::json {
        auto side = [&](const char* name) {
            if (!cmd.contains(name) || !cmd[name].is_number_integer()) throw std::invalid_argument(fmt::format("missing \"{}\"", name));
            const auto v = cmd[name].get<long long>();
            if (v < Settings::kMinWindowSide || v > Settings::kMaxWindowSide)
                throw std::invalid_argument(fmt::format("\"{}\" must be {} to {}", name, Settings::kMinWindowSide,
                                                        Settings::kMaxWindowSide));
            return static_cast<int>(v);
        };
        const int w = side("width"), h = side("height");
        window->setSize(w, h);
        const glm::ivec2 now = window->drawableSize();
        return {{"width", now.x}, {"height", now.y}};
    });
    std::optional<Driver> driver;
    LineQueue lines;
    if (cl.automation) {
        driver.emplace(rt, answerLine);
        driver->setReadyGate([&gate] { return gate.ready(); });
        lines.startReading(std::cin);
    }
    while (!rt.quitRequested() && !gSignal) {
        if (!window->pollEvents(rt.input)) break;
        if (driver) {
            while (!driver->busy()) {
                auto line = lines.pop();
                if (!line) break;
                driver->submit(*line);
                if (rt.quitRequested()) break;
            }
            // Frames run anyway in the window; a finished command answers here.
            if (driver->busy()) driver->beforeFrame();
        }
        if (rt.quitRequested()) break;
        rt.runFrame();
        window->present();
        const double wait = rt.clock.remainingFrameBudget();
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
    Automation::removeCommand("screenshot");
    Automation::removeCommand("resize");
    rt.onRender.remove(draw); // the UI renderer ends here, the window with the engine
    return 0;
}

} // namespace

int runApp(int argc, char** argv) {
    CLI::App cli{"Voxbloom: colour 3D voxel models by number, layer by layer.", "voxbloom"};
    CommandLine cl;
    cli.set_version_flag("--version", std::string("voxbloom ") + VB_VERSION);
    cli.add_flag("--headless", cl.headless, "Run without a window; read driver commands from stdin");
    cli.add_flag("--automation", cl.automation, "Read driver commands from stdin in the window too");
    cli.add_option("--data-dir", cl.dataDir, "Keep saved data, settings and cache under DIR")->type_name("DIR");
    cli.add_option("--assets", cl.assets, "Folder of the game's resources")->type_name("DIR");
    cli.add_option("--config", cl.config, "Settings file (default: voxbloom.toml in the config folder)")
        ->type_name("FILE");
    cli.add_option("--script", cl.script, "Read driver commands from FILE instead of stdin")->type_name("FILE");
    cli.add_option("--seed", cl.seed, "Seed of the game's random draws")->type_name("N");
    cli.add_option("--content-host", cl.contentHost, "Where model thumbnails come from")->type_name("URL");
    cli.add_option("--event-log-host", cl.eventLogHost, "Where the first-open report goes")->type_name("URL");
    cli.add_option("--probe-url", cl.probeUrl, "Address that tells whether the network works")->type_name("URL");
    cli.add_flag("--first-page", cl.firstPage,
                 "Headless too, let the start-up open its first page (the window always does)");
    cli.add_option("--model", cl.model, "Start colouring this model: 3 is story model 3, Home5 topic Home's model 5")
        ->type_name("ID");
    cli.add_option("--import", cl.importFile, "Import FILE.vox as one of the player's own models at start")
        ->type_name("FILE");
    cli.add_option("--window,--window-size", cl.window, "Open the window at WIDTHxHEIGHT pixels (default 540x960)")
        ->type_name("WxH")
        ->check(CLI::Validator(
            [](const std::string& v) {
                return Settings::parseWindowSize(v)
                           ? std::string()
                           : fmt::format("{} is no window size for --window (or --window-size): WIDTHxHEIGHT, each side {} to {} pixels", v,
                                         Settings::kMinWindowSide, Settings::kMaxWindowSide);
            },
            "WxH"));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << "voxbloom " << VB_VERSION << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "voxbloom: " << e.what() << "\nTry voxbloom --help\n";
        return 2;
    }
    if (cl.script) cl.headless = true;

    // Folders: a data folder we cannot write to would lose the player's progress.
    Paths paths = Paths::fromEnvironment(cl.dataDir ? std::optional<std::filesystem::path>(*cl.dataDir)
                                                    : std::nullopt);
    std::string error;
    if (!paths.ensureWritable(error)) {
        std::fprintf(stderr, "voxbloom: %s\n", error.c_str());
        return 1;
    }
    // One game per data folder: a second one would overwrite this one's
    // progress with its own.
    const std::unique_ptr<FolderLock> folderLock = FolderLock::acquire(paths.data, error);
    if (!folderLock) {
        std::fprintf(stderr, "voxbloom: %s\n", error.c_str());
        return 1;
    }
    // The player's progress. A store that cannot keep it (a file that cannot
    // be opened or written, a full disk) stops start-up with the reason,
    // rather than a game whose progress would be lost. The engine takes it.
    std::unique_ptr<KeyValueStore> store = KeyValueStore::open(paths.data / Engine::kStoreFile, {}, error);
    if (!store) {
        std::fprintf(stderr, "voxbloom: %s\n", error.c_str());
        return 1;
    }

    // Settings: built-in defaults, then the file, then flags.
    Settings settings = Settings::defaults();
    const std::filesystem::path configFile =
        cl.config ? std::filesystem::path(*cl.config) : paths.config / Settings::kFileName;
    if (!settings.loadFile(configFile, error)) Log::error("{} (using the built-in settings)", error);
    if (cl.contentHost) settings.set("content_host", *cl.contentHost);
    if (cl.eventLogHost) settings.set("event_log_host", *cl.eventLogHost);
    if (cl.probeUrl) settings.set("probe_url", *cl.probeUrl);
    if (cl.window) settings.set("window", *cl.window);

    Random::seed(cl.seed ? *cl.seed : std::random_device{}());

    auto assets = findAssets(cl, argv[0]);
    if (!assets) {
        std::fprintf(stderr, "voxbloom: cannot find the game's assets; give their folder with --assets DIR\n");
        return 1;
    }
    installSignalHandlers();
    int code = 0;
    {
        // The one engine of the run: while it lives its folders, settings,
        // assets, store, sound and frame loop are the current ones.
        Engine engine({.paths = paths,
                       .settings = std::move(settings),
                       .assets = *assets,
                       .store = std::move(store),
                       .frames = {.simulated = cl.headless}});
        Runtime& rt = engine.runtime;
        // Sound: the mixer in the window, its silent twin headless (same state).
        engine.audio.open(cl.headless);
        // --model opens straight on a model to colour, once the start-up is
        // over; otherwise the window's start-up opens its page. Headless runs
        // start on no page, for the driver to open one, unless --first-page.
        std::optional<ModelChoice> model;
        if (cl.model) {
            model = parseModel(*cl.model);
            if (!model) {
                std::fprintf(stderr,
                             "voxbloom: --model %s names no model (3 for story model 3, Home5 for a topic's)\n",
                             cl.model->c_str());
                return 2;
            }
        }
        StartupGate gate;
        gate.modelWanted = model.has_value();
        // The loading scene first; the main scene is built behind its bar
        // and let in when complete.
        const bool noPage = cl.headless && !cl.firstPage;
        // --import hands the file in as if it had been dropped on the window,
        // once the main scene (and its importer) is there.
        const std::optional<std::string> importFile = cl.importFile;
        buildLoadingScene(rt, [&gate, model, noPage, importFile] {
            gate.onMainScene();
            if (importFile) Input::current().queueDroppedFile(*importFile);
            PageManager* pages = PageManager::Instance.get();
            if (!pages) return;
            if (noPage) pages->startupPage = PageManager::StartupPage::None;
            if (model) {
                pages->startupPage = PageManager::StartupPage::None;
                pages->onStartupFinished.add([&gate, model] {
                    enterModel(*model);
                    gate.modelEntered = true;
                });
            }
        });
        // The network: one URL cache (file cache under the cache folder) for
        // thumbnails and reports. The engine ends it, its worker joined,
        // before the scene is torn down.
        engine.startNetwork(UrlCache::Options::forGame(contentHostUrl(), paths.cache / "url"));
        HttpRequest::registerAutomation();
        NetworkUtils::registerAutomation();
        PixelBuilderModel::registerAutomation();
        // Leaving the game with a model open keeps its progress, as the back
        // button would.
        rt.onQuit.add([] {
            if (PixelBuilderManager* game = PixelBuilderManager::Instance.get()) game->saveOnQuit();
        });
        code = cl.headless ? runHeadless(rt, cl, gate) : runWindowed(engine, cl, gate);
        rt.shutdown(); // the game saves what is open, whichever way the run ended
    }
    return code;
}

} // namespace vb
