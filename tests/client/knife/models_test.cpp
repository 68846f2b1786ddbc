#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/knife/knife.h"

namespace knife {
namespace {

// Every model: one node named after its kind with one mesh of positions, normals, one texture-coordinate
// set and indices, one double-sided material with base-colour, metallic-roughness (also occlusion) and
// normal pictures read clamped, the geometry in the knife frame and at most a thousand triangles.
TEST(KnifeModels, EveryKindKeepsTheModelContract) {
  const std::string_view paths[] = {"knives/dirk.glb", "knives/karambit.glb", "knives/bayonet.glb",
                                    "knives/stiletto.glb", "knives/bowie.glb", "knives/talon.glb"};
  const std::string_view names[] = {"dirk", "karambit", "bayonet", "stiletto", "bowie", "talon"};
  std::vector<std::size_t> triangle_counts;
  for (std::uint8_t k = 0; k < KIND_COUNT; ++k) {
    const KnifeKind kind = static_cast<KnifeKind>(k);
    const EmbeddedModel model = embedded_model(kind);
    EXPECT_EQ(model.path, paths[k]);
    EXPECT_EQ(kind_name(kind), names[k]);
    const gltf::Parsed parsed = gltf::parse(model.bytes, 0);
    ASSERT_TRUE(parsed.scene) << model.path << ": " << parsed.error;
    const gltf::Scene& scene = *parsed.scene;
    EXPECT_TRUE(scene.warnings.empty()) << model.path << ": " << scene.warnings.front();
    ASSERT_EQ(scene.roots.size(), 1u) << model.path;
    ASSERT_EQ(scene.nodes.size(), 1u) << model.path;
    EXPECT_EQ(scene.nodes[0].name, names[k]);
    ASSERT_EQ(scene.primitives.size(), 1u) << model.path;
    ASSERT_EQ(scene.materials.size(), 1u) << model.path;

    const gltf::Material& m = scene.materials[0];
    EXPECT_TRUE(m.material.double_sided) << model.path;
    for (const gltf::TextureSlot slot : {gltf::TextureSlot::BaseColor, gltf::TextureSlot::MetallicRoughness,
                                         gltf::TextureSlot::Normal, gltf::TextureSlot::Occlusion}) {
      const auto& image = m.textures[static_cast<std::size_t>(slot)];
      ASSERT_TRUE(image) << model.path << " slot " << static_cast<int>(slot);
      const render::Image& picture = scene.images.at(*image);
      EXPECT_EQ(picture.sampler.address_u, render::AddressMode::ClampToEdge) << model.path;
      EXPECT_EQ(picture.sampler.address_v, render::AddressMode::ClampToEdge) << model.path;
    }
    EXPECT_EQ(m.textures[static_cast<std::size_t>(gltf::TextureSlot::Occlusion)],
              m.textures[static_cast<std::size_t>(gltf::TextureSlot::MetallicRoughness)]);
    EXPECT_FALSE(m.textures[static_cast<std::size_t>(gltf::TextureSlot::Emissive)]);

    const render::Mesh& mesh = scene.primitives[0].mesh;
    ASSERT_FALSE(mesh.positions.empty());
    EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
    EXPECT_EQ(mesh.uv0.size(), mesh.positions.size());
    ASSERT_FALSE(mesh.indices.empty());
    const std::size_t triangles = mesh.indices.size() / 3;
    EXPECT_LE(triangles, 1000u) << model.path;
    triangle_counts.push_back(triangles);

    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The tip about 0.145 ahead of the guard, the grip's end about 0.085 behind, flat across y.
    EXPECT_NEAR(lo.z, -0.145f, 0.03f) << model.path;
    EXPECT_NEAR(hi.z, 0.085f, 0.01f) << model.path;
    EXPECT_LE(std::max(-lo.x, hi.x), 0.04f) << model.path;
    EXPECT_LE(std::max(-lo.y, hi.y), 0.0085f) << model.path;
    for (const glm::vec3& n : mesh.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f) << model.path;
    for (const glm::vec2& uv : mesh.uv0) {
      EXPECT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f) << model.path;
    }
  }
  // Six distinct knives, not one model six times.
  for (std::size_t a = 0; a < KIND_COUNT; ++a)
    for (std::size_t b = a + 1; b < KIND_COUNT; ++b)
      EXPECT_NE(embedded_model(static_cast<KnifeKind>(a)).bytes.size(), embedded_model(static_cast<KnifeKind>(b)).bytes.size())
          << names[a] << " " << names[b];
}

// The blade points along -z: most of the blade's material lies ahead of the guard.
TEST(KnifeModels, BladesLieAheadOfTheGuardAlongMinusZ) {
  for (std::uint8_t k = 0; k < KIND_COUNT; ++k) {
    const gltf::Parsed parsed = gltf::parse(embedded_model(static_cast<KnifeKind>(k)).bytes, 0);
    ASSERT_TRUE(parsed.scene);
    const render::Mesh& mesh = parsed.scene->primitives[0].mesh;
    std::size_t ahead = 0;
    for (const glm::vec3& p : mesh.positions) ahead += p.z < -0.005f ? 1 : 0;
    EXPECT_GT(ahead, mesh.positions.size() / 3) << static_cast<int>(k);
  }
}

TEST(KnifeKinds, KindsFollowOwnerAndSerial) {
  struct Row {
    std::uint64_t owner, serial;
    KnifeKind kind;
  };
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  const Row rows[] = {
      {0, 1, KnifeKind::Dirk},        // the first throw of seat 0
      {0, 0, KnifeKind::Dirk},        // serial 0 counts as 1
      {0, 2, KnifeKind::Karambit},    // each throw the next kind
      {0, 7, KnifeKind::Dirk},        // after six throws the kinds repeat
      {1, 1, KnifeKind::Stiletto},    // seat 1 starts three kinds on
      {1, 4, KnifeKind::Dirk},
      {4, 1, KnifeKind::Dirk},        // a crowd owner: 3 x 4 = 12
      {MAX, 1, static_cast<KnifeKind>(MAX % 6)},           // 3 owner saturates
      {MAX, 3, static_cast<KnifeKind>((MAX + 2) % 6)},     // and the sum wraps
  };
  for (const Row& r : rows) EXPECT_EQ(kind_for(r.owner, r.serial), r.kind) << r.owner << " " << r.serial;
}

TEST(KnifeKinds, RequestedScenesAreKeptAndMissingFilesLeaveTheSlotEmpty) {
  KnifeAssets assets;
  gltf::EmbeddedFiles none;
  request_scene(assets, none, KnifeKind::Bowie);
  EXPECT_FALSE(assets.scenes[4]);
  gltf::EmbeddedFiles files;
  embed_assets(files);
  EXPECT_EQ(files.files.size(), KIND_COUNT);
  request_scene(assets, files, KnifeKind::Bowie);
  EXPECT_EQ(assets.scenes[4], "embedded://knives/bowie.glb#Scene0");
  assets.scenes[4] = "kept";
  request_scene(assets, files, KnifeKind::Bowie);
  EXPECT_EQ(assets.scenes[4], "kept");
}

TEST(KnifeLook, LookRotationTurnsMinusZOntoForward) {
  struct Row {
    glm::vec3 forward, up, want_forward, want_up;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Row rows[] = {
      {{0, 0, -1}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},      // no forward: -z
      {{nan, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, -2}, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},     // no up: +y
      {{0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},       // straight up with +z as up
  };
  for (const Row& r : rows) {
    const glm::quat q = look_rotation(r.forward, r.up);
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, -1), r.want_forward), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 1, 0), r.want_up), 0.0f, 1e-5f);
  }
  // Up along forward: still a unit rotation with -z on forward.
  const glm::quat q = look_rotation({0, 1, 0}, {0, 1, 0});
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace knife

