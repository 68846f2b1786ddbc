/*
 * Lays the ground round each den, spawns the birds over it and poses them as time runs. The ground
 * is computed from the den layout and the manifest's obstacles on first use and kept for the
 * process; spawn_dens copies it into meshes. A bird is a root entity carrying DenBird, with body,
 * head and wings as children, and each wing carries a DenWing with the same den and bird numbers.
 * pose_flock uses those numbers to look the den up in the same layout, so roots and wings get
 * their pose from one bird_pose.
 */
#include "client/maps/forest_dens.h"

#include <cmath>
#include <tuple>

#include <glm/gtc/quaternion.hpp>

#include "base/authored/once.h"
#include "base/fatal/fatal.h"
#include "client/maps/forest_ground_skin.h"
#include "game/maps/forest_manifest.h"
#include "game/world/convert.h"
#include "game/world/world_entity.h"

namespace maps::forest_dens {

namespace {

// The wing outline's corners toward side +1, head toward -z.
constexpr std::array<glm::vec3, 6> WING_OUTLINE{glm::vec3{0.0f, 0.0f, -0.09f}, glm::vec3{0.26f, 0.0f, -0.11f},
                                                glm::vec3{0.58f, 0.0f, -0.03f}, glm::vec3{0.5f, 0.0f, 0.05f},
                                                glm::vec3{0.26f, 0.0f, 0.1f},   glm::vec3{0.0f, 0.0f, 0.09f}};
constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// Pebbles.
constexpr std::uint32_t PEBBLE_FIRST = 20000;
constexpr std::uint32_t PEBBLE_TILT_SALTS[2] = {0x99332227u, 0x128212E5u};
constexpr std::uint32_t PEBBLE_TONE_SALT = 0x8BD0E3A2u, PEBBLE_SHINE_SALT = 0x051FD460u;
constexpr std::uint32_t PEBBLE_SIDES = 5;

// The floor's reach beyond the ring, and the patches' cell reach.
constexpr float FLOOR_MARGIN = 2.5f, FLOOR_BOX_MARGIN = 4.0f;
constexpr float PATCH_REACH = 1.0f;

// The ball used for a body or head when the named meshes have none.
constexpr std::uint32_t SPHERE_SECTORS = 12, SPHERE_STACKS = 8;

engine::VisibilityRange bird_range() {
  engine::VisibilityRange range;
  range.fade_out_start = DEN_FADE_START;
  range.fade_out_end = DEN_FADE_END;
  return range;
}

// Spawns one child of a bird, casting no shadow. Only wings pass a DenWing, which is what makes
// pose_flock turn them and leave the other pieces still.
void spawn_piece(ecs::ChildBuilder& root, engine::Assets& assets, render::Handle<render::Mesh> mesh,
                 render::Handle<render::StandardMaterial> material, const math::Transform& at, std::optional<DenWing> wing) {
  engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
  drawn.item.casts_shadows = false;
  auto piece = root.spawn(std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)}, bird_range(), engine::Visibility::Inherited);
  if (wing) piece.insert(*wing);
}

// Cells here are one unit wide. Flooring before the conversion puts -0.3 in cell -1, where a plain
// cast would give 0.
std::int32_t cell(float v) { return world::saturating_i32(std::floor(v)); }

// The order is lowest x, highest x, lowest z, highest z: x = 10.2 with a reach of 1 gives 9 and
// 11.
forest::CellRect cells_around(float x, float z, float reach) {
  return {cell(x - reach), cell(x + reach), cell(z - reach), cell(z + reach)};
}

