#pragma once

// Small shared questions about the forest, asked by its placement, dens, landmarks and trails alike so
// that their thresholds agree: which manifest objects are canopies, amber seeds or den birds by their
// names, whether a ground point is open, water, near the ground or too low for a flight, and the
// orderings of the trail search's cells. Every ground test samples the terrain with x and z clamped to
// the height grid's inner border (`forest_life::ground_height`).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/maps/forest_manifest.h"
#include "game/maps/forest_placement.h"

namespace maps::forest {

// ---- names (byte-wise prefixes)

inline constexpr std::string_view SAFFRON_CANOPY = "Canopy / saffron";
inline constexpr std::string_view COPPER_CANOPY = "Canopy / copper";
inline constexpr std::string_view AMBER_SEED = "Seed / faceted amber core";
inline constexpr std::string_view BIRD_PART = "Zizavuvoza /";

struct CanopySite {
  std::array<float, 3> position{};
  bool saffron = false;
};
// The object's position when its mesh's material is a saffron or copper canopy.
std::optional<CanopySite> canopy_site(const Manifest& manifest, const ObjectRecord& object);
std::vector<CanopySite> canopy_sites(const Manifest& manifest);
bool is_amber_seed(const Manifest& manifest, const ObjectRecord& object);
std::vector<glm::vec3> amber_seed_positions(const Manifest& manifest);
inline bool is_zizavuvoza(const MeshRecord& mesh) { return std::string_view(mesh.name).starts_with(BIRD_PART); }

// The manifest's collision boxes (the manifest read first).
const std::vector<ForestObstacle>& obstacles();

// ---- the ground

inline constexpr float GROUNDED = 0.8f;     // a box beginning this near the ground stands on it
inline constexpr float LOW_FLIGHT = 3.6f;   // nearer the ground than this a flight is too low
inline constexpr float NEAR = 6.0f;

// Inside the scatter square (`inside_scatter`), dry (at least `forest_life::WATER_LINE`) and under no
// standing obstacle box (`blocked_at` with no margin).
bool open_ground(const ForestGround& ground, float x, float z);
bool open_ground(float x, float z);
// Whether the 1 m cell (a, b) lies on the border band or touches water at a corner (tried in the
// order (a, b), (a + 1, b), (a, b + 1), (a + 1, b + 1)).
bool wet_cell(std::int32_t a, std::int32_t b);
// The box's horizontal centre when its bottom stands on the ground there.
std::optional<glm::vec2> grounded_obstacle_centre(const ForestObstacle& obstacle);
bool low_point(glm::vec3 p);
bool near_point(glm::vec2 p, glm::vec2 reference);  // nearer than NEAR on the ground
inline bool cedar_base_vertex(glm::vec3 vertex, float lowest) { return vertex.y < lowest + 0.05f; }

// A cord from `from` to `to` sagging `sag` at its middle, sampled at `samples` + 1 points, and circles
// (x, y, z, radius, spread): whether any sample or circle comes nearer the ground than LOW_FLIGHT.
struct FlightCircle {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  float spread = 0.0f;
};
bool flight_too_low(glm::vec3 from, glm::vec3 to, float sag, std::uint32_t samples, std::span<const FlightCircle> circles);

}  // namespace maps::forest

namespace maps::forest_trails {

// The trail search's grid: 196 x 196 cells of 2 m, index row x 196 + column, centre (2 c - 195, 2 r - 195).
inline constexpr std::uint32_t GRID_SIDE = 196;
glm::vec2 cell_centre(std::uint32_t cell);

// Bit sets of cells, one bit a cell (bit i of word i / 64).
bool cell_clear(std::span<const std::uint64_t> bits, std::uint16_t cell);   // also beyond the set
bool cell_marked(std::span<const std::uint64_t> bits, std::uint16_t cell);  // never beyond it
bool finite_cost(std::span<const float> costs, std::uint32_t cell);
// Whether cell a comes before cell b: nearer p (by the floats' total order), then the smaller index.
bool by_distance(glm::vec2 p, std::uint32_t a, std::uint32_t b);

}  // namespace maps::forest_trails
