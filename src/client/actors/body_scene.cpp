/*
 * Turns the outfit a body holder should show into a spawned glTF scene and makes that scene ready
 * to be posed. swap compares the wanted outfit with the shown one, drops the old scene and spawns
 * the new one. Once the root carries SceneSpawned, prepare_bodies tags its joints, rebinds its
 * skins, bounds its meshes and starts a compute job that measures the skin; a later swap collects
 * the result. BodyHolder carries the state between these steps. embed_assets has to register a
 * model beforehand, or swap spawns nothing for it.
 */
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "base/fatal/fatal.h"
#include "client/actors/body.h"
#include "client/actors/paint.h"
#include "client/view/records.h"
#include "engine/ecs/hierarchy.h"
#include "engine/gltf/gltf.h"
#include "engine/render/image_decode.h"

namespace actors::body {
namespace {

constexpr std::string_view MODEL_FOLDER = "characters/";
constexpr std::string_view MODEL_SUFFIX = ".glb";
constexpr std::string_view HANDS_NODE = "hands";
constexpr std::uint32_t PLACEHOLDER_NORMAL_WIDTH = 5;  // a normal texture narrower than this is a stand-in
constexpr float WEIGHT_SUM_TOLERANCE = 0.000001f;

template <class T>
T* mutable_resource(ecs::World& world) {
  // Presence is tested before the resource is asked for, so an absent one comes back as null and
  // callers can treat it as optional.
  return world.get_resource<T>() ? &world.resource_mut<T>().write() : nullptr;
}

bool named(ecs::World& world, ecs::Entity e, std::string_view name) {
  const ecs::Name* n = world.get<ecs::Name>(e);
  return n && n->name == name;
}

// A drawn mesh of a "hands" node (the primitives are the node's children).
bool under_hands(ecs::World& world, ecs::Entity e) {
  // One level up is tested, so a mesh nested deeper below the node does not count as part of the
  // hands.
  const ecs::Parent* p = world.get<ecs::Parent>(e);
  return named(world, e, HANDS_NODE) || (p && named(world, p->entity, HANDS_NODE));
}

// The shared normal map's image, decoded on first use.
std::optional<render::Handle<render::Image>> shared_normal(ecs::World& world, engine::Assets& assets) {
  SharedBodyNormal* shared = mutable_resource<SharedBodyNormal>(world);
  // A remembered handle is reused while the image store still holds it; otherwise the PNG is
  // decoded again and the handle replaced.
  if (shared && shared->image && assets.images.contains(*shared->image)) return shared->image;
  if (!shared || shared->png.empty()) return std::nullopt;
  render::DecodedImage decoded = render::decode_image(shared->png, render::ImageEncoding::Linear, true);
  // Bytes that are present but do not decode end the program, whereas an empty PNG just gives none
  // and the material keeps its own texture.
  if (!decoded.image) fatal::end("embedded shared operator normal map");
  shared->image = assets.images.add(std::move(*decoded.image));
  return shared->image;
}

// The skin's joints as body joints (none for a node that is not one).
std::vector<std::optional<JointId>> skin_joints(ecs::World& world, const engine::SkinnedMesh& skin) {
  std::vector<std::optional<JointId>> out;
  for (const ecs::Entity j : skin.joints) {
    const ecs::Name* n = world.get<ecs::Name>(j);
    // An unnamed joint still takes an entry. The list is indexed by the joint numbers in the
    // vertices, so skipping one would shift all that follow.
    out.push_back(n ? parse_joint_name(n->name) : std::nullopt);
  }
  return out;
}

// The three lists are parallel and read with one vertex index, so equal lengths are the condition
// for reading them at all.
bool skinning_lists(const render::Mesh& mesh) {
  return mesh.positions.size() == mesh.joints.size() && mesh.positions.size() == mesh.weights.size();
}

// The boxes of the vertices bound to each joint; none when a vertex's weights are unusable.
std::optional<std::array<JointBox, JOINT_COUNT>> measure_bounds(const render::Mesh& mesh,
                                                                const std::vector<std::optional<JointId>>& joints,
                                                                const std::array<glm::mat4, JOINT_COUNT>& inverse_rest) {
  if (!skinning_lists(mesh)) return std::nullopt;
  std::array<JointBox, JOINT_COUNT> boxes{};
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    const glm::vec4 w = mesh.weights[v];
    // One bad vertex refuses the whole mesh: weights 0.6, 0.3, 0, 0 sum to 0.9, which is 0.1 off
    // and far beyond the tolerance.
    if (w.x < 0 || w.y < 0 || w.z < 0 || w.w < 0 || std::abs(w.x + w.y + w.z + w.w - 1.0f) > WEIGHT_SUM_TOLERANCE) {
      return std::nullopt;
    }
    for (int k = 0; k < 4; ++k) {
      // An unused influence may carry any joint number, so zero weights are passed over before the
      // number is checked.
      if (w[k] == 0.0f) continue;
      const std::uint16_t j = mesh.joints[v][k];
      if (j >= joints.size() || !joints[j]) return std::nullopt;
      const std::size_t index = joint_index(*joints[j]);
      // The vertex is taken from model space into the joint's rest frame, which lets the box be
      // carried along with the joint in any pose.
      const glm::vec3 p = glm::vec3(inverse_rest[index] * glm::vec4(mesh.positions[v], 1.0f));
      JointBox& box = boxes[index];
      // The first vertex sets both corners. Growing from the default corners could take in a point
      // that no vertex has.
      box.min = box.present ? glm::min(box.min, p) : p;
      box.max = box.present ? glm::max(box.max, p) : p;
      box.present = true;
    }
  }
  return boxes;
}

// The material's stand-in normal texture replaced by the shared map, then its textures queued.
void dress_material(ecs::World& world, engine::Assets& assets, render::Handle<render::StandardMaterial> handle,
                    std::unordered_set<std::uint64_t>& queued, ecs::Commands& commands) {
  const render::StandardMaterial* material = assets.materials.get(handle);
  if (!material) return;
  if (material->normal_map_texture) {
    const render::Image* normal = assets.images.get(*material->normal_map_texture);
    // A texture 4 pixels wide is replaced and one of 5 is kept. Without a shared map the material
    // stays as it was.
    if (normal && normal->size.x < PLACEHOLDER_NORMAL_WIDTH) {
      if (const auto shared = shared_normal(world, assets)) assets.materials.edit(handle)->normal_map_texture = *shared;
    }
  }
  // The material is fetched anew, so the queue sees the texture that may just have been swapped
  // in.
  queue_material_mips(*assets.materials.get(handle), assets, pending_mips(world), queued, commands);
}

}  // namespace

