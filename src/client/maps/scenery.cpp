/*
 * Adds the large surroundings of three maps: a ring of land around each, domes for the
 * observatory, boulders and lighthouses for the breakwater. Geometry takes one of two routes.
 * block, segment_box and batch_mesh only collect into ctx.batches, while spawn_mesh, cylinder,
 * torus and point_light spawn an entity at once. The collected part appears when spawn_surfaces
 * hands the batches over, so that call belongs after the last batched piece. ctx.casts_shadows is
 * read as each mesh or piece is added, so a change affects only what follows.
 */
#include "client/maps/scenery.h"

#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "client/effects/box_surface.h"
#include "client/level_surfaces/faces.h"
#include "client/level_surfaces/spawn.h"
#include "client/maps/kit.h"
#include "client/maps/landmarks.h"
#include "client/maps/scene.h"

namespace maps::scenery {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr glm::vec3 kWarm{1.0f, 0.72f, 0.38f};

glm::quat about_y(float radians) { return glm::angleAxis(radians, glm::vec3(0, 1, 0)); }

// A ring of n segment boxes of square cross-section w around (x, z) at height h.
void segment_ring(SceneryCtx& ctx, glm::vec2 centre, float radius, float height, int n, float w, level_surfaces::MaterialHandle m) {
  // centre.y is the world z. The point for k = n falls on the point for 0 again, which closes the
  // ring. Corners lie on the radius and the straight boxes cut slightly inside it, so a small n
  // makes a visibly narrower ring.
  auto point = [&](int k) {
    const float b = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(n);
    return glm::vec3(centre.x + radius * std::cos(b), height, centre.y + radius * std::sin(b));
  };
  for (int k = 0; k < n; ++k) segment_box(ctx, point(k), point(k + 1), w, w, m);
}

void landmark_ring(SceneryCtx& ctx, const kit::KitMaterials& kit, MapId map) {
  // The ring's vertices already hold world positions, hence the identity transform.
  render::Mesh ring = map == MapId::Valley ? landmarks::hill_ring() : landmarks::horizon_ring(map == MapId::Breakwater);
  spawn_mesh(ctx, engine::add_scene_asset(ctx.assets.meshes, std::move(ring)), kit.masonry, math::Transform{});
}

// s is 1 or -1 and flips x and z together, which puts the second dome half a turn around the map's
// centre: (63, 11) and (-63, -11).
void observatory(SceneryCtx& ctx, const kit::KitMaterials& kit, float s, bool classic) {
  const float x0 = 63.0f * s, z0 = 11.0f * s;
  auto arch = [&](int k) {
    // Half a circle in 24 steps across the dome along z: from y = 9.8 at z0 + 14.2, over the top
    // at 20.02 for k = 12, down to z0 - 14.2.
    const float a = static_cast<float>(k) * kPi / 24.0f;
    return glm::vec3(x0, 9.8f + 10.22f * std::sin(a), z0 + 14.2f * std::cos(a));
  };
  for (int k = 0; k < 24; ++k) segment_box(ctx, arch(k), arch(k + 1), 1.25f, 0.06f, kit.dark);
  for (int j = 0; j < 32; ++j) {
    const float theta = static_cast<float>(j) * 2.0f * kPi / 32.0f;
    auto rib = [&](int k) {
      // phi climbs a quarter turn from the rim at y = 9.8 to the crown at 20, where the cosine
      // reaches zero and all 32 ribs meet. The dome is lower (10.2) than it is wide (14.17).
      const float phi = static_cast<float>(k) * (kPi / 2.0f) / 12.0f;
      return glm::vec3(x0 + 14.17f * std::cos(theta) * std::cos(phi), 9.8f + 10.2f * std::sin(phi),
                       z0 + 14.17f * std::sin(theta) * std::cos(phi));
    };
    for (int k = 0; k < 12; ++k) segment_box(ctx, rib(k), rib(k + 1), 0.065f, 0.065f, kit.line);
  }
  for (const float h : {0.4f, 1.0f, 8.7f, 9.4f}) segment_ring(ctx, {x0, z0}, 14.12f, h, 64, 0.34f, kit.masonry);
  for (int i = 0; i < 24; ++i) {
    const float c = static_cast<float>(i) * 2.0f * kPi / 24.0f;
    const glm::vec3 bay(x0 + 14.02f * std::cos(c), 0.0f, z0 + 14.02f * std::sin(c));
    // Turning +Z by 90 degrees minus c gives (cos c, 0, sin c): at c = 0 it faces +X. In the sizes
    // below, x therefore runs along the wall, y up and z through it.
    const glm::quat facing = about_y(kPi / 2.0f - c);  // local +Z radial
    // The panel spans y 3.65 to 7.35. The bars above and below reach 0.02 into it, so no gap shows
    // at its ends.
    block(ctx, {bay.x, 5.5f, bay.z}, {1.2f, 3.7f, 0.035f}, facing, kit.dark);
    block(ctx, {bay.x, 7.44f, bay.z}, {1.65f, 0.22f, 0.3f}, facing, kit.line);
    block(ctx, {bay.x, 3.56f, bay.z}, {1.65f, 0.22f, 0.35f}, facing, kit.masonry);
    // 7.5 degrees, half of the 15 between bays, so each pillar stands midway between two panels.
    // It must change with the number of bays.
    const float cp = c + 0.1308997f;
    block(ctx, {x0 + 14.04f * std::cos(cp), 4.8f, z0 + 14.04f * std::sin(cp)}, {0.5f, 7.4f, 0.38f}, about_y(kPi / 2.0f - cp),
          kit.masonry);
  }
  // The light stands 15 from the dome's centre, just outside the wall on the side facing the
  // middle of the map.
  if (!classic) point_light(ctx, {48.0f * s, 6.0f, 11.0f * s}, {kWarm, 65000, 13});
}

void lighthouse(SceneryCtx& ctx, const kit::KitMaterials& kit, glm::vec2 at, render::Handle<render::Mesh> roof, bool classic) {
  for (const float h : {0.3f, 1.0f, 7.3f, 14.4f, 18.3f}) segment_ring(ctx, at, 3.55f, h, 64, 0.26f, kit.masonry);
  for (int k = 0; k < 16; ++k) {
    const float b = static_cast<float>(k) * 2.0f * kPi / 16.0f;
    // The sixteen posts stand on the same radius as the two rail rings below and span y 19.1 to
    // 20.6, so both rails (19.6 and 20.5) run through them. Every second angle also carries an
    // inner post.
    block(ctx, {at.x + 4.4f * std::cos(b), 19.85f, at.y + 4.4f * std::sin(b)}, {0.1f, 1.5f, 0.1f}, kit.steel);
    if (k % 2 == 0) block(ctx, {at.x + 2.9f * std::cos(b), 21.0f, at.y + 2.9f * std::sin(b)}, {0.18f, 3.2f, 0.18f}, kit.line);
  }
  for (const float h : {19.6f, 20.5f}) segment_ring(ctx, at, 4.4f, h, 64, 0.12f, kit.steel);
  spawn_mesh(ctx, roof, kit.steel, math::Transform{{at.x, 24.2f, at.y}, identity, glm::vec3(1.0f)});
  block(ctx, {at.x, 26.2f, at.y}, {0.13f, 2.0f, 0.13f}, kit.line);
  // Four panels at each height, one for each compass side. The quarter turns point the thin z side
  // of the box outwards, as the tower's wall does at that side.
  for (const float y : {4.2f, 8.2f, 15.4f}) {
    block(ctx, {at.x + 3.51f, y, at.y}, {0.64f, 1.4f, 0.045f}, about_y(kPi / 2.0f), kit.dark);
    block(ctx, {at.x, y, at.y + 3.51f}, {0.64f, 1.4f, 0.045f}, kit.dark);
    block(ctx, {at.x - 3.51f, y, at.y}, {0.64f, 1.4f, 0.045f}, about_y(-kPi / 2.0f), kit.dark);
    block(ctx, {at.x, y, at.y - 3.51f}, {0.64f, 1.4f, 0.045f}, about_y(kPi), kit.dark);
  }
  if (!classic) point_light(ctx, {at.x, 21.0f, at.y}, {kWarm, 95000, 18});
}

void coast(SceneryCtx& ctx, const kit::KitMaterials& kit, bool classic) {
  // Tangents are added once here, because batch_mesh only transforms the ones it finds and makes
  // none.
  const render::Mesh boulder = level_surfaces::add_tangents(*render::icosphere(1.0f, 1));
  const auto roof = engine::add_scene_asset(ctx.assets.meshes, level_surfaces::add_tangents(render::cone(4.05f, 2.8f, 32)));
  for (const float s : {-1.0f, 1.0f}) {
    for (int i = 0; i < 48; ++i) {
      const float f = static_cast<float>(i);
      // Sines of the index scatter the boulders without a random source, so each build gives the
      // same shore. q1 and q3 stay within 0 to 1 and q2 within -1 to 1: x lies between 37 and 40,
      // and boulder 0 sits at z = -73 with the smallest scale.
      const float q1 = std::abs(std::sin(17.13f * f)), q2 = std::sin(7.1f * f), q3 = std::abs(std::sin(1.7f * f));
      const glm::quat turn = glm::angleAxis(0.3f, glm::vec3(1, 0, 0)) * glm::angleAxis(f, glm::vec3(0, 1, 0)) *
                             glm::angleAxis(0.2f, glm::vec3(0, 0, 1));
      // Only x is multiplied by s, so both shores have the same row mirrored in position, while
      // the lighthouses flip in x and z and stand at opposite corners.
      batch_mesh(ctx, boulder,
                 math::Transform{{(37.0f + 3.0f * q3) * s, -1.3f, 3.1f * f - 73.0f + 1.2f * q2}, turn,
                                 {1.1f + 1.5f * q1, 0.8f + 0.8f * q1, 1.4f + q1}},
                 kit.deck);
    }
    lighthouse(ctx, kit, {57.0f * s, -71.0f * s}, roof, classic);
  }
}

}  // namespace

