/*
 * Hangs the hands of one embedded gloves model under the view model's hands and curls their
 * fingers from the rifle's glove rig. swap spawns the scene, prepare checks and rearranges it
 * once, pose turns the rig into joint transforms, and dress sets the leather's colour.
 * rifle::ViewGloves carries the scene, its readiness and the leather material between them, while
 * GloveJoint keeps the rest transforms, so a pose starts from rest and never from the previous
 * frame. Until the scene is ready and its GPU slot too, the procedural gloves remain on show.
 */
#include "client/view_gloves/view_gloves.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include <glm/geometric.hpp>

#include "base/fatal/fatal.h"
#include "client/body/mips.h"
#include "client/rifle/animate.h"
#include "engine/gltf/gltf.h"

namespace view_gloves::gloves {
// The model's bytes run from the first symbol up to, but not including, the second.
extern "C" const std::uint8_t vantor_embedded_gloves[];
extern "C" const std::uint8_t vantor_embedded_gloves_end[];
}  // namespace view_gloves::gloves

namespace actors::view_gloves {

namespace {

constexpr std::string_view MODEL_PATH = "gloves/gloves.glb";
constexpr std::string_view MISSING_HAND = "gloves scene lacks a hand; drawing the procedural gloves";
// About 2.4e-7 below 1. Unit vectors whose dot product lies beyond it, with either sign, count as
// parallel, because their cross product is too short to give a reliable axis.
constexpr float ALIGNED = 0.99999976f;
// The shortest vector part of a quaternion that still yields a usable axis; anything below it
// counts as no turn.
constexpr float NO_TURN = 1e-8f;

void warn(const std::string& line) { std::fprintf(stderr, "warning: %s\n", line.c_str()); }

// Accepts the text only when all of it is a decimal number from 0 to 255: "12" gives 12, while
// "1a", "-1" and "256" give none. Reading into a wider type first lets 256 be refused where a byte
// would wrap it to 0.
std::optional<std::uint8_t> segment_number(std::string_view text) {
  unsigned value = 0;
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// The rotation taking unit `a` onto unit `b` along the shortest arc.
glm::quat shortest_arc(glm::vec3 a, glm::vec3 b) {
  const float d = glm::dot(a, b);
  if (d > ALIGNED) return {1.0f, 0.0f, 0.0f, 0.0f};
  // Opposite vectors need a half turn, and any axis perpendicular to `a` will do. X crossed with
  // `a` gives one unless `a` lies along X, where Y is used. A half turn has a w of zero.
  if (d < -ALIGNED) {
    glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), a);
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), a);
    axis = glm::normalize(axis);
    return {0.0f, axis.x, axis.y, axis.z};
  }
  const glm::vec3 c = glm::cross(a, b);
  // The dot product plus one, with the cross product, is a multiple of the wanted quaternion, so
  // normalizing is enough and no angle is computed. For vectors at a right angle, (1, axis)
  // becomes about (0.707, 0.707 axis), a turn of 90 degrees.
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// `q` with its angle clamped to WRIST_TURN about the same axis; the identity for no turn.
glm::quat limited(glm::quat q) {
  const glm::vec3 v(q.x, q.y, q.z);
  const float s = glm::length(v);
  // Written as a negated comparison so that a NaN length ends up here too and gives the identity.
  if (!(s >= NO_TURN)) return {1.0f, 0.0f, 0.0f, 0.0f};
  // The arc tangent stays accurate for small turns, where an arc cosine of a w close to 1 would
  // lose digits.
  const float angle = 2.0f * std::atan2(s, q.w);
  if (angle <= WRIST_TURN) return q;
  return glm::angleAxis(WRIST_TURN, v / s);
}

// One bad component replaces the whole vector, so the result never mixes the two arguments.
glm::vec3 finite_or(glm::vec3 v, glm::vec3 fallback) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : fallback;
}

