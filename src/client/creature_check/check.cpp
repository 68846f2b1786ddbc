/*
 * Stages creatures before a fixed camera, takes a still of each pose and ends the run with a pass
 * or fail status. stage sets the creature list and cameras in Update, then capture in PostUpdate
 * records what was drawn and queues the still. Both work from CreatureCheck: frame counts the
 * stage calls, and posed_from, set once the animation players are bound, is the start from which
 * poses, stills and the end are timed. After the last pose, capture calls finish each frame until
 * it can decide.
 */
#include "client/creature_check/check.h"

#include <cstdio>

#include "base/anim_check/look.h"
#include "base/fatal/fatal.h"
#include "client/check_frame/frame.h"
#include "client/maps/forest.h"
#include "client/play/figures.h"
#include "client/play/camera.h"
#include "engine/animation/animation.h"

namespace creature_check {

namespace {

void say(std::string_view line) {
  // Flushing stdout first keeps the two streams in order when they share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

void end_run(ecs::World& world, int status) {
  // This only sends an event and returns, so callers have to return themselves.
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(status == 0 ? ecs::AppExit::success() : ecs::AppExit::error(status));
}

// What the first monster visual of `kind` plays this frame.
PlayerReading read_player(ecs::World& world, MonsterKind kind) {
  // The outer optional tells whether a visual was found, the inner is that visual's player. A
  // first visual without a player thus still counts as the first, and a later one is not read in
  // its place.
  std::optional<std::optional<ecs::Entity>> first;
  world.query<const actors::creature::CreatureVisual>().each([&](const actors::creature::CreatureVisual& v) {
    if (!first && v.kind == kind) first = v.player;
  });
  PlayerReading reading;
  if (!first || !*first || !world.alive(**first)) return reading;
  const animation::AnimationPlayer* player = world.get<animation::AnimationPlayer>(**first);
  if (!player) return reading;
  reading.playing = animation::playing_count(*player);
  if (!player->playing.empty()) reading.first_seek_time = player->playing.front().seek_time;
  return reading;
}

// How many meshes of the first monster visual of `kind` the frame drew in view.
std::uint64_t drawn_meshes(ecs::World& world, MonsterKind kind) {
  std::optional<ecs::Entity> visual;
  world.query<ecs::Entity, const actors::creature::CreatureVisual>().each(
      [&](ecs::Entity e, const actors::creature::CreatureVisual& v) {
        if (!visual && v.kind == kind) visual = e;
      });
  if (!visual) return 0;
  std::uint64_t drawn = 0;
  // Walks the whole tree under the visual, as meshes may sit on descendants; the order does not
  // matter to a count.
  std::vector<ecs::Entity> open{*visual};
  while (!open.empty()) {
    const ecs::Entity e = open.back();
    open.pop_back();
    const engine::ViewVisibility* seen = world.get<engine::ViewVisibility>(e);
    if (world.has<engine::Mesh3d>(e) && seen && seen->visible) ++drawn;
    if (const ecs::Children* children = world.get<ecs::Children>(e)) open.insert(open.end(), children->list.begin(), children->list.end());
  }
  return drawn;
}

void finish(ecs::World& world, CreatureCheck& check) {
  const bool on_disk = check_frame::stills_on_disk(check.dir, check.files);
  switch (finish_step(on_disk, check.files.size(), check.poses.size(), check.frame)) {
    // Nothing is changed on Wait, so the next frame's capture asks again.
    case Finish::Wait: return;
    case Finish::FailWithoutReport: end_run(world, 1); return;
    case Finish::Report: break;
  }
  const report_json::Value written = report(on_disk, check.files, check.states);
  check_frame::write_report(check.dir, written, OPTION);
  // The status is read back from the report, so the exit code and the file agree.
  const bool passed = std::get<bool>(std::get<report_json::Object>(written.v).at("passed").v);
  end_run(world, passed ? 0 : 1);
}

}  // namespace

void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  auto poses = read_poses(simulation::monster::contract_text(MonsterKind::Strider),
                          simulation::monster::contract_text(MonsterKind::Matriarch));
  if (const std::string* failed = std::get_if<std::string>(&poses)) fatal::end(*failed);
  CreatureCheck check;
  check.dir = *dir;
  check.poses = std::move(std::get<std::vector<CreaturePose>>(poses));
  app.insert_resource(std::move(check));
  // Runs after presentation and sync_creatures so that their writes do not replace the staged
  // values, and before draw so that the same frame shows them.
  app.add_systems(ecs::Update, ecs::systems(stage)
                                   .after(&play::presentation)
                                   .after(&play::sync_creatures)
                                   .before(&actors::creature::draw));
  // Visibility is marked by then, so drawn_meshes counts this frame's result and not the last
  // one's.
  app.add_systems(ecs::PostUpdate,
                  ecs::systems(capture).after(ecs::TransformSystem::Propagate).after(engine::ViewSystem::MarkVisibility));
}

void stage(ecs::ResMut<CreatureCheck> check, ecs::Res<world::Arena> arena, ecs::ResMut<actors::creature::Creatures> creatures,
           ecs::ResMut<view::ViewState> view, ecs::Query<const actors::creature::CreatureVisual> visuals,
           ecs::Query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>> cameras,
           ecs::Query<engine::Camera, ecs::With<view::GunCamera>> guns) {
  CreatureCheck& c = *check;
  ++c.frame;
  if (view.get().menu_open) view->menu_open = false;
  // The search runs once and its view is kept, even when too few points are clear; that case only
  // prints a message.
  if (!c.view) {
    const ViewFound found = search_view(*arena, maps::forest::crown_boxes());
    if (found.clear_points < VIEW_POINTS) say(NO_CLEAR_VIEW);
    c.view = found.view;
  }
  if (!c.posed_from) {
    std::size_t bound = 0;
    visuals.each([&](const actors::creature::CreatureVisual& v) { bound += v.player ? 1 : 0; });
    // Timing starts only when two visuals have a player, and posed_from is not moved afterwards.
    if (bound == 2) c.posed_from = c.frame;
  }
  const std::optional<std::size_t> on = pose_on(c.posed_from, c.frame, c.poses.size());
  std::vector<actors::creature::CreaturePose> listed = creatures_for(*c.view, on ? &c.poses[*on] : nullptr);
  if (creatures.get().list != listed) creatures->list = std::move(listed);

  math::Transform at;
  at.translation = c.view->eye;
  at.rotation = anim_check::look_along(c.view->target - c.view->eye);
  cameras.each([&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
    transform.set_if_neq(at);
    if (const auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != FIELD_OF_VIEW)
      std::get<render::Perspective>(camera->camera.projection).fov_y = FIELD_OF_VIEW;
  });
  guns.each([&](ecs::Mut<engine::Camera> camera) {
    if (camera.get().camera.active) camera->camera.active = false;
  });
}

void capture(ecs::World& world) {
  CreatureCheck& check = world.resource_mut<CreatureCheck>().bypass();
  if (!check.posed_from) {
    // This limit ends a run whose players are not bound in time, which would otherwise go on
    // waiting.
    if (check.frame > NEVER_POSED_AFTER) {
      say(NEVER_POSED);
      end_run(world, 1);
    }
    return;
  }
  if (poses_over(check.posed_from, check.frame, check.poses.size())) return finish(world, check);
  const std::optional<std::size_t> i = still_on(check.posed_from, check.frame, check.poses.size());
  if (!i) return;
  const CreaturePose& pose = check.poses[*i];
  const actors::creature::Creatures& shown = world.resource<actors::creature::Creatures>();
  // The state is recorded in the frame that asks for the still, and check.states and check.files
  // grow together, so entry n of each belongs to the same pose.
  check.states.push_back(state_record(pose, read_player(world, pose.kind), drawn_meshes(world, pose.kind), shown.list));
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), check.dir, pose.file, OPTION, check.files);
}

}  // namespace creature_check