// A ground group as one mesh (the skin with its pebbles appended), fading out from 175 m to 200 m.
void spawn_ground(ecs::Commands& commands, engine::Assets& assets, forest_life::MeshBuffers&& skin,
                  forest_life::MeshBuffers&& pebbles, render::Handle<render::StandardMaterial> material) {
  // Taken before the pebbles are appended, since their indices count from their own first vertex:
  // after a skin of 100 vertices, pebble index 3 becomes 103.
  const auto offset = static_cast<std::uint32_t>(skin.positions.size());
  skin.positions.insert(skin.positions.end(), pebbles.positions.begin(), pebbles.positions.end());
  skin.normals.insert(skin.normals.end(), pebbles.normals.begin(), pebbles.normals.end());
  skin.colours.insert(skin.colours.end(), pebbles.colours.begin(), pebbles.colours.end());
  for (std::uint32_t i : pebbles.indices) skin.indices.push_back(offset + i);
  const render::Handle<render::Mesh> mesh =
      engine::add_scene_asset(assets.meshes, forest::detailed(forest_life::buffers_into_mesh(std::move(skin))));
  engine::Mesh3d drawn = engine::held_mesh3d(assets, mesh, material);
  engine::VisibilityRange range;
  range.fade_out_start = DEN_FADE_START;
  range.fade_out_end = DEN_FADE_END;
  // The vertices are in world coordinates under an identity transform, so the entity's origin says
  // nothing of where the den lies; the fade goes by the box instead.
  range.use_box = true;
  const math::Transform at{};
  commands.spawn(world::WorldEntity{}, std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)}, range);
}

// Tells whether a ground group has something to draw even when its skin came out with no
// triangles.
bool has_pebbles(const DenLayout& layout, std::size_t den, bool on_patch) {
  for (const DenPebble& p : layout.pebbles)
    if (p.den == den && p.on_patch == on_patch) return true;
  return false;
}

render::StandardMaterial plain(glm::vec4 colour, float roughness) {
  render::StandardMaterial m;
  m.base_color = render::linear(colour.r, colour.g, colour.b, colour.a);
  m.perceptual_roughness = roughness;
  return m;
}

}  // namespace

// A side of -1 mirrors the outline in x, which also reverses the way its corners run;
// bird_wing_material culls no face, so both wings show from above and below.
render::Mesh wing_mesh(float side) {
  forest_life::MeshBuffers buffers;
  std::array<glm::vec3, 6> outline = WING_OUTLINE;
  for (glm::vec3& p : outline) p.x *= side;
  forest_life::polygon_into(buffers, outline, WHITE);
  return forest_life::buffers_into_mesh(std::move(buffers));
}

// Each mesh is stored with its side, +1 first, because den_children needs the sign again for the
// wing's position and its DenWing.
WingMeshes den_wing_meshes(render::Store<render::Mesh>& meshes) {
  WingMeshes wings{};
  for (std::size_t i = 0; i < 2; ++i) {
    const float side = i == 0 ? 1.0f : -1.0f;
    wings[i] = {side, engine::add_scene_asset(meshes, wing_mesh(side))};
  }
  return wings;
}

// Hangs the pieces under a bird's root in the root's own space; the wings sit at mirrored x, and
// empty extras are skipped.
void den_children(ecs::ChildBuilder& root, engine::Assets& assets, const BirdParts& parts) {
  spawn_piece(root, assets, parts.body, parts.bird_material, math::Transform{glm::vec3(0.0f), {1, 0, 0, 0}, BODY_SCALE}, std::nullopt);
  spawn_piece(root, assets, parts.head, parts.bird_material, math::Transform{HEAD_AT, {1, 0, 0, 0}, HEAD_SCALE}, std::nullopt);
  for (const std::optional<ExtraPiece>& extra : parts.extras) {
    if (extra) spawn_piece(root, assets, extra->mesh, extra->material, parts.extra_transform, std::nullopt);
  }
  for (const auto& [side, mesh] : parts.wings) {
    const math::Transform at{glm::vec3(WING_AT.x * side, WING_AT.y, WING_AT.z), {1, 0, 0, 0}, glm::vec3(1.0f)};
    spawn_piece(root, assets, mesh, parts.wing_material, at, DenWing{parts.den, parts.bird, side});
  }
}

