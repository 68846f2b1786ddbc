#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "client/effects/box_surface.h"
#include "client/pyro/burst.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"

// The gameplay effects: tracers, impact flashes, sparks, dust, chips, marks, body-hit bursts, spark
// sprays and muzzle flashes. Every piece is a plain entity (a scaled unit sphere or unit disc in one of
// the shared materials, no shadow, the map scene's marker and one effect component) that `animate` ages
// and despawns; nothing is pooled. The tick does not spawn them itself: it appends requests, and
// spawn_requested turns them into entities the same frame.
namespace effects {

// ---- requests of the tick

enum class Kind : std::uint8_t { Shot, Impact, Muzzle, Explosion, DroneHit, Wreck };

inline constexpr std::uint8_t NO_DRONE = 255;

// One moment to show. A shot: `from` its origin, `to` its end, with the body-hit, no-impact and surface
// flags, the map and the local viewer's eye. A muzzle flash: `from` the shooter's eye, `to` the view
// direction. An impact (the kill-cam's body hit): `from` the point, `to` a point further along the shot.
struct Request {
  Kind kind = Kind::Impact;
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  float yaw = 0.0f;  // a wreck's facing
  float scale = 1.0f;
  std::uint64_t seed = 0;
  bool body_hit = false;
  bool no_impact = false;
  bool surface_flag = false;
  std::uint8_t map = 0;
  std::uint8_t theme = 0;  // a shot: the look theme it was fired under, which sets the surface flag before it spawns
  glm::vec3 viewer{0.0f};
  glm::vec3 centre{0.0f};  // a drone hit: the struck drone's centre (`to` the shot's origin)
  // A wreck: the match drone it was (its airframe is the presented one; none: a razor) and its velocity.
  std::uint8_t drone = NO_DRONE;
  glm::vec3 velocity{0.0f};
  bool operator==(const Request&) const = default;
};

// The hull a drone hit's sparks fly from: where the line from the shot's origin to the drone's centre
// enters a sphere of this radius (m) around it.
inline constexpr float HULL_RADIUS = 0.45f;
// The burst of a drone hit's request: on the hull facing the shot's origin.
pyro::Burst hull_hit_of(const Request& request);

// The frame's effect requests (resource), drained by spawn_requested.
struct Requests {
  std::vector<Request> list;
};

// ---- shared assets

inline constexpr std::size_t SURFACE_KINDS = 5;

// The meshes and standard materials every effect shares (resource), made once at start-up and never
// changed. The sphere and the disc have radius 1: an effect sizes them by its scale alone.
struct EffectAssets {
  render::StrongHandle<render::Mesh> sphere_mesh;  // icosahedron, edges divided once (80 triangles)
  render::StrongHandle<render::Mesh> disc_mesh;    // XY plane facing +Z, 32 rim vertices from +Y
  render::StrongHandle<render::StandardMaterial> debris_material;
  render::StrongHandle<render::StandardMaterial> puncture_material;
  render::StrongHandle<render::StandardMaterial> ember_material;
  render::StrongHandle<render::StandardMaterial> tracer_material;
  render::StrongHandle<render::StandardMaterial> flash_material;
  render::StrongHandle<render::StandardMaterial> spark_material;
  render::StrongHandle<render::StandardMaterial> dust_material;
  render::StrongHandle<render::StandardMaterial> halo_material;
  render::StrongHandle<render::StandardMaterial> mist_material;
  render::StrongHandle<render::StandardMaterial> droplet_material;
  render::StrongHandle<render::StandardMaterial> pool_material;
  render::StrongHandle<render::Mesh> rocket_body_mesh;
  render::StrongHandle<render::Mesh> rocket_nose_mesh;
  render::StrongHandle<render::Mesh> rocket_fin_mesh;
  render::StrongHandle<render::Mesh> rocket_nozzle_mesh;
  render::StrongHandle<render::Mesh> rocket_ring_mesh;
  render::StrongHandle<render::StandardMaterial> rocket_body_material;
  render::StrongHandle<render::StandardMaterial> rocket_trim_material;
  std::array<render::StrongHandle<render::StandardMaterial>, SURFACE_KINDS> chip_materials;
  std::array<render::StrongHandle<render::StandardMaterial>, SURFACE_KINDS> scuff_materials;
  std::array<render::StrongHandle<render::StandardMaterial>, SURFACE_KINDS> glow_materials;
};

// The 7 meshes and 28 materials, added to the stores.
EffectAssets make_assets(render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials);
// At client start-up, right after the weapon camera `camera` is spawned: makes the assets, queues the
// EffectAssets resource and spawns the full-screen overlay root the effect HUD lives under, drawn by
// that camera.
void build_assets(ecs::Commands& commands, render::Store<render::Mesh>& meshes,
                  render::Store<render::StandardMaterial>& materials, ecs::Entity camera);

// The stacking level of the effect HUD's overlay root.
inline constexpr std::int32_t OVERLAY_Z = 7;

// ---- particles and their animation

// A flying piece: velocity (m/s, world), spin (axis × rad/s, world), life left and life (s).
struct Particle {
  glm::vec3 velocity{0.0f};
  glm::vec3 spin{0.0f};
  float life_left = 0.0f;
  float life = 0.0f;
};
// A particle that grows by `rate` per second until it fades.
struct Swell {
  float rate = 0.0f;
};
// A mark on a surface: seconds until it goes.
struct Mark {
  float life_left = 0.0f;
};
// A pool under a fallen body: seconds since it appeared, final radius in metres.
struct Pool {
  float age = 0.0f;
  float size = 0.0f;
};

// The shortest-arc rotation taking +Z to the unit vector `to`.
glm::quat from_forward(glm::vec3 to);

// One particle shaped as a streak from `start` along the unit `direction`, flying along it at `speed`.
void spawn_streak(ecs::Commands& commands, const render::StrongHandle<render::Mesh>& mesh,
                  const render::StrongHandle<render::StandardMaterial>& material, glm::vec3 start, glm::vec3 direction,
                  float length, float width, float speed, float life);

// The frame step of every effect animation.
inline constexpr float MAX_STEP = 0.05f;

// Update: ages, moves, spins, shrinks and grows the effect pieces, and despawns the spent ones (all of
// them while a menu is shown; pools then keep their state).
void animate(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<view::ViewState> view,
             ecs::Query<ecs::Entity, math::Transform, Particle, ecs::Opt<const Swell>> particles,
             ecs::Query<ecs::Entity, math::Transform, Mark, ecs::Without<Particle>> marks,
             ecs::Query<math::Transform, Pool, ecs::Without<Particle>, ecs::Without<Mark>> pools);

// ---- shot impacts

// The impact's surface kind (0..4) for a surface hit at `point` with normal `normal` on `map`.
std::uint8_t surface_kind(std::uint8_t map, bool surface_flag, glm::vec3 point, glm::vec3 normal);

// What the tick hands over of one shown shot.
struct ShotEffect {
  glm::vec3 origin{0.0f};
  glm::vec3 end{0.0f};
  bool body_hit = false;
  bool no_impact = false;
  std::uint64_t seed = 0;
  bool surface_flag = false;
  std::uint8_t map = 0;
  glm::vec3 viewer{0.0f};
};

// A shot's visual trace: the tracer, a body-hit burst or a surface impact, the marks on every thin
// cover crossed, the debris and the glowing chips. `box_surfaces` are the global transforms of the
// BoxSurface entities; the end moves onto the box the shot meets near its simulated end. Returns the
// final end point.
glm::vec3 spawn_shot_effects(ecs::Commands& commands, const EffectAssets& assets, const world::Arena& arena,
                             std::span<const glm::mat4> box_surfaces, const ShotEffect& shot);
// The unit normal of the surface nearest `p` (ground, collider faces, ramps), −d when none is near;
// the zero vector when none can be formed.
glm::vec3 surface_normal(const world::Arena& arena, glm::vec3 p, glm::vec3 d);
// The scuff and the hole of a bullet mark lying on the surface.
void spawn_marks(ecs::Commands& commands, const EffectAssets& assets, glm::vec3 point, glm::vec3 normal, std::uint8_t kind);
// The hot chips of metal (kind 0: four) and rust (kind 3: three); none for other kinds.
void spawn_glow_chips(ecs::Commands& commands, const EffectAssets& assets, glm::vec3 point, glm::vec3 normal,
                      glm::quat rotation, std::uint64_t seed, std::uint8_t kind);

// ---- bursts, sprays and muzzle flashes

// Where a shot enters a body: flashes, embers thrown back, swelling mist and droplets (27 pieces).
void spawn_burst(ecs::Commands& commands, const EffectAssets& assets, glm::vec3 point, glm::vec3 direction,
                 std::uint64_t seed, float size);
// A glowing core in a sphere of ember streaks (15 pieces).
void spawn_spray(ecs::Commands& commands, const EffectAssets& assets, glm::vec3 point, std::uint64_t seed, float size);
// A flash disc and five sparks just ahead of the eye along the view; nothing for a zero view.
void spawn_muzzle_flash(ecs::Commands& commands, const EffectAssets& assets, glm::vec3 eye, glm::vec3 view,
                        std::uint64_t seed);
// Where the segment from `from` to `to` enters the sphere (its start when that is inside), else its
// closest approach when that lies within twice the radius; none beyond.
std::optional<glm::vec3> shot_entry_point(glm::vec3 from, glm::vec3 to, glm::vec3 centre, float radius);

// ---- seeds

// Seeds of the effects a step spawns, so that one moment always looks the same: a drone's wreck from the
// step and its side, an explosion from its point and the step, a range drone's wreck from its point
// and the step.
std::uint64_t wreck_seed(std::uint64_t tick, std::size_t side);
std::uint64_t explosion_seed(glm::vec3 point, std::uint64_t tick);
std::uint64_t range_wreck_seed(glm::vec3 point, std::uint64_t tick);

// The drone-down burst of a wreck request: at its place with its velocity, turned by its yaw about the
// vertical, of the presented airframe of its match drone (a razor for the range's drones).
pyro::Burst wreck_burst(const Request& wreck, const skins::PresentedDroneSkins* skins);

// Update: spawns the frame's requests; a drone's wreck goes out as its drone-down burst.
void spawn_requested(ecs::Commands commands, ecs::ResMut<Requests> requests, ecs::OptRes<EffectAssets> assets,
                     ecs::OptRes<world::Arena> arena, ecs::Query<const ecs::GlobalTransform, ecs::With<BoxSurface>> boxes,
                     ecs::OptResMut<ecs::Events<pyro::Burst>> bursts, ecs::OptRes<skins::PresentedDroneSkins> skins);

}  // namespace effects
