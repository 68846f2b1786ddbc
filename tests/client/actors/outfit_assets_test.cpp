/*
 * Checks the outfits that actors wear: the gear meshes, the materials and pictures behind them,
 * and the systems that dress figures and first-person arms. The catalogue tests read one set of
 * assets that built() makes on first use and shares. The dress tests spawn parts and gear in an
 * app, change the presented pair, the crowd's outfit list or the seat, run an update, and compare
 * visibility and material handles. Figures are dressed when those inputs change, so two of the
 * tests alter an entity by hand and see whether the next update puts it back.
 */
#include <gtest/gtest.h>

#include <set>

#include "client/actors/model.h"
#include "client/actors/outfit.h"
#include "client/rifle/spawn.h"
#include "engine/ecs/ecs.h"
#include "game/poses/rig.h"

namespace actors::outfit {
namespace {

// The outfit assets as the soldier kit builds them, made once for the suite.
struct Built {
  // The handles in assets point into these stores, so the stores have to live as long as assets is
  // read.
  render::Store<render::Mesh> meshes;
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  OutfitAssets assets;
  Built() { assets = build_outfit_meshes(meshes, materials, images); }
  const std::vector<GearEntry>& gear(model::PartKind kind, std::uint8_t sub = 0) const { return assets.gear[model::part_key(kind, sub)]; }
  const render::Mesh& mesh(const GearEntry& e) const { return *meshes.get(e.mesh); }
};
// Made on the first call and handed out as const, so the tests can share it without changing what
// a later one reads.
const Built& built() {
  static const Built b;
  return b;
}

TEST(OutfitGearCatalogue, OnlyTheNineCarryingPartsHoldGearAndTheHeadHoldsTwenty) {
  const Built& b = built();
  std::set<std::size_t> keys;
  for (std::size_t k = 0; k < model::PART_KEYS; ++k)
    if (!b.assets.gear[k].empty()) keys.insert(k);
  std::set<std::size_t> want;
  for (model::PartKind kind : {model::Chest, model::Vest, model::Head, model::UpperArmL, model::UpperArmR, model::ForearmL,
                               model::ForearmR, model::ThighL, model::ThighR})
    want.insert(model::part_key(kind, 0));
  EXPECT_EQ(keys, want);
  EXPECT_TRUE(b.gear(model::HandL).empty());
  EXPECT_TRUE(b.gear(model::Digit, model::digit_code(0, 1, 0)).empty());
  std::array<std::size_t, OUTFIT_COUNT> head{};
  for (const GearEntry& e : b.gear(model::Head)) ++head[static_cast<std::size_t>(e.outfit)];
  // The place in the array is the outfit's number: vanguard has 3 pieces, canopy 7, glacier and
  // nightfall 5 each, which adds up to the head's 20.
  EXPECT_EQ(head, (std::array<std::size_t, OUTFIT_COUNT>{3, 7, 5, 5, 0, 0, 0, 0}));
  // 34 pieces on every figure: 20 on the head, 4 on the vest, 2 on the chest and each upper arm, 1 on
  // each forearm and thigh; freight, heirloom, wraith and arctic wear none.
  std::size_t pieces = 0;
  for (const auto& list : b.assets.gear)
    for (const GearEntry& e : list) {
      ++pieces;
      EXPECT_LT(static_cast<int>(e.outfit), static_cast<int>(OutfitId::Freight));
    }
  EXPECT_EQ(pieces, 34u);
  // A piece on both sides is one mesh and one material.
  EXPECT_EQ(b.gear(model::ThighL)[0].mesh, b.gear(model::ThighR)[0].mesh);
  EXPECT_EQ(b.gear(model::UpperArmL)[1].material, b.gear(model::UpperArmR)[1].material);
}

TEST(OutfitGearCatalogue, PiecesHaveTheirVertexAndIndexCountsAndOnlyHatAndFoliageCastShadows) {
  const Built& b = built();
  const auto& head = b.gear(model::Head);
  struct Row {
    std::size_t index;  // in the head's list
    std::size_t vertices, indices;
    bool shadow;
  };
  // #1 the visor, #2 the hood, #7 the hat (canopy's first), #18 glacier's helmet (the head's 15th).
  for (const Row& r : {Row{0, 275, 96, false}, Row{1, 796, 2940, false}, Row{3, 89, 450, true}, Row{14, 375, 1212, false}}) {
    // The index follows the outfits in order: vanguard fills 0 to 2, canopy 3 to 9 and glacier 10
    // to 14, so a piece added early in the head's list moves the rows after it.
    const render::Mesh& m = b.mesh(head[r.index]);
    EXPECT_EQ(m.positions.size(), r.vertices) << r.index;
    EXPECT_EQ(m.indices.size(), r.indices) << r.index;
    EXPECT_EQ(m.normals.size(), r.vertices) << r.index;
    EXPECT_EQ(m.tangents.size(), r.vertices) << r.index;
    EXPECT_EQ(head[r.index].casts_shadow, r.shadow) << r.index;
  }
  std::size_t shadows = 0;
  for (const auto& list : b.assets.gear)
    for (const GearEntry& e : list) shadows += e.casts_shadow;
  EXPECT_EQ(shadows, 1u + 2u + 4u);  // the hat, the two chest foliages, the two arm foliages on both arms
  // These three lists hold 2 pieces each, so those 6 and the hat make up the 7 above; a caster on
  // any other part would break the sum.
  for (model::PartKind kind : {model::Chest, model::UpperArmL, model::UpperArmR})
    for (const GearEntry& e : b.gear(kind)) EXPECT_TRUE(e.casts_shadow) << int(kind);
}

TEST(OutfitGearCatalogue, FoliageMakesItsSeededStripCounts) {
  struct Row {
    std::uint32_t seed, candidates;
    float stretch;
    std::size_t strips;
  };
  for (const Row& r : {Row{3, 260, 1.0f, 212}, Row{5, 300, 1.3f, 248}}) {
    GearBuilder g;
    // Not every candidate becomes a strip: seed 3 keeps 212 of 260, and at 8 vertices each that
    // makes 1696 positions. The counts are exact, so a change to the noise or to the order in
    // which it is drawn can show up here.
    EXPECT_EQ(push_torso_foliage(g, r.seed, r.candidates, r.stretch), r.strips) << r.seed;
    EXPECT_EQ(g.positions.size(), 8 * r.strips) << r.seed;
  }
  for (std::uint32_t seed : {3u, 5u}) {
    GearBuilder g;
    push_arm_foliage(g, seed);
    EXPECT_EQ(g.positions.size(), 560u);
  }
}

TEST(OutfitGearCatalogue, GearHangsAtItsModelledSizeUnderItsPart) {
  // The stored meshes are divided by the part's rest size: the part's scale brings back the built size.
  struct Row {
    model::PartKind kind;
    glm::vec3 size;
  };
  // The limb rows take the overlap from the rig instead of holding a second copy of the number.
  // Each limb's y is half the sum of a length and a share of the overlap at its two ends.
  const float ov = poses::joint_overlap();
  for (const Row& r : {Row{model::Head, {0.19f, 0.225f, 0.21f}}, Row{model::Vest, {0.37f, 0.31f, 0.27f}},
                       Row{model::Chest, {0.41f, 0.175f, 0.265f}},
                       Row{model::UpperArmL, {0.138f, (0.55f * ov + 0.31f + ov) * 0.5f, 0.142f}},
                       Row{model::ForearmR, {0.122f, (ov + 0.285f + 0.3f * ov) * 0.5f, 0.122f}},
                       Row{model::ThighL, {0.198f, (0.55f * ov * 1.25f + 0.46f + ov) * 0.5f, 0.208f}}}) {
    const glm::vec3 rest = model::rest_size(r.kind, 0);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(rest[a], r.size[a], 1e-6f) << int(r.kind) << " " << a;
  }
  const render::Mesh& band = built().mesh(built().gear(model::ThighL)[0]);  // vanguard's thigh band, radius 0.092 in x
  float widest = 0.0f;
  // The stored x is 0.092 / 0.198 = 0.465, and times the rest size of 0.198 it is 0.092 again.
  // Stored undivided, the band would come out at 0.092 * 0.198 = 0.018.
  for (const glm::vec3& p : band.positions) widest = std::max(widest, p.x * model::rest_size(model::ThighL, 0).x);
  EXPECT_NEAR(widest, 0.092f, 1e-5f);
}

TEST(OutfitGearHelpers, NoiseAndTheHelmetSeamRepeatColumnZero) {
  EXPECT_EQ(gear_noise(0), 0.0f);
  // 0xFFFFFFFF is the edge for the upper bound: as a float it rounds up to 2^32, so a plain
  // division by 2^32 would give exactly 1.
  for (std::uint32_t x : {1u, 0x9E3779B1u, 0xFFFFFFFFu}) {
    const float n = gear_noise(x);
    EXPECT_GE(n, 0.0f);
    EXPECT_LT(n, 1.0f);
  }
  GearBuilder g;
  push_helmet_shell(g, 0.04f);
  ASSERT_EQ(g.positions.size(), 375u);
  // The shell is 15 rows of 25 vertices, 375 in all. The last column lies on the first but has u =
  // 1, so the picture can run to its edge there; one shared column could hold only one u.
  for (std::uint32_t i = 0; i <= 14; ++i) {
    EXPECT_NEAR(glm::distance(g.positions[i * 25], g.positions[i * 25 + 24]), 0.0f, 1e-6f) << i;
    EXPECT_EQ(g.uvs[i * 25 + 24].x, 1.0f);
  }
}

TEST(OutfitMaterials, EveryOutfitAndRoleHasItsKeyAndEqualRecipesShareAMaterial) {
  const Built& b = built();
  // Each pair of outfit and role has a key, and an empty value means that there is no material for
  // that role. A lookup therefore finds its key even for a role the outfit does not draw.
  EXPECT_EQ(b.assets.materials.size(), OUTFIT_COUNT * ROLE_COUNT);
  const auto at = [&](OutfitId o, std::uint8_t role) { return b.assets.materials.at({static_cast<std::uint8_t>(o), role}); };
  EXPECT_FALSE(at(OutfitId::Canopy, HelmetShell));
  EXPECT_TRUE(at(OutfitId::Freight, HelmetShell));
  for (std::size_t o = 0; o < OUTFIT_COUNT; ++o)
    for (std::uint8_t role : {GoggleLens, HoodCloth, FaceMask}) EXPECT_FALSE(at(static_cast<OutfitId>(o), role));
  EXPECT_EQ(at(OutfitId::Canopy, BodyShell), at(OutfitId::Canopy, Carrier));
  EXPECT_EQ(at(OutfitId::Freight, HelmetShell), at(OutfitId::Freight, BodyShell));
  // The heirloom body is plain gold metal; vanguard's helmet is its olive plate, as its carrier.
  const render::StandardMaterial& gold = *b.materials.get(*at(OutfitId::Heirloom, BodyShell));
  EXPECT_FALSE(gold.base_color_texture);
  EXPECT_FLOAT_EQ(gold.metallic, 0.9f);
  EXPECT_EQ(at(OutfitId::Vanguard, HelmetShell), at(OutfitId::Vanguard, Carrier));
  // At most one decode per texture name: the colour pictures of the eight names and seven normal maps.
  EXPECT_LE(b.images.size(), 15u);
}

TEST(OutfitMaterials, RecipesCompareByEveryFieldTheTilingOnlyWithAPattern) {
  // The values go by position: pattern, tiling, base colour, roughness, metallic factor, then
  // emissive colour.
  const SurfaceRecipe plain{std::nullopt, 1.0f, {0.2f, 0.3f, 0.4f}, 0.5f, 0.1f};
  const SurfaceRecipe armour{"armor", 1.0f, {1, 1, 1}, 0.38f, 0.04f};
  struct Row {
    SurfaceRecipe a, b;
    bool same;
  };
  SurfaceRecipe plain_tiled = plain, armour_tiled = armour, two_sided = plain, glowing = plain, other = armour;
  plain_tiled.tiling = 3.0f;
  armour_tiled.tiling = 3.0f;
  two_sided.double_sided = true;
  glowing.emissive = {0.1f, 0.0f, 0.0f};
  other.pattern = "snow";
  // Tiling only scales a picture, so without a pattern 1 and 3 give the same material. With a
  // pattern they must stay apart, or the second recipe would be drawn at the first one's scale.
  for (const Row& r : {Row{plain, plain_tiled, true}, Row{armour, armour_tiled, false}, Row{plain, two_sided, false},
                       Row{plain, glowing, false}, Row{armour, other, false}, Row{armour, armour, true}})
    EXPECT_EQ(same_material(r.a, r.b), r.same);
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  // The cache writes into the two stores above and starts with its own lookups empty, so this test
  // sees only the materials it asked for.
  MaterialCache cache{materials, images, {}, {}};
  EXPECT_EQ(make_material(cache, plain), make_material(cache, plain_tiled));
  EXPECT_NE(make_material(cache, plain), make_material(cache, two_sided));
  // Two-sided drawing means culling is off, a setting of the material itself, so the two recipes
  // cannot share one.
  EXPECT_EQ(materials.get(make_material(cache, two_sided))->cull, render::Cull::None);
  EXPECT_EQ(materials.get(make_material(cache, plain))->cull, render::Cull::Back);
}

TEST(OutfitMaterials, TheVisorIgnoresItsTilingAndGlowsWithItsPicture) {
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  MaterialCache cache{materials, images, {}, {}};
  const SurfaceRecipe visor{"visor", 7.0f, {0.05f, 0.07f, 0.08f}, 0.1f, 0.78f, {0.01f, 0.03f, 0.04f}};
  const render::StandardMaterial& m = *materials.get(make_material(cache, visor));
  ASSERT_TRUE(m.base_color_texture && m.emissive_texture);
  EXPECT_EQ(*m.base_color_texture, *m.emissive_texture);
  EXPECT_FALSE(m.normal_map_texture);
  // Columns 0 and 1 scale and column 2 shifts. For u = 0.5 this gives 0.5 * 2.9919932 - 0.9959966
  // = 0.5, so the middle of the visor's width keeps the middle of the picture. The negative v
  // scale flips the picture upright to upside down along v.
  EXPECT_FLOAT_EQ(m.uv_transform[0][0], 2.9919932f);
  EXPECT_FLOAT_EQ(m.uv_transform[1][1], -4.2453957f);
  EXPECT_FLOAT_EQ(m.uv_transform[2][0], -0.9959966f);
  EXPECT_FLOAT_EQ(m.uv_transform[2][1], 2.5551302f);
  const SurfaceRecipe cloth{"undersuit", 2.0f, {0.9f, 0.9f, 0.92f}, 0.88f, 0.02f};
  // m is not read after this call, so the test does not rely on a reference staying valid while
  // the store grows.
  const render::StandardMaterial& c = *materials.get(make_material(cache, cloth));
  EXPECT_FLOAT_EQ(c.uv_transform[0][0], 2.0f);
  EXPECT_FLOAT_EQ(c.uv_transform[1][1], 2.0f);
  EXPECT_FALSE(c.emissive_texture);
  EXPECT_TRUE(c.normal_map_texture);
}

TEST(OutfitTextures, EachNamedPairDecodesAtItsSizeWithItsMipChain) {
  struct Row {
    std::string_view name;
    glm::uvec2 size;
    bool normal_map;
  };
  for (const Row& r : {Row{"armor", {962, 962}, true}, Row{"undersuit", {1024, 1024}, true}, Row{"jungle", {1024, 1024}, true},
                       Row{"snow", {512, 513}, true}, Row{"woodland", {512, 512}, true}, Row{"webbing", {1024, 1024}, true},
                       Row{"multicam", {1024, 1024}, true}, Row{"visor", {1024, 1024}, false}}) {
    const std::optional<OutfitTextureFiles> files = outfit_texture_files(r.name);
    ASSERT_TRUE(files) << r.name;
    // true asks for sRGB, as the picture holds colours. Normal maps are decoded with false,
    // because their channels are directions and an sRGB read would bend them.
    const render::Image colour = decode_texture(r.name, files->colour, true);
    EXPECT_EQ(colour.size, r.size) << r.name;
    EXPECT_EQ(colour.format, render::TextureFormat::Rgba8Srgb) << r.name;
    EXPECT_GT(colour.mip_levels, 1u) << r.name;
    // Tilings above 1 need repeating addresses; clamped, the picture's edge would smear over the
    // rest of the surface.
    EXPECT_EQ(colour.sampler.address_u, render::AddressMode::Repeat) << r.name;
    ASSERT_EQ(files->normal_map.has_value(), r.normal_map) << r.name;
    if (r.normal_map) EXPECT_EQ(decode_texture(r.name, *files->normal_map, false).format, render::TextureFormat::Rgba8Unorm);
  }
  // An unknown name gives an empty result here; it is make_material that ends the program over it.
  EXPECT_FALSE(outfit_texture_files("camo"));
  EXPECT_FALSE(outfit_texture_files("Armor"));  // by exact name
}

TEST(OutfitTexturesDeath, AMissingOrBrokenTextureEndsTheProgram) {
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  MaterialCache cache{materials, images, {}, {}};
  EXPECT_DEATH(make_material(cache, SurfaceRecipe{"camo", 1.0f, {1, 1, 1}, 0.5f, 0.0f}), "no outfit texture camo");
  const std::uint8_t junk[] = {1, 2, 3};
  // The match stops at the colon, so the reason that the decoder gives after it may change.
  EXPECT_DEATH(decode_texture("snow", junk, true), "outfit texture snow must decode: ");
}

// Figure parts and gear of actors 0, 1 and crowd slot 0 (actor 2), dressed by the frame's system.
struct DressStage {
  ecs::App app;
  std::array<ecs::Entity, 3> helmets{}, torsos{}, canopy_hats{}, vanguard_visors{};
  DressStage() {
    // The app gets a copy, so built() stays whole. The copied handles equal the shared ones, which
    // lets want() answer from built(); this app holds no stores to look them up in.
    const Built& b = built();
    OutfitAssets assets = b.assets;
    app.insert_resource(std::move(assets));
    app.add_systems(ecs::Update, dress);
    // Parts start with an empty material, so a match with want() has to come from dress.
    const render::Handle<render::StandardMaterial> kit{};
    for (std::uint64_t actor = 0; actor < 3; ++actor) {
      helmets[actor] = app.world().spawn(ActorPart{actor, model::Helmet, 0}, Role{HelmetShell}, engine::mesh3d({}, kit),
                                         engine::Visibility::Inherited);
      torsos[actor] = app.world().spawn(ActorPart{actor, model::Chest, 0}, Role{BodyShell}, engine::mesh3d({}, kit),
                                        engine::Visibility::Inherited);
      // Gear starts hidden and parts start shown, so either outfit needs a change to come out
      // right: vanguard shows its visor, canopy shows its hat and hides the helmet.
      canopy_hats[actor] = app.world().spawn(OutfitGear{actor, OutfitId::Canopy}, engine::Visibility::Hidden);
      vanguard_visors[actor] = app.world().spawn(OutfitGear{actor, OutfitId::Vanguard}, engine::Visibility::Hidden);
    }
  }
  engine::Visibility vis(ecs::Entity e) { return *app.world().get<engine::Visibility>(e); }
  render::Handle<render::StandardMaterial> material(ecs::Entity e) { return app.world().get<engine::Mesh3d>(e)->item.material; }
  // Ask only for a role that the outfit has a material for, since the optional is dereferenced.
  render::Handle<render::StandardMaterial> want(OutfitId o, std::uint8_t role) {
    return *built().assets.materials.at({static_cast<std::uint8_t>(o), role});
  }
};

TEST(OutfitDress, ThePresentedPairDressesTheDuelFightersAndTheirGear) {
  using V = engine::Visibility;
  DressStage s;
  s.app.update();  // no presented outfits: everyone is vanguard
  for (std::size_t a = 0; a < 3; ++a) {
    EXPECT_EQ(s.vis(s.helmets[a]), V::Inherited);
    EXPECT_EQ(s.material(s.torsos[a]), s.want(OutfitId::Vanguard, BodyShell));
    EXPECT_EQ(s.vis(s.vanguard_visors[a]), V::Inherited);
    EXPECT_EQ(s.vis(s.canopy_hats[a]), V::Hidden);
  }
  s.app.insert_resource(skins::PresentedOutfits{false, {OutfitId::Canopy, OutfitId::Vanguard}});
  s.app.update();
  EXPECT_EQ(s.vis(s.helmets[0]), V::Hidden);  // canopy draws no helmet shell: it wears the hat
  EXPECT_EQ(s.vis(s.canopy_hats[0]), V::Inherited);
  EXPECT_EQ(s.vis(s.vanguard_visors[0]), V::Hidden);
  EXPECT_EQ(s.material(s.torsos[0]), s.want(OutfitId::Canopy, BodyShell));
  EXPECT_EQ(s.vis(s.helmets[1]), V::Inherited);
  EXPECT_EQ(s.vis(s.vanguard_visors[1]), V::Inherited);
  // An unchanged pair leaves everything alone, even what another system changed.
  s.app.world().insert(s.helmets[1], V::Hidden);
  // If dress went over everyone again, helmet 1 would be back at Inherited after this update.
  s.app.update();
  EXPECT_EQ(s.vis(s.helmets[1]), V::Hidden);
}

TEST(OutfitDress, ACrowdMemberFollowsItsOutfitEntryAndVanguardPastTheList) {
  using V = engine::Visibility;
  DressStage s;
  s.app.insert_resource(skins::PresentedOutfits{false, {OutfitId::Vanguard, OutfitId::Vanguard}});
  // Actor 2 reads outfit entry 2 - 2 = 0, which an empty crowd does not have.
  s.app.insert_resource(Crowd{});
  s.app.update();
  EXPECT_EQ(s.vis(s.vanguard_visors[2]), V::Inherited);  // no entry: vanguard
  s.app.world().resource_mut<Crowd>()->outfits = {static_cast<std::uint8_t>(OutfitId::Canopy)};
  s.app.update();
  EXPECT_EQ(s.vis(s.canopy_hats[2]), V::Inherited);
  EXPECT_EQ(s.vis(s.vanguard_visors[2]), V::Hidden);
  EXPECT_EQ(s.vis(s.helmets[2]), V::Hidden);
  EXPECT_EQ(s.vis(s.canopy_hats[0]), V::Hidden);  // the duel fighters keep the pair
  // The crowd rewritten with the same outfits (as every frame of a match) dresses nothing again.
  s.app.world().insert(s.canopy_hats[2], V::Hidden);
  // Writing the fighters touches the crowd resource but not its outfits. dress has to tell the two
  // apart, or it would redo the figures in every frame of a match.
  s.app.world().resource_mut<Crowd>()->fighters.resize(1);
  s.app.update();
  EXPECT_EQ(s.vis(s.canopy_hats[2]), V::Hidden);
  // The list now differs by a second entry, though actor 2 still wears canopy. That is enough to
  // dress again and undo the hiding by hand.
  s.app.world().resource_mut<Crowd>()->outfits = {static_cast<std::uint8_t>(OutfitId::Canopy), 0};
  s.app.update();
  EXPECT_EQ(s.vis(s.canopy_hats[2]), V::Inherited);
  // A part that gets its role later is dressed in that frame.
  const ecs::Entity late = s.app.world().spawn(ActorPart{2, model::Helmet, 0}, Role{HelmetShell}, engine::mesh3d({}, {}),
                                               engine::Visibility::Inherited);
  // No outfit changed here; the new role alone gets the helmet dressed, and canopy hides it.
  s.app.update();
  EXPECT_EQ(s.vis(late), V::Hidden);
}

TEST(OutfitDress, EveryFigureCarriesEveryOutfitsGearHiddenUntilDressed) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { build_soldier_kit(c, *a); });
  app.insert_resource(skins::PresentedOutfits{false, {OutfitId::Glacier, OutfitId::Freight}});
  app.update();
  std::array<std::size_t, 2> pieces{}, hidden{};
  // Opt still matches gear that has no Role and passes null for it; a plain Role term would skip
  // the very pieces to be counted.
  app.world().query<const OutfitGear, const engine::Visibility, ecs::Opt<const Role>>().each(
      [&](const OutfitGear& g, const engine::Visibility& v, const Role* role) {
        EXPECT_EQ(role, nullptr);
        ++pieces[g.actor];
        hidden[g.actor] += v == engine::Visibility::Hidden;
      });
  EXPECT_EQ(pieces, (std::array<std::size_t, 2>{34, 34}));
  EXPECT_EQ(hidden, (std::array<std::size_t, 2>{34, 34}));
  // dress joins only now, after the first update, so the counts above show the state as spawned.
  app.add_systems(ecs::Update, dress);
  app.update();
  std::array<std::size_t, 2> shown{};
  app.world().query<const OutfitGear, const engine::Visibility>().each([&](const OutfitGear& g, const engine::Visibility& v) {
    if (v != engine::Visibility::Hidden) {
      ++shown[g.actor];
      EXPECT_EQ(g.outfit, OutfitId::Glacier);
    }
  });
  // Actor 0 shows glacier's 9 pieces out of its 34. Freight has no gear, so actor 1 shows none.
  EXPECT_EQ(shown, (std::array<std::size_t, 2>{5 + 1 + 1 + 2, 0}));  // head, vest, chest, both upper arms
}

