// The decal projector document and its projection maps, baked from the soldier bodies' texture layout:
// every texel of the plate carrier's and the pack's picture rectangles is put back on its surface, and
// each spot's decal square is projected onto its own plate: the chest's onto the carrier, the back's onto
// the pack over the back plate. A spot lists the 32 x 32 atlas cells it reaches (sorted by
// row then column); its map is a 16-bit RGBA PNG, 32 wide and 32 per cell high, whose pixels carry the
// decal coordinate (red, green), the facing weight (blue) and coverage (alpha).
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

#include "body_layout.h"
#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

using Vec3 = std::array<double, 3>;
constexpr int ATLAS = body_layout::PICTURE;
constexpr int CELL = 32;
constexpr double PI = 3.14159265358979323846;
// The facing (the surface normal along the projection's reverse) below which a plate shows no decal,
// and above which it shows it at full weight.
constexpr double FACING_NONE = 0.25, FACING_FULL = 0.6;
// The share of the decal square's half-size from which the weight fades out to its edge.
constexpr double EDGE_FADE = 0.9;

// The plate a spot paints: the carrier (the chest plate on its front) or the pack over the back plate.
enum class Plate { Carrier, Pack };

struct Spot {
  const char* name;
  const char* label;
  const char* file;
  Vec3 centre, right, forward;  // forward: the projection's direction, into the plate
  double size;                  // the decal square's side, metres
  Plate plate;
};

constexpr Vec3 UP = {0, 1, 0};
constexpr Spot SPOTS[] = {
    {"chest", "chest plate, front", "map-chest.png", {0, 1.365, -0.15}, {-1, 0, 0}, {0, 0, 1}, 0.24, Plate::Carrier},
    {"back", "back plate", "map-back.png", {0, 1.385, 0.15}, {1, 0, 0}, {0, 0, -1}, 0.26, Plate::Pack},
};

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A vertex of the carrier's grid (ring i, column j), as the body's tube lays it.
Vec3 carrier_vertex(int i, int j) {
  using namespace body_layout;
  const double t = double(i) / ALONG, pinch = body_layout::pinch(i);
  const double rx = (RX0 + (RX1 - RX0) * t) * pinch, rz = (RZ0 + (RZ1 - RZ0) * t) * pinch;
  const double angle = 2.0 * PI * j / AROUND;
  return {rx * std::cos(angle), FROM + (TO - FROM) * t, rz * std::sin(angle)};
}

struct SurfacePoint {
  Vec3 position, normal;
};

// The carrier's surface at (s around, t up): the grid's quad interpolated, the normal the ellipse's.
SurfacePoint carrier_point(double s, double t) {
  using namespace body_layout;
  const double fi = std::clamp(t, 0.0, 1.0) * ALONG, fj = std::clamp(s, 0.0, 1.0) * AROUND;
  const int i = std::min(int(fi), ALONG - 1), j = std::min(int(fj), AROUND - 1);
  const double a = fi - i, b = fj - j;
  const Vec3 p00 = carrier_vertex(i, j), p01 = carrier_vertex(i, j + 1), p10 = carrier_vertex(i + 1, j),
             p11 = carrier_vertex(i + 1, j + 1);
  SurfacePoint out;
  for (int k = 0; k < 3; ++k) {
    out.position[k] = (1 - a) * ((1 - b) * p00[k] + b * p01[k]) + a * ((1 - b) * p10[k] + b * p11[k]);
  }
  const double angle = 2.0 * PI * s;
  Vec3 n = {std::cos(angle) / RX0, 0.0, std::sin(angle) / RZ0};
  const double length = std::sqrt(dot(n, n));
  for (double& c : n) c /= length;
  out.normal = n;
  return out;
}

// The pack's surface at (s along the longitude, t up): the ellipsoid's point and normal.
SurfacePoint pack_point(double s, double t) {
  using namespace body_layout;
  const double lat = -PI / 2 + PI * std::clamp(t, 0.0, 1.0), lon = 2.0 * PI * std::clamp(s, 0.0, 1.0) - PI;
  const Vec3 d = {std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
  SurfacePoint out;
  Vec3 n{};
  for (int k = 0; k < 3; ++k) {
    out.position[k] = PACK_CENTRE[k] + PACK_RADII[k] * d[k];
    n[k] = d[k] / PACK_RADII[k];
  }
  const double length = std::sqrt(dot(n, n));
  for (int k = 0; k < 3; ++k) out.normal[k] = n[k] / length;
  return out;
}

// The unwrapped plates a decal can land on, in Plate order: their picture rectangles and their points.
struct Surface {
  std::array<float, 4> rect;
  SurfacePoint (*at)(double s, double t);
};
constexpr Surface SURFACES[] = {{body_layout::PLATE_RECT, carrier_point}, {body_layout::PACK_RECT, pack_point}};

// One texel's entry: decal u, v, weight, cover (all 0 .. 1).
std::array<double, 4> project(const Spot& spot, const SurfacePoint& p) {
  const Vec3 d = {p.position[0] - spot.centre[0], p.position[1] - spot.centre[1], p.position[2] - spot.centre[2]};
  const double u = 0.5 + dot(d, spot.right) / spot.size, v = 0.5 - dot(d, UP) / spot.size;
  const double facing = -dot(p.normal, spot.forward);
  if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0 || facing <= FACING_NONE) return {0, 0, 0, 0};
  const double edge = std::max(std::abs(2.0 * u - 1.0), std::abs(2.0 * v - 1.0));
  const double weight = smoothstep(FACING_NONE, FACING_FULL, facing) * (1.0 - smoothstep(EDGE_FADE, 1.0, edge));
  return {u, v, weight, 1.0};
}

