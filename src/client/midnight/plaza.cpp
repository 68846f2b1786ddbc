/*
 * Builds the plaza's fixed scenery: ground markings, glass walls, the bridge with its ramps, the
 * wall cupolas and the cover boxes. Large parts are spawned as entities through block and
 * spawn_mesh, while the many small strips and frames are appended to the batches in City, one for
 * each look. Positions are written out in plaza coordinates with y up, and mirrored parts come
 * from loops over a sign or over paired values. Many numbers depend on each other across
 * functions, so moving a large part means moving its trim and the areas in has_floor_cross too.
 */
#include "client/midnight/plaza.h"

#include <cmath>
#include <numbers>

#include "client/midnight/batches.h"

namespace midnight {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Wall {
  glm::vec3 center, size;
};
// The end walls fit between the inner faces of the side walls: 30.6 - 0.4 = 30.2 on each side,
// which makes 60.4. All of them stand on y 0 and reach 5.6.
constexpr Wall kWalls[] = {
    {{-30.6f, 2.8f, 0}, {0.8f, 5.6f, 40}},
    {{30.6f, 2.8f, 0}, {0.8f, 5.6f, 40}},
    {{0, 2.8f, -18.9f}, {60.4f, 5.6f, 0.8f}},
    {{0, 2.8f, 18.9f}, {60.4f, 5.6f, 0.8f}},
};
constexpr float kCapThickness = 0.075f;

struct Pier {
  float x, width;
};
// The piers leave gaps from 1.7 to 5.3 on either side, 3.6 wide and centred on 3.5, where the
// arches stand. The outline's radius of 1.84 is 0.04 more than half a gap.
constexpr Pier kPiers[] = {{-6.15f, 1.7f}, {0, 3.4f}, {6.15f, 1.7f}};
constexpr float kArchCentres[] = {-3.5f, 3.5f};
constexpr float kArchOutline = 1.84f;
constexpr int kArchBeams = 24;
constexpr float kBridgePosts[] = {-6.6f, -0.75f, 0.75f, 6.6f};
constexpr float kRailZs[] = {-3.13f, 3.13f, -2.78f, 2.78f};
constexpr int kRungs = 16;
constexpr float kRampLamps[] = {0.08f, 0.24666667f, 0.41333336f, 0.58f, 0.74666667f, 0.9133333f};

// Centres of the cover boxes as x and z: the second number is z, although the vector calls it y.
// The clear areas in has_floor_cross repeat these positions.
constexpr glm::vec2 kCover[] = {{-22, -9}, {22, -9}, {-21, 9.8f}, {21, 9.8f}};

// -28, -24, ..., 28 and the like: `count` values from `first` in steps of 4.
template <class Each>
void every_four(float first, int count, Each&& each) {
  // The last value is first + 4 x (count - 1): -30 with 16 ends at 30, and -18 with 10 ends at 18.
  for (int i = 0; i < count; ++i) each(first + 4.0f * static_cast<float>(i));
}

void box(SurfaceBatch& batch, glm::vec3 center, glm::vec3 size) { push_aligned_box(batch, center, size); }

void markings(City& city) {
  SurfaceBatch& m = city.batches.markings;
  // The lines along z top out at 0.0205, those along x at 0.0215 and the crosses at 0.024, so
  // overlapping strips do not share a top face and flicker.
  every_four(-30, 16, [&](float x) { box(m, {x, 0.014f, 0}, {0.034f, 0.013f, 37}); });
  every_four(-18, 10, [&](float z) { box(m, {0, 0.015f, z}, {60.4f, 0.013f, 0.034f}); });
  every_four(-30, 16, [&](float x) {
    every_four(-18, 10, [&](float z) {
      if (!has_floor_cross(x, z)) return;
      box(m, {x, 0.017f, z}, {0.15f, 0.014f, 0.032f});
      box(m, {x, 0.017f, z}, {0.032f, 0.014f, 0.15f});
    });
  });
}

void edge_lines(City& city) {
  CityBatches& b = city.batches;
  for (const float s : {-1.0f, 1.0f}) {
    box(b.cyan_trim, {16.9f * s, 0.021f, 0}, {0.045f, 0.015f, 34});
    box(b.cyan_trim, {0, 0.022f, 7.2f * s}, {58, 0.016f, 0.045f});
    box(b.amber, {0, 0.02f, 17.9f * s}, {58, 0.015f, 0.055f});
    every_four(-28, 15, [&](float x) {
      box(b.cyan_trim, {x, 0.024f, 7.2f * s}, {0.21f, 0.02f, 0.21f});
      box(b.frames, {x, -0.8f, 20.17f * s}, {0.65f, 1.5f, 0.18f});
    });
  }
}

void glass_walls(City& city) {
  for (const Wall& w : kWalls) {
    spawn_mesh(city, city.meshes.unit_cube, city.materials.glass, math::Transform{w.center, kIdentity, w.size})
        .insert(effects::BoxSurface{});
    block(city, city.materials.block_panel, {w.center.x, 0.575f, w.center.z}, {w.size.x, 1.15f, w.size.z});
    // The side under 1 is the wall's thickness and shrinks to a thin strip, while the long side
    // stays: a side wall of 0.8 by 40 gets a strip of 0.075 by 40.
    const glm::vec3 cap(w.size.x < 1.0f ? kCapThickness : w.size.x, 0.055f, w.size.z < 1.0f ? kCapThickness : w.size.z);
    box(city.batches.amber, {w.center.x, 1.2f, w.center.z}, cap);
    box(city.batches.amber, {w.center.x, 5.62f, w.center.z}, cap);
  }
}

void wall_posts(City& city) {
  CityBatches& b = city.batches;
  for (const float s : {-1.0f, 1.0f}) {
    every_four(-28, 15, [&](float x) {
      // Posts are 0.85 deep against the wall's 0.8, so they stand out 0.025 on both faces. The
      // amber strips and the grid lines lie on the side towards the plaza.
      box(b.frames, {x, 2.8f, 18.9f * s}, {0.16f, 5.6f, 0.85f});
      box(b.amber, {x, 3.4f, 18.43f * s}, {0.023f, 4.3f, 0.022f});
    });
    every_four(-16, 9, [&](float z) {
      box(b.frames, {30.6f * s, 2.8f, z}, {0.85f, 5.6f, 0.16f});
      box(b.amber, {30.13f * s, 3.4f, z}, {0.022f, 4.3f, 0.023f});
    });
    for (const float h : {2.1f, 3.0f, 3.9f, 4.8f}) {
      box(b.faint_grid, {0, h, 18.47f * s}, {60, 0.014f, 0.015f});
      box(b.faint_grid, {30.17f * s, h, 0}, {0.015f, 0.014f, 37});
    }
  }
}

void bridge(City& city, render::Handle<render::Mesh> arch) {
  CityBatches& b = city.batches;
  // The slab spans y 2.9 to 3.8 and z -4 to 4. The trim below sits just beyond z 4, and the deck
  // parts in ramps_and_deck start from the top at 3.8.
  block(city, city.materials.textured_steel, {0, 3.35f, 0}, {14, 0.9f, 8});
  for (const Pier& p : kPiers) block(city, city.materials.block_panel, {p.x, 0.55f, 0}, {p.width, 1.1f, 8});
  for (const float xc : kArchCentres)
    spawn_mesh(city, arch, city.materials.textured_dark_metal, math::Transform{{xc, 0, 0}, kIdentity, glm::vec3(1.0f)});
  for (const float xc : kArchCentres) {
    for (const float z : {-4.025f, 4.025f}) {
      const auto point = [&](int k) {
        // Runs from 0 to pi in steps of 7.5 degrees, from the right foot over the crown to the
        // left one. Both feet are at y 1.1, the top of the piers, and the two upright strips
        // continue them down to the ground.
        const float a = static_cast<float>(k) * kPi / static_cast<float>(kArchBeams);
        return glm::vec3(xc + kArchOutline * std::cos(a), 1.1f + kArchOutline * std::sin(a), z);
      };
      for (int k = 0; k < kArchBeams; ++k) push_beam(b.cyan_trim, point(k), point(k + 1), 0.038f);
      box(b.cyan_trim, {xc - kArchOutline, 0.55f, z}, {0.038f, 1.1f, 0.038f});
      box(b.cyan_trim, {xc + kArchOutline, 0.55f, z}, {0.038f, 1.1f, 0.038f});
    }
  }
  for (const float z : {-4.05f, 4.05f}) {
    box(b.amber, {0, 3.72f, z}, {14.1f, 0.055f, 0.055f});
    box(b.cyan_trim, {0, 3.05f, z}, {13.8f, 0.023f, 0.023f});
    for (const float x : kBridgePosts) box(b.frames, {x, 1.6f, z}, {0.2f, 2.9f, 0.13f});
  }
}

void ramps_and_deck(City& city, const std::array<render::Handle<render::Mesh>, 2>& meshes) {
  CityBatches& b = city.batches;
  for (std::size_t r = 0; r < kRamps.size(); ++r) {
    const RampLine& l = kRamps[r];
    // The ramp meshes are placed without any shift, so their vertices must be in plaza
    // coordinates, and meshes[r] must be the ramp of kRamps[r].
    spawn_mesh(city, meshes[r], city.materials.textured_dark_metal, math::Transform{});
    for (const float zr : kRailZs) push_beam(b.cyan_trim, {l.x0, l.y0 + 0.028f, zr}, {l.x1, l.y1 + 0.028f, zr}, 0.045f);
    // A point on the ramp's centre line, t running from 0 at the first end to 1 at the second. The
    // lift is straight up, not at right angles to the slope.
    const auto along = [&](float t, float lift) {
      return glm::vec3(l.x0 + (l.x1 - l.x0) * t, l.y0 + (l.y1 - l.y0) * t + lift, 0.0f);
    };
    // Counts to kRungs inclusive, which gives 17 rungs with one on each end of the ramp.
    for (int i = 0; i <= kRungs; ++i)
      box(b.faint_grid, along(static_cast<float>(i) / kRungs, 0.023f), {0.025f, 0.015f, 6.22f});
    for (const float t : kRampLamps) {
      const glm::vec3 at = along(t, 0.04f);
      box(b.amber, {at.x, at.y, -2.45f}, {0.08f, 0.03f, 0.35f});
      box(b.amber, {at.x, at.y, 2.45f}, {0.08f, 0.03f, 0.35f});
    }
  }
  box(b.cyan_trim, {0, 3.817f, -3.7f}, {14, 0.023f, 0.04f});
  box(b.cyan_trim, {0, 3.817f, 3.7f}, {14, 0.023f, 0.04f});
  // Rests on the deck: 4.01 - 0.21 = 3.8. Its top is at 4.22, where the four strips around its rim
  // begin.
  spawn_mesh(city, city.meshes.unit_cube, city.materials.dark_metal,
             math::Transform{{0, 4.01f, 0}, kIdentity, {3.8f, 0.42f, 2.3f}})
      .insert(effects::BoxSurface{});
  box(b.amber, {0, 4.24f, -1.07f}, {3.45f, 0.04f, 0.035f});
  box(b.amber, {0, 4.24f, 1.07f}, {3.45f, 0.04f, 0.035f});
  box(b.cyan_trim, {-1.77f, 4.24f, 0}, {0.035f, 0.04f, 1.94f});
  box(b.cyan_trim, {1.77f, 4.24f, 0}, {0.035f, 0.04f, 1.94f});
}

}  // namespace

