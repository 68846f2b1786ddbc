#include <gtest/gtest.h>

#include <map>
#include <set>

#include "client/midnight/environment.h"
#include "client/rifle/arms.h"
#include "client/rifle/parts.h"
#include "client/rifle/pieces.h"
#include "client/rifle/spawn.h"

namespace rifle {
namespace {

// The view model spawned under a gun camera by a start-up system, as the client's set-up does.
struct Tree {
  ecs::App app;
  ecs::Entity camera;

  Tree() {
    app.insert_resource(engine::Assets{});
    camera = app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                                     ecs::Query<ecs::Entity, const math::Transform, ecs::Without<RifleModel>> cameras) {
      cameras.each([&](ecs::Entity e, const math::Transform&) { spawn_view_model(commands, *assets, e); });
    });
    app.update();
  }
  ecs::World& world() { return app.world(); }
  template <class Marker>
  std::vector<ecs::Entity> all() {
    std::vector<ecs::Entity> out;
    world().query<ecs::Entity, const Marker>().each([&](ecs::Entity e, const Marker&) { out.push_back(e); });
    return out;
  }
  ecs::Entity root() { return all<RifleModel>().at(0); }
  std::vector<ecs::Entity> children(ecs::Entity e) {
    const ecs::Children* c = world().get<ecs::Children>(e);
    return c ? c->list : std::vector<ecs::Entity>{};
  }
  // Every entity below `e`, depth first.
  std::vector<ecs::Entity> below(ecs::Entity e) {
    std::vector<ecs::Entity> out;
    for (ecs::Entity c : children(e)) {
      out.push_back(c);
      for (ecs::Entity d : below(c)) out.push_back(d);
    }
    return out;
  }
  const engine::Mesh3d* mesh(ecs::Entity e) { return world().get<engine::Mesh3d>(e); }
  const math::Transform& at(ecs::Entity e) { return *world().get<math::Transform>(e); }
  render::Handle<render::StandardMaterial> material_of(ViewMaterial m) {
    // The material's row: its colour and roughness are unique among the nineteen.
    const engine::Assets& a = world().resource<engine::Assets>();
    for (const MaterialRow& row : MATERIAL_TABLE) {
      if (row.name != m) continue;
      for (ecs::Entity e : all<engine::Mesh3d>()) {
        const render::StandardMaterial* found = a.materials.get(mesh(e)->item.material);
        if (found && found->base_color == render::srgb(row.base.r, row.base.g, row.base.b) && found->perceptual_roughness == row.roughness)
          return mesh(e)->item.material;
      }
    }
    return {};
  }
};

Tree& tree() {
  static Tree t;
  return t;
}

TEST(ViewModelTree, OneRootUnderTheGunCameraAtItsRestPose) {
  Tree& t = tree();
  ASSERT_EQ(t.all<RifleModel>().size(), 1u);
  const ecs::Entity root = t.root();
  EXPECT_EQ(t.world().get<ecs::Parent>(root)->entity, t.camera);
  const math::Transform& rest = t.at(root);
  EXPECT_EQ(rest, rest_transform());
  EXPECT_EQ(rest.translation, glm::vec3(0.169f, -0.247f, -0.606f));
  EXPECT_EQ(rest.scale, glm::vec3(1.0f));
  // Ry(0.085) Rx(0.002) Rz(-0.04): the muzzle (-z) turned toward -x, the right axis rolled down.
  const glm::vec3 muzzle = rest.rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(muzzle.x, -std::sin(0.085f) * std::cos(0.002f), 1e-5f);
  EXPECT_NEAR(muzzle.y, std::sin(0.002f), 1e-5f);
  const glm::vec3 right = rest.rotation * glm::vec3(1, 0, 0);
  EXPECT_LT(right.y, 0.0f);
  EXPECT_NEAR(std::asin(right.y), -0.04f, 1e-3f);
  EXPECT_EQ(*t.world().get<engine::Visibility>(root), engine::Visibility::Inherited);
  EXPECT_EQ(t.world().get<engine::RenderLayers>(root)->mask, WEAPON_LAYER);
}