// Gives the shortest turn that takes +Y to `direction`, which must have unit length. The
// quaternion is (1 + dot, cross), normalised: for +X the cross product is (0, 0, -1), a turn of
// -90 degrees about z.
glm::quat segment_rotation(glm::vec3 direction) {
  constexpr float kParallel = 0.99999976f;
  if (direction.y > kParallel) return identity;
  // Straight down, both 1 + y and the cross product vanish and there is nothing to normalise, so a
  // half turn about z is given instead.
  if (direction.y < -kParallel) return glm::quat(-4.37e-8f, 0.0f, 0.0f, -1.0f);
  const glm::vec3 c = glm::cross(glm::vec3(0, 1, 0), direction);
  return glm::normalize(glm::quat(1.0f + direction.y, c.x, c.y, c.z));
}

void segment_box(SceneryCtx& ctx, glm::vec3 a, glm::vec3 b, float w, float d, level_surfaces::MaterialHandle material) {
  const float length = glm::length(b - a);
  // Two equal ends would divide by zero; such a segment points up and has zero length. The box's
  // local y runs from a to b, with w and d as its local x and z.
  const glm::vec3 direction = length > 0.0f ? (b - a) / length : glm::vec3(0, 1, 0);
  block(ctx, (a + b) * 0.5f, {w, length, d}, segment_rotation(direction), material);
}

