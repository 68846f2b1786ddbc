/*
 * Keeps the loaded model under the rifle root in step with the chosen rifle, and falls back on the
 * procedural pieces while that model is not ready. ActiveModel is the shared state: sync_model
 * records the choice and spawns the entity there. Once the scene spawner has put SceneSpawned on
 * that entity, prepare_models dresses and tags its tree once and marks it, and drive_model poses
 * the tagged nodes from ModelPose. The chain in build holds that order within a frame. Two
 * post-update systems then turn the gun cameras' light and pick the lens look.
 */
#include "client/rifle_models/presented_model.h"

#include <utility>
#include <vector>

#include "base/fatal/fatal.h"
#include "client/body/mips.h"
#include "client/rifle/animate.h"
#include "client/rifle/stow.h"
#include "client/rifle_look/finishes.h"
#include "client/view/records.h"
#include "client/view_gpu/warmup.h"
#include "engine/gltf/gltf.h"

namespace rifle_models {

namespace {

// The model entity for rifle `rifle`, spawned under `root`. Every entity of its scene is on the weapon
// layer from its spawn, so nothing of it reaches the world camera before the model is prepared.
ecs::Entity spawn_model(ecs::Commands& commands, ecs::Entity root, std::uint8_t rifle) {
  gltf::SceneRoot scene{gltf::with_scene(embedded_path(rifle), 0),
                        [](ecs::EntityCommands& e) { e.insert(engine::RenderLayers{view::WEAPON_LAYER}); }};
  return commands
      .spawn(ModelScene{}, std::move(scene), MODEL_PLACE, ecs::GlobalTransform{math::to_matrix(MODEL_PLACE)},
             view_gpu::Parking{MODEL_PLACE, view_gpu::ViewSlot::Rifle}, engine::Visibility::Inherited,
             engine::RenderLayers{view::WEAPON_LAYER})
      .set_parent(root)
      .id();
}

// Every entity of the tree under `root`, root first.
std::vector<ecs::Entity> tree_of(const ecs::World& world, ecs::Entity root) {
  // The vector is both the result and the work queue: children are appended behind the entity
  // being read, so a root with children A and B, where A has C, gives root, A, B, C. The loop goes
  // by index because an insert may reallocate and would invalidate iterators.
  std::vector<ecs::Entity> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    if (const ecs::Children* c = world.get<ecs::Children>(out[i])) out.insert(out.end(), c->list.begin(), c->list.end());
  return out;
}

}  // namespace

void sync_model(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<ActiveModel> active,
                ecs::Query<ecs::Entity, ecs::With<rifle::RifleModel>> roots,
                ecs::Query<const gltf::SceneSpawned, ecs::With<ModelScene>> scenes,
                ecs::Query<engine::Visibility, ecs::With<rifle::ClassicPart>> classic, ecs::OptRes<view_gpu::ViewGpu> gpu) {
  const auto choice = static_cast<std::uint8_t>(settings->rifle_model);
  if (choice != active.get().rifle) {
    // With its tree; an entity already gone is passed over.
    if (const std::optional<ecs::Entity> old = std::exchange(active->model, std::nullopt)) commands.entity(*old).despawn_recursive();
    // Recorded before the roots are counted, so this branch runs once per change of choice. With
    // no root or several, the model stays empty and the procedural rifle is shown.
    active->rifle = choice;
    std::optional<ecs::Entity> root;
    std::size_t count = 0;
    roots.each([&](ecs::Entity e) {
      root = e;
      ++count;
    });
    if (count == 1) active->model = spawn_model(commands, *root, choice);
  }
  // The procedural rifle stands in until the model's scene is in and warm (drawn out of sight until then),
  // and for a model that could not load.
  const std::optional<ecs::Entity>& model = active.get().model;
  // Stays false without a model, before SceneSpawned has arrived and when the scene reports that
  // it did not load.
  bool ready = false;
  if (model) {
    if (auto in = scenes.get(*model)) ready = std::get<0>(*in).loaded;
  }
  // Without the ViewGpu resource there is no warm-up to wait for, and the loaded flag alone
  // decides.
  if (ready && gpu) ready = view_gpu::slot_ready(*gpu, view_gpu::ViewSlot::Rifle);
  const engine::Visibility wanted = ready ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  classic.each([&](ecs::Mut<engine::Visibility> v) { v.set_if_neq(wanted); });
}

void prepare_models(ecs::World& world) {
  // Collected first, because the loop below inserts components and must not do so while the query
  // is walking the same entities.
  std::vector<ecs::Entity> ready;
  world.query<ecs::Entity, const gltf::SceneSpawned, ecs::With<ModelScene>, ecs::Without<ModelPrepared>>().each(
      [&](ecs::Entity e, const gltf::SceneSpawned&) { ready.push_back(e); });
  if (ready.empty()) return;
  const bool lit = gun_camera_lit(world);
  const ActiveModel* active = world.get_resource<ActiveModel>();
  for (const ecs::Entity model : ready) {
    // This marker is what takes the model out of the query above. The scene's loaded flag is not
    // asked, so a scene that did not load is marked too and is not tried again.
    world.insert(model, ModelPrepared{});
    // Loaded with one level each: the chains are built on the compute pool.
    actors::body::queue_scene_mips(world, model);
    // The finish is looked up from the active rifle, so a model that is no longer the active one
    // must not receive it.
    const bool current = active && active->model == model;
    if (current)
      if (const std::optional<RifleFinish> finish = finish_of(active->rifle)) rifle_look::apply_finish(world, *finish, model);
    rifle_look::prepare_model(world, model, lit);
    // The whole list is built before the first insert, so adding components cannot disturb the
    // walk.
    for (const ecs::Entity e : tree_of(world, model))
      if (world.get<engine::Mesh3d>(e)) world.insert(e, view_gpu::ViewMesh{view_gpu::ViewSlot::Rifle});
  }
}

// The Without filter keeps the two queries disjoint: both write transforms, and a node carrying
// both tags is driven as a bolt only.
void drive_model(ecs::Res<ModelPose> pose, ecs::Query<math::Transform, ecs::With<rifle_look::ModelBolt>> bolts,
                 ecs::Query<math::Transform, ecs::With<rifle_look::ModelMagazine>, ecs::Without<rifle_look::ModelBolt>> magazines) {
  const math::Transform bolt = rifle_look::bolt_transform(pose->bolt_angle, pose->bolt_travel);
  bolts.each([&](ecs::Mut<math::Transform> at) { *at = bolt; });
  const glm::vec3 shift = rifle_look::magazine_translation(pose->magazine_offset);
  // Only translation and rotation are written, so a magazine node keeps its loaded scale, while a
  // bolt node has its whole transform replaced.
  magazines.each([&](ecs::Mut<math::Transform> at) {
    at->translation = shift;
    at->rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  });
}

bool gun_camera_lit(ecs::World& world) {
  bool lit = false;
  world.query<const engine::Camera, ecs::With<view::GunCamera>>().each(
      [&](const engine::Camera& camera) { lit = lit || camera.camera.environment.has_value(); });
  return lit;
}

void show_ocular(ecs::World& world) { rifle_look::show_ocular(world, gun_camera_lit(world)); }

void turn_sky(ecs::Query<const math::Transform, ecs::With<view::WorldCamera>> world_cameras,
              ecs::Query<engine::Camera, ecs::With<view::GunCamera>> gun_cameras) {
  const auto world = world_cameras.single();
  if (!world) return;
  // For a unit quaternion the conjugate is the inverse: a view turned 90 degrees about y gives a
  // light turned -90 degrees about y.
  const glm::quat back = glm::conjugate(std::get<0>(*world).rotation);
  gun_cameras.each([&](ecs::Mut<engine::Camera> camera) {
    const std::optional<render::EnvironmentMap>& light = camera.get().camera.environment;
    if (light && light->rotation != back) camera->camera.environment->rotation = back;
  });
}

void present_offline_rifles(ecs::Res<Settings> settings, ecs::ResMut<PresentedRifles> presented) {
  if (presented.get().from_server) return;
  const PresentedRifles pair = offline_rifles(static_cast<std::uint8_t>(settings->rifle_model), settings->practice);
  presented.set_if_neq(pair);
}

void RifleModelsPlugin::build(ecs::App& app) {
  if (!app.world().has_resource<gltf::EmbeddedFiles>()) fatal::end("the rifle models need the glTF registry (gltf::EmbeddedFiles)");
  rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
  app.init_resource<ModelPose>();
  app.init_resource<ActiveModel>();
  // The tags go on before drive_model looks for them, and animate runs between the two, so a model
  // prepared in this frame is also posed in it.
  app.add_systems(ecs::Update, ecs::systems(sync_model, prepare_models, rifle::animate, drive_model).chain().after(&gltf::spawn_scenes));
  app.add_systems(ecs::Update, ecs::systems(rifle::stow).after(&rifle::animate).after(&view_gpu::track));
  app.add_systems(ecs::PostUpdate, ecs::systems(turn_sky, show_ocular));
}

}  // namespace rifle_models
