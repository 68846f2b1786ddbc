/*
 * Builds the hands and arm pieces from constant tables of rows, each row naming a shape, a
 * material slot, a size and a placement. The public builders pick a table and pass its rows to one
 * spawner, which gets a mesh through the shared cache and hangs the piece under the given node.
 * Gloves add two steps: one finger's rows are repeated at four coordinates, and finger segments
 * get the data by which they are later curled. Upper arm and sleeve are revolved tubes instead of
 * rows. A kit from arm_kit must be filled before a builder runs, since materials, cache and layers
 * all come from it.
 */
#include "client/rifle/arms.h"

#include <span>
#include <vector>

#include "client/figure/render_mesh.h"
#include "client/geometry/mesh.h"
#include "client/rifle/parts.h"
#include "client/rifle/pieces.h"
#include "game/figure/builder.h"
#include "game/figure/shapes.h"

namespace rifle {

namespace {

using enum KitSlot;

// Digit draws the same capsule as Capsule but is also given a GloveDigit, and so can be curled; it
// needs a glove recipe to be spawned.
enum class Shape : std::uint8_t { Shell, Sphere, Cylinder, Capsule, Box, Digit };

// One piece: a shell of half extents `size`, a sphere of radius size.x, a cylinder or capsule (or finger
// segment, a capsule) of radius size.x and half height or half length size.y, a box of full extents.
struct PartRow {
  Shape shape;
  KitSlot material;
  // The meaning depends on the shape: a Box takes full extents here while a Shell takes half
  // extents, so the same numbers give a box half as large.
  glm::vec3 size;
  glm::vec3 at;
  glm::quat rotation = NO_TURN;
  glm::vec3 scale = glm::vec3(1.0f);
  float pivot = 0.0f;  // finger segments: the curl pivot along y
  // 0 is the thumb; build_glove writes 1 to 4 into the finger segments.
  std::uint8_t digit = 0;
  // Marks the outer segment of a finger, which carries no knuckle plate.
  bool tip = false;
};

PartRow shell(glm::vec3 half, glm::vec3 at = glm::vec3(0.0f)) { return {Shape::Shell, OliveFabric, half, at}; }
PartRow sphere(KitSlot m, float r, glm::vec3 at, glm::vec3 scale = glm::vec3(1.0f)) {
  return {Shape::Sphere, m, {r, 0.0f, 0.0f}, at, NO_TURN, scale};
}
PartRow cylinder(KitSlot m, float r, float half, glm::vec3 at = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f)) {
  return {Shape::Cylinder, m, {r, half, 0.0f}, at, NO_TURN, scale};
}
PartRow capsule(KitSlot m, float r, float half, glm::vec3 at, glm::quat rotation = NO_TURN, glm::vec3 scale = glm::vec3(1.0f)) {
  return {Shape::Capsule, m, {r, half, 0.0f}, at, rotation, scale};
}
PartRow box(KitSlot m, glm::vec3 size, glm::vec3 at) { return {Shape::Box, m, size, at}; }
// The digit default of 0 is what the thumb rows rely on; finger rows also start at 0 and are
// numbered when they are repeated.
PartRow segment(float r, float half, glm::quat rotation, glm::vec3 at, float pivot, bool tip, std::uint8_t digit = 0) {
  return {Shape::Digit, OliveFabric, {r, half, 0.0f}, at, rotation, glm::vec3(1.0f), pivot, digit, tip};
}

// The parts are w, x, y, z of the half angle: cos 0.35 = 0.939373 and sin 0.35 = 0.342898.
const glm::quat ROT_X_PAD{0.939373f, 0.342898f, 0.0f, 0.0f};  // 0.7 rad about x (the off thumb)
const glm::quat ROT_Z_PAD{0.911039f, 0.0f, 0.0f, 0.412321f};  // 0.85 rad about z (the trigger thumb)

// A glove: the pieces before the fingers, the pieces of one finger (their coordinate along the finger
// axis 0, their digit 0), the fingers' coordinates, the pieces after; the knuckle plate of each finger base.
struct GloveRecipe {
  std::span<const PartRow> palm;
  std::span<const PartRow> finger;
  // A unit axis in the glove's space; each entry of `fingers` is multiplied by it and added to a
  // row's position.
  glm::vec3 finger_axis;
  std::array<float, 4> fingers;
  std::span<const PartRow> after;
  // Copied into every GloveDigit so that the curl can tell the two hands apart.
  bool trigger_hand;
  // In the space of the finger segment, not of the glove, because the plate is a child of the
  // segment.
  glm::vec3 knuckle_size, knuckle_at;
};

const PartRow TRIGGER_PALM[] = {
    shell({0.045f, 0.06f, 0.054f}),
    shell({0.038f, 0.042f, 0.044f}, {-0.004f, -0.026f, 0.014f}),
    sphere(OliveFabric, 0.044f, {0.034f, 0.0f, -0.004f}, {0.32f, 1.02f, 0.88f}),
};
// The y coordinates stay 0 here because this glove's fingers are spread along y; a value other
// than 0 would shift all four fingers.
const PartRow TRIGGER_FINGER[] = {
    segment(0.013f, 0.0315f, ROT_Z_90, {-0.025f, 0.0f, -0.042f}, 0.0315f, false),
    segment(0.0115f, 0.021f, ROT_X_90, {-0.073f, 0.0f, -0.02f}, 0.021f, true),
    sphere(TanLeather, 0.014f, {0.038f, 0.0f, -0.014f}, {0.65f, 0.85f, 1.15f}),
    sphere(GripRubber, 0.012f, {-0.016f, 0.0f, -0.026f}, {0.6f, 0.8f, 1.0f}),
};
const PartRow TRIGGER_AFTER[] = {
    segment(0.016f, 0.028f, ROT_Z_PAD, {-0.002f, 0.053f, 0.008f}, 0.025f, false),
    sphere(TanLeather, 0.016f, {0.018f, 0.052f, 0.006f}, {0.7f, 0.9f, 1.1f}),
    sphere(GripRubber, 0.024f, {0.0f, -0.028f, 0.016f}, {1.1f, 0.55f, 0.65f}),
    sphere(DarkFabric, 0.022f, {0.024f, -0.02f, 0.01f}, {0.55f, 1.0f, 0.9f}),
};
// The fingers lie 0.024 apart along y. The knuckle plate spans z -0.0155 to -0.0095, so it stands
// 0.0025 out of the base segment's radius of 0.013.
const GloveRecipe TRIGGER_GLOVE{TRIGGER_PALM, TRIGGER_FINGER, {0.0f, 1.0f, 0.0f}, {0.033f, 0.009f, -0.015f, -0.039f},
                                TRIGGER_AFTER, true, {0.017f, 0.034f, 0.006f}, {0.0f, 0.0f, -0.0125f}};

constexpr float STITCH_RADIUS = 0.0018f;
const PartRow OFF_PALM[] = {
    shell({0.068f, 0.036f, 0.054f}),
    shell({0.048f, 0.03f, 0.044f}, {-0.008f, -0.024f, 0.012f}),
    sphere(OliveFabric, 0.046f, {0.01f, -0.032f, 0.0f}, {1.05f, 0.28f, 0.92f}),
    capsule(DarkFabric, STITCH_RADIUS, 0.036f, {0.01f, -0.0395f, -0.028f}, ROT_Z_90),
    capsule(DarkFabric, STITCH_RADIUS, 0.036f, {0.01f, -0.0395f, 0.0f}, ROT_Z_90),
    capsule(DarkFabric, STITCH_RADIUS, 0.036f, {0.01f, -0.0395f, 0.028f}, ROT_Z_90),
};
// The z coordinates stay 0, as this glove's fingers are spread along z.
const PartRow OFF_FINGER[] = {
    segment(0.013f, 0.049f, ROT_Z_90, {0.04f, 0.029f, 0.0f}, 0.0525f, false),
    segment(0.0115f, 0.024f, NO_TURN, {0.101f, 0.065f, 0.0f}, 0.026f, true),
    sphere(TanLeather, 0.015f, {0.016f, -0.036f, 0.0f}, {1.15f, 0.6f, 0.85f}),
    capsule(DarkFabric, STITCH_RADIUS, 0.01f, {0.016f, -0.0425f, 0.0f}, ROT_Z_90),
    sphere(GripRubber, 0.014f, {0.018f, -0.026f, 0.0f}, {1.1f, 0.5f, 0.8f}),
    sphere(GripRubber, 0.012f, {0.03f, 0.012f, 0.0f}, {0.9f, 0.6f, 0.8f}),
};
const PartRow OFF_AFTER[] = {
    segment(0.016f, 0.029f, ROT_X_PAD, {-0.064f, 0.03f, 0.061f}, 0.0295f, false),
    sphere(TanLeather, 0.015f, {-0.048f, 0.034f, 0.044f}, {0.8f, 0.7f, 1.1f}),
    sphere(DarkFabric, 0.022f, {0.006f, -0.028f, 0.01f}, {0.95f, 0.55f, 1.0f}),
};
// The fingers lie 0.027 apart along z. The plate is thin along x here, because the base segment is
// turned differently in this hand's pose table than a plate along z would need.
const GloveRecipe OFF_GLOVE{OFF_PALM, OFF_FINGER, {0.0f, 0.0f, 1.0f}, {-0.04f, -0.013f, 0.014f, 0.041f},
                            OFF_AFTER, false, {0.006f, 0.05f, 0.017f}, {-0.0125f, 0.0f, 0.0f}};

// The upper arm and the sleeve: a revolved tube in the arm fabric and two seams down its sides.
struct TubeRecipe {
  std::array<figure::ProfileRow, 5> profile;
  glm::vec3 tube_scale;
  float seam_half_length, seam_y;
  // Must stay the reciprocal of the cross scale the motion gives the node: 6.17284 is 1 / 0.162
  // for the upper arm and 6.89655 is 1 / 0.145 for the sleeve. If one changes without the other,
  // the seams grow thick or thin.
  float inverse_scale;  // of the node's scale across x and z
};
constexpr bool TUBE_TALL = true;
constexpr std::uint32_t TUBE_SEGMENTS = 26, TUBE_RINGS = 3;
constexpr float TUBE_SQUARENESS = 0.25f;
// The radius is a final size, kept by the inverse scale, but SEAM_X is in the node's scaled space:
// 0.24 lands at about 0.039 on the upper arm (0.24 * 0.162).
constexpr float SEAM_RADIUS = 0.006f, SEAM_X = 0.24f;
const TubeRecipe UPPER_ARM{{{{-0.96f, 0.46f, 0.44f, 0.0f, 0.06f},
                             {-0.48f, 0.49f, 0.47f, 0.0f, 0.1f},
                             {0.02f, 0.48f, 0.45f, -0.01f, 0.1f},
                             {0.52f, 0.45f, 0.42f, 0.0f, 0.08f},
                             {0.96f, 0.42f, 0.4f, 0.0f, 0.05f}}},
                           {0.86f, 0.58f, 0.86f}, 0.42f, 0.05f, 6.17284f};
const TubeRecipe SLEEVE{{{{-0.96f, 0.44f, 0.42f, 0.0f, 0.06f},
                          {-0.42f, 0.49f, 0.45f, 0.02f, 0.1f},
                          {0.12f, 0.45f, 0.41f, 0.01f, 0.08f},
                          {0.6f, 0.41f, 0.38f, 0.0f, 0.06f},
                          {0.96f, 0.38f, 0.35f, 0.0f, 0.04f}}},
                        {0.84f, 0.58f, 0.84f}, 0.44f, 0.0f, 6.89655f};

// The cuff, its bands and strap, the wrist band and its edges, and the wrist device on the arm's outer
// side (x is multiplied by the mirror sign).
constexpr float DEVICE_X = -0.017f, BAND_Z = 0.0093f;
// The wrist band has radius 1 so that its scale gives the two radii of an ellipse, 0.0575 and
// 0.063; its edges are 2 percent wider (0.05865 and 0.06426). The glowing box begins at z -0.0587,
// just where the metal box under it ends (-0.0547 - 0.004), so moving or resizing one means moving
// the other. The strap is 0.0005 wider than the dark bands it crosses, which keeps their surfaces
// from coinciding.
const PartRow CUFF[] = {
    cylinder(OliveFabric, 0.032f, 0.022f),
    cylinder(DarkFabric, 0.033f, 0.003f, {0.0f, -0.012f, 0.0f}),
    cylinder(DarkFabric, 0.033f, 0.003f, {0.0f, 0.0f, 0.0f}),
    cylinder(DarkFabric, 0.033f, 0.003f, {0.0f, 0.012f, 0.0f}),
    cylinder(BrownStrap, 0.0335f, 0.005f, {0.0f, -0.004f, 0.0f}),
    cylinder(DarkFabric, 1.0f, 0.014f, {DEVICE_X, -0.058f, BAND_Z}, {0.0575f, 1.0f, 0.063f}),
    cylinder(DarkFabric, 1.0f, 0.002f, {DEVICE_X, -0.0745f, BAND_Z}, {0.05865f, 1.0f, 0.06426f}),
    cylinder(DarkFabric, 1.0f, 0.002f, {DEVICE_X, -0.0415f, BAND_Z}, {0.05865f, 1.0f, 0.06426f}),
    box(BrightMetal, {0.03f, 0.026f, 0.008f}, {DEVICE_X, -0.058f, -0.0547f}),
    box(DisplayGlow, {0.022f, 0.018f, 0.003f}, {DEVICE_X, -0.058f, -0.0602f}),
};
const PartRow ELBOW[] = {sphere(ArmFabric, 0.038f, {0.0f, 0.0f, 0.0f}), cylinder(DarkFabric, 0.036f, 0.009f)};
const PartRow SHOULDER[] = {sphere(ArmFabric, 0.052f, {0.0f, 0.0f, 0.0f}), cylinder(DarkFabric, 0.048f, 0.011f)};

// Folds "no wear" into the NO_WEAR value, so that the spawners can pass a plain byte.
std::uint8_t wear_of(const ViewArmKit& kit, KitSlot slot) { return arm_wear_kind(kit, kit[slot]).value_or(NO_WEAR); }

ecs::EntityCommands spawn_cached(const ViewArmKit& kit, ecs::ChildBuilder& parent, KitSlot slot,
                                 const render::StrongHandle<render::Mesh>& mesh, const math::Transform& at) {
  ecs::EntityCommands piece = spawn_mesh_piece(parent, mesh, kit[slot], kit.layers, at);
  // Pieces without a wear kind get no ArmWear at all, so a query for that component does not meet
  // them.
  if (const std::uint8_t kind = wear_of(kit, slot); kind != NO_WEAR) piece.insert(ArmWear{kind});
  return piece;
}

// A finger segment; every finger base carries a knuckle plate (the thumb has none).
void spawn_digit_part(const ViewArmKit& kit, ecs::ChildBuilder& parent, const PartRow& row, const GloveRecipe& glove) {
  // The rest pose is stored in the component as well as set on the entity: animate works out each
  // frame's turn from it, so the curl does not add up over frames.
  const math::Transform rest = placed(row.at, row.rotation);
  ecs::EntityCommands piece = spawn_cached(kit, parent, row.material, cached_capsule(*kit.cache, row.size.x, row.size.y), rest);
  piece.insert(GloveDigit{rest, row.pivot, row.digit, row.tip, glove.trigger_hand});
  // Leaves the base segments of digits 1 to 4, hence four plates on each glove.
  if (row.tip || row.digit == 0) return;
  // As a child of the segment, the plate follows the curl without a component of its own.
  piece.with_children([&](ecs::ChildBuilder& plate) {
    spawn_part(plate, *kit.cache, kit[TanLeather], kit.layers, geometry::cuboid_mesh(glove.knuckle_size),
               placed(glove.knuckle_at), wear_of(kit, TanLeather));
  });
}

// One piece of a row; finger segments only within a glove.
void spawn_piece(const ViewArmKit& kit, ecs::ChildBuilder& parent, const PartRow& row, const GloveRecipe* glove) {
  const math::Transform at = placed(row.at, row.rotation, row.scale);
  ViewMeshCache& cache = *kit.cache;
  // Shells and boxes build their mesh here and hand it to the cache, while spheres, cylinders and
  // capsules are asked for by their dimensions. There is no default case, so a new Shape needs its
  // own case or it spawns nothing.
  switch (row.shape) {
    case Shape::Shell:
      spawn_cached(kit, parent, row.material,
                   cache_mesh(cache, figure::to_render_mesh(figure::shell(row.size.x, row.size.y, row.size.z))), at);
      return;
    case Shape::Sphere: spawn_cached(kit, parent, row.material, cached_icosphere(cache, row.size.x), at); return;
    case Shape::Cylinder: spawn_cached(kit, parent, row.material, cached_cylinder(cache, row.size.x, row.size.y), at); return;
    case Shape::Capsule: spawn_cached(kit, parent, row.material, cached_capsule(cache, row.size.x, row.size.y), at); return;
    case Shape::Box:
      spawn_part(parent, cache, kit[row.material], kit.layers, geometry::cuboid_mesh(row.size), at, wear_of(kit, row.material));
      return;
    case Shape::Digit:
      // With a null glove, as for cuff, elbow and shoulder, a Digit row is skipped without an
      // error.
      if (glove) spawn_digit_part(kit, parent, row, *glove);
      return;
  }
}

void spawn_rows(const ViewArmKit& kit, ecs::ChildBuilder& parent, std::span<const PartRow> rows, const GloveRecipe* glove) {
  for (const PartRow& row : rows) spawn_piece(kit, parent, row, glove);
}

// Fills the node in the order palm, fingers, after; the thumb segment sits in the last group and
// keeps digit 0.
void build_glove(const ViewArmKit& kit, ecs::ChildBuilder& node, const GloveRecipe& glove) {
  spawn_rows(kit, node, glove.palm, &glove);
  for (std::size_t f = 0; f < glove.fingers.size(); ++f) {
    // Each row is copied, because the table is constant and serves all four fingers.
    for (PartRow row : glove.finger) {
      // For the off glove's second finger (f = 1), the base segment at (0.04, 0.029, 0) moves to z
      // -0.013 and becomes digit 2.
      row.at += glove.finger_axis * glove.fingers[f];
      if (row.shape == Shape::Digit) row.digit = static_cast<std::uint8_t>(f + 1);
      spawn_piece(kit, node, row, &glove);
    }
  }
  spawn_rows(kit, node, glove.after, &glove);
}

void build_tube(const ViewArmKit& kit, ecs::ChildBuilder& node, const TubeRecipe& tube) {
  render::Mesh mesh = figure::to_render_mesh(
      figure::into_mesh(figure::revolve(tube.profile, TUBE_TALL, TUBE_SEGMENTS, TUBE_RINGS, TUBE_SQUARENESS)));
  // The tube scale applies to this piece alone, on top of the node's own scale; the seams do not
  // inherit it.
  spawn_cached(kit, node, ArmFabric, cache_mesh(*kit.cache, std::move(mesh)), placed(glm::vec3(0.0f), NO_TURN, tube.tube_scale));
  // The seams run along y, so only x and z are compensated; their length still follows the node's
  // y scale.
  const glm::vec3 keep{tube.inverse_scale, 1.0f, tube.inverse_scale};
  for (float side : {-1.0f, 1.0f}) {
    spawn_cached(kit, node, BrownStrap, cached_capsule(*kit.cache, SEAM_RADIUS, tube.seam_half_length),
                 placed({side * SEAM_X, tube.seam_y, 0.0f}, NO_TURN, keep));
  }
}

}  // namespace

