#pragma once

// The dens of lantern_wilds in the scene: each den's floor and chain of ground patches as vertex-
// coloured skins over the terrain with their pebbles, and the birds circling above, each a small tree
// of entities (body, head, beak, tail, two flapping wings) that the flock system moves every frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/math/transform.h"
#include "client/maps/forest_geometry.h"
#include "client/preferences/run_settings.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/maps/forest_dens.h"

namespace maps::forest_dens {

// ---- components

// The root of a bird: its den (index into the layout's dens) and its number there.
struct DenBird {
  std::uint64_t den = 0;
  std::uint32_t bird = 0;
};
// One of a bird's wings; side +1 on the bird's +x, -1 on its -x (the head points toward -z).
struct DenWing {
  std::uint64_t den = 0;
  std::uint32_t bird = 0;
  float side = 1.0f;
};

// ---- bird pieces

inline constexpr float BIRD_SCALE = 0.45f;
// Birds and den ground fade out together over this band.
inline constexpr float DEN_FADE_START = 175.0f;
inline constexpr float DEN_FADE_END = 200.0f;

// The flat outline of one wing in the bird's plane y = 0, reaching 0.58 m toward `side`, facing up.
render::Mesh wing_mesh(float side);

using WingMeshes = std::array<std::pair<float, render::Handle<render::Mesh>>, 2>;
// The wings of sides +1 and -1, added to the store.
WingMeshes den_wing_meshes(render::Store<render::Mesh>& meshes);

struct ExtraPiece {
  render::Handle<render::Mesh> mesh;
  render::Handle<render::StandardMaterial> material;
};

struct BirdParts {
  render::Handle<render::Mesh> body;
  render::Handle<render::StandardMaterial> bird_material;  // body and head
  render::Handle<render::Mesh> head;
  std::array<std::optional<ExtraPiece>, 2> extras;  // absent entries are skipped
  math::Transform extra_transform;                  // shared by both extras
  WingMeshes wings{};
  render::Handle<render::StandardMaterial> wing_material;
  std::uint64_t den = 0;
  std::uint32_t bird = 0;
};

inline constexpr glm::vec3 BODY_SCALE{0.14f, 0.16f, 0.23f};
inline constexpr glm::vec3 HEAD_AT{0.0f, 0.135f, -0.105f};
inline constexpr glm::vec3 HEAD_SCALE{0.105f, 0.11f, 0.115f};
inline constexpr glm::vec3 WING_AT{0.07f, 0.05f, -0.03f};  // x times the side

// Spawns a bird's pieces under its root: body, head, the present extras, then the two wings.
void den_children(ecs::ChildBuilder& root, engine::Assets& assets, const BirdParts& parts);

// ---- ground

// A pebble: a jittered five-sided lump of its size, sunk this share of its size into the ground, in a
// brown of its own.
inline constexpr float PEBBLE_SUNK = 0.3f;
void pebble_into(forest_life::MeshBuffers& buffers, const DenPebble& pebble, std::uint32_t index);

render::StandardMaterial den_ground_material();
render::StandardMaterial bird_body_material();
render::StandardMaterial bird_wing_material();
render::StandardMaterial bird_beak_material();

// The skin and pebble buffers of den i's floor (none for a ringless den) and of its patches.
struct DenGroundMeshes {
  forest_life::MeshBuffers floor, floor_pebbles, patches, patch_pebbles;
};
DenGroundMeshes den_ground_meshes(const DenLayout& layout, std::span<const forest::ForestObstacle> obstacles, std::size_t i);

// The manifest meshes a bird is made of, by name prefix.
inline constexpr std::string_view BODY_NAME = "Zizavuvoza / body";
inline constexpr std::string_view THROAT_NAME = "Zizavuvoza / throat";
inline constexpr std::string_view BEAK_NAME = "Zizavuvoza / pointed beak";
inline constexpr std::string_view TAIL_NAME = "Zizavuvoza / long copper tail";
using NamedMeshes = std::vector<std::pair<std::string, render::Handle<render::Mesh>>>;
// The first entry whose name starts with `prefix`.
std::optional<render::Handle<render::Mesh>> named_mesh(const NamedMeshes& named, std::string_view prefix);

// Spawns every den's ground meshes, then its birds (body and throat from the manifest, else a sphere;
// beak and tail when the manifest has them). The grounds are laid out once a process (make_den_grounds,
// which a build may call ahead on another thread); each build copies them.
void spawn_dens(ecs::Commands& commands, engine::Assets& assets, const NamedMeshes& named_meshes);
void make_den_grounds();

// ---- the flock

// On lantern_wilds: every bird root posed for this frame's time, every wing turned by its flap.
void flock(ecs::Res<ecs::Time> time, ecs::OptRes<Settings> settings, ecs::Query<const DenBird, math::Transform> birds,
           ecs::Query<const DenWing, math::Transform> wings);
// Every bird root posed for the time `t` (seconds), every wing turned by its flap: the flock's frame.
void pose_flock(float t, ecs::Query<const DenBird, math::Transform>& birds, ecs::Query<const DenWing, math::Transform>& wings);

}  // namespace maps::forest_dens
