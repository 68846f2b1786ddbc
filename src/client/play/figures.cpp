#include "client/play/figures.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"

namespace play {

namespace {

const render::Color SIDE_COLOURS[2] = {render::srgb(0.25f, 0.45f, 0.85f), render::srgb(0.85f, 0.3f, 0.2f)};
const glm::vec3 DRONE_SIZE(0.7f, 0.22f, 0.7f);
constexpr float CROUCHED_SCALE = 0.62f;
// Placeholder tints of the eight outfits, in outfit order (vanguard, canopy, glacier, nightfall, freight,
// heirloom, wraith, arctic).
const render::Color OUTFIT_TINTS[8] = {render::srgb(0.36f, 0.42f, 0.28f), render::srgb(0.47f, 0.5f, 0.3f),
                                       render::srgb(0.7f, 0.78f, 0.84f),  render::srgb(0.14f, 0.16f, 0.24f),
                                       render::srgb(0.82f, 0.5f, 0.16f),  render::srgb(0.5f, 0.33f, 0.2f),
                                       render::srgb(0.22f, 0.22f, 0.24f), render::srgb(0.9f, 0.92f, 0.94f)};

}  // namespace

FigurePose fighter_figure(const simulation::Fighter& f, bool own_view) {
  FigurePose pose;
  pose.shown = !f.hidden && !own_view;
  const float height = 2.0f * (FIGURE_HALF_LENGTH + FIGURE_RADIUS);
  const glm::quat facing = glm::angleAxis(f.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  if (f.health == 0) {
    // Lying along the facing, on the ground.
    pose.at.rotation = facing * glm::angleAxis(1.5707964f, glm::vec3(1.0f, 0.0f, 0.0f));
    pose.at.translation = f.feet + glm::vec3(0.0f, FIGURE_RADIUS, 0.0f);
    return pose;
  }
  const float scale = f.crouched ? CROUCHED_SCALE : 1.0f;
  pose.at.rotation = facing;
  pose.at.scale = glm::vec3(1.0f, scale, 1.0f);
  pose.at.translation = f.feet + glm::vec3(0.0f, height * 0.5f * scale, 0.0f);
  return pose;
}

void spawn_figures(ecs::Commands& commands, engine::Assets& assets) {
  const auto capsule = assets.meshes.add(render::capsule(FIGURE_RADIUS, FIGURE_HALF_LENGTH, 16, 8));
  const auto box = assets.meshes.add(render::cuboid(DRONE_SIZE));
  CrowdLooks looks;
  for (const render::Color& tint : OUTFIT_TINTS) {
    render::StandardMaterial m;
    m.base_color = tint;
    m.perceptual_roughness = 0.7f;
    looks.by_outfit.push_back(assets.materials.add(m));
  }
  for (std::uint8_t slot = 0; slot < simulation::deathmatch::MAX_PLAYERS; ++slot)
    commands.spawn(CrowdFigure{slot, actors::crowd_outfit(slot)}, engine::mesh3d(capsule, looks.by_outfit[actors::crowd_outfit(slot)]),
                   math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
  commands.insert_resource(std::move(looks));
  // Monsters: a pool of unit capsules (radius 0.5, two long) stretched over their hit zones.
  const auto zone_mesh = assets.meshes.add(render::capsule(0.5f, 0.5f, 16, 8));
  render::StandardMaterial hide;
  hide.base_color = render::srgb(0.42f, 0.3f, 0.24f);
  hide.perceptual_roughness = 0.85f;
  const auto hide_material = assets.materials.add(hide);
  for (std::uint8_t i = 0; i < CREATURE_ZONES; ++i)
    commands.spawn(CreatureZone{i}, engine::mesh3d(zone_mesh, hide_material), math::Transform{}, ecs::GlobalTransform{},
                   engine::Visibility::Hidden);
  for (std::uint8_t i = 0; i < 2; ++i) {
    render::StandardMaterial m;
    m.base_color = SIDE_COLOURS[i];
    m.perceptual_roughness = 0.6f;
    const auto material = assets.materials.add(m);
    commands.spawn(FighterFigure{i}, engine::mesh3d(capsule, material), math::Transform{},
                   ecs::GlobalTransform{}, engine::Visibility::Hidden);
    commands.spawn(DroneFigure{i}, engine::mesh3d(box, material), math::Transform{}, ecs::GlobalTransform{},
                   engine::Visibility::Hidden);
  }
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

void crowd_figures(ecs::Res<actors::Crowd> crowd, ecs::OptRes<CrowdLooks> looks,
                   ecs::Query<CrowdFigure, math::Transform, engine::Visibility, engine::Mesh3d> figures) {
  const actors::Crowd& c = *crowd;
  figures.each([&](ecs::Mut<CrowdFigure> figure, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible,
                   ecs::Mut<engine::Mesh3d> mesh) {
    const std::size_t slot = figure.get().slot;
    const std::optional<simulation::Fighter>* view = slot < c.fighters.size() ? &c.fighters[slot] : nullptr;
    if (!view || !*view) {
      visible.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    const std::uint8_t outfit = slot < c.outfits.size() ? c.outfits[slot] : actors::crowd_outfit(slot);
    if (looks && figure.get().outfit != outfit && outfit < looks->by_outfit.size()) {
      figure->outfit = outfit;
      mesh->item.material = looks->by_outfit[outfit];
    }
    const FigurePose pose = fighter_figure(**view, false);
    at.set_if_neq(pose.at);
    visible.set_if_neq(pose.shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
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

void sync_figures(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<Controls> controls,
                  ecs::Res<actors::RemoteMotion> motion, ecs::Res<ecs::Time> time,
                  ecs::Query<const FighterFigure, math::Transform, engine::Visibility> fighters,
                  ecs::Query<const DroneFigure, math::Transform, engine::Visibility> drones) {
  const std::size_t seat = view->seat == 1 ? 1 : 0;
  const bool first_person = !view->menu_open && !view->piloting && !controls->watch();
  const std::optional<actors::MotionSample> sample = controls->room() ? motion->sample(time->elapsed_secs()) : std::nullopt;
  fighters.each([&](const FighterFigure& figure, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    const std::size_t i = figure.index < 2 ? figure.index : 0;
    simulation::Fighter f = sim->fighters[i];
    if (i != seat && sample && f.health != 0) {
      f.feet = actors::sampled_position(*sample);
      f.yaw = actors::sampled_yaw(*sample);
      f.crouched = sample->later.crouched != 0;
    }
    const FigurePose pose = fighter_figure(f, first_person && i == seat);
    at.set_if_neq(pose.at);
    // In a deathmatch the rivals are the crowd's figures.
    const bool shown = pose.shown && !(controls->deathmatch() && i != seat);
    visible.set_if_neq(shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
  drones.each([&](const DroneFigure& figure, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    const simulation::Drone& d = sim->drones[figure.index < 2 ? figure.index : 0];
    const bool own = view->piloting && figure.index == seat;
    at.set_if_neq(math::Transform{d.position, glm::angleAxis(d.yaw, glm::vec3(0.0f, 1.0f, 0.0f)), glm::vec3(1.0f)});
    visible.set_if_neq(d.active && !d.hidden && !own ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
}

}  // namespace play