void build(SceneryCtx& ctx, const kit::KitMaterials& kit, MapId map, bool classic) {
  // Other maps leave here untouched. The valley passes but gets only its ring.
  if (map != MapId::SunkenObservatory && map != MapId::Breakwater && map != MapId::Valley) return;
  landmark_ring(ctx, kit, map);
  if (map == MapId::SunkenObservatory) {
    for (const float s : {-1.0f, 1.0f}) observatory(ctx, kit, s, classic);
  } else if (map == MapId::Breakwater) {
    coast(ctx, kit, classic);
  }
}

void block(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, glm::quat rotation, level_surfaces::MaterialHandle material) {
  // The texture offset is taken from the position, so moving a block can also shift the pattern on
  // it.
  const glm::vec2 offset = kit::texture_offset(position);
  level_surfaces::add_piece(ctx.batches,
                            level_surfaces::Piece{size, offset.x, offset.y, position, rotation, material, ctx.casts_shadows});
}

// Spawns no mesh: the entity only marks a unit box scaled to `size`, and whatever is to be seen
// there has to be drawn separately.
ecs::Entity surface_box(SceneryCtx& ctx, glm::vec3 position, glm::vec3 size, glm::quat rotation) {
  const math::Transform at{position, rotation, size};
  return ctx.commands.spawn(MapScene{}, effects::BoxSurface{}, at, ecs::GlobalTransform{math::to_matrix(at)}).id();
}