TEST(OutfitDress, TheOutfitOfAnActor) {
  const skins::PresentedOutfits pair{true, {OutfitId::Wraith, OutfitId::Arctic}};
  Crowd crowd;
  // Entry 0 belongs to actor 2, so actor 3 is past the list and falls back to vanguard. A null
  // pair or a null crowd does the same for the actors it would serve.
  crowd.outfits = {3};
  struct Row {
    std::uint64_t actor;
    const skins::PresentedOutfits* presented;
    const Crowd* crowd;
    OutfitId outfit;
  };
  for (const Row& r : {Row{0, &pair, &crowd, OutfitId::Wraith}, Row{1, &pair, nullptr, OutfitId::Arctic},
                       Row{1, nullptr, &crowd, OutfitId::Vanguard}, Row{2, &pair, &crowd, OutfitId::Nightfall},
                       Row{3, &pair, &crowd, OutfitId::Vanguard},
                       Row{2, &pair, nullptr, OutfitId::Vanguard}})
    EXPECT_EQ(actor_outfit(r.actor, r.presented, r.crowd), r.outfit) << r.actor;
}

TEST(OutfitDressDeath, ACrowdOutfitPastTheCatalogueEndsTheProgram) {
  Crowd crowd;
  // Actor 3 reads entry 1. The outfits are numbered 0 to 7, so 8 is the first value refused: a
  // number out of range is fatal, while an entry past the list is just vanguard.
  crowd.outfits = {3, 8};
  EXPECT_DEATH(actor_outfit(3, nullptr, &crowd), "crowd outfit");
}

