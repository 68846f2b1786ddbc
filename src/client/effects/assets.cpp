/*
 * Turns tables of colours and surface values into the meshes and materials that the effects share.
 * Named recipes and the per-kind table pass through one converter into the material store, while
 * the meshes are built at radius 1 or at the rocket's own sizes. build_assets runs the whole chain
 * at start-up, hands the result over as a resource through the command queue and spawns the
 * overlay root for the HUD. While that resource is absent, spawn_requested drops the requests it
 * would have drawn.
 */
#include <cmath>
#include <numbers>

#include "base/fatal/fatal.h"
#include "client/effects/effects.h"
#include "client/effects/hud.h"
#include "engine/ui_layout/node.h"

namespace effects {
namespace {

using Material = render::StandardMaterial;
using MaterialHandle = render::StrongHandle<Material>;

// Roughness of the dull looks: all five scuffs, the chips of plaster, sand and stone, the debris
// and the puncture.
constexpr float MATTE = 0.96f;
constexpr std::uint32_t SPHERE_SUBDIVISIONS = 1;  // 80 triangles
constexpr std::uint32_t DISC_RIM = 32;
constexpr std::uint32_t ROCKET_SEGMENTS = 32;

// One material of the table: sRGB base with alpha, linear emissive, roughness, metallic, reflectance.
struct Recipe {
  // The recipes fill these fields by position, so reordering them would silently change the looks.
  // add() picks the blend mode from `blended` and not from alpha, so a recipe with alpha below 1
  // must set both.
  glm::vec4 base;
  glm::vec3 emissive{0.0f};
  float roughness = 0.5f;
  float metallic = 0.0f;
  bool unlit = false;
  bool blended = false;
  float reflectance = 0.5f;
};

struct KindRecipes {
  Recipe chip, scuff, glow;
};

// Four of the five kinds share this glow, while rust has a dimmer, redder one. KINDS copies it, so
// it has to be defined above the table.
const Recipe HOT_GLOW{{1, 0.72f, 0.32f, 1}, {8, 2.8f, 0.45f}, 0.5f, 0.0f, true};

// Metal, plaster, sand, rust, stone: the chips, scuffs and glowing chips of each surface kind.
const std::array<KindRecipes, SURFACE_KINDS> KINDS = {{
    {{{0.42f, 0.52f, 0.59f, 1}, {}, 0.42f, 0.7f}, {{0.34f, 0.43f, 0.47f, 1}, {}, MATTE}, HOT_GLOW},
    {{{0.55f, 0.40f, 0.23f, 1}, {}, MATTE}, {{0.40f, 0.30f, 0.19f, 1}, {}, MATTE}, HOT_GLOW},
    {{{0.64f, 0.50f, 0.30f, 1}, {}, MATTE}, {{0.48f, 0.38f, 0.24f, 1}, {}, MATTE}, HOT_GLOW},
    {{{0.40f, 0.24f, 0.16f, 1}, {}, 0.55f, 0.45f}, {{0.30f, 0.18f, 0.12f, 1}, {}, MATTE},
     {{1, 0.52f, 0.2f, 1}, {5.5f, 1.6f, 0.22f}, 0.5f, 0.0f, true}},
    {{{0.66f, 0.58f, 0.47f, 1}, {}, MATTE}, {{0.50f, 0.44f, 0.36f, 1}, {}, MATTE}, HOT_GLOW},
}};

const Recipe DEBRIS{{0.15f, 0.18f, 0.15f, 1}, {}, MATTE};
const Recipe PUNCTURE{{0.048f, 0.04f, 0.031f, 1}, {}, MATTE};
const Recipe EMBER{{1, 0.72f, 0.32f, 1}, {8, 2.8f, 0.45f}, 0.5f, 0.0f, true};
const Recipe TRACER{{1, 0.78f, 0.42f, 0.7f}, {5.2f, 2.4f, 0.5f}, 0.5f, 0.0f, true, true};
const Recipe FLASH{{1, 0.86f, 0.58f, 0.92f}, {9.5f, 5.2f, 1.3f}, 0.5f, 0.0f, true, true};
const Recipe SPARK{{1, 0.93f, 0.78f, 1}, {12, 9, 4.5f}, 0.5f, 0.0f, true};
const Recipe DUST{{0.8f, 0.76f, 0.68f, 0.55f}, {}, 0.5f, 0.0f, true, true};
const Recipe HALO{{1, 0.36f, 0.2f, 0.9f}, {11, 2.2f, 0.8f}, 0.5f, 0.0f, true, true};
const Recipe MIST{{0.36f, 0.02f, 0.02f, 0.46f}, {0.12f, 0, 0}, 0.9f, 0.0f, false, true};
const Recipe DROPLET{{0.26f, 0.015f, 0.02f, 1}, {0.08f, 0, 0}, 0.3f};
// The low roughness and raised reflectance give a wet sheen. Reflectance is the last field, so the
// ones before it are spelled out even where they equal the default.
const Recipe POOL{{0.16f, 0.008f, 0.012f, 0.94f}, {0.05f, 0, 0}, 0.12f, 0.0f, false, true, 0.6f};
const Recipe ROCKET_BODY{{0.1f, 0.1f, 0.11f, 1}, {}, 0.38f, 0.75f};
const Recipe ROCKET_TRIM{{0.03f, 0.03f, 0.035f, 1}, {}, 0.55f, 0.6f};

constexpr float ROCKET_RADIUS = 0.05f, ROCKET_LENGTH = 0.4f;
constexpr float NOSE_HEIGHT = 0.13f;
constexpr glm::vec3 FIN_SIZE{0.006f, 0.075f, 0.1f};
constexpr float NOZZLE_RADIUS = 0.0375f, NOZZLE_LENGTH = 0.05f;
// The ring is 2 mm wider in radius than the body (0.052 against 0.05), so its surface does not
// coincide with the body's where it encircles it.
constexpr float RING_RADIUS = 0.052f, RING_LENGTH = 0.018f;

// Base colours are sRGB and emissive values linear, so the two must not swap converters. Emissive
// may exceed 1, as the 12 in SPARK does.
MaterialHandle add(render::Store<Material>& materials, const Recipe& r) {
  Material m;
  m.base_color = render::srgb(r.base.r, r.base.g, r.base.b, r.base.a);
  m.emissive = render::linear(r.emissive.r, r.emissive.g, r.emissive.b);
  m.perceptual_roughness = r.roughness;
  m.metallic = r.metallic;
  m.reflectance = r.reflectance;
  m.unlit = r.unlit;
  m.alpha_mode = r.blended ? render::AlphaMode::Blend : render::AlphaMode::Opaque;
  return materials.add_strong(std::move(m));
}

// A fan of triangles around the centre, the first rim vertex at +Y, counter-clockwise seen from +Z.
render::Mesh disc() {
  // Gives 33 vertices, the centre at index 0 and the rim at 1 to 32, and 32 triangles.
  render::Mesh mesh;
  mesh.positions.emplace_back(0.0f);
  mesh.uv0.emplace_back(0.5f);
  for (std::uint32_t i = 0; i < DISC_RIM; ++i) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(DISC_RIM);
    // The minus on the sine makes the rim run from +Y towards -X, which is the counter-clockwise
    // order: i = 8 is a quarter turn and lands on (-1, 0, 0).
    const glm::vec3 p(-std::sin(a), std::cos(a), 0.0f);
    mesh.positions.push_back(p);
    // V is flipped against Y, so the top vertex (0, 1) gets UV (0.5, 0).
    mesh.uv0.emplace_back(0.5f + 0.5f * p.x, 0.5f - 0.5f * p.y);
  }
  // Sized from the positions, so it has to follow the rim loop.
  mesh.normals.assign(mesh.positions.size(), glm::vec3(0.0f, 0.0f, 1.0f));
  for (std::uint32_t i = 0; i < DISC_RIM; ++i) {
    mesh.indices.push_back(0);
    mesh.indices.push_back(1 + i);
    // The modulo closes the fan: for i = 31 the triangle is 0, 32, 1.
    mesh.indices.push_back(1 + (i + 1) % DISC_RIM);
  }
  return mesh;
}

}  // namespace