ecs::Entity spawn_mesh(SceneryCtx& ctx, render::Handle<render::Mesh> mesh, level_surfaces::MaterialHandle material,
                       const math::Transform& at) {
  engine::Mesh3d drawn = engine::held_mesh3d(ctx.assets, mesh, material);
  drawn.item.casts_shadows = ctx.casts_shadows;
  return ctx.commands.spawn(MapScene{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)}).id();
}

// Bakes the transform into a copy, so the caller's mesh can be reused for the next placement. No
// part of the scale may be zero, since the matrix is inverted.
void batch_mesh(SceneryCtx& ctx, const render::Mesh& mesh, const math::Transform& at, level_surfaces::MaterialHandle material) {
  render::Mesh placed = mesh;
  const glm::mat4 m = math::to_matrix(at);
  const glm::mat3 linear(m), normals = glm::transpose(glm::inverse(linear));
  for (glm::vec3& p : placed.positions) p = glm::vec3(m * glm::vec4(p, 1.0f));
  // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
  // the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising. Tangents lie in the surface and
  // take the plain matrix; their w is a sign and is kept.
  for (glm::vec3& n : placed.normals) n = glm::normalize(normals * n);
  for (glm::vec4& t : placed.tangents) t = glm::vec4(glm::normalize(linear * glm::vec3(t)), t.w);
  // A mesh without indices is a plain vertex list; numbering it 0, 1, 2 and so on lets it join the
  // batch as indexed triangles.
  if (placed.indices.empty()) {
    for (std::uint32_t i = 0; i < placed.positions.size(); ++i) placed.indices.push_back(i);
  }
  level_surfaces::add_to_batch(ctx.batches, material, ctx.casts_shadows, std::move(placed));
}

ecs::Entity cylinder(SceneryCtx& ctx, glm::vec3 position, float radius, float height, level_surfaces::MaterialHandle material,
                     glm::quat rotation) {
  // Radius and height go into the mesh itself, so the transform keeps a scale of 1.
  const auto mesh = level_surfaces::build_surface_mesh(ctx.shapes, ctx.assets.meshes, {0, radius, height});
  return spawn_mesh(ctx, mesh, material, math::Transform{position, rotation, glm::vec3(1.0f)});
}

ecs::Entity torus(SceneryCtx& ctx, glm::vec3 position, float ring_radius, float tube_radius, level_surfaces::MaterialHandle material,
                  glm::quat rotation) {
  // The shape takes inner and outer radii: a ring of 5 with a tube of 1 becomes 4 and 6. The tube
  // should be thinner than the ring, or the inner radius drops to zero or below.
  const auto mesh = level_surfaces::build_surface_mesh(ctx.shapes, ctx.assets.meshes,
                                                       {level_surfaces::shape_ring, ring_radius - tube_radius, ring_radius + tube_radius});
  return spawn_mesh(ctx, mesh, material, math::Transform{position, rotation, glm::vec3(1.0f)});
}

ecs::Entity point_light(SceneryCtx& ctx, glm::vec3 position, const Lamp& lamp) {
  engine::PointLight light;
  light.light.color = render::srgb(lamp.color.r, lamp.color.g, lamp.color.b);
  light.light.intensity = lamp.intensity;
  light.light.range = lamp.range;
  light.light.radius = 0.0f;
  const math::Transform at{position, identity, glm::vec3(1.0f)};
  return ctx.commands.spawn(MapScene{}, light, at, ecs::GlobalTransform{math::to_matrix(at)}).id();
}

void spawn_surfaces(SceneryCtx& ctx) {
  // A batch spans the whole map; drawn by cells, a camera draws only the parts it sees.
  for (level_surfaces::SurfaceBatch& batch : ctx.batches.batches) {
    // The cell size has to be set before the batches are handed over below; batches without a mesh
    // are passed by.
    if (batch.mesh) batch.mesh->cluster_cell = kBatchCell;
  }
  level_surfaces::spawn_surfaces(ctx.batches, ctx.commands, ctx.assets);
}

}  // namespace maps::scenery
