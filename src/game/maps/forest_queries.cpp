/*
 * Answers yes-or-no and lookup questions about manifest objects, ground points, flight paths and
 * trail cells. Object questions go from the object to its mesh, and for canopies on to the
 * material, then compare name prefixes. Ground questions compare a height with `ground_height`
 * plus a threshold. The trail helpers turn cell indices into centres, bits and an ordering.
 * Nothing here keeps state, but the overloads without a ground argument use the embedded forest.
 */
#include "game/maps/forest_queries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <string>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"

namespace maps::forest {

namespace {

using forest_life::ground_height;

constexpr float BODY_SPREAD = 2.2f;  // a circle reaches this many spreads below its centre

// The index is checked before use, and a bad one goes to `fatal::end`. The returned reference
// points into the manifest.
const MeshRecord& mesh_of(const Manifest& manifest, const ObjectRecord& object) {
  if (object.mesh >= manifest.meshes.size()) fatal::end("forest manifest", "object mesh " + std::to_string(object.mesh) + " out of range");
  return manifest.meshes[object.mesh];
}

}  // namespace

std::optional<CanopySite> canopy_site(const Manifest& manifest, const ObjectRecord& object) {
  const MeshRecord& mesh = mesh_of(manifest, object);
  if (mesh.material >= manifest.materials.size()) fatal::end("forest manifest", "mesh material " + std::to_string(mesh.material) + " out of range");
  const std::string_view name = manifest.materials[mesh.material].name;
  // Prefixes are compared, so a name with more text after "Canopy / saffron" still counts.
  if (name.starts_with(SAFFRON_CANOPY)) return CanopySite{object.position, true};
  if (name.starts_with(COPPER_CANOPY)) return CanopySite{object.position, false};
  return std::nullopt;
}

std::vector<CanopySite> canopy_sites(const Manifest& manifest) {
  std::vector<CanopySite> out;
  for (const ObjectRecord& o : manifest.objects) {
    if (const auto site = canopy_site(manifest, o)) out.push_back(*site);
  }
  return out;
}

bool is_amber_seed(const Manifest& manifest, const ObjectRecord& object) {
  return std::string_view(mesh_of(manifest, object).name).starts_with(AMBER_SEED);
}

std::vector<glm::vec3> amber_seed_positions(const Manifest& manifest) {
  std::vector<glm::vec3> out;
  for (const ObjectRecord& o : manifest.objects) {
    if (is_amber_seed(manifest, o)) out.emplace_back(o.position[0], o.position[1], o.position[2]);
  }
  return out;
}

const std::vector<ForestObstacle>& obstacles() { return manifest().obstacles; }

bool open_ground(const ForestGround& ground, float x, float z) {
  return inside_scatter(x, z) && ground_height(x, z) >= forest_life::WATER_LINE &&
         !blocked_at(ground, x, z, 0.0f);
}

bool open_ground(float x, float z) { return open_ground(embedded_ground(), x, z); }

bool wet_cell(std::int32_t a, std::int32_t b) {
  // The border is judged at the cell's centre, which makes it symmetric: cells 195 and -196 have
  // centres at 195.5 and -195.5 and are inside, while 196 and -197 are on the border.
  const float ca = static_cast<float>(a) + 0.5f, cb = static_cast<float>(b) + 0.5f;
  if (std::max(std::abs(ca), std::abs(cb)) >= SCATTER_BOUND) return true;
  const float x = static_cast<float>(a), z = static_cast<float>(b);
  for (const glm::vec2 corner : {glm::vec2(x, z), glm::vec2(x + 1, z), glm::vec2(x, z + 1), glm::vec2(x + 1, z + 1)}) {
    if (ground_height(corner.x, corner.y) < forest_life::WATER_LINE) return true;
  }
  return false;
}

std::optional<glm::vec2> grounded_obstacle_centre(const ForestObstacle& o) {
  const glm::vec2 centre((o.min[0] + o.max[0]) * 0.5f, (o.min[2] + o.max[2]) * 0.5f);
  // With the ground at 2.0, a bottom below 2.8 passes. There is no lower limit, so a box sunk into
  // the ground counts as standing.
  if (o.min[1] < ground_height(centre.x, centre.y) + GROUNDED) return centre;
  return std::nullopt;
}

bool near_point(glm::vec2 p, glm::vec2 reference) { return std::hypot(p.x - reference.x, p.y - reference.y) < NEAR; }

bool low_point(glm::vec3 p) { return p.y < ground_height(p.x, p.z) + LOW_FLIGHT; }

bool flight_too_low(glm::vec3 a, glm::vec3 b, float sag, std::uint32_t samples, std::span<const FlightCircle> circles) {
  for (std::uint32_t i = 0; i <= samples; ++i) {
    // With zero samples only the starting point is tested, and 0 / 0 is avoided.
    const float e = samples == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(samples);
    // The sag term is a parabola, zero at both ends and equal to `sag` at e = 0.5. With sag 2, a
    // quarter of the way along drops 4 * 2 * 0.25 * 0.75 = 1.5.
    const glm::vec3 p(a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e - 4.0f * sag * e * (1.0f - e), a.z + (b.z - a.z) * e);
    if (low_point(p)) return true;
  }
  for (const FlightCircle& c : circles) {
    // Tested against the ground under the centre only. Radius 1 and spread 0.5 reach 2.1 down, so
    // the centre must be at least 5.7 above the ground.
    if (c.centre.y - c.radius - BODY_SPREAD * c.spread < ground_height(c.centre.x, c.centre.z) + LOW_FLIGHT) return true;
  }
  return false;
}

}  // namespace maps::forest

namespace maps::forest_trails {

// The result's `y` is world z. Cell 197 is row 1, column 1, centred at (-193, -193).
glm::vec2 cell_centre(std::uint32_t cell) {
  const std::uint32_t row = cell / GRID_SIDE, column = cell % GRID_SIDE;
  return {2.0f * static_cast<float>(column) - 195.0f, 2.0f * static_cast<float>(row) - 195.0f};
}

bool cell_clear(std::span<const std::uint64_t> bits, std::uint16_t cell) {
  // The word is checked against the span before it is read, so a short set is allowed. Cell 130 is
  // bit 2 of word 2.
  const std::size_t word = cell / 64u;
  return word >= bits.size() || (bits[word] >> (cell % 64u) & 1u) == 0;
}

bool cell_marked(std::span<const std::uint64_t> bits, std::uint16_t cell) {
  const std::size_t word = cell / 64u;
  return word < bits.size() && (bits[word] >> (cell % 64u) & 1u) != 0;
}

// Unlike the bit sets, a cell beyond the costs is fatal here. Infinity and NaN both count as not
// finite.
bool finite_cost(std::span<const float> costs, std::uint32_t cell) {
  if (cell >= costs.size()) fatal::end("forest trails", "cost of cell " + std::to_string(cell) + " out of range");
  return std::isfinite(costs[cell]);
}

bool by_distance(glm::vec2 p, std::uint32_t a, std::uint32_t b) {
  const glm::vec2 ca = cell_centre(a), cb = cell_centre(b);
  const float da = std::hypot(ca.x - p.x, ca.y - p.y), db = std::hypot(cb.x - p.x, cb.y - p.y);
  // A plain `<` would give no consistent order if a distance were NaN; the total order does, and
  // the index settles equal distances. Two different cells therefore never compare as equal, which
  // keeps sorted results repeatable.
  const std::strong_ordering order = std::strong_order(da, db);
  if (order != 0) return order < 0;
  return a < b;
}

}  // namespace maps::forest_trails