EffectAssets make_assets(render::Store<render::Mesh>& meshes, render::Store<Material>& materials) {
  EffectAssets a;
  // The index k is the surface kind that surface_kind returns (0 to 4), so the order of KINDS must
  // match it.
  for (std::size_t k = 0; k < SURFACE_KINDS; ++k) a.chip_materials[k] = add(materials, KINDS[k].chip);
  for (std::size_t k = 0; k < SURFACE_KINDS; ++k) a.scuff_materials[k] = add(materials, KINDS[k].scuff);
  for (std::size_t k = 0; k < SURFACE_KINDS; ++k) a.glow_materials[k] = add(materials, KINDS[k].glow);
  std::optional<render::Mesh> sphere = render::icosphere(1.0f, SPHERE_SUBDIVISIONS);
  // The icosphere comes back as an optional, so the check must come before the dereference below.
  if (!sphere) fatal::end("effect sphere mesh builds");
  a.sphere_mesh = meshes.add_strong(std::move(*sphere));
  a.disc_mesh = meshes.add_strong(disc());
  a.debris_material = add(materials, DEBRIS);
  a.puncture_material = add(materials, PUNCTURE);
  a.ember_material = add(materials, EMBER);
  a.tracer_material = add(materials, TRACER);
  a.flash_material = add(materials, FLASH);
  a.spark_material = add(materials, SPARK);
  a.dust_material = add(materials, DUST);
  a.halo_material = add(materials, HALO);
  a.mist_material = add(materials, MIST);
  a.droplet_material = add(materials, DROPLET);
  a.pool_material = add(materials, POOL);
  a.rocket_body_mesh = meshes.add_strong(render::cylinder(ROCKET_RADIUS, ROCKET_LENGTH, ROCKET_SEGMENTS));
  a.rocket_nose_mesh = meshes.add_strong(render::cone(ROCKET_RADIUS, NOSE_HEIGHT, ROCKET_SEGMENTS));
  a.rocket_fin_mesh = meshes.add_strong(render::cuboid(FIN_SIZE));
  a.rocket_nozzle_mesh = meshes.add_strong(render::cylinder(NOZZLE_RADIUS, NOZZLE_LENGTH, ROCKET_SEGMENTS));
  a.rocket_ring_mesh = meshes.add_strong(render::cylinder(RING_RADIUS, RING_LENGTH, ROCKET_SEGMENTS));
  a.rocket_body_material = add(materials, ROCKET_BODY);
  a.rocket_trim_material = add(materials, ROCKET_TRIM);
  return a;
}

void build_assets(ecs::Commands& commands, render::Store<render::Mesh>& meshes, render::Store<Material>& materials,
                  ecs::Entity camera) {
  // The resource is queued while the stores are filled at once, so the handles inside it already
  // refer to stored assets when it arrives.
  commands.insert_resource(make_assets(meshes, materials));
  ui_layout::Style full;
  full.width = ui_layout::pct(100.0f);
  full.height = ui_layout::pct(100.0f);
  // The root fills the camera's whole view so that the HUD nodes spawned under it have a
  // full-screen parent to be laid out in.
  commands.spawn(ui_layout::Node{full}, ui_layout::TargetCamera{camera}, ui_layout::GlobalZ{OVERLAY_Z})
      .with_children([](ecs::ChildBuilder& root) { spawn_hud_nodes(root); });
}

}  // namespace effects
