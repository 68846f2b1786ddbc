#pragma once

// The hunt's scene effects on the client: the one extract pad at the forest start point, glowing with the
// hunter's extraction and flashing when the banked total rises, and one "hunt trophy" per loot pile of
// the latest hunt state (a few loot cubes under a tall beam). Spawned and kept in step while a hunt runs,
// all removed when it stops; the shared meshes and materials are built once for the program's life.

#include <cstdint>
#include <optional>
#include <vector>

#include "client/hunt_client/hunt_client.h"
#include "client/hunt_pad_look/hunt_pad_look.h"
#include "client/play/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace hunt_fx {

inline constexpr float CUBE_EDGE = 0.3f;
inline constexpr float BEAM_RADIUS = 0.12f;
inline constexpr float BEAM_HEIGHT = 9.0f;
inline constexpr std::uint32_t BEAM_SIDES = 32;
inline constexpr std::uint32_t MIN_CUBES = 2, MAX_CUBES = 8;
inline constexpr std::uint32_t VALUE_PER_CUBE = 3;

// What every pad and trophy shares.
struct Props {
  hunt_pad_look::PadLook pad;
  render::Handle<render::Mesh> cube_mesh;
  render::Handle<render::Mesh> beam_mesh;
  render::Handle<render::StandardMaterial> cube_material;
  render::Handle<render::StandardMaterial> beam_material;
  glm::vec3 pad_position{0.0f};
};

struct Trophy {
  std::uint32_t id = 0;
  ecs::Entity entity;
  std::uint16_t value = 0;  // the one its cubes were built for
};

// The system's own state.
struct FxState {
  std::optional<Props> props;
  std::vector<Trophy> trophies;  // in the order they appeared
  std::optional<ecs::Entity> pad;
};

// The loot cubes of a trophy of `value`: value / 3, from 2 to 8.
std::uint32_t cube_count(std::uint16_t value);

Props build_props(engine::Assets& assets);

// Despawns the trophies whose id left the list or whose value changed.
void drop_stale_trophies(std::vector<Trophy>& trophies, const std::vector<network_deathmatch::TrophyWire>& list, ecs::Commands& commands);
// A trophy's cubes, in layers of three, and its beam.
void sync_children(ecs::ChildBuilder& trophy, std::uint32_t cubes, const Props& props);

// One frame over plain records: `hunt` is the running hunt's states, none when no hunt runs; `forced`
// stands for the command line's pad-look progress.
void sync_frame(ecs::Commands& commands, const hunt_client::HuntSnapshots* hunt, float now, engine::Assets& assets, FxState& state,
                std::optional<float> forced);

// Update: the pad and trophies of the live hunt in `Controls`.
void sync(ecs::Commands commands, ecs::Res<Controls> controls, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Assets> assets,
          ecs::Local<FxState> state);

}  // namespace hunt_fx
