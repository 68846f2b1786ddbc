/*
 * Builds the flat soldier figure together with the meshes and materials it is drawn with. At
 * start-up build_soldier_kit fills the material slots from one table, registers a night look for
 * some of them from another, builds the meshes, and queues two figures before it gives the kit
 * away as a resource. spawn_soldier walks the part lists and looks up each part's mesh, material
 * and role by its kind, with the thumb as the one exception to the table. Slot numbers tie this
 * together, so the order in which meshes and materials are pushed has to match the numbers written
 * in PARTS.
 */
#include "client/actors/model.h"

#include <cmath>

#include "base/fatal/fatal.h"
#include "client/actors/body.h"
#include "client/actors/net_wrap.h"
#include "client/actors/world_knife.h"
#include "client/figure/render_mesh.h"
#include "client/midnight/environment.h"
#include "client/rifle/materials.h"
#include "client/rifle/surfaces.h"
#include "client/rifle/world_rifle.h"
#include "game/figure/shapes.h"
#include "game/world/arena.h"

namespace actors {
namespace {

using model::PartId;
using model::PartKind;

constexpr std::uint8_t SHARED = 255;  // drawn with a shared mesh, not a part mesh
constexpr std::uint8_t NO_ROLE = 255;
// Thumb and fingers share the kind Digit, so one row cannot describe both; the lookups below put
// the thumb's values in place of the row's.
constexpr std::uint8_t THUMB_MESH = 8, FINGER_MESH = 7;
constexpr std::uint8_t THUMB_MATERIAL = 3, FINGER_MATERIAL = 6;
constexpr std::uint8_t THUMB_ROLE = 12, FINGER_ROLE = 11;

// Part mesh numbers count from the first part mesh, so the kit slot lies SHARED_MESHES higher: the
// row {19, 0, 2, 2} is drawn with slot 23. The left and right kinds of a limb part use the same
// mesh, except 19 and 20, whose meshes 13 and 14 are built for one side each.
struct PartRow {
  std::uint8_t part_mesh;  // or SHARED
  std::uint8_t shared;     // the shared mesh when part_mesh is SHARED
  std::uint8_t material;
  std::uint8_t role;  // or NO_ROLE
};
// By kind; the digit's row is the finger's (the thumb differs, see below).
constexpr PartRow PARTS[model::PART_KINDS] = {
    {2, 0, 0, 0},   {1, 0, 0, 0},   {0, 0, 0, 0},   {19, 0, 2, 2},  {20, 0, 2, 2},  {12, 0, 5, 7},  {10, 0, 5, 7},
    {9, 0, 2, 5},   {11, 0, 6, 8},  {15, 0, 9, 6},  {22, 0, 6, 9},  {18, 0, 2, 3},  {18, 0, 2, 3},  {3, 0, 0, 0},
    {3, 0, 0, 0},   {4, 0, 0, 0},   {4, 0, 0, 0},   {21, 0, 0, 0},  {21, 0, 0, 0},  {13, 0, 4, 10}, {14, 0, 4, 10},
    {FINGER_MESH, 0, FINGER_MATERIAL, FINGER_ROLE},
    {21, 0, 1, 1},  {21, 0, 1, 1},  {5, 0, 0, 0},   {5, 0, 0, 0},   {17, 0, 2, 4},  {17, 0, 2, 4},  {6, 0, 0, 0},
    {6, 0, 0, 0},   {16, 0, 4, 14}, {16, 0, 4, 14}, {SHARED, UnitCube, 4, 15}, {SHARED, UnitCylinder, 3, 15},
    {24, 0, 12, NO_ROLE}, {23, 0, 12, NO_ROLE}, {25, 0, 10, NO_ROLE}, {26, 0, 8, NO_ROLE}, {27, 0, 10, NO_ROLE},
    {28, 0, 8, NO_ROLE},  {29, 0, 4, NO_ROLE},  {SHARED, UnitCube, 7, NO_ROLE}, {SHARED, UnitCube, 7, NO_ROLE},
    {SHARED, UnitCube, 7, NO_ROLE},
};

// The kind has to be tested as well, because sub alone is ambiguous: the first digit of the left
// hand has sub 0, and so does every part that is not a digit.
bool thumb(std::uint8_t kind, std::uint8_t sub) { return kind == model::Digit && model::code_digit(sub) == 0; }

// Left kinds sit one below their right partners. An arm gives 11, 13, 15, 17, 19 on the left and
// 12, 14, 16, 18, 20 on the right, followed by the digits of that hand.
void add_limb(std::vector<PartId>& out, bool arm, bool left) {
  const std::uint8_t flag = left ? 1 : 0;
  if (arm) {
    for (std::uint8_t base : {12, 14, 16, 18, 20}) out.push_back({static_cast<std::uint8_t>(base - flag), 0});
    // The hand number runs opposite to flag: the left hand is 0 with codes from 0, the right hand
    // is 1 with codes from 16.
    const std::uint8_t hand = flag ^ 1;
    for (std::uint8_t c = 0; c < model::DIGITS_PER_HAND; ++c)
      out.push_back({model::Digit, static_cast<std::uint8_t>(hand * 16 + c)});
  } else {
    // The leg bases are odd, so the XOR clears the lowest bit for the left side: 23 becomes 22. On
    // the even arm bases it would go up instead, 12 to 13, which is why the arm subtracts.
    for (std::uint8_t base : {23, 25, 27, 29, 31}) out.push_back({static_cast<std::uint8_t>(flag ^ base), 0});
  }
}

// The kit's material slots: base colour (sRGB), roughness, metallic, emissive (linear; black for none),
// and whether the slot draws the baked surface texture.
struct MaterialRow {
  glm::vec3 base;
  float roughness, metallic;
  glm::vec3 emissive;
  bool textured;
};
// A row's position is the slot number used by PARTS and ALTERNATES, so rows cannot be reordered on
// their own. build_soldier_kit tests the texture flag first, so an emissive colour on a textured
// row would have no effect.
constexpr MaterialRow MATERIALS[KIT_MATERIALS] = {
    {{0.018f, 0.045f, 0.095f}, 0.94f, 0.02f, {}, false}, {{0.006f, 0.016f, 0.038f}, 0.88f, 0.02f, {}, false},
    {{0.43f, 0.3f, 0.18f}, 0.58f, 0.24f, {}, false},     {{0.8f, 0.49f, 0.14f}, 0.28f, 0.75f, {}, false},
    {{0.009f, 0.014f, 0.019f}, 0.86f, 0.08f, {}, false}, {{0.018f, 0.026f, 0.03f}, 0.74f, 0.05f, {}, false},
    {{0.26f, 0.2f, 0.13f}, 0.96f, 0.0f, {}, false},      {{0.07f, 0.065f, 0.05f}, 0.9f, 0.02f, {}, false},
    {{0.025f, 0.035f, 0.045f}, 0.34f, 0.58f, {}, false},
    {{0.04f, 0.09f, 0.08f}, 0.22f, 0.55f, {0.012f, 0.045f, 0.018f}, false},
    {{0.18f, 0.23f, 0.24f}, 0.25f, 0.82f, {}, false},
    {{0.13f, 0.23f, 0.075f}, 0.3f, 0.42f, {0.005f, 0.02f, 0.002f}, false},
    {{0.22f, 0.3f, 0.16f}, 0.4f, 0.18f, {}, true},       {{0.24f, 0.34f, 0.14f}, 0.62f, 0.05f, {}, true},
    {{0.08f, 0.1f, 0.09f}, 0.58f, 0.12f, {}, false},     {{0.12f, 0.14f, 0.14f}, 0.24f, 0.78f, {}, false},
};

// The night look of twelve slots, in the order the equipment palette takes them.
struct AlternateRow {
  std::uint8_t slot;
  glm::vec3 base;
  // Metallic comes before roughness here, the reverse of MaterialRow. Both are floats, so a
  // swapped pair still compiles.
  float metallic, roughness;
  glm::vec3 emissive;
};
// Slots 4, 5, 8 and 10 have no row and are not registered with the palette. Rows are registered as
// listed, which is why slot 11 stands before slot 9.
constexpr AlternateRow ALTERNATES[] = {
    {0, {0.1f, 0.16f, 0.23f}, 0.02f, 0.9f, {}},          {1, {0.055f, 0.09f, 0.14f}, 0.03f, 0.75f, {}},
    {2, {0.65f, 0.73f, 0.78f}, 0.35f, 0.38f, {0.012f, 0.018f, 0.026f}},
    {3, {0.16f, 0.34f, 0.43f}, 0.7f, 0.3f, {0.0f, 0.025f, 0.045f}},
    {6, {0.3f, 0.35f, 0.4f}, 0.0f, 0.92f, {}},           {7, {0.035f, 0.055f, 0.08f}, 0.04f, 0.82f, {}},
    {11, {0.65f, 0.28f, 0.055f}, 0.35f, 0.24f, {0.32f, 0.1f, 0.012f}},
    {9, {0.04f, 0.22f, 0.3f}, 0.45f, 0.16f, {0.03f, 0.38f, 0.52f}},
    {12, {0.52f, 0.64f, 0.7f}, 0.42f, 0.28f, {}},        {13, {0.73f, 0.83f, 0.84f}, 0.45f, 0.3f, {}},
    {14, {0.1f, 0.16f, 0.2f}, 0.22f, 0.5f, {}},          {15, {0.28f, 0.36f, 0.43f}, 0.8f, 0.27f, {}},
};

// The part meshes built from fixed recipes rather than one revolved profile.
figure::Mesh fixed_part_mesh(std::uint8_t part_mesh) {
  // These eight numbers and those from figure::kit_profiles together have to cover 0 to
  // PART_MESHES - 1. A number found in neither ends the program at start-up, so no slot is left
  // without a mesh.
  switch (part_mesh) {
    case 2: return figure::kit_shape_a();
    case 9: return figure::kit_shape_b();
    case 13: return figure::kit_shape_sided(-1.0f);
    case 14: return figure::kit_shape_sided(1.0f);
    case 15: return figure::kit_shape_c();
    case 16: return figure::kit_shape_d();
    case 19: return figure::kit_shape_e();
    case 20: return figure::kit_shape_f();
    default: fatal::end("kit part mesh");
  }
}

// Pushes in slot order: the shared meshes as numbered by SharedMesh, then part mesh k at
// SHARED_MESHES + k. part_mesh_slot relies on exactly this order.
std::vector<render::Handle<render::Mesh>> build_figure_mesh(render::Store<render::Mesh>& meshes) {
  constexpr std::uint32_t ROUND = 32, BANDS = 16, ICO_STEPS = 5;
  std::vector<render::Handle<render::Mesh>> out;
  out.push_back(meshes.add(render::cuboid(glm::vec3(1.0f))));
  out.push_back(meshes.add(render::capsule(0.5f, 0.5f, ROUND, BANDS)));
  out.push_back(meshes.add(*render::icosphere(0.5f, ICO_STEPS)));
  out.push_back(meshes.add(render::cylinder(0.5f, 1.0f, ROUND, 1)));
  // The profiles may come in any order, so they are first put in place by number; entries still
  // empty afterwards need a fixed recipe.
  std::array<std::optional<figure::Mesh>, PART_MESHES> parts;
  for (const figure::KitProfile& p : figure::kit_profiles())
    parts[p.part_mesh] = figure::into_mesh(figure::revolve(p.rows, p.tall, p.segments, p.steps, p.squareness));
  for (std::uint8_t k = 0; k < PART_MESHES; ++k) {
    // A profile takes precedence over a recipe with the same number. After this line the entry is
    // filled, so it can be dereferenced below.
    if (!parts[k]) parts[k] = fixed_part_mesh(k);
    out.push_back(meshes.add(figure::to_render_mesh(std::move(*parts[k]))));
  }
  return out;
}

}  // namespace

// Only the pelvis is placed; the joints not set here keep the initial values of FigurePose.
poses::FigurePose spawn_pose() {
  constexpr float PELVIS_HEIGHT = 0.955f;
  poses::FigurePose p;
  p.pelvis = glm::vec3(0.0f, PELVIS_HEIGHT, 0.0f);
  p.rifle_shown = 1.0f;
  p.hands_released = 0.0f;
  p.grip_hand_on = 1.0f;
  return p;
}


namespace model {

std::optional<std::uint8_t> part_role(std::uint8_t kind, std::uint8_t sub) {
  // A kind past the table gives no role, the same answer as for a rifle part. The mesh and
  // material lookups index PARTS directly and need a kind below PART_KINDS.
  if (kind >= PART_KINDS) return std::nullopt;
  if (thumb(kind, sub)) return THUMB_ROLE;
  const std::uint8_t role = PARTS[kind].role;
  return role == NO_ROLE ? std::nullopt : std::optional<std::uint8_t>(role);
}

std::size_t part_mesh_slot(std::uint8_t kind, std::uint8_t sub) {
  // The thumb has to be caught before the table is read, since the Digit row would give the
  // finger's slot 11 instead of 12.
  if (thumb(kind, sub)) return SHARED_MESHES + THUMB_MESH;
  const PartRow& r = PARTS[kind];
  // A shared mesh number already is a kit slot, because the shared meshes come first, while a part
  // mesh number is shifted past them. Kind 32 gives slot 0, the unit cube, and kind 0 gives slot 2
  // + 4 = 6.
  return r.part_mesh == SHARED ? r.shared : SHARED_MESHES + r.part_mesh;
}

std::uint8_t part_material(std::uint8_t kind, std::uint8_t sub) {
  return thumb(kind, sub) ? THUMB_MATERIAL : PARTS[kind].material;
}

std::string figure_name(std::uint64_t actor) { return "Soldier figure " + std::to_string(actor); }

std::vector<PartId> body_parts() {
  std::vector<PartId> out;
  for (PartKind k : {Pelvis, Abdomen, Chest, Vest, Pack, Radio, Antenna, Neck, Head, Hood, Helmet, Goggles, Face})
    out.push_back({k, 0});
  add_limb(out, true, true);
  add_limb(out, false, true);
  add_limb(out, true, false);
  add_limb(out, false, false);
  return out;
}

std::vector<PartId> rifle_parts() {
  std::vector<PartId> out;
  for (PartKind k : {RifleStock, RifleBody, RifleBarrel, RifleScope, RifleBolt, RifleMagazine, RifleMuzzle, SlingA, SlingB, SlingC})
    out.push_back({k, 0});
  return out;
}

ecs::Entity spawn_soldier(ecs::Commands& commands, std::uint64_t actor, const SoldierKit& kit,
                          const outfit::OutfitAssets& outfits) {
  // The lookups' results are used as plain indices into the kit, so a kit of the wrong size stops
  // here before anything is queued.
  if (kit.meshes.size() != SHARED_MESHES + PART_MESHES || kit.materials.size() != KIT_MATERIALS) fatal::end("soldier kit");
  motion::Motion motion;
  motion.feet[0].state = motion.feet[1].state = motion::FootState::Planted;
  ecs::EntityCommands root = commands.spawn(Actor{actor}, ActorPose{}, motion, math::Transform{}, ecs::GlobalTransform{},
                                            engine::Visibility::Visible, ecs::Name{figure_name(actor)});
  // Serves the body and the rifle lists alike. Only the role lookup separates them, so a rifle row
  // given a role in PARTS would get gear here too.
  const auto part = [&](ecs::ChildBuilder& children, PartId id) {
    // Until a pose is applied, a part lies unrotated at the root's origin with just its rest size
    // as scale.
    ecs::EntityCommands e = children.spawn(
        engine::mesh3d(kit.meshes[part_mesh_slot(id.kind, id.sub)], kit.materials[part_material(id.kind, id.sub)]),
        math::Transform{glm::vec3(0.0f), glm::quat(1, 0, 0, 0), rest_size(id.kind, id.sub)}, ecs::GlobalTransform{},
        engine::Visibility::Inherited, ActorPart{actor, id.kind, id.sub});
    if (const std::optional<std::uint8_t> role = part_role(id.kind, id.sub)) {
      e.insert(outfit::Role{*role});
      e.with_children([&](ecs::ChildBuilder& gear) { outfit::spawn_gear(outfits, gear, actor, id.kind, id.sub); });
    }
  };
  root.with_children([&](ecs::ChildBuilder& children) {
    for (PartId id : body_parts()) part(children, id);
    rifle::spawn_child_at_origin(children, actor);
    // This holder and the next two start hidden, whatever the root shows. The net wrap, for one,
    // is made visible by net_wrap::follow once its fighter is caught.
    children.spawn(world_knife::WorldKnife{actor}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
    children.spawn(net_wrap::NetWrap::of_slot(actor), math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
    children.spawn(body::BodyHolder{actor}, math::Transform{}, ecs::GlobalTransform{}, engine::Visibility::Hidden);
    for (PartId id : rifle_parts()) part(children, id);
  });
  return root.id();
}

}  // namespace model

// Returns the plain handle; build_soldier_kit turns it into a strong one before storing it in the
// kit.
render::Handle<render::StandardMaterial> kit_material(render::Store<render::StandardMaterial>& materials,
                                                      render::Color base, float roughness, float metallic) {
  render::StandardMaterial m;
  m.base_color = base;
  m.perceptual_roughness = roughness;
  m.metallic = metallic;
  return materials.add(m);
}

void build_soldier_kit(ecs::Commands& commands, engine::Assets& assets) {
  SoldierKit kit;
  // The rifle's coat and polymer slots draw the baked surface (the materials keep the picture alive).
  const render::StrongHandle<render::Image> surface = rifle::bake_surface_texture(assets.images);
  // Each path through the loop pushes exactly one material, which keeps the position in
  // kit.materials equal to the row's slot.
  for (const MaterialRow& row : MATERIALS) {
    const render::Color base = render::srgb(row.base.x, row.base.y, row.base.z);
    if (row.textured) {
      kit.materials.push_back(rifle::textured_material(surface, assets.materials, base, row.roughness, row.metallic));
      continue;
    }
    // An exact comparison is enough, because the black rows are zero in the table and not the
    // result of arithmetic.
    if (row.emissive == glm::vec3(0.0f)) {
      kit.materials.push_back(assets.materials.strong(kit_material(assets.materials, base, row.roughness, row.metallic)));
      continue;
    }
    render::StandardMaterial m;
    m.base_color = base;
    m.emissive = render::linear(row.emissive.x, row.emissive.y, row.emissive.z);
    m.perceptual_roughness = row.roughness;
    m.metallic = row.metallic;
    kit.materials.push_back(assets.materials.add_strong(m));
  }
  // Has to follow the loop above, as it picks finished materials out of the kit by slot.
  for (const AlternateRow& row : ALTERNATES)
    midnight::equipment_material(commands, assets.materials, kit.materials[row.slot], row.base,
                                 row.metallic, row.roughness, row.emissive);
  kit.meshes = build_figure_mesh(assets.meshes);
  outfit::OutfitAssets outfits = outfit::build_outfit_meshes(assets.meshes, assets.materials, assets.images);
  // Both figures have to be queued before the inserts below, which move the outfits and the kit
  // out of these locals.
  model::spawn_soldier(commands, 0, kit, outfits);
  model::spawn_soldier(commands, 1, kit, outfits);
  commands.insert_resource(std::move(outfits));
  commands.insert_resource(std::move(kit));
}

}  // namespace actors