// Works in the space the parent's transform is given in: finds the wrist's rest place and rotation
// there, moves and turns them towards the rig within limits, then converts back to the parent's
// local space.
math::Transform posed_wrist(const GloveJoint& joint, glm::vec3 target, glm::vec3 direction) {
  const math::Transform& P = joint.parent_rest;
  const math::Transform& R = joint.rest;
  const glm::vec3 w = P.translation + P.rotation * (P.scale * R.translation);
  glm::vec3 d = finite_or(target - w, glm::vec3(0.0f));
  // The wrist follows its target only up to WRIST_REACH from its rest place; a farther one is
  // approached along the same line. A target that is not finite became a zero offset above, which
  // leaves the wrist at rest and never reaches the normalize.
  if (glm::dot(d, d) > WRIST_REACH * WRIST_REACH) d = glm::normalize(d) * WRIST_REACH;
  const glm::quat q = P.rotation * R.rotation;
  const glm::vec3 a = q * glm::vec3(0.0f, 1.0f, 0.0f);
  const float length = glm::length(direction);
  // A direction of zero or non-finite length falls back to the wrist's own Y axis, so the arc
  // below is no turn at all.
  const glm::vec3 b = std::isfinite(length) && length > 0.0f ? direction / length : a;
  const glm::quat turn = limited(shortest_arc(a, b));
  const glm::quat back = glm::conjugate(P.rotation);
  // The turn is applied before the parent's rotation is undone. As q is the parent's rotation
  // times the joint's, an identity turn gives back the joint's own rest rotation.
  return {back * ((w + d) - P.translation), back * turn * q, glm::vec3(1.0f)};
}

// The name a mesh entity goes by: its own, or its node's (the glTF scene puts the primitives under it).
const std::string* mesh_name(const ecs::World& world, ecs::Entity e) {
  if (const auto* name = world.get<ecs::Name>(e)) return &name->name;
  if (const auto* parent = world.get<ecs::Parent>(e))
    if (const auto* name = world.get<ecs::Name>(parent->entity)) return &name->name;
  return nullptr;
}

// The sizes are compared first: with a longer ending the subtraction would wrap around and substr
// would throw.
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The result of one walk over the scene. `hands` and `side` share one numbering, 0 for left and 1
// for right.
struct Found {
  std::array<std::optional<ecs::Entity>, 2> hands;
  struct Tagged {
    ecs::Entity entity;
    std::uint8_t side;
    GloveJointKind joint;
  };
  std::vector<Tagged> joints;
  std::vector<ecs::Entity> meshes;
};

// Goes depth first with its own stack and changes nothing in the world, so the caller can reparent
// nodes afterwards without upsetting the walk. If a hand root's name occurs twice, the node
// visited last is kept.
Found walk(const ecs::World& world, ecs::Entity root) {
  Found found;
  std::vector<ecs::Entity> stack{root};
  while (!stack.empty()) {
    const ecs::Entity e = stack.back();
    stack.pop_back();
    if (const auto* name = world.get<ecs::Name>(e)) {
      if (name->name == HAND_ROOTS[0]) found.hands[0] = e;
      else if (name->name == HAND_ROOTS[1]) found.hands[1] = e;
      else if (const std::optional<SidedJoint> joint = parse_node_name(name->name)) found.joints.push_back({e, joint->side, joint->joint});
    }
    if (world.has<engine::Mesh3d>(e)) found.meshes.push_back(e);
    if (const auto* children = world.get<ecs::Children>(e))
      for (const ecs::Entity c : children->list) stack.push_back(c);
  }
  return found;
}

// The first required joint missing on either side; none when every one is there.
std::optional<GloveJointKind> missing_joint(const Found& found) {
  // Both sides are tested for one joint before the next is looked at. The result names the joint
  // but not the side that lacks it.
  for (const GloveJointKind& required : REQUIRED_JOINTS) {
    for (const std::uint8_t side : {std::uint8_t{0}, std::uint8_t{1}}) {
      bool there = false;
      for (const Found::Tagged& t : found.joints) there = there || (t.side == side && t.joint == required);
      if (!there) return required;
    }
  }
  return std::nullopt;
}

