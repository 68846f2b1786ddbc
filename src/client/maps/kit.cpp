/*
 * Turns a layout into the visible scene of a map: build makes one set of materials from the theme
 * and the map, then passes it with a shared SceneryCtx through ground, boxes, ramps, grid, set
 * pieces, scenery and wear marks. Those steps queue boxes and spawn meshes in that context, and
 * spawn_surfaces runs once they are done. The context's casts_shadows flag carries over from step
 * to step, so a step that switches it off has to leave it as the next one expects. Picture
 * decoding runs on workers meanwhile, and its futures live until build returns.
 */
#include "client/maps/kit.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <future>
#include <vector>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "client/level_surfaces/faces.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/concept.h"
#include "client/maps/grime.h"
#include "client/maps/kit_textures.h"
#include "client/maps/models.h"
#include "client/maps/paints.h"
#include "client/maps/scene.h"
#include "client/maps/scenery.h"
#include "client/maps/shuttle.h"
#include "client/maps/sky.h"
#include "client/maps/surfaces.h"
#include "client/maps/weathering.h"
#include "client/midnight/sky.h"

namespace maps::kit {
namespace {

using level_surfaces::MaterialHandle;
using level_surfaces::Pattern;

// Accent and line colours of maps 1..12 (sRGB).
constexpr std::array<Palette, 12> kPalettes = {{
    {{0.69f, 0.28f, 0.10f}, {0.94f, 0.65f, 0.18f}},  // switchyard
    {{0.37f, 0.54f, 0.53f}, {0.85f, 0.66f, 0.28f}},  // sunken_observatory
    {{0.74f, 0.33f, 0.14f}, {0.95f, 0.79f, 0.46f}},  // breakwater
    {{0.72f, 0.42f, 0.16f}, {0.90f, 0.72f, 0.28f}},  // night_shuttle
    {{0.45f, 0.48f, 0.52f}, {0.78f, 0.70f, 0.48f}},  // cable_span
    {{0.35f, 0.55f, 0.72f}, {0.62f, 0.78f, 0.90f}},  // clerestory
    {{0.30f, 0.42f, 0.40f}, {0.70f, 0.74f, 0.62f}},  // the_lock
    {{0.55f, 0.36f, 0.22f}, {0.86f, 0.74f, 0.42f}},  // well_court
    {{0.85f, 0.78f, 0.55f}, {0.95f, 0.90f, 0.70f}},  // light_well
    {{0.48f, 0.32f, 0.24f}, {0.80f, 0.68f, 0.46f}},  // gallery
    {{0.90f, 0.56f, 0.16f}, {0.08f, 0.74f, 0.90f}},  // grand_courtyard
    {{0.74f, 0.49f, 0.21f}, {0.94f, 0.70f, 0.34f}},  // valley
}};

// A generated material of the kit: colour (sRGB), noise pair, roughness, metallic.
struct Recipe {
  glm::vec3 color;
  // Index into the pairs array of build_materials: 0 is Blocks, 1 Panels and 2 Grit, so that order
  // and these numbers have to change together.
  std::uint8_t pair;
  float roughness;
  float metallic;
};

// The generated materials of the kit. The five surfaces come from the map's surface set (maps::surfaces).
constexpr Recipe kWaterFallback{{0.08f, 0.25f, 0.31f}, 2, 0.22f, 0.42f};
constexpr Recipe kOil{{0.05f, 0.035f, 0.025f}, 1, 0.34f, 0.22f};
constexpr Recipe kRust{{0.30f, 0.11f, 0.04f}, 1, 0.91f, 0.06f};
constexpr Recipe kSalt{{0.84f, 0.82f, 0.74f}, 0, 0.86f, 0.03f};

constexpr float kGridSpacing = 8.0f;
constexpr float kCapHeight = 0.024f;

std::uint32_t hash_step(std::uint32_t h) {
  h ^= h >> 13;
  h *= 0x4bf19f61u;
  return (h & 0xffffu) ^ (h >> 16);
}

// Maps 0..65535, the range of hash_step, to a multiple of 1/16 below 1. The fmod sends the top
// value, where the quotient is exactly 1, back to 0. For 32768 the quotient is about 0.50001,
// times 16 gives 8.0001, and the floor yields 8/16 = 0.5.
float sixteenth(std::uint32_t h) {
  const float f = std::fmod(static_cast<float>(h) / 65535.0f, 1.0f);
  return std::floor(f * 16.0f) / 16.0f;
}

// Float to int32 towards zero, saturating, not-a-number to 0.
std::int32_t to_int(float v) {
  // The checks come before the cast because converting a not-a-number or out-of-range float to an
  // integer is undefined in C++. The literal 2147483647.0f rounds to 2^31, so >= catches the first
  // value that does not fit.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

using scenery::SceneryCtx;
using scenery::block;

// The mesh has its top at y = 0 and its skirt down to -0.4; lowered by 0.2 it spans -0.6 to -0.2.
// The surface box is centred at -0.4 with height 0.4 and covers the same span. kSkirt repeats the
// constant in breakwater_ground, and the two must stay equal.
void spawn_breakwater_ground(SceneryCtx& scene, const layout::Layout& layout, const KitMaterials& kit) {
  const auto mesh = engine::add_scene_asset(scene.assets.meshes, level_surfaces::add_tangents(breakwater_ground(layout.half_extents)));
  constexpr float kLift = -0.2f, kSkirt = 0.4f;  // the mesh's top and the depth of its skirt
  scenery::spawn_mesh(scene, mesh, kit.ground, math::Transform{glm::vec3(0.0f, kLift, 0.0f), scenery::identity, glm::vec3(1.0f)});
  const glm::vec2 h = layout.half_extents;
  scenery::surface_box(scene, {0.0f, kLift - kSkirt * 0.5f, 0.0f}, {2 * h.x, kSkirt, 2 * h.y});
}

// A floor slab: batched for drawing, standing for the shots.
void floor_box(SceneryCtx& scene, glm::vec3 centre, glm::vec3 size, level_surfaces::MaterialHandle material) {
  block(scene, centre, size, material);
  scenery::surface_box(scene, centre, size);
}

// The ground slabs lie under everything and cast no shadow anyone sees; out of the shadow maps they
// save each cascade a fill of its whole area.
void ground_and_floor(SceneryCtx& scene, const layout::Layout& layout, const KitMaterials& kit) {
  const glm::vec2 h = layout.half_extents;
  const bool casts = scene.casts_shadows;
  scene.casts_shadows = false;
  // The default case lays two slabs: a 700 m one from -0.65 to -0.35 and the field from -0.4 to 0.
  // They overlap in depth but their tops are 0.35 apart, so they do not flicker. Clerestory has
  // only a slab far below, with its top at -7.8, which is why floor_grid skips that map.
  switch (layout.map) {
    case MapId::Clerestory:
      floor_box(scene, {0, -8, 0}, {700, 0.4f, 700}, kit.dark);
      break;
    case MapId::Breakwater:
      spawn_breakwater_ground(scene, layout, kit);
      break;
    case MapId::CableSpan:
      floor_box(scene, {0, -0.2f, 0}, {2 * h.x, 0.4f, 2 * h.y}, kit.ground);
      break;
    default:
      floor_box(scene, {0, -0.5f, 0}, {700, 0.3f, 700}, kit.ground);
      floor_box(scene, {0, -0.2f, 0}, {2 * h.x, 0.4f, 2 * h.y}, kit.ground);
      break;
  }
  scene.casts_shadows = casts;
}

// Draws each piece as a box and records the same box as a surface; a shuttle car goes to its own
// builder instead. Caps and shield lamps are chosen by piece name and are drawn only. The cap
// names match as substrings, so a spawn blast shield gets a cap as well as its lamp.
void layout_boxes(SceneryCtx& scene, const layout::Layout& layout, const KitMaterials& kit, bool classic) {
  for (const layout::LayoutPiece& piece : layout.pieces) {
    const glm::vec3 c = piece.centre, s = piece.size;
    if (piece.name == "shuttle car") {
      shuttle::build_carriage(scene.commands, scene.assets, c, s, kit.steel);
      continue;
    }
    block(scene, c, s, piece_material(kit, piece));
    scenery::surface_box(scene, c, s);
    const std::string_view name = piece.name;
    if (name.find("shield") != std::string_view::npos || name.find("parapet") != std::string_view::npos ||
        name.find("crenel") != std::string_view::npos) {
      block(scene, {c.x, c.y + s.y * 0.5f + kCapHeight * 0.5f, c.z}, {s.x, kCapHeight, s.z}, kit.line);
    }
    if (name == "spawn blast shield") {
      const float d = c.z < 0.0f ? 1.0f : -1.0f;  // the side that looks towards the middle
      block(scene, {c.x, c.y + 0.25f, c.z + d * (s.z * 0.5f + 0.02f)}, {0.7f * s.x, 0.22f, 0.03f}, kit.lamp);
      scenery::point_light(scene, {c.x, c.y + s.y * 0.5f + 1.8f, c.z - 2.0f * d}, {lamp_light_color(classic)});
    }
  }
}

void ramps(SceneryCtx& scene, const layout::Layout& layout, const KitMaterials& kit) {
  for (const world::Ramp& r : layout.ramps) {
    scenery::spawn_mesh(scene, engine::add_scene_asset(scene.assets.meshes, level_surfaces::add_tangents(ramp_mesh(r))), kit.deck, math::Transform{});
    // Length along the slope and its angle about z: a ramp that rises 3 over a run of 4 gets
    // strips 5 m long, tilted by about 36.9 degrees.
    const float length = std::hypot(r.x1 - r.x0, r.y1 - r.y0);
    const glm::quat tilt = glm::angleAxis(std::atan2(r.y1 - r.y0, r.x1 - r.x0), glm::vec3(0, 0, 1));
    for (const float z : {r.z0 + 0.12f, r.z1 - 0.12f}) {
      block(scene, {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f + 0.012f, z}, {length, 0.014f, 0.08f}, tilt, kit.line);
    }
  }
}

void floor_grid(SceneryCtx& scene, const layout::Layout& layout, const KitMaterials& kit) {
  if (layout.map == MapId::Clerestory) return;
  scene.casts_shadows = false;
  const glm::vec2 h = layout.half_extents;
  const std::int32_t ix = to_int(h.x), iz = to_int(h.y);
  if (ix >= 2) {
    // Lines are 8 m apart, counted from 2 m inside the low edge: a half extent of 34 gives nine
    // lines from -32 to 32, while 32 gives lines from -30 to 26. The 64-bit counter cannot
    // overflow even when to_int has saturated.
    for (std::int64_t x = 2 - static_cast<std::int64_t>(ix); x <= static_cast<std::int64_t>(ix) - 2; x += 8)
      block(scene, {static_cast<float>(x), 0.006f, 0}, {0.025f, 0.006f, 2 * h.y - 3}, kit.deck);
  }
  if (iz >= 2) {
    for (std::int64_t z = 2 - static_cast<std::int64_t>(iz); z <= static_cast<std::int64_t>(iz) - 2; z += 8)
      block(scene, {0, 0.006f, static_cast<float>(z)}, {2 * h.x - 3, 0.006f, 0.025f}, kit.deck);
  }
  scene.casts_shadows = true;
}

// Starts, each on a worker, the decoding and generating of every picture this build will use that is
// made once a run (or kept from the last build), so they overlap each other and the geometry; the build
// waits for a picture where it first needs it. The futures join when dropped.
std::vector<std::future<void>> prefetch_pictures(const layout::Layout& layout, bool classic) {
  const MapId map = layout.map;
  std::vector<std::future<void>> jobs;
  // The launch policy is explicit because the default may defer a job until its future is waited
  // on, which would lose the overlap. A future from std::async waits in its destructor, so it has
  // to be kept in the vector; dropped at once, it would make the jobs run one after another.
  const auto run = [&jobs](auto job) { jobs.push_back(std::async(std::launch::async, std::move(job))); };
  jobs.push_back(grime::prefetch_atlas());
  run(level_surfaces::make_noise_fields);
  // The jobs capture the map by value, and later the sky band too, because they can still be
  // running when this function's locals are gone.
  run([map] { surfaces::decode_set(map); });
  run([] { surfaces::water_image(); });
  run([map] { surfaces::concepts::set_for(map); });
  if (has_model(map)) run([] { kit_textures(); });
  if (!classic) {
    run(midnight::decode_backdrop_pictures);
  } else if (const std::optional<sky::Band> band = sky::band_of(map)) {
    run([b = *band] { sky::decoded_band(b); });
  }
  const bool carriage = std::any_of(layout.pieces.begin(), layout.pieces.end(),
                                    [](const layout::LayoutPiece& piece) { return piece.name == "shuttle car"; });
  if (carriage) run(shuttle::decode_pictures);
  return jobs;
}

MaterialHandle wear_paint(const KitMaterials& kit, WearPaint paint) {
  switch (paint) {
    case WearPaint::Oil: return kit.oil;
    case WearPaint::Rust: return kit.rust;
    case WearPaint::Salt: return kit.salt;
    case WearPaint::Dark: return kit.dark;
  }
  return kit.dark;
}

// The wear marks of the layout's named boxes (maps::kit::wear_marks), as thin boxes in the kit paints.
void weathering(SceneryCtx& scene, const KitMaterials& kit, const layout::Layout& layout) {
  for (const WearBox& box : wear_boxes(wear_marks(layout))) block(scene, box.centre, box.size, box.rotation, wear_paint(kit, box.paint));
}

}  // namespace

// The table starts at map 1, so map 3 reads entry 2. Testing i >= 1 first keeps i - 1 from
// wrapping around for 0; a number outside 1..12 gets the first map's colours.
Palette palette(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  return i >= 1 && i <= kPalettes.size() ? kPalettes[i - 1] : kPalettes[0];
}

// The classic theme has one warm colour for every map. The other theme is cyan except in Gallery,
// whose set pieces use warm lights in both themes.
glm::vec3 lamp_color(bool classic, MapId map) {
  if (classic) return {1.0f, 0.68f, 0.25f};
  return map == MapId::Gallery ? glm::vec3(1.0f, 0.74f, 0.32f) : glm::vec3(0.25f, 0.85f, 1.0f);
}

glm::vec3 lamp_light_color(bool classic) { return classic ? glm::vec3(1.0f, 0.72f, 0.38f) : glm::vec3(0.36f, 0.74f, 1.0f); }

// Hashes the exact float bits, so equal positions give equal offsets on every run, while 0.0 and
// -0.0 count as different. The sum in h1 cannot tell x from y and the xor in h2 cannot tell x from
// z, so the two hashes cover for each other. The origin yields (0, 0).
glm::vec2 texture_offset(glm::vec3 p) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(p.x), y = std::bit_cast<std::uint32_t>(p.y), z = std::bit_cast<std::uint32_t>(p.z);
  const std::uint32_t h1 = hash_step((x + y) * 0x27d4eb2fu + z * 0x7bbce2c1u);
  const std::uint32_t h2 = hash_step((x ^ z) * 0x165667b1u + y * 0x27d4eb2fu);
  return {sixteenth(h2), sixteenth(h1)};
}

MaterialHandle piece_material(const KitMaterials& kit, const layout::LayoutPiece& piece) {
  if (piece.name == "radial stone fin") return kit.masonry;
  switch (piece.paint) {
    case layout::STEEL: return kit.steel;
    case layout::ACCENT: return kit.accent;
    case layout::DARK: return kit.dark;
    case layout::DECK: return kit.deck;
    default: return kit.masonry;
  }
}

render::Mesh breakwater_ground(glm::vec2 half_extents) {
  constexpr float kCell = 4.0f;
  constexpr float kSkirt = 0.4f;
  const float hx = half_extents.x, hz = half_extents.y;
  const float ex = 2.0f * hx, ez = 2.0f * hz;
  // At least one cell per axis, since a count of 0 would divide by zero below. Rounding up keeps
  // cells at 4 m or less: a half extent of 45 gives 90 m, hence 23 cells of about 3.91 m.
  const auto nx = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(ex / kCell)));
  const auto nz = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(ez / kCell)));
  render::Mesh mesh;
  for (std::uint32_t j = 0; j <= nz; ++j) {
    for (std::uint32_t i = 0; i <= nx; ++i) {
      const float x = -hx + ex * static_cast<float>(i) / static_cast<float>(nx);
      const float z = -hz + ez * static_cast<float>(j) / static_cast<float>(nz);
      mesh.positions.emplace_back(x, 0.0f, z);
      mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
      mesh.uv0.emplace_back(0.5f * (z + hz), 0.5f * (x + hx));
      // The three amplitudes add up to 1, so wave stays within -1..1 and the grey between 0.955 -
      // 0.045 = 0.91 and 1.0. The clamp only takes off rounding.
      const float wave = 0.35f * std::sin(0.19f * z) + 0.5f * std::sin(0.23f * x) + 0.15f * std::sin(0.11f * x + 0.13f * z);
      const float c = std::clamp(0.955f + 0.045f * wave, 0.91f, 1.0f);
      mesh.colors.emplace_back(c, c, c, 1.0f);
    }
  }
  const std::uint32_t stride = nx + 1;
  for (std::uint32_t j = 0; j < nz; ++j) {
    for (std::uint32_t k = 0; k < nx; ++k) {
      const std::uint32_t i = j * stride + k;
      mesh.indices.insert(mesh.indices.end(), {i, i + stride + 1, i + 1, i, i + stride, i + stride + 1});
    }
  }
  level_surfaces::push_quad(mesh, 0.0f, {-hx, -kSkirt, -hz}, {-hx, -kSkirt, hz}, {-hx, 0, hz}, {-hx, 0, -hz});
  level_surfaces::push_quad(mesh, 0.0f, {hx, -kSkirt, hz}, {hx, -kSkirt, -hz}, {hx, 0, -hz}, {hx, 0, hz});
  level_surfaces::push_quad(mesh, 0.0f, {hx, -kSkirt, -hz}, {-hx, -kSkirt, -hz}, {-hx, 0, -hz}, {hx, 0, -hz});
  level_surfaces::push_quad(mesh, 0.0f, {-hx, -kSkirt, hz}, {hx, -kSkirt, hz}, {hx, 0, hz}, {-hx, 0, hz});
  return mesh;
}

