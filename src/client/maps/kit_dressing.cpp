// The hand-placed dressing of each kit map: fixed positions, sizes and paints, mostly mirrored across
// the map centre (s = +1, then -1). Sizes are full extents in metres, angles about the named axis.
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "client/level_surfaces/batches.h"
#include "client/level_surfaces/faces.h"
#include "client/maps/kit.h"
#include "client/maps/scene.h"
#include "client/maps/scenery.h"

namespace maps::kit {
namespace {

using level_surfaces::MaterialHandle;
using scenery::block;
using scenery::SceneryCtx;

constexpr float kPi = std::numbers::pi_v<float>;
// Sign for a pair of pieces. Applied to x and z together it turns a piece half way round the map
// centre; applied to x alone it mirrors it across the middle.
constexpr float kSides[] = {1.0f, -1.0f};
// The same two colours lamp_light_color returns for the classic and the other theme, written out
// for lights that do not ask for the theme's colour. A change there does not reach these.
constexpr glm::vec3 kWarm{1.0f, 0.72f, 0.38f};
constexpr glm::vec3 kCool{0.36f, 0.74f, 1.0f};

// Mind the units: about_x and about_z take degrees, but about_y takes radians, as its callers pass
// angles worked out in radians. The axis has to be of unit length, because glm::angleAxis does not
// normalise it.
glm::quat about(glm::vec3 axis, float radians) { return glm::angleAxis(radians, axis); }
glm::quat about_x(float degrees) { return about({1, 0, 0}, glm::radians(degrees)); }
glm::quat about_y(float radians) { return about({0, 1, 0}, radians); }
glm::quat about_z(float degrees) { return about({0, 0, 1}, glm::radians(degrees)); }

// Marks a whole-mesh piece as decoration.
void detail(SceneryCtx& ctx, ecs::Entity e) { ctx.commands.entity(e).insert(scenery::SceneryDetail{}); }

void switchyard(SceneryCtx& ctx, const KitMaterials& kit, const layout::Layout& layout) {
  for (const float x : {-20.0f, -10.0f, 10.0f, 20.0f}) {
    // The three layers of a track end at different heights so that no two tops share a plane: the
    // bed at 0.016, the sleepers at 0.017 and the rails at 0.026.
    block(ctx, {x, 0.01f, 0}, {3.3f, 0.012f, 97}, kit.dark);
    for (const float rail : {-0.72f, 0.72f}) block(ctx, {x + rail, 0.018f, 0}, {0.08f, 0.016f, 97}, kit.steel);
    for (int z = -47; z <= 47; z += 2) block(ctx, {x, 0.012f, static_cast<float>(z)}, {2.4f, 0.01f, 0.22f}, kit.deck);
  }
  // The trim follows each car's centre in x and z, but its heights and offsets are fixed and the
  // piece's size is not read. They fit a car about 4.8 m wide and 17 m long with its roof at 3.6;
  // a car of another size would need other numbers.
  for (const layout::LayoutPiece& car : layout.pieces) {
    if (car.name != "freight car") continue;
    const glm::vec3 c = car.centre;
    for (const float s : kSides) {
      const float x = c.x + 2.412f * s;
      for (int k = -7; k <= 7; ++k) block(ctx, {x, 1.9f, c.z + static_cast<float>(k)}, {0.026f, 2.9f, 0.06f}, kit.steel);
      block(ctx, {x, 0.25f, c.z}, {0.028f, 0.22f, 16.9f}, kit.dark);
      block(ctx, {x, 2.25f, c.z}, {0.035f, 0.72f, 3.8f}, kit.dark);
      // The panel's outer face is 0.0175 beyond x. Shifting the marks by 0.012 away from the car
      // brings their outer face to 0.022, in front of the panel; without the shift they would be
      // buried in it.
      for (int i = 0; i < 4; ++i) block(ctx, {x + 0.012f * s, 2.27f, c.z - 1.4f + 0.8f * static_cast<float>(i)}, {0.02f, 0.44f, 0.22f}, kit.line);
    }
    block(ctx, {c.x, 3.612f, c.z}, {4.5f, 0.022f, 16.7f}, kit.deck);
    for (const float z : {c.z - 8.51f, c.z + 8.51f}) {
      block(ctx, {c.x, 2.9f, z}, {3.8f, 0.15f, 0.025f}, kit.line);
      block(ctx, {c.x, 1.8f, z}, {0.06f, 3.4f, 0.026f}, kit.steel);
    }
  }
  for (const float z : {-35.0f, 35.0f}) {
    for (const float x : {-20.0f, -10.0f, 10.0f, 20.0f}) {
      block(ctx, {x, 6.55f, z}, {0.8f, 0.9f, 0.5f}, kit.dark);
      // copysign gives the side the gantry is on, so the lamp goes on the face towards the middle:
      // at z = 35 it sits at 34.73, just clear of the housing's face at 34.75.
      block(ctx, {x, 6.55f, z - 0.27f * std::copysign(1.0f, z)}, {0.34f, 0.34f, 0.035f}, kit.lamp);
    }
    for (int x = -27; x <= 27; x += 3) block(ctx, {static_cast<float>(x), 7.7f, z}, {3.1f, 0.12f, 0.16f}, about_z(24), kit.steel);
    block(ctx, {0, 8.3f, z}, {58, 0.16f, 0.5f}, kit.steel);
  }
  for (const float s : kSides) {
    block(ctx, {46 * s, 6, -6 * s}, {18, 12, 70}, kit.deck);
    block(ctx, {46 * s, 12.6f, -6 * s}, {20, 1.2f, 72}, kit.steel);
    for (int z = -34; z <= 22; z += 8) {
      block(ctx, {36.96f * s, 7.5f, static_cast<float>(z)}, {0.04f, 3, 5}, kit.dark);
      block(ctx, {36.92f * s, 9.3f, static_cast<float>(z)}, {0.03f, 0.1f, 5.3f}, kit.lamp);
    }
    block(ctx, {20 * s, 4.5f, 67 * s}, {18, 9, 10}, kit.accent);
    block(ctx, {20 * s, 9.5f, 67 * s}, {20, 1, 12}, kit.steel);
  }
}

void sunken_observatory(SceneryCtx& ctx, const KitMaterials& kit) {
  for (const float r : {8.0f, 15.0f, 21.0f}) {
    for (int k = 0; k < 64; ++k) {
      if (r == 21.0f && (k & 8) != 0) continue;  // four gaps of eight in the outer ring
      const float t = 2.0f * kPi * static_cast<float>(k) / 64.0f;
      // A dash is 0.096 r long and the spacing along the circle is 2 pi r / 64, about 0.098 r, so
      // the dashes nearly touch at any radius. The rotation lays the long side along the tangent:
      // at t = 0, on the +x axis, it points along z.
      block(ctx, {r * std::cos(t), 0.014f, r * std::sin(t)}, {0.096f * r, 0.01f, 0.055f}, about_y(-0.5f * kPi - t), kit.line);
    }
  }
  for (int l = 0; l < 24; ++l) {
    const float t = 2.0f * kPi * static_cast<float>(l) / 24.0f;
    block(ctx, {18 * std::cos(t), 0.015f, 18 * std::sin(t)}, {l % 3 == 0 ? 2.1f : 0.9f, 0.012f, 0.1f}, about_y(-t), kit.line);
  }
  for (const float s : kSides) {
    scenery::cylinder(ctx, {29 * s, 5.5f, 0}, 1.3f, 3.4f, kit.dark);
    scenery::torus(ctx, {29 * s, 7.3f, 0}, 3.7f, 0.13f, kit.line, about_z(25.8f));
    scenery::torus(ctx, {29 * s, 7.3f, 0}, 3.4f, 0.1f, kit.steel, about_x(57.3f));
    scenery::cylinder(ctx, {29 * s, 7.3f, 0}, 0.46f, 7, kit.accent, about_x(54.4f));
    block(ctx, {30 * s, 4.013f, -29 * s}, {16, 0.02f, 0.05f}, kit.line);
    block(ctx, {30 * s, 4.013f, -24 * s}, {16, 0.02f, 0.05f}, kit.line);
  }
  // One mesh serves both domes. The sphere of radius 14.1 is scaled to 0.72 in height, about 10.2
  // m, and centred at 9.8, slightly below the drum's top at 10, so no gap opens between the two.
  const auto dome = engine::add_scene_asset(ctx.assets.meshes, level_surfaces::add_tangents(*render::icosphere(14.1f, 5)));
  for (const float s : kSides) {
    scenery::cylinder(ctx, {63 * s, 5, 11 * s}, 14, 10, kit.masonry);
    scenery::spawn_mesh(ctx, dome, kit.steel, math::Transform{{63 * s, 9.8f, 11 * s}, scenery::identity, {1, 0.72f, 1}});
    scenery::torus(ctx, {63 * s, 10, 11 * s}, 14.2f, 0.22f, kit.line);
    block(ctx, {48.84f * s, 7.5f, 11 * s}, {0.05f, 3, 5}, kit.dark);
  }
  for (const float s : kSides) {
    for (int k = 0; k < 6; ++k) {
      const float f = static_cast<float>(k);
      // Half the height grows as fast as the centre rises, 0.2 per block, so the bottoms stay at
      // -0.7 while the tops climb from 3.3 to 5.3. Blocks 10 m wide placed every 8 m overlap by 2
      // m.
      block(ctx, {(49 + 8 * f) * s, 1.3f + 0.2f * f, -58 * s}, {10, 4 + 0.4f * f, 15}, kit.deck);
    }
  }
}

void breakwater(SceneryCtx& ctx, const KitMaterials& kit) {
  const bool casts = ctx.casts_shadows;
  ctx.casts_shadows = false;  // the sea lies under everything: its shadow falls on nothing seen
  block(ctx, {0, -1, 0}, {700, 0.12f, 700}, kit.water);
  ctx.casts_shadows = casts;
  for (const float s : kSides) {
    for (int k = 0; k < 18; ++k) {
      block(ctx, {static_cast<float>(7 * (k % 4) + 39) * s, -0.89f, static_cast<float>(11 * k - 90)},
            {1, 0.012f, static_cast<float>(3 * (k % 3) + 6)}, kit.masonry);
    }
    for (int z = -36; z <= 36; z += 4) block(ctx, {22 * s, 2.015f, static_cast<float>(z)}, {8, 0.01f, 0.045f}, kit.dark);
    for (const float z : {-30.0f, 0.0f, 30.0f}) block(ctx, {26.5f * s, 3.313f, z}, {0.14f, 0.022f, 5}, kit.line);
  }
  for (const float s : kSides) {
    for (const float z : {-45.0f, 45.0f}) {
      scenery::cylinder(ctx, {40 * s, 1.3f, z}, 3, 5, kit.deck);
      scenery::cylinder(ctx, {40 * s, 4.5f, z}, 1.25f, 2, kit.steel);
      scenery::torus(ctx, {40 * s, 5.2f, z}, 1.4f, 0.1f, kit.line);  // inner 1.3, outer 1.5
    }
  }
  struct Stage {
    float radius, height, y;
    // A pointer to member lets the table be constexpr although the handles are known only at run
    // time; kit.*stage.paint then reads the handle from the kit at hand.
    MaterialHandle KitMaterials::*paint;
  };
  // The accent band and the lamp ring have radii 4 and 3 cm larger than the cylinders they
  // surround; at equal radii the surfaces would coincide and flicker.
  constexpr Stage kLighthouse[] = {
      {3.5f, 20, 9, &KitMaterials::masonry},   {3.54f, 3, 11, &KitMaterials::accent},  {4.6f, 0.6f, 19, &KitMaterials::steel},
      {2.8f, 3.2f, 21, &KitMaterials::dark},   {2.83f, 0.45f, 21, &KitMaterials::lamp}, {4, 0.5f, 22.8f, &KitMaterials::steel},
  };
  for (const float s : kSides) {
    for (const Stage& stage : kLighthouse) scenery::cylinder(ctx, {57 * s, stage.y, -71 * s}, stage.radius, stage.height, kit.*stage.paint);
  }
  for (const float s : kSides) {
    for (int k = 0; k < 7; ++k) {
      const float f = static_cast<float>(k);
      // Each block is turned 0.8 radians further than the last. Both x and z take the sign, so the
      // second row is the first turned half way round the map centre; the angle needs no change,
      // since a box looks the same after a half turn.
      block(ctx, {(2.5f * f + 48) * s, -0.2f, -(2 * f + 61) * s}, {5, 3, 4}, about_y(0.8f * f), kit.deck);
    }
  }
  // Each entry holds a height and a width: x becomes the rung's y position and y its extent along
  // z. Likewise at.y below is a z coordinate.
  constexpr glm::vec2 kRungs[] = {{0.3f, 1}, {0.75f, 0.5f}, {1.2f, 1}, {1.65f, 0.5f}, {2.1f, 1}};
  for (const glm::vec2 at : {glm::vec2(-5.487f, -12), glm::vec2(5.487f, 12)}) {
    for (const glm::vec2 rung : kRungs) block(ctx, {at.x, rung.x, at.y}, {0.025f, 0.05f, rung.y}, kit.line);
  }
}

void night_shuttle(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  for (const float x : {-1.6f, 1.6f}) block(ctx, {x, 0.04f, 0}, {0.1f, 0.04f, 72}, kit.steel);
  ctx.casts_shadows = false;
  for (int m = -5; m <= 5; ++m) block(ctx, {0, 0.015f, 6.0f * static_cast<float>(m)}, {3.4f, 0.02f, 0.28f}, kit.deck);
  ctx.casts_shadows = true;
  lamp_post(ctx, kit, {8, 3.2f, -36}, classic);
  lamp_post(ctx, kit, {8, 3.2f, 36}, classic);
  for (const float z : {-18.0f, 0.0f, 18.0f}) {
    block(ctx, {0, 1.55f, z}, {0.16f, 0.16f, 0.16f}, kit.lamp);
    // The light is 2 cm below the lamp cube, whose bottom is at 1.47, and not inside it.
    scenery::point_light(ctx, {0, 1.45f, z}, {lamp_light_color(classic)});
  }
}

void cable_span(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  for (const float x : {-3.4f, 3.4f}) {
    for (int k = -8; k <= 8; ++k) {
      const float z = 4.5f * static_cast<float>(k);
      // A parabola in steps: the segments stay level and only their height changes, from 8.4 in
      // the middle to about 6.62 at z = 36. Each is 4.2 long on a spacing of 4.5, so gaps of 0.3
      // remain.
      block(ctx, {x, 8.4f - 2.2f * (z / 40) * (z / 40), z}, {0.06f, 0.06f, 4.2f}, kit.dark);
    }
  }
  for (const float z : {-6.0f, 0.0f, 6.0f}) block(ctx, {0, 3.15f, z}, {7.2f, 0.08f, 0.08f}, about_z(31.5f), kit.steel);
  for (const glm::vec3 base : {glm::vec3(6.2f, 4.5f, -36), glm::vec3(14, 0, -12), glm::vec3(6.2f, 4.5f, 36), glm::vec3(14, 0, 12)})
    lamp_post(ctx, kit, base, classic);
  block(ctx, {14, 2.4f, 0}, {0.4f, 0.5f, 0.4f}, kit.accent);
}

void clerestory(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  for (const float x : {-4.12f, 4.12f}) block(ctx, {x, 2.08f, 0}, {0.14f, 0.06f, 70}, kit.line);
  block(ctx, {-12, 7.62f, 14}, {3.6f, 0.16f, 11.4f}, kit.accent);
  block(ctx, {12, 7.62f, -14}, {3.6f, 0.16f, 11.4f}, kit.accent);
  for (const float x : {-7.2f, 7.2f}) {
    for (const float z : {-24.0f, -8.0f, 8.0f, 24.0f}) lamp_post(ctx, kit, {x, 2, z}, classic);
  }
  block(ctx, {-6, 2.55f, 0}, {0.5f, 0.2f, 0.5f}, kit.lamp);
}

void the_lock(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  // The lock chamber's water: one box of its own so the water material can move on it.
  const auto slot = engine::add_scene_asset(ctx.assets.meshes, level_surfaces::surface_piece({18, 0.08f, 14}, 0.8125f, 0.8125f));
  const ecs::Entity water = scenery::spawn_mesh(ctx, slot, kit.water, math::Transform{{0, 0.06f, 0}, scenery::identity, glm::vec3(1)});
  ctx.commands.entity(water).insert(scenery::SceneryDetail{}, scenery::SlotWater{});
  for (const float s : kSides) {
    for (const float z : {-6.0f, -2.0f, 2.0f, 6.0f}) {
      detail(ctx, scenery::cylinder(ctx, {18 * s, 4.9f, z}, 0.14f, 1, kit.dark));
      block(ctx, {12.2f * s, 4.46f, z}, {0.34f, 0.12f, 0.16f}, kit.steel);
    }
    lamp_post(ctx, kit, {20 * s, 4.4f, 0}, classic);
  }
  detail(ctx, scenery::cylinder(ctx, {-16, 5, 2}, 0.16f, 1.2f, kit.dark));
}

void well_court(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  for (const float s : kSides) {
    for (int k = 0; k < 6; ++k) {
      for (const float x : {-4.6f, 4.6f}) {
        // Six posts per row on each side, at z = 20 to 36 in steps of 3.2. Centred at 3.6 with a
        // height of 1.2, they stand from 3.0 to 4.2.
        detail(ctx, scenery::cylinder(ctx, {x, 3.6f, (20 + 3.2f * static_cast<float>(k)) * s}, 0.08f, 1.2f, kit.steel));
      }
    }
    lamp_post(ctx, kit, {0, 3, 28 * s}, classic);
  }
  for (int k = 0; k < 12; ++k) {
    const float t = 2.0f * kPi * static_cast<float>(k) / 12.0f;
    block(ctx, {8.4f * std::cos(t), 0.08f, 8.4f * std::sin(t)}, {1.6f, 0.06f, 0.18f}, kit.line);
  }
}

void light_well(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  for (const float z : {-1.05f, 1.05f}) block(ctx, {0, 6.6f, z}, {0.28f, 2.7f, 0.16f}, kit.steel);
  for (const float z : {-0.45f, 0.45f}) block(ctx, {0, 8.05f, z}, {0.28f, 0.12f, 1}, kit.steel);
  lamp_post(ctx, kit, {-11, 7.5f, 0}, classic);
  lamp_post(ctx, kit, {11, 2, 0}, classic);
  block(ctx, {-8, 8.15f, 0}, {0.4f, 0.16f, 0.4f}, kit.lamp);
  for (const glm::vec2 side : {glm::vec2(-9, 7.58f), glm::vec2(9, 2.06f)}) {
    for (const float z : {-3.0f, 0.0f, 3.0f}) block(ctx, {side.x, side.y, z}, {2.2f, 0.04f, 1.1f}, kit.line);
  }
  scenery::point_light(ctx, {0, 6.6f, 0}, {lamp_light_color(classic)});
}

// Takes no theme flag: its point lights are kWarm in either theme, which goes with the warm colour
// lamp_color gives Gallery's lamp material.
void gallery(SceneryCtx& ctx, const KitMaterials& kit) {
  for (const float x : {-6.0f, 6.0f}) block(ctx, {x, 4.55f, 0}, {1.9f, 0.18f, 20}, kit.line);
  ctx.casts_shadows = false;
  for (const glm::vec2 p : {glm::vec2(6, -20), glm::vec2(-6, 20)}) {
    for (const float dx : {-0.84f, 0.84f}) {
      block(ctx, {p.x + dx, 0.07f, p.y}, {0.04f, 0.08f, 19.8f}, kit.lamp);
      block(ctx, {p.x + dx, 4.36f, p.y}, {0.04f, 0.06f, 19.8f}, kit.lamp);
    }
  }
  ctx.casts_shadows = true;
  for (const float s : kSides) {
    for (const float z : {-28.0f, -10.0f, 10.0f, 28.0f}) {
      // Same measures as lamp_post, but with a warm light and its own light values, where
      // lamp_post would take the colour from the theme. The pole is not marked as detail here.
      scenery::cylinder(ctx, {3.2f * s, 1.15f, z}, 0.07f, 2.3f, kit.steel);
      block(ctx, {3.2f * s, 2.4f, z}, {0.34f, 0.16f, 0.34f}, kit.lamp);
      scenery::point_light(ctx, {3.2f * s, 2.7f, z}, {kWarm, 110000, 18});
    }
  }
  for (const float s : kSides) {
    for (int z = -40; z <= 40; z += 20) {
      scenery::point_light(ctx, {31.2f * s, 3.8f, static_cast<float>(z)}, {kWarm, 180000, 22});
      scenery::point_light(ctx, {31.2f * s, 11.2f, static_cast<float>(z)}, {kWarm, 140000, 18});
    }
  }
  scenery::point_light(ctx, {0, 2.6f, -48.4f}, {kWarm, 130000, 16});
  for (const glm::vec3 at : {glm::vec3(-2, 5, -52), glm::vec3(2, 5, -52), glm::vec3(-2, 5, 52), glm::vec3(2, 5, 52)})
    scenery::point_light(ctx, at, {kWarm, 90000, 12});
  for (const glm::vec3 at : {glm::vec3(6, 0.4f, -20), glm::vec3(6, 0.4f, -12), glm::vec3(-6, 0.4f, 12), glm::vec3(-6, 0.4f, 20),
                             glm::vec3(-6, 0.4f, 28)})
    scenery::point_light(ctx, at, {kWarm, 100000, 12});
  block(ctx, {18.15f, 1.7f, -20}, {0.12f, 2.6f, 0.16f}, kit.accent);
  block(ctx, {18.15f, 2.95f, -20}, {0.12f, 0.16f, 3.2f}, kit.accent);
  block(ctx, {0, 2.4f, 0}, {0.35f, 0.2f, 0.35f}, kit.lamp);
}

void grand_courtyard(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  ctx.casts_shadows = false;
  for (const float s : kSides) {
    block(ctx, {0, 3.72f, 35.96f * s}, {40, 0.06f, 0.04f}, kit.lamp);
    block(ctx, {0, 3.72f, 4.04f * s}, {24, 0.06f, 0.04f}, kit.lamp);
    block(ctx, {43.96f * s, 3.12f, 0}, {0.04f, 0.06f, 18}, kit.lamp);
    block(ctx, {-47, 3.12f, 26.96f * s}, {16, 0.06f, 0.04f}, kit.lamp);
    block(ctx, {47, 3.12f, 26.96f * s}, {16, 0.06f, 0.04f}, kit.lamp);
  }
  ctx.casts_shadows = true;
  const glm::vec3 theme = lamp_light_color(classic);
  for (const float x : {-2.6f, 2.6f}) scenery::point_light(ctx, {x, 2.5f, 0}, {theme, 60000, 10});
  for (const float s : kSides) {
    for (const float x : {-30.0f, -10.0f, 10.0f, 30.0f}) scenery::point_light(ctx, {x, 4.6f, 40.4f * s}, {kWarm, 150000, 20});
    for (const float z : {-30.0f, -12.0f, 12.0f, 30.0f}) scenery::point_light(ctx, {54.4f * s, 5, z}, {theme, 150000, 20});
  }
}

void valley(SceneryCtx& ctx, const KitMaterials& kit, bool classic) {
  ctx.casts_shadows = false;
  for (const glm::vec2 pad : {glm::vec2(10, -19.4f), glm::vec2(-10, 19.4f)}) {
    // Three plates stacked from large to small. Each starts a little below the top of the one
    // under it (0.045 under 0.05, 0.0675 under 0.075), so no gap shows, and the lower plate stays
    // visible as a border, 0.4 m wide for the first.
    block(ctx, {pad.x, 0.03f, pad.y}, {4.4f, 0.04f, 4.4f}, kit.line);
    block(ctx, {pad.x, 0.06f, pad.y}, {3.6f, 0.03f, 3.6f}, kit.dark);
    block(ctx, {pad.x, 0.085f, pad.y}, {1.45f, 0.035f, 1.45f}, kit.accent);
    // The lamps lie 2.6 from the pad's centre, outside its half width of 2.2. The next loop swaps
    // the sizes, so the long side runs along the pad's edge on all four sides.
    for (const float d : {-2.6f, 2.6f}) block(ctx, {pad.x + d, 0.07f, pad.y}, {0.12f, 0.035f, 0.46f}, kit.lamp);
    for (const float d : {-2.6f, 2.6f}) block(ctx, {pad.x, 0.07f, pad.y + d}, {0.46f, 0.035f, 0.12f}, kit.lamp);
  }
  for (const float s : kSides) {
    block(ctx, {0, 9.025f, 21 * s}, {2.8f, 0.05f, 0.16f}, kit.line);
    for (const float x : {-1.25f, 1.25f}) block(ctx, {x, 9.055f, 21 * s}, {0.1f, 0.05f, 0.52f}, kit.lamp);
    for (const float x : {-14.0f, 14.0f}) block(ctx, {x, 11.55f, -24 * s}, {0.35f, 0.18f, 0.35f}, kit.lamp);
    block(ctx, {48 * s, 6, -8 * s}, {10, 18, 26}, kit.dark);
  }
  if (!classic) {
    for (const float z : {-20.0f, 20.0f}) scenery::point_light(ctx, {0, 10.5f, z}, {kCool, 42000, 18});
  }
  ctx.casts_shadows = true;
}

}  // namespace

// The base is the foot of the post. The pole reaches 2.3 above it, the head spans 2.32 to 2.48 and
// the light is at 2.7, above the head and not inside it.
void lamp_post(SceneryCtx& ctx, const KitMaterials& kit, glm::vec3 base, bool classic) {
  detail(ctx, scenery::cylinder(ctx, base + glm::vec3(0, 1.15f, 0), 0.07f, 2.3f, kit.steel));
  block(ctx, base + glm::vec3(0, 2.4f, 0), {0.34f, 0.16f, 0.34f}, kit.lamp);
  scenery::point_light(ctx, base + glm::vec3(0, 2.7f, 0), {lamp_light_color(classic)});
}

// One case at most runs per call, and a map without a case gets no pieces. Only switchyard needs
// the layout, to find its freight cars; the functions without the flag still follow the theme
// through the colour of kit.lamp.
void set_pieces(SceneryCtx& ctx, const KitMaterials& kit, const layout::Layout& layout, bool classic) {
  switch (layout.map) {
    case MapId::Switchyard: switchyard(ctx, kit, layout); break;
    case MapId::SunkenObservatory: sunken_observatory(ctx, kit); break;
    case MapId::Breakwater: breakwater(ctx, kit); break;
    case MapId::NightShuttle: night_shuttle(ctx, kit, classic); break;
    case MapId::CableSpan: cable_span(ctx, kit, classic); break;
    case MapId::Clerestory: clerestory(ctx, kit, classic); break;
    case MapId::TheLock: the_lock(ctx, kit, classic); break;
    case MapId::WellCourt: well_court(ctx, kit, classic); break;
    case MapId::LightWell: light_well(ctx, kit, classic); break;
    case MapId::Gallery: gallery(ctx, kit); break;
    case MapId::GrandCourtyard: grand_courtyard(ctx, kit, classic); break;
    case MapId::Valley: valley(ctx, kit, classic); break;
    default: break;
  }
  // Holds whatever a map's function left behind: build goes straight on to the extra structures
  // without setting the flag itself.
  ctx.casts_shadows = true;
}

}  // namespace maps::kit
