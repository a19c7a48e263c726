#pragma once
// ContentHost: where thumbnails and other content come from. The
// `content_host` setting names a server ("https://cdn.example.org/voxbloom");
// left empty, it is the copies shipped with the game, as a file:// address of
// the assets folder, so the game works offline out of the box and pointing
// the setting at a server changes nothing else.
//
//   std::string base = contentHostUrl();   // "file:///usr/share/voxbloom/assets" by default
//   std::string url = base + "/quillet/headimg_color/Home_3.png";

#include <filesystem>
#include <string>

namespace vb {

// The setting without trailing '/'; empty: fileUrlOf(assetsRoot), or "" when
// there is no assets folder either.
std::string contentHostUrl(const std::string& setting, const std::filesystem::path& assetsRoot);

// The same for the running game: Settings::current() and Resources::current().
std::string contentHostUrl();

} // namespace vb