std::uint16_t channel(double x) { return static_cast<std::uint16_t>(std::lround(std::clamp(x, 0.0, 1.0) * 65535.0)); }

// The spot's texels by cell (row, column): each cell's 32 x 32 entries, row by row.
using Cells = std::map<std::pair<int, int>, std::vector<std::uint16_t>>;

// Only the spot's own plate is painted: the chest's square reaches the pack's inner face behind the
// carrier, and the back's the carrier's back under the pack, where no decal would show.
Cells bake(const Spot& spot) {
  Cells cells;
  {
    const Surface& surface = SURFACES[static_cast<std::size_t>(spot.plate)];
    const auto& r = surface.rect;
    const int x0 = int(std::floor(r[0] * ATLAS)), x1 = int(std::ceil(r[2] * ATLAS));
    const int y0 = int(std::floor(r[1] * ATLAS)), y1 = int(std::ceil(r[3] * ATLAS));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const double u = (x + 0.5) / ATLAS, v = (y + 0.5) / ATLAS;
        if (u < r[0] || u >= r[2] || v < r[1] || v >= r[3]) continue;
        const auto entry = project(spot, surface.at((u - r[0]) / (r[2] - r[0]), (v - r[1]) / (r[3] - r[1])));
        if (entry[3] == 0.0 || entry[2] == 0.0) continue;
        std::vector<std::uint16_t>& cell = cells[{y / CELL, x / CELL}];
        cell.resize(std::size_t(CELL) * CELL * 4);
        std::uint16_t* p = &cell[(std::size_t(y % CELL) * CELL + x % CELL) * 4];
        for (int k = 0; k < 4; ++k) p[k] = channel(entry[k]);
      }
    }
  }
  return cells;
}

Bytes projection_map(const Cells& cells) {
  std::vector<std::uint16_t> pixels;
  for (const auto& [cell, texels] : cells) pixels.insert(pixels.end(), texels.begin(), texels.end());
  return png_rgba16(CELL, CELL * int(cells.size()), pixels);
}

std::string triple(const Vec3& v) {
  std::ostringstream out;
  out << "[" << v[0] << ", " << v[1] << ", " << v[2] << "]";
  return out.str();
}

}  // namespace

void make_decals(const std::filesystem::path& out) {
  std::ostringstream doc;
  doc << "{\n  \"atlas\": " << ATLAS << ",\n  \"mesh\": \"5f3a9c21d04e7b86\",\n"
      << "  \"note\": \"generated by the decal projector bake from the bodies' plate carrier; do not edit by hand\",\n"
      << "  \"spots\": [\n";
  for (std::size_t s = 0; s < std::size(SPOTS); ++s) {
    const Spot& spot = SPOTS[s];
    const Cells cells = bake(spot);
    write_file(out / spot.file, projection_map(cells));
    doc << "    {\n      \"name\": \"" << spot.name << "\",\n      \"label\": \"" << spot.label << "\",\n      \"file\": \""
        << spot.file << "\",\n      \"tiles\": [";
    bool first = true;
    for (const auto& [cell, texels] : cells) {
      doc << (first ? "" : ", ") << "[" << cell.second << ", " << cell.first << "]";
      first = false;
    }
    doc << "],\n      \"centre\": " << triple(spot.centre) << ",\n      \"right\": " << triple(spot.right)
        << ",\n      \"up\": " << triple(UP) << ",\n      \"forward\": " << triple(spot.forward) << ",\n      \"size\": ["
        << spot.size << ", " << spot.size << "]\n    }" << (s + 1 < std::size(SPOTS) ? ",\n" : "\n");
  }
  doc << "  ]\n}\n";
  write_text(out / "projectors.json", doc.str());
}

}  // namespace assetgen
