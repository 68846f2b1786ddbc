/*
 * Assembles the night city: floor, plaza, towers, props, skyline, sky, signs, hologram and
 * traffic. A City value carries the commands, the assets, the material and mesh handles and the
 * open batches from helper to helper, so a step depends on what earlier ones stored there.
 * Materials come first, geometry is then collected, and finish_batches and spawn_surfaces turn the
 * collected geometry into drawn meshes. Meanwhile worker threads prepare pictures and the
 * skyline's meshes.
 */
#include "client/midnight/build.h"

#include <cmath>
#include <future>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "base/fatal/fatal.h"
#include "client/geometry/mesh.h"
#include "client/level_surfaces/faces.h"
#include "client/level_surfaces/spawn.h"
#include "client/level_surfaces/textures.h"
#include "client/midnight/city.h"
#include "client/city_signs/city_signs.h"
#include "client/hologram/hologram.h"
#include "client/midnight/materials.h"
#include "client/midnight/panels.h"
#include "client/midnight/plaza.h"
#include "client/midnight/props.h"
#include "client/midnight/rings.h"
#include "client/midnight/shaft.h"
#include "client/midnight/sky.h"
#include "client/midnight/skyline.h"
#include "client/midnight/towers.h"
#include "client/midnight/traffic.h"
#include "engine/render/color.h"
#include "engine/render/mikktspace.h"
#include "game/world/world_entity.h"

