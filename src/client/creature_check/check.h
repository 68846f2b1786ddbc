#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/report_json/json.h"
#include "client/actors/creature.h"
#include "client/creature_check/poses.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/arena.h"

// The creature check run ("--creature-check DIR"): both hunt monsters placed in a clear view from the
// forest's first spawn, posed clip by clip, one still a pose, then "report.json" and the end of the run.
namespace creature_check {

// Resource, present only while the check runs.
struct CreatureCheck {
  std::filesystem::path dir;
  std::vector<CreaturePose> poses;
  std::vector<std::string> files;  // the stills asked for so far
  report_json::Array states;       // one record a still, in the order taken
  std::optional<std::uint32_t> posed_from;  // the frame both monster models could first be posed
  std::optional<CreatureView> view;
  std::uint32_t frame = 0;
};

// With "--creature-check DIR" among `args`: the folder, the poses from the embedded contracts, the check
// clock, the resource and the two systems. Without it nothing changes.
void install(ecs::App& app, const std::vector<std::string>& args);

// Update, after the presentation, before the monsters are drawn: the frame counted, the view searched
// once, the frame's pose written into `Creatures`, the world camera on the view, the rifle layer off.
void stage(ecs::ResMut<CreatureCheck> check, ecs::Res<world::Arena> arena, ecs::ResMut<actors::creature::Creatures> creatures,
           ecs::ResMut<view::ViewState> view, ecs::Query<const actors::creature::CreatureVisual> visuals,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::Camera, ecs::With<view::GunCamera>> guns);

// Post-update, after the transforms and the visibility of the frame: each pose's still and state
// record, then, with every still on disk, the report and the end of the run.
void capture(ecs::World& world);

}  // namespace creature_check