// Tags the joints, moves the hand roots under the view model's hands and puts the meshes on the gun
// camera's layer; the leather material when the scene is usable.
std::optional<render::Handle<render::StandardMaterial>> prepare_scene(ecs::World& world, ecs::Entity root) {
  // The hand and joint checks come before any change, so a scene refused by either of them keeps
  // its nodes as they were loaded.
  const Found found = walk(world, root);
  if (!found.hands[0] || !found.hands[1]) {
    warn(std::string(MISSING_HAND));
    return std::nullopt;
  }
  if (const std::optional<GloveJointKind> missing = missing_joint(found)) {
    warn("gloves scene lacks " + joint_text(*missing) + "; drawing the procedural gloves");
    return std::nullopt;
  }
  // Copied before the hand roots are parked, because parking overwrites their transforms and the
  // joints need the original ones.
  std::array<math::Transform, 2> hand_at;
  for (std::size_t s = 0; s < 2; ++s) {
    const auto* at = world.get<math::Transform>(*found.hands[s]);
    hand_at[s] = at ? *at : math::Transform{};
  }
  for (const Found::Tagged& t : found.joints) {
    const auto* rest = world.get<math::Transform>(t.entity);
    if (!rest) return std::nullopt;
    // Stays the identity when the joint has no parent or the parent has no transform.
    math::Transform parent_rest;
    if (const auto* parent = world.get<ecs::Parent>(t.entity))
      if (const auto* at = world.get<math::Transform>(parent->entity)) parent_rest = *at;
    world.insert(t.entity, GloveJoint{*rest, parent_rest, t.joint, t.side, hand_at[t.side]});
  }
  const view_gpu::ViewGpu* gpu = world.get_resource<view_gpu::ViewGpu>();
  // Without the GPU resource there is no warm-up to wait for, so the hands are placed as shown.
  const bool show = gpu ? view_gpu::slot_ready(*gpu, view_gpu::ViewSlot::Gloves) : true;
  // Gathered first, so that no parent changes while the query is iterating.
  std::vector<std::pair<ecs::Entity, bool>> hands;
  world.query<ecs::Entity, const rifle::HandPart>().each([&](ecs::Entity e, const rifle::HandPart& h) { hands.emplace_back(e, h.off_arm); });
  for (const auto& [hand, left] : hands) {
    // The off arm is the left hand, index 0 in the scene's numbering.
    const ecs::Entity glove = *found.hands[left ? 0 : 1];
    world.set_parent(glove, hand);
    // Keeps the hand root's modelled transform, so that pose can put the glove back there once the
    // slot is ready.
    const view_gpu::Parking parking{hand_at[left ? 0 : 1], view_gpu::ViewSlot::Gloves};
    world.insert(glove, parking, view_gpu::park_target(parking, show));
  }
  // A skinned mesh stands at the file's root (its joints place it); it goes under its hand's root so
  // that it is shown and hidden with that hand.
  for (const ecs::Entity e : found.meshes) {
    const auto* skin = world.get<engine::SkinnedMesh>(e);
    const auto* drawn_under = world.get<ecs::Parent>(e);
    if (!skin || skin->joints.empty() || !drawn_under) continue;
    const ecs::Entity node = drawn_under->entity;
    const auto* node_under = world.get<ecs::Parent>(node);
    // Only a node directly under the scene root is moved. When a node holds several primitives,
    // the first one moves it; the next finds it under a hand and is skipped.
    if (!node_under || node_under->entity != root) continue;
    // The skin's first joint decides the side. If that joint was not tagged, the node stays at the
    // scene root.
    for (const Found::Tagged& t : found.joints)
      if (t.entity == skin->joints.front()) world.set_parent(node, *found.hands[t.side]);
  }
  std::optional<render::Handle<render::StandardMaterial>> leather;
  // Without assets only the mip work is left out; the layers, flags and tags below are still set.
  engine::Assets* assets = world.has_resource<engine::Assets>() ? &world.resource_mut<engine::Assets>().write() : nullptr;
  // One pass over the whole scene: an image two meshes share is queued once.
  const std::vector<render::Handle<render::Image>> pending = actors::body::pending_mips(world);
  std::unordered_set<std::uint64_t> queued;
  ecs::CommandQueue mips;
  ecs::Commands commands(world, mips);
  for (const ecs::Entity e : found.meshes) {
    engine::Mesh3d* drawn = world.get<engine::Mesh3d>(e);
    if (!drawn) continue;
    const render::Handle<render::StandardMaterial> material = drawn->item.material;
    if (assets)
      if (render::StandardMaterial* edited = assets->materials.edit(material))  // marks it changed
        actors::body::queue_material_mips(*edited, *assets, pending, queued, commands);
    const std::string* name = mesh_name(world, e);
    const bool is_leather = name && ends_with(*name, LEATHER_SUFFIX);
    // This handle is also the sign of success: a scene without a leather mesh returns none, and
    // prepare then leaves the gloves not ready. With several such meshes, the last one's material
    // is kept.
    if (is_leather) leather = material;
    drawn->item.layers = view::WEAPON_LAYER;
    drawn->item.casts_shadows = false;
    drawn->item.receives_shadows = false;
    drawn->item.frustum_culled = false;
    world.insert(e, engine::RenderLayers{view::WEAPON_LAYER}, view_gpu::ViewMesh{view_gpu::ViewSlot::Gloves});
    if (!is_leather) world.insert(e, rifle::ArmWear{1});
  }
  // Applied only now because the loop holds pointers to components while the commands are being
  // recorded.
  mips.apply(world);
  return leather;
}

}  // namespace