// Adds one pebble in world coordinates, sunk a little into the ground. The index picks its tilt,
// tone and brightness, so a pebble keeps its look as long as its place in the layout stays.
void pebble_into(forest_life::MeshBuffers& buffers, const DenPebble& pebble, std::uint32_t index) {
  const std::uint32_t n = PEBBLE_FIRST + index;
  const float s = pebble.size;
  const glm::vec3 base(pebble.x, ground_height(pebble.x, pebble.z) - PEBBLE_SUNK * s, pebble.z);
  // Each tilt lies within a quarter either way against an upright 1, so the axis leans at most
  // about 14 degrees in x and in z.
  const float t1 = (unit_hash(n, PEBBLE_TILT_SALTS[0]) - 0.5f) * 0.5f, t2 = (unit_hash(n, PEBBLE_TILT_SALTS[1]) - 0.5f) * 0.5f;
  const glm::vec3 axis = glm::normalize(glm::vec3(t1, 1.0f, t2));
  const std::array<forest_life::ProfilePoint, 4> profile{forest_life::ProfilePoint(0.0f, 0.75f * s), forest_life::ProfilePoint(0.35f * s, s),
                                                         forest_life::ProfilePoint(0.75f * s, 0.8f * s), forest_life::ProfilePoint(s, 0.0f)};
  const float b = unit_hash(n, PEBBLE_TONE_SALT), m = 1.2f + 0.5f * unit_hash(n, PEBBLE_SHINE_SALT);
  // b blends from the dark to the light den colour, and m then brightens the blend by 1.2 to 1.7.
  const glm::vec3 colour = m * (DEN_DARK + (DEN_LIGHT - DEN_DARK) * b);
  forest_life::revolve_into(buffers, base, axis, profile, PEBBLE_SIDES, true, n, glm::vec4(colour, 1.0f));
}

render::StandardMaterial den_ground_material() {
  // White, because the tones are in the vertex colours that the skins and pebbles are built with.
  render::StandardMaterial m = plain({1.0f, 1.0f, 1.0f, 1.0f}, 0.95f);
  m.reflectance = 0.3f;
  m.depth_bias = 1000.0f;
  return m;
}
render::StandardMaterial bird_body_material() { return plain({0.02f, 0.028f, 0.026f, 1.0f}, 0.55f); }
render::StandardMaterial bird_wing_material() {
  render::StandardMaterial m = plain({0.055f, 0.032f, 0.018f, 1.0f}, 0.6f);
  // The wings are single flat sheets, so both faces have to be drawn.
  m.double_sided = true;
  m.cull = render::Cull::None;
  return m;
}
render::StandardMaterial bird_beak_material() { return plain({0.012f, 0.012f, 0.012f, 1.0f}, 0.4f); }

