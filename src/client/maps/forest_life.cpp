/*
 * Grows lantern plants and the forest's small ground cover into per-chunk buffers, spawns them,
 * and animates their glow and the floating motes. gather_life runs the growing passes over one
 * shared LifeChunks, then gather_chunks turns its three maps into meshes with a fade band, coarser
 * levels and a material number. spawn_gathered_life creates the materials those numbers index and
 * leaves behind LanternGlow and the Mote entities, so breathe and drift find nothing to change
 * before it has run. Lantern plants and motes take their variety from hashes of an index and a
 * salt, not from stored random state.
 */
#include "client/maps/forest_life.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "client/maps/forest_ground_cover.h"
#include "game/maps/forest_ground.h"
#include "game/world/world_entity.h"

namespace maps::forest_life {

namespace {

// ---- plant shapes
constexpr std::uint32_t BULB_SEGMENTS = 6;
constexpr std::uint32_t STEM_SEGMENTS = 4;
// Reached at a stem length of about 0.146, so all but the shortest clump stems share this radius.
constexpr float STEM_RADIUS_CAP = 0.008928572f;  // 1 / 112
constexpr float STEM_SINK = 0.02f;

// ---- clumps (salts of the clump pass)
constexpr std::uint32_t SALT_SCALE = 11, SALT_COUNT = 12, SALT_ANGLE = 13, SALT_REACH = 14, SALT_STEM = 15,
                        SALT_TILT = 16, SALT_SIZE = 17, SALT_STEMMED = 18, SALT_RING_HEIGHT = 19, SALT_FOOT = 20;
// Must stay above the largest plant count of a spot (5): plant j of spot i hashes as 16 i + j, and
// a smaller stride would give plants of neighbouring spots the same numbers.
constexpr std::uint32_t PLANTS_PER_SPOT_STRIDE = 16;
constexpr float STEMMED_SHARE = 0.3f;

// ---- the start ring
constexpr float RING_STEM_LOW = 1.25f;
constexpr float RING_STEM_HIGH = 1.35f;
constexpr float RING_BULB = 0.07f;
constexpr float TIP_HEIGHT = 0.93f;  // of the stem length, where the bulb hangs
constexpr float TIP_REACH = 0.48f;

// ---- materials
constexpr float VEGETATION_ROUGHNESS = 0.9f;
constexpr render::Color GLOW_BASE{1.0f, 0.3f, 0.04f, 1.0f};
constexpr float GLOW_ROUGHNESS = 0.38f;
constexpr render::Color MOTE_EMISSIVE{22.0f, 9.5f, 1.6f, 1.0f};
constexpr float MOTE_ROUGHNESS = 0.5f;

// ---- drift
constexpr std::uint32_t SALT_U1 = 0xE53B82F5u, SALT_U2 = 0x5E8A73B3u, SALT_U3 = 0xD7D94470u, SALT_U4 = 0xF29DC17Au,
                        SALT_U5 = 0x6BECB238u, SALT_U6 = 0x794EF0BDu, SALT_U7 = 0x5128352Eu;
constexpr float BOX_SIDE = 30.0f;
constexpr float BOX_HEIGHT = 7.0f;
// Has to stay below half of BOX_HEIGHT (3.5), or no mote would ever reach full size: with 2.5 they
// are whole between 2.5 and 4.5 up the box.
constexpr float EDGE_FADE = 2.5f;
constexpr float MOTE_LIFT = 0.35f;
constexpr float MOTE_SIZE = 0.014f;
// Radians of vertical field of view: at 0.533 (about 30.5 degrees) or less the motes vanish, and
// from 0.533 + 0.754 = 1.287 (about 74 degrees) on they show in full.
constexpr float SCOPE_FOV_LOW = 0.5329701f;
constexpr float SCOPE_FOV_SPAN = 0.7540321f;

render::Color color_of(glm::vec4 v) { return {v.r, v.g, v.b, v.a}; }

// One tapering tube of the stem. The ends must differ, since the axis is the difference divided by
// its length.
void stem_section(MeshBuffers& b, glm::vec3 from, glm::vec3 to, float r_from, float r_to) {
  const glm::vec3 d = to - from;
  const float length = glm::length(d);
  const std::array<ProfilePoint, 2> profile{ProfilePoint(0.0f, r_from), ProfilePoint(length, r_to)};
  revolve_into(b, from, d / length, profile, STEM_SEGMENTS, false, 0, STEM_COLOUR);
}

// v mod m, shifted into [0, m).
float wrap_positive(float v, float m) {
  // fmod keeps the sign of v: -4 in a box of 30 gives -4, which the next line turns into 26.
  const float r = std::fmod(v, m);
  return r < 0.0f ? r + m : r;
}

}  // namespace

// The profile pairs a distance along the axis with a radius there. It starts at a narrow neck
// (0.22 t) and closes to a point at 2.2 t, so everything scales with t alone.
void bulb_into(MeshBuffers& b, glm::vec3 base, glm::vec3 axis, float t) {
  const std::array<ProfilePoint, 5> profile{ProfilePoint(0.0f, 0.22f * t), ProfilePoint(0.5f * t, 0.86f * t),
                                            ProfilePoint(1.05f * t, t), ProfilePoint(1.7f * t, 0.7f * t),
                                            ProfilePoint(2.2f * t, 0.0f)};
  revolve_into(b, base, axis, profile, BULB_SEGMENTS, false, 0, BULB_COLOUR);
}

float stem_radius(float h) { return std::min(0.02f * h + 0.006f, STEM_RADIUS_CAP); }

// Builds the stem as three straight sections through c0 to c3. Neighbouring sections meet with the
// same radius (1.15 r, then 0.9 r), so the taper shows no step. The highest point is c2, at h; the
// tip c3 reaches farther out but drops to 0.93 h, which makes the arch. The length h must be above
// zero, or c1 and c2 coincide and stem_section divides by zero.
void stemmed_lantern_into(LifeChunks& chunks, glm::vec2 chunk_point, glm::vec3 p, glm::vec3 lean, float h, float bulb) {
  const float r = stem_radius(h);
  // The foot starts a little below the ground point, so the stem's open end stays buried on uneven
  // ground.
  const glm::vec3 c0(p.x, p.y - STEM_SINK, p.z);
  const glm::vec3 c1 = p + glm::vec3(0.0f, 0.62f * h, 0.0f) + 0.03f * h * lean;
  const glm::vec3 c2 = p + glm::vec3(0.0f, h, 0.0f) + 0.2f * h * lean;
  const glm::vec3 c3 = p + glm::vec3(0.0f, TIP_HEIGHT * h, 0.0f) + TIP_REACH * h * lean;
  MeshBuffers& stems = chunk_buffers(chunks.stems, chunk_point.x, chunk_point.y);
  stem_section(stems, c0, c1, 1.4f * r, 1.15f * r);
  stem_section(stems, c1, c2, 1.15f * r, 0.9f * r);
  stem_section(stems, c2, c3, 0.9f * r, 0.65f * r);
  bulb_into(chunk_buffers(chunks.glow, chunk_point.x, chunk_point.y), c3, {0.0f, -1.0f, 0.0f}, bulb);
}

// Each spot's plants depend on its index in the span, so reordering or inserting spots regrows the
// ones after. All plants of a clump go into the chunk of the spot itself, even where one stands
// across a chunk border.
void clump_pass(LifeChunks& chunks, std::span<const Spot> spots) {
  for (std::size_t index = 0; index < spots.size(); ++index) {
    const auto i = static_cast<std::uint32_t>(index);
    const float x = spots[index].x, z = spots[index].z;
    const float s = 0.75f + 0.6f * forest_unit(i, SALT_SCALE);
    // The low two bits give 0 to 3, hence 2 to 5 plants.
    const std::uint32_t count = (forest_hash(i, SALT_COUNT) & 3u) + 2u;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t n = PLANTS_PER_SPOT_STRIDE * i + j;
      const float theta = TWO_PI * forest_unit(n, SALT_ANGLE);
      const float reach = 0.04f + 0.26f * forest_unit(n, SALT_REACH);
      const float ct = std::cos(theta), st = std::sin(theta);
      const glm::vec2 q(x + reach * ct, z + reach * st);
      const float h = ground_height(q.x, q.y);
      // One triangle: a base 0.06 wide across the outward direction, and a tip 0.13 farther out,
      // raised by 0.04. Its height comes from the ground at q alone.
      const std::array<glm::vec3, 3> leaf{glm::vec3(q.x - 0.03f * st, h, q.y + 0.03f * ct),
                                          glm::vec3(q.x + 0.03f * st, h, q.y - 0.03f * ct),
                                          glm::vec3(q.x + 0.13f * ct, h + 0.04f, q.y + 0.13f * st)};
      polygon_into(chunk_buffers(chunks.stems, x, z), leaf, LEAF_COLOUR);
      const float c = (0.034f + 0.034f * forest_unit(n, SALT_SIZE)) * s;
      if (forest_unit(n, SALT_STEMMED) < STEMMED_SHARE) {
        const float stem = (0.16f + 0.16f * forest_unit(n, SALT_STEM)) * s;
        stemmed_lantern_into(chunks, {x, z}, {q.x, h, q.y}, {ct, 0.0f, st}, stem, 0.9f * c);
      } else {
        const float tilt = 0.3f * forest_unit(n, SALT_TILT);
        const glm::vec3 axis = glm::normalize(glm::vec3(tilt * ct, 1.0f, tilt * st));
        // Slid back along its own tilted axis by a quarter of its size, so that the neck sits in
        // the ground instead of touching it at one point.
        bulb_into(chunk_buffers(chunks.glow, x, z), glm::vec3(q.x, h, q.y) - 0.25f * c * axis, axis, c);
      }
    }
  }
}

