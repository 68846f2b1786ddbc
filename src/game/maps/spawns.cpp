/*
 * Answers where players start on a map, from constant tables, the buddy catalogue, the forest
 * arena or a freshly built layout. Courtyard and Lantern Wilds are handled before layout::build is
 * called, because build ends the program for both. The calls go both ways: spawn_pair and
 * side_spawn build a layout, while Layout::into_arena calls map_starts and map_holes, which
 * therefore must not build one themselves.
 */
#include "game/maps/spawns.h"

#include <optional>
#include <string>
#include <span>

#include "base/fatal/fatal.h"
#include "game/maps/assembly.h"
#include "game/maps/buddy.h"
#include "game/maps/layout.h"

namespace maps {

namespace {

struct StartRow {
  MapId map;
  std::array<glm::vec3, 3> side0;  // side 1 starts at their point mirrors, in the same order
};

constexpr glm::vec3 COURTYARD_STARTS[] = {{-25, 0, -10}, {-16, 0, 0}};

constexpr StartRow WRITTEN_STARTS[] = {
    {MapId::Switchyard, {{{-6, 0, -46}, {-25, 0, -31}, {-15, 0, -32}}}},
    {MapId::SunkenObservatory, {{{-8, 0, -46}, {10, 0, -9.2f}, {-16, 0, -31.5f}}}},
    {MapId::Breakwater, {{{-8, 0, -54}, {22, 0, -40}, {-8, 0, -18.4f}}}},
    {MapId::GrandCourtyard, {{{-6.5f, 0, -31}, {-18, 0, -25}, {-45, 0, -21}}}},
    {MapId::Valley, {{{-6, 9, -33}, {6, 9, -33}, {-12, 9, -33}}}},
};

// Not a mirrored pair: both points lie at z = -11.5, 44 apart along x.
constexpr glm::vec3 COURTYARD_FIXED_A{-25, 0, -11.5f};
constexpr glm::vec3 COURTYARD_FIXED_B{19, 0, -11.5f};

struct DeathmatchRow {
  MapId map;
  std::array<glm::vec3, 16> points;  // followed by their point mirrors
};

// A raised point carries the height of the deck below it: y = 2 is the top of Breakwater's
// causeway, 3.8 that of Grand Courtyard's gallery deck and 3.2 that of its bastions. These values
// have to follow the piece tables.
constexpr DeathmatchRow DEATHMATCH_STARTS[] = {
    {MapId::Breakwater,
     {{{-29, 0, -57}, {-11, 0, -10.5f}, {21, 2, -28.5f}, {-8.5f, 0, -22}, {-21, 2, -24}, {-2.5f, 0, -56.5f},
       {-30.5f, 0, -44}, {32, 0, -15}, {21.5f, 0, -39.5f}, {-31, 0, -31.5f}, {-20, 0, -38.5f}, {-32, 0, -19},
       {-27.5f, 0, -2}, {-10.5f, 0, -45.5f}, {-16, 0, -58}, {32, 0, -33.5f}}}},
    {MapId::GrandCourtyard,
     {{{-6.5f, 0, -31}, {-18, 0, -25}, {-45, 0, -21}, {6.5f, 0, -31}, {18, 0, -25}, {45, 0, -21},
       {-15, 3.8f, -38.5f}, {15, 3.8f, -38.5f}, {-48, 3.2f, -35}, {48, 3.2f, -35}, {-52.5f, 3.2f, -5.5f},
       {52.5f, 3.2f, -5.5f}, {-30, 0, -16.5f}, {30, 0, -16.5f}, {-34, 0, -37}, {34, 0, -37}}}},
};

constexpr world::HoleRect CLERESTORY_HOLE{-4, 4, -48, 48};

// Returns either the points or their mirrors, never both, in the same order. Start i of one side
// therefore faces start i of the other.
std::vector<glm::vec3> with_mirrors(std::span<const glm::vec3> side0, bool mirrors_only) {
  std::vector<glm::vec3> out;
  for (glm::vec3 p : side0) out.push_back(mirrors_only ? layout::point_mirror(p) : p);
  return out;
}

}  // namespace

std::array<std::vector<glm::vec3>, 2> map_starts(MapId map) {
  if (map == MapId::Courtyard) return {with_mirrors(COURTYARD_STARTS, false), with_mirrors(COURTYARD_STARTS, true)};
  if (map == MapId::LanternWilds) return forest_arena().starts;
  for (const StartRow& row : WRITTEN_STARTS) {
    if (row.map == map) return {with_mirrors(row.side0, false), with_mirrors(row.side0, true)};
  }
  const std::optional<buddy::BuddyArena> record = buddy::catalogue(map);
  // A map found in none of the sources gets two empty lists rather than a fatal end.
  if (!record) return {};
  std::vector<glm::vec3> side1 =
      record->starts_b ? std::vector<glm::vec3>(record->starts_b->begin(), record->starts_b->end())
                       : with_mirrors(record->starts, true);
  return {with_mirrors(record->starts, false), std::move(side1)};
}

std::array<glm::vec3, 2> spawn_pair(MapId map) {
  if (map == MapId::Courtyard) return {COURTYARD_FIXED_A, COURTYARD_FIXED_B};
  if (map == MapId::LanternWilds) return forest_arena().side_spawns;
  // Builds the whole layout, boxes included, to read two points, so a caller that needs them often
  // should keep the result.
  const layout::Layout l = layout::build(map);
  return {l.spawns[layout::FIXED_A], l.spawns[layout::FIXED_B]};
}

SideSpawn side_spawn(MapId map, unsigned side) {
  if (side > 1) fatal::end("index out of bounds: the len is 2 but the index is " + std::to_string(side));
  if (map == MapId::Courtyard) {
    // Side 1 is side 0 turned about the origin: side 0 stands at (-25, 0, -10) and aims at (-19,
    // 0, -10), side 1 stands at (25, 0, 10) and aims at (19, 0, 10).
    const float d = side == 0 ? -1.0f : 1.0f;
    return {{25.0f * d, 0.0f, 10.0f * d}, {19.0f * d, 0.0f, 10.0f * d}};
  }
  if (map == MapId::LanternWilds) {
    const glm::vec3 p = forest_arena().side_spawns[side];
    // The forest has no separate aim points, so the aim equals the spawn.
    return {p, p};
  }
  const layout::Layout l = layout::build(map);
  return side == 0 ? SideSpawn{l.spawns[layout::SPAWN_0], l.spawns[layout::AIM_0]}
                   : SideSpawn{l.spawns[layout::SPAWN_1], l.spawns[layout::AIM_1]};
}

std::vector<glm::vec3> deathmatch_starts(MapId map) {
  for (const DeathmatchRow& row : DEATHMATCH_STARTS) {
    if (row.map != map) continue;
    std::vector<glm::vec3> out = with_mirrors(row.points, false);
    // The mirrors go after all 16 points, so the mirror of start i is start i + 16.
    for (glm::vec3 p : row.points) out.push_back(layout::point_mirror(p));
    return out;
  }
  return {};
}

std::vector<world::HoleRect> map_holes(MapId map) {
  if (map == MapId::Clerestory) return {CLERESTORY_HOLE};
  return {};
}

}  // namespace maps