// Builds den i's ground in four buffers: floor, patches, and the pebbles of each. The floor needs
// a ring; patches and their pebbles do not.
DenGroundMeshes den_ground_meshes(const DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, std::size_t i) {
  DenGroundMeshes out;
  const Den& den = layout.dens[i];
  if (den.ring) {
    const float x = den.position.x, z = den.position.z, reach = *den.ring + FLOOR_MARGIN;
    // Boxes are looked for farther out than the floor reaches, so those just past its edge still
    // shape it: a ring of 3 gives a floor reach of 5.5 and a box reach of 7.
    const std::vector<Footprint> boxes = nearby_boxes(obstacles, x, z, den.top, *den.ring + FLOOR_BOX_MARGIN);
    const forest::SkinShape skin{[&](float px, float pz) { return den_floor_shape(den, i, boxes, px, pz); },
                                 [](float px, float pz, float s) { return floor_lift(px, pz, s); },
                                 [](float px, float pz, float s) { return floor_colour(px, pz, s); }};
    forest::sample_grid(out.floor, cells_around(x, z, reach), skin);
  }
  for (const DenPatch& patch : layout.patches) {
    if (patch.den != i) continue;
    const forest::SkinShape skin{[&](float px, float pz) { return patch_shape(patch, px, pz); },
                                 [](float, float, float s) { return patch_lift(s); },
                                 [&](float px, float pz, float s) { return patch_colour(patch, px, pz, s); }};
    // All of the den's patches go into one buffer and so end up in one mesh.
    forest::sample_grid(out.patches, cells_around(patch.x, patch.z, PATCH_REACH), skin);
  }
  for (std::size_t k = 0; k < layout.pebbles.size(); ++k) {
    const DenPebble& p = layout.pebbles[k];
    if (p.den != i) continue;
    // Without a ring there is no floor, so pebbles meant for it are dropped.
    if (!p.on_patch && !den.ring) continue;
    // k counts through the whole layout and not within the den, so pebbles of different dens do
    // not repeat each other's hashes.
    pebble_into(p.on_patch ? out.patch_pebbles : out.floor_pebbles, p, static_cast<std::uint32_t>(k));
  }
  return out;
}

// The first name that starts with the prefix wins, so the order of the list matters when several
// match.
std::optional<render::Handle<render::Mesh>> named_mesh(const NamedMeshes& named, std::string_view prefix) {
  for (const auto& [name, mesh] : named) {
    if (std::string_view(name).substr(0, prefix.size()) == prefix) return mesh;
  }
  return std::nullopt;
}

namespace {

// The embedded dens' ground, den after den, laid out once a process.
std::vector<DenGroundMeshes> lay_embedded_den_grounds() {
  // The result holds one entry for each den at the den's own index, which spawn_dens relies on,
  // even where the entry is empty.
  const DenLayout& layout = den_layout();
  std::vector<DenGroundMeshes> grounds;
  grounds.reserve(layout.dens.size());
  for (std::size_t i = 0; i < layout.dens.size(); ++i) grounds.push_back(den_ground_meshes(layout, forest::manifest().obstacles, i));
  return grounds;
}

// constinit keeps static initialisation free of work and of order problems; the layout and
// manifest are read at the first get().
constinit authored::Lazy<std::vector<DenGroundMeshes>> EMBEDDED_DEN_GROUNDS(lay_embedded_den_grounds);

}  // namespace

// Forces the computation early, so that a later spawn_dens finds the grounds ready.
void make_den_grounds() { std::ignore = EMBEDDED_DEN_GROUNDS.get(); }

