/*
 * Expands a table of tufts into grass blades, collects them per 16 m cell and turns each cell into
 * a mesh that thins with distance. The table is decoded to tufts, grown into a map of cells, and
 * each cell's lists are moved into a mesh gathered for spawning; the material is only added when
 * that gathered grass is spawned. Blade shape and colour come from the tuft's table index and the
 * blade's number, with no random state, so the same table gives the same grass. The order in which
 * blades are appended matters, because the thinning levels are worked out from triangle numbers
 * alone.
 */
#include "client/maps/forest_grass.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "base/math/transform.h"
#include "client/maps/forest_gather.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_placement.h"
#include "game/world/convert.h"
#include "game/world/world_entity.h"

namespace maps::forest_grass {
namespace {

constexpr float GOLDEN_ANGLE = 2.39996f;
// Root distances run from 0.15 to 0.15 + 16 * 0.027 = 0.582 m. The stride 7 shares no factor with
// 17, so the twelve blades of a tuft get twelve different distances.
constexpr float ROOT_RADIUS = 0.15f, ROOT_STEP = 0.027f;
constexpr std::uint32_t ROOT_CYCLE = 17, ROOT_BLADE_STRIDE = 7;
constexpr float HEIGHT_BASE = 0.15f, HEIGHT_STEP = 0.014f;
constexpr std::uint32_t HEIGHT_CYCLE = 19, HEIGHT_TUFT_STRIDE = 3, HEIGHT_BLADE_STRIDE = 11;
constexpr float ROOT_SINK = 0.005f, HALF_WIDTH = 0.013f;
constexpr float MID_LEAN = 0.095f, MID_HEIGHT = 0.58f, MID_WIDTH = 0.62f, TIP_LEAN = 0.38f;
constexpr float NORMAL_LEAN = 0.45f, NORMAL_UP = 0.8f;
constexpr std::uint32_t PALE_CYCLE = 5;
constexpr glm::vec3 PALE{0.24f, 0.22f, 0.085f};
constexpr float GREEN_RED = 0.105f, GREEN_GREEN = 0.22f, GREEN_STEP = 0.02f, GREEN_BLUE = 0.045f;
constexpr std::uint32_t GREEN_CYCLE = 3;
constexpr float ROOT_SHADE = 0.42f, MID_SHADE = 0.8f, TIP_SHADE = 1.08f;
// The first cell's centre is the map's edge plus half a cell: -200 + 8 = -192. These two and CELL
// have to change together.
constexpr float CELL_ORIGIN = 200.0f, CELL_CENTRE0 = -192.0f;
constexpr float GRASS_ROUGHNESS = 0.95f, GRASS_TRANSMISSION = 0.3f;

void add_blade(GrassCell& cell, glm::vec3 centre, const Tuft& t, std::uint32_t p, std::uint32_t i) {
  const float a = static_cast<float>(i) * GOLDEN_ANGLE + t.yaw;
  // For p = 2, i = 3: (2 + 21) % 17 = 6, so the root stands 0.15 + 6 * 0.027 = 0.312 m from the
  // tuft's point.
  const float r = ROOT_RADIUS + ROOT_STEP * static_cast<float>((p + ROOT_BLADE_STRIDE * i) % ROOT_CYCLE);
  const float ca = std::cos(a), sa = std::sin(a);
  const float bx = t.x + r * ca, bz = t.z + r * sa;
  // The ground is sampled at the blade's own root, not the tuft's, so blades on a slope each meet
  // the terrain.
  const float b = forest_life::ground_height(bx, bz) - ROOT_SINK;
  const float lx = bx - centre.x, lz = bz - centre.z;
  const float h = (HEIGHT_BASE + HEIGHT_STEP * static_cast<float>((HEIGHT_TUFT_STRIDE * p + HEIGHT_BLADE_STRIDE * i) % HEIGHT_CYCLE)) * t.scale;
  // The blade's width runs along the radius from the tuft, and its lean (nx, nz) at right angles
  // to that, so a tuft's blades bend round it in a swirl.
  const float wx = ca * HALF_WIDTH, wz = sa * HALF_WIDTH;
  const float nx = -sa, nz = ca;
  const float mx = lx + nx * MID_LEAN * h, mz = lz + nz * MID_LEAN * h, my = b + MID_HEIGHT * h;
  // Taken before the vertices are appended: the blade's indices count from the cell's vertices so
  // far.
  const auto k = static_cast<std::uint32_t>(cell.positions.size());
  cell.positions.insert(cell.positions.end(), {{lx - wx, b, lz - wz},
                                               {lx + wx, b, lz + wz},
                                               {mx - MID_WIDTH * wx, my, mz - MID_WIDTH * wz},
                                               {mx + MID_WIDTH * wx, my, mz + MID_WIDTH * wz},
                                               {lx + nx * TIP_LEAN * h, b + h, lz + nz * TIP_LEAN * h}});
  // One normal for all five vertices, tilted towards the lean but mostly up, so the blade is lit
  // more like the ground than like an upright card.
  const glm::vec3 normal = glm::normalize(glm::vec3(-NORMAL_LEAN * sa, NORMAL_UP, NORMAL_LEAN * ca));
  cell.normals.insert(cell.normals.end(), BLADE_VERTICES, normal);
  const glm::vec3 base = (p + i) % PALE_CYCLE == 0
                             ? PALE
                             : glm::vec3(GREEN_RED, GREEN_GREEN + GREEN_STEP * static_cast<float>(i % GREEN_CYCLE), GREEN_BLUE);
  const glm::vec4 root(base * ROOT_SHADE, 1.0f), mid(base * MID_SHADE, 1.0f), tip(base * TIP_SHADE, 1.0f);
  cell.colours.insert(cell.colours.end(), {root, root, mid, mid, tip});
  cell.indices.insert(cell.indices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2, k + 2, k + 3, k + 4});
}

GrassCells grow(std::span<const Tuft> tufts, std::optional<Reach> reach) {
  GrassCells cells;
  for (std::uint32_t p = 0; p < tufts.size(); ++p) {
    const Tuft& t = tufts[p];
    const CellKey key = cell_of(t.x, t.z);
    // The cell comes from the tuft's point, so a blade rooted over the border still lands here,
    // with coordinates beyond the cell's half width.
    GrassCell& cell = cells[key];
    const glm::vec3 centre = cell_centre(key);
    for (std::uint32_t i = 0; i < BLADES_PER_TUFT; ++i) {
      // Skipped blades leave p and i untouched, so a blade grown for one reach is identical to the
      // same blade in the full grass.
      if (!reach || blade_reach(i) == *reach) add_blade(cell, centre, t, p, i);
    }
  }
  return cells;
}

}  // namespace

