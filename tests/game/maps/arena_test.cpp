/*
 * Checks the maps as the simulation sees them: colliders, ramps, holes, spawn points and the
 * moving shuttle car. Most maps start as a layout of named pieces, and build_arena turns those
 * into collider boxes in the same order, so a piece and its box share an index. The courtyard and
 * the forest have arenas of their own and no layout. Many checks read boxes or ramps by index, so
 * a change in build order fails them even when the geometry is the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/arena/courtyard.h"
#include "game/maps/assembly.h"
#include "game/maps/buddy.h"
#include "game/maps/layout.h"
#include "game/maps/shuttle.h"
#include "game/maps/spawns.h"

namespace {

using glm::vec3;
using world::Arena;
using world::ColliderBox;

void expect_vec(vec3 actual, vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

std::size_t pass_through_count(const Arena& a) {
  return static_cast<std::size_t>(std::count_if(a.boxes.begin(), a.boxes.end(), [](const ColliderBox& b) { return b.pass_through; }));
}

struct MapCounts {
  MapId map;
  // starts is the number for one side; both sides must have that many.
  std::size_t colliders, ramps, pass_through, starts;
};

TEST(MapArenas, CollidersRampsAndStartsPerMap) {
  // These counts pin the output of the builders: adding or removing one piece in a map means
  // changing its row here.
  const MapCounts table[] = {
      {MapId::Courtyard, 89, 2, 4, 2},       {MapId::Switchyard, 28, 4, 6, 3},
      {MapId::SunkenObservatory, 26, 8, 2, 3}, {MapId::Breakwater, 30, 8, 0, 3},
      {MapId::NightShuttle, 18, 4, 1, 3},    {MapId::CableSpan, 12, 8, 0, 3},
      {MapId::Clerestory, 20, 8, 0, 3},      {MapId::TheLock, 10, 4, 0, 3},
      {MapId::WellCourt, 8, 0, 0, 3},        {MapId::LightWell, 14, 0, 0, 3},
      {MapId::Gallery, 13, 0, 0, 3},         {MapId::GrandCourtyard, 96, 30, 8, 3},
      {MapId::Valley, 17, 0, 0, 3},
  };
  for (const MapCounts& row : table) {
    SCOPED_TRACE(std::string(maps::slug(row.map)));
    const Arena a = maps::build_arena(row.map);
    EXPECT_EQ(a.boxes.size(), row.colliders);
    EXPECT_EQ(a.ramps.size(), row.ramps);
    EXPECT_EQ(pass_through_count(a), row.pass_through);
    EXPECT_EQ(a.starts[0].size(), row.starts);
    EXPECT_EQ(a.starts[1].size(), row.starts);
    EXPECT_EQ(a.holes.size(), row.map == MapId::Clerestory ? 1u : 0u);
    EXPECT_FALSE(a.terrain.has_value());
    EXPECT_EQ(a.box_grid_slot->grid, nullptr);  // built by the first query, not by the builder
    // Box tests rely on min being the lower corner on each axis, which a negative size or a
    // mirroring without a swap would break.
    for (const ColliderBox& b : a.boxes) {
      EXPECT_LE(b.min.x, b.max.x);
      EXPECT_LE(b.min.y, b.max.y);
      EXPECT_LE(b.min.z, b.max.z);
    }
    // The courtyard is left out because layout::build ends the program for it.
    if (row.map != MapId::Courtyard) {
      EXPECT_EQ(maps::layout::build(row.map).pieces.size(), row.colliders);
      // Two builds must be equal, so that separate builds of a map agree on its geometry.
      EXPECT_EQ(maps::layout::build(row.map), maps::layout::build(row.map));
    }
  }
}

TEST(MapArenas, SwitchyardArena) {
  const Arena a = maps::build_arena(MapId::Switchyard);
  // The two sides are half a turn apart: x and z both change sign and y stays, so {-6, 0, -46}
  // becomes {6, 0, 46}.
  expect_vec(a.side_spawns[0], {-6, 0, -46});
  expect_vec(a.side_spawns[1], {6, 0, 46});
  EXPECT_EQ(a.hx, 32.0f);
  EXPECT_EQ(a.hz, 52.0f);
  // The first start is the side's spawn point itself.
  const vec3 side1[] = {{6, 0, 46}, {25, 0, 31}, {15, 0, 32}};
  for (int i = 0; i < 3; ++i) expect_vec(a.starts[1][i], side1[i]);
  const maps::layout::Layout l = maps::layout::build(MapId::Switchyard);
  // Perimeter: side walls full length, end walls stopping short of them.
  expect_vec(l.pieces[0].centre, {31.5f, 1.6f, 0});
  // A wall 1 thick centred at 31.5 has its outer face on hx = 32, and its length of 104 is twice
  // hz.
  expect_vec(l.pieces[0].size, {1, 3.2f, 104});
  expect_vec(l.pieces[1].centre, {-31.5f, 1.6f, 0});
  expect_vec(l.pieces[2].centre, {0, 1.6f, 51.5f});
  // 62 is the full width of 64 less the thickness of both side walls, so the corners do not
  // overlap.
  expect_vec(l.pieces[2].size, {62, 3.2f, 1});
  expect_vec(l.pieces[3].centre, {0, 1.6f, -51.5f});
  // Spawn shields: the shield, its mirror, the wing, its mirror.
  EXPECT_EQ(l.pieces[4].name, "spawn blast shield");
  expect_vec(l.pieces[4].centre, {-6, 2, -40});
  expect_vec(l.pieces[4].size, {9, 4, 2});
  expect_vec(l.pieces[5].centre, {6, 2, 40});
  EXPECT_EQ(l.pieces[6].name, "spawn shelter wing");
  expect_vec(l.pieces[6].centre, {-11, 2, -44});
  expect_vec(l.pieces[6].size, {1, 4, 8});
  expect_vec(l.pieces[7].centre, {11, 2, 44});
  for (std::size_t i = 0; i < l.pieces.size(); ++i) {
    // Being thin cover is decided by the piece's name, not by its size.
    const bool thin = l.pieces[i].name == "freight car" || l.pieces[i].name == "switch cabinet";
    EXPECT_EQ(a.boxes[i].pass_through, thin) << l.pieces[i].name;
  }
}

struct RampCase {
  float x0, x1, z0, z1, y0, y1;
};

// Compares a run of ramps beginning at index first. at() throws when the list is too short, so a
// missing ramp fails the test instead of reading past the end.
void expect_ramps(const std::vector<world::Ramp>& ramps, std::size_t first, std::initializer_list<RampCase> cases) {
  std::size_t i = first;
  for (const RampCase& c : cases) {
    const world::Ramp& r = ramps.at(i++);
    EXPECT_EQ(r.kind, world::RAMP_WEDGE);
    EXPECT_NEAR(r.x0, c.x0, 1e-5f);
    EXPECT_NEAR(r.x1, c.x1, 1e-5f);
    EXPECT_NEAR(r.z0, c.z0, 1e-5f);
    EXPECT_NEAR(r.z1, c.z1, 1e-5f);
    EXPECT_NEAR(r.y0, c.y0, 1e-5f);
    EXPECT_NEAR(r.y1, c.y1, 1e-5f);
  }
}

TEST(MapLayouts, RimRampsWithLipAndMirror) {
  maps::layout::Layout low_end_last;
  maps::layout::add_rim(low_end_last, {-21, -7}, {-30, -25}, 3.6f, 0);
  // The high end gets a lip 0.8 long that drops 0.02, from 3.6 to 3.58, and the long ramp takes
  // the rest down to 0. The mirrored pair has x and z negated, so its low end comes first and the
  // lip last.
  expect_ramps(low_end_last.ramps, 0,
               {{-21, -20.2f, -30, -25, 3.6f, 3.58f}, {-20.2f, -7, -30, -25, 3.58f, 0},
                {7, 20.2f, 25, 30, 0, 3.58f}, {20.2f, 21, 25, 30, 3.58f, 3.6f}});
  const maps::layout::Layout grand = maps::layout::build(MapId::GrandCourtyard);
  // Here the rise goes the other way: the low end is at x = -20, so the long ramp comes first and
  // the lip follows at the top.
  expect_ramps(grand.ramps, 0,
               {{-20, -12.8f, -3.2f, 3.2f, 0, 3.78f}, {-12.8f, -12, -3.2f, 3.2f, 3.78f, 3.8f},
                {12, 12.8f, -3.2f, 3.2f, 3.8f, 3.78f}, {12.8f, 20, -3.2f, 3.2f, 3.78f, 0}});
  // A deck is stored among the ramps but is level, with y0 equal to y1, and has a thickness
  // because it can also be met from below.
  const world::Ramp& slab = grand.ramps[12];
  EXPECT_EQ(slab.kind, world::RAMP_DECK);
  EXPECT_FLOAT_EQ(slab.thickness, 0.16f);
  EXPECT_FLOAT_EQ(slab.z0, -36.0f);
  EXPECT_FLOAT_EQ(slab.y0, 3.8f);
  EXPECT_FLOAT_EQ(slab.y1, 3.8f);
}

TEST(MapLayouts, CourtyardAndForestHaveNoLayout) {
  // Asking for these layouts is a programming error that ends the program with code 101; the death
  // test lets that happen in a child process.
  EXPECT_EXIT(maps::layout::build(MapId::Courtyard), testing::ExitedWithCode(101),
              "original courtyard keeps its authored arena");
  EXPECT_EXIT(maps::layout::build(MapId::LanternWilds), testing::ExitedWithCode(101), "buddy arenas are built above");
}

TEST(MapLayouts, CatalogueRecords) {
  for (MapId map : maps::ALL_MAPS) {
    const auto id = static_cast<int>(map);
    // The catalogue covers map ids 4 to 10 without a gap, so this check depends on the numeric
    // order of MapId.
    EXPECT_EQ(maps::buddy::catalogue(map).has_value(), id >= 4 && id <= 10) << id;
  }
  const maps::layout::Layout clerestory = maps::layout::build(MapId::Clerestory);
  expect_ramps(clerestory.ramps, 0, {{-10, -9.2f, -16, -12, 7.5f, 7.48f}});
  // Index 4 is where the second rim begins, since a rim and its mirror take four ramps: a lip and
  // a long ramp on both sides.
  expect_ramps(clerestory.ramps, 4, {{-20, -14.8f, -38, -34, 0, 1.98f}});
}

TEST(MapSpawns, SpawnPairsSideSpawnsAndDeathmatchStarts) {
  const auto courtyard = maps::spawn_pair(MapId::Courtyard);
  // spawn_pair is separate from side_spawn: here both points share z = -11.5 and stand 44 apart in
  // x, while the side spawns further down lie at z = -10 and 10.
  EXPECT_EQ(courtyard[0].z, -11.5f);
  EXPECT_EQ(courtyard[1].z, -11.5f);
  EXPECT_FLOAT_EQ(courtyard[1].x - courtyard[0].x, 44.0f);
  const auto gallery = maps::spawn_pair(MapId::Gallery);
  expect_vec(gallery[0], {0, 0, -24});
  expect_vec(gallery[1], {0, 0, 24});
  const auto light = maps::spawn_pair(MapId::LightWell);
  EXPECT_EQ(light[0].x, -12.0f);
  EXPECT_EQ(light[1].x, -12.0f);
  EXPECT_EQ(light[0].y, 7.5f);

  struct SideCase {
    MapId map;
    unsigned side;
    // aim is a point to look towards, not a direction: for side 0 of the courtyard it lies 6 units
    // along +x from the spawn.
    vec3 spawn, aim;
  };
  const SideCase sides[] = {
      {MapId::Courtyard, 0, {-25, 0, -10}, {-19, 0, -10}},
      {MapId::Courtyard, 1, {25, 0, 10}, {19, 0, 10}},
      {MapId::TheLock, 0, {-16, 4.4f, 0}, {-12, 4.4f, -5.5f}},
      {MapId::TheLock, 1, {16, 4.4f, 0}, {12, 4.4f, 5.5f}},
      {MapId::LightWell, 0, {-11, 7.5f, -4.2f}, {-11, 7.5f, -1.2f}},
      {MapId::LightWell, 1, {11, 2, 4.2f}, {11, 2, 1.2f}},
      {MapId::NightShuttle, 1, {-5, 3.2f, 50}, {-5, 3.2f, 47}},
      {MapId::Valley, 0, {-6, 9, -33}, {0, 9, -28}},
      {MapId::Breakwater, 1, {8, 0, 54}, {-2, 0, 54}},
  };
  for (const SideCase& c : sides) {
    const maps::SideSpawn s = maps::side_spawn(c.map, c.side);
    SCOPED_TRACE(std::string(maps::slug(c.map)));
    expect_vec(s.spawn, c.spawn);
    expect_vec(s.aim, c.aim);
  }
  // Sides are 0 and 1; a side of 2 must stop the program rather than read beyond the pair.
  EXPECT_DEATH(maps::side_spawn(MapId::Gallery, 2), "index out of bounds");

  for (MapId map : maps::ALL_MAPS) {
    // For the other maps the list is empty, which callers must expect.
    const bool has = map == MapId::Breakwater || map == MapId::GrandCourtyard;
    EXPECT_EQ(maps::deathmatch_starts(map).size(), has ? 32u : 0u);
  }
  expect_vec(maps::deathmatch_starts(MapId::Breakwater)[16], {29, 0, 57});

  const auto light_starts = maps::map_starts(MapId::LightWell);
  expect_vec(light_starts[1][1], {12.2f, 2, -4.5f});
  const auto valley = maps::map_starts(MapId::Valley);
  expect_vec(valley[1][1], {-6, 9, 33});
}

TEST(MapArenas, ClerestoryHoleHasNoGround) {
  const Arena a = maps::build_arena(MapId::Clerestory);
  ASSERT_EQ(a.holes.size(), 1u);
  EXPECT_EQ(a.holes[0], (world::HoleRect{-4, 4, -48, 48}));
  // Over the hole, x from -4 to 4, there is no floor at all, so the height is minus infinity and
  // not some low number. At x = 20 the normal floor at 0 is back.
  EXPECT_EQ(a.floor_height({0, 0, 0}, 0.32f), -INFINITY);
  EXPECT_EQ(a.floor_height({20, 0, 0}, 0.32f), 0.0f);
}

TEST(Courtyard, VariantsDifferOnlyInArchesAndPillars) {
  const Arena full = arena::courtyard_arena(false);
  const Arena inset = arena::courtyard_arena(true);
  // The 24 boxes between the variants come from the arches: 72 segments in boxes 9 to 80 against
  // 48 in boxes 9 to 56. The four pillars follow, then four thin boxes at the end, which is why
  // those are compared at 85 and 61.
  ASSERT_EQ(full.boxes.size(), 89u);
  ASSERT_EQ(inset.boxes.size(), 65u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(full.boxes[i], inset.boxes[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(full.boxes[85 + i], inset.boxes[61 + i]);
    EXPECT_TRUE(full.boxes[85 + i].pass_through);
  }
  EXPECT_EQ(pass_through_count(full), 4u);
  EXPECT_EQ(full.ramps, inset.ramps);
  EXPECT_EQ(full.starts, inset.starts);
  EXPECT_EQ(full.side_spawns, inset.side_spawns);
  EXPECT_EQ(full.hx, 32.0f);
  EXPECT_EQ(full.hz, 20.0f);

  // Arch ring at x = -3.5: segment 0 at the +x foot, the crown between segments 17 and 18.
  const ColliderBox& seg0 = full.boxes[9];
  // A half circle of 36 segments steps by 5 degrees. With an outer radius of 2.3 about x = -3.5, y
  // = 1.1, segment 0 reaches x = -1.2 and a height of 1.1 + 2.3 sin 5 = 1.3005; its min x comes
  // from the inner radius, -3.5 + 1.85 cos 5 = -1.6570.
  EXPECT_NEAR(seg0.min.x, -1.6570f, 1e-4f);
  EXPECT_NEAR(seg0.max.x, -1.2f, 1e-4f);
  EXPECT_NEAR(seg0.min.y, 1.1f, 1e-5f);
  EXPECT_NEAR(seg0.max.y, 1.3005f, 1e-4f);
  EXPECT_NEAR(full.boxes[9 + 17].max.y, 3.4f, 1e-5f);
  EXPECT_NEAR(full.boxes[9 + 17].min.x, -3.5f, 1e-5f);
  EXPECT_NEAR(full.boxes[9 + 17].max.x, -3.2995f, 1e-4f);
  EXPECT_NEAR(full.boxes[9 + 18].min.x, -3.7005f, 1e-4f);
  // The inset arch has 24 segments of 7.5 degrees and an outer radius of 2.2, so its top is at 1.1
  // + 2.2 = 3.3, and its crown lies after segment 11.
  EXPECT_NEAR(inset.boxes[9].min.x, -1.5667f, 1e-4f);
  EXPECT_NEAR(inset.boxes[9].max.x, -1.3f, 1e-4f);
  EXPECT_NEAR(inset.boxes[9].max.y, 1.3872f, 1e-4f);
  EXPECT_NEAR(inset.boxes[9 + 11].max.y, 3.3f, 1e-5f);

  // The first pillar.
  EXPECT_NEAR(full.boxes[81].min.x, -29.8f, 1e-5f);
  EXPECT_NEAR(full.boxes[81].max.x, -23.8f, 1e-5f);
  // The full box is 6 wide about x = -26.8. The inset one is the square that fits inside a circle
  // of radius 3: half its side is 3 / sqrt(2) = 2.1213.
  EXPECT_NEAR(inset.boxes[57].min.x, -28.9213f, 1e-4f);
  EXPECT_NEAR(inset.boxes[57].max.x, -24.6787f, 1e-4f);
  EXPECT_EQ(inset.boxes[57].max.y, 5.5f);

  // The -x ramp meets the deck.
  EXPECT_NEAR(full.ramps[0].top(-11), 1.9f, 1e-5f);
  EXPECT_NEAR(full.ramps[0].top(-7), 3.8f, 1e-5f);
  // The map itself uses the full variant, not the inset one.
  EXPECT_EQ(maps::build_arena(MapId::Courtyard).boxes, full.boxes);
}

TEST(NightShuttle, CarMotionAndGridReset) {
  struct Case {
    std::uint64_t tick;
    float z;
  };
  // A round trip takes 8064 ticks: from z = -56 to 56 in the first half and back in the second,
  // passing the middle at 2016 and 6048.
  const Case cases[] = {{0, -56}, {2016, 0}, {4032, 56}, {6048, 0}, {8064, -56}};
  for (const Case& c : cases) {
    const vec3 centre = maps::shuttle_car_centre(c.tick, true);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 1.8f);
    EXPECT_NEAR(centre.z, c.z, 2e-3f) << c.tick;
  }

  Arena a = maps::build_arena(MapId::NightShuttle);
  // The car is found by its pass_through flag, which works because this map has exactly one such
  // box.
  std::size_t car = 0;
  while (!a.boxes[car].pass_through) ++car;
  // A freshly built arena has the car parked beside the track, with its centre at x = -10, z =
  // -22.
  EXPECT_NEAR(a.boxes[car].min.x, -11.7f, 1e-5f);
  EXPECT_NEAR(a.boxes[car].max.z, -16.0f, 1e-5f);

  maps::move_shuttle_car(a, MapId::NightShuttle, 2016, true);
  // The centre is at z = 0 on tick 2016 and the car is 12 long, so its near end is at -6.
  EXPECT_NEAR(a.boxes[car].min.z, -6.0f, 2e-3f);
  EXPECT_NEAR(a.boxes[car].min.x, -1.7f, 1e-5f);
  // The grid slot is kept to compare identity. A grid built for the old box would give wrong
  // answers once the car moves, so a real move must bring a new slot, while repeating the same
  // tick must not throw away a good one.
  const auto slot = a.box_grid_slot;
  maps::move_shuttle_car(a, MapId::NightShuttle, 2016, true);
  EXPECT_EQ(a.box_grid_slot, slot);  // unchanged box keeps the grid
  // With false the car goes back to its parking place whatever the tick says, and this counts as a
  // move.
  maps::move_shuttle_car(a, MapId::NightShuttle, 99999, false);
  EXPECT_NE(a.box_grid_slot, slot);
  EXPECT_NEAR(a.boxes[car].min.x, -11.7f, 1e-5f);
  EXPECT_NEAR(a.boxes[car].min.z, -28.0f, 1e-5f);
  EXPECT_NEAR(a.boxes[car].max.y, 3.6f, 1e-5f);

  Arena other = maps::build_arena(MapId::Switchyard);
  const Arena before = other;
  // On a map without the shuttle the call must leave the boxes alone, although Switchyard has thin
  // boxes that a search by flag alone would find.
  maps::move_shuttle_car(other, MapId::Switchyard, 2016, true);
  EXPECT_EQ(other.boxes, before.boxes);
}

TEST(MapArenas, LanternWildsCopiesTheForestArena) {
  const Arena a = maps::build_arena(MapId::LanternWilds);
  EXPECT_TRUE(a.terrain.has_value());
  EXPECT_EQ(a.hx, 200.0f);
  EXPECT_EQ(a.hz, 200.0f);
  EXPECT_EQ(a.boxes, maps::forest_arena().boxes);
  const auto pair = maps::spawn_pair(MapId::LanternWilds);
  EXPECT_EQ(pair[0], a.side_spawns[0]);
  EXPECT_EQ(pair[1], a.side_spawns[1]);
  for (unsigned side : {0u, 1u}) {
    const maps::SideSpawn s = maps::side_spawn(MapId::LanternWilds, side);
    // The forest gives no separate aim point, so aim minus spawn is zero here and cannot be
    // normalised into a direction.
    EXPECT_EQ(s.spawn, s.aim);
    EXPECT_EQ(s.spawn, a.side_spawns[side]);
  }
  EXPECT_EQ(maps::map_starts(MapId::LanternWilds), a.starts);
  // Side A starts at its spawn point only; side B has its spawn point first, then six more.
  ASSERT_EQ(a.starts[0].size(), 1u);
  ASSERT_EQ(a.starts[1].size(), 7u);
  EXPECT_EQ(a.starts[0][0], a.side_spawns[0]);
  EXPECT_EQ(a.starts[1][0], a.side_spawns[1]);
}

TEST(MapLayouts, OnlyNamedPiecesAreThinCover) {
  // The name must match exactly: a capital letter or a trailing space already makes the piece
  // solid.
  const maps::layout::LayoutPiece pieces[] = {
      {"shuttle car", {0, 0, 0}, {2, 2, 2}}, {"Shuttle car", {0, 0, 0}, {2, 2, 2}},
      {"shuttle car ", {0, 0, 0}, {2, 2, 2}}, {"survey crate", {1, 2, 3}, {2, 4, 6}}};
  std::vector<ColliderBox> boxes;
  maps::layout::pieces_to_colliders(pieces, boxes);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_TRUE(boxes[0].pass_through);
  EXPECT_FALSE(boxes[1].pass_through);
  EXPECT_FALSE(boxes[2].pass_through);
  EXPECT_TRUE(boxes[3].pass_through);
  // The box is the centre less and plus half the size: {1, 2, 3} with {2, 4, 6} runs from {0, 0,
  // 0} to {2, 4, 6}.
  expect_vec(boxes[3].min, {0, 0, 0});
  expect_vec(boxes[3].max, {2, 4, 6});
}

}  // namespace