void start_ring_pass(LifeChunks& chunks, std::span<const Spot> ring, glm::vec2 start) {
  for (std::size_t index = 0; index < ring.size(); ++index) {
    const auto k = static_cast<std::uint32_t>(index);
    const glm::vec2 p(ring[index].x, ring[index].z);
    // A ring spot must not lie on the start point itself, where this direction would be zero
    // divided by zero.
    const glm::vec2 d = (start - p) / glm::length(start - p);
    const float h0_stem = RING_STEM_LOW + forest_unit(k, SALT_RING_HEIGHT) * (RING_STEM_HIGH - RING_STEM_LOW);
    const float h0 = ground_height(p.x, p.y);
    const glm::vec2 toward = p + TIP_REACH * h0_stem * d;
    const float h1 = ground_height(toward.x, toward.y);
    // Lengthens or shortens the stem by the ground's rise towards the tip, so lanterns hang about
    // equally high on a slope. With h0_stem 1.3 and ground 0.093 higher there, the stem becomes
    // 1.4 and its tip 0.93 x 1.4 = 1.302 above the foot, which is 1.209 above the higher ground,
    // as 0.93 x 1.3 gives on the flat.
    const float stem = h0_stem + (h1 - h0) / TIP_HEIGHT;
    stemmed_lantern_into(chunks, p, {p.x, h0, p.y}, {d.x, 0.0f, d.y}, stem, RING_BULB);
    MeshBuffers& glow = chunk_buffers(chunks.glow, p.x, p.y);
    // The two foot bulbs stand on opposite sides of the stem, across the lean. Their hash numbers
    // 4 k and 4 k + 1 never repeat between ring spots.
    const glm::vec2 p1(p.x + 0.16f * d.y, p.y - 0.16f * d.x);
    const float c1 = 0.04f + 0.02f * forest_unit(4 * k, SALT_FOOT);
    bulb_into(glow, {p1.x, ground_height(p1.x, p1.y) - 0.25f * c1, p1.y}, {0.0f, 1.0f, 0.0f}, c1);
    const glm::vec2 p2(p.x - 0.19f * d.y, p.y + 0.19f * d.x);
    const float c2 = 0.04f + 0.02f * forest_unit(4 * k + 1, SALT_FOOT);
    bulb_into(glow, {p2.x, ground_height(p2.x, p2.y) - 0.25f * c2, p2.y}, {0.0f, 1.0f, 0.0f}, c2);
  }
}

