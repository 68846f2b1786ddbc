#pragma once

#include "client/actors/remote_motion.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

// The fighters and drones in the world, drawn as placeholders: a capsule per fighter (lying when dead,
// none when hidden or when it is the camera's own), a box per active drone.
namespace play {

struct FighterFigure {
  std::uint8_t index = 0;
};
struct DroneFigure {
  std::uint8_t index = 0;
};

// A player of the offline deathmatch other than the local one, by slot.
struct CrowdFigure {
  std::uint8_t slot = 0;
};

inline constexpr float FIGURE_RADIUS = 0.3f;
inline constexpr float FIGURE_HALF_LENGTH = 0.55f;

// Where a fighter's capsule stands (and whether it is shown).
struct FigurePose {
  math::Transform at;
  bool shown = false;
};
FigurePose fighter_figure(const simulation::Fighter& fighter, bool own_view);

// Start-up: the two fighters' and the two drones' figures.
void spawn_figures(ecs::Commands& commands, engine::Assets& assets);

// Update: the figures follow the simulation (the remote fighter of an online duel through its motion buffer).
void sync_figures(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<Controls> controls,
                  ecs::Res<actors::RemoteMotion> motion, ecs::Res<ecs::Time> time,
                  ecs::Query<const FighterFigure, math::Transform, engine::Visibility> fighters,
                  ecs::Query<const DroneFigure, math::Transform, engine::Visibility> drones);

// Update: the crowd's figures follow the deathmatch players (all hidden without a deathmatch).
void sync_crowd(ecs::Res<Controls> controls, ecs::Query<const CrowdFigure, math::Transform, engine::Visibility> crowd);

}  // namespace play
