/*
 * Puts an outfit's skinned first-person arms into the view model and moves them with the rifle
 * motion. The embedded models are registered once, then three chained systems share
 * rifle::ViewArms: swap sets its scene and outfit and clears ready, prepare fills ready and the
 * rest points once the scene has spawned, and pose reads both to write the joint transforms.
 * Spawning takes time, so a scene may be replaced before it is prepared, and results are matched
 * against the holder's current root. Until the arms are ready and warmed up, the procedural
 * sleeves stay on show.
 */
#include "client/view_arms/view_arms.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/actors/body.h"
#include "client/rifle/animate.h"
#include "engine/gltf/gltf.h"
#include "engine/render/image_decode.h"

namespace view_arms::viewarms {

using assets::Bytes;

// Declares a model's start and end symbols and a function returning the bytes between them. C
// linkage keeps the names unmangled so that they match the embedded data at link time; the end
// symbol marks one past the last byte.
#define VANTOR_VIEWARMS(name)                                   \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_VIEWARMS(viewarms_vanguard) VANTOR_VIEWARMS(viewarms_canopy) VANTOR_VIEWARMS(viewarms_glacier)
VANTOR_VIEWARMS(viewarms_nightfall) VANTOR_VIEWARMS(viewarms_freight) VANTOR_VIEWARMS(viewarms_heirloom)
VANTOR_VIEWARMS(viewarms_wraith) VANTOR_VIEWARMS(viewarms_arctic) VANTOR_VIEWARMS(viewarms_normal)
#undef VANTOR_VIEWARMS

}  // namespace view_arms::viewarms