EmbeddedModel embedded_model() {
  return {MODEL_PATH, {::view_gloves::gloves::vantor_embedded_gloves, ::view_gloves::gloves::vantor_embedded_gloves_end}};
}

std::optional<std::string_view> file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The registry must already be in the world when this runs; a missing one ends the program at
// startup and not later, when the scene is asked for.
void embed_assets(ecs::App& app) {
  const EmbeddedModel model = embedded_model();
  if (!file_name(model.path)) fatal::end("glove asset file name");
  if (!app.world().has_resource<gltf::EmbeddedFiles>()) fatal::end("the glove model needs the glTF registry (gltf::EmbeddedFiles)");
  app.world().resource_mut<gltf::EmbeddedFiles>()->insert(std::string(model.path), model.bytes);
}

std::string joint_text(const GloveJointKind& joint) {
  switch (joint.kind) {
    case JointKind::Palm: return "Palm";
    case JointKind::Wrist: return "Wrist";
    case JointKind::Thumb: return "Thumb(" + std::to_string(joint.segment) + ")";
    case JointKind::Finger: return "Finger(" + std::to_string(joint.digit) + ", " + std::to_string(joint.segment) + ")";
  }
  return "Palm";
}

// "th.2" is the thumb's segment 2 and "f3.1" is finger 3, segment 1; "f5.0" and "th." give none.
// Fingers count from 1 because digit 0 is the thumb's place in the rig's curls, so the digit can
// be used as an index directly.
std::optional<GloveJointKind> parse_joint_name(std::string_view name) {
  if (name == "palm") return GloveJointKind{JointKind::Palm, 0, 0};
  if (name == "wrist") return GloveJointKind{JointKind::Wrist, 0, 0};
  if (name.size() >= 3 && name.substr(0, 3) == "th.") {
    if (const auto segment = segment_number(name.substr(3))) return GloveJointKind{JointKind::Thumb, 0, *segment};
    return std::nullopt;
  }
  if (name.size() >= 3 && name[0] == 'f' && name[1] >= '1' && name[1] <= '4' && name[2] == '.') {
    if (const auto segment = segment_number(name.substr(3)))
      return GloveJointKind{JointKind::Finger, static_cast<std::uint8_t>(name[1] - '0'), *segment};
  }
  return std::nullopt;
}

// "R.f3.1" gives side 1, finger 3, segment 1. A bare "L." passes the first test with nothing left,
// which parse_joint_name refuses.
std::optional<SidedJoint> parse_node_name(std::string_view name) {
  if (name.size() < 2 || name[1] != '.' || (name[0] != 'L' && name[0] != 'R')) return std::nullopt;
  const std::optional<GloveJointKind> joint = parse_joint_name(name.substr(2));
  if (!joint) return std::nullopt;
  return SidedJoint{static_cast<std::uint8_t>(name[0] == 'R' ? 1 : 0), *joint};
}

