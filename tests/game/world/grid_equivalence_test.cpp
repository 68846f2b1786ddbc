// The box grid is only an accelerator: every query must answer exactly as the plain scan over all boxes.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/geometric.hpp>

#include "game/arena/courtyard.h"
#include "game/maps/assembly.h"
#include "game/world/arena.h"

namespace world {
namespace {

// The count random boxes come first, then eight touching ones, so the list ends up with count + 8.
// The bounds sit 10 m outside the spread of the box centres.
Arena random_arena(std::mt19937& rng, std::size_t count, float spread) {
  std::uniform_real_distribution<float> pos(-spread, spread);
  std::uniform_real_distribution<float> size(0.01f, 6.0f);
  std::uniform_real_distribution<float> height(0.0f, 4.0f);
  std::bernoulli_distribution thin(0.15);
  Arena a;
  for (std::size_t i = 0; i < count; ++i) {
    const glm::vec3 c(pos(rng), height(rng), pos(rng));
    // h is a half extent: full sizes run from 0.01 to 6 m, so a box centred near height 0 can
    // reach below the ground.
    const glm::vec3 h(size(rng) / 2, size(rng) / 2, size(rng) / 2);
    a.boxes.push_back({c - h, c + h, thin(rng)});
  }
  // Boxes sharing faces and lying exactly on cell-like integer bounds.
  for (int i = 0; i < 8; ++i) {
    // x runs -16, -12 and so on up to 12, and each box is 4 m long, so box i ends exactly where
    // box i + 1 begins, at -12 for the first pair.
    const float x = static_cast<float>(i * 4 - 16);
    a.boxes.push_back({{x, 0, -2}, {x + 4, 2, 2}, i % 3 == 0});
  }
  a.ramps.push_back({RAMP_WEDGE, 0, -10, -4, -3, 3, 0, 2});
  a.ramps.push_back({RAMP_DECK, 0.16f, 4, 10, -3, 3, 2, 2});
  a.hx = a.hz = spread + 10;
  return a;
}

glm::vec3 random_direction(std::mt19937& rng) {
  std::uniform_int_distribution<int> kind(0, 5);
  std::normal_distribution<float> n(0.0f, 1.0f);
  static constexpr glm::vec3 AXES[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}};
  const int k = kind(rng);
  // Axis rays have zero components, which a slab test must treat as parallel. They come up in 5/6
  // x 0.1, about 8% of draws; k = 5 never indexes the five-entry table.
  if (k < 5 && std::bernoulli_distribution(0.1)(rng)) return AXES[k];
  glm::vec3 d(n(rng), n(rng) * 0.3f, n(rng));
  return glm::normalize(d);
}

TEST(BoxGridEquivalence, RandomArenasAnswerLikeThePlainScan) {
  std::mt19937 rng(20261217);
  for (int round = 0; round < 25; ++round) {
    // Sizes go from 64 to 64 + 24 x 37 = 952 random boxes, all large enough for a grid to be
    // built.
    const std::size_t count = 64 + static_cast<std::size_t>(round) * 37;
    const float spread = 20.0f + static_cast<float>(round) * 3.0f;
    const Arena arena = random_arena(rng, count, spread);
    const Arena plain = plain_scan_copy(arena);
    // Without these two checks the test could compare a scan with a scan, or a grid with a grid,
    // and still pass.
    ASSERT_EQ(plain.valid_box_grid(), nullptr);
    ASSERT_NE(arena.valid_box_grid(), nullptr);

    // Origins reach 5 m beyond the arena's bounds, so rays also start outside them.
    std::uniform_real_distribution<float> pos(-spread - 15, spread + 15);
    std::uniform_real_distribution<float> y(-0.5f, 6.0f);
    std::uniform_real_distribution<float> reach(0.0f, 3.0f * spread);
    const world::RayProbe probe = arena.ray_probe();  // one grid check for every ray below
    for (int i = 0; i < 400; ++i) {
      glm::vec3 o(pos(rng), y(rng), pos(rng));
      if (i % 10 == 0) o = glm::vec3(std::round(o.x), 1.0f, std::round(o.z));  // on grid-ish boundaries
      const glm::vec3 d = random_direction(rng);
      const float max_distance = reach(rng);
      for (bool pass : {true, false}) {
        ASSERT_EQ(arena.ray_cast(o, d, max_distance, pass), plain.ray_cast(o, d, max_distance, pass))
            << "round " << round << " ray " << i;
      }
      ASSERT_EQ(arena.ray_blocked(o, d, max_distance), plain.ray_blocked(o, d, max_distance));
      ASSERT_EQ(probe.blocked(o, d, max_distance), plain.ray_blocked(o, d, max_distance));
      ASSERT_EQ(arena.trace_shot(o, d, max_distance), plain.trace_shot(o, d, max_distance));
      ASSERT_EQ(arena.floor_height(o, 0.32f), plain.floor_height(o, 0.32f));

      glm::vec3 p1 = o, v1(1, 0, -2), p2 = o, v2(1, 0, -2);
      arena.collide_body(p1, v1, 0.38f, 1.8f);
      plain.collide_body(p2, v2, 0.38f, 1.8f);
      // Pushing out of one box moves the body that the next box sees, so exact equality also needs
      // the grid to visit overlapping boxes in list order.
      ASSERT_EQ(p1, p2);
      ASSERT_EQ(v1, v2);

      std::vector<ColliderBox> near_grid, near_plain;
      arena.collect_boxes_overlapping(o - 3.0f, o + 3.0f, near_grid);
      plain.collect_boxes_overlapping(o - 3.0f, o + 3.0f, near_plain);
      ASSERT_EQ(near_grid, near_plain);
    }
  }
}

TEST(BoxGridEquivalence, CatalogueArenas) {
  std::mt19937 rng(7);
  for (const Arena& arena : {arena::courtyard_arena(false), arena::courtyard_arena(true),
                             maps::build_arena(MapId::GrandCourtyard)}) {
    const Arena plain = plain_scan_copy(arena);
    ASSERT_NE(arena.valid_box_grid(), nullptr);
    // Origins stay inside the arena's own half extents, unlike in the random rounds.
    std::uniform_real_distribution<float> x(-arena.hx, arena.hx), z(-arena.hz, arena.hz), y(0.1f, 5.0f);
    for (int i = 0; i < 3000; ++i) {
      const glm::vec3 o(x(rng), y(rng), z(rng));
      const glm::vec3 d = random_direction(rng);
      ASSERT_EQ(arena.ray_cast(o, d, 150.0f, true), plain.ray_cast(o, d, 150.0f, true));
      ASSERT_EQ(arena.trace_shot(o, d, 150.0f), plain.trace_shot(o, d, 150.0f));
    }
  }
}

TEST(BoxGridEquivalence, MoreThan4096Boxes) {
  std::mt19937 rng(99);
  // 5000 plus the eight touching boxes makes 5008, past the 4096 in the test's name.
  const Arena arena = random_arena(rng, 5000, 150.0f);
  const Arena plain = plain_scan_copy(arena);
  std::uniform_real_distribution<float> pos(-150, 150);
  for (int i = 0; i < 300; ++i) {
    const glm::vec3 o(pos(rng), 1.0f, pos(rng));
    const glm::vec3 d = random_direction(rng);
    ASSERT_EQ(arena.ray_cast(o, d, 200.0f, true), plain.ray_cast(o, d, 200.0f, true));
    glm::vec3 p1 = o, v1(0), p2 = o, v2(0);
    arena.collide_body(p1, v1, 0.38f, 1.8f);
    plain.collide_body(p2, v2, 0.38f, 1.8f);
    ASSERT_EQ(p1, p2);
    std::vector<ColliderBox> a, b;
    // A query region 40 m wide spans several grid cells, so a box listed in more than one of them
    // must still come out once, in list order.
    arena.collect_boxes_overlapping(o - 20.0f, o + 20.0f, a);
    plain.collect_boxes_overlapping(o - 20.0f, o + 20.0f, b);
    ASSERT_EQ(a, b);
  }
}

}  // namespace
}  // namespace world
