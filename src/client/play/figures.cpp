#include "client/play/figures.h"

#include <glm/gtc/quaternion.hpp>

#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"

namespace play {

namespace {

const render::Color SIDE_COLOURS[2] = {render::srgb(0.25f, 0.45f, 0.85f), render::srgb(0.85f, 0.3f, 0.2f)};
const glm::vec3 DRONE_SIZE(0.7f, 0.22f, 0.7f);
constexpr float CROUCHED_SCALE = 0.62f;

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
  render::StandardMaterial crowd_look;
  crowd_look.base_color = render::srgb(0.8f, 0.55f, 0.2f);
  crowd_look.perceptual_roughness = 0.6f;
  const auto crowd_material = assets.materials.add(crowd_look);
  for (std::uint8_t slot = 0; slot < simulation::deathmatch::MAX_PLAYERS; ++slot)
    commands.spawn(CrowdFigure{slot}, engine::mesh3d(capsule, crowd_material), math::Transform{}, ecs::GlobalTransform{},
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

void sync_crowd(ecs::Res<Controls> controls, ecs::Query<const CrowdFigure, math::Transform, engine::Visibility> crowd) {
  const LocalDeathmatch* dm = controls->deathmatch.get();
  crowd.each([&](const CrowdFigure& figure, ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visible) {
    const std::optional<simulation::Fighter> view =
        dm && figure.slot != dm->local_slot ? deathmatch_online::fighter_view(*dm, figure.slot) : std::nullopt;
    if (!view) {
      visible.set_if_neq(engine::Visibility::Hidden);
      return;
    }
    const FigurePose pose = fighter_figure(*view, false);
    at.set_if_neq(pose.at);
    visible.set_if_neq(pose.shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);
  });
}

void sync_figures(ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<Controls> controls,
                  ecs::Res<actors::RemoteMotion> motion, ecs::Res<ecs::Time> time,
                  ecs::Query<const FighterFigure, math::Transform, engine::Visibility> fighters,
                  ecs::Query<const DroneFigure, math::Transform, engine::Visibility> drones) {
  const std::size_t seat = view->seat == 1 ? 1 : 0;
  const bool first_person = !view->menu_open && !view->piloting && !controls->watch;
  const std::optional<actors::MotionSample> sample = controls->room ? motion->sample(time->elapsed_secs()) : std::nullopt;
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
    const bool shown = pose.shown && !(controls->deathmatch && i != seat);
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