render::Mesh ramp_mesh(const world::Ramp& r) {
  const bool deck = r.kind == world::RAMP_DECK;
  // Each end is decided on its own. A deck 0.4 thick rising from 0 to 3 gets b0 = 0, as its
  // underside would fall below the ground, and b1 = 2.6. A ramp of another kind goes down to 0 at
  // both ends.
  const float b0 = deck && r.y0 - r.thickness > 0.0f ? r.y0 - r.thickness : 0.0f;
  const float b1 = deck && r.y1 - r.thickness > 0.0f ? r.y1 - r.thickness : 0.0f;
  const glm::vec3 t00(r.x0, r.y0, r.z0), t10(r.x1, r.y1, r.z0), t11(r.x1, r.y1, r.z1), t01(r.x0, r.y0, r.z1);
  const glm::vec3 d00(r.x0, b0, r.z0), d10(r.x1, b1, r.z0), d11(r.x1, b1, r.z1), d01(r.x0, b0, r.z1);
  render::Mesh mesh;
  auto face = [&mesh](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const glm::vec3 cross = glm::cross(b - a, c - a);
    // A face that the ground flattened keeps its triangles with a zero normal (it shades black, never NaN).
    const glm::vec3 n = glm::dot(cross, cross) < 1e-5f ? glm::vec3(0.0f) : glm::normalize(cross);
    for (const glm::vec3& p : {a, b, c, a, c, d}) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
      mesh.positions.push_back(p);
      mesh.normals.push_back(n);
      mesh.uv0.push_back(level_surfaces::planar_uv(p, n));
    }
  };
  // These corner orders make the computed normals point outwards provided x1 > x0 and z1 > z0;
  // swapping either pair would turn the faces inside out.
  face(t01, t11, t10, t00);  // top
  face(d00, d10, d11, d01);  // bottom
  face(d01, d11, t11, t01);  // +z
  face(d10, d00, t00, t10);  // -z
  face(d11, d10, t10, t11);  // +x
  face(d00, d01, t01, t00);  // -x
  return mesh;
}