TEST(ViewModelTree, RootChildrenComeInTheirOrder) {
  Tree& t = tree();
  const std::vector<ecs::Entity> kids = t.children(t.root());
  // 14 rifle pieces, 2 hands, 10 arm nodes, 2 holders, the bolt node, 12 lens and bipod pieces.
  ASSERT_EQ(kids.size(), 41u);
  for (std::size_t i = 0; i < 14; ++i) EXPECT_TRUE(t.world().has<ClassicPart>(kids[i])) << i;
  EXPECT_FALSE(t.world().get<HandPart>(kids[14])->off_arm);
  EXPECT_TRUE(t.world().get<HandPart>(kids[15])->off_arm);
  for (std::size_t arm = 0; arm < 2; ++arm) {
    const std::size_t first = 16 + 5 * arm;
    const bool off = arm == 1;
    EXPECT_EQ(t.world().get<UpperArmPart>(kids[first])->off_arm, off);
    EXPECT_EQ(t.world().get<SleevePart>(kids[first + 1])->off_arm, off);
    EXPECT_EQ(t.world().get<CuffPart>(kids[first + 2])->off_arm, off);
    EXPECT_EQ(t.world().get<ElbowPart>(kids[first + 3])->off_arm, off);
    EXPECT_EQ(t.world().get<ShoulderPart>(kids[first + 4])->off_arm, off);
  }
  EXPECT_TRUE(t.world().has<ViewArms>(kids[26]));
  EXPECT_TRUE(t.world().has<ViewGloves>(kids[27]));
  EXPECT_TRUE(t.world().has<BoltPart>(kids[28]));
  for (std::size_t i = 29; i < 41; ++i) EXPECT_TRUE(t.world().has<ClassicPart>(kids[i])) << i;
  // Each hand holds one glove node, which holds the glove's pieces.
  for (std::size_t i = 14; i < 16; ++i) {
    const std::vector<ecs::Entity> glove = t.children(kids[i]);
    ASSERT_EQ(glove.size(), 1u);
    EXPECT_TRUE(t.world().has<FallbackGlove>(glove[0]));
    EXPECT_EQ(t.mesh(glove[0]), nullptr);
    EXPECT_FALSE(t.children(glove[0]).empty());
    EXPECT_EQ(t.at(glove[0]), math::Transform{});
  }
  EXPECT_EQ(t.all<FallbackGlove>().size(), 2u);
  // The two hands differ only in their flag; every grouping node starts at identity.
  for (std::size_t i = 14; i < 29; ++i) EXPECT_EQ(t.at(kids[i]), math::Transform{}) << i;
}

TEST(ViewModelTree, HoldersSpawnEmptyTheArmsOneHidden) {
  Tree& t = tree();
  const auto arms = t.all<ViewArms>();
  const auto gloves = t.all<ViewGloves>();
  ASSERT_EQ(arms.size(), 1u);
  ASSERT_EQ(gloves.size(), 1u);
  EXPECT_EQ(*t.world().get<engine::Visibility>(arms[0]), engine::Visibility::Hidden);
  EXPECT_EQ(*t.world().get<engine::Visibility>(gloves[0]), engine::Visibility::Inherited);
  EXPECT_TRUE(t.world().get<ViewArms>(arms[0])->scenes.empty());
  EXPECT_EQ(t.world().get<ViewArms>(arms[0])->outfit, NO_OUTFIT);
  EXPECT_FALSE(t.world().get<ViewGloves>(gloves[0])->scene.has_value());
  EXPECT_TRUE(t.children(arms[0]).empty());
  EXPECT_TRUE(t.children(gloves[0]).empty());
}

TEST(ViewModelTree, OnlyMeshPiecesCarryTheLayerSetAndNoneCastsOrTakesShadows) {
  Tree& t = tree();
  const std::vector<ecs::Entity> everything = t.below(t.root());
  std::size_t pieces = 0;
  for (ecs::Entity e : everything) {
    const engine::Mesh3d* m = t.mesh(e);
    const engine::RenderLayers* layers = t.world().get<engine::RenderLayers>(e);
    if (!m) {
      EXPECT_EQ(layers, nullptr) << "a grouping node or holder carries a layer set";
      EXPECT_EQ(*t.world().get<engine::Visibility>(e), t.world().has<ViewArms>(e) ? engine::Visibility::Hidden
                                                                                   : engine::Visibility::Inherited);
      continue;
    }
    ++pieces;
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->mask, WEAPON_LAYER);
    EXPECT_EQ(m->item.layers, WEAPON_LAYER);
    EXPECT_FALSE(m->item.casts_shadows);
    EXPECT_FALSE(m->item.receives_shadows);
    EXPECT_FALSE(m->item.frustum_culled);
    EXPECT_TRUE(m->held_mesh);
    EXPECT_TRUE(m->held_material);
  }
  EXPECT_EQ(pieces, t.all<engine::Mesh3d>().size());
}

