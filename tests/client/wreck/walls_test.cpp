// The tumble's broad phase (its own grids of the arena's boxes and ramps) answers every piece's wall and
// floor query exactly as the plain scan over all boxes and ramps does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "client/wreck/scatter.h"
#include "game/maps/assembly.h"

namespace {

using wreck::ArenaProbes;
using wreck::Piece;

// A piece and its transform outside any ECS world, so that a list of them can be copied and flown
// twice.
struct Thrown {
  Piece piece;
  math::Transform at;
};

// Pieces spread over the arena's playable square, thrown every way from low over the floor.
std::vector<Thrown> throw_over(const world::Arena& arena, int count) {
  std::vector<Thrown> out;
  // A fixed seed gives every run the same throws. Both scans start from copies of one list, so the
  // comparison does not depend on which draw lands on which axis.
  pyro::Stream s = wreck::wreck_stream(7);
  for (int i = 0; i < count; ++i) {
    Thrown t;
    t.piece.rest = 0.05f;
    t.piece.velocity = glm::vec3(12.0f * s.uniform() - 6.0f, 4.0f * s.uniform(), 12.0f * s.uniform() - 6.0f);
    t.piece.spin = glm::vec3(3.0f, 5.0f, 1.0f);
    // The start lies within the arena's half sizes in x and z and between 0.3 and 2.8 in height.
    t.at.translation = glm::vec3((2.0f * s.uniform() - 1.0f) * arena.hx, 0.3f + 2.5f * s.uniform(), (2.0f * s.uniform() - 1.0f) * arena.hz);
    out.push_back(t);
  }
  return out;
}

// Comparing bytes is stricter than ==: +0 and -0 count as different, while two NaNs of the same
// bits count as equal. It goes field by field because a Piece also holds members, such as its glow
// list, whose bytes say nothing about equality.
bool same_bits(const Thrown& a, const Thrown& b) {
  return std::memcmp(&a.at.translation, &b.at.translation, sizeof a.at.translation) == 0 &&
         std::memcmp(&a.at.rotation, &b.at.rotation, sizeof a.at.rotation) == 0 &&
         std::memcmp(&a.piece.velocity, &b.piece.velocity, sizeof a.piece.velocity) == 0 &&
         std::memcmp(&a.piece.spin, &b.piece.spin, sizeof a.piece.spin) == 0 && a.piece.resting == b.piece.resting;
}

TEST(WreckWalls, TheGridOfSmallArenasGivesThePiecesOfThePlainScan) {
  // 300 pieces fly for 240 frames, 4 s, on each map.
  constexpr int PIECES = 300;
  constexpr int FRAMES = 240;
  constexpr float DT = 1.0f / 60.0f;
  int ramps_met = 0;
  for (std::size_t m = 0; m < maps::MAP_COUNT; ++m) {
    const MapId map = static_cast<MapId>(m);
    SCOPED_TRACE(static_cast<int>(map));
    const world::Arena arena = maps::build_arena(map);
    // The probes keep a pointer to this grid, so it has to outlive them.
    wreck::WallGrid walls;
    const ArenaProbes fast = wreck::arena_probes(arena, walls);
    ASSERT_TRUE(walls.built);
    ASSERT_EQ(fast.walls, &walls);
    // Null in place of a grid makes both probes scan every box and ramp, which is the reference to
    // compare with.
    const ArenaProbes plain{world::RayProbe{&arena, nullptr}, world::FloorProbe{&arena, nullptr}};
    std::vector<Thrown> a = throw_over(arena, PIECES), b = a;
    int glances = 0;
    for (int f = 0; f < FRAMES; ++f) {
      for (int i = 0; i < PIECES; ++i) {
        // Looking at one list is enough: the resting flags were found equal after the last step,
        // so both copies rest together.
        if (a[i].piece.resting) continue;
        const float vx = a[i].piece.velocity.x;
        wreck::fly(a[i].piece, a[i].at, DT, &plain);
        wreck::fly(b[i].piece, b[i].at, DT, &fast);
        ASSERT_TRUE(same_bits(a[i], b[i])) << "piece " << i << " frame " << f;
        // A glance is counted when the x velocity changes sign. The check against zero leaves out
        // pieces that have just come to rest, whose velocity is cleared. Hits that turn only z are
        // not counted.
        glances += (vx > 0.0f) != (a[i].piece.velocity.x > 0.0f) && a[i].piece.velocity.x != 0.0f ? 1 : 0;
      }
    }
    EXPECT_GT(glances, 0) << "no piece met a wall";
    // This counts maps that have ramps, not pieces that touch one; it shows that the comparison
    // ran with ramps present.
    ramps_met += arena.ramps.empty() ? 0 : 1;
  }
  EXPECT_GT(ramps_met, 0);
}

TEST(WreckWalls, ARayIsCastOnlyNearABoxOrRamp) {
  world::Arena arena;
  world::ColliderBox wall;
  wall.min = glm::vec3(2.0f, 0.0f, -1.0f);
  wall.max = glm::vec3(3.0f, 2.0f, 1.0f);
  arena.boxes.push_back(wall);
  world::Ramp ramp;
  ramp.x0 = -4.0f, ramp.x1 = -2.0f, ramp.z0 = -1.0f, ramp.z1 = 1.0f, ramp.y0 = 0.0f, ramp.y1 = 1.0f;
  arena.ramps.push_back(ramp);
  wreck::WallGrid walls;
  // Called for its effect on the grid; the probes it returns are not needed.
  wreck::arena_probes(arena, walls);
  const glm::vec3 east(1, 0, 0), west(-1, 0, 0);
  struct Case {
    const char* name;
    glm::vec3 from, direction;
    float length;
    bool near;
  };
  // The wall fills x 2 to 3 up to y 2, and the ramp x -4 to -2 up to y 1. From x = 0 a ray of 1.5
  // ends before the wall and one of 2.5 enters it. A NaN start must answer true, so that the full
  // cast still decides.
  const Case cases[] = {
      {"short of the wall", {0.0f, 1.0f, 0.0f}, east, 1.5f, false},
      {"into the wall", {0.0f, 1.0f, 0.0f}, east, 2.5f, true},
      {"over the wall", {1.5f, 2.5f, 0.0f}, east, 1.0f, false},
      {"beside the wall", {2.5f, 1.0f, 1.5f}, east, 1.0f, false},
      {"into the ramp", {0.0f, 0.5f, 0.0f}, west, 2.5f, true},
      {"over the ramp", {-3.0f, 1.5f, 0.0f}, west, 0.5f, false},
      {"not a number", {NAN, 1.0f, 0.0f}, east, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wreck::may_meet_wall(walls, arena, c.from, c.direction, c.length), c.near);
    // Where it is not near, the full cast finds nothing either.
    if (!c.near) EXPECT_FALSE(arena.ray_cast(c.from, c.direction, c.length, true));
  }
  // The same ray as in the first case now has to be cast: a terrain is not covered by the boxes
  // and ramps in the grid.
  arena.terrain.emplace();
  EXPECT_TRUE(wreck::may_meet_wall(walls, arena, {0.0f, 1.0f, 0.0f}, east, 1.5f));
}

TEST(WreckWalls, TheGridIsBuiltOnceAndAgainWhenTheBoxesChange) {
  world::Arena arena = maps::build_arena(MapId::Switchyard);
  ASSERT_FALSE(arena.boxes.empty());
  wreck::WallGrid walls;
  wreck::arena_probes(arena, walls);
  // The address of the item list stands for the build: if it is unchanged after the second call,
  // the list was kept.
  const std::uint32_t* items = walls.boxes.items.data();
  wreck::arena_probes(arena, walls);
  EXPECT_EQ(walls.boxes.items.data(), items);  // kept, not rebuilt
  // Raising the top changes no outline on the ground, yet it must still count as a change.
  arena.boxes.front().max.y += 5.0f;
  const ArenaProbes moved = wreck::arena_probes(arena, walls);
  EXPECT_TRUE(world::fingerprint_matches(walls.boxes, arena.boxes));
  arena.ramps.push_back(world::Ramp{});
  wreck::arena_probes(arena, walls);
  // Each ramp adds one obstacle box beside those of the real boxes.
  EXPECT_EQ(walls.obstacle_boxes.size(), arena.boxes.size() + arena.ramps.size());
  const world::ColliderBox& box = arena.boxes.front();
  const glm::vec3 centre = (box.min + box.max) * 0.5f;
  // The ray runs 1 below the raised top, which is 4 above the old one. It meets the part just
  // added, so a grid still holding the old height would miss this box.
  const glm::vec3 from(centre.x, box.max.y - 1.0f, box.min.z - 2.0f);
  EXPECT_EQ(moved.rays.cast(from, glm::vec3(0, 0, 1), 10.0f, true), arena.ray_cast(from, glm::vec3(0, 0, 1), 10.0f, true));
}

// Over a lattice of points of every map, and about a hole and a ramp laid on cell edges, the floor the
// tumble reads (the ground straight away over a bare cell) is the plain scan's, to the bit.
TEST(WreckWalls, TheFloorOverBareCellsIsThePlainScans) {
  constexpr float STEP = 0.25f;  // the tumble's step allowance
  const auto same_floor = [&](const world::Arena& arena) {
    wreck::WallGrid walls;
    const ArenaProbes fast = wreck::arena_probes(arena, walls);
    const world::FloorProbe plain{&arena, nullptr};
    int differ = 0, bare = 0;
    // The lattice reaches 1 beyond the arena on every side, so points off its edge are compared
    // too.
    for (float x = -arena.hx - 1.0f; x <= arena.hx + 1.0f; x += 0.37f)
      for (float z = -arena.hz - 1.0f; z <= arena.hz + 1.0f; z += 0.41f)
        for (const float y : {-0.5f, 0.05f, 1.3f, 4.0f}) {
          const glm::vec3 p(x, y, z);
          const float a = wreck::floor_at(fast, p), b = plain.height(p, STEP);
          differ += std::memcmp(&a, &b, sizeof a) == 0 ? 0 : 1;
          // Outside the grid there is no cell to look up. Each point over a bare cell is counted
          // once per height, so four times.
          if (const auto c = walls.boxes.cell_of(x, z)) bare += walls.bare[*c];
        }
    return std::pair{differ, bare};
  };
  for (std::size_t m = 0; m < maps::MAP_COUNT; ++m) {
    SCOPED_TRACE(static_cast<int>(m));
    const world::Arena map = maps::build_arena(static_cast<MapId>(m));
    if (!map.terrain) EXPECT_EQ(same_floor(map).first, 0);  // over a terrain every floor is the full query's
  }
  world::Arena arena;
  arena.hx = arena.hz = 12.0f;
  // The two boxes stand in opposite corners, leaving the middle free of boxes, so that the hole
  // and the ramp alone can make cells there anything but bare.
  world::ColliderBox far_corner;
  far_corner.min = glm::vec3(-12.0f, 0.0f, -12.0f);
  far_corner.max = glm::vec3(-11.0f, 1.0f, -11.0f);
  world::ColliderBox other_corner = far_corner;
  other_corner.min = glm::vec3(11.0f, 0.0f, 11.0f);
  other_corner.max = glm::vec3(12.0f, 1.0f, 12.0f);
  arena.boxes = {far_corner, other_corner};
  arena.holes.push_back(world::HoleRect{-2.0f, 0.0f, -2.0f, 2.0f});  // edges on the cells' edges
  world::Ramp ramp;
  ramp.x0 = 4.0f, ramp.x1 = 6.0f, ramp.z0 = 0.0f, ramp.z1 = 2.0f, ramp.y0 = 0.0f, ramp.y1 = 1.0f;
  arena.ramps.push_back(ramp);
  const auto [differ, bare] = same_floor(arena);
  EXPECT_EQ(differ, 0);
  // Without a bare cell the shortcut would never have been taken, and finding no difference would
  // prove nothing about it.
  EXPECT_GT(bare, 0) << "no point met a bare cell";
}

}  // namespace
