#pragma once
// The story components a story template may carry, registered with the
// engine's scene-template loader (docs/scene-templates.md):
//
//   "Story": {"storyID": 3, "storyName": "Lighthouse Cove", "themeColor": [r, g, b, a],
//             "themeColor_End": [r, g, b, a], "storyModes": ["diorama/5", "diorama/6"]}
//   "ModeController": {}
//   "PixelStoryLightFade": {"minIntensity": 0.6, "maxIntensity": 1.2}
//
// Every path in storyModes must name an object below the root that carries a
// ModeController; the build fails, naming the member, when one does not.

namespace vb {

// Registers the three factories (again: replaces them). ResourcesManager does
// it when it wakes.
void registerStoryTemplates();

} // namespace vb
