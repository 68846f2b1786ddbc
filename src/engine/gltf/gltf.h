#pragma once

// The glTF scene loader. A file is registered under an asset path in EmbeddedFiles; an entity asks
// for a scene of it with SceneRoot ("embedded://" + path + "#Scene" + index). The file is parsed on a
// worker thread (once a run: parsed scenes are kept; its pictures are decoded there too, and its
// skinned meshes' levels of detail made), then
// spawn_scenes spawns one entity per node (its transform, its name, its extras as JSON text) under the
// asking entity and one entity per primitive under its node, carrying the mesh, a material made from
// the file's (factors and the five texture slots), the material's name and, for a skinned node, its
// skin. The meshes, materials, pictures, inverse binds and clips of a parsed scene go into the stores
// once and are shared by every instance; all but the clips go once no instance is left (SceneHold). A scene with animations puts an AnimationPlayer on the asking
// entity, its clips named in SceneClips; clips reach the nodes by their names from the scene's top
// nodes down, bound once the scene is spawned.

#include <array>
#include <chrono>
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
#include "engine/animation/animation.h"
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
  // Triangles with normals (flat where the file has none); joints as read, not scaled; the levels of
  // detail its mesh's extras ask for ("lod_distances": increasing metres, as render::Mesh's), a skinned
  // mesh's coarser levels made at the parse (render::Mesh::joint_levels).
  render::Mesh mesh;
  int material = -1;  // index into Scene::materials, -1 for the default
};
struct Node {
  std::string name;
  math::Transform transform;
  std::vector<std::uint32_t> primitives;  // indices into Scene::primitives
  std::vector<std::uint32_t> children;    // indices into Scene::nodes
  std::string extras;                     // the node's extras as JSON text; empty without
  int skin = -1;                          // index into Scene::skins, -1 when unskinned
};

// The material's texture slots, in this order in Material::textures.
enum class TextureSlot : std::uint8_t { BaseColor, MetallicRoughness, Normal, Occlusion, Emissive };
inline constexpr std::size_t kTextureSlots = 5;

struct Material {
  std::string name;
  render::StandardMaterial material;  // factors; the textures come from `textures`
  std::array<std::optional<std::uint32_t>, kTextureSlots> textures;  // indices into Scene::images
};
// A skin: its joints (indices into Scene::nodes) and one inverse bind matrix per joint.
struct Skin {
  std::string name;
  std::vector<std::uint32_t> joints;
  std::vector<glm::mat4> inverse_binds;
};
struct Clip {
  std::string name;
  animation::AnimationClip clip;
};
struct Scene {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> roots;
  std::vector<Primitive> primitives;
  std::vector<Material> materials;
  std::vector<render::Image> images;  // decoded, each with its texture's sampler and colour encoding
  std::vector<Skin> skins;
  std::vector<Clip> clips;
  // What was left out (a skin, a clip, a texture), one line each naming the item.
  std::vector<std::string> warnings;
};

struct Parsed {
  std::shared_ptr<const Scene> scene;  // empty on failure
  std::string error;
};

// Parses a binary (or text) glTF file and returns its scene number `index` (-1: the default scene,
// else the first). A skin whose joint and inverse bind counts differ or whose mesh names a joint it
// lacks, a clip with keys that are not numbers, do not increase or do not match their values, and a
// picture that does not decode are left out with a warning, and an emissive factor outside 0..1 is
// clamped with one; the rest of the scene stands. A clip's key times need no bounds in the file. A
// mesh whose accessor does not fit its buffer refuses the file.
Parsed parse(std::span<const std::uint8_t> bytes, int index = -1);

// Splits "embedded://PATH#SceneN" into PATH and N (N 0 without a label); nothing for other forms.
struct ScenePath {
  std::string path;
  int scene = 0;
};
std::optional<ScenePath> parse_scene_path(std::string_view text);
std::string scene_path(std::string_view path, int scene = 0);
// An "embedded://PATH" text with the label of scene N appended.
std::string with_scene(std::string_view embedded, int scene = 0);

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
// On the asking entity of a scene with animations (beside its AnimationPlayer): the clips by name,
// in the file's order.
struct SceneClips {
  std::vector<std::pair<std::string, render::Handle<animation::AnimationClip>>> clips;
};