KitMaterials build_materials(engine::Assets& assets, bool classic, MapId map) {
  const std::array<level_surfaces::TexturePair, 3> pairs = {
      level_surfaces::noise_field(assets.images, Pattern::Blocks),
      level_surfaces::noise_field(assets.images, Pattern::Panels),
      level_surfaces::noise_field(assets.images, Pattern::Grit),
  };
  auto make = [&](const Recipe& r) {
    return level_surfaces::generated_material(assets.materials, pairs[r.pair], r.color, r.roughness, r.metallic);
  };
  const Palette colours = palette(map);
  KitMaterials kit;
  kit.accent = make({colours.accent, 1, 0.57f, 0.35f});
  // Layout maps are 1..12, which all have a surface set.
  const std::optional<surfaces::SurfaceMaterials> set = surfaces::surface_materials(assets.images, assets.materials, map, !classic);
  if (!set) fatal::end("the map kit needs a layout map with a surface set");
  kit.ground = kit.ground_base = set->floor;
  kit.masonry = set->wall;
  kit.deck = set->deck;
  kit.steel = set->steel;
  kit.dark = set->extra;
  if (map == MapId::Gallery && !classic) {
    if (const render::StandardMaterial* ground = assets.materials.get(kit.ground_base)) {
      // A copy is changed and added as a new material, because ground_base must keep the floor's
      // own finish: build puts that one on top of masonry. In the other cases ground and
      // ground_base are the same handle.
      render::StandardMaterial glossy = *ground;
      glossy.perceptual_roughness = 0.42f;
      glossy.reflectance = 0.42f;
      kit.ground = engine::add_scene_asset(assets.materials, glossy);
    }
  }
  kit.water = surfaces::water_material(assets.images, assets.materials, map, !classic).value_or(MaterialHandle{});
  if (!assets.materials.get(kit.water)) kit.water = make(kWaterFallback);
  kit.line = make({colours.line, 2, 0.63f, 0.15f});
  kit.oil = make(kOil);
  kit.rust = make(kRust);
  kit.salt = make(kSalt);
  const glm::vec3 lamp = lamp_color(classic, map);
  render::StandardMaterial lit;
  lit.base_color = render::srgb(lamp.r, lamp.g, lamp.b);
  lit.emissive = render::Color{3.0f * lamp.r, 3.0f * lamp.g, 3.0f * lamp.b, 1.0f};
  kit.lamp = engine::add_scene_asset(assets.materials, lit);
  return kit;
}

