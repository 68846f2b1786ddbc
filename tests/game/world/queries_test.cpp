#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <glm/geometric.hpp>

#include "game/maps/assembly.h"
#include "game/world/arena.h"
#include "game/world/clearance.h"

namespace world {
namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

ColliderBox box(glm::vec3 min, glm::vec3 max, bool thin = false) { return {min, max, thin}; }

Arena open_arena(std::vector<ColliderBox> boxes = {}, std::vector<Ramp> ramps = {}) {
  Arena a;
  a.boxes = std::move(boxes);
  a.ramps = std::move(ramps);
  a.hx = a.hz = 100.0f;
  return a;
}

TEST(RayPrimitives, SlabAndRoundedBox) {
  const ColliderBox cube = box({-1, -1, -1}, {1, 1, 1});  // edge radius min(0.49, 0.2) = 0.2
  // Flat face: the plain entry.
  EXPECT_FLOAT_EQ(*ray_rounded_box({-5, 0, 0}, {1, 0, 0}, cube), 4.0f);
  // Starting inside, away from the edges: hit at 0.
  EXPECT_EQ(*ray_rounded_box({0, 0, 0}, {1, 0, 0}, cube), 0.0f);
  // Grazing the vertical corner edge along the line x + z = 1.95: the plain box's corner reaches 2, the
  // rounded one only 1.6 + 0.2 sqrt 2 = 1.88.
  const glm::vec3 d = glm::normalize(glm::vec3(-1, 0, 1));
  const glm::vec3 o(5.95f, 0, -4);
  EXPECT_TRUE(ray_box_span(o, d, cube).has_value());
  EXPECT_FALSE(ray_rounded_box(o, d, cube).has_value());
  // Through an edge zone: the cylinder root, later than the plain entry.
  const glm::vec3 edge_o(-5, 0.95f, 0);
  const float rounded = *ray_rounded_box(edge_o, {1, 0, 0}, cube);
  EXPECT_GT(rounded, 4.0f);
  EXPECT_NEAR(rounded, 4.0f + 0.2f - std::sqrt(0.04f - 0.15f * 0.15f), 1e-5f);
  // Thin boxes stay sharp: half extent 0.02 or less.
  const ColliderBox thin = box({-1, -1, -0.02f}, {1, 1, 0.02f});
  EXPECT_FLOAT_EQ(*ray_rounded_box({-0.999f, 0.999f, -5}, {0, 0, 1}, thin), 4.98f);
  // A 0.1 thick box has radius 0.49 x 0.05 = 0.0245: a ray 0.02 inside its edge misses the corner zone.
  const ColliderBox slab = box({-1, -1, -0.05f}, {1, 1, 0.05f});
  EXPECT_FALSE(ray_rounded_box({-0.999f, 0.999f, -5}, {0, 0, 1}, slab).has_value());
  EXPECT_TRUE(ray_rounded_box({-0.97f, 0.97f, -5}, {0, 0, 1}, slab).has_value());
  // Parallel ray outside the slab of an axis misses.
  EXPECT_FALSE(ray_box_span({-5, 2, 0}, {1, 0, 0}, cube).has_value());
  EXPECT_FLOAT_EQ(*ray_box_exit({0, 0, 0}, {1, 0, 0}, cube), 1.0f);
}

TEST(RayQueries, OrderAndGround) {
  // Two boxes at the same distance: the hit distance is that distance either way; a ramp entry equal to
  // it takes over with the same value.
  const Arena a = open_arena({box({5, 0, -1}, {6, 2, 1}), box({5, 0, 2}, {6, 2, 3})});
  EXPECT_FLOAT_EQ(*a.ray_cast({0, 1, 0}, {1, 0, 0}, 50, true), 5.0f);
  // Horizontal ray without a height field: nothing below.
  EXPECT_FALSE(open_arena().ray_cast({0, 1, 0}, {1, 0, 0}, 50, true).has_value());
  // Downward over a hole still meets the ground plane.
  Arena holed = open_arena();
  holed.holes.push_back({-4, 4, -4, 4});
  EXPECT_FLOAT_EQ(*holed.ray_cast({0, 2, 0}, {0, -1, 0}, 50, true), 2.0f);
  EXPECT_TRUE(holed.ray_blocked({0, 2, 0}, {0, -1, 0}, 2.5f));
  EXPECT_FALSE(holed.ray_blocked({0, 2, 0}, {0, -1, 0}, 2.0f));
  // Max distance limits.
  EXPECT_FALSE(a.ray_cast({0, 1, 0}, {1, 0, 0}, 5.0f, true).has_value());
  EXPECT_TRUE(a.ray_cast({0, 1, 0}, {1, 0, 0}, 5.0001f, true).has_value());
}

TEST(RayQueries, Ramps) {
  const Ramp wedge{RAMP_WEDGE, 0, 0, 10, -2, 2, 0, 5};  // top(x) = x / 2
  EXPECT_NEAR(*ray_ramp({4, 10, 0}, {0, -1, 0}, wedge, 50), 8.0f, 1e-5f);
  EXPECT_FALSE(ray_ramp({4, 10, 0}, {0, -1, 0}, wedge, 7.9f).has_value());
  EXPECT_FALSE(ray_ramp({4, 10, 3}, {0, -1, 0}, wedge, 50).has_value());
  // Horizontal ray into the high end's side.
  EXPECT_NEAR(*ray_ramp({15, 1, 0}, {-1, 0, 0}, wedge, 50), 5.0f, 1e-5f);
  // A deck is hollow under its slab: a ray from below meets the underside.
  const Ramp deck{RAMP_DECK, 0.16f, 0, 10, -2, 2, 3, 3};
  EXPECT_NEAR(*ray_ramp({5, 0.5f, 0}, {0, 1, 0}, deck, 50), 2.34f, 1e-5f);
  EXPECT_FALSE(ray_ramp({15, 1, 0}, {-1, 0, 0}, deck, 50).has_value());
  // An equal ramp entry replaces the box hit at the same distance.
  const Arena a = open_arena({box({5, 0, -1}, {6, 6, 1})}, {Ramp{RAMP_WEDGE, 0, 5, 8, -1, 1, 6, 6}});
  EXPECT_FLOAT_EQ(*a.ray_cast({0, 1, 0}, {1, 0, 0}, 50, true), 5.0f);
}

TEST(RayQueries, ShotTraceThroughThinCover) {
  // Three pieces of thin cover before a wall: two spans, then the shot stops at the third.
  const Arena a = open_arena({box({2, 0, -1}, {3, 2, 1}, true), box({5, 0, -1}, {6, 2, 1}, true),
                              box({8, 0, -1}, {9, 2, 1}, true), box({12, 0, -1}, {13, 2, 1})});
  const ShotTrace t = a.trace_shot({0, 1, 0}, {1, 0, 0}, 100);
  ASSERT_EQ(t.spans.size(), 2u);
  EXPECT_FLOAT_EQ(t.spans[0].entry, 2.0f);
  EXPECT_FLOAT_EQ(t.spans[0].exit, 3.0f);
  EXPECT_FLOAT_EQ(t.spans[1].entry, 5.0f);
  EXPECT_FLOAT_EQ(t.distance, 8.0f);
  EXPECT_TRUE(t.hit);
  // Thin cover blocks sight lines and the cast that counts it, not the shot.
  EXPECT_TRUE(a.ray_blocked({0, 1, 0}, {1, 0, 0}, 4));
  EXPECT_FLOAT_EQ(*a.ray_cast({0, 1, 0}, {1, 0, 0}, 100, true), 2.0f);
  EXPECT_FLOAT_EQ(*a.ray_cast({0, 1, 0}, {1, 0, 0}, 100, false), 12.0f);

  // A span reaching past the wall is cut at the wall.
  const Arena b = open_arena({box({2, 0, -1}, {10, 2, 1}, true), box({6, 0, 2}, {7, 2, 3})});
  const ShotTrace cut = b.trace_shot({0, 1, 2.5f}, glm::normalize(glm::vec3(1, 0, 0)), 100);
  EXPECT_TRUE(cut.spans.empty());
  const ShotTrace cut2 = b.trace_shot({0, 1, 0.9f}, {1, 0, 0}, 100);
  ASSERT_EQ(cut2.spans.size(), 1u);
  const Arena c = open_arena({box({2, 0, -1}, {10, 2, 1}, true), box({6, 0, -3}, {7, 2, 3})});
  const ShotTrace through = c.trace_shot({0, 1, 0}, {1, 0, 0}, 100);
  ASSERT_EQ(through.spans.size(), 1u);
  EXPECT_FLOAT_EQ(through.spans[0].exit, 6.0f);
  EXPECT_FLOAT_EQ(through.distance, 6.0f);
  // Starting inside thin cover: a span entered at 0.
  const ShotTrace inside = c.trace_shot({4, 1, 0}, {-1, 0, 0}, 100);
  ASSERT_EQ(inside.spans.size(), 1u);
  EXPECT_EQ(inside.spans[0].entry, 0.0f);
  EXPECT_FALSE(inside.hit);
}

HeightField field(std::vector<float> heights, std::uint32_t n, float origin = 0, float cell = 1) {
  return HeightField{std::make_shared<const std::vector<float>>(std::move(heights)), n, origin, cell};
}

TEST(HeightFieldQueries, HeightsAndRays) {
  // 3 x 3 samples, a ridge along the middle row.
  const HeightField hf = field({0, 0, 0, 1, 2, 1, 0, 0, 0}, 3);
  EXPECT_FLOAT_EQ(hf.height_at(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(hf.height_at(0.5f, 0.5f), 0.5f);  // triangle A edge
  EXPECT_FLOAT_EQ(hf.height_at(-5, 1), 1.0f);        // clamped to the edge
  EXPECT_FLOAT_EQ(hf.height_at(2, 1), 1.0f);         // far edge: last cell with fu = 1
  EXPECT_FLOAT_EQ(hf.height_at(NAN, 1), 1.0f);
  // Start under the terrain: hit at the (clipped) start.
  EXPECT_EQ(*hf.ray_hit({1, 1.5f, 1}, {1, 0, 0}, 5), 0.0f);
  // Straight down onto the ridge top.
  EXPECT_NEAR(*hf.ray_hit({1, 5, 1}, {0, -1, 0}, 10), 3.0f, 1e-5f);
  // Parallel over flat terrain: nothing.
  const HeightField flat = field(std::vector<float>(16, 0.0f), 4);
  EXPECT_FALSE(flat.ray_hit({0.5f, 1, 0.5f}, {1, 0, 0}, 10).has_value());
  // Down a cell diagonal.
  const glm::vec3 d = glm::normalize(glm::vec3(1, -1, 1));
  const std::optional<float> diag = flat.ray_hit({0, 1, 0}, d, 10);
  ASSERT_TRUE(diag.has_value());
  EXPECT_NEAR(*diag, std::sqrt(3.0f), 1e-4f);

  Arena a = open_arena();
  a.terrain = hf;
  EXPECT_FLOAT_EQ(a.terrain_height(1, 1), 2.0f);
  EXPECT_NEAR(*a.ray_cast({1, 5, 1}, {0, -1, 0}, 10, true), 3.0f, 1e-5f);
  EXPECT_FALSE(a.ray_cast({5, 5, 5}, {0, -1, 0}, 10, true).has_value());  // no ground plane with terrain
  EXPECT_FLOAT_EQ(a.floor_height({1, 2.1f, 1}, 0.32f), 2.0f);
}

TEST(BoxGridBuild, ThresholdCellsAndReset) {
  std::vector<ColliderBox> boxes;
  for (int i = 0; i < 63; ++i) boxes.push_back(box({float(i), 0, 0}, {float(i) + 0.5f, 1, 1}));
  Arena a = open_arena(boxes);
  a.ray_cast({-1, 0.5f, 0.5f}, {1, 0, 0}, 100, true);
  EXPECT_EQ(a.box_grid_slot->grid, nullptr);
  a.boxes.push_back(box({70, 0, 0}, {71, 1, 1}));
  a.ray_cast({-1, 0.5f, 0.5f}, {1, 0, 0}, 100, true);
  ASSERT_NE(a.box_grid_slot->grid, nullptr);
  const BoxGrid* first = a.box_grid_slot->grid.get();
  a.reset_box_grid();
  EXPECT_EQ(a.box_grid_slot->grid, nullptr);
  a.ray_cast({-1, 0.5f, 0.5f}, {1, 0, 0}, 100, true);
  EXPECT_NE(a.box_grid_slot->grid.get(), nullptr);
  (void)first;

  // 10000 boxes over 100 m: cell 2, 51 columns.
  std::vector<ColliderBox> many;
  for (int i = 0; i < 10000; ++i) {
    const float x = float(i % 100), z = float(i / 100);
    many.push_back(box({x, 0, z}, {x + 0.5f, 1, z + 0.5f}));
  }
  many.back().max.x = 100.0f;
  many.back().max.z = 100.0f;
  many.front().min = {0, 0, 0};
  const BoxGrid g = build_box_grid(many);
  EXPECT_FLOAT_EQ(g.cell, 2.0f);
  EXPECT_EQ(g.nx, 51u);
  const ColliderBox single[] = {box({0, 0, 0}, {1, 1, 1})};
  const BoxGrid one = build_box_grid(single);
  EXPECT_EQ(one.nx, 1u);
  EXPECT_EQ(one.nz, 1u);
  EXPECT_FLOAT_EQ(one.cell, 2.0f);
  EXPECT_TRUE(one.cell_boxes(5, 5).empty());
  EXPECT_EQ(one.cell_boxes(0.5f, 0.5f).size(), 1u);

  // A box touching a cell edge within 0.001 is listed in both cells.
  std::vector<ColliderBox> edge;
  for (int i = 0; i < 64; ++i) edge.push_back(box({-50, 0, -50}, {-49, 1, -49}));
  edge.push_back(box({50, 0, 50}, {51, 1, 51}));
  const ColliderBox probe = box({0, 0, 0}, {1, 1, 1});
  edge.push_back(probe);
  const BoxGrid eg = build_box_grid(edge);
  const float boundary = eg.min_x + eg.cell * std::ceil((1.0f - eg.min_x) / eg.cell);
  edge.back() = box({boundary - 1.0f, 0, 0}, {boundary - 0.0005f, 1, 1});
  const BoxGrid eg2 = build_box_grid(edge);
  EXPECT_EQ(eg2.cell_boxes(boundary - 0.5f, 0.5f).back(), 65u);
  EXPECT_EQ(eg2.cell_boxes(boundary + 0.1f, 0.5f).back(), 65u);

  // The fingerprint sees the first, middle, last and first thin box only.
  EXPECT_EQ(box_list_fingerprint({}, false, 0), 0xcbf29ce484222325ull);
  std::vector<ColliderBox> fp = edge;
  const std::uint64_t before = box_list_fingerprint(fp, false, 0);
  fp[1].max.y = 9;
  EXPECT_EQ(box_list_fingerprint(fp, false, 0), before);
  fp[0].max.y = 9;
  EXPECT_NE(box_list_fingerprint(fp, false, 0), before);
}

TEST(FloorQueries, StepAllowanceDecksAndHoles) {
  const Arena a = open_arena({box({-1, 0, -1}, {1, 0.3f, 1}), box({3, 0, -1}, {5, 0.33f, 1})});
  EXPECT_FLOAT_EQ(a.floor_height({0, 0, 0}, 0.32f), 0.3f);
  EXPECT_FLOAT_EQ(a.floor_height({4, 0, 0}, 0.32f), 0.0f);
  // A dropped body still finds a box top within the step of its old height.
  EXPECT_FLOAT_EQ(a.floor_height_swept({4, 0.5f, 0}, {4, 0.0f, 0}, 0.32f), 0.33f);

  const Arena decks = open_arena({}, {Ramp{RAMP_DECK, 0.16f, -2, 2, -2, 2, 0.33f, 0.33f},
                                      Ramp{RAMP_WEDGE, 0, 4, 8, -2, 2, 0.33f, 0.33f}});
  EXPECT_FLOAT_EQ(decks.floor_height({0, 0, 0}, 0.6f), 0.0f);
  EXPECT_FLOAT_EQ(decks.floor_height({6, 0, 0}, 0.6f), 0.33f);

  Arena holed = open_arena({box({-1, 0, -1}, {1, 0.2f, 1})});
  holed.holes.push_back({-4, 4, -4, 4});
  EXPECT_EQ(holed.floor_height({3, 0, 3}, 0.32f), -INF);
  EXPECT_FLOAT_EQ(holed.floor_height({0, 0, 0}, 0.32f), 0.2f);
}

TEST(BodyQueries, PushOutAndBounds) {
  const ColliderBox b = box({-1, 0, -1}, {1, 1, 1});
  // Centre inside at equal distance to the -x and +z faces: out along -x.
  glm::vec3 p(-0.5f, 0, 0.5f), v(1, 0, 0);
  push_out_of_box(p, v, 0.38f, 1.8f, b);
  EXPECT_FLOAT_EQ(p.x, -1.38f);
  EXPECT_FLOAT_EQ(p.z, 0.5f);
  EXPECT_FLOAT_EQ(v.x, 0.0f);  // velocity into the box removed
  // Standing on top (0.03 under the top) is left alone; 0.04 under is pushed.
  glm::vec3 on(0.9f, 0.97f, 0), v0(0);
  push_out_of_box(on, v0, 0.38f, 1.8f, b);
  EXPECT_FLOAT_EQ(on.x, 0.9f);
  glm::vec3 under(0.9f, 0.96f, 0);
  push_out_of_box(under, v0, 0.38f, 1.8f, b);
  EXPECT_FLOAT_EQ(under.x, 1.38f);
  // Outside, within the radius: pushed radially to the radius.
  glm::vec3 side(1.2f, 0, 0);
  push_out_of_box(side, v0, 0.38f, 1.8f, b);
  EXPECT_FLOAT_EQ(side.x, 1.38f);

  Arena a = open_arena();
  a.hx = 10;
  a.hz = 20;
  glm::vec3 edge(50, 0, -50), ve(3, 0, 3);
  a.collide_body(edge, ve, 0.38f, 1.8f);
  EXPECT_FLOAT_EQ(edge.x, 10 - 0.38f - 0.2f);
  EXPECT_FLOAT_EQ(edge.z, -(20 - 0.38f - 0.2f));
  EXPECT_EQ(ve, glm::vec3(3, 0, 3));
}

TEST(RegionQueries, FitClearAndDecks) {
  ColliderBox q = box({0, 0, 0}, {4, 4, 4});
  const ColliderBox keep = box({1, 1, 1}, {3, 3, 3});
  bool blocked = false;
  fit_clear_of_box(q, keep, blocked, box({-1, -1, -1}, {5, 5, 5}));
  EXPECT_TRUE(blocked);
  EXPECT_EQ(q, box({0, 0, 0}, {4, 4, 4}));
  blocked = false;
  fit_clear_of_box(q, keep, blocked, box({3.5f, 0, 0}, {6, 4, 4}));
  EXPECT_FALSE(blocked);
  EXPECT_FLOAT_EQ(q.max.x, 3.45f);
  // No strict overlap: untouched.
  fit_clear_of_box(q, keep, blocked, box({3.45f, 0, 0}, {6, 4, 4}));
  EXPECT_FLOAT_EQ(q.max.x, 3.45f);

  const Ramp deck{RAMP_DECK, 0.16f, -2, 2, -1, 1, 2, 2};
  EXPECT_FALSE(deck.deck_under_circle(0, 1.381f, 0.38f, 0).has_value());
  EXPECT_FLOAT_EQ(*deck.deck_under_circle(0, 1.3f, 0.38f, 0), 1.84f);
  EXPECT_FALSE(deck.deck_under_circle(0, 0, 0.38f, 2.5f).has_value());  // top below the level
  const Ramp slope{RAMP_DECK, 0.16f, 0, 10, -1, 1, 0, 5};
  EXPECT_NEAR(*slope.deck_under_circle(5, 0, 0.38f, 0), slope.top(5 - 0.379f) - 0.16f, 1e-5f);
  EXPECT_FALSE(Ramp{}.deck_under_circle(0, 0, 1, -1).has_value());
  EXPECT_FLOAT_EQ(*deck.underside_at(0, 0), 1.84f);
  const Ramp wedge{RAMP_WEDGE, 0, 0, 1, 0, 1, 1, 1};
  EXPECT_EQ(*wedge.underside_at(0.5f, 0.5f), 0.0f);
  EXPECT_FALSE(deck.underside_at(3, 0).has_value());
  const auto band = slope.blocking_band(0, 1.8f);  // top between 0.32 and 1.96
  ASSERT_TRUE(band.has_value());
  EXPECT_NEAR(band->first, 0.64f, 1e-5f);
  EXPECT_NEAR(band->second, 3.92f, 1e-5f);
}

TEST(SightQueries, LinesSweepsAndHover) {
  // A low wall blocks the 0.45 line though the 1.3 line is clear.
  const Arena low = open_arena({box({4, 0, -5}, {5, 1, 5})});
  EXPECT_FALSE(eye_line_clear(low, {0, 0, 0}, {10, 0, 0}));
  EXPECT_TRUE(eye_line_clear(open_arena(), {0, 0, 0}, {10, NAN, 0}));
  EXPECT_TRUE(low.line_of_sight({0, 3, 0}, {10, 3, 0}));
  EXPECT_FALSE(low.line_clear({0, 0.5f, 0}, {10, 0.5f, 0}));
  EXPECT_TRUE(low.line_clear({1, 1, 1}, {1, 1, 1}));
  const glm::vec3 stop = low.sweep_to({0, 0.5f, 0}, {10, 0.5f, 0});
  EXPECT_FLOAT_EQ(stop.x, 3.95f);
  EXPECT_EQ(low.sweep_to({0, 3, 0}, {10, 3, 0}), glm::vec3(10, 3, 0));
  EXPECT_TRUE(segment_rounded_box(low.boxes[0], {0, 0.5f, 0}, {10, 0.5f, 0}));
  EXPECT_FALSE(segment_rounded_box(low.boxes[0], {0, 0.5f, 0}, {3.9f, 0.5f, 0}));

  // Under a ceiling 2.0 above the base the hover height clamps to 1.2; under open sky it is 2.7.
  const Arena roofed = open_arena({box({-5, 2.5f, -5}, {5, 3, 5})});
  EXPECT_FLOAT_EQ(roofed.hover_point({0, 0, 0}).y, 0.5f + 1.2f);
  EXPECT_FLOAT_EQ(open_arena().hover_point({0, 0, 0}).y, 0.5f + 2.7f);
}

TEST(ClearanceGrid, ReachOfEightMetres) {
  Arena a = open_arena({box({-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f})});
  a.hx = 20;
  a.hz = 20;
  const ClearanceGrid g = build_clearance_grid(a);
  EXPECT_EQ(g.w, 40u);
  // Cell centres lie on half metres: the centre at x 8.5 is 8.0 from the box and counts, 9.5 does not.
  EXPECT_FLOAT_EQ(g.at(8.2f, 0.2f), 3.0f);
  EXPECT_FLOAT_EQ(g.at(9.2f, 0.2f), 0.0f);
  EXPECT_FLOAT_EQ(g.at(-8.2f, 8.2f), 0.0f);  // diagonal: farther than 8
  EXPECT_FLOAT_EQ(g.at(-100, -100), 0.0f);
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// The terrain walk as the rule reads, testing both triangles of every cell it crosses.
std::optional<float> reference_terrain_hit(const HeightField& hf, glm::vec3 o, glm::vec3 d, float max_distance) {
  const float lo = hf.origin, hi = hf.origin + static_cast<float>(hf.n - 1) * hf.cell;
  float start = 0, end = max_distance;
  for (int a : {0, 2}) {
    if (std::fabs(d[a]) < 1e-7f) {
      if (!(lo <= o[a] && o[a] <= hi)) return std::nullopt;
      continue;
    }
    const float t1 = (lo - o[a]) / d[a], t2 = (hi - o[a]) / d[a];
    start = std::fmax(start, std::fmin(t1, t2));
    end = std::fmin(end, std::fmax(t1, t2));
    if (start > end) return std::nullopt;
  }
  if (start > end || end < 0) return std::nullopt;
  const glm::vec3 s = o + d * start;
  if (hf.height_at(s.x, s.z) - 0.001f > s.y) return start;
  const int last = static_cast<int>(hf.n) - 2;
  int i = std::clamp(static_cast<int>(std::floor((s.x - hf.origin) / hf.cell)), 0, last);
  int j = std::clamp(static_cast<int>(std::floor((s.z - hf.origin) / hf.cell)), 0, last);
  const auto boundary = [&](int index, float od, float dd) {
    if (std::fabs(dd) < 1e-7f) return INFINITY;
    return std::fmax((static_cast<float>(index + (dd > 0 ? 1 : 0)) * hf.cell + hf.origin - od) / dd, start);
  };
  float nx = boundary(i, o.x, d.x), nz = boundary(j, o.z, d.z);
  const float dx = std::fabs(d.x) < 1e-7f ? INFINITY : hf.cell / std::fabs(d.x);
  const float dz = std::fabs(d.z) < 1e-7f ? INFINITY : hf.cell / std::fabs(d.z);
  float cs = start;
  for (std::uint32_t k = 0; k < 2 * hf.n + 4 && i >= 0 && i <= last && j >= 0 && j <= last; ++k) {
    const float ce = std::fmin(end, std::fmin(nx, nz));
    const float x0 = hf.origin + static_cast<float>(i) * hf.cell, z0 = hf.origin + static_cast<float>(j) * hf.cell;
    const auto ui = static_cast<std::uint32_t>(i), uj = static_cast<std::uint32_t>(j);
    const glm::vec3 p00(x0, hf.sample(ui, uj), z0), p10(x0 + hf.cell, hf.sample(ui + 1, uj), z0);
    const glm::vec3 p01(x0, hf.sample(ui, uj + 1), z0 + hf.cell), p11(x0 + hf.cell, hf.sample(ui + 1, uj + 1), z0 + hf.cell);
    std::optional<float> best;
    const auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, bool upper) {
      const glm::vec3 n = glm::cross(b - a, c - a);
      const float den = glm::dot(n, d);
      if (std::fabs(den) < 1e-8f) return;
      const float t = glm::dot(n, a - o) / den;
      if (!(t >= cs - 0.0001f && t <= ce + 0.0001f && t < max_distance)) return;
      const float u = (o.x + d.x * t - x0) / hf.cell, v = (o.z + d.z * t - z0) / hf.cell;
      if (!(u >= -0.0001f && u <= 1.0001f && v >= -0.0001f && v <= 1.0001f)) return;
      if (upper ? !(u + v >= 0.9999f) : !(u + v <= 1.0001f)) return;
      const float taken = std::fmax(t, 0.0f);
      if (!best || taken < *best) best = taken;
    };
    tri(p00, p10, p01, false);
    tri(p10, p11, p01, true);
    if (best) return best;
    if (ce >= end) return std::nullopt;
    const bool sx = nx <= ce, sz = nz <= ce;
    if (sx) i += d.x > 0 ? 1 : -1, nx += dx;
    if (sz) j += d.z > 0 ? 1 : -1, nz += dz;
    cs = ce;
  }
  return std::nullopt;
}

TEST(HeightFieldQueries, SkippingHighCellsChangesNoAnswer) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> h(-2.0f, 6.0f);
  for (int round = 0; round < 20; ++round) {
    const std::uint32_t n = 8 + static_cast<std::uint32_t>(round) * 3;
    std::vector<float> heights(std::size_t{n} * n);
    for (float& v : heights) v = h(rng);
    const HeightField hf = field(heights, n, -static_cast<float>(n) / 2, round % 2 ? 1.0f : 2.5f);
    const float span = static_cast<float>(n) * hf.cell;
    std::uniform_real_distribution<float> pos(-span, span), y(-3.0f, 10.0f), dir(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
      const glm::vec3 o(pos(rng), y(rng), pos(rng));
      glm::vec3 d(dir(rng), dir(rng) * 0.4f, dir(rng));
      if (i % 7 == 0) d.y = 0;
      if (glm::length(d) < 1e-3f) continue;
      d = glm::normalize(d);
      ASSERT_EQ(hf.ray_hit(o, d, 3 * span), reference_terrain_hit(hf, o, d, 3 * span)) << round << " " << i;
    }
  }
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// The ray cast as the rule reads: every box, then every ramp, then the ground plane, no shortcuts.
std::optional<float> reference_ray_cast(const Arena& a, glm::vec3 o, glm::vec3 d, float max_distance) {
  float best = max_distance;
  bool hit = false;
  for (const ColliderBox& b : a.boxes) {
    const std::optional<float> t = ray_rounded_box(o, d, b);
    if (t && *t >= 0 && *t < best) best = *t, hit = true;
  }
  for (const Ramp& r : a.ramps) {
    if (const std::optional<float> t = ray_ramp(o, d, r, best)) best = *t, hit = true;
  }
  if (d.y < -0.00001f) {
    const float t = -o.y / d.y;
    if (t >= 0 && t < best) best = t, hit = true;
  }
  if (hit) return best;
  return std::nullopt;
}

TEST(RayQueries, BoundsShortcutsChangeNoAnswer) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-30, 30), len(0.5f, 12), high(0, 5), unit(-1, 1);
  for (int round = 0; round < 30; ++round) {
    Arena a = open_arena();
    for (int i = 0; i < 40; ++i) {
      const float x0 = pos(rng), z0 = pos(rng);
      const bool deck = i % 3 == 0;
      a.ramps.push_back({deck ? RAMP_DECK : RAMP_WEDGE, deck ? 0.16f : 0.0f, x0, x0 + len(rng), z0, z0 + len(rng),
                         high(rng), i % 4 == 0 ? 0.0f : high(rng)});
    }
    for (int i = 0; i < 30; ++i) {
      const glm::vec3 c(pos(rng), high(rng), pos(rng));
      const glm::vec3 h(len(rng) / 4, len(rng) / 8, len(rng) / 4);
      a.boxes.push_back({c - h, c + h, i % 5 == 0});
    }
    for (int i = 0; i < 3000; ++i) {
      const glm::vec3 o(pos(rng), high(rng) + 0.2f, pos(rng));
      glm::vec3 d(unit(rng), unit(rng) * 0.5f, unit(rng));
      if (i % 9 == 0) d.y = 0;
      if (i % 13 == 0) d.x = 0;
      if (glm::length(d) < 1e-3f) continue;
      d = glm::normalize(d);
      ASSERT_EQ(a.ray_cast(o, d, 80, true), reference_ray_cast(a, o, d, 80)) << round << " " << i;
      const std::optional<float> ref = reference_ray_cast(a, o, d, 80);
      ASSERT_EQ(a.ray_blocked(o, d, 80), ref.has_value() && *ref < 80) << round << " " << i;
    }
  }
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// The early-stopping "struck within" test against the nearest hit of the full rounded-box test: rays
// aimed at the edges and corners (where the rounding matters) with limits around the nearest hit.
TEST(RayPrimitives, RoundedBoxWithinAgreesWithTheNearestHit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1, 1), size(0.01f, 3.0f), near(-0.3f, 0.3f), far(2.0f, 40.0f);
  int struck = 0;
  for (int i = 0; i < 200000; ++i) {
    const glm::vec3 lo(unit(rng) * 5, unit(rng) * 5, unit(rng) * 5);
    const ColliderBox box{lo, lo + glm::vec3(size(rng), i % 7 == 0 ? 0.03f : size(rng), size(rng)), false};
    // A target on an edge, a corner or a face, nudged by up to 30 cm.
    glm::vec3 target;
    for (int a = 0; a < 3; ++a) {
      const int pick = static_cast<int>(rng() % 3);
      target[a] = pick == 0 ? box.min[a] : pick == 1 ? box.max[a] : 0.5f * (box.min[a] + box.max[a]);
      target[a] += near(rng);
    }
    const glm::vec3 origin = target + glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng))) * far(rng);
    const glm::vec3 direction = glm::normalize(target - origin);
    const std::optional<float> t = ray_rounded_box(origin, direction, box);
    const float limit = t && i % 2 == 0 ? std::nextafter(*t, (i % 4 == 0) ? 0.0f : 1e9f) : far(rng);
    ASSERT_EQ(ray_rounded_box_within(box, origin, direction, limit), t && *t < limit) << i;
    struck += t && *t < limit ? 1 : 0;
  }
  EXPECT_GT(struck, 50000);
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// The unhashed check of a grid's fingerprint answers as comparing the fingerprint does: after changes to
// sampled and unsampled boxes, to the list's length, and to the grid's recorded fingerprint.
TEST(BoxGridBuild, FingerprintCheckAgreesWithTheHash) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> pos(-30, 30);
  for (int round = 0; round < 200; ++round) {
    std::vector<ColliderBox> boxes;
    for (int i = 0; i < 80; ++i) {
      const glm::vec3 lo(pos(rng), 0, pos(rng));
      boxes.push_back({lo, lo + glm::vec3(1, 2, 1), i == 30});
    }
    BoxGrid grid = build_box_grid(boxes);
    ASSERT_TRUE(fingerprint_matches(grid, boxes));
    switch (round % 5) {
      case 0: boxes[rng() % boxes.size()].max.y += 0.5f; break;
      case 1: boxes[30].min.x = -boxes[30].min.x; break;
      case 2: boxes.back().pass_through = !boxes.back().pass_through; break;
      case 3: boxes.push_back(boxes.front()); break;
      default: grid.fingerprint ^= 1; break;
    }
    const bool hashed = box_list_fingerprint(boxes, grid.has_watched, grid.watched) == grid.fingerprint;
    EXPECT_EQ(fingerprint_matches(grid, boxes), hashed) << round;
  }
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// A point's footprint query through the grid finds every box whose footprint holds the point, edges
// included, as a scan of all boxes does (the bots' cover probes rely on it).
TEST(RegionQueries, PointQueryFindsEveryBoxHoldingThePoint) {
  const Arena arena = maps::build_arena(MapId::Courtyard);
  ASSERT_NE(arena.valid_box_grid(), nullptr);
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> x(-arena.hx - 2, arena.hx + 2), z(-arena.hz - 2, arena.hz + 2);
  for (int i = 0; i < 20000; ++i) {
    float px = x(rng), pz = z(rng);
    if (i % 3 == 0) {  // on a box's edge or corner
      const ColliderBox& b = arena.boxes[rng() % arena.boxes.size()];
      px = rng() % 2 ? b.min.x : b.max.x;
      if (i % 2 == 0) pz = rng() % 2 ? b.min.z : b.max.z;
    }
    std::vector<std::uint32_t> scanned;
    for (std::uint32_t k = 0; k < arena.boxes.size(); ++k) {
      const ColliderBox& b = arena.boxes[k];
      if (b.min.x <= px && px <= b.max.x && b.min.z <= pz && pz <= b.max.z) scanned.push_back(k);
    }
    std::vector<std::uint32_t> near;
    arena.for_each_box_near(glm::vec3(px, 0, pz), glm::vec3(px, 0, pz), [&](const ColliderBox& b) {
      if (b.min.x <= px && px <= b.max.x && b.min.z <= pz && pz <= b.max.z) {
        near.push_back(static_cast<std::uint32_t>(&b - arena.boxes.data()));
      }
    });
    ASSERT_EQ(near, scanned) << i;
  }
}

}  // namespace
}  // namespace world
