/*
 * Looks sprites up by name in a map and fills it on the first request, from an asset file or else
 * from the shapes drawn by code. The outcome is stored either way, so a failure is neither retried
 * nor logged again until the entry is replaced or cleared.
 */
#include "engine/ui/SpriteCache.hpp"

#include "engine/core/Current.hpp"
#include "engine/core/Log.hpp"
#include "engine/platform/Resources.hpp"
#include "engine/ui/UiArt.hpp"

namespace vb {

SpriteCache& SpriteCache::shared() {
    SpriteCache* c = Current<SpriteCache>::get();
    VB_ASSERT(c && "no SpriteCache: the Engine (engine/runtime) owns it; a test makes one with Engine::forTests()");
    return *c;
}

std::shared_ptr<Sprite> SpriteCache::get(std::string_view name) {
    if (name.empty()) return nullptr;
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;

    std::shared_ptr<Sprite> sprite;
    const Resources* res = Resources::current();
    std::optional<std::filesystem::path> file = res ? res->file(name, {".png", ".jpg"}) : std::nullopt;
    if (file) {
        std::string error;
        sprite = Sprite::load(*file, std::string(name), error);
        // A file that exists but fails to load does not fall back to the built-in shape.
        if (!sprite) Log::error("cannot load the sprite \"{}\": {}", name, error);
    } else {
        sprite = UiArt::builtIn(name);
        if (!sprite) Log::error("no sprite \"{}\" under the assets", name);
    }
    entries_.emplace(std::string(name), sprite);
    return sprite;
}

void SpriteCache::add(std::string name, std::shared_ptr<Sprite> sprite) {
    entries_[std::move(name)] = std::move(sprite);
}

std::size_t SpriteCache::unloadUnused() {
    std::size_t dropped = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A count of 1 is the map's own reference; null entries stay, so known misses remain
        // remembered.
        if (it->second && it->second.use_count() == 1) {
            it = entries_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

} // namespace vb
