/*
 * Spawns the entities of a map's scene and hands back the collision world that goes with them.
 * build_map_scene picks the builder: the courtyard's makes both scene and arena, while for other
 * maps the arena comes from build_arena and the visuals are built separately. spawn_arena_boxes is
 * another route, drawing an arena straight from its collision shapes with the help of ramp_mesh
 * and terrain_mesh. The pieces it spawns carry MapScene, which is what a map change looks for.
 */
#include "client/maps/scene.h"

#include <algorithm>
#include <array>

#include "client/arena/courtyard.h"
#include "client/effects/box_surface.h"
#include "client/maps/forest.h"
#include "client/maps/kit.h"
#include "client/maps/paints.h"
#include "client/midnight/sky.h"
#include "game/maps/assembly.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/layout.h"

namespace maps {

namespace {

// Placeholder colours (sRGB): solid boxes, thin cover, ramps, ground.
const render::Color SOLID = render::srgb(0.62f, 0.60f, 0.56f);
const render::Color COVER = render::srgb(0.42f, 0.50f, 0.58f);
const render::Color RAMP = render::srgb(0.55f, 0.50f, 0.44f);
const render::Color GROUND = render::srgb(0.36f, 0.40f, 0.33f);
constexpr float GROUND_DEPTH = 0.2f;
// Added to the full width, so half of it lies beyond each edge: hx = 50 gives a slab 140 wide,
// reaching 20 past the arena on both sides.
constexpr float GROUND_MARGIN = 40.0f;
constexpr std::uint32_t TERRAIN_CELLS = 96;

render::Handle<render::StandardMaterial> matte(engine::Assets& assets, render::Color color) {
  render::StandardMaterial m;
  m.base_color = color;
  m.perceptual_roughness = 0.9f;
  return engine::add_scene_asset(assets.materials, m);
}

ecs::EntityCommands spawn_piece(ecs::Commands& commands, engine::Assets& assets, render::Handle<render::Mesh> mesh,
                                render::Handle<render::StandardMaterial> material, const math::Transform& at) {
  // The global matrix is computed here from the same transform, so the piece is placed correctly
  // from the moment it spawns.
  return commands.spawn(MapScene{}, engine::held_mesh3d(assets, mesh, material), at, ecs::GlobalTransform{math::to_matrix(at)});
}

// Appends a flat quad with four vertices of its own, so neighbouring faces keep hard edges. The
// normal follows the right-hand rule over the first three corners: (0,0,0), (1,0,0), (1,1,0) gives
// +z. The corners must therefore go counter-clockwise as seen from outside.
void add_face(render::Mesh& mesh, const std::array<glm::vec3, 4>& quad) {
  const glm::vec3 normal = glm::normalize(glm::cross(quad[1] - quad[0], quad[2] - quad[0]));
  const auto base = static_cast<std::uint32_t>(mesh.positions.size());
  static constexpr std::array<glm::vec2, 4> UV{glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)};
  for (std::size_t i = 0; i < 4; ++i) {
    mesh.positions.push_back(quad[i]);
    mesh.normals.push_back(normal);
    mesh.uv0.push_back(UV[i]);
  }
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

}  // namespace

// The corners are world coordinates, so the mesh is drawn with an identity transform. A deck's
// underside runs parallel to its top: y0 = 0, y1 = 3 and thickness 0.5 put it at -0.5 and 2.5. The
// faces point outwards as long as x0 < x1 and z0 < z1.
render::Mesh ramp_mesh(const world::Ramp& r) {
  const bool deck = r.kind == world::RAMP_DECK;
  const float b0 = deck ? r.y0 - r.thickness : 0.0f;
  const float b1 = deck ? r.y1 - r.thickness : 0.0f;
  // Corners: top and bottom at x0 and x1, on both z sides. Faces wind counter-clockwise seen from outside.
  const glm::vec3 t00(r.x0, r.y0, r.z0), t01(r.x0, r.y0, r.z1), t10(r.x1, r.y1, r.z0), t11(r.x1, r.y1, r.z1);
  const glm::vec3 d00(r.x0, b0, r.z0), d01(r.x0, b0, r.z1), d10(r.x1, b1, r.z0), d11(r.x1, b1, r.z1);
  render::Mesh mesh;
  add_face(mesh, {t01, t11, t10, t00});  // top
  add_face(mesh, {d00, d10, d11, d01});  // bottom
  add_face(mesh, {d01, d11, t11, t01});  // +z
  add_face(mesh, {d10, d00, t00, t10});  // -z
  add_face(mesh, {d11, d10, t10, t11});  // +x
  add_face(mesh, {d00, d01, t01, t00});  // -x
  return mesh;
}

render::Mesh terrain_mesh(const world::HeightField& field, std::uint32_t cells) {
  const float extent = field.cell * static_cast<float>(field.n - 1);
  // A field of n samples a side has n - 1 cells, and the grid never gets finer than that: 65
  // samples with a limit of 96 give 64 quads a side, 257 samples give 96. At least one quad is
  // kept, so step never divides by zero.
  const std::uint32_t n = std::max<std::uint32_t>(1, std::min(cells, field.n - 1));
  const float step = extent / static_cast<float>(n);
  render::Mesh mesh;
  for (std::uint32_t j = 0; j <= n; ++j)
    for (std::uint32_t i = 0; i <= n; ++i) {
      const float x = field.origin + step * static_cast<float>(i);
      const float z = field.origin + step * static_cast<float>(j);
      const float h = field.height_at(x, z);
      // The normal from the neighbouring heights, so the grid shades like ground.
      const float dx = field.height_at(x + step, z) - field.height_at(x - step, z);
      const float dz = field.height_at(x, z + step) - field.height_at(x, z - step);
      mesh.positions.emplace_back(x, h, z);
      // The height differences span two steps, hence 2 * step as the upward part. Ground rising 1
      // per unit of x with step 1 has dx = 2 and gives (-2, 2, 0), a 45 degree slope. On the
      // border the samples reach one step outside the field.
      mesh.normals.push_back(glm::normalize(glm::vec3(-dx, 2.0f * step, -dz)));
      mesh.uv0.emplace_back(static_cast<float>(i), static_cast<float>(j));
    }
  for (std::uint32_t j = 0; j < n; ++j)
    for (std::uint32_t i = 0; i < n; ++i) {
      // Rows hold n + 1 vertices. With n = 2, the quad at i = 1, j = 0 uses a = 1, b = 2, c = 4, d
      // = 5; the order a, c, b turns the triangle upwards.
      const std::uint32_t a = j * (n + 1) + i;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + n + 1;
      const std::uint32_t d = c + 1;
      for (std::uint32_t k : {a, c, b, b, c, d}) mesh.indices.push_back(k);
    }
  return mesh;
}

void spawn_arena_boxes(ecs::Commands& commands, engine::Assets& assets, const world::Arena& arena) {
  const render::Handle<render::Mesh> cube = engine::add_scene_asset(assets.meshes, render::cube(1.0f));
  const auto solid = matte(assets, SOLID);
  const auto cover = matte(assets, COVER);
  for (const world::ColliderBox& box : arena.boxes) {
    // The box's size becomes the scale of one shared unit cube. The floor of 0.01 keeps a flat box
    // from getting a zero scale, whose matrix could not be inverted.
    const glm::vec3 size = glm::max(box.max - box.min, glm::vec3(0.01f));
    spawn_piece(commands, assets, cube, box.pass_through ? cover : solid, math::Transform{(box.min + box.max) * 0.5f, {1, 0, 0, 0}, size})
        .insert(effects::BoxSurface{});
  }
  const auto ramp = matte(assets, RAMP);
  for (const world::Ramp& r : arena.ramps) spawn_piece(commands, assets, engine::add_scene_asset(assets.meshes, ramp_mesh(r)), ramp, math::Transform{});
  const auto ground = matte(assets, GROUND);
  if (arena.terrain) {
    spawn_piece(commands, assets, engine::add_scene_asset(assets.meshes, terrain_mesh(*arena.terrain, TERRAIN_CELLS)), ground, math::Transform{});
  } else {
    const glm::vec3 size(2.0f * arena.hx + GROUND_MARGIN, GROUND_DEPTH, 2.0f * arena.hz + GROUND_MARGIN);
    // Sinking the centre by half the depth puts the slab's top exactly at y = 0.
    spawn_piece(commands, assets, cube, ground, math::Transform{glm::vec3(0.0f, -GROUND_DEPTH * 0.5f, 0.0f), {1, 0, 0, 0}, size})
        .insert(effects::BoxSurface{});
  }
}

// Names the exceptions, so a new MapId counts as a kit map until it is listed here, and then needs
// a layout.
bool has_kit(MapId map) { return map != MapId::Courtyard && map != MapId::LanternWilds; }

world::Arena build_map_scene(ecs::Commands& commands, engine::Assets& assets, bool classic, MapId map) {
  // The previous map's paints go with its scene; a kit-model map brings its own.
  commands.remove_resource<kit::KitPaint>();
  // Returns before build_arena, since this builder supplies its own arena; `classic` has no effect
  // on this path.
  if (map == MapId::Courtyard) {
    return arena::build_courtyard(commands, assets);
  }
  // The collision world depends on the map alone, so both looks play on the same geometry.
  world::Arena arena = maps::build_arena(map);
  if (has_kit(map)) {
    kit::build(commands, assets, classic, layout::build(map));
    if (!classic) midnight::dress_sky(commands, assets, static_cast<std::uint8_t>(map));
  } else {
    forest::build(commands, assets);
    // The footsteps' ground classes read the albedo masks: decoded with the scene, not at the first step.
    (void)maps::forest_life::albedo_masks();
  }
  return arena;
}

}  // namespace maps