// Says whether a floor cross at this point stays clear of the ramps, the corner towers and the
// cover boxes. The areas are a little larger than what stands there: a cover box reaches 1.1 from
// its centre, the test 1.5. For the box at (21, 9.8) the grid point (22, 10) is off by 1 and 0.2,
// so it gets no cross.
bool has_floor_cross(float x, float z) {
  const float ax = std::abs(x), az = std::abs(z);
  const bool under_ramp = ax >= 7.0f && ax <= 15.0f && az <= 3.4f;
  const bool under_tower = (std::abs(x - 26.8f) < 3.5f || std::abs(x + 26.8f) < 3.5f) &&
                           (std::abs(z - 15.5f) < 3.5f || std::abs(z + 15.5f) < 3.5f);
  const bool under_near_cover = (std::abs(x + 22.0f) < 1.5f || std::abs(x - 22.0f) < 1.5f) && std::abs(z + 9.0f) < 1.5f;
  const bool under_far_cover = (std::abs(x + 21.0f) < 1.5f || std::abs(x - 21.0f) < 1.5f) && std::abs(z - 9.8f) < 1.5f;
  return !(under_ramp || under_tower || under_near_cover || under_far_cover);
}

void build_plaza(City& city, render::Handle<render::Mesh> arch, const std::array<render::Handle<render::Mesh>, 2>& ramps) {
  block(city, city.materials.block_panel, {0, -1.25f, 0}, {64.2f, 2.3f, 40.2f});
  markings(city);
  edge_lines(city);
  glass_walls(city);
  wall_posts(city);
  bridge(city, arch);
  ramps_and_deck(city, ramps);
}

