#pragma once

// The pieces a destroyed drone throws: wreck::scatter spawns one per kit template from each drone-down
// burst; wreck::tumble flies them under gravity against the arena, lets them glance off walls, bounce and
// come to rest, and sinks them into the floor before they go at 14.5 s. Every number of a wreck comes from
// its burst's seed.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "base/math/transform.h"
#include "client/pyro/burst.h"
#include "client/pyro/pyro.h"
#include "client/view/records.h"
#include "client/wreck/kit.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"

namespace wreck {

// One flying wreck piece (on its root; its parts and, on a hull, its fire light are children).
struct Piece {
  std::vector<render::StrongHandle<render::StandardMaterial>> glow;  // a hull's own copies of the glowing materials
  std::uint64_t seed = 0;      // its random stream, moved on at every emission of its fire
  glm::vec3 velocity{0.0f};    // m/s, world
  glm::vec3 spin{0.0f};        // rad/s about world axes
  float rest = 0.0f;           // height of its origin above the floor when it lies still
  float age = 0.0f;
  float burn_left = 0.0f;
  float burn_total = 0.0f;     // burn_left / burn_total is its heat
  float next_puff = 0.0f;      // seconds to its next emission
  bool resting = false;
  PieceKind kind = PieceKind::Hull;
};

// On the point light child of a hull piece: its flicker's phase, in [0, 100).
struct Firelight {
  float phase = 0.0f;
};

inline constexpr float kPieceLife = 14.5f;  // seconds
inline constexpr float kMaxStep = 0.05f;    // the wreck systems' longest frame step

// The random stream a burst's wreck draws from: the pyro emitters' SplitMix64 draws from a start of its own.
pyro::Stream wreck_stream(std::uint64_t seed);

// Spawns the wreck of one drone-down burst from a built kit.
void spawn_wreck(ecs::Commands& commands, engine::Assets* assets, const ModelKit& kit, const pyro::Burst::DroneDown& burst);

// Update, after wreck::prepare: each drone-down burst (the ones waiting for their kit first) becomes a
// wreck, or waits (at most kMaxPending) while its skin's kit is not built, asking for it.
void scatter(ecs::Commands commands, ecs::EventReader<pyro::Burst> bursts, ecs::ResMut<WreckKit> kit, ecs::OptResMut<engine::Assets> assets);

// The tumble's broad phase over the arena: its boxes, and its ramps' footprints as boxes, in grids of the
// tumble's own (also for arenas too small to build their own). A piece's wall ray is cast only when a box or
// ramp lies near it, and its floor is looked up among the boxes near it: the answers of the plain scan over
// all boxes. Built again only when the arena's boxes or ramps change.
// Where no box, ramp or hole can lie under a point of a floor cell, the floor there is the ground itself.
struct WallGrid {
  world::BoxGrid boxes;                      // the arena's boxes, for the floor
  world::BoxGrid obstacles;                  // the boxes and then the ramps' footprints, for the walls
  std::vector<world::ColliderBox> obstacle_boxes;
  std::vector<world::Ramp> built_ramps;
  std::vector<world::HoleRect> built_holes;
  std::vector<std::uint8_t> bare;            // per cell of `boxes`: 1 where the floor is the flat ground
  bool built = false;
};

// The ray and floor queries of one frame against the arena.
struct ArenaProbes {
  world::RayProbe rays;
  world::FloorProbe floors;
  const WallGrid* walls = nullptr;  // the broad phase; none: every ray is cast
};
// The arena's ray probe, and its floor probe over its own grid or `kept`'s; `kept` built first when it does
// not match the arena.
ArenaProbes arena_probes(const world::Arena& arena, WallGrid& kept);
// The floor under `next` as the probes' floor query gives it for the tumble's step allowance, the ground itself
// straight away over a bare cell.
float floor_at(const ArenaProbes& probes, glm::vec3 next);
// Whether a horizontal ray of `length` from `origin` may meet a box or ramp of the arena (always true with a
// terrain, or for a ray that is not finite); false only when no box or ramp lies near it.
bool may_meet_wall(const WallGrid& walls, const world::Arena& arena, glm::vec3 origin, glm::vec3 direction, float length);

// One frame's flight of a piece that is not resting, dt already capped: gravity and drag, a glance off a
// wall, a bounce on or rest at the floor, the turn. Without probes the floor is the plane y = 0.
void fly(Piece& piece, math::Transform& at, float dt, const ArenaProbes* probes);

// Update, after wreck::scatter: moves every piece; removes it at the end of its life, below y = -30 and
// whenever a menu is open.
void tumble(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::OptRes<view::ViewState> view, ecs::OptRes<world::Arena> arena,
            ecs::Local<WallGrid> walls, ecs::Query<ecs::Entity, Piece, math::Transform> pieces);

}  // namespace wreck