// What the instances of a scene keep alive: its meshes, materials, pictures and inverse binds.
struct SceneHandles {
  std::vector<render::StrongHandle<render::Mesh>> meshes;
  std::vector<render::StrongHandle<render::StandardMaterial>> materials;
  std::vector<render::StrongHandle<render::Image>> images;
  std::vector<render::StrongHandle<engine::InverseBindPoses>> inverse_binds;
};
// On the entity a scene was spawned under: its share of the scene's assets, which go from the stores
// once no instance holds them (the clips stay, once per parsed scene).
struct SceneHold {
  std::shared_ptr<const SceneHandles> handles;
};

// A parsed scene's assets in the stores, added by its first spawn and shared by the later ones while
// an instance is left (the handles here keep nothing alive).
struct SceneAssets {
  const engine::Assets* stores = nullptr;  // the stores the handles belong to
  const Scene* scene = nullptr;             // the scene they were added for
  std::vector<render::Handle<render::Mesh>> meshes;  // per primitive
  std::vector<render::Handle<render::StandardMaterial>> materials;
  render::Handle<render::StandardMaterial> fallback;
  std::vector<render::Handle<render::Image>> images;
  std::vector<render::Handle<engine::InverseBindPoses>> inverse_binds;  // per skin
  std::vector<render::Handle<animation::AnimationClip>> clips;
  std::weak_ptr<const SceneHandles> instances;  // the instances' share, while one is left
};

// The parses under way, the scenes parsed so far and their assets in the stores.
struct SceneLoader {
  std::unordered_map<std::string, std::shared_future<Parsed>> scenes;  // by scene path
  std::unordered_map<std::string, SceneAssets> assets;  // by scene path
  std::unordered_map<std::string, bool> reported;  // paths whose warnings were printed
};

// Spawns `scene` under `parent`, which stands at `parent_global`; returns the node entities. With
// `shared`, the scene's assets are added to the stores only when `shared` does not hold live ones
// already (and it is filled); without, they are added for this call. Clips need `animations`. The
// parent gets the SceneHold and every drawn entity holds its mesh and material.
std::vector<ecs::Entity> spawn_scene(ecs::Commands& commands, engine::Assets& assets, const Scene& scene, ecs::Entity parent,
                                     const glm::mat4& parent_global,
                                     const std::function<void(ecs::EntityCommands&)>& on_spawn = {},
                                     SceneAssets* shared = nullptr, animation::Animations* animations = nullptr);

// The parse of the scene path ("embedded://PATH#SceneN"), started on a worker when first asked for and
// kept in the loader; none while the file is not registered.
const std::shared_future<Parsed>* request_scene(SceneLoader& loader, const EmbeddedFiles& files, const std::string& path);

// The scene's assets in the stores for a user that spawns no entities of it: those of `shared` while
// they are live (a spawned instance's), else added anew (and `shared` filled); the returned share keeps
// them alive as a SceneHold does.
std::shared_ptr<const SceneHandles> hold_scene_assets(engine::Assets& assets, const Scene& scene, SceneAssets& shared);

// Update system: starts the parse of every asked-for scene, and spawns those whose parse finished.
// A path that is not registered or does not parse is reported once and marked loaded = false.
// A scene's warnings are printed once, naming the scene path.
void spawn_scenes(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets, ecs::ResMut<SceneLoader> loader,
                  ecs::Res<EmbeddedFiles> files, ecs::OptResMut<animation::Animations> animations,
                  ecs::Query<ecs::Entity, const SceneRoot, ecs::Opt<const ecs::GlobalTransform>, ecs::Without<SceneSpawned>> roots);

// Post-update, before animation: binds the player of every spawned scene to the scene's named nodes.
void bind_scene_players(ecs::World& world);

// Inserts the registry and the loader, adds the AnimationPlugin unless the app has it, runs
// spawn_scenes in Update and binds the scenes' players before they animate.
struct GltfPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

// Frames of `app` until every asked-for scene is spawned (the parse runs on a worker), 5 ms apart, then
// one more so the spawned scenes' parts are prepared; false when scenes still wait after `limit`.
bool settle_scenes(ecs::App& app, std::chrono::steady_clock::duration limit);

}  // namespace gltf
