#pragma once

// The actor frame: every figure follows its fighter. Each frame `animate` decides which figures are drawn,
// poses the living with the figure pose builder (the local fighter from the simulation, the other duel
// fighter through the remote motion buffer, the crowd from its records), starts the fall of a fighter that
// just died (once, from the death the frame recorded) and plays it back, then places every part of every
// figure from its pose or its fall.

#include <array>
#include <cstdint>
#include <optional>

#include "base/actors/motion.h"
#include "client/actors/actor.h"
#include "client/actors/crowd.h"
#include "client/actors/killcam.h"
#include "client/actors/remote_motion.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/actors/death.h"
#include "game/poses/figure_pose.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace actors {

// Resource the play frame writes: the local fighter's own figure is drawn (a spectator's view of the room).
struct FigureView {
  bool own_shown = false;
};

// The duel fighters' two newest live poses (the fall takes the figure's motion at death from them).
inline constexpr float RECENT_POSE_AGE = 0.25f;  // seconds: an older pose says nothing of the motion at death
struct RecentPoses {
  struct Entry {
    ragdoll::PoseSnapshot snapshot;
    float time = 0.0f;
  };
  std::array<std::array<std::optional<Entry>, 2>, 2> by_fighter{};  // [fighter][older, newer]
  void push(std::size_t fighter, const ragdoll::PoseSnapshot& snapshot, float time);
  std::optional<ragdoll::PosePair> pair(std::size_t fighter, float now) const;
};

// The ground under a world point for the pose builder, around an actor standing at `height`: a floor more
// than 0.26 below it (or none) counts as its own height, a higher one at most 0.34 above it.
float ground_probe(const world::Arena& arena, float height, glm::vec3 point);

// Whether an actor's record leaves it hidden: no record, an empty crowd entry, a hidden fighter.
const simulation::Fighter* actor_record(std::uint64_t slot, const simulation::Simulation& sim, const Crowd* crowd);

// Whether a present actor is drawn this frame.
bool actor_shown(std::uint64_t slot, const simulation::Simulation& sim, const view::ViewState& view, bool own_shown);

// The pose builder's input for a fighter shown at `position`, `yaw`, `pitch` aiming at `target`.
poses::FigureInput figure_input(const simulation::Fighter& record, glm::vec3 position, float yaw, float pitch,
                                glm::vec3 target, float dt);

// The remote fighter's drawn position for a sample of its buffer: on the straight line between the two
// snapshots, drawn toward the curve through their neighbours (by at most 0.06 m) when the buffer holds
// three or more and the moment lies strictly between them.
inline constexpr float CURVE_PULL = 0.06f;
glm::vec3 remote_position(const RemoteMotion& remote, const MotionSample& sample);

// What the frame draws a figure with: nothing (its parts keep their places), a pose, or a fall.
struct PartSource {
  enum class Kind : std::uint8_t { Empty, Pose, Fallen } kind = Kind::Empty;
  poses::FigurePose pose;
  const death::DeathReaction* fall = nullptr;
};

void animate(ecs::Res<simulation::Simulation> sim, ecs::Res<view::ViewState> view, ecs::Res<world::Arena> arena,
             ecs::Res<ecs::Time> time, ecs::Res<RemoteMotion> remote, ecs::OptRes<Crowd> crowd,
             ecs::OptRes<FigureView> figure_view, ecs::ResMut<death::DeathReactions> deaths,
             ecs::OptResMut<killcam::Killcam> killcam, ecs::Local<RecentPoses> recent,
             ecs::Query<const Actor, ActorPose, motion::Motion, math::Transform, engine::Visibility, ecs::Without<ActorPart>> roots,
             ecs::Query<const ActorPart, math::Transform, ecs::Without<Actor>> parts);

}  // namespace actors