render::StandardMaterial vegetation_material() {
  render::StandardMaterial m;
  m.base_color = render::kWhite;
  m.perceptual_roughness = VEGETATION_ROUGHNESS;
  // Leaves are single triangles, so with culling they would disappear from one side.
  m.double_sided = true;
  m.cull = render::Cull::None;
  return m;
}

render::StandardMaterial glow_material() {
  render::StandardMaterial m;
  m.base_color = GLOW_BASE;
  // Only the starting value: breathe overwrites it from the same constant while the map runs.
  m.emissive = color_of(GLOW_EMISSIVE);
  m.perceptual_roughness = GLOW_ROUGHNESS;
  m.double_sided = true;
  m.cull = render::Cull::None;
  return m;
}

render::StandardMaterial mote_material() {
  render::StandardMaterial m;
  // Black, so that the colour of a mote comes from its emissive.
  m.base_color = render::Color{0.0f, 0.0f, 0.0f, 1.0f};
  m.emissive = MOTE_EMISSIVE;
  m.perceptual_roughness = MOTE_ROUGHNESS;
  return m;
}

// Moves each chunk's origin to the middle of its bounding box. The same offset is taken from the
// positions and added to the origin, so nothing shifts in the world. The map is emptied on return.
void gather_chunks(forest_gather::Ahead& ahead, ChunkMap&& chunks, std::uint32_t material, forest_trails::FadeOut fade,
                   ChunkLevels levels) {
  for (auto& [key, b] : chunks) {
    // Without a vertex the bounds stay infinite and their middle would be NaN; such a chunk keeps
    // its origin.
    if (!b.positions.empty()) {
      glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
      for (const glm::vec3& p : b.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      const glm::vec3 centre = (lo + hi) * 0.5f;
      for (glm::vec3& p : b.positions) p -= centre;
      b.origin += centre;
    }
    const math::Transform at{b.origin, {1, 0, 0, 0}, glm::vec3(1.0f)};
    engine::VisibilityRange range;
    range.fade_out_start = fade.start;
    range.fade_out_end = fade.end;
    forest_gather::gather_ahead(ahead, levels(buffers_into_mesh(std::move(b))), material, {at, range, false, false, std::nullopt});
  }
  chunks.clear();
}

render::Mesh thinned_ground(render::Mesh mesh) { return forest::thinned_in_cells(std::move(mesh), GROUND_PIECE_LEVELS); }

render::Mesh detailed_bulbs(render::Mesh mesh) { return forest::detailed_from(std::move(mesh), BULB_LOD_DISTANCES); }

forest_gather::Ahead gather_life(const LifePlacements& placements, glm::vec2 start) {
  LifeChunks chunks;
  clump_pass(chunks, placements.clump_spots);
  start_ring_pass(chunks, placements.start_ring, start);
  flower_pass(chunks, placements.meadow_spots);
  mushroom_pass(chunks, placements.trunk_spots);
  leaf_pass(chunks, placements.canopy_spots);
  // The chunks of a material are parts of one mesh: each fades by itself, all go out as one draw.
  forest_gather::Ahead ahead;
  // Farther out the ground keeps fewer of its flowers, mushrooms and leaves, and the plants fewer of
  // their stems and leaves (a centimetre thick, less than a pixel from 30 m on), each by its place.
  gather_chunks(ahead, std::move(chunks.ground), VEGETATION, GROUND_FADE, thinned_ground);
  // The lambda captures nothing, so it converts to the plain function pointer ChunkLevels, which
  // takes just the mesh.
  gather_chunks(ahead, std::move(chunks.stems), VEGETATION, PLANT_FADE,
                [](render::Mesh mesh) { return forest::thinned_in_cells(std::move(mesh)); });
  gather_chunks(ahead, std::move(chunks.glow), GLOW, PLANT_FADE, detailed_bulbs);
  return ahead;
}

LifeMaterials spawn_life(ecs::Commands& commands, engine::Assets& assets, const LifePlacements& placements,
                         glm::vec2 start, std::optional<render::Handle<render::StandardMaterial>> extra_glow) {
  return spawn_gathered_life(commands, assets, gather_life(placements, start), extra_glow);
}

LifeMaterials spawn_gathered_life(ecs::Commands& commands, engine::Assets& assets, const forest_gather::Ahead& life,
                                  std::optional<render::Handle<render::StandardMaterial>> extra_glow) {
  const LifeMaterials out{engine::add_scene_asset(assets.materials, vegetation_material()),
                          engine::add_scene_asset(assets.materials, glow_material())};
  // The order is fixed by VEGETATION (0) and GLOW (1), the numbers gather_life stored with the
  // chunks.
  const std::array<render::Handle<render::StandardMaterial>, 2> materials{out.vegetation, out.glow};
  forest_gather::spawn_ahead(commands, assets, life, materials);

  LanternGlow glow{{{out.glow, GLOW_EMISSIVE}}};
  // The caller's extra material pulses about the same base, in step with the lanterns.
  if (extra_glow) glow.entries.push_back({*extra_glow, GLOW_EMISSIVE});
  commands.insert_resource(std::move(glow));

  std::optional<render::Mesh> sphere = render::icosphere(1.0f, 1);
  if (!sphere) fatal::end("mote mesh");
  const render::Handle<render::Mesh> mote_mesh =
      engine::add_scene_asset(assets.meshes, forest::detailed_from(std::move(*sphere), forest::MOTE_LOD_DISTANCES));
  const render::Handle<render::StandardMaterial> mote = engine::add_scene_asset(assets.materials, mote_material());
  // Scale zero keeps the motes from showing at the origin before drift first places them.
  const math::Transform hidden{glm::vec3(0.0f), {1, 0, 0, 0}, glm::vec3(0.0f)};
  for (std::uint32_t i = 0; i < MOTE_COUNT; ++i) {
    engine::Mesh3d drawn = engine::held_mesh3d(assets, mote_mesh, mote);
    drawn.item.casts_shadows = false;
    commands.spawn(world::WorldEntity{}, std::move(drawn), hidden, ecs::GlobalTransform{math::to_matrix(hidden)}, Mote{i});
  }
  return out;
}

// Eases between the two angles by a smoothstep, flat at both ends: a quarter of the way gives
// 0.0625 x 2.5 = 0.156, halfway 0.5. A projection that is not a perspective counts as wide.
float scope_fade(const render::Projection& projection) {
  const auto* p = std::get_if<render::Perspective>(&projection);
  if (!p) return 1.0f;
  const float u = std::clamp((p->fov_y - SCOPE_FOV_LOW) / SCOPE_FOV_SPAN, 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

// Computed afresh from seed and time, with nothing carried over between frames. Height is measured
// from the ground under the mote; the camera's own height plays no part.
MotePose mote_pose(std::uint32_t seed, float t, glm::vec3 camera, float scope) {
  using forest_dens::unit_hash;
  const float u1 = unit_hash(seed, SALT_U1), u2 = unit_hash(seed, SALT_U2), u3 = unit_hash(seed, SALT_U3),
              u4 = unit_hash(seed, SALT_U4), u5 = unit_hash(seed, SALT_U5), u6 = unit_hash(seed, SALT_U6),
              u7 = unit_hash(seed, SALT_U7);
  const float phase = TWO_PI * u1;
  const auto wrap = [](float v) { return wrap_positive(v, BOX_SIDE) - 0.5f * BOX_SIDE; };
  // Wrapping the offset from the camera, then adding the camera back, keeps a mote in its world
  // place while the viewer walks. For a drifted place of 20, a camera at 0 gives 20 - 15 = 5, so x
  // is 5; at 10 it gives -5, so x is still 5. At 25 it wraps to 10 and x is 35, one box farther
  // on.
  const float dx = wrap(BOX_SIDE * u6 + 0.11f * t + 0.9f * std::sin(0.21f * t + phase) - camera.x);
  const float dz = wrap(BOX_SIDE * u5 + 0.06f * t + 0.9f * std::cos(TWO_PI * u3 + 0.17f * t) - camera.z);
  // A steady climb of 0.035 a second takes 200 seconds through the box, then starts again at the
  // bottom.
  const float y_off = wrap_positive(0.5f * std::sin(TWO_PI * u2 + 0.13f * t) + BOX_HEIGHT * u4 + 0.035f * t, BOX_HEIGHT);
  const float x = camera.x + dx, z = camera.z + dz;
  const float half = 0.5f * BOX_SIDE;
  // Distance to the nearest face of the box. Size falls to zero there, so the jump to the opposite
  // face is not seen.
  const float edge = std::min({half - std::abs(dz), half - std::abs(dx), y_off, BOX_HEIGHT - y_off});
  const float f = std::clamp(edge / EDGE_FADE, 0.0f, 1.0f);
  const float size = (0.65f + 0.35f * std::sin(3.0f * phase + 1.9f * t)) * (u7 + 0.6f) * MOTE_SIZE * f * scope;
  return {{x, ground_height(x, z) + MOTE_LIFT + y_off, z}, size};
}

void drift(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings,
           ecs::Query<const engine::Camera, const ecs::GlobalTransform, ecs::With<WorldCamera>> cameras,
           ecs::Query<const Mote, math::Transform> motes) {
  if (!settings || settings->map != MapId::LanternWilds) return;
  const auto camera = cameras.single();
  if (!camera) return;
  const auto& [cam, at] = *camera;
  const glm::vec3 eye(at.matrix[3]);
  const float scope = scope_fade(cam.camera.projection);
  const float t = time->elapsed_secs();
  motes.each([&](const Mote& mote, ecs::Mut<math::Transform> transform) {
    const MotePose pose = mote_pose(mote.index, t, eye, scope);
    // Starts from the present transform, so the rotation is kept.
    math::Transform next = transform.get();
    next.translation = pose.position;
    next.scale = glm::vec3(pose.scale);
    transform.set_if_neq(next);
  });
}

// Swings between 0.68 and 1, once in about 5.7 seconds, and so never brightens past the base.
float breath(float t) { return 0.84f + 0.16f * std::sin(1.1f * t); }

void breathe(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings, ecs::OptRes<LanternGlow> glow,
             ecs::ResMut<engine::Assets> assets) {
  if (!glow || !settings || settings->map != MapId::LanternWilds || glow->entries.empty()) return;
  const float k = breath(time->elapsed_secs());
  for (const GlowEntry& e : glow->entries) {
    render::StandardMaterial* m = assets.write().materials.edit(e.material);
    // Scaled from the stored base each time, not from the current emissive, which would compound
    // the factor frame after frame.
    if (m) m->emissive = color_of(e.base_emissive * k);
  }
}

}  // namespace maps::forest_life