// The flat array holds the curls first, ten per side and two per digit, then a wrist point and
// direction per side from value 20 on. The second curl of side 1, digit 3 is value 10 + 6 + 1 =
// 17; side 1's wrist point starts at 26 and its direction at 29.
HandRig hand_rig(const rifle::ViewGloveRig& rig) {
  HandRig out;
  for (std::size_t side = 0; side < 2; ++side) {
    for (std::size_t d = 0; d < 5; ++d)
      for (std::size_t j = 0; j < 2; ++j) out.curls[side][d][j] = rig.values[10 * side + 2 * d + j];
    const std::size_t w = 20 + 6 * side;
    out.wrist_point[side] = {rig.values[w], rig.values[w + 1], rig.values[w + 2]};
    out.wrist_direction[side] = {rig.values[w + 3], rig.values[w + 4], rig.values[w + 5]};
  }
  return out;
}

// Computed from the rest transform each time, so curls do not add up from frame to frame.
math::Transform posed_joint(const GloveJoint& joint, const HandRig& rig) {
  const std::size_t side = joint.side > 0 ? 1 : 0;
  const GloveJointKind& k = joint.joint;
  float angle = 0.0f;
  switch (k.kind) {
    case JointKind::Palm: return joint.rest;
    case JointKind::Wrist: {
      // The rig's wrist target lies in the view model's hand space; the hand root stands in it at `hand`.
      const math::Transform& hand = joint.hand;
      const glm::quat back = glm::conjugate(hand.rotation);
      // Undoes the hand root's transform in reverse order: translation, rotation, then scale. The
      // direction below has no place of its own, so only rotation and scale are undone, and
      // posed_wrist brings it to unit length.
      const glm::vec3 point = back * (rig.wrist_point[side] - hand.translation) / hand.scale;
      const glm::vec3 direction = back * rig.wrist_direction[side] / hand.scale;
      return posed_wrist(joint, point, direction);
    }
    case JointKind::Finger: {
      // A digit above 4 uses the last finger's curls, which keeps the index inside the array.
      const auto& curl = rig.curls[side][k.digit < 5 ? k.digit : 4];
      // Two curls drive three segments: the first bends the base, the second is shared by the
      // middle and the tip, each with its own factor. Any segment above 1 is treated as the tip.
      angle = k.segment == 0 ? curl[0] : k.segment == 1 ? curl[1] * FINGER_MIDDLE : curl[1] * FINGER_TIP;
      break;
    }
    case JointKind::Thumb: {
      const auto& curl = rig.curls[side][0];
      // The thumb divides its curls differently: the first covers segments 0 and 1, the second
      // goes unscaled to the last.
      angle = k.segment == 0 ? curl[0] * THUMB_BASE : k.segment == 1 ? curl[0] * THUMB_MIDDLE : curl[1];
      break;
    }
  }
  math::Transform out = joint.rest;
  // Multiplied on the right, so the bend is about the joint's own X axis as it stands at rest, not
  // about the parent's.
  out.rotation = joint.rest.rotation * glm::angleAxis(angle, glm::vec3(1.0f, 0.0f, 0.0f));
  return out;
}

void swap(ecs::Commands commands, ecs::OptRes<engine::Assets> assets, ecs::Query<ecs::Entity, rifle::ViewGloves> holders) {
  if (!assets) return;
  holders.each([&](ecs::Entity holder, ecs::Mut<rifle::ViewGloves> gloves) {
    // A holder is given a scene once. Returning before write() also keeps a settled holder from
    // being marked as changed.
    if (gloves.read().scene) return;
    ecs::EntityCommands root = commands.spawn(gltf::SceneRoot{gltf::scene_path(MODEL_PATH, 0), {}}, math::Transform{}, ecs::GlobalTransform{});
    root.set_parent(holder);
    gloves.write().scene = root.id();
  });
}

void prepare(ecs::World& world) {
  struct Job {
    ecs::Entity holder, root;
  };
  std::vector<Job> jobs;
  world.query<ecs::Entity, const rifle::ViewGloves>().each([&](ecs::Entity holder, const rifle::ViewGloves& g) {
    if (g.scene && world.has<gltf::SceneSpawned>(*g.scene) && !world.has<GlovesPrepared>(*g.scene)) jobs.push_back({holder, *g.scene});
  });
  for (const Job& job : jobs) {
    // Marked before the work starts, so a refused scene is not checked and warned about again each
    // frame.
    world.insert(job.root, GlovesPrepared{});
    const bool loaded = world.get<gltf::SceneSpawned>(job.root)->loaded;
    const std::optional<render::Handle<render::StandardMaterial>> leather =
        loaded ? prepare_scene(world, job.root) : std::nullopt;
    ecs::Mut<rifle::ViewGloves> gloves = world.get_mut<rifle::ViewGloves>(job.holder);
    if (!gloves || gloves.read().scene != job.root) continue;  // a stale scene: its result is dropped
    rifle::ViewGloves& g = gloves.write();
    g.leather = leather;
    g.ready = leather.has_value();
  }
}

