/*
 * Checks the class that ground_at gives a foot position, on the layout maps and in the forest. The
 * forest tests fix few coordinates: they search the manifest, the terrain, the canopy and the
 * albedo masks for spots that meet a rule's conditions, then ask for the class there. An empty box
 * list leaves the ground rules alone to answer, while a filled one brings in the obstacles. Where
 * a search could come up empty, a later check on its result keeps the test from passing without
 * having compared anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "client/sound/forest_floor.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_manifest.h"

namespace sound::forest_floor {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint8_t FOREST = static_cast<std::uint8_t>(MapId::LanternWilds);

// Box i must stay obstacle i, so nothing is skipped or sorted here. The tests use one index for
// the box, for the obstacle's kind and for the entries of the obstacle grid's buckets.
std::vector<world::ColliderBox> forest_boxes() {
  std::vector<world::ColliderBox> boxes;
  for (const auto& o : maps::forest::manifest().obstacles) {
    boxes.push_back({glm::vec3(o.min[0], o.min[1], o.min[2]), glm::vec3(o.max[0], o.max[1], o.max[2]), false});
  }
  return boxes;
}

float ground(float x, float z) { return maps::forest::terrain_height(x, z); }

// The coarse rule of the layout maps: the default class, or the map's low and high ground at 1.45 m.
TEST(ForestFloor, OtherMapsFollowTheirGroundKind) {
  struct Case {
    MapId map;
    float y;
    std::uint8_t fallback;
    std::uint8_t expected;
  };
  // Switchyard is given the fallback 1 at 1.45 m and must answer 0, so the fallback cannot pass
  // for the map's own class. A NaN height counts as low ground, 3 on Switchyard and 2 on
  // Breakwater, while Courtyard returns the fallback whatever the height.
  const Case cases[] = {
      {MapId::Courtyard, -50.0f, 1, 1},        {MapId::Courtyard, 30.0f, 0, 0},
      {MapId::Courtyard, NaN, 1, 1},           {MapId::Switchyard, 1.45f, 1, 0},
      {MapId::Switchyard, 1.44f, 1, 3},        {MapId::Switchyard, NaN, 0, 3},
      {MapId::SunkenObservatory, 1.44f, 1, 2}, {MapId::SunkenObservatory, 1.45f, 1, 1},
      {MapId::Breakwater, 1.45f, 0, 0},        {MapId::Breakwater, NaN, 1, 2},
      {MapId::NightShuttle, 2.0f, 1, 0},       {MapId::WellCourt, 0.0f, 1, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ground_at(static_cast<std::uint8_t>(k.map), ground_kind(k.map), k.fallback, {}, {0.0f, k.y, 0.0f}),
              k.expected)
        << static_cast<int>(k.map) << " at " << k.y;
  }
  // A NaN coordinate on the ground plane leaves no place to look up, so the fallback 1 comes back.
  // With only the height unusable the place is still known, and the answer is 2.
  EXPECT_EQ(ground_at(FOREST, ground_kind(MapId::LanternWilds), 1, {}, {NaN, 3.0f, 0.0f}), 1);
  EXPECT_EQ(ground_at(FOREST, ground_kind(MapId::LanternWilds), 1, {}, {0.0f, NaN, 0.0f}), 2);
  const float below = -std::numeric_limits<float>::infinity();
  EXPECT_EQ(ground_at(FOREST, ground_kind(MapId::LanternWilds), 1, {}, {0.0f, below, 0.0f}), 2);
}

// Every map answers a ground class for each of its spawn points, and the forest's come from its own rules.
TEST(ForestFloor, EveryMapAnswersAClassAtItsSpawns) {
  for (const MapId map : maps::ALL_MAPS) {
    const world::Arena arena = maps::build_arena(map);
    std::vector<glm::vec3> spawns(arena.side_spawns.begin(), arena.side_spawns.end());
    for (const auto& side : arena.starts) spawns.insert(spawns.end(), side.begin(), side.end());
    for (const glm::vec3& spawn : spawns) {
      const std::uint8_t c = ground_at(static_cast<std::uint8_t>(map), ground_kind(map), 1, arena.boxes, spawn);
      // The layout maps keep to classes 0 to 3 and the forest to 1 and 4 to 8. The cast to int
      // makes a failure print a number and not a character.
      if (map == MapId::LanternWilds) EXPECT_TRUE(c == 1 || (c >= 4 && c <= 8)) << int(c);
      else EXPECT_LE(c, 3) << static_cast<int>(map);
    }
  }
}

// The box test needs the foot 0.15 m clear of the terrain; the top face of a box is still on it.
TEST(ForestFloor, AFootOnABoxTakesItsKindOnceClearOfTheGround) {
  const auto boxes = forest_boxes();
  const auto& obstacles = maps::forest::manifest().obstacles;
  bool stone = false, wood = false;
  for (std::size_t i = 0; i < boxes.size() && !(stone && wood); ++i) {
    const world::ColliderBox& b = boxes[i];
    const float x = 0.5f * (b.min.x + b.max.x), z = 0.5f * (b.min.z + b.max.z);
    const float h = ground(x, z);
    if (std::fabs(x) > 190.0f || std::fabs(z) > 190.0f) continue;
    // a lone box: no other box of the bucket holds these points
    int holders = 0;
    // The box under test counts itself, so exactly one holder means it stands alone. The 0.1 m
    // margin is wider than the grid's 0.05 m, which also rules out neighbours that only nearly
    // reach the point.
    for (const std::uint16_t j : obstacle_cells().at(x, z)) {
      const world::ColliderBox& o = boxes[j];
      if (o.min.x - 0.1f < x && x < o.max.x + 0.1f && o.min.z - 0.1f < z && z < o.max.z + 0.1f) ++holders;
    }
    if (holders != 1) continue;
    const std::string& kind = obstacles[i].kind;
    // The box must span both test heights, so that only the clearance differs between them. With
    // terrain at 2 m it starts below 2.1 m and ends above 2.2 m, and the feet are at 2.14 m and
    // 2.15 m.
    if (!stone && (kind == "rock" || kind == "relic") && b.min.y < h + 0.1f && b.max.y > h + 0.2f) {
      stone = true;
      // What lies under the box depends on the place found, so the answer without boxes serves as
      // the reference.
      const std::uint8_t bare = ground_at(FOREST, 2, 1, {}, {x, h + 0.14f, z});
      EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, {x, h + 0.14f, z}), bare) << i;
      EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, {x, h + 0.15f, z}), ground::STONE) << i;
    }
    if (!wood && (kind == "trunk" || kind == "log") && b.max.y > h + 0.2f) {
      wood = true;
      EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, {x, b.max.y, z}), ground::WOOD) << i;
      // The top face has a small tolerance: a foot 0.079 m above it still stands on wood, one 0.09
      // m above it no longer does.
      EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, {x, b.max.y + 0.079f, z}), ground::WOOD) << i;
      EXPECT_NE(ground_at(FOREST, 2, 1, boxes, {x, b.max.y + 0.09f, z}), ground::WOOD) << i;
    }
  }
  EXPECT_TRUE(stone && wood);
}

// The footsteps' obstacle grid is the manifest's boxes widened by 0.05 m, built once for every caller.
TEST(ForestFloor, ObstacleCellsAreTheFineGridOfTheManifest) {
  const auto& cells = obstacle_cells();
  // Equal addresses show that both calls return one object and not two equal grids.
  EXPECT_EQ(&cells, &obstacle_cells());
  EXPECT_EQ(cells.cells, maps::forest_grid::obstacle_grid(maps::forest::manifest(), maps::forest_grid::FINE_MARGIN).cells);
}

// Of two boxes holding the foot the one whose face is nearer decides, an equal distance the earlier.
TEST(ForestFloor, OfTwoBoxesTheNearerFaceDecides) {
  auto boxes = forest_boxes();
  const auto& obstacles = maps::forest::manifest().obstacles;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> pair;  // (stone, wood), stone listed first or not
  glm::vec2 at(0.0f);
  for (int row = 0; row < maps::forest_grid::CELLS && !pair; ++row) {
    for (int column = 0; column < maps::forest_grid::CELLS && !pair; ++column) {
      const auto& cell = obstacle_cells().cells[maps::forest_grid::cell_index(row, column)];
      std::optional<std::uint16_t> stone, wood;
      for (const std::uint16_t i : cell) {
        const std::string& k = obstacles[i].kind;
        if (!stone && (k == "rock" || k == "relic")) stone = i;
        if (!wood && (k == "trunk" || k == "log")) wood = i;
      }
      if (stone && wood) {
        pair = std::make_pair(*stone, *wood);
        // This is the middle of the 8 m cell, column 0 at -196 and column 10 at -116, so a lookup
        // at the foot returns the same bucket that held the pair.
        at = {static_cast<float>(column) * 8.0f - 196.0f, static_cast<float>(row) * 8.0f - 196.0f};
      }
    }
  }
  ASSERT_TRUE(pair);
  const glm::vec3 foot(at.x, ground(at.x, at.y) + 1.0f, at.y);
  // The grid is built from the manifest and not from this list, so the pair is still looked up at
  // the foot after the boxes have moved. The list must keep its length, because the bucket entries
  // index into it.
  for (auto& b : boxes) b = {glm::vec3(500.0f), glm::vec3(501.0f), false};  // nothing else holds the foot
  const auto [stone, wood] = *pair;
  boxes[wood] = {foot - glm::vec3(2.0f), foot + glm::vec3(2.0f), false};  // faces 2 m off
  boxes[stone] = {foot - glm::vec3(0.3f), foot + glm::vec3(0.3f), false};  // faces 0.3 m off
  EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, foot), ground::STONE);
  std::swap(boxes[wood], boxes[stone]);
  EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, foot), ground::WOOD);
  boxes[stone] = boxes[wood];  // the same distance: the box listed first in the bucket
  const auto& cell = obstacle_cells().at(foot.x, foot.z);
  // The search above took the first stone and the first wood of the bucket without noting which
  // came earlier, so the expected winner is read from the bucket's order.
  const bool stone_first = std::find(cell.begin(), cell.end(), stone) < std::find(cell.begin(), cell.end(), wood);
  EXPECT_EQ(ground_at(FOREST, 2, 1, boxes, foot), stone_first ? ground::STONE : ground::WOOD);
}

// Water wins over leaf litter; the crown's reach includes 5 m; grass and pale ground read from the albedo.
TEST(ForestFloor, GroundRulesInTheirOrder) {
  std::optional<glm::vec2> wet_litter, litter_edge;
  const auto& masks = maps::forest_life::albedo_masks();
  for (const auto& cell : maps::forest_ground::canopy_cells().cells) {
    for (const auto& [cx, cz] : cell) {
      for (int k = 0; k < 16 && !wet_litter; ++k) {
        // Sixteen steps of 22.5 degrees go once round the crown; k = 4 gives 1.5708, a quarter
        // turn. At 4 m the point is well inside the 5 m reach, so water has litter to win over.
        const float a = static_cast<float>(k) * 0.3926991f;
        const float x = cx + 4.0f * std::cos(a), z = cz + 4.0f * std::sin(a);
        if (ground(x, z) < -0.04f) wet_litter = glm::vec2(x, z);
      }
      const float x = cx + 5.0f;
      // Adding 5 to cx can round, so only a point whose distance comes out as exactly 5 tests the
      // inclusive edge. It must also be grass or pale in the albedo: without the crown the answer
      // would then differ from litter.
      if (!litter_edge && x - cx == 5.0f && ground(x, cz) > 0.0f &&
          (maps::forest_life::grass_at(masks, x, cz) || maps::forest_life::pale_at(masks, x, cz))) {
        litter_edge = glm::vec2(x, cz);
      }
    }
  }
  ASSERT_TRUE(wet_litter);
  ASSERT_TRUE(litter_edge);
  EXPECT_EQ(ground_at(FOREST, 2, 1, {}, {wet_litter->x, 0.0f, wet_litter->y}), ground::WATER);
  EXPECT_EQ(ground_at(FOREST, 2, 1, {}, {litter_edge->x, 5.0f, litter_edge->y}), ground::LITTER);

  // Away from every crown the albedo decides.
  int grass = 0, pale = 0, soil = 0;
  for (float x = -190.0f; x < 190.0f; x += 3.7f) {
    for (float z = -190.0f; z < 190.0f; z += 3.7f) {
      // Water comes before the albedo, so points under it are left out of the comparison.
      if (ground(x, z) < -0.04f) continue;
      bool crowned = false;
      for (const auto& [cx, cz] : maps::forest_ground::canopy_cells().at(x, z)) {
        crowned = crowned || (cx - x) * (cx - x) + (cz - z) * (cz - z) <= 25.0f;
      }
      if (crowned) continue;
      // Grass is asked before pale, so a point in both masks is grass, and a point in neither is
      // litter even with no crown above.
      const std::uint8_t expected = maps::forest_life::grass_at(masks, x, z)  ? ground::GRASS
                                    : maps::forest_life::pale_at(masks, x, z) ? ground::PALE
                                                                              : ground::LITTER;
      ASSERT_EQ(ground_at(FOREST, 2, 1, {}, {x, 50.0f, z}), expected) << x << ", " << z;
      (expected == ground::GRASS ? grass : expected == ground::PALE ? pale : soil) += 1;
    }
  }
  // Each of the three outcomes must have turned up at least once, or its branch was never
  // compared.
  EXPECT_GT(grass, 0);
  EXPECT_GT(pale, 0);
  EXPECT_GT(soil, 0);
}

}  // namespace
}  // namespace sound::forest_floor
