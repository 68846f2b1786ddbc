/*
 * Builds the view model's entity tree by queueing spawns through ecs::Commands. spawn_view_model
 * makes the materials and a mesh cache, queues a check on the gun camera, then has model_children
 * spawn the root and build_rifle_tree fill it. The helpers above them hang marked group nodes
 * under the root and let the arm builders fill those. The order of the calls in build_rifle_tree
 * is the order of the root's children.
 */
#include "client/rifle/spawn.h"

#include "base/fatal/fatal.h"
#include "client/rifle/arms.h"
#include "client/rifle/parts.h"
#include "client/rifle/pieces.h"
#include "client/rifle/rifle_parts.h"

namespace rifle {

namespace {

constexpr glm::vec3 REST_TRANSLATION{0.169f, -0.247f, -0.606f};
constexpr float REST_YAW = 0.085f, REST_PITCH = 0.002f, REST_ROLL = -0.04f;
constexpr float TRIGGER_MIRROR = 1.0f, OFF_MIRROR = -1.0f;

// The glove gets a node of its own inside the hand's, so hiding the glove leaves the hand's
// visibility, which stow writes for the off hand, untouched.
void spawn_hand(ecs::ChildBuilder& root, const ViewArmKit& kit, bool off_arm,
                void (*build)(const ViewArmKit&, ecs::ChildBuilder&)) {
  spawn_group(root, HandPart{off_arm}).with_children([&](ecs::ChildBuilder& hand) {
    spawn_group(hand, FallbackGlove{}).with_children([&](ecs::ChildBuilder& glove) { build(kit, glove); });
  });
}

template <class Marker, class Build>
void spawn_arm_node(ecs::ChildBuilder& root, bool off_arm, Build&& build) {
  spawn_group(root, Marker{off_arm}).with_children([&](ecs::ChildBuilder& node) { build(node); });
}

// The five nodes are siblings under the root, not children of the hand, so hiding the hand node
// does not hide them. Only the cuff's builder is told the side, by a factor of 1 or -1.
void spawn_arm(ecs::ChildBuilder& root, const ViewArmKit& kit, bool off_arm) {
  spawn_arm_node<UpperArmPart>(root, off_arm, [&](ecs::ChildBuilder& n) { build_upper_arm(kit, n); });
  spawn_arm_node<SleevePart>(root, off_arm, [&](ecs::ChildBuilder& n) { build_sleeve(kit, n); });
  spawn_arm_node<CuffPart>(root, off_arm, [&](ecs::ChildBuilder& n) { build_cuff(kit, n, off_arm ? OFF_MIRROR : TRIGGER_MIRROR); });
  spawn_arm_node<ElbowPart>(root, off_arm, [&](ecs::ChildBuilder& n) { build_elbow(kit, n); });
  spawn_arm_node<ShoulderPart>(root, off_arm, [&](ecs::ChildBuilder& n) { build_shoulder(kit, n); });
}

}  // namespace

// Roll is applied first, then pitch, then yaw. The muzzle direction (0, 0, -1) is unchanged by the
// roll and comes out near (-0.085, 0.002, -0.996): leftward, toward the view's centre from a root
// at x 0.169.
math::Transform rest_transform() {
  const glm::quat turn = glm::angleAxis(REST_YAW, glm::vec3(0.0f, 1.0f, 0.0f)) *
                         glm::angleAxis(REST_PITCH, glm::vec3(1.0f, 0.0f, 0.0f)) *
                         glm::angleAxis(REST_ROLL, glm::vec3(0.0f, 0.0f, 1.0f));
  return placed(REST_TRANSLATION, turn);
}

void build_rifle_tree(ecs::ChildBuilder& root, ViewMeshCache& cache, const ViewMaterials& materials) {
  spawn_rifle_body(root, cache, materials);
  {
    const ViewArmKit kit = arm_kit(materials, cache, VIEW_LAYERS);
    spawn_hand(root, kit, false, build_trigger_glove);
    spawn_hand(root, kit, true, build_off_glove);
    spawn_arm(root, kit, false);
    spawn_arm(root, kit, true);
  }
  // The arms holder stays hidden until the arms scene it receives is ready; the gloves holder inherits.
  root.spawn(ViewArms{}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
  root.spawn(ViewGloves{}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Inherited);
  spawn_group(root, BoltPart{}).with_children([&](ecs::ChildBuilder& bolt) { spawn_bolt_handle(bolt, cache, materials); });
  spawn_lenses_and_bipod(root, cache, materials);
}

ecs::Entity model_children(ecs::Commands& commands, ecs::Entity gun_camera, ViewMeshCache& cache,
                           const ViewMaterials& materials) {
  // The global transform starts as this pose alone, without the gun camera's own pose in it.
  const math::Transform rest = rest_transform();
  ecs::EntityCommands root =
      commands.spawn(RifleModel{}, rest, ecs::GlobalTransform{math::to_matrix(rest)}, engine::Visibility::Inherited, VIEW_LAYERS);
  root.set_parent(gun_camera);
  root.with_children([&](ecs::ChildBuilder& children) { build_rifle_tree(children, cache, materials); });
  return root.id();
}

ecs::Entity spawn_view_model(ecs::Commands& commands, engine::Assets& assets, ecs::Entity gun_camera) {
  const ViewMaterials materials = add_view_materials(commands, assets);
  ViewMeshCache cache = mesh_cache(assets.meshes);
  // The gun camera may itself still be a queued spawn: it must exist once the queue applies.
  commands.push([gun_camera](ecs::World& w) {
    // Queued before model_children queues its spawns, so a dead camera ends the program here and
    // not at set_parent.
    if (!w.alive(gun_camera)) fatal::end(MISSING_GUN_CAMERA);
  });
  return model_children(commands, gun_camera, cache, materials);
}

}  // namespace rifle
