#include "client/sound/forest_floor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/authored/once.h"
#include "base/fatal/fatal.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_manifest.h"

namespace sound::forest_floor {

namespace {

maps::forest_grid::IndexGrid build_obstacle_cells() {
  return maps::forest_grid::obstacle_grid(maps::forest::manifest(), maps::forest_grid::FINE_MARGIN);
}
constinit authored::Lazy<maps::forest_grid::IndexGrid> OBSTACLE_CELLS(build_obstacle_cells);

constexpr std::uint8_t FOREST_MAP = static_cast<std::uint8_t>(MapId::LanternWilds);
constexpr std::uint8_t FOREST_KIND = GROUND_KINDS[FOREST_MAP];
constexpr float RAISED_FLOOR = 1.45f;    // the coarse rule's high ground starts here
constexpr float CLEAR_OF_GROUND = 0.15f;  // a foot this far above the terrain may stand on a box
constexpr float BOX_SIDE_MARGIN = 0.05f;  // x, z and below
constexpr float BOX_TOP_MARGIN = 0.08f;
constexpr float WATER_LINE = -0.04f;
constexpr float GROUND_REACH = 199.5f;

// The coarse rule of a map's ground kind at height y.
std::uint8_t coarse(std::uint8_t kind, std::uint8_t fallback, float y) {
  switch (kind) {
    case 2:
    case 3: return !std::isfinite(y) || y < RAISED_FLOOR ? ground::LOW : fallback;
    case 1: return !std::isfinite(y) ? ground::FLAT : y >= RAISED_FLOOR ? ground::HIGH : ground::FLAT;
    default: return fallback;
  }
}

bool contains(const world::ColliderBox& b, glm::vec3 p) {
  return b.min.x - BOX_SIDE_MARGIN < p.x && p.x < b.max.x + BOX_SIDE_MARGIN && b.min.z - BOX_SIDE_MARGIN < p.z &&
         p.z < b.max.z + BOX_SIDE_MARGIN && b.min.y - BOX_SIDE_MARGIN < p.y && p.y < b.max.y + BOX_TOP_MARGIN;
}

// |signed distance| from p to the box's surface.
float surface_distance(const world::ColliderBox& b, glm::vec3 p) {
  const glm::vec3 d = glm::max(b.min - p, p - b.max);
  const float outside = glm::length(glm::max(d, glm::vec3(0.0f)));
  const float inside = std::min(std::max({d.x, d.y, d.z}), 0.0f);
  return std::fabs(outside + inside);
}

// The class of the box the foot stands in, nearest surface first (an equal distance keeps the earlier
// box); none when no box holds the foot or the nearest is of another kind.
std::optional<std::uint8_t> footing(std::span<const world::ColliderBox> boxes, glm::vec3 p) {
  const auto& obstacles = maps::forest::manifest().obstacles;
  const world::ColliderBox* best = nullptr;
  std::uint16_t best_index = 0;
  float best_distance = 0.0f;
  for (const std::uint16_t i : obstacle_cells().at(p.x, p.z)) {
    if (i >= boxes.size() || i >= obstacles.size()) fatal::end("forest footing obstacle index out of range");
    const world::ColliderBox& b = boxes[i];
    if (!contains(b, p)) continue;
    const float distance = surface_distance(b, p);
    if (!best || distance < best_distance) {
      best = &b;
      best_index = i;
      best_distance = distance;
    }
  }
  if (!best) return std::nullopt;
  const std::string_view kind = obstacles[best_index].kind;
  if (kind == "rock" || kind == "relic") return ground::STONE;
  if (kind == "trunk" || kind == "log") return ground::WOOD;
  return std::nullopt;
}

// The forest's ground rules at (x, z): water, leaf litter under a crown, grass, pale ground, soil.
std::uint8_t forest_ground(float x, float z) {
  x = std::clamp(x, -GROUND_REACH, GROUND_REACH);
  z = std::clamp(z, -GROUND_REACH, GROUND_REACH);
  if (maps::forest::terrain_height(x, z) < WATER_LINE) return ground::WATER;
  const float reach = maps::forest_grid::CANOPY_REACH * maps::forest_grid::CANOPY_REACH;
  for (const auto& [cx, cz] : maps::forest_ground::canopy_cells().at(x, z)) {
    if ((cx - x) * (cx - x) + (cz - z) * (cz - z) <= reach) return ground::LITTER;
  }
  const maps::forest_life::AlbedoMasks& masks = maps::forest_life::albedo_masks();
  if (maps::forest_life::grass_at(masks, x, z)) return ground::GRASS;
  if (maps::forest_life::pale_at(masks, x, z)) return ground::PALE;
  return ground::LITTER;
}

}  // namespace

const maps::forest_grid::IndexGrid& obstacle_cells() { return OBSTACLE_CELLS.get(); }

std::uint8_t surface_class(std::string_view material, bool forced) {
  std::string name(material);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto has = [&](std::string_view word) { return name.find(word) != std::string::npos; };
  if (forced) return 3;
  if (has("bark") || has("heartwood") || has("roots")) return 0;
  if (has("ridge") || has("basalt") || has("sandstone") || has("inlay")) return 1;
  if (has("leaf litter")) return 2;
  return NO_CLASS;
}

std::uint8_t ground_at(std::uint8_t map, std::uint8_t kind, std::uint8_t fallback,
                       std::span<const world::ColliderBox> boxes, glm::vec3 foot) {
  const bool finite = std::isfinite(foot.x) && std::isfinite(foot.y) && std::isfinite(foot.z);
  if (map != FOREST_MAP) return coarse(kind, fallback, foot.y);
  if (!finite) return coarse(FOREST_KIND, fallback, foot.y);
  if (boxes.size() == maps::forest::manifest().obstacles.size() &&
      foot.y >= maps::forest::terrain_height(foot.x, foot.z) + CLEAR_OF_GROUND) {
    if (const auto c = footing(boxes, foot)) return *c;
  }
  return forest_ground(foot.x, foot.z);
}

}  // namespace sound::forest_floor