void build_cupolas_and_cover(City& city) {
  CityBatches& b = city.batches;
  // One cupola over the middle of each end wall; the base spans y 5.0 to 5.9 and so encloses the
  // wall's top edge at 5.6.
  for (const float z0 : {-18.9f, 18.9f}) {
    box(b.frames, {0, 5.45f, z0}, {2.7f, 0.9f, 2.7f});
    box(b.panels, {0, 5.92f, z0}, {2.5f, 0.05f, 2.5f});
    spawn_mesh(city, city.meshes.dome, city.materials.textured_steel,
               math::Transform{{0, 5.9f, z0}, kIdentity, {1.2f, 0.75f, 1.2f}}, false)
        .insert(WallCupola{});
    box(b.cyan_trim, {0, 5.97f, z0}, {2.45f, 0.04f, 2.45f});
    box(b.cyan_trim, {0, 6.38f, z0}, {1.65f, 0.035f, 1.65f});
    box(b.amber, {0, 6.72f, z0}, glm::vec3(0.12f));
  }
  for (const glm::vec2 c : kCover) {
    spawn_mesh(city, city.meshes.cuboid, city.materials.steel, math::Transform{{c.x, 0.85f, c.y}, kIdentity, {2.2f, 1.7f, 2.2f}})
        .insert(effects::BoxSurface{});
    box(b.frames, {c.x, 1.73f, c.y}, {2.26f, 0.045f, 2.26f});
    // The trim goes on the two faces across z only. Those faces are 1.1 from the centre, so a
    // panel 0.035 deep placed at 1.09 stands out by 0.0075.
    for (const float zf : {c.y - 1.09f, c.y + 1.09f}) {
      box(b.panels, {c.x, 0.92f, zf}, {1.75f, 0.85f, 0.035f});
      box(b.cyan_trim, {c.x, 1.46f, zf}, {1.6f, 0.045f, 0.045f});
      box(b.amber, {c.x - 0.72f, 0.85f, zf}, {0.06f, 0.65f, 0.035f});
      box(b.amber, {c.x + 0.72f, 0.85f, zf}, {0.06f, 0.65f, 0.035f});
    }
  }
}

}  // namespace midnight