namespace midnight {

namespace {

constexpr glm::vec3 kDarkMetal{0.042f, 0.065f, 0.105f};
constexpr glm::vec3 kSteel{0.14f, 0.2f, 0.29f};
constexpr glm::vec3 kBronze{0.35f, 0.23f, 0.11f};
constexpr glm::vec3 kGlass{0.012f, 0.055f, 0.12f};
constexpr float kGlassAlpha = 0.34f;

// A glow's colour and strength stay apart here and go to glow_material or fogless_glow_material as
// separate arguments.
struct Glow {
  glm::vec3 colour;
  float strength;
};
constexpr Glow kCyanGlow{{0.035f, 0.57f, 1.0f}, 3.2f};
constexpr Glow kFaintBlueGlow{{0.015f, 0.18f, 0.29f}, 1.0f};
constexpr Glow kMarkingGlow{{0.04f, 0.4f, 0.62f}, 2.54f};
constexpr Glow kAmberGlow{{1.0f, 0.36f, 0.07f}, 2.2f};
constexpr Glow kLensGlow{{0.78f, 0.88f, 1.0f}, 6.0f};
constexpr Glow kHologramBright{{0.065f, 0.74f, 1.0f}, 5.25f};
constexpr Glow kHologramFaint{{0.03f, 0.4f, 0.72f}, 2.35f};
constexpr Glow kCarBeam{{1.0f, 0.4f, 0.07f}, 5.8f};
constexpr Glow kCarLamp{{1.0f, 0.78f, 0.38f}, 7.6f};
constexpr Glow kCarFarBeam{{0.72f, 0.24f, 0.05f}, 3.0f};

// Half extents: the slab measures 64 x 0.2 x 40. The UV scale below has the same proportion, 64 :
// 40 = 16 : 10, so a change to one side of the floor needs the matching change there.
constexpr glm::vec3 kFloorHalf{32.0f, 0.1f, 20.0f};
constexpr glm::vec2 kFloorUvScale{16.0f, 10.0f};
constexpr std::uint32_t kDomeSubdivisions = 5;
constexpr glm::vec2 kDomeUvScale{9.424778f, 2.67035f};
constexpr float kBaseRingTube = 0.055f;
constexpr float kBaseRingRadius = 2.965f;
constexpr glm::vec2 kBaseRingUvScale{9.314823f, 0.172787f};
// Needs at least as many heights as city.meshes.latitude_rings has entries, because
// make_tower_meshes indexes this array by that size.
constexpr float kLatitudeHeights[] = {5.72f, 6.22f, 6.72f};
constexpr float kLatitudeTube = 0.022f;
constexpr float kConeNear = 0.08f;
constexpr float kConeFar = 1.731731f;  // the cone's length times tan of the spot lamps' outer angle
// kConeFar is derived from this length (1.731731 / 7.076472 is about 0.2447), so the two must
// change together.
constexpr float kConeLength = 7.076472f;
constexpr glm::vec3 kPlazaLamps[] = {{0, 5, 0}, {-15, 3.5f, 0}, {15, 3.5f, 0}};
constexpr float kMoonHeight = 77.0f;

void scale_uvs(render::Mesh& mesh, glm::vec2 scale) {
  for (glm::vec2& uv : mesh.uv0) uv *= scale;
}

// Fills city.materials and must run before anything that reads a handle from it, the floor
// included. The plain and the generated versions of a metal share a colour and the same two
// surface numbers.
void make_materials(City& city) {
  Materials& store = city.assets.materials;
  CityMaterials& m = city.materials;
  m.dark_metal = lit_material(store, kDarkMetal, 0.62f, 0.31f);
  m.steel = lit_material(store, kSteel, 0.72f, 0.25f);
  const level_surfaces::TexturePair noise = level_surfaces::noise_field(city.assets.images, level_surfaces::Pattern::Panels);
  // generated_material takes the last two numbers in the opposite order to lit_material: dark
  // metal is 0.62, 0.31 above and 0.31, 0.62 here.
  m.textured_dark_metal = level_surfaces::generated_material(store, noise, kDarkMetal, 0.31f, 0.62f);
  m.textured_steel = level_surfaces::generated_material(store, noise, kSteel, 0.25f, 0.72f);
  m.textured_bronze = level_surfaces::generated_material(store, noise, kBronze, 0.28f, 0.78f);
  const panels::PanelMaterials panel = panels::load(store, city.assets.images);
  m.block_panel = panel.block;
  m.floor_panel = panel.floor;
  m.third_panel = panel.third;
  // Pairs the block panel with the third panel as its top material, entered before any geometry is
  // collected in city.blocks.
  city.blocks.top_materials[m.block_panel] = m.third_panel;
  m.cyan_glow = glow_material(store, kCyanGlow.colour, kCyanGlow.strength);
  m.faint_blue_glow = glow_material(store, kFaintBlueGlow.colour, kFaintBlueGlow.strength);
  m.marking_glow = glow_material(store, kMarkingGlow.colour, kMarkingGlow.strength);
  m.amber_glow = glow_material(store, kAmberGlow.colour, kAmberGlow.strength);
  render::StandardMaterial glass;
  glass.base_color = render::srgb(kGlass.r, kGlass.g, kGlass.b, kGlassAlpha);
  glass.alpha_mode = render::AlphaMode::Blend;
  // The glass shows its own blended colour without lighting, and with culling off it is drawn from
  // both sides.
  glass.unlit = true;
  glass.double_sided = true;
  glass.cull = render::Cull::None;
  m.glass = engine::add_scene_asset(store, glass);
}

void spawn_floor(City& city) {
  render::Mesh floor = render::cuboid(2.0f * kFloorHalf);
  scale_uvs(floor, kFloorUvScale);
  std::string why;
  if (!render::mikktspace_tangents(floor, &why)) fatal::end("floor UVs support tangent generation", why);
  // The slab is lowered by its half thickness, 0.1, so that its upper face lies at y = 0.
  spawn_mesh(city, engine::add_scene_asset(city.assets.meshes, std::move(floor)), city.materials.floor_panel,
             math::Transform{{0.0f, -kFloorHalf.y, 0.0f}, kIdentity, glm::vec3(1.0f)});
}

void make_tower_meshes(City& city) {
  render::Store<render::Mesh>& store = city.assets.meshes;
  render::Mesh dome = *render::icosphere(1.0f, kDomeSubdivisions);
  scale_uvs(dome, kDomeUvScale);
  city.meshes.dome = engine::add_scene_asset(store, level_surfaces::add_tangents(std::move(dome)));
  render::Mesh ring = dome_ring(kBaseRingTube, kBaseRingRadius);
  scale_uvs(ring, kBaseRingUvScale);
  ring = level_surfaces::add_tangents(std::move(ring));
  // The copy is taken while the ring has no extra levels, because the glowing ring and the plain
  // one get different ones. Copying after either call would carry the wrong levels along.
  render::Mesh glowing = ring;
  add_outer_half_level(glowing, kBaseRingTube, kBaseRingRadius);
  city.meshes.glowing_base_ring = engine::add_scene_asset(store, std::move(glowing));
  add_outside_block_levels(ring, kBaseRingTube, kBaseRingRadius, 0.5f * kTowerBlock.x);
  city.meshes.base_ring = engine::add_scene_asset(store, std::move(ring));
  for (std::size_t i = 0; i < city.meshes.latitude_rings.size(); ++i) {
    const float h = kLatitudeHeights[i];
    // d is the ring's height above the dome's centre as a fraction of the dome's vertical radius,
    // and sqrt(1 - d * d) is the share of the horizontal radius left at that height. For d = 0.6
    // the ring's radius is 0.8 * kDomeScale.x + 0.025, the last term holding it just outside the
    // surface. A height beyond the dome would put d past 1 and make the root NaN.
    const float d = (h - kDomeHeight) / kDomeScale.y;
    const float radius = kDomeScale.x * std::sqrt(1.0f - d * d) + 0.025f;
    render::Mesh latitude = dome_ring(kLatitudeTube, radius);
    add_ring_levels(latitude, kLatitudeTube, radius);
    city.meshes.latitude_rings[i] = {h, engine::add_scene_asset(store, std::move(latitude))};
  }
  city.meshes.shaft_cone = engine::add_scene_asset(store, shaft::cone_mesh(kConeNear, kConeFar, kConeLength));
}

// Moves the batches out of the city, so it runs once, after the last push into them. The glowing
// batches take the shadowless form, and the three metal ones are lit and cast shadows.
void finish_batches(City& city) {
  CityBatches& b = city.batches;
  CityMaterials& m = city.materials;
  engine::Assets& assets = city.assets;
  finish_shadowless_batch(std::move(b.cyan_trim), city.commands, assets, m.cyan_glow);
  finish_shadowless_batch(std::move(b.markings), city.commands, assets, m.marking_glow);
  finish_shadowless_batch(std::move(b.faint_grid), city.commands, assets, m.faint_blue_glow);
  finish_shadowless_batch(std::move(b.amber), city.commands, assets, m.amber_glow);
  const MaterialHandle lens = glow_material(city.assets.materials, kLensGlow.colour, kLensGlow.strength);
  finish_shadowless_batch(std::move(b.lenses), city.commands, assets, lens);
  finish_batch(std::move(b.frames), city.commands, assets, m.textured_steel);
  finish_batch(std::move(b.panels), city.commands, assets, m.textured_dark_metal);
  finish_batch(std::move(b.bronze), city.commands, assets, m.textured_bronze);
}

// The hologram over the plaza and the eight hover cars, each with its own glows.
void build_hologram_and_traffic(City& city) {
  Materials& store = city.assets.materials;
  hologram::spawn(city.commands, city.assets, glow_material(store, kHologramBright.colour, kHologramBright.strength),
                  glow_material(store, kHologramFaint.colour, kHologramFaint.strength));
  const CityMaterials& m = city.materials;
  // The first three handles are shared with the rest of the city. The beams and lamps start empty
  // and get fogless materials of their own before spawn_traffic reads them.
  CarMaterials car{m.dark_metal, m.cyan_glow, m.amber_glow, {}, {}, {}};
  car.beam = fogless_glow_material(store, kCarBeam.colour, kCarBeam.strength);
  car.lamp = fogless_glow_material(store, kCarLamp.colour, kCarLamp.strength);
  car.far_beam = fogless_glow_material(store, kCarFarBeam.colour, kCarFarBeam.strength);
  spawn_traffic(city.commands, city.assets, city.meshes.cuboid, car);
}

// `job` started on a worker; put off until asked for when no thread can start (a void job then never runs).
template <typename Job>
std::future<std::invoke_result_t<Job>> on_worker(Job job) {
  try {
    // std::async throws std::system_error when it cannot start a thread. The jobs passed in this
    // code are plain functions, held as pointers that a move leaves intact, so job can still be
    // used in the catch.
    return std::async(std::launch::async, std::move(job));
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(job));
  }
}

}  // namespace

