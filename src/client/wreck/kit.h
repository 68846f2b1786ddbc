#pragma once

// The wreck kit: once per drone skin, after its first wreck is asked for, the skin's model is cut into
// loose pieces (the hull, the parts of the hull around the four rotor hubs, the four rotors) with charred
// copies of its materials, the painted ones glowing. The kit stays for the rest of the run.

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "client/pyro/burst.h"
#include "engine/gltf/gltf.h"

namespace wreck {

enum class PieceKind : std::uint8_t { Hull, Hub, Rotor };

inline constexpr std::size_t kSkins = 4;  // razor, saber, lumen, wraith, by drone skin byte

// One piece a wreck throws: its drawn parts, its origin in the drone model's space and the height of that
// origin above the floor when it lies still.
struct PieceTemplate {
  struct Part {
    render::Handle<render::Mesh> mesh;
    render::Handle<render::StandardMaterial> material;
  };
  std::vector<Part> parts;
  glm::vec3 offset{0.0f};
  float rest = 0.05f;
  PieceKind kind = PieceKind::Hull;
};

// The prepared kit of one skin. `glow` lists the charred materials that glow (made from "body" and
// "trim"); each wreck draws with copies of them that fade with its age. `meshes`, `materials` and `model`
// keep the kit's assets in the stores.
struct ModelKit {
  std::vector<PieceTemplate> pieces;
  std::vector<render::Handle<render::StandardMaterial>> glow;
  std::vector<render::StrongHandle<render::Mesh>> meshes;
  std::vector<render::StrongHandle<render::StandardMaterial>> materials;
  std::shared_ptr<const gltf::SceneHandles> model;
};

// The kits of the four skins (resource). `pending` holds the drone-down bursts whose skin has no kit yet
// (wreck::scatter fills and drains it, at most kMaxPending); `scenes` the parse of each skin's model from
// its first request on; `wanted` the skins a wreck was asked for (never lowered).
inline constexpr std::size_t kMaxPending = 8;
struct WreckKit {
  std::vector<pyro::Burst> pending;
  std::array<std::optional<ModelKit>, kSkins> models;
  std::array<std::optional<std::shared_future<gltf::Parsed>>, kSkins> scenes;
  std::array<bool, kSkins> wanted{};
};

// A parsed model with its meshes and materials in the stores.
struct Model {
  const gltf::Scene& scene;
  const gltf::SceneAssets& assets;
};

// The new meshes and materials of one kit attempt, and its cache of charred copies by source material.
// Dropping it frees what it made.
struct Attempt {
  std::vector<std::pair<render::Handle<render::StandardMaterial>, render::Handle<render::StandardMaterial>>> charred;
  std::vector<render::StrongHandle<render::Mesh>> meshes;
  std::vector<render::StrongHandle<render::StandardMaterial>> materials;
};

// A sub-mesh cut from a mesh, its positions about `centre`.
struct Submesh {
  render::Mesh mesh;
  glm::vec3 centre{0.0f};
};

// The embedded file of each skin's model; its first scene is the one cut (asked for as the drones' own
// scenes are, so the file is parsed once).
inline constexpr std::array<std::string_view, kSkins> MODEL_PATHS = {
    "vantor_game/drones/drone-razor.glb", "vantor_game/drones/drone-saber.glb", "vantor_game/drones/drone-lumen.glb",
    "vantor_game/drones/drone-wraith.glb"};

// Which piece a hull triangle with this centroid (x, z) joins: 0 the hull, 1 to 4 the nearest hub nearer
// than the reach, ties going to the earlier hub (fl, fr, rl, rr).
std::size_t hub_bucket(glm::vec2 centroid, std::span<const glm::vec2, 4> hubs);

// The model's node of that name, or none.
const gltf::Node* node_named(const Model& model, std::string_view name);
// The handle of the model's material of that name, or none.
std::optional<render::Handle<render::StandardMaterial>> material_named(const Model& model, std::string_view name);
// The charred copy of `source` (made once per attempt); the copies of "body" and "trim" glow and join
// `glow`. None when the source material is not in the store.
std::optional<render::Handle<render::StandardMaterial>> charred_material(render::Handle<render::StandardMaterial> source, Attempt& attempt,
                                                                         std::optional<render::Handle<render::StandardMaterial>> body,
                                                                         std::optional<render::Handle<render::StandardMaterial>> trim,
                                                                         render::Store<render::StandardMaterial>& materials,
                                                                         std::vector<render::Handle<render::StandardMaterial>>& glow);
// One mesh of the given triangles (index triples into `source`), its vertices renumbered in order of first
// use, positions from `transformed` about the centre of their box, normals and tangents turned by `linear`.
Submesh extract_submesh(std::span<const std::uint32_t> triangles, std::span<const glm::vec3> transformed, const render::Mesh& source,
                        const glm::mat3& linear);
// The kit of a model, or none while something it needs is missing (nothing it made is kept then).
std::optional<ModelKit> build_kit(const Model& model, engine::Assets& assets);

// Update, first of the wreck chain: asks for the model of every wanted skin without a kit and, once it is
// parsed, builds the kit; a model that is not there yet (or lacks a part) is tried again next frame.
void prepare(ecs::ResMut<WreckKit> kit, ecs::OptResMut<gltf::SceneLoader> loader, ecs::OptRes<gltf::EmbeddedFiles> files,
             ecs::OptResMut<engine::Assets> assets);

}  // namespace wreck