void build(ecs::Commands& commands, engine::Assets& assets, bool classic, const layout::Layout& layout) {
  // Declared first, so it is destroyed last and the workers are joined when build returns. The
  // result has to be held in a variable: discarded, it would wait for the decoding right here.
  const std::vector<std::future<void>> pictures = prefetch_pictures(layout, classic);
  const KitMaterials kit = build_materials(assets, classic, layout.map);
  if (has_model(layout.map)) {
    commands.insert_resource(paints(assets, kit, grime::paint(assets.materials, assets.images), classic, layout.map));
    const math::Transform at{};
    commands.spawn(MapKit{layout.map}, at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Inherited, MapScene{},
                   scenery::SceneryDetail{});
  }
  SceneryCtx scene{commands, assets};
  commands.insert_resource(surfaces::WaterFlow{kit.water});
  // Taking ground_base and not ground keeps Gallery's glossy finish on the floor alone.
  scene.batches.top_materials.emplace(kit.masonry, kit.ground_base);  // masonry shows the ground on top
  ground_and_floor(scene, layout, kit);
  layout_boxes(scene, layout, kit, classic);
  ramps(scene, layout, kit);
  floor_grid(scene, layout, kit);
  set_pieces(scene, kit, layout, classic);
  scenery::extra_structures(scene, kit, layout);
  scene.casts_shadows = false;
  scenery::build(scene, kit, layout.map, classic);
  scene.casts_shadows = true;  // wear marks cast their (thin) shadows like the boxes they mark
  weathering(scene, kit, layout);
  // Comes after the last step that adds to the scene. The grime and the sky take only commands and
  // assets, so they can follow it.
  scenery::spawn_surfaces(scene);
  grime::decals(commands, assets, layout);
  sky::sky_band(commands, assets, layout.map, classic);
}

}  // namespace maps::kit
