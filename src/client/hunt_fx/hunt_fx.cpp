/*
 * Turns the latest hunt state into scene entities by comparing it each frame with what FxState
 * records as spawned. sync picks the running hunt or none and hands it to sync_frame, which lights
 * the pad, drops the trophies that no longer match and then spawns those without an entity. Props
 * outlive a hunt, while the entity records are cleared together with the entities they name. A
 * trophy is never edited in place: a new amount means a despawn and a fresh spawn.
 */
#include "client/hunt_fx/hunt_fx.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/hunt_pad_look/switches.h"
#include "client/deathmatch_online/play.h"
#include "game/maps/forest_ground.h"

namespace hunt_fx {

namespace {

// Just over a third of a turn (2.094 rad), so three cubes go once round the axis and each layer
// starts about 0.017 rad further on.
constexpr float CUBE_TURN = 2.1f;         // rad between cubes, about the vertical
constexpr float CUBE_REACH = 0.22f;       // m off the trophy's axis
constexpr float CUBE_FIRST_LAYER = 0.16f; // m
constexpr float CUBE_LAYER = 0.3f;        // m between layers
constexpr std::uint32_t CUBES_PER_LAYER = 3;

render::StandardMaterial loot_material(render::Color base, render::Color glow) {
  render::StandardMaterial m;
  m.base_color = base;
  m.emissive = glow;
  m.perceptual_roughness = 0.5f;
  m.metallic = 0.0f;
  m.reflectance = 0.5f;
  return m;
}

// Leaves state.props alone, so the next hunt reuses the meshes and materials. Emptying the records
// makes a repeated call do nothing and lets sync_frame spawn afresh.
void despawn_all(ecs::Commands& commands, FxState& state) {
  for (const Trophy& t : state.trophies) commands.entity(t.entity).despawn_recursive();
  state.trophies.clear();
  if (state.pad) commands.entity(*state.pad).despawn_recursive();
  state.pad.reset();
}

}  // namespace

// Integer division comes first, then the clamp: 5 gives 1 and is raised to 2, 14 gives 4, 40 gives
// 13 and is cut to 8.
std::uint32_t cube_count(std::uint16_t value) { return std::clamp<std::uint32_t>(value / VALUE_PER_CUBE, MIN_CUBES, MAX_CUBES); }

Props build_props(engine::Assets& assets) {
  Props p;
  p.cube_material = assets.materials.add(loot_material(render::srgb(0.9f, 0.66f, 0.22f), render::Color{1.6f, 0.95f, 0.25f, 1.0f}));
  render::StandardMaterial beam = loot_material(render::srgb(1.0f, 0.78f, 0.3f, 0.22f), render::Color{1.2f, 0.8f, 0.3f, 1.0f});
  beam.unlit = true;
  beam.alpha_mode = render::AlphaMode::Blend;
  p.beam_material = assets.materials.add(beam);
  p.cube_mesh = assets.meshes.add(render::cube(CUBE_EDGE));
  p.beam_mesh = assets.meshes.add(render::cylinder(BEAM_RADIUS, BEAM_HEIGHT, BEAM_SIDES, 1));
  p.pad_position = maps::forest_start_point();
  p.pad = hunt_pad_look::build(p.pad_position, assets.meshes, assets.materials);
  return p;
}

void drop_stale_trophies(std::vector<Trophy>& trophies, const std::vector<network_deathmatch::TrophyWire>& list, ecs::Commands& commands) {
  // The predicate despawns as well as decides; erase_if asks it once per element, so a dropped
  // trophy is despawned once.
  std::erase_if(trophies, [&](const Trophy& t) {
    const bool kept = std::any_of(list.begin(), list.end(), [&](const network_deathmatch::TrophyWire& w) {
      return w.id == t.id && w.amount == t.value;
    });
    if (!kept) commands.entity(t.entity).despawn_recursive();
    return !kept;
  });
}

void sync_children(ecs::ChildBuilder& trophy, std::uint32_t cubes, const Props& props) {
  for (std::uint32_t i = 0; i < cubes; ++i) {
    const float turn = CUBE_TURN * static_cast<float>(i);
    math::Transform at;
    // The layer is an integer division: cube 4 lies on layer 1, at 0.16 + 0.3 = 0.46 m.
    at.translation = glm::vec3(CUBE_REACH * std::cos(turn), CUBE_FIRST_LAYER + CUBE_LAYER * static_cast<float>(i / CUBES_PER_LAYER),
                               CUBE_REACH * std::sin(turn));
    at.rotation = glm::angleAxis(turn, glm::vec3(0.0f, 1.0f, 0.0f));
    trophy.spawn(engine::mesh3d(props.cube_mesh, props.cube_material), at, ecs::GlobalTransform{});
  }
  math::Transform beam;
  beam.translation = glm::vec3(0.0f, 0.5f * BEAM_HEIGHT, 0.0f);
  trophy.spawn(engine::mesh3d(props.beam_mesh, props.beam_material), beam, ecs::GlobalTransform{});
}

void sync_frame(ecs::Commands& commands, const hunt_client::HuntSnapshots* hunt, float now, engine::Assets& assets, FxState& state,
                std::optional<float> forced) {
  if (!hunt) {
    despawn_all(commands, state);
    return;
  }
  if (!state.props) state.props = build_props(assets);
  Props& props = *state.props;
  if (!state.pad) state.pad = hunt_pad_look::spawn(props.pad, commands, props.pad_position);
  hunt_pad_look::animate(props.pad, hunt->current.me, now, assets.materials, forced);

  const std::vector<network_deathmatch::TrophyWire>& list = hunt->current.trophies;
  // Must run before the loop below, which looks at ids alone: a pile whose amount changed has to
  // lose its old record first, or it would be skipped and keep its old cubes.
  drop_stale_trophies(state.trophies, list, commands);
  for (const network_deathmatch::TrophyWire& w : list) {
    if (std::any_of(state.trophies.begin(), state.trophies.end(), [&](const Trophy& t) { return t.id == w.id; })) continue;
    math::Transform at;
    at.translation = glm::vec3(w.position[0], w.position[1], w.position[2]);
    const ecs::Entity e = commands.spawn(at, ecs::GlobalTransform{}, engine::Visibility::Inherited, ecs::Name{"hunt trophy"})
                              .with_children([&](ecs::ChildBuilder& b) { sync_children(b, cube_count(w.amount), props); })
                              .id();
    state.trophies.push_back(Trophy{w.id, e, w.amount});
  }
}

void sync(ecs::Commands commands, ecs::Res<Controls> controls, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Assets> assets,
          ecs::Local<FxState> state) {
  const play::LocalDeathmatch* match = controls->deathmatch();
  const hunt_client::HuntSnapshots* hunt = match && match->active && match->hunt ? &*match->hunt : nullptr;
  if (!hunt && !state->props) return;  // nothing was ever spawned
  sync_frame(commands, hunt, time->elapsed_secs(), assets.bypass(), *state, hunt_pad_look::pad_look_progress());
}

}  // namespace hunt_fx