namespace actors::view_arms {

namespace {

constexpr std::string_view MODEL_FOLDER = "viewarms/";
constexpr std::string_view MODEL_SUFFIX = ".glb";

// The text after the last slash, or the whole path without one: "viewarms/a.glb" gives "a.glb",
// while "viewarms/" gives none. The result is a view into the argument's characters and must not
// outlive them.
std::optional<std::string_view> file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The map is keyed by entity, so each wanted joint is searched for among the values. Several nodes
// may carry the same joint; one is enough.
bool has_arm_joints(const std::unordered_map<std::uint64_t, body::JointId>& joints) {
  for (const body::JointId& wanted : ARM_JOINTS) {
    bool there = false;
    for (const auto& [entity, joint] : joints) there = there || joint == wanted;
    if (!there) return false;
  }
  return true;
}

// The shared normal map's image: the stored one while it exists, else decoded anew from the embedded PNG.
render::Handle<render::Image> shared_normal(ecs::World& world, engine::Assets& assets) {
  // Stays null when the resource is missing; the map is then decoded on each call and its handle
  // is not remembered.
  SharedArmsNormal* shared = world.get_resource<SharedArmsNormal>() ? &world.resource_mut<SharedArmsNormal>().write() : nullptr;
  // A stored handle alone is not enough, since its image may have left the assets; it is looked up
  // again before reuse.
  if (shared && shared->image && assets.images.contains(*shared->image)) return *shared->image;
  // A normal map holds directions, not colours, so it is read as linear values; an sRGB conversion
  // would bend the normals.
  render::DecodedImage decoded = render::decode_image(::view_arms::viewarms::viewarms_normal(), render::ImageEncoding::Linear, true);
  if (!decoded.image) fatal::end("embedded shared viewarms normal map");
  const render::Handle<render::Image> image = engine::add_scene_asset(assets.images, std::move(*decoded.image));
  if (shared) shared->image = image;
  return image;
}

// The material's stand-in normal map replaced by the shared one, its glow brightened, its textures queued.
void dress_material(ecs::World& world, engine::Assets& assets, render::Handle<render::StandardMaterial> handle,
                    std::unordered_set<std::uint64_t>& queued, ecs::Commands& commands) {
  const render::StandardMaterial* material = assets.materials.get(handle);
  if (!material) return;
  std::optional<render::Handle<render::Image>> normal;
  if (material->normal_map_texture) {
    const render::Image* stand_in = assets.images.get(*material->normal_map_texture);
    if (stand_in && stand_in->size.x <= STAND_IN_NORMAL_WIDTH) normal = shared_normal(world, assets);
  }
  render::StandardMaterial* edited = assets.materials.edit(handle);  // marks it changed
  if (normal) edited->normal_map_texture = *normal;
  if (edited->emissive_texture) edited->emissive = render::linear(GLOW, GLOW, GLOW);
  body::queue_material_mips(*edited, assets, body::pending_mips(world), queued, commands);
}

}  // namespace

ArmsAsset arms_asset(OutfitId outfit) {
  namespace a = ::view_arms::viewarms;
  // Indexed by the outfit id, so the order must follow OutfitId's numbering; otherwise one
  // outfit's path would be paired with another's bytes.
  constexpr std::array<assets::Bytes (*)(), outfit::OUTFIT_COUNT> MODELS = {
      a::viewarms_vanguard, a::viewarms_canopy,   a::viewarms_glacier, a::viewarms_nightfall,
      a::viewarms_freight,  a::viewarms_heirloom, a::viewarms_wraith,  a::viewarms_arctic,
  };
  const auto index = static_cast<std::size_t>(outfit);
  if (index >= MODELS.size()) fatal::end("arms asset outfit");
  return {std::string(MODEL_FOLDER) + std::string(outfit::outfit_name(outfit)) + std::string(MODEL_SUFFIX), MODELS[index]()};
}

void embed_assets(ecs::World& world) {
  // An existing resource is kept, so an image that was already decoded is not forgotten.
  if (!world.get_resource<SharedArmsNormal>()) world.insert_resource(SharedArmsNormal{});
  if (!world.get_resource<gltf::EmbeddedFiles>()) return;
  gltf::EmbeddedFiles& files = world.resource_mut<gltf::EmbeddedFiles>().write();
  for (std::size_t i = 0; i < outfit::OUTFIT_COUNT; ++i) {
    const ArmsAsset asset = arms_asset(static_cast<OutfitId>(i));
    if (!file_name(asset.path)) fatal::end("arms asset file name");
    files.insert(asset.path, asset.bytes);
  }
}

// Starts from the rest points and overwrites the leading ones from the flat value array: point i
// takes values 3i to 3i + 2. Point 4, the off arm's wrist, therefore reads values 12, 13 and 14.
body::BodyPoseRecord live_skeleton(const rifle::ViewArmJoints& joints, const std::array<glm::vec3, rifle::BODY_POINTS>& rest) {
  body::BodyPoseRecord out;
  out.points = rest;
  // The six arm points lead the record's point order as they lead the rifle motion's: shoulders, elbows, wrists.
  constexpr std::size_t ARM_POINTS = 6;
  for (std::size_t i = 0; i < ARM_POINTS; ++i)
    out.points[i] = {joints.values[3 * i], joints.values[3 * i + 1], joints.values[3 * i + 2]};
  return out;
}

// Origin and rotation come from the live frame alone; the rest frame only supplies the length to
// compare with. A forearm 0.25 long at rest and 0.275 long now is scaled by 1.1 along Y and by
// 0.85 across.
math::Transform posed_joint(const body::BodyPoseRecord& live, const body::BodyPoseRecord& rest, body::JointId joint) {
  const body::SegmentFrame L = body::segment_frame(live, joint);
  const body::SegmentFrame B = body::segment_frame(rest, joint);
  // A segment without a length on either side, or with a rest length of 0.001 or less, keeps a
  // stretch of 1, which also avoids dividing by almost zero.
  const float stretch = L.has_length && B.has_length && B.length > SHORTEST_SEGMENT ? L.length / B.length : 1.0f;
  const float girth = joint.kind == body::UpperArm || joint.kind == body::Forearm ? SLEEVE_GIRTH : 1.0f;
  return {L.origin, L.rotation, glm::vec3(girth, stretch, girth)};
}

// Compares exactly, without a tolerance. A rotation q and its negative count as different although
// they turn alike, which costs no more than one needless write.
bool differs(const math::Transform& a, const math::Transform& b) {
  const float x[10] = {a.translation.x, a.translation.y, a.translation.z, a.rotation.x, a.rotation.y,
                       a.rotation.z,    a.rotation.w,    a.scale.x,       a.scale.y,    a.scale.z};
  const float y[10] = {b.translation.x, b.translation.y, b.translation.z, b.rotation.x, b.rotation.y,
                       b.rotation.z,    b.rotation.w,    b.scale.x,       b.scale.y,    b.scale.z};
  for (std::size_t i = 0; i < 10; ++i)
    if (!(x[i] == y[i])) return true;
  return false;
}

OutfitId wanted_outfit(const skins::PresentedOutfits* presented, std::uint64_t seat) {
  if (seat > 1) return OutfitId::Vanguard;
  return skins::presented_outfit(presented, seat);
}

// Works out three differences through read() before it takes write(). Example: the pair is
// vanguard and canopy and the seat goes from 0 to 1. Nothing is stale or missing, so the path list
// stays as it is; only the root is replaced, by one for canopy's path, which was requested
// earlier.
void swap(ecs::Commands commands, ecs::OptRes<skins::PresentedOutfits> presented, ecs::Res<view::ViewState> view,
          ecs::OptRes<engine::Assets> assets, ecs::OptResMut<gltf::SceneLoader> loader, ecs::OptRes<gltf::EmbeddedFiles> files,
          ecs::Query<ecs::Entity, rifle::ViewArms> holders) {
  if (!assets) return;
  const skins::PresentedOutfits* shown = presented ? &*presented : nullptr;
  const std::array<OutfitId, 2> pair{skins::presented_outfit(shown, 0), skins::presented_outfit(shown, 1)};
  const OutfitId wanted = wanted_outfit(shown, view->seat);
  holders.each([&](ecs::Entity holder, ecs::Mut<rifle::ViewArms> arms) {
    const rifle::ViewArms& now = arms.read();
    const auto asked = [&](OutfitId o) {
      for (const auto& [outfit, path] : now.scenes)
        if (outfit == o) return true;
      return false;
    };
    bool stale = false;
    for (const auto& [outfit, path] : now.scenes) stale = stale || (outfit != pair[0] && outfit != pair[1]);
    const bool missing = !asked(pair[0]) || !asked(pair[1]);
    const bool changed = now.outfit != static_cast<std::uint8_t>(wanted);
    if (!stale && !missing && !changed) return;  // nothing written: no change event
    rifle::ViewArms& a = arms.write();
    std::erase_if(a.scenes, [&](const auto& entry) { return entry.first != pair[0] && entry.first != pair[1]; });
    // When both seats wear the same outfit, the second pass finds the entry the first one added,
    // so the path is listed and requested once.
    for (const OutfitId o : pair) {
      bool there = false;
      for (const auto& entry : a.scenes) there = there || entry.first == o;
      if (there) continue;
      a.scenes.emplace_back(o, gltf::scene_path(arms_asset(o).path, 0));
      if (loader && files) gltf::request_scene(*loader, *files, a.scenes.back().second);
    }
    // A change in the path list alone, such as the other seat's new outfit, leaves the scene on
    // show untouched.
    if (!changed) return;
    // Cleared together with the scene, so that pose shows the sleeves until prepare has dealt with
    // the new root. A leftover true would pose with the old scene's rest points.
    a.ready = false;
    if (a.scene) commands.entity(*a.scene).despawn_recursive();
    a.scene.reset();
    a.outfit = static_cast<std::uint8_t>(wanted);
    for (const auto& [outfit, path] : a.scenes) {
      if (outfit != wanted) continue;
      // Parking goes on the root and not on the joints. The queries in pose rely on that split to
      // tell the two kinds of transform apart.
      const view_gpu::Parking parking{math::Transform{}, view_gpu::ViewSlot::Arms};
      ecs::EntityCommands root = commands.spawn(gltf::SceneRoot{path, {}}, math::Transform{}, ecs::GlobalTransform{},
                                                engine::Visibility::Inherited, parking);
      root.set_parent(holder);
      // The holder remembers the root at once; prepare takes it up when SceneSpawned appears on
      // it.
      a.scene = root.id();
    }
  });
}

// One walk tags the joints and gathers rest points and skinned meshes; then each skin is bound
// anew and its mesh dressed. The joints alone decide readiness: a scene with all six but no
// skinned mesh still counts as ready.
Preparation prepare_scene(ecs::World& world, ecs::Entity root) {
  Preparation out;
  std::unordered_map<std::uint64_t, body::JointId> joint_of;  // entity bits -> joint
  std::vector<ecs::Entity> skinned;
  for (const ecs::Entity e : body::walk_scene(world, root)) {
    if (const ecs::Name* n = world.get<ecs::Name>(e)) {
      if (const std::optional<body::JointId> joint = body::parse_joint_name(n->name)) {
        // The node's own local translation serves as the joint's rest point, stored in the slot
        // JOINT_POINT gives for it. A joint node without a transform leaves that point at zero.
        if (const math::Transform* t = world.get<math::Transform>(e))
          out.rest[body::JOINT_POINT[body::joint_index(*joint)]] = t->translation;
        joint_of[e.bits()] = *joint;
        world.insert(e, ViewArmJoint{*joint});
      }
    }
    if (world.get<engine::SkinnedMesh>(e)) skinned.push_back(e);
  }
  if (!has_arm_joints(joint_of)) {
    std::fprintf(stderr, "warning: %s\n", std::string(MISSING_JOINT).c_str());
    return out;
  }
  out.ready = true;
  if (skinned.empty() || !world.get_resource<engine::Assets>()) return out;
  // Needs the filled point array, so it waits until the walk is over.
  const body::BodyPoseRecord rest = body::rest_pose(out.rest);
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  std::unordered_set<std::uint64_t> queued;
  // Commands recorded while dressing the materials are held back until the loop over the meshes is
  // done, so they cannot disturb the components it is using.
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  for (const ecs::Entity e : skinned) {
    engine::SkinnedMesh* skin = world.get<engine::SkinnedMesh>(e);
    engine::InverseBindPoses binds;
    // One matrix per skin joint, in the skin's own order, because the vertices refer to joints by
    // their place in this list. A bone that is no named joint gets the identity, so the entries
    // after it do not shift.
    for (const ecs::Entity j : skin->joints) {
      const auto it = joint_of.find(j.bits());
      binds.matrices.push_back(it == joint_of.end() ? glm::mat4(1.0f)
                                                    : body::inverse_rest_frame(rest, body::joint_index(it->second)));
    }
    // The new bind matrices undo the rest frames that posed_joint's transforms are built on. With
    // the arm at rest the two cancel, and the vertices stay where they were modelled, apart from
    // the sleeve girth.
    body::rebind_skin(world, assets, e, std::move(binds));
    engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
    if (!drawn) continue;
    dress_material(world, assets, drawn->item.material, queued, commands);
    drawn->item.layers = view::WEAPON_LAYER;
    drawn->item.casts_shadows = false;
    drawn->item.receives_shadows = false;
    // The joints carry the vertices away from where the mesh was modelled, so a test against fixed
    // bounds could drop arms that are in view.
    drawn->item.frustum_culled = false;
    world.insert(e, engine::RenderLayers{view::WEAPON_LAYER}, view_gpu::ViewMesh{view_gpu::ViewSlot::Arms});
  }
  queue.apply(world);
  return out;
}

void prepare(ecs::World& world) {
  struct Job {
    ecs::Entity holder, root;
  };
  // Roots are collected first because preparing a scene inserts components, which must not happen
  // while the query is iterating.
  std::vector<Job> jobs;
  world.query<ecs::Entity, const rifle::ViewArms>().each([&](ecs::Entity holder, const rifle::ViewArms& a) {
    if (a.scene && world.has<gltf::SceneSpawned>(*a.scene) && !world.has<ArmsPrepared>(*a.scene)) jobs.push_back({holder, *a.scene});
  });
  for (const Job& job : jobs) {
    // Set before the outcome is known, so a scene that failed to load or lacks a joint is not
    // tried again on the next frame.
    world.insert(job.root, ArmsPrepared{});
    const Preparation prepared = world.get<gltf::SceneSpawned>(job.root)->loaded ? prepare_scene(world, job.root) : Preparation{};
    ecs::Mut<rifle::ViewArms> arms = world.get_mut<rifle::ViewArms>(job.holder);
    if (!arms || arms.read().scene != job.root) continue;  // a stale scene: its result is dropped
    rifle::ViewArms& a = arms.write();
    a.ready = prepared.ready;
    a.rest = prepared.rest;
  }
}

void pose(ecs::Res<rifle::ViewArmJoints> joints, ecs::Res<view_gpu::ViewGpu> gpu,
          ecs::Query<const rifle::ViewArms, engine::Visibility> holders,
          ecs::Query<const ViewArmJoint, math::Transform, ecs::Without<view_gpu::Parking>> nodes,
          ecs::Query<const view_gpu::Parking, math::Transform, ecs::Without<ViewArmJoint>> parked, SleeveVisibility sleeves) {
  std::size_t count = 0;
  holders.each([&](const rifle::ViewArms&, const ecs::Mut<engine::Visibility>&) { ++count; });
  // With no holder or with several, nothing is written, the sleeves included. Past this line the
  // loop below can copy the one holder's values without having to choose.
  if (count != 1) return;
  bool ready = false, show = false;
  std::array<glm::vec3, rifle::BODY_POINTS> rest{};
  holders.each([&](const rifle::ViewArms& arms, ecs::Mut<engine::Visibility> visible) {
    ready = arms.ready;
    rest = arms.rest;
    visible.set_if_neq(ready ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    // Ready and shown are separate: while the GPU data warms up, the holder is already visible but
    // its root stays parked and the sleeves are still drawn.
    show = ready && view_gpu::slot_ready(*gpu, view_gpu::ViewSlot::Arms);
  });
  parked.each([&](const view_gpu::Parking& p, ecs::Mut<math::Transform> at) {
    if (p.slot != view_gpu::ViewSlot::Arms) return;
    const math::Transform target = view_gpu::park_target(p, show);
    if (at.read() != target) *at = target;
  });
  // Sleeves and arms follow the same flag, so that one takes over in the frame the other goes.
  const engine::Visibility sleeve = show ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  sleeves.each([&](ecs::Mut<engine::Visibility> v) { v.set_if_neq(sleeve); });
  // Tests ready and not show, so the joints are posed during the warm-up too and the arms appear
  // in the current pose.
  if (!ready) return;
  const body::BodyPoseRecord live = live_skeleton(*joints, rest);
  const body::BodyPoseRecord at_rest = body::rest_pose(rest);
  nodes.each([&](const ViewArmJoint& node, ecs::Mut<math::Transform> at) {
    const math::Transform target = posed_joint(live, at_rest, node.joint);
    if (differs(at.read(), target)) *at = target;
  });
}

void install(ecs::App& app) {
  embed_assets(app.world());
  // The chain lets prepare see what swap set and pose see what prepare decided. Running after
  // rifle::animate gives pose this frame's arm points and not the last frame's.
  app.add_systems(ecs::Update, ecs::systems(swap, prepare, pose).chain().after(&rifle::animate));
}

}  // namespace actors::view_arms