// The procedural gloves are switched before the early return, so they come back whenever no holder
// is ready. The joint and parking queries each exclude the other's component, which keeps two
// queries that both write transforms on separate entities.
void pose(ecs::Res<rifle::ViewGloveRig> rig, ecs::Res<view_gpu::ViewGpu> gpu, ecs::Query<const rifle::ViewGloves> holders,
          ecs::Query<engine::Visibility, ecs::With<rifle::FallbackGlove>> fallback,
          ecs::Query<const GloveJoint, math::Transform, ecs::Without<view_gpu::Parking>> joints,
          ecs::Query<const view_gpu::Parking, math::Transform, ecs::Without<GloveJoint>> parked) {
  bool ready = false;
  holders.each([&](const rifle::ViewGloves& g) { ready = ready || g.ready; });
  // Both conditions are needed: a prepared scene whose GPU slot is still warming up stays parked
  // while its joints are already posed.
  const bool show = ready && view_gpu::slot_ready(*gpu, view_gpu::ViewSlot::Gloves);
  const engine::Visibility wanted = show ? engine::Visibility::Hidden : engine::Visibility::Inherited;
  fallback.each([&](ecs::Mut<engine::Visibility> v) {
    if (v.read() != wanted) *v = wanted;
  });
  if (!ready) return;
  parked.each([&](const view_gpu::Parking& p, ecs::Mut<math::Transform> at) {
    if (p.slot != view_gpu::ViewSlot::Gloves) return;
    const math::Transform target = view_gpu::park_target(p, show);
    if (at.read() != target) *at = target;
  });
  const HandRig hands = hand_rig(*rig);
  joints.each([&](const GloveJoint& joint, ecs::Mut<math::Transform> at) { *at = posed_joint(joint, hands); });
}

OutfitId shown_outfit(const std::optional<std::array<OutfitId, 2>>& pair, std::uint64_t seat) {
  // The seat is tested before it is used as an index, since the pair has entries 0 and 1 only.
  if (!pair || seat > 1) return OutfitId::Vanguard;
  return (*pair)[seat];
}

bool dress_leather(DressMemory& memory, OutfitId outfit, render::StandardMaterial* leather) {
  if (memory.applied == outfit) return false;
  memory.applied = outfit;
  memory.written = true;
  // White multiplies the material's texture by one, so it shows in its own colours.
  if (leather) leather->base_color = render::kWhite;
  return true;
}

void dress(ecs::Res<view::ViewState> view, ecs::OptResMut<engine::Assets> assets, ecs::Query<const rifle::ViewGloves> holders,
           ecs::Local<DressMemory> memory) {
  std::optional<render::Handle<render::StandardMaterial>> leather;
  holders.each([&](const rifle::ViewGloves& g) {
    // With several holders, the first one that has a leather material decides.
    if (!leather && g.leather) leather = g.leather;
  });
  if (!leather) return;
  // The presented pair reaches the gloves once the room's outfits are presented; until then the first
  // outfit is on show.
  const OutfitId outfit = shown_outfit(std::nullopt, view->seat);
  // Tested before edit() is called, because edit() marks the material as changed even when nothing
  // is written to it.
  if (memory->applied == outfit) return;
  render::StandardMaterial* material = assets ? assets->materials.edit(*leather) : nullptr;
  dress_leather(*memory, outfit, material);
}

void install(ecs::App& app) {
  embed_assets(app);
  // dress comes last in the chain so that it can use a leather material prepare found in the same
  // frame. Running after rifle::animate lets pose read the rig of the current frame.
  app.add_systems(ecs::Update, ecs::systems(swap, prepare, pose, dress).chain().after(&rifle::animate));
}

}  // namespace actors::view_gloves
