/*
 * Shows listed monsters as model instances held still at the clip time their entry gives. In each
 * frame draw first loads what is listed, then removes visuals without an entry, places and poses
 * those that remain, and spawns the new ones last, so a new visual waits at least until the next
 * frame for its pose. Loaded keeps one scene path and graph per kind for all its visuals, while
 * CreatureVisual keeps the state of a single one. embed_assets has to come first, since load finds
 * models through the registry it fills.
 */
#include "client/actors/creature.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "base/fatal/fatal.h"
#include "base/math/transform.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace actors::creatures {
extern "C" const std::uint8_t vantor_embedded_strider_model[];
extern "C" const std::uint8_t vantor_embedded_strider_model_end[];
extern "C" const std::uint8_t vantor_embedded_matriarch_model[];
extern "C" const std::uint8_t vantor_embedded_matriarch_model_end[];
}  // namespace actors::creatures

namespace actors::creature {

namespace {

constexpr std::array<MonsterKind, 2> KINDS = {MonsterKind::Strider, MonsterKind::Matriarch};
constexpr std::string_view STRIDER_REST = "idle", MATRIARCH_REST = "hover";

// The place of a kind in Loaded::kinds. Whatever is not Matriarch maps to 0, so adding a kind
// means changing this, KINDS and the array size together.
std::size_t index_of(MonsterKind kind) { return kind == MonsterKind::Matriarch ? 1 : 0; }

bool file_named(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  // In "monsters/strider.glb" the slash is at 8 and 9 is below the length of 20, so a name
  // follows; "monsters/" has length 9 and fails.
  return slash == std::string_view::npos ? !path.empty() : slash + 1 < path.size();
}

// The graph of a parsed model: its clips by name (byte order), each a node under the root.
void build_graph(LoadedKind& loaded, const gltf::Scene& scene, animation::Animations& animations) {
  std::vector<const gltf::Clip*> named;
  for (const gltf::Clip& clip : scene.clips) named.push_back(&clip);
  // Sorting pointers leaves the shared parsed scene as it is, and makes the node numbers depend on
  // the names, not on the order in the file.
  std::sort(named.begin(), named.end(), [](const gltf::Clip* a, const gltf::Clip* b) { return a->name < b->name; });
  animation::AnimationGraph graph;
  for (const gltf::Clip* clip : named) {
    const render::Handle<animation::AnimationClip> handle = animations.clips.add(clip->clip);
    // If two clips share a name, both get a node but the map keeps the one added last.
    loaded.clips.insert_or_assign(clip->name, std::pair{handle, animation::add_clip(graph, handle, 1.0f)});
  }
  // Stored last; a graph that is present tells load and draw that the clips are complete.
  loaded.graph = animations.graphs.add(std::move(graph));
}

// Step 1: the model of each listed kind asked for, and its graph once the document is parsed.
void load(ecs::World& world, Loaded& loaded, const Creatures& creatures) {
  const auto* files = world.get_resource<gltf::EmbeddedFiles>();
  if (!files || !world.has_resource<gltf::SceneLoader>() || !world.has_resource<animation::Animations>()) return;
  gltf::SceneLoader& loader = world.resource_mut<gltf::SceneLoader>().bypass();
  for (const MonsterKind kind : KINDS) {
    const bool listed = std::any_of(creatures.list.begin(), creatures.list.end(), [&](const CreaturePose& p) { return p.kind == kind; });
    LoadedKind& k = loaded.kinds[index_of(kind)];
    if (!listed) continue;
    const std::string path = gltf::scene_path(model_asset(kind).path, 0);
    const std::shared_future<gltf::Parsed>* parse = gltf::request_scene(loader, *files, path);
    if (!parse) continue;  // not registered: nothing to draw
    // Set as soon as the scene is requested, which lets draw spawn a hidden visual before parsing
    // has ended.
    k.scene = path;
    // Waiting zero seconds only asks whether the result is there, so the frame does not stall on
    // parsing. An existing graph is not built again.
    if (k.graph || parse->wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
    // A document parsed without a scene yields no graph, and its visuals stay hidden.
    if (const gltf::Parsed& parsed = parse->get(); parsed.scene) build_graph(k, *parsed.scene, world.resource_mut<animation::Animations>().write());
  }
}

const CreaturePose* entry_of(const Creatures& creatures, std::uint8_t slot, MonsterKind kind) {
  for (const CreaturePose& p : creatures.list)
    if (p.slot == slot && p.kind == kind) return &p;
  return nullptr;
}

math::Transform placement(const CreaturePose& pose) {
  math::Transform at;
  at.translation = pose.position;
  // The yaw is in radians about the vertical y axis.
  at.rotation = glm::angleAxis(pose.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  return at;
}

// The visual's root and every entity below it, breadth first.
std::vector<ecs::Entity> below(ecs::World& world, ecs::Entity root) {
  std::vector<ecs::Entity> out{root};
  // The list grows while it is walked, hence the index: an insert may reallocate and would
  // invalidate an iterator.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (const ecs::Children* children = world.get<ecs::Children>(out[i]))
      out.insert(out.end(), children->list.begin(), children->list.end());
  return out;
}

// Finds the visual's player once: the graph attached to it, its meshes never culled.
bool bind(ecs::World& world, ecs::Entity visual, const LoadedKind& loaded) {
  const std::vector<ecs::Entity> all = below(world, visual);
  const auto player = std::find_if(all.begin(), all.end(), [&](ecs::Entity e) { return world.get<animation::AnimationPlayer>(e); });
  if (player == all.end()) return false;
  world.insert(*player, animation::AnimationGraphHandle{*loaded.graph});
  for (const ecs::Entity e : all)
    if (engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e)) drawn->item.frustum_culled = false;
  // Recording the player ends the search for this visual. The component is looked up here because
  // the insert above may have moved it.
  world.get<CreatureVisual>(visual)->player = *player;
  return true;
}

void pose(ecs::World& world, ecs::Entity player_entity, const LoadedKind& loaded, const CreaturePose& entry) {
  animation::AnimationPlayer* player = world.get<animation::AnimationPlayer>(player_entity);
  if (!player || loaded.clips.empty()) return;
  const std::optional<std::uint32_t> node = clip_node(loaded, entry.kind, entry.clip);
  if (!node) return;
  std::optional<float> duration;
  // The duration is sought by node, not by the entry's clip name, because clip_node may have
  // fallen back to the resting clip.
  for (const auto& [name, clip] : loaded.clips)
    if (clip.second == *node)
      if (const animation::AnimationClip* c = world.resource<animation::Animations>().clips.get(clip.first)) duration = c->duration;
  // The order matters: other clips are stopped first, then this one is started, paused and sought,
  // so its time comes from the entry and not from the clock.
  animation::stop_all(*player);
  animation::play(*player, *node);
  animation::pause(*player, *node);
  animation::seek(*player, *node, seek_time(entry.clip_time, duration));
}

}  // namespace

ModelAsset model_asset(MonsterKind kind) {
  using namespace ::actors::creatures;
  if (kind == MonsterKind::Matriarch) return {MATRIARCH_MODEL, {vantor_embedded_matriarch_model, vantor_embedded_matriarch_model_end}};
  return {STRIDER_MODEL, {vantor_embedded_strider_model, vantor_embedded_strider_model_end}};
}

void embed_assets(ecs::App& app) {
  // An existing registry is kept, since replacing it would lose the files already in it.
  if (!app.world().has_resource<gltf::EmbeddedFiles>()) app.world().insert_resource(gltf::EmbeddedFiles{});
  for (const MonsterKind kind : KINDS) {
    const ModelAsset model = model_asset(kind);
    if (!file_named(model.path)) fatal::end("monster asset file name");
    app.world().resource_mut<gltf::EmbeddedFiles>()->insert(std::string(model.path), model.bytes);
  }
}

std::optional<std::uint32_t> clip_node(const LoadedKind& loaded, MonsterKind kind, std::string_view clip) {
  // A clip the model lacks falls through to the resting one: "run" on a Strider without it gives
  // the node of "idle".
  if (const auto it = loaded.clips.find(clip); it != loaded.clips.end()) return it->second.second;
  const auto rest = loaded.clips.find(kind == MonsterKind::Matriarch ? MATRIARCH_REST : STRIDER_REST);
  if (rest != loaded.clips.end()) return rest->second.second;
  return std::nullopt;
}

float seek_time(float clip_time, std::optional<float> duration) {
  if (!std::isfinite(clip_time)) return 0.0f;
  // With a duration of 2, a time of 2.5 becomes 2 and -1 becomes 0. A negative duration is raised
  // to 0 because std::clamp needs its low bound not above its high one.
  const float end = duration && std::isfinite(*duration) ? std::max(*duration, 0.0f) : std::numeric_limits<float>::max();
  return std::clamp(clip_time, 0.0f, end);
}

void draw(ecs::World& world) {
  if (!world.has_resource<Loaded>()) world.insert_resource(Loaded{});
  const Creatures* listed = world.get_resource<Creatures>();
  // A missing list leaves the visuals as they are, while an empty one removes them all below.
  if (!listed) return;
  const Creatures& creatures = *listed;
  Loaded& loaded = world.resource_mut<Loaded>().bypass();
  load(world, loaded, creatures);

  // Removal, and what exists at the start of the frame.
  std::vector<ecs::Entity> gone, kept;
  std::vector<std::pair<std::uint8_t, MonsterKind>> existing;
  world.query<ecs::Entity, const CreatureVisual>().each([&](ecs::Entity e, const CreatureVisual& v) {
    // Visuals about to be removed are noted as existing too; that changes nothing, as creation
    // looks up listed pairs only.
    existing.push_back({v.slot, v.kind});
    (entry_of(creatures, v.slot, v.kind) ? kept : gone).push_back(e);
  });
  for (const ecs::Entity e : gone) world.despawn_recursive(e);

  // Placement and pose of the kept visuals.
  for (const ecs::Entity e : kept) {
    // A copy, because bind and the inserts below can move the component.
    const CreatureVisual visual = *world.get<CreatureVisual>(e);
    const CreaturePose& entry = *entry_of(creatures, visual.slot, visual.kind);
    const LoadedKind& k = loaded.kinds[index_of(visual.kind)];
    // Done before the graph is checked, so a visual that is still hidden keeps up with its
    // monster.
    if (math::Transform* at = world.get<math::Transform>(e)) *at = placement(entry);
    if (!k.graph) continue;
    if (!visual.player && !bind(world, e, k)) continue;
    // Read from the world again, as the copy above was made before bind stored the player.
    const ecs::Entity player = *world.get<CreatureVisual>(e)->player;
    pose(world, player, k, entry);
    // Made visible after the pose call, and once only, so the model is not displayed before its
    // first posing.
    if (!visual.shown) {
      world.get<CreatureVisual>(e)->shown = true;
      world.insert(e, engine::Visibility::Inherited);
    }
  }

  // Creation: spawned hidden at the monster, shown once posed.
  for (const CreaturePose& entry : creatures.list) {
    const std::pair<std::uint8_t, MonsterKind> key{entry.slot, entry.kind};
    if (std::find(existing.begin(), existing.end(), key) != existing.end()) continue;
    const LoadedKind& k = loaded.kinds[index_of(entry.kind)];
    if (!k.scene) continue;
    // Noted at once so that a repeated pair spawns one visual: monsters 255 and 256 are both
    // listed with slot 255, and if of one kind they share it.
    existing.push_back(key);
    world.spawn(CreatureVisual{std::nullopt, entry.slot, entry.kind, false}, gltf::SceneRoot{*k.scene, {}}, placement(entry),
                ecs::GlobalTransform{}, engine::Visibility::Hidden);
  }
}

}  // namespace actors::creature
