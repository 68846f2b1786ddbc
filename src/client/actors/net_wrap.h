#pragma once

// The net that drapes a figure caught by it, in every mode: a lattice of cords and knots strung between
// eight rings from the head down to the feet, four weights hanging from the lowest ring. It follows the
// figure's pose, lands loose and a little high and pulls tight within TIGHTEN_SECONDS, its lowest ring
// swaying for a moment; freed near where it last hung, the net is handed to the net effects to fall.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <glm/vec3.hpp>

#include "base/math/transform.h"
#include "client/actors/actor.h"
#include "client/actors/crowd.h"
#include "client/net_fx/mesh.h"
#include "client/net_fx/net_fx.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/poses/pose.h"
#include "game/simulation/simulation.h"

namespace actors::net_wrap {

inline constexpr std::size_t NET_ROWS = 8;
inline constexpr std::size_t NET_COLUMNS = 16;
inline constexpr float CORD_DROP = 0.11f;  // metres below the edge point

inline constexpr std::uint64_t LAST_SLOT = ACTOR_SLOTS - 1;  // a wrap's slot above it reads it
inline constexpr float STEP_CAP = 0.05f;         // s: the longest frame the tightening takes
inline constexpr float TIGHTEN_SECONDS = 0.28f;  // from landing to the rest size
inline constexpr float LOOSE_WIDTH = 0.45f;      // a landing net is this much wider
inline constexpr float LOOSE_LIFT = 0.22f;       // m: and this much higher (less down the rings)
inline constexpr float DROP_REACH = 1.5f;        // m: a net is dropped only for an actor freed this close

// Eight rows of sixteen points, row-major; the last row is the net's lower edge.
using Lattice = std::array<glm::vec3, NET_ROWS * NET_COLUMNS>;

// The four cords' hanging points: point k of the last row, CORD_DROP lower, for each of `points` (each
// below NET_COLUMNS; the caller passes 0, 4, 8 and 12). A number past the row ends the program.
std::array<glm::vec3, 4> anchor_points(const std::array<std::uint64_t, 4>& points, const Lattice& net);

// On the hidden child of each figure that carries its net (identity transform, so the mesh is built in
// the figure's frame).
struct NetWrap {
  static NetWrap of_slot(std::uint64_t slot) {
    NetWrap w;
    w.slot = slot;
    return w;
  }
  std::array<glm::vec3, 4> anchors{};  // the weights of the last shown frame, figure frame
  math::Transform root{};              // the actor's root of the last shown frame
  std::uint64_t slot = 0;              // the figure's actor slot
  render::StrongHandle<render::Mesh> mesh;  // made on the first shown frame; goes with the wrap
  float timer = 0.0f;                  // s since last shown
  bool started = false;                // in use since last shown (worn)
};
// On the four weight children of a wrap.
struct WrapWeight {
  std::uint64_t index = 0;  // 0..3, into NetWrap::anchors
};

// The actor's record as far as the net goes.
struct CaughtRecord {
  std::uint16_t health = 0;
  bool netted = false;
  bool hidden = false;  // a frozen copy of an unseen opponent: never wrapped, drops nothing
};
// Slots 0 and 1 the simulation's fighters, others their crowd entry (a slot above LAST_SLOT reads it);
// no crowd, an index past it or an empty entry: none.
std::optional<CaughtRecord> caught_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd);

// The tightening `timer` seconds after landing: the width factor, the lift and the lowest ring's sway
// at elapsed time `now` for wrap slot `slot`.
struct Tightening {
  float loose = 1.0f;
  float lift = 0.0f;
  float sway = 0.0f;
};
Tightening tightening(float timer, std::uint64_t slot, float now);

// A ring of the net around the figure: its centre and its radii across (x) and along (z) the figure.
struct Ring {
  glm::vec3 centre{0.0f};
  float across = 0.0f;
  float along = 0.0f;
};
std::array<Ring, NET_ROWS> rings(const poses::FigurePose& pose);

// The lattice points on those rings, tightened as given.
Lattice lattice(const std::array<Ring, NET_ROWS>& rings, const Tightening& t);

// The net's cords and knots with the four weight cords; `anchors` gets the weights' places.
void lattice_geometry(const Lattice& net, net_fx::CordBuffers& out, std::array<glm::vec3, 4>& anchors);

// Spawns a wrap's net and four weights under it once it is shown first (nothing when it is gone by then).
void follow_children(ecs::Commands& commands, ecs::Entity wrap, const net_fx::NetAssets& assets,
                     render::Handle<render::Mesh> mesh, const std::array<glm::vec3, 4>& anchors);

// Per frame, every wrap: shown over a posed figure whose actor is caught (not hidden), hidden otherwise;
// releasing the actor drops a copy of the net. Without `NetAssets` it does nothing.
void follow(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::OptRes<Crowd> crowd,
            ecs::OptRes<net_fx::NetAssets> net_assets, ecs::ResMut<engine::Assets> assets,
            ecs::Query<const Actor, const ActorPose, ecs::Without<NetWrap>, ecs::Without<WrapWeight>> actors,
            ecs::Query<ecs::Entity, NetWrap, engine::Visibility, ecs::Opt<const ecs::Children>> wraps,
            ecs::Query<const WrapWeight, math::Transform, ecs::Without<Actor>, ecs::Without<NetWrap>> weights);

}  // namespace actors::net_wrap