TEST(OutfitDress, TheFirstPersonArmsFollowTheLocalFightersOutfit) {
  ecs::App app;
  OutfitAssets assets = built().assets;
  app.insert_resource(std::move(assets));
  app.insert_resource(view::ViewState{});
  app.add_systems(ecs::Update, dress_view_arms);
  std::array<ecs::Entity, 4> wear{};
  for (std::uint8_t k = 0; k < 4; ++k) wear[k] = app.world().spawn(rifle::ArmWear{k}, engine::mesh3d({}, {}));
  const auto material = [&](std::uint8_t k) { return app.world().get<engine::Mesh3d>(wear[k])->item.material; };
  const auto want = [](OutfitId o, std::uint8_t role) { return *built().assets.materials.at({static_cast<std::uint8_t>(o), role}); };
  app.update();  // no presented outfits: vanguard
  EXPECT_EQ(material(0), want(OutfitId::Vanguard, Glove));
  EXPECT_EQ(material(1), want(OutfitId::Vanguard, WristCuff));
  EXPECT_EQ(material(2), want(OutfitId::Vanguard, BodyShell));
  EXPECT_EQ(material(3), want(OutfitId::Vanguard, HipJoint));
  app.insert_resource(skins::PresentedOutfits{true, {OutfitId::Vanguard, OutfitId::Freight}});
  // The seat picks whose outfit the arms show: 1 reads the pair's second entry, freight. Seat 2,
  // tried next, is outside the pair, and with no crowd it falls back to vanguard.
  app.world().resource_mut<view::ViewState>()->seat = 1;
  app.update();
  EXPECT_EQ(material(2), want(OutfitId::Freight, BodyShell));
  app.world().resource_mut<view::ViewState>()->seat = 2;
  app.update();
  EXPECT_EQ(material(2), want(OutfitId::Vanguard, BodyShell));
}