namespace {

// The held knife's meshes take a half-metal copy of their material, one copy per loaded material; a
// knife in the world keeps its polished one.
TEST(KnifeLook, TheHeldKnifeShowsItsSteelAndTheWorldKnifeKeepsItsMaterial) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  render::StandardMaterial polished;
  polished.metallic = 1.0f;
  polished.perceptual_roughness = 0.2f;
  engine::Assets& assets = *app.world().resource_mut<engine::Assets>();
  const render::Handle<render::StandardMaterial> loaded = assets.materials.add(polished);
  const render::Handle<render::Mesh> mesh = assets.meshes.add(render::Mesh{});
  const ecs::Entity held_blade = app.world().spawn(engine::mesh3d(mesh, loaded), knife::KnifeScenePart{true});
  const ecs::Entity held_grip = app.world().spawn(engine::mesh3d(mesh, loaded), knife::KnifeScenePart{true});
  const ecs::Entity stuck = app.world().spawn(engine::mesh3d(mesh, loaded), knife::KnifeScenePart{false});
  app.add_systems(ecs::Update, knife::light_held_knife);
  app.update();
  app.update();
  const auto material_of = [&](ecs::Entity e) { return app.world().get<engine::Mesh3d>(e)->item.material; };
  EXPECT_EQ(material_of(stuck), loaded);
  EXPECT_NE(material_of(held_blade), loaded);
  EXPECT_EQ(material_of(held_grip), material_of(held_blade));
  const render::StandardMaterial* shown = app.world().resource<engine::Assets>().materials.get(material_of(held_blade));
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->metallic, knife::HELD_STEEL_METALLIC);
  EXPECT_FLOAT_EQ(shown->perceptual_roughness, 0.2f);
  EXPECT_TRUE(app.world().has<knife::HeldKnifeLook>(held_blade));
}

}  // namespace
