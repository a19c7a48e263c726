#pragma once
// SpriteCache: sprites by resource name, loaded once from the asset root
// (name + ".png" or ".jpg", through Resources::current()) and shared. The
// built-in UI shapes (UiArt) are found under their names when no file of that
// name exists.
//
//   std::shared_ptr<Sprite> icon = SpriteCache::shared().get("mode_icons/3_color");
//   if (icon) image->setSprite(icon);
//
// A name that cannot be loaded logs one error and answers nullptr from then
// on (the UI draws a plain rectangle in its place). Each engine has its own
// cache over its own assets, so a picture never outlives the run it was for.
// Main thread only, like everything that touches the scene.

#include "engine/ui/Sprite.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vb {

class SpriteCache {
public:
    // The running engine's cache, which the UI uses.
    static SpriteCache& shared();

    // The sprite of this name, or nullptr (one error logged) when there is none.
    std::shared_ptr<Sprite> get(std::string_view name);
    // Makes a sprite made by code findable by `name` (replacing an entry).
    void add(std::string name, std::shared_ptr<Sprite> sprite);
    // Drops the sprites that nobody but the cache holds; returns how many.
    std::size_t unloadUnused();
    // Forgets everything, missing names included.
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

private:
    // nullptr entries remember names that failed.
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> entries_;
};

} // namespace vb