// Registration, the lookup in swap and the spawned scene path all use this one spelling, so they
// agree; an outfit named x gives characters/x.glb.
std::string model_path(OutfitId outfit) {
  return std::string(MODEL_FOLDER) + std::string(outfit::outfit_name(outfit)) + std::string(MODEL_SUFFIX);
}

void embed_assets(ecs::World& world, std::span<const EmbeddedBody> models, std::span<const std::uint8_t> normal_png) {
  // The map is stored undecoded, with no image yet, and this happens even if there is no registry
  // to take the models.
  world.insert_resource(SharedBodyNormal{std::nullopt, normal_png});
  gltf::EmbeddedFiles* files = mutable_resource<gltf::EmbeddedFiles>(world);
  if (!files) return;
  for (const EmbeddedBody& m : models) {
    const std::string path = model_path(m.outfit);
    // The folder has 11 characters and the suffix 4, so a path of 15 or fewer means the outfit's
    // name was empty.
    if (path.size() <= MODEL_FOLDER.size() + MODEL_SUFFIX.size()) fatal::end("body asset file name");
    files->insert(path, m.bytes);
  }
}

// Slots below FIRST_CROWD_SLOT are looked up among the presented outfits; the rest index the crowd
// list from zero. FIRST_CROWD_SLOT + 2 reads entry 2, and gives none if the list holds only two.
std::optional<OutfitId> wanted_outfit(std::uint64_t slot, const skins::PresentedOutfits* presented,
                                      const std::vector<std::uint8_t>* crowd_outfits) {
  if (slot < FIRST_CROWD_SLOT) return skins::presented_outfit(presented, slot);
  const std::uint64_t n = slot - FIRST_CROWD_SLOT;
  if (!crowd_outfits || n >= crowd_outfits->size()) return std::nullopt;
  const std::uint8_t id = (*crowd_outfits)[n];
  // Checked before the cast, because the value goes on to be used as an outfit in names and paths.
  if (id >= outfit::OUTFIT_COUNT) fatal::end("crowd outfit");
  return static_cast<OutfitId>(id);
}