void spawn_dens(ecs::Commands& commands, engine::Assets& assets, const NamedMeshes& named_meshes) {
  const DenLayout& layout = den_layout();
  const std::vector<DenGroundMeshes>& grounds = EMBEDDED_DEN_GROUNDS.get();
  const render::Handle<render::StandardMaterial> ground = engine::add_scene_asset(assets.materials, den_ground_material());
  for (std::size_t i = 0; i < layout.dens.size(); ++i) {
    // A copy, because spawn_ground consumes its buffers while the shared grounds must stay whole
    // for the next spawn.
    DenGroundMeshes g = grounds[i];
    if (layout.dens[i].ring && (!g.floor.indices.empty() || has_pebbles(layout, i, false))) {
      spawn_ground(commands, assets, std::move(g.floor), std::move(g.floor_pebbles), ground);
    }
    if (!g.patches.indices.empty() || has_pebbles(layout, i, true)) {
      spawn_ground(commands, assets, std::move(g.patches), std::move(g.patch_pebbles), ground);
    }
  }

  const auto body_material = engine::add_scene_asset(assets.materials, bird_body_material());
  const auto wing_material = engine::add_scene_asset(assets.materials, bird_wing_material());
  const auto beak_material = engine::add_scene_asset(assets.materials, bird_beak_material());
  const render::Handle<render::Mesh> sphere = engine::add_scene_asset(assets.meshes, render::uv_sphere(1.0f, SPHERE_SECTORS, SPHERE_STACKS));
  BirdParts parts;
  // A missing body or head falls back to the unit sphere, which den_children scales just as it
  // would the named mesh; a missing beak or tail is simply left out.
  parts.body = named_mesh(named_meshes, BODY_NAME).value_or(sphere);
  parts.head = named_mesh(named_meshes, THROAT_NAME).value_or(sphere);
  parts.bird_material = body_material;
  if (const auto beak = named_mesh(named_meshes, BEAK_NAME)) parts.extras[0] = ExtraPiece{*beak, beak_material};
  if (const auto tail = named_mesh(named_meshes, TAIL_NAME)) parts.extras[1] = ExtraPiece{*tail, wing_material};
  parts.wings = den_wing_meshes(assets.meshes);
  parts.wing_material = wing_material;
  for (std::size_t i = 0; i < layout.dens.size(); ++i) {
    for (std::uint32_t j = 0; j < layout.dens[i].birds; ++j) {
      // The pose at time 0 places the bird until pose_flock first moves it.
      const BirdPose p = bird_pose(layout.dens[i], i, j, 0.0f);
      const math::Transform at{p.position, p.rotation, glm::vec3(BIRD_SCALE)};
      // One BirdParts serves every bird, so den and bird must be set before den_children copies
      // them into the wings.
      parts.den = i;
      parts.bird = j;
      commands.spawn(world::WorldEntity{}, at, ecs::GlobalTransform{math::to_matrix(at)}, DenBird{i, j}, engine::Visibility::Inherited)
          .with_children([&](ecs::ChildBuilder& root) { den_children(root, assets, parts); });
    }
  }
}

void flock(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings, ecs::Query<const DenBird, math::Transform> birds,
           ecs::Query<const DenWing, math::Transform> wings) {
  // Without settings, or with another map chosen, the birds are left as they are.
  if (!settings || settings->map != MapId::LanternWilds) return;
  pose_flock(time->elapsed_secs(), birds, wings);
}

// Poses come from the time itself and not from the last frame, so they do not drift and do not
// depend on the frame rate.
void pose_flock(float t, ecs::Query<const DenBird, math::Transform>& birds, ecs::Query<const DenWing, math::Transform>& wings) {
  const DenLayout& layout = den_layout();
  const auto den_of = [&](std::uint64_t den) -> const Den& {
    // A den number that does not fit the layout is reported here before it can index past the
    // vector.
    if (den >= layout.dens.size()) fatal::end("den bird", "den " + std::to_string(den) + " past the layout's " + std::to_string(layout.dens.size()));
    return layout.dens[den];
  };
  birds.each([&](const DenBird& bird, ecs::Mut<math::Transform> transform) {
    const BirdPose p = bird_pose(den_of(bird.den), bird.den, bird.bird, t);
    // Starting from the current transform keeps the scale given at spawn, as only position and
    // rotation are replaced.
    math::Transform next = transform.get();
    next.translation = p.position;
    next.rotation = p.rotation;
    transform.set_if_neq(next);
  });
  wings.each([&](const DenWing& wing, ecs::Mut<math::Transform> transform) {
    const BirdPose p = bird_pose(den_of(wing.den), wing.den, wing.bird, t);
    // The side flips the angle so that both tips rise together: a flap of 0.6 turns the +x wing by
    // 0.6 and the other by -0.6 about z.
    const float a = p.flap * wing.side;
    math::Transform next = transform.get();
    // A quaternion holds half the angle, w first: 0.6 gives about (0.955, 0, 0, 0.296). The wing's
    // position beside the body stays as den_children set it.
    next.rotation = glm::quat(std::cos(0.5f * a), 0.0f, 0.0f, std::sin(0.5f * a));
    transform.set_if_neq(next);
  });
}

}  // namespace maps::forest_dens
