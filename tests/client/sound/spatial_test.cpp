/*
 * Checks the geometry behind positioned sound and the filters that render it. Placement turns a
 * listener, a heading and a source into pan, delay, gain and cutoff; ray casts against an arena
 * supply occlusion, reflections and the size of the room. The render and reverb tuning tests then
 * check samples and settings against closed formulas. Expected values are worked out by hand from
 * simple layouts, except for the ray grid, which is compared with a plain scan of the boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/geometric.hpp>

#include "client/sound/reverb.h"
#include "client/sound/spatial.h"
#include "game/world/arena.h"

namespace {

using sound::spatial::locate;
using sound::spatial::Placement;

TEST(Locate, EdgeTable) {
  const glm::vec3 l{0, 0, 0};
  // Same point: centred, gain 1 - 0.55 o.
  const Placement same = locate(l, 0, l, 10, 0.5f);
  EXPECT_FLOAT_EQ(same.pan, 0);
  EXPECT_FLOAT_EQ(same.behind, 0);
  EXPECT_FLOAT_EQ(same.cutoff, 20000);
  EXPECT_FLOAT_EQ(same.delay, 0);
  EXPECT_FLOAT_EQ(same.gain, 1 - 0.55f * 0.5f);
  // Straight behind (heading 0 looks along -Z).
  const Placement back = locate(l, 0, {0, 0, 10}, 10, 0);
  EXPECT_NEAR(back.pan, 0, 1e-6);
  EXPECT_FLOAT_EQ(back.behind, 1);
  EXPECT_NEAR(back.ear_delay, 0, 1e-9);
  // At 10 m with range 10 the distance gain is 0.5, and a source fully behind keeps 0.88 of that.
  EXPECT_NEAR(back.gain, 0.5f * 0.88f, 1e-6);
  // Straight to the right.
  const Placement right = locate(l, 0, {10, 0, 0}, 10, 0);
  EXPECT_NEAR(right.pan, 0.6f, 1e-6);
  // The far ear hears it about 0.656 ms later, or 29 frames.
  EXPECT_NEAR(right.ear_delay, 0.000255102f * (1.5707964f + 1), 1e-8);
  EXPECT_NEAR(right.far_cutoff, 2800, 0.5);
  EXPECT_NEAR(right.delay, 10 / 343.0f, 1e-7);
  // Distance gain 1 / (1 + d / r); bad ranges behave as 1.
  EXPECT_NEAR(locate(l, 0, {0, 0, -20}, 35, 0).gain, 1 / (1 + 20 / 35.0f), 1e-6);
  // With the range taken as 1, a source 3 m away has gain 1 / (1 + 3), or 0.25. NaN needs its own
  // case because it fails ordinary comparisons.
  for (const float range : {0.0f, -3.0f, NAN}) EXPECT_NEAR(locate(l, 0, {0, 0, -3}, range, 0).gain, 0.25f, 1e-6);
  // Occlusion cutoff: 20000 x 0.0325^o, fully occluded 650 Hz.
  EXPECT_NEAR(locate(l, 0, {0, 0, -5}, 10, 1).cutoff, 650, 0.1);
  // A source beyond sound's reach in one second.
  EXPECT_FLOAT_EQ(locate(l, 0, {0, 0, -1000}, 10, 0).delay, 1);
  // A NaN position gives gain 0, so the bad value is silent instead of spreading into the mix.
  EXPECT_FLOAT_EQ(locate(l, 0, {NAN, 0, 0}, 10, 0).gain, 0);
}

world::Arena wall_arena() {
  world::Arena a;
  // Boxes are given as minimum and maximum corners. This wall is 6 m high and shows its near face
  // to the origin at z = -5.
  a.boxes = {{{-10, 0, -5.5f}, {10, 6, -5}}};
  return a;
}

TEST(Occlusion, RaysAroundTheSource) {
  const world::Arena wall = wall_arena();
  EXPECT_FLOAT_EQ(sound::spatial::occlusion(wall, {0, 1.6f, 0}, {0, 1.6f, -0.9f}), 0);  // within 1 m
  EXPECT_FLOAT_EQ(sound::spatial::occlusion(wall, {0, 1.6f, 0}, {0, 1.6f, -10}), 1);   // all four blocked
  world::Arena low;
  low.boxes = {{{-10, 0, -5.5f}, {10, 2.2f, -5}}};  // the raised ray clears it
  // Four rays count a quarter each. With a wall of 2.2 m three are blocked, which gives 0.75.
  EXPECT_FLOAT_EQ(sound::spatial::occlusion(low, {0, 1.6f, 0}, {0, 1.6f, -10}), 0.75f);
  EXPECT_FLOAT_EQ(sound::spatial::occlusion(world::Arena{}, {0, 1.6f, 0}, {0, 1.6f, -10}), 0);
}

TEST(SurfaceHit, GridAnswersAsTheFullScanOnRandomArenas) {
  // The fixed seed lets a failing ray be found again on the next run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coord(-40, 40), size(0.2f, 6), unit(-1, 1);
  for (int arena_index = 0; arena_index < 6; ++arena_index) {
    world::Arena arena;
    for (int i = 0; i < 400; ++i) {
      // Scaling by 0.05 and adding 2 puts the lower corners between 0 and 4 m, around the rays
      // that start at height 1.6.
      const glm::vec3 min{coord(random), coord(random) * 0.05f + 2, coord(random)};
      arena.boxes.push_back({min, min + glm::vec3(size(random), size(random), size(random)), i % 7 == 0});
    }
    for (int ray = 0; ray < 400; ++ray) {
      const glm::vec3 o{coord(random) * 0.5f, 1.6f, coord(random) * 0.5f};
      glm::vec3 d{unit(random), unit(random) * 0.3f, unit(random)};
      // Every fifth ray is rounded to an axis or a diagonal, which gives exact zeros in the
      // direction, the hard case for stepping through a grid. Adding 0.0f turns a negative zero
      // into a positive one.
      if (ray % 5 == 0) d = {std::round(d.x), 0, std::round(d.z) + 0.0f};
      // Rounding can leave no direction at all, and normalizing a zero vector would divide by
      // zero.
      if (glm::length(d) < 0.1f) d = {1, 0, 0};
      d = glm::normalize(d);
      const auto a = sound::spatial::surface_hit(arena, o, d, 70);
      const auto b = sound::spatial::surface_hit_scan(arena, o, d, 70);
      ASSERT_EQ(a.has_value(), b.has_value());
      if (a) {
        // Compared exactly, not within a tolerance: the grid may only skip boxes, not change the
        // arithmetic of a hit.
        EXPECT_EQ(a->distance, b->distance);
        EXPECT_EQ(a->normal, b->normal);
      }
    }
  }
}

TEST(SurfaceHit, NormalsGroundAndRampShadow) {
  const world::Arena wall = wall_arena();
  const auto hit = sound::spatial::surface_hit(wall, {0, 1.6f, 0}, {0, 0, -1}, 70);
  ASSERT_TRUE(hit);
  EXPECT_FLOAT_EQ(hit->distance, 5);
  EXPECT_EQ(hit->normal, glm::vec3(0, 0, 1));
  const auto ground = sound::spatial::surface_hit(world::Arena{}, {0, 2, 0}, glm::normalize(glm::vec3(0, -1, 1)), 70);
  ASSERT_TRUE(ground);
  // An empty arena still has ground at y = 0, which this ray meets after falling 2 m. The level
  // ray below runs parallel to it and finds nothing.
  EXPECT_EQ(ground->normal, glm::vec3(0, 1, 0));
  EXPECT_FALSE(sound::spatial::surface_hit(world::Arena{}, {0, 2, 0}, {1, 0, 0}, 70));
}

TEST(Reflections, NearSourceUsesOnlyTheListenersSurfaces) {
  world::Arena hall;
  // Two long walls with inner faces at x = -5 and x = 5 and no ends, so only the first two
  // reflection slots are filled.
  hall.boxes = {{{-6, 0, -40}, {-5, 6, 40}}, {{5, 0, -40}, {6, 6, 40}}};
  const auto near = sound::spatial::reflections(hall, {0, 1.6f, 0}, 0, {0, 1.6f, -2.5f}, 35);
  const auto far = sound::spatial::reflections(hall, {0, 1.6f, 0}, 0, {0, 1.6f, -20}, 35);
  ASSERT_TRUE(near[0] && near[1]);
  EXPECT_FALSE(near[2]);
  ASSERT_TRUE(far[0] && far[1]);
  // The stronger tap comes first; equal gains are allowed, as the hall is symmetric.
  EXPECT_GE(far[0]->gain, far[1]->gain);
  EXPECT_LE(far[0]->cutoff, 7000);
  // Each tap is the image source's placement at 0.42 of its gain.
  const float image = glm::length(glm::vec3(10, 0, -20));
  EXPECT_NEAR(far[0]->gain, 0.42f / (1 + image / 35) * (1 - 0.12f * 0), 1e-3);
  EXPECT_FALSE(sound::spatial::reflections(hall, {0, 1.6f, 0}, 0, {NAN, 0, 0}, 35)[0]);
}

TEST(ProbeRoom, OpenGroundAndAClosedBox) {
  const auto open = sound::spatial::probe_room(world::Arena{}, {0, 1.6f, 0});
  for (float level : open.levels) EXPECT_FLOAT_EQ(level, 1);
  EXPECT_FLOAT_EQ(open.open, 1);
  EXPECT_FLOAT_EQ(open.size, 60);
  EXPECT_FLOAT_EQ(open.enclosure, 0);
  EXPECT_FLOAT_EQ(sound::spatial::probe_room(world::Arena{}, {NAN, 0, 0}).size, 60);

  world::Arena room;
  // Four walls and a ceiling at 4 m enclose a space 10 m square; the ground closes it from below.
  room.boxes = {{{-5, 0, -6}, {5, 4, -5}}, {{-5, 0, 5}, {5, 4, 6}}, {{-6, 0, -6}, {-5, 4, 6}},
                {{5, 0, -6}, {6, 4, 6}}, {{-6, 4, -6}, {6, 5, 6}}};
  const auto closed = sound::spatial::probe_room(room, {0, 1.6f, 0});
  EXPECT_FLOAT_EQ(closed.enclosure, 1);
  // The ceiling is 4 - 1.6 = 2.4 m above the listener, so open comes to about 0.26 even though
  // enclosure is 1.
  EXPECT_NEAR(closed.open, 1 - std::exp(-2.4f / 8), 1e-5);
  EXPECT_LT(closed.size, 8);
  EXPECT_LT(closed.levels[0], 0.5f);
}

TEST(Render, PanDelaysAndFilters) {
  std::vector<float> x(1000, 0.0f);
  x[0] = 1;
  x[500] = 0.5f;
  // Equal-power pan: cos and sin of (pan + 1) pi / 4.
  const auto plain = sound::spatial::render(x, {.pan = 0.5f});
  ASSERT_EQ(plain.size(), 2000u);
  EXPECT_NEAR(plain[0], std::cos(1.5f * 3.14159265f / 4), 1e-6);
  EXPECT_NEAR(plain[1], std::sin(1.5f * 3.14159265f / 4), 1e-6);
  EXPECT_NEAR(plain[0] * plain[0] + plain[1] * plain[1], 1, 1e-6);
  // Interaural delay of 1 ms: 45 more frames, the left ear 44.1 frames late and interpolated.
  const auto ear = sound::spatial::render(x, {.ear_delay = 0.001f});
  // 1 ms is 44.1 frames, rounded up to 45 so the late ear's tail still fits.
  ASSERT_EQ(ear.size(), 2 * 1045u);
  const float g = std::cos(3.14159265f / 4);
  EXPECT_NEAR(ear[1], g, 1e-6);   // right, near ear, on time
  EXPECT_NEAR(ear[0], 0, 1e-9);   // left still silent
  EXPECT_NEAR(ear[2 * 44], 0, 1e-9);
  // Left frame 45 reads the source at 45 - 44.1 = 0.9, which takes 0.1 of sample 0 and 0.9 of the
  // zero after it.
  EXPECT_NEAR(ear[2 * 45], g * 0.1f, 1e-3);  // 0.9 of the way past sample 0 towards sample 1
  // Low-pass: the first sample is scaled by a = 1 - e^(-2 pi fc / 44100).
  const auto dull = sound::spatial::render(x, {.cutoff = 1000});
  // At 1000 Hz a is about 0.133, and the centre pan of 0.707 brings the sample to 0.094.
  EXPECT_NEAR(dull[0], g * (1 - std::exp(-2 * 3.14159265f * 1000 / 44100)), 1e-6);
}

TEST(ReverbTuning, RoomTable) {
  const auto open = sound::reverb::room_tuning(sound::reverb::Room{});
  EXPECT_NEAR(open.decay, 0.8f, 1e-6);
  EXPECT_NEAR(open.damping, 3500, 1e-3);
  EXPECT_NEAR(open.wet, 0.1f, 1e-6);
  EXPECT_NEAR(open.predelay, 0.05f, 1e-7);
  sound::reverb::Room closed;
  closed.open = 0;
  closed.size = 10;
  closed.enclosure = 1;
  const auto t = sound::reverb::room_tuning(closed);
  EXPECT_NEAR(t.decay, 0.6f, 1e-6);
  EXPECT_NEAR(t.damping, 6833.33f, 0.01);
  EXPECT_NEAR(t.wet, 0.4f, 1e-6);
  // This is the time for 5 m at 343 m/s, half the size of the room.
  EXPECT_NEAR(t.predelay, 0.0145773f, 1e-6);
}

}  // namespace
