#pragma once

// The glTF scene loader. A file is registered under an asset path in EmbeddedFiles; an entity asks
// for a scene of it with SceneRoot ("embedded://" + path + "#Scene" + index). The file is parsed on a
// worker thread (once a run: parsed scenes are kept), then spawn_scenes spawns one entity per node
// (its transform, its extras as JSON text) under the asking entity and one entity per primitive under
// its node, carrying the mesh, a material made from the file's, and the material's name.

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/math/transform.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace gltf {

// Files embedded in the executable, by asset path (for example "vantor_game/maps/gallery.glb").
struct EmbeddedFiles {
  std::unordered_map<std::string, std::span<const std::uint8_t>> files;
  void insert(std::string path, std::span<const std::uint8_t> bytes) { files.insert_or_assign(std::move(path), bytes); }
};

// The parsed content of one scene of a file.
struct Primitive {
  render::Mesh mesh;  // triangles with normals (flat where the file has none)
  int material = -1;  // index into Scene::materials, -1 for the default
};
struct Node {
  std::string name;
  math::Transform transform;
  std::vector<std::uint32_t> primitives;  // indices into Scene::primitives
  std::vector<std::uint32_t> children;    // indices into Scene::nodes
  std::string extras;                     // the node's extras as JSON text; empty without
};
struct Material {
  std::string name;
  render::StandardMaterial material;
};
struct Scene {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> roots;
  std::vector<Primitive> primitives;
  std::vector<Material> materials;
};

struct Parsed {
  std::shared_ptr<const Scene> scene;  // empty on failure
  std::string error;
};

// Parses a binary (or text) glTF file and returns its scene number `index` (-1: the default scene,
// else the first).
Parsed parse(std::span<const std::uint8_t> bytes, int index = -1);

// Splits "embedded://PATH#SceneN" into PATH and N (N 0 without a label); nothing for other forms.
struct ScenePath {
  std::string path;
  int scene = 0;
};
std::optional<ScenePath> parse_scene_path(std::string_view text);
std::string scene_path(std::string_view path, int scene = 0);

// ---- components

// Asks for a scene to be spawned under this entity; `on_spawn` (when set) is run on every entity
// spawned for it, so the owner can tag them (for example to despawn them with its world).
struct SceneRoot {
  std::string path;
  std::function<void(ecs::EntityCommands&)> on_spawn;
};
// Put on the asking entity once its scene is spawned (or could not be loaded).
struct SceneSpawned {
  bool loaded = true;
};
// On a primitive's entity: the name of its material in the file.
struct MaterialName {
  std::string name;
};
// On a node's entity that carries extras: their JSON text.
struct Extras {
  std::string json;
};

// The parses under way and the scenes parsed so far.
struct SceneLoader {
  std::unordered_map<std::string, std::shared_future<Parsed>> scenes;  // by scene path
};

// Spawns `scene` under `parent`, which stands at `parent_global`; returns the node entities.
std::vector<ecs::Entity> spawn_scene(ecs::Commands& commands, engine::Assets& assets, const Scene& scene, ecs::Entity parent,
                                     const glm::mat4& parent_global,
                                     const std::function<void(ecs::EntityCommands&)>& on_spawn = {});

// Update system: starts the parse of every asked-for scene, and spawns those whose parse finished.
// A path that is not registered or does not parse is reported once and marked loaded = false.
void spawn_scenes(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets, ecs::ResMut<SceneLoader> loader,
                  ecs::Res<EmbeddedFiles> files,
                  ecs::Query<ecs::Entity, const SceneRoot, ecs::Opt<const ecs::GlobalTransform>, ecs::Without<SceneSpawned>> roots);

// Inserts the registry and the loader and runs spawn_scenes in Update.
struct GltfPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

}  // namespace gltf
