#pragma once

// The forest's living details: lantern plants grown into 16 m chunk meshes, the materials they glow
// and grow with, the motes that drift round the viewer, and the two per-frame systems that keep the
// motes moving and the lanterns breathing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/math/transform.h"
#include "client/maps/forest_geometry.h"
#include "client/maps/forest_gather.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace maps::forest_life {

// ---- what the build leaves for the systems

// One floating mote, by its number 0..89 (its seed).
struct Mote {
  std::uint32_t index = 0;
};
inline constexpr std::uint32_t MOTE_COUNT = 90;

// The glowing materials and the emissive each pulses about.
struct GlowEntry {
  render::Handle<render::StandardMaterial> material;
  glm::vec4 base_emissive{0.0f};
};
struct LanternGlow {
  std::vector<GlowEntry> entries;
};

// ---- lantern plants

inline constexpr glm::vec4 BULB_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 STEM_COLOUR{0.06f, 0.045f, 0.03f, 1.0f};
inline constexpr glm::vec4 LEAF_COLOUR{0.035f, 0.11f, 0.075f, 1.0f};

// A bulb of size t from `base` along the unit `axis`: 2.2 t long, widest (t) at 1.05 t.
void bulb_into(MeshBuffers& buffers, glm::vec3 base, glm::vec3 axis, float t);
// The stem's radius for a stem of length h.
float stem_radius(float h);
// A lantern on an arching stem from `base`, leaning along `lean`, its bulb hanging from the tip; the stem
// into the `stems` and the bulb into the `glow` buffers of the chunk of `chunk_point`.
void stemmed_lantern_into(LifeChunks& chunks, glm::vec2 chunk_point, glm::vec3 base, glm::vec3 lean, float stem_length,
                          float bulb_size);
// Two to five plants (leaf and bulb, on the ground or on a stem) at each clump spot.
void clump_pass(LifeChunks& chunks, std::span<const Spot> clump_spots);
// A tall hanging lantern at each start-ring spot leaning toward `start`, with two small bulbs at its foot.
void start_ring_pass(LifeChunks& chunks, std::span<const Spot> ring, glm::vec2 start);

// ---- the build

render::StandardMaterial vegetation_material();
render::StandardMaterial glow_material();
render::StandardMaterial mote_material();
inline constexpr glm::vec4 GLOW_EMISSIVE{48.0f, 10.0f, 0.75f, 1.0f};

struct LifeMaterials {
  render::Handle<render::StandardMaterial> vegetation;
  render::Handle<render::StandardMaterial> glow;
};

// Visibility bands of the chunk entities.
inline constexpr forest_trails::FadeOut GROUND_FADE{40.0f, 54.0f};
inline constexpr forest_trails::FadeOut PLANT_FADE{84.0f, 100.0f};

// The stand-ins of the two materials in the chunks gathered ahead (forest_gather::Ahead).
inline constexpr std::uint32_t VEGETATION = 0, GLOW = 1;

// Grows the plants at the placements' spots (`start` the start point's x and z) into chunk meshes
// gathered ahead, with no world or store.
forest_gather::Ahead gather_life(const LifePlacements& placements, glm::vec2 start);

// Spawns a copy of the chunks gathered ahead, publishes LanternGlow (the glow material and
// `extra_glow`, when given), spawns the 90 motes and returns the vegetation and glow materials for the
// landmarks.
LifeMaterials spawn_gathered_life(ecs::Commands& commands, engine::Assets& assets, const forest_gather::Ahead& life,
                                  std::optional<render::Handle<render::StandardMaterial>> extra_glow);

// Grows the plants (gather_life) and spawns them (spawn_gathered_life).
LifeMaterials spawn_life(ecs::Commands& commands, engine::Assets& assets, const LifePlacements& placements,
                         glm::vec2 start, std::optional<render::Handle<render::StandardMaterial>> extra_glow);

// How a chunk's mesh is drawn coarser farther out: forest::detailed, or forest::thinned_in_cells for
// chunks of many small separate pieces (flowers, mushrooms, leaves) whose edges cannot collapse.
using ChunkLevels = render::Mesh (*)(render::Mesh);

// The ground's flowers, mushrooms and leaves, a few centimetres across and lying low in the grass, thin
// out nearer than the plants, by whole pieces: one in two is kept from 12 m on, one in four from 20 m,
// one in sixteen from 80 m (past their fade, the forest's second distance, as the plants').
inline constexpr std::array<forest::PieceLevel, 3> GROUND_PIECE_LEVELS = {{{12.0f, 2}, {20.0f, 4}, {80.0f, 16}}};
// forest::thinned_in_cells by GROUND_PIECE_LEVELS.
render::Mesh thinned_ground(render::Mesh mesh);

// The lantern plants' glowing bulbs, a few centimetres across, are drawn coarser from these distances:
// at 20 m a bulb is a pixel or two wide.
inline constexpr std::array<float, 2> BULB_LOD_DISTANCES = {20.0f, forest::LOD_DISTANCES[1]};
// forest::detailed_from BULB_LOD_DISTANCES.
render::Mesh detailed_bulbs(render::Mesh mesh);

// The chunk entities of one chunk map, each re-centred on its contents, gathered ahead as parts of the
// stand-in `material`.
void gather_chunks(forest_gather::Ahead& ahead, ChunkMap&& chunks, std::uint32_t material, forest_trails::FadeOut fade,
                   ChunkLevels levels);

// ---- the per-frame systems

// How much of the motes a projection shows: 0 through a narrow (scoped) view, 1 from a wide one.
float scope_fade(const render::Projection& projection);

// Where mote `seed` floats at time t in the 30 m x 7 m x 30 m box round the camera, and its size.
struct MotePose {
  glm::vec3 position{0.0f};
  float scale = 0.0f;
};
MotePose mote_pose(std::uint32_t seed, float t, glm::vec3 camera, float scope);

// On lantern_wilds with exactly one world camera: every mote placed and sized for this frame.
void drift(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings,
           ecs::Query<const engine::Camera, const ecs::GlobalTransform, ecs::With<WorldCamera>> cameras,
           ecs::Query<const Mote, math::Transform> motes);

// The pulse of the lanterns' emissive at time t (a factor of the base emissive).
float breath(float t);
// On lantern_wilds: every listed glow material's emissive set to its base emissive x the pulse.
void breathe(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings, ecs::OptRes<LanternGlow> glow,
             ecs::ResMut<engine::Assets> assets);

}  // namespace maps::forest_life
