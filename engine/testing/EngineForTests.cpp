// Engine::forTests: the throw-away engine every test makes (see Engine.hpp).
// It lives here, in what only tests link, because of its temporary folder.

#include "engine/runtime/Engine.hpp"
#include "engine/testing/TempDir.hpp"

#include <filesystem>

namespace vb {

namespace fs = std::filesystem;

Engine Engine::forTests() { return forTests(TestOptions{}); }

Engine Engine::forTests(TestOptions o) {
    auto scratch = std::make_shared<testing::TempDir>("vb-engine");
    const fs::path root = scratch->path();
    Paths folders{root, root / "config", root / "cache"};
    std::optional<fs::path> assets = std::move(o.assets);
    if (!assets) assets = root / "assets";
    for (const fs::path& p : {folders.config, folders.cache, *assets}) fs::create_directories(p);
    std::unique_ptr<KeyValueStore> store = KeyValueStore::open(root / kStoreFile, o.store);
    return Engine(Options{.paths = std::move(folders),
                          .settings = std::move(o.settings),
                          .assets = std::move(assets),
                          .store = std::move(store),
                          .frames = o.frames},
                  std::move(scratch));
}

} // namespace vb