void swap(ecs::World& world) {
  const auto* presented = world.get_resource<skins::PresentedOutfits>();
  const auto* crowd = world.get_resource<view::Crowd>();
  const bool loader = world.get_resource<gltf::SceneLoader>() != nullptr;
  const auto* files = world.get_resource<gltf::EmbeddedFiles>();
  // Despawning and spawning change the storage the query walks, so both are collected here and
  // carried out after it.
  std::vector<ecs::Entity> gone;
  struct Spawn {
    ecs::Entity holder;
    OutfitId outfit;
  };
  std::vector<Spawn> spawns;
  world.query<ecs::Entity, BodyHolder>().each([&](ecs::Entity e, ecs::Mut<BodyHolder> held) {
    if (held.read().job) {
      // A finished measure is taken before the outfits are compared. If the outfit changes in the
      // same call, the resets below discard it again.
      if (auto done = held->job->poll()) {
        held->measure = std::move(*done);
        held->job.reset();
        // Whatever was cached was computed without the new measure.
        held->cache.tag = CACHE_INVALID;
      }
    }
    const auto wanted = wanted_outfit(held.read().slot, presented, crowd ? &crowd->outfits : nullptr);
    // With no loader, shown is left untouched, so the difference remains and the change is made in
    // a later call once a loader exists.
    if (wanted == held.read().shown || !loader) return;
    BodyHolder& h = *held;
    if (h.scene) gone.push_back(*h.scene);
    h.scene.reset();
    // Recorded even if no model is registered for the outfit; otherwise this branch would run
    // again on each call.
    h.shown = wanted;
    h.ready = false;
    h.examined = false;
    h.measure.reset();
    // A job still running measures the old scene, and letting go of it here keeps its result from
    // being taken for the new one.
    h.job.reset();
    h.cache.tag = CACHE_INVALID;
    // A model the program does not carry stays the procedural soldier.
    if (wanted && files && files->files.contains(model_path(*wanted))) spawns.push_back({e, *wanted});
  });
  for (const ecs::Entity e : gone) world.despawn_recursive(e);
  for (const Spawn& s : spawns) {
    const ecs::Entity root = world.spawn(gltf::SceneRoot{gltf::scene_path(model_path(s.outfit), 0), {}}, math::Transform{},
                                         engine::Visibility::Inherited, paint::BodyPaint{});
    world.set_parent(root, s.holder);
    // The holder is looked up again by entity, since the spawn and the parenting may have moved
    // its component.
    world.get<BodyHolder>(s.holder)->scene = root;
  }
}

// The skin stores just the id, so the strong handle is put on the same entity to keep the matrices
// alive with it. The id must be read before the handle is moved away.
void rebind_skin(ecs::World& world, engine::Assets& assets, ecs::Entity e, engine::InverseBindPoses binds) {
  render::StrongHandle<engine::InverseBindPoses> held = assets.inverse_binds.add_strong(std::move(binds));
  world.get<engine::SkinnedMesh>(e)->inverse_binds = held.id();
  world.insert(e, HeldBinds{std::move(held)});
}

// Works in two passes: the first finds the joints and the skinned entities, the second rebinds and
// bounds the skins. Gives none when a joint lacks a transform or the joint count is wrong, and the
// caller then leaves the holder not ready.
std::optional<Prepared> prepare_scene(ecs::World& world, ecs::Entity root, std::uint64_t slot) {
  Prepared out;
  std::unordered_map<std::uint64_t, std::size_t> joint_of;  // entity bits -> joint index
  std::array<math::Transform, JOINT_COUNT> rest_transforms{};
  std::vector<ecs::Entity> skinned;
  out.visited = walk_scene(world, root);
  for (const ecs::Entity e : out.visited) {
    if (const ecs::Name* n = world.get<ecs::Name>(e)) {
      if (n->name == HANDS_NODE) out.hands.push_back(e);
      if (const auto joint = parse_joint_name(n->name)) {
        const math::Transform* t = world.get<math::Transform>(e);
        if (!t) return std::nullopt;
        const std::size_t index = joint_index(*joint);
        // The node's own translation serves as the rest point, with no parent transform applied.
        out.rest_points[JOINT_POINT[index]] = t->translation;
        rest_transforms[index] = *t;
        joint_of[e.bits()] = index;
        world.insert(e, BodyJoint{*joint, slot});
      }
    }
    // Set aside for now: the new bind matrices need the rest frames, and those need every joint's
    // point.
    if (world.get<engine::SkinnedMesh>(e)) skinned.push_back(e);
  }
  // One joint entity too few or too many refuses the scene, because the rest pose is built from a
  // full set of points.
  if (joint_of.size() != JOINT_COUNT) {
    std::fprintf(stderr, "skinned body has %zu of %zu bones; drawing the soldier\n", joint_of.size(), JOINT_COUNT);
    return std::nullopt;
  }
  const BodyPoseRecord rest = rest_pose(out.rest_points);
  const auto inverse_rest = inverse_rest_frames(rest);
  // The rest pose posed against itself, from which each mesh gets its first bounds before any
  // animated pose exists.
  const auto rest_joints = joint_transforms(rest, rest);
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  std::unordered_set<std::uint64_t> queued;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  for (const ecs::Entity e : skinned) {
    engine::SkinnedMesh* skin = world.get<engine::SkinnedMesh>(e);
    if (!skin) return std::nullopt;
    engine::InverseBindPoses binds;
    for (const ecs::Entity j : skin->joints) {
      const auto it = joint_of.find(j.bits());
      // The matrices must keep the order of the skin's joints, so a joint that is not a body joint
      // gets an identity matrix instead of being left out.
      binds.matrices.push_back(it == joint_of.end() ? glm::mat4(1.0f) : inverse_rest[it->second]);
    }
    rebind_skin(world, assets, e, std::move(binds));
    engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
    if (!drawn) continue;
    dress_material(world, assets, drawn->item.material, queued, commands);
    const render::Mesh* mesh = assets.meshes.get(drawn->item.mesh);
    // The skin is fetched again because rebind_skin inserted a component on this entity, which may
    // have left the earlier pointer stale.
    const auto boxes = mesh ? measure_bounds(*mesh, skin_joints(world, *world.get<engine::SkinnedMesh>(e)), inverse_rest) : std::nullopt;
    // A mesh without usable boxes has no bounds that follow the pose, so it is drawn without
    // frustum culling rather than vanish while in view.
    if (boxes) {
      world.insert(e, BodyBounds{slot, *boxes, posed_bounds(*boxes, rest_joints)});
    } else {
      drawn->item.frustum_culled = false;
    }
  }
  // The commands recorded while dressing materials take effect here, after the loop has finished
  // with its component pointers.
  queue.apply(world);
  return out;
}

