#pragma once

#include "client/actors/creature.h"
#include "client/actors/crowd.h"
#include "client/actors/remote_motion.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/simulation/monster.h"

// The fighters and drones in the world, drawn as placeholders: a capsule per fighter (lying when dead,
// none when hidden or when it is the camera's own), a box per active drone.
namespace play {

struct FighterFigure {
  std::uint8_t index = 0;
};
struct DroneFigure {
  std::uint8_t index = 0;
};

// The figure of crowd entry `slot` (a deathmatch or hunt player other than the local one), and the
// outfit its material shows (255: none yet).
struct CrowdFigure {
  std::uint8_t slot = 0;
  std::uint8_t outfit = 255;
};

// The crowd's placeholder materials, one per outfit in outfit order (resource).
struct CrowdLooks {
  std::vector<render::Handle<render::StandardMaterial>> by_outfit;
};

inline constexpr float FIGURE_RADIUS = 0.3f;
inline constexpr float FIGURE_HALF_LENGTH = 0.55f;

// One hit-zone capsule of the drawn monsters, by its place in the frame's flat list of capsules.
struct CreatureZone {
  std::uint8_t index = 0;
};
inline constexpr std::uint8_t CREATURE_ZONES = 64;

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

// Update: the crowd follows the players of the deathmatch or hunt in `Controls`; emptied on the first
// frame without one.
void sync_crowd(ecs::Res<Controls> controls, ecs::ResMut<actors::Crowd> crowd);
// The same over plain records (the system's body).
void refresh_crowd(const LocalDeathmatch* match, actors::Crowd& crowd);

// Update, after sync_crowd: the crowd's figures stand where its fighters are, dressed by outfit (all
// hidden without a crowd).
void crowd_figures(ecs::Res<actors::Crowd> crowd, ecs::OptRes<CrowdLooks> looks,
                   ecs::Query<CrowdFigure, math::Transform, engine::Visibility, engine::Mesh3d> figures);

// Update: during a live online hunt, the monsters to draw this frame from the hunt's two newest states;
// emptied once when the hunt stops being live, otherwise left to whoever fills it.
void sync_creatures(ecs::Res<Controls> controls, ecs::ResMut<actors::creature::Creatures> creatures, ecs::Local<bool> was_live);

// The monsters' posed hit-zone capsules, in list order (a monster's zones in its model's order).
void creature_capsules(const actors::creature::Creatures& creatures, std::vector<simulation::monster::ZoneCapsule>& out);

// A unit capsule's transform that covers one zone capsule.
math::Transform zone_transform(const simulation::monster::ZoneCapsule& capsule);

// Update, after sync_creatures: the monsters drawn as their posed hit zones.
void creature_figures(ecs::Res<actors::creature::Creatures> creatures, ecs::Local<std::vector<simulation::monster::ZoneCapsule>> capsules,
                      ecs::Query<const CreatureZone, math::Transform, engine::Visibility> zones);

}  // namespace play