TEST(ProceduralRifle, TwentySevenClassicPiecesTheMagazineAndTheBolt) {
  Tree& t = tree();
  EXPECT_EQ(t.all<ClassicPart>().size(), 27u);
  const auto magazine = t.all<MagazinePart>();
  ASSERT_EQ(magazine.size(), 6u);  // body, plate, latch bar and three ribs
  for (ecs::Entity e : magazine) {
    EXPECT_TRUE(t.world().has<ClassicPart>(e));
    EXPECT_EQ(t.world().get<MagazinePart>(e)->rest, t.at(e).translation);
  }
  const auto bolt = t.all<BoltPart>();
  ASSERT_EQ(bolt.size(), 1u);
  EXPECT_EQ(t.mesh(bolt[0]), nullptr);
  const std::vector<ecs::Entity> handle = t.children(bolt[0]);
  ASSERT_EQ(handle.size(), 1u);
  EXPECT_TRUE(t.world().has<ClassicPart>(handle[0]));
  EXPECT_EQ(t.at(handle[0]), math::Transform{});
  for (ecs::Entity e : t.all<ClassicPart>()) EXPECT_EQ(t.at(e).scale, glm::vec3(1.0f));
}

TEST(ProceduralRifle, RepeatedPiecesShareMeshesAndTheLensesDoNot) {
  Tree& t = tree();
  const std::vector<ecs::Entity> kids = t.children(t.root());
  const auto mesh_at = [&](std::size_t i) { return t.mesh(kids[i])->item.mesh; };
  // The three ribs.
  EXPECT_EQ(mesh_at(11), mesh_at(12));
  EXPECT_EQ(mesh_at(12), mesh_at(13));
  // Lenses: 29..31 objective (disc, rim, glint), 32..34 eyepiece; bipod legs 35..37 and 38..40.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(mesh_at(29 + i), mesh_at(32 + i)) << i;
    EXPECT_EQ(mesh_at(35 + i), mesh_at(38 + i)) << i;
  }
  EXPECT_EQ(t.at(kids[31]).rotation, glm::quat(0, 0, 1, 0));  // the objective glint faces forward
  EXPECT_EQ(t.at(kids[34]).rotation, glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(t.at(kids[31]).translation.z, -0.205f - 0.0017f, 1e-6f);
  EXPECT_NEAR(t.at(kids[33]).translation.z, 0.184f + 0.002f, 1e-6f);
  EXPECT_EQ(t.at(kids[35]).translation, glm::vec3(-0.045f, -0.02f, -0.55f));
  EXPECT_EQ(t.at(kids[38]).translation, glm::vec3(0.045f, -0.02f, -0.55f));
}

// The finger segments of the glove under the hand with the given flag.
std::vector<ecs::Entity> digits_of(Tree& t, bool off_arm) {
  std::vector<ecs::Entity> out;
  for (ecs::Entity hand : t.all<HandPart>()) {
    if (t.world().get<HandPart>(hand)->off_arm != off_arm) continue;
    for (ecs::Entity e : t.below(hand))
      if (t.world().has<GloveDigit>(e)) out.push_back(e);
  }
  return out;
}

TEST(ProceduralGloves, NineSegmentsPerGloveKnucklePlatesOnTheFingerBases) {
  Tree& t = tree();
  for (const bool off : {false, true}) {
    const std::vector<ecs::Entity> digits = digits_of(t, off);
    ASSERT_EQ(digits.size(), 9u) << off;
    std::map<std::pair<int, bool>, int> seen;
    for (ecs::Entity e : digits) {
      const GloveDigit& d = *t.world().get<GloveDigit>(e);
      ++seen[{d.digit, d.tip}];
      EXPECT_EQ(d.trigger_hand, !off);
      EXPECT_EQ(d.rest, t.at(e));
      EXPECT_EQ(d.rest.scale, glm::vec3(1.0f));
      EXPECT_EQ(t.world().get<ArmWear>(e)->kind, 0);
      const std::vector<ecs::Entity> plates = t.children(e);
      const bool finger_base = !d.tip && d.digit != 0;
      ASSERT_EQ(plates.size(), finger_base ? 1u : 0u) << int(d.digit) << d.tip;
      if (finger_base) {
        EXPECT_EQ(t.world().get<ArmWear>(plates[0])->kind, 1);
        EXPECT_EQ(t.at(plates[0]).translation, off ? glm::vec3(-0.0125f, 0, 0) : glm::vec3(0, 0, -0.0125f));
      }
    }
    for (int digit = 1; digit <= 4; ++digit) {
      EXPECT_EQ((seen[{digit, false}]), 1) << digit;
      EXPECT_EQ((seen[{digit, true}]), 1) << digit;
    }
    EXPECT_EQ((seen[{0, false}]), 1);
    EXPECT_EQ((seen[{0, true}]), 0);
  }
}