// Every arm-wear piece of the procedural view model, once dressed, draws in the outfit's recipe for its kind:
// its colour, roughness, metallic factor and pattern, not the kit's own fabric and leather.
TEST(OutfitDress, TheViewModelsArmWearTakesTheRecipesColoursAndFactors) {
  for (const OutfitId outfit : {OutfitId::Glacier, OutfitId::Heirloom}) {
    ecs::App app;
    app.insert_resource(engine::Assets{});
    const ecs::Entity gun = app.world().spawn(math::Transform{}, ecs::GlobalTransform{});
    app.add_systems(ecs::Startup, [gun](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) {
      rifle::spawn_view_model(commands, *assets, gun);
    });
    // The outfits are built into the same stores that the view model uses, so one lookup finds the
    // dressed materials.
    engine::Assets& stores = *app.world().resource_mut<engine::Assets>();
    app.insert_resource(build_outfit_meshes(stores.meshes, stores.materials, stores.images));
    app.insert_resource(skins::PresentedOutfits{false, {outfit, outfit}});
    app.insert_resource(view::ViewState{});
    app.add_systems(ecs::Update, dress_view_arms);
    app.update();
    app.update();  // the pieces spawned by the start-up commands are dressed in the frame after
    std::array<int, 3> seen{};
    constexpr std::array<std::uint8_t, 3> ROLE_OF_KIND = {Glove, WristCuff, BodyShell};
    const engine::Assets& drawn = app.world().resource<engine::Assets>();
    auto each_piece = app.world().query<const rifle::ArmWear, const engine::Mesh3d>();
    each_piece.each([&](const rifle::ArmWear& wear, const engine::Mesh3d& mesh) {
      // The ASSERT leaves only this call of the lambda, which is enough to keep the index below in
      // range. Kind 3 would fail here: the table covers just the first three.
      ASSERT_LT(wear.kind, ROLE_OF_KIND.size());
      ++seen[wear.kind];
      const SurfaceRecipe recipe = *surface_recipe(outfit, ROLE_OF_KIND[wear.kind]);
      const render::StandardMaterial* m = drawn.materials.get(mesh.item.material);
      ASSERT_NE(m, nullptr);
      // The recipe holds its colour as sRGB components, so it goes through render::srgb before the
      // exact comparison.
      EXPECT_EQ(m->base_color, render::srgb(recipe.base_colour.x, recipe.base_colour.y, recipe.base_colour.z)) << int(wear.kind);
      EXPECT_EQ(m->perceptual_roughness, recipe.roughness) << int(wear.kind);
      EXPECT_EQ(m->metallic, recipe.metallic) << int(wear.kind);
      EXPECT_EQ(m->base_color_texture.has_value(), recipe.pattern.has_value()) << int(wear.kind);
    });
    // The checks above run once per piece, so without this a query that matched nothing would
    // pass.
    for (int k = 0; k < 3; ++k) EXPECT_GT(seen[k], 0) << k;
  }
}

}  // namespace
}  // namespace actors::outfit
