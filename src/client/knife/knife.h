#pragma once

// The six knife kinds and their models. Each model is an embedded glTF file registered under
// "knives/<kind>.glb"; `KnifeAssets` keeps the procedural knife's boxes and materials and, per kind, the
// scene path once some knife system has asked for it, so every figure and flying knife shares one parse
// of each model. Knife models and the procedural knife share one frame: the guard at the origin, the blade
// along -z (tip about 0.145 ahead), the grip along +z (end about 0.085 behind), the blade's width along x.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace knife {

// dirk, karambit, bayonet, stiletto, bowie, talon.
enum class KnifeKind : std::uint8_t { Dirk, Karambit, Bayonet, Stiletto, Bowie, Talon };
inline constexpr std::size_t KIND_COUNT = 6;

struct EmbeddedModel {
  std::string_view path;  // "knives/dirk.glb" …
  std::span<const std::uint8_t> bytes;
};
EmbeddedModel embedded_model(KnifeKind kind);
// The kind's name, as its model node is called ("dirk" …).
std::string_view kind_name(KnifeKind kind);

// Registers the six models, so that "embedded://" followed by their path loads them.
void embed_assets(gltf::EmbeddedFiles& files);

struct KnifeAssets {
  // The procedural world knife's boxes and materials (the body of a knife whose model is not asked for).
  render::Handle<render::Mesh> blade_mesh, guard_mesh, grip_mesh;
  render::Handle<render::StandardMaterial> steel, grip;
  // The scene path ("embedded://knives/dirk.glb#Scene0") of each kind asked for so far.
  std::array<std::optional<std::string>, KIND_COUNT> scenes;
};

// Asks for scene 0 of the kind's model unless it was asked for before: the loader parses it once, on the
// first entity that names it. A model the files do not hold stays unasked (and is asked again next time).
void request_scene(KnifeAssets& assets, const gltf::EmbeddedFiles& files, KnifeKind kind);

// The kind a knife of (owner, serial) shows: (3 owner + max(serial - 1, 0)) mod 6, 3 owner saturating and
// the sum wrapping. Seat 0 starts with the dirk, seat 1 with the stiletto; each throw moves on by one.
KnifeKind kind_for(std::uint64_t owner, std::uint64_t serial);

// The rotation that turns local -z onto `forward` and keeps local +y as close to `up` as it can. A zero or
// broken forward counts as -z, a zero or broken up as +y; an up along forward takes any right axis.
glm::quat look_rotation(glm::vec3 forward, glm::vec3 up);

// Adds the world knife's materials and boxes and inserts `KnifeAssets` with no scene asked for.
void build_assets(ecs::Commands& commands, engine::Assets& assets);

// ---- knife model scenes

// On every entity of a knife model scene: whether it belongs to the held knife (the gun camera's layer,
// no shadows either way) or to a world knife (casts no shadow, receives them).
struct KnifeScenePart {
  bool overlay = false;
};
// The scene root of a knife model under the held knife's blade holder.
struct KnifeOverlay {};

// The scene request of a knife model: tags every spawned entity with KnifeScenePart.
gltf::SceneRoot knife_scene(const std::string& path, bool overlay);

// Per frame: the meshes of knife model scenes spawned so far stop casting shadows; the held one's also
// stop receiving them. Written only when they differ.
void prepare_knife(ecs::Query<engine::Mesh3d, const KnifeScenePart> parts);

// The held knife's steel under the view's lights: a knife model is a mirror-polished metal, which at
// night reflects only the dark sky and leaves the blade in the hand a dark sliver. The held knife's
// meshes take a copy of their material that is half metal, so the blade shows its own grey steel.
inline constexpr float HELD_STEEL_METALLIC = 0.45f;
struct HeldKnifeLook {};
// The copy of `loaded` the held knife shows.
render::StandardMaterial held_look(const render::StandardMaterial& loaded);
// Per frame: every held knife mesh not yet dressed takes the held copy of its material (one copy per
// loaded material, kept for the run).
void light_held_knife(ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                      ecs::Local<std::vector<std::pair<render::Handle<render::StandardMaterial>, render::StrongHandle<render::StandardMaterial>>>> copies,
                      ecs::Query<ecs::Entity, engine::Mesh3d, const KnifeScenePart, ecs::Without<HeldKnifeLook>> parts);

}  // namespace knife