TEST(ProceduralGloves, FingerMeshesShareWithinAHandNotAcross) {
  Tree& t = tree();
  std::array<std::set<std::pair<bool, std::uint32_t>>, 2> bases, tips;
  for (const bool off : {false, true}) {
    std::set<std::uint32_t> base_meshes, tip_meshes;
    for (ecs::Entity e : digits_of(t, off)) {
      const GloveDigit& d = *t.world().get<GloveDigit>(e);
      if (d.digit == 0) continue;
      (d.tip ? tip_meshes : base_meshes).insert(t.mesh(e)->item.mesh.index);
    }
    EXPECT_EQ(base_meshes.size(), 1u);
    EXPECT_EQ(tip_meshes.size(), 1u);
    for (std::uint32_t m : base_meshes) bases[off].insert({off, m});
    for (std::uint32_t m : tip_meshes) tips[off].insert({off, m});
  }
  EXPECT_NE(bases[0].begin()->second, bases[1].begin()->second);
  EXPECT_NE(tips[0].begin()->second, tips[1].begin()->second);
}

TEST(ProceduralArms, WearKindsFollowTheMaterials) {
  Tree& t = tree();
  struct Row {
    ViewMaterial material;
    int kind;  // -1: none
  };
  const Row rows[] = {{ViewMaterial::OliveFabric, 0}, {ViewMaterial::DarkFabric, 0}, {ViewMaterial::TanLeather, 1},
                      {ViewMaterial::ArmFabric, 2},   {ViewMaterial::BrownStrap, -1}, {ViewMaterial::GripRubber, -1},
                      {ViewMaterial::BrightMetal, -1}, {ViewMaterial::DisplayGlow, -1}};
  const std::set<ecs::Entity> rifle_pieces = [&] {
    const auto v = t.all<ClassicPart>();
    return std::set<ecs::Entity>(v.begin(), v.end());
  }();
  for (const Row& r : rows) {
    const render::Handle<render::StandardMaterial> material = t.material_of(r.material);
    std::size_t pieces = 0;
    for (ecs::Entity e : t.all<engine::Mesh3d>()) {
      if (rifle_pieces.count(e) || t.mesh(e)->item.material != material) continue;
      ++pieces;
      const ArmWear* wear = t.world().get<ArmWear>(e);
      if (r.kind < 0) {
        EXPECT_EQ(wear, nullptr) << static_cast<int>(r.material);
      } else {
        ASSERT_NE(wear, nullptr) << static_cast<int>(r.material);
        EXPECT_EQ(wear->kind, r.kind);
      }
    }
    EXPECT_GT(pieces, 0u) << static_cast<int>(r.material);
  }
  // The rifle's own pieces carry no wear.
  for (ecs::Entity e : rifle_pieces) EXPECT_FALSE(t.world().has<ArmWear>(e));
}

TEST(ProceduralArms, TheTwoArmsDifferOnlyByTheWristDeviceSide) {
  Tree& t = tree();
  const auto pieces_of = [&](auto marker, bool off) {
    using Marker = decltype(marker);
    for (ecs::Entity e : t.all<Marker>())
      if (t.world().get<Marker>(e)->off_arm == off) return t.children(e);
    return std::vector<ecs::Entity>{};
  };
  const auto trigger_cuff = pieces_of(CuffPart{}, false), off_cuff = pieces_of(CuffPart{}, true);
  ASSERT_EQ(trigger_cuff.size(), 10u);
  ASSERT_EQ(off_cuff.size(), trigger_cuff.size());
  for (std::size_t i = 0; i < trigger_cuff.size(); ++i) {
    const math::Transform a = t.at(trigger_cuff[i]), b = t.at(off_cuff[i]);
    EXPECT_EQ(a.translation.x, -b.translation.x) << i;
    EXPECT_EQ(a.translation.y, b.translation.y) << i;
    EXPECT_EQ(t.mesh(trigger_cuff[i])->item.mesh, t.mesh(off_cuff[i])->item.mesh) << i;
  }
  EXPECT_EQ(t.at(trigger_cuff[8]).translation.x, -0.017f);  // the device case
  EXPECT_EQ(t.at(off_cuff[8]).translation.x, 0.017f);
  EXPECT_EQ(t.world().get<ArmWear>(trigger_cuff[8]), nullptr);
  EXPECT_EQ(t.world().get<ArmWear>(trigger_cuff[9]), nullptr);
  for (auto marker : {0, 1, 2, 3}) {
    std::vector<ecs::Entity> a, b;
    switch (marker) {
      case 0: a = pieces_of(UpperArmPart{}, false), b = pieces_of(UpperArmPart{}, true); break;
      case 1: a = pieces_of(SleevePart{}, false), b = pieces_of(SleevePart{}, true); break;
      case 2: a = pieces_of(ElbowPart{}, false), b = pieces_of(ElbowPart{}, true); break;
      case 3: a = pieces_of(ShoulderPart{}, false), b = pieces_of(ShoulderPart{}, true); break;
    }
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(t.at(a[i]), t.at(b[i]));
      EXPECT_EQ(t.mesh(a[i])->item.mesh, t.mesh(b[i])->item.mesh);
    }
  }
  // The seams keep their thickness under the upper arm node's scale.
  const auto upper = pieces_of(UpperArmPart{}, false);
  ASSERT_EQ(upper.size(), 3u);
  EXPECT_EQ(t.at(upper[1]).scale, glm::vec3(6.17284f, 1.0f, 6.17284f));
  EXPECT_EQ(t.at(upper[1]).translation, glm::vec3(-0.24f, 0.05f, 0.0f));
}

