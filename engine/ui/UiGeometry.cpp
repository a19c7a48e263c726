/*
 * Builds indexed triangles for UI images and cuts finished meshes to a convex outline. image()
 * picks the shape and hands over to sliced(), filled() or quad(); nine patches and linear fills
 * come down to quad(), while a radial fill builds its own fan. These append to the mesh they are
 * given, so several shapes can share one. clipToConvex() comes after them, since it replaces the
 * mesh with what is left inside the polygon.
 */
#include "engine/ui/UiGeometry.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace vb {

float UiGeometry::Mesh::area() const {
    float a = 0;
    // Comparing i + 2 avoids subtracting from the unsigned size, which would wrap around on an
    // empty mesh.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const glm::vec2 p = vertices[indices[i]].pos, q = vertices[indices[i + 1]].pos,
                        r = vertices[indices[i + 2]].pos;
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

void UiGeometry::image(Mesh& out, const Image& image, const Rect& rect, glm::vec2 spriteSize,
                       glm::vec4 border) {
    const bool hasSprite = spriteSize.x > 0 && spriteSize.y > 0;
    const Rect full{0, 0, 1, 1};
    // Decided before the aspect fit, so preserveAspect has no effect on a sliced image. Without a
    // sprite size the borders have no texture coordinates, and the image falls through to a plain
    // quad.
    if (image.type == Image::Type::Sliced && hasSprite) {
        sliced(out, rect, spriteSize, border, image.color);
        return;
    }
    const Rect r = image.preserveAspect && hasSprite ? fitAspect(rect, spriteSize) : rect;
    if (image.type == Image::Type::Filled)
        filled(out, r, full, image.fillMethod, image.fillClockwise, image.fillAmount(), image.color);
    else
        quad(out, r, full, image.color);
}

void UiGeometry::quad(Mesh& out, const Rect& r, const Rect& uv, glm::vec4 color) {
    // Drops empty patches, such as the eight around the middle of a sliced sprite whose borders
    // are all 0.
    if (r.width == 0 || r.height == 0) return;
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back({r.min(), uv.min(), color});
    out.vertices.push_back({{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, color});
    out.vertices.push_back({r.max(), uv.max(), color});
    out.vertices.push_back({{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        out.indices.push_back(base + i);
}

void UiGeometry::sliced(Mesh& out, const Rect& r, glm::vec2 spriteSize, glm::vec4 border, glm::vec4 color) {
    // One sprite pixel is one unit of the element's space.
    float l = border.x, b = border.y, rt = border.z, t = border.w;
    // Borders of 32 + 32 on a width of 40 give f = 0.625: both become 20 and the middle column has
    // no width.
    if (l + rt > r.width && l + rt > 0) {
        const float f = r.width / (l + rt);
        l *= f, rt *= f;
    }
    if (b + t > r.height && b + t > 0) {
        const float f = r.height / (b + t);
        b *= f, t *= f;
    }
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    // The texture is cut at the borders as given, not the shrunk ones, so a squeezed corner still
    // shows its whole picture.
    const float us[4] = {0, border.x / spriteSize.x, 1 - border.z / spriteSize.x, 1};
    const float vs[4] = {0, border.y / spriteSize.y, 1 - border.w / spriteSize.y, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            quad(out, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                 {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, color);
}

void UiGeometry::filled(Mesh& out, const Rect& r, const Rect& uv, Image::FillMethod method, bool clockwise,
                        float amount, glm::vec4 color) {
    amount = std::clamp(amount, 0.f, 1.f);
    if (amount <= 0.f) return;
    switch (method) {
    case Image::FillMethod::Horizontal:
        quad(out, {r.x, r.y, r.width * amount, r.height}, {uv.x, uv.y, uv.width * amount, uv.height}, color);
        return;
    case Image::FillMethod::Vertical:
        quad(out, {r.x, r.y, r.width, r.height * amount}, {uv.x, uv.y, uv.width, uv.height * amount}, color);
        return;
    case Image::FillMethod::Radial360:
        break;
    }
    // A fan around the centre, in a square from -1 to 1 that is then stretched
    // over the rectangle: the sweep starts at the top centre and passes the
    // corners at 1/8, 3/8, 5/8 and 7/8.
    const float sweep = amount * glm::two_pi<float>();
    // The fan is laid out clockwise and mirrored in x for the other direction. Position and
    // texture coordinate flip together, so the picture itself is not mirrored.
    const float mirror = clockwise ? 1.f : -1.f;
    std::vector<glm::vec2> rim{{0.f, 1.f}};
    const glm::vec2 corners[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    // Strictly less, so a sweep that ends on a corner gets it once, as the end point below. At 0.5
    // the sweep of 180 degrees passes the corners at 45 and 135.
    for (int k = 0; k < 4; ++k)
        if (glm::quarter_pi<float>() * static_cast<float>(2 * k + 1) < sweep) rim.push_back(corners[k]);
    // The angle starts at the top, hence sine for x and cosine for y. Dividing by the larger
    // component, at least about 0.7 in a unit vector, moves the point out to the square's edge.
    const glm::vec2 dir{std::sin(sweep), std::cos(sweep)};
    rim.push_back(dir / std::max(std::abs(dir.x), std::abs(dir.y)));

    auto vertex = [&](glm::vec2 n) {
        n.x *= mirror;
        const glm::vec2 p = r.center() + n * r.size() / 2.f;
        const glm::vec2 t = uv.center() + n * uv.size() / 2.f;
        return UiVertex{p, t, color};
    };
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    out.vertices.push_back(vertex({0, 0}));
    for (glm::vec2 n : rim)
        out.vertices.push_back(vertex(n));
    for (std::uint32_t k = 1; k < rim.size(); ++k) {
        out.indices.push_back(base);
        out.indices.push_back(base + k);
        out.indices.push_back(base + k + 1);
    }
}

Rect UiGeometry::fitAspect(const Rect& r, glm::vec2 size) {
    if (size.x <= 0 || size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    // The smaller ratio makes both sides fit: 50 × 100 in 200 × 100 has ratios 4 and 1 and stays
    // 50 × 100.
    const float s = std::min(r.width / size.x, r.height / size.y);
    const glm::vec2 fit = size * s;
    const glm::vec2 c = r.center();
    return {c.x - fit.x / 2, c.y - fit.y / 2, fit.x, fit.y};
}

namespace {

UiVertex lerp(const UiVertex& a, const UiVertex& b, float t) {
    UiVertex v = a;
    v.pos = glm::mix(a.pos, b.pos, t);
    v.uv = glm::mix(a.uv, b.uv, t);
    v.color = glm::mix(a.color, b.color, t);
    return v;
}

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

} // namespace

// Each triangle is cut by one polygon edge after another, the result of one cut being the input of
// the next. This relies on the polygon being convex.
void UiGeometry::clipToConvex(Mesh& mesh, const std::vector<glm::vec2>& polygon) {
    if (polygon.size() < 3) {
        mesh.clear();
        return;
    }
    // Inside is to the left of each edge of a counter-clockwise polygon.
    float area = 0;
    // The sum is twice the signed area; its sign tells the winding, and side then makes distances
    // positive inside for both windings.
    for (std::size_t i = 0; i < polygon.size(); ++i) area += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    const float side = area >= 0 ? 1.f : -1.f;
    Mesh out;
    std::vector<UiVertex> poly, next;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        poly = {mesh.vertices[mesh.indices[t]], mesh.vertices[mesh.indices[t + 1]], mesh.vertices[mesh.indices[t + 2]]};
        for (std::size_t e = 0; e < polygon.size() && !poly.empty(); ++e) {
            const glm::vec2 a = polygon[e], b = polygon[(e + 1) % polygon.size()];
            auto dist = [&](const UiVertex& v) { return side * cross(b - a, v.pos - a); };
            next.clear();
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const UiVertex& p = poly[i];
                const UiVertex& q = poly[(i + 1) % poly.size()];
                const float dp = dist(p), dq = dist(q);
                if (dp >= 0) next.push_back(p);
                // The edge from p to q crosses the line: distances of 30 and -10 give t = 0.75.
                // The signs differ, so the divisor is not 0, and the unnormalised length of b - a
                // cancels out.
                if ((dp >= 0) != (dq >= 0)) next.push_back(lerp(p, q, dp / (dp - dq)));
            }
            poly.swap(next);
        }
        if (poly.size() < 3) continue;
        const auto first = static_cast<std::uint32_t>(out.vertices.size());
        out.vertices.insert(out.vertices.end(), poly.begin(), poly.end());
        // A convex piece can be split as a fan from its first corner: five corners give three
        // triangles.
        for (std::uint32_t i = 1; i + 1 < poly.size(); ++i) {
            out.indices.push_back(first);
            out.indices.push_back(first + i);
            out.indices.push_back(first + i + 1);
        }
    }
    mesh = std::move(out);
}

std::vector<glm::vec2> UiGeometry::ellipse(const Rect& r, int sides) {
    std::vector<glm::vec2> out;
    const glm::vec2 c = r.center(), half = r.size() * 0.5f;
    // Counter-clockwise from the right-hand end. The corners lie on the ellipse, so the polygon
    // covers slightly less than it does.
    for (int i = 0; i < sides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        out.push_back(c + half * glm::vec2(std::cos(a), std::sin(a)));
    }
    return out;
}

} // namespace vb