// The kit keeps a pointer to the cache, so the cache must outlive the kit and whatever builder
// uses it.
ViewArmKit arm_kit(const ViewMaterials& materials, ViewMeshCache& cache, engine::RenderLayers layers) {
  ViewArmKit kit;
  // KIT_MATERIALS must list its entries in the order of KitSlot, as the index i is both the slot
  // and the place in that list.
  for (std::size_t i = 0; i < KIT_SLOT_COUNT; ++i) kit.materials[i] = materials[KIT_MATERIALS[i]];
  kit.cache = &cache;
  kit.layers = layers;
  return kit;
}

// Compares handles, not material contents, so an equal material made elsewhere has no kind. Strap,
// rubber, metal and glow give nullopt. The first match wins, should two slots hold the same
// material.
std::optional<std::uint8_t> arm_wear_kind(const ViewArmKit& kit, render::Handle<render::StandardMaterial> material) {
  if (material == kit[OliveFabric].id()) return 0;
  if (material == kit[TanLeather].id()) return 1;
  if (material == kit[ArmFabric].id()) return 2;
  if (material == kit[DarkFabric].id()) return 0;
  return std::nullopt;
}

ecs::EntityCommands spawn_part(ecs::ChildBuilder& parent, ViewMeshCache& cache,
                               const render::StrongHandle<render::StandardMaterial>& material, engine::RenderLayers layers,
                               render::Mesh mesh, const math::Transform& at, std::uint8_t kind) {
  ecs::EntityCommands piece = spawn_mesh_piece(parent, cache_mesh(cache, std::move(mesh)), material, layers, at);
  if (kind != NO_WEAR) piece.insert(ArmWear{kind});
  return piece;
}

