#pragma once
// UiGeometry: the triangles of images in their own space: a plain quad, a
// sliced sprite (border kept, middle stretched), a fill (horizontal, vertical
// or radial, see Image) and the aspect fit of preserveAspect. Texture
// coordinates have their origin at the picture's lower left, as textures are
// uploaded; the UI renderer maps the positions to the screen.
//
//   UiGeometry::Mesh mesh;
//   UiGeometry::image(mesh, *image, rt->rect(), glm::vec2(sprite->size()), sprite->border);

#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/SpriteBatch.hpp"

#include <vector>

namespace vb {

class UiGeometry {
public:
    struct Mesh {
        std::vector<UiVertex> vertices;
        std::vector<std::uint32_t> indices;
        void clear() {
            vertices.clear();
            indices.clear();
        }
        // The area its triangles cover (they never overlap), for checks.
        float area() const;
    };

    // An image over `rect`; spriteSize 0 means no sprite (a plain rectangle).
    // Sliced images use `border` (pixels: left, bottom, right, top).
    static void image(Mesh& out, const Image& image, const Rect& rect, glm::vec2 spriteSize,
                      glm::vec4 border);

    static void quad(Mesh& out, const Rect& r, const Rect& uv, glm::vec4 color);
    // Nine patches; borders wider than the rectangle shrink in proportion.
    static void sliced(Mesh& out, const Rect& r, glm::vec2 spriteSize, glm::vec4 border, glm::vec4 color);
    static void filled(Mesh& out, const Rect& r, const Rect& uv, Image::FillMethod method, bool clockwise,
                       float amount, glm::vec4 color);
    // The largest rectangle of size's proportions centred in r.
    static Rect fitAspect(const Rect& r, glm::vec2 size);

    // Cuts the mesh's triangles to a convex polygon (either winding) in the
    // mesh's space: what lies outside goes, the texture coordinates and
    // colours of the new corners are those of the points they sit on.
    static void clipToConvex(Mesh& mesh, const std::vector<glm::vec2>& polygon);
    // The ellipse inscribed in `r` as a convex polygon of `sides` corners.
    static std::vector<glm::vec2> ellipse(const Rect& r, int sides = 48);
};

} // namespace vb
