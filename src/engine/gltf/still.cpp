/*
 * Renders one still of a parsed scene in a temporary ECS world and reads the pixels back.
 * draw_still spawns the scene under a root entity, poses it if a clip is named, propagates
 * transforms and extracts a frame, to which it adds its own camera and sun. The order matters, as
 * each step reads what the one before wrote. CPU skinning changes only the extracted frame, so
 * both ways of skinning share the same pose, camera and light.
 */
#include "engine/gltf/still.h"

#include <span>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/animation.h"
#include "engine/engine/engine.h"

namespace gltf {
namespace {

constexpr float kStillSunLux = 20000.0f;
constexpr float kStillAmbient = 600.0f;
constexpr float kStillExposure = 12.5f;
const render::Color kStillBackdrop = render::srgb(0.18f, 0.2f, 0.23f);

// Poses the scene under `root` by the named clip at `time`: a graph of that one clip, played, paused
// and sought as a game poses its models. False when the scene has no such clip.
bool pose(ecs::World& world, ecs::Entity root, const std::string& name, float time) {
  // The clip handles in SceneClips point into this same store, which spawn_scene filled.
  animation::Animations& animations = world.resource_mut<animation::Animations>().bypass();
  const SceneClips* clips = world.get<SceneClips>(root);
  if (!clips) return false;
  for (const auto& [clip_name, clip] : clips->clips) {
    // With two clips of one name, the first in the file's order is used.
    if (clip_name != name) continue;
    animation::AnimationGraph graph;
    const std::uint32_t node = animation::add_clip(graph, clip);
    world.insert(root, animation::AnimationGraphHandle{animations.graphs.add(std::move(graph))});
    animation::bind_player(world, root);
    animation::AnimationPlayer& player = *world.get<animation::AnimationPlayer>(root);
    animation::stop_all(player);
    animation::play(player, node);
    animation::pause(player, node);
    animation::seek(player, node, time);
    // The zero step with the clip paused applies the pose at exactly the sought time.
    animation::animate_player(world, animations, root, 0.0f);
    return true;
  }
  return false;
}

// Replaces each skinned item of the frame by a plain copy of its mesh posed on the CPU.
void skin_on_cpu(render::Frame& frame, engine::Assets& assets) {
  for (render::DrawItem& item : frame.items) {
    if (!item.skin) continue;
    const render::Mesh* mesh = assets.meshes.get(item.mesh);
    if (!mesh) continue;
    // The skin's range in the frame's shared joint array: first 40 and count 20 give matrices 40
    // to 59.
    const std::span<const glm::mat4> joints(frame.joints.data() + item.skin->first, item.skin->count);
    item.mesh = assets.meshes.add(render::skinned_copy(*mesh, joints));
    // The joint matrices have already placed the vertices, so the item's own transform must not be
    // applied again.
    item.world = glm::mat4(1.0f);
    item.skin.reset();
  }
}

}  // namespace

Still draw_still(render::Renderer& renderer, const Scene& scene, const StillView& view) {
  ecs::World world;
  world.insert_resource(engine::Assets{});
  world.insert_resource(animation::Animations{});
  world.insert_resource(ecs::Time{});
  const ecs::Entity root = world.spawn(math::Transform{}, ecs::GlobalTransform{});
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    spawn_scene(commands, world.resource_mut<engine::Assets>().bypass(), scene, root, glm::mat4(1.0f), {}, nullptr,
                &world.resource_mut<animation::Animations>().bypass());
    // The spawn is only queued until here; pose and the extraction need the entities to exist.
    queue.apply(world);
  }
  if (!view.clip.empty()) pose(world, root, view.clip, view.time);
  ecs::propagate_transforms(world);
  render::Frame frame = engine::extract_frame(world);
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  Still still;
  if (view.cpu_skinned) skin_on_cpu(frame, assets);
  // Counted after the CPU pass, which resets the skin of each item it replaces, so those are not
  // included.
  for (const render::DrawItem& item : frame.items) still.skinned_items += item.skin ? 1 : 0;
  frame.clear_color = kStillBackdrop;
  frame.ambient.brightness = kStillAmbient;
  render::Camera camera;
  // lookAt maps world to camera, while the camera wants its placement in the world, hence the
  // inverse. The view direction must not be vertical, since up is +Y.
  camera.world = glm::inverse(glm::lookAt(view.eye, view.target, glm::vec3(0.0f, 1.0f, 0.0f)));
  camera.exposure_ev100 = kStillExposure;
  camera.tonemapping = render::Tonemapping::AgX;
  frame.cameras.push_back(camera);
  render::DirectionalLight sun;
  sun.illuminance = kStillSunLux;
  sun.direction = glm::normalize(glm::vec3(-0.4f, -1.0f, -0.6f));
  frame.directional_lights.push_back(sun);
  // The renderer's error list may hold earlier entries. With 3 before and 5 after the draw, only
  // the last two are returned; the min below keeps the start within a list that got shorter.
  const std::size_t errors = render::renderer_errors(renderer).size();
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, frame, view.size);
  still.pixels = render::read_pixels(renderer);
  const std::vector<std::string> all = render::renderer_errors(renderer);
  still.renderer_errors.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(errors, all.size())), all.end());
  return still;
}

}  // namespace gltf