void build_trigger_glove(const ViewArmKit& kit, ecs::ChildBuilder& glove) { build_glove(kit, glove, TRIGGER_GLOVE); }
void build_off_glove(const ViewArmKit& kit, ecs::ChildBuilder& glove) { build_glove(kit, glove, OFF_GLOVE); }
void build_upper_arm(const ViewArmKit& kit, ecs::ChildBuilder& node) { build_tube(kit, node, UPPER_ARM); }
void build_sleeve(const ViewArmKit& kit, ecs::ChildBuilder& node) { build_tube(kit, node, SLEEVE); }

// Only x positions are mirrored: the band and device go from x -0.017 to 0.017 when mirror is -1.
// The shapes themselves are symmetric in x and need no flip, and the rows centred on x 0 stay put.
void build_cuff(const ViewArmKit& kit, ecs::ChildBuilder& node, float mirror) {
  for (PartRow row : CUFF) {
    row.at.x *= mirror;
    spawn_piece(kit, node, row, nullptr);
  }
}

void build_elbow(const ViewArmKit& kit, ecs::ChildBuilder& node) { spawn_rows(kit, node, ELBOW, nullptr); }
void build_shoulder(const ViewArmKit& kit, ecs::ChildBuilder& node) { spawn_rows(kit, node, SHOULDER, nullptr); }

}  // namespace rifle