void build(ecs::Commands& commands, engine::Assets& assets) {
  // First thing, on workers: the pictures made once a run (the build waits for one where it first needs
  // it) and the skyline's meshes with their clusters (which touch no store), so they overlap the panel
  // maps' decoding and the court's geometry. The futures join when dropped.
  std::vector<std::future<void>> pictures;
  for (void (*job)() : {level_surfaces::make_noise_fields, decode_backdrop_pictures, city_signs::decode_picture}) {
    pictures.push_back(on_worker(job));
  }
  // A deferred job runs on the calling thread inside get(), so the skyline is built even when no
  // worker could start.
  std::future<skyline::Meshes> skyline_meshes = on_worker(skyline::make_meshes);
  City city(commands, assets);
  // Both unit boxes are kept because they come from different mesh builders; the traffic is given
  // the second one.
  city.meshes.unit_cube = engine::add_scene_asset(assets.meshes, render::cube(1.0f));
  city.meshes.cuboid = engine::add_scene_asset(assets.meshes, geometry::cuboid_mesh(glm::vec3(1.0f)));
  make_materials(city);
  spawn_floor(city);

  const auto arch = engine::add_scene_asset(assets.meshes, geometry::round_profile_mesh(1.8f, 2.35f, 1.1f, -4.0f, 4.0f, 24));
  std::array<render::Handle<render::Mesh>, 2> ramps;
  // ramps has two slots, so kRamps may hold no more than two lines unless the array grows with it.
  for (std::size_t r = 0; r < kRamps.size(); ++r) {
    const RampLine& l = kRamps[r];
    ramps[r] = engine::add_scene_asset(assets.meshes, geometry::scenery_mesh(l.x0, l.x1, -kRampHalfWidth, kRampHalfWidth, l.y0, l.y1));
  }
  build_plaza(city, arch, ramps);

  // The dome, ring and cone handles are stored in city.meshes before the tower loop begins.
  make_tower_meshes(city);
  for (const glm::vec2 centre : kTowerCentres) build_tower(city, centre);
  build_door_field(city);
  build_cupolas_and_cover(city);
  for (const glm::vec3 at : kPlazaLamps) spawn_lamp(city, LampKind::Plaza, at);

  CityBatches& b = city.batches;
  // These arguments are bound by position and are all batches, so exchanging two would compile and
  // put props in the wrong material. The props join batches that are still open, which is why
  // finish_batches follows.
  spawn_props(b.panels, b.frames, b.bronze, b.cyan_trim, b.amber, b.faint_grid);
  finish_batches(city);

  // get() waits for the worker if it is still busy, and it may be called just once on this future.
  skyline::build(commands, assets, skyline_meshes.get());
  sky::night_sky(commands, assets, 0.0f);
  lunar_surface(commands, assets, 0.0f, kMoonHeight);
  city_signs::build(commands, assets);
  build_hologram_and_traffic(city);
  // Comes last so that city.blocks already holds the blocks collected by the steps above; one
  // added later would not be part of the surfaces spawned here.
  level_surfaces::spawn_surfaces(city.blocks, commands, assets);
}

}  // namespace midnight