std::vector<Tuft> decode_tufts(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % TUFT_BYTES != 0) fatal::end("embedded forest grass");
  std::vector<Tuft> tufts(bytes.size() / TUFT_BYTES);
  for (std::size_t i = 0; i < tufts.size(); ++i) {
    float v[5];
    // Copied rather than cast, as the bytes need not be aligned for floats.
    std::memcpy(v, bytes.data() + i * TUFT_BYTES, TUFT_BYTES);
    tufts[i] = {v[0], v[1], v[2], v[3], v[4]};
  }
  return tufts;
}

std::vector<Tuft> embedded_tufts() { return decode_tufts(assets::forest_grass()); }

CellKey cell_of(float x, float z) {
  // For x = 10: 210 / 16 = 13.125, so cell 13, whose centre is 16 * 13 - 192 = 16. The floor keeps
  // points below -200 out of cell 0.
  return {world::saturating_i32(std::floor((x + CELL_ORIGIN) / CELL)),
          world::saturating_i32(std::floor((z + CELL_ORIGIN) / CELL))};
}

glm::vec3 cell_centre(CellKey key) {
  return {CELL * static_cast<float>(key.first) + CELL_CENTRE0, 0.0f, CELL * static_cast<float>(key.second) + CELL_CENTRE0};
}

Reach blade_reach(std::uint32_t blade) {
  // Of twelve blades, six are near, three middle and three far.
  switch (blade % 4) {
    case 3: return Reach::Far;
    case 1: return Reach::Middle;
    default: return Reach::Near;
  }
}

std::vector<std::uint8_t> reach_levels(std::size_t triangles) {
  std::vector<std::uint8_t> levels(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    // Triangle 40 belongs to blade 40 / 3 = 13, the second blade of the second tuft (13 % 12 = 1),
    // so it is Middle. This holds only for cells with all twelve blades of each tuft; a cell grown
    // for a single reach would get wrong levels.
    levels[t] = static_cast<std::uint8_t>(blade_reach(static_cast<std::uint32_t>(t / 3 % BLADES_PER_TUFT)));
  }
  return levels;
}

render::StandardMaterial grass_material() {
  render::StandardMaterial m;
  m.base_color = render::kWhite;
  m.perceptual_roughness = GRASS_ROUGHNESS;
  m.metallic = 0.0f;
  m.reflectance = 0.5f;
  m.diffuse_transmission = GRASS_TRANSMISSION;
  m.double_sided = true;
  m.cull = render::Cull::None;
  return m;
}

render::Mesh cell_mesh(GrassCell&& cell) {
  render::Mesh mesh;
  mesh.positions = std::move(cell.positions);
  mesh.normals = std::move(cell.normals);
  mesh.colors = std::move(cell.colours);
  mesh.indices = std::move(cell.indices);
  mesh.render_only = true;
  return mesh;
}

render::Mesh thinned_cell_mesh(GrassCell&& cell) {
  render::Mesh mesh = cell_mesh(std::move(cell));
  // Counted from the mesh, since the cell's own index list has been moved away by now.
  mesh.triangle_levels = reach_levels(mesh.indices.size() / 3);
  mesh.lod_distances.assign(REACH_DISTANCES.begin(), REACH_DISTANCES.end());
  mesh.cluster_cell = LEVEL_CELL;
  return mesh;
}

forest_gather::Ahead gather_grass() {
  forest_gather::Ahead grass;
  for (auto& [key, cell] : grow_grass(embedded_tufts())) {
    const math::Transform at{cell_centre(key), {1, 0, 0, 0}, glm::vec3(1.0f)};
    engine::VisibilityRange range;
    range.fade_out_start = FADE_START;
    range.fade_out_end = FADE_END;
    range.use_box = true;
    // The 0 is an index into the material span that spawn_grass passes, which holds exactly one
    // entry.
    forest_gather::gather_ahead(grass, thinned_cell_mesh(std::move(cell)), 0, {at, range, false, false, std::nullopt});
  }
  return grass;
}

void spawn_grass(ecs::Commands& commands, engine::Assets& assets, const forest_gather::Ahead& grass) {
  const render::Handle<render::StandardMaterial> material = engine::add_scene_asset(assets.materials, grass_material());
  forest_gather::spawn_ahead(commands, assets, grass, std::span(&material, 1));
}

GrassCells grow_grass(std::span<const Tuft> tufts) { return grow(tufts, std::nullopt); }
GrassCells grow_grass(std::span<const Tuft> tufts, Reach reach) { return grow(tufts, reach); }

}  // namespace maps::forest_grass