TEST(ViewModelAssets, NightVariantsAndTwoPictures) {
  Tree& t = tree();
  EXPECT_EQ(t.world().query<const midnight::EquipmentPalette>().count(), NIGHT_VARIANT_COUNT);
  // The night copy of the glow keeps the rest of the material and takes the night values.
  const render::Handle<render::StandardMaterial> glow = t.material_of(ViewMaterial::DisplayGlow);
  std::size_t found = 0;
  t.world().query<const midnight::EquipmentPalette>().each([&](const midnight::EquipmentPalette& p) {
    if (p.material != glow) return;
    ++found;
    EXPECT_EQ(p.night.base_color, render::srgb(0.02f, 0.48f, 0.68f));
    EXPECT_EQ(p.night.emissive, render::linear(0.01f, 0.30f, 0.48f, 1.0f));
    EXPECT_EQ(p.night.metallic, 0.45f);
    EXPECT_EQ(p.night.perceptual_roughness, 0.26f);
    EXPECT_EQ(p.night.alpha_mode, p.classic.alpha_mode);
  });
  EXPECT_EQ(found, 1u);
  // No night copy of the receiver's steel.
  const render::Handle<render::StandardMaterial> steel = t.material_of(ViewMaterial::ReceiverSteel);
  t.world().query<const midnight::EquipmentPalette>().each(
      [&](const midnight::EquipmentPalette& p) { EXPECT_NE(p.material, steel); });
  const engine::Assets& a = t.world().resource<engine::Assets>();
  EXPECT_EQ(a.images.size(), 2u);
  EXPECT_EQ(a.materials.size(), VIEW_MATERIAL_COUNT);
}

TEST(ArmWearKind, ByTheIdentityOfTheMaterial) {
  render::Store<render::StandardMaterial> store;
  ViewMaterials materials;
  for (auto& h : materials.handles) h = store.add_strong(render::StandardMaterial{});
  render::Store<render::Mesh> meshes;
  ViewMeshCache cache = mesh_cache(meshes);
  const ViewArmKit kit = arm_kit(materials, cache, VIEW_LAYERS);
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::OliveFabric]), std::optional<std::uint8_t>(0));
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::DarkFabric]), std::optional<std::uint8_t>(0));
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::TanLeather]), std::optional<std::uint8_t>(1));
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::ArmFabric]), std::optional<std::uint8_t>(2));
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::BrownStrap]), std::nullopt);
  EXPECT_EQ(arm_wear_kind(kit, materials[ViewMaterial::ReceiverSteel]), std::nullopt);
  // An equal material that is another asset is not the slot's.
  EXPECT_EQ(arm_wear_kind(kit, store.add(render::StandardMaterial{})), std::nullopt);
}

TEST(ViewModelSpawnDeathTest, AGoneGunCameraEndsTheProgram) {
  EXPECT_EXIT(
      {
        ecs::App app;
        app.insert_resource(engine::Assets{});
        const ecs::Entity gone = app.world().spawn(math::Transform{});
        app.world().despawn(gone);
        app.add_systems(ecs::Startup, [gone](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
          spawn_view_model(commands, *assets, gone);
        });
        app.update();
      },
      ::testing::ExitedWithCode(101), "gun camera");
}

}  // namespace
}  // namespace rifle
