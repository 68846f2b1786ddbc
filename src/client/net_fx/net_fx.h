#pragma once

// Thrown nets on screen: while a net flies it opens from a small bundle and spins along its path; a net
// that has wrapped a player and is released falls, flattens and fades within 1.05 s, then goes with
// the mesh and materials it made. Nothing here touches the simulation.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/effects/flights.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace net_fx {

// The assets every flying net shares (resource, made once at start-up).
struct NetAssets {
  render::StrongHandle<render::StandardMaterial> cord_material;
  render::StrongHandle<render::StandardMaterial> weight_material;
  render::StrongHandle<render::Mesh> weight_mesh;
  render::StrongHandle<render::Mesh> net_mesh;
};

// The root of a flying net's visual: the net it shows (owner, shot counter) and when it appeared.
struct NetFlight {
  std::array<std::uint64_t, 2> net_identity{};
  float spawned_at = 0.0f;  // elapsed seconds
};
struct FlightWeight {};

// The root of a fallen net: the assets only it uses, its weights' start places and its age.
struct FallenNet {
  render::StrongHandle<render::StandardMaterial> cord_material;
  render::StrongHandle<render::StandardMaterial> weight_material;
  render::StrongHandle<render::Mesh> mesh;
  std::array<glm::vec3, 4> weight_positions{};  // relative to the root
  float age = 0.0f;
};
struct FallenCords {};
struct FallenWeight {
  std::uint8_t index = 0;  // into FallenNet::weight_positions
};

inline constexpr float NET_STEP_CAP = 0.05f;
inline constexpr float FALL_TIME = 1.05f;
inline constexpr float BUNDLE_SCALE = 0.16f;  // a new flight's size before it opens

// The wrap of a caught figure (a system of its own elsewhere) runs in this set: `install` orders it
// after the actor frame.
enum class NetWrap { Follow };

// Start-up: the net assets.
void setup(ecs::Commands commands, ecs::ResMut<engine::Assets> assets);
// Adds the net systems: `setup` at start-up, `fly` and `fall` after the duel flights, the wrap's set
// after `actors_frame`.
void install(ecs::App& app, ecs::Label actors_frame);

// The shortest turn from +z onto `dir` (unit).
glm::quat turn_from_z(glm::vec3 dir);
// A flight root's placement at `age` seconds for a net at `position` moving with `velocity`.
math::Transform flight_placement(glm::vec3 position, glm::vec3 velocity, float age);

// Update: one visual per flying net of the simulation and of the duel flights.
void fly(ecs::Commands commands, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ecs::Time> time,
         ecs::OptRes<NetAssets> assets, ecs::OptRes<effects::DuelFlights> flights,
         ecs::Query<ecs::Entity, const NetFlight, math::Transform, ecs::Opt<const ecs::Children>, ecs::Without<FlightWeight>> roots,
         ecs::Query<math::Transform, ecs::With<FlightWeight>, ecs::Without<NetFlight>> weights);
// Update: the fallen nets fall, flatten, fade and go.
void fall(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Assets> assets,
          ecs::Query<ecs::Entity, FallenNet, ecs::Opt<const ecs::Children>> roots,
          ecs::Query<math::Transform, ecs::With<FallenCords>, ecs::Without<FallenWeight>, ecs::Without<FallenNet>> cords,
          ecs::Query<const FallenWeight, math::Transform, ecs::Without<FallenCords>, ecs::Without<FallenNet>> fallen_weights);

// Leaves a fallen copy of a released wrap: its own mesh copied from `source`, its own blended materials.
void drop_net(ecs::Commands& commands, const NetAssets& net_assets, render::Store<render::Mesh>& meshes,
              render::Store<render::StandardMaterial>& materials, render::Handle<render::Mesh> source,
              const math::Transform& root, const std::array<glm::vec3, 4>& weight_positions);
// A copy of the material, blended (the defaults when the handle names none).
render::Handle<render::StandardMaterial> clone_blended_material(render::Store<render::StandardMaterial>& materials,
                                                                render::Handle<render::StandardMaterial> material);

}  // namespace net_fx
