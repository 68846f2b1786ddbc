#include "client/play/figures.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/deathmatch_online/online.h"
#include "client/actors/model.h"
#include "client/play/cues.h"
#include "client/play/deathmatch.h"
#include "client/play/step_feedback.h"

namespace play {

void spawn_figures(ecs::Commands& commands, engine::Assets& assets) {
  actors::build_soldier_kit(commands, assets);
  // Monsters: a pool of unit capsules (radius 0.5, two long) stretched over their hit zones.
  const auto zone_mesh = assets.meshes.add(render::capsule(0.5f, 0.5f, 16, 8));
  render::StandardMaterial hide;
  hide.base_color = render::srgb(0.42f, 0.3f, 0.24f);
  hide.perceptual_roughness = 0.85f;
  const auto hide_material = assets.materials.add(hide);
  for (std::uint8_t i = 0; i < CREATURE_ZONES; ++i)
    commands.spawn(CreatureZone{i}, engine::mesh3d(zone_mesh, hide_material), math::Transform{}, ecs::GlobalTransform{},
                   engine::Visibility::Hidden);
}

void refresh_crowd(const LocalDeathmatch* match, actors::Crowd& crowd) {
  if (!match || !match->active) {
    if (!crowd.fighters.empty()) crowd.fighters.clear();
    return;
  }
  const std::size_t slots = match->sim.players.size();
  crowd.fighters.resize(slots);
  for (std::size_t slot = 0; slot < slots; ++slot)
    crowd.fighters[slot] = slot == match->local_slot ? std::nullopt : deathmatch_online::fighter_view(*match, slot);
  if (crowd.outfits.size() != slots) {
    crowd.outfits.resize(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) crowd.outfits[slot] = actors::crowd_outfit(slot);
  }
}

void sync_crowd(ecs::Res<Controls> controls, ecs::ResMut<actors::Crowd> crowd) {
  const LocalDeathmatch* match = controls->deathmatch();
  // Rewritten every frame of a match; left untouched (no change mark) once emptied.
  if ((!match || !match->active) && crowd.get().fighters.empty()) return;
  refresh_crowd(match, *crowd);
}

void sync_creatures(ecs::Res<Controls> controls, ecs::ResMut<actors::creature::Creatures> creatures, ecs::Local<bool> was_live) {
  const LocalDeathmatch* match = controls->deathmatch();
  if (!match || !match->active || !match->hunt) {
    if (*was_live) {
      creatures->list.clear();
      *was_live = false;
    }
    return;
  }
  hunt_client::creature_poses(*match->hunt, network::monotonic_now(), creatures->list);
  *was_live = true;
}

void creature_capsules(const actors::creature::Creatures& creatures, std::vector<simulation::monster::ZoneCapsule>& out) {
  out.clear();
  std::vector<simulation::monster::ZoneCapsule> one;
  for (const actors::creature::CreaturePose& pose : creatures.list) {
    simulation::monster::Monster m = simulation::monster::Monster::spawn(pose.kind, pose.position, pose.yaw);
    const std::optional<std::size_t> clip = simulation::monster::model(pose.kind).clip_index(pose.clip);
    m.clip = clip ? *clip : simulation::monster::resting_clip(pose.kind);
    m.time = std::isfinite(pose.clip_time) ? pose.clip_time : 0.0f;
    m.capsules_into(one);
    out.insert(out.end(), one.begin(), one.end());
  }
}

math::Transform zone_transform(const simulation::monster::ZoneCapsule& c) {
  const glm::vec3 along = c.end - c.start;
  const float length = glm::length(along);
  math::Transform at;
  at.translation = (c.start + c.end) * 0.5f;
  at.scale = glm::vec3(2.0f * c.radius, 0.5f * length + c.radius, 2.0f * c.radius);
  if (length > 1e-4f) {
    const glm::vec3 dir = along / length;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float d = glm::dot(up, dir);
    if (d < -0.9999f) at.rotation = glm::angleAxis(3.1415927f, glm::vec3(1.0f, 0.0f, 0.0f));
    else if (d < 0.9999f) at.rotation = glm::angleAxis(std::acos(d), glm::normalize(glm::cross(up, dir)));
  }
  return at;
}

void creature_figures(ecs::Res<actors::creature::Creatures> creatures, ecs::Local<std::vector<simulation::monster::ZoneCapsule>> capsules,
                      ecs::Query<const CreatureZone, math::Transform, engine::Visibility> zones) {
  creature_capsules(*creatures, *capsules);
  zones.each([&](const CreatureZone& zone, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    if (zone.index >= capsules->size()) {
      visible.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    at.set_if_neq(zone_transform((*capsules)[zone.index]));
    visible.set_if_neq(engine::Visibility::Inherited);
  });
}

void figure_view(ecs::Res<Controls> controls, ecs::ResMut<actors::FigureView> view) {
  const bool watching = controls->watch() != nullptr;
  if (view.get().own_shown != watching) view->own_shown = watching;
}

void landing_cues(ecs::Res<simulation::Simulation> sim, ecs::Res<world::Arena> arena, ecs::Res<ViewState> view,
                  ecs::Res<Settings> settings, ecs::ResMut<Cues> cues,
                  ecs::Query<const actors::Actor, const actors::ActorPose> actors) {
  if (view->menu_open) return;
  actors.each([&](const actors::Actor& actor, const actors::ActorPose& pose) {
    if (!pose.landed || actor.slot > 1 || !pose.ragdoll) return;
    const glm::vec3 body = pose.ragdoll->root;
    const std::uint8_t ground = ground_class(*sim, *settings, *arena, body);
    if (actor.slot == local_seat(*view)) play_own(*cues, cue::BODY_FALL, BODY_FALL_VOLUME, BODY_FALL_RANGE, ground);
    else play_at(*cues, cue::BODY_FALL, body, BODY_FALL_VOLUME, BODY_FALL_RANGE, ground);
  });
}

}  // namespace play