namespace {

// The skinned meshes' data the skin measure copies (the hands left out).
std::vector<SkinMeshRecord> skin_records(ecs::World& world, const Prepared& prepared) {
  std::vector<SkinMeshRecord> out;
  const engine::Assets& assets = world.resource<engine::Assets>();
  for (const ecs::Entity e : prepared.visited) {
    const engine::SkinnedMesh* skin = world.get<engine::SkinnedMesh>(e);
    const engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
    if (!skin || !drawn || under_hands(world, e)) continue;
    const render::Mesh* mesh = assets.meshes.get(drawn->item.mesh);
    // Such a mesh is left out of the measure only; its entity is not touched.
    if (!mesh || mesh->positions.empty() || !skinning_lists(*mesh)) continue;
    SkinMeshRecord r{skin_joints(world, *skin), mesh->positions, {}, mesh->weights};
    for (const glm::u16vec4& j : mesh->joints) r.joints.push_back({j.x, j.y, j.z, j.w});
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

void prepare_bodies(ecs::World& world) {
  std::vector<ecs::Entity> due;
  world.query<ecs::Entity, const BodyHolder>().each([&](ecs::Entity e, const BodyHolder& h) {
    // examined limits preparation to one try per scene, and swap clears it when it changes the
    // outfit.
    if (h.scene && !h.examined && world.get<gltf::SceneSpawned>(*h.scene)) due.push_back(e);
  });
  for (const ecs::Entity holder : due) {
    BodyHolder* h = world.get<BodyHolder>(holder);
    const ecs::Entity root = *h->scene;
    const std::uint64_t slot = h->slot;
    const auto prepared = world.get<gltf::SceneSpawned>(root)->loaded ? prepare_scene(world, root, slot) : std::nullopt;
    h = world.get<BodyHolder>(holder);  // the preparation may have moved the holder's storage
    if (!h || h->scene != root) continue;  // a stale scene
    // Set for a failed load or a refused scene as well, so neither is tried again on the next
    // call.
    h->examined = true;
    h->measure.reset();
    h->job.reset();
    h->cache.tag = CACHE_INVALID;
    h->ready = prepared.has_value();
    if (!prepared) continue;
    for (const ecs::Entity hands : prepared->hands) world.insert(hands, engine::Visibility::Hidden);
    // Inserting the visibilities can move storage too, so the pointer is renewed once more.
    h = world.get<BodyHolder>(holder);
    h->rest_points = prepared->rest_points;
    const BodyPoseRecord rest = rest_pose(prepared->rest_points);
    // The job owns copies of the rest pose and the mesh data, so it reads nothing from the world
    // while later frames change it.
    h->job = ecs::spawn_compute([rest, meshes = skin_records(world, *prepared)]() {
      return measure_skin(rest, std::optional<std::vector<SkinMeshRecord>>(meshes));
    });
  }
}

}  // namespace actors::body
