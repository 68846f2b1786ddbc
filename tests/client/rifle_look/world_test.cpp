/*
 * Checks the rifle models in two ways. The RifleWorld tests load them through the glTF plugin into
 * a headless world and run the look functions on the entities, while the RifleFiles tests parse
 * the embedded bytes and measure raw vertex positions. The second way leans on the first:
 * measuring without node transforms is right only while the nodes have identity transforms, which
 * the first test checks. A loaded scene must have spawned before it is prepared or finished.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "client/rifle_look/finishes.h"
#include "client/rifle_look/model.h"
#include "client/view/records.h"

namespace {

// Indexed by model number, so the order has to follow embedded_path and embedded_model: 0 is
// Lunar50 and 6 is Arctic50. Node and material names start with these strings.
constexpr std::string_view PREFIXES[rifle_models::MODEL_COUNT] = {"Lunar50",  "Heirloom", "Shadow50", "PolymerX",
                                                                  "Wraith50", "JungleK",  "Arctic50"};

// Every entity under `root`, root first.
std::vector<ecs::Entity> tree(const ecs::World& world, ecs::Entity root) {
  // The list is its own work queue: children go on the end and are reached later, level by level.
  // The loop goes by index because insert can move the storage and leave an iterator dangling. An
  // entity without Children adds nothing.
  std::vector<ecs::Entity> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    if (const ecs::Children* c = world.get<ecs::Children>(out[i])) out.insert(out.end(), c->list.begin(), c->list.end());
  return out;
}

// The seven models (and one more lunar-50 for a second finish) loaded into one headless world.
struct RifleWorld : ::testing::Test {
  ecs::App app;
  std::vector<ecs::Entity> roots;

  void SetUp() override {
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    rifle_look::embed_assets(*app.world().resource_mut<gltf::EmbeddedFiles>());
    // The remainder wraps the extra round back to the start: rifle 7 gives 7 % 7 = 0, a second
    // lunar-50 at roots[7].
    for (std::uint8_t rifle = 0; rifle < rifle_models::MODEL_COUNT + 1; ++rifle) {
      const std::string path = rifle_models::embedded_path(rifle % rifle_models::MODEL_COUNT);
      roots.push_back(app.world().spawn(math::Transform{}, ecs::GlobalTransform{}, gltf::SceneRoot{path + "#Scene0", {}}));
    }
    // Loading takes an unknown number of updates, so the loop polls with a deadline. A scene that
    // does not spawn then ends in a failed assertion instead of a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto all_spawned = [&] {
      for (ecs::Entity r : roots)
        if (!app.world().get<gltf::SceneSpawned>(r)) return false;
      return true;
    };
    while (!all_spawned() && std::chrono::steady_clock::now() < until) {
      app.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A scene that has not spawned fails here, one that spawned with `loaded` false fails just
    // below. A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(all_spawned());
    for (ecs::Entity r : roots) ASSERT_TRUE(app.world().get<gltf::SceneSpawned>(r)->loaded);
  }
  ecs::World& world() { return app.world(); }
  engine::Assets& stores() { return *world().resource_mut<engine::Assets>(); }
};

TEST_F(RifleWorld, EveryModelHasOneNamedRootIdentityNodesTagsALensAndAFullAtlas) {
  for (std::size_t i = 0; i < rifle_models::MODEL_COUNT; ++i) {
    SCOPED_TRACE(PREFIXES[i]);
    const ecs::Children* top = world().get<ecs::Children>(roots[i]);
    ASSERT_TRUE(top);
    ASSERT_EQ(top->list.size(), 1u);
    const ecs::Name* root_name = world().get<ecs::Name>(top->list[0]);
    ASSERT_TRUE(root_name);
    EXPECT_EQ(root_name->name, PREFIXES[i]);
    std::size_t atlases = 0;
    for (ecs::Entity e : tree(world(), top->list[0])) {
      if (const ecs::Name* n = world().get<ecs::Name>(e)) {
        EXPECT_TRUE(n->name.starts_with(PREFIXES[i])) << n->name;
        // Identity transforms mean the vertices are already in model space, which lets node_bounds
        // compare raw positions with fixed points.
        EXPECT_EQ(*world().get<math::Transform>(e), math::Transform{}) << n->name;
      }
      const gltf::MaterialName* material = world().get<gltf::MaterialName>(e);
      if (!material || material->name != std::string(PREFIXES[i]) + "_Atlas") continue;
      ++atlases;
      const render::StandardMaterial* m = stores().materials.get(world().get<engine::Mesh3d>(e)->item.material);
      ASSERT_TRUE(m);
      EXPECT_TRUE(m->base_color_texture && m->normal_map_texture && m->metallic_roughness_texture && m->occlusion_texture &&
                  m->emissive_texture);
      EXPECT_NEAR(m->emissive.r, 6.0f, 1e-5f);  // white emission at strength 6
    }
    EXPECT_GE(atlases, 1u);

    // The last argument asks for the lit ocular, so the lens mesh is expected to equal lit_mesh
    // below. The tree is walked again to check what this call leaves behind.
    const rifle_look::Prepared prepared = rifle_look::prepare_model(world(), roots[i], true);
    EXPECT_EQ(prepared.bolts, 3u);
    EXPECT_EQ(prepared.magazines, 2u);
    EXPECT_EQ(prepared.lenses, 1u);
    std::size_t lenses = 0;
    for (ecs::Entity e : tree(world(), roots[i])) {
      if (const engine::Mesh3d* mesh = world().get<engine::Mesh3d>(e)) {
        EXPECT_EQ(mesh->item.layers, view::WEAPON_LAYER);
        EXPECT_FALSE(mesh->item.casts_shadows || mesh->item.receives_shadows || mesh->item.frustum_culled);
      }
      // The moving parts hang straight from the model's root, each moving by its own transform.
      if (world().get<rifle_look::ModelBolt>(e) || world().get<rifle_look::ModelMagazine>(e)) {
        EXPECT_EQ(world().get<ecs::Parent>(e)->entity, top->list[0]);
      }
      if (const rifle_look::OcularLens* lens = world().get<rifle_look::OcularLens>(e)) {
        ++lenses;
        EXPECT_EQ(world().get<engine::Mesh3d>(e)->item.mesh, lens->lit_mesh);
      }
    }
    EXPECT_EQ(lenses, 1u);
  }
  // The plain look comes back on every lens, and goes again.
  rifle_look::show_ocular(world(), false);
  // show_ocular takes no root, hence one call after the loop. An empty query would pass here
  // without a check, but the loop has already found one lens in each prepared model.
  world().query<const rifle_look::OcularLens, const engine::Mesh3d>().each(
      [](const rifle_look::OcularLens& lens, const engine::Mesh3d& mesh) {
        EXPECT_EQ(mesh.item.mesh, lens.plain_mesh);
        EXPECT_EQ(mesh.item.material, lens.plain_material);
      });
}

TEST_F(RifleWorld, ShowroomFinishesOnOneModelShareTheGlowMaskAndLeaveTheLoadedMaterials) {
  const auto atlas_of = [&](ecs::Entity root) {
    for (ecs::Entity e : tree(world(), root))
      if (const gltf::MaterialName* n = world().get<gltf::MaterialName>(e); n && n->name == "Lunar50_Atlas") return e;
    return ecs::Entity{};
  };
  const ecs::Entity first = atlas_of(roots[0]), second = atlas_of(roots[rifle_models::MODEL_COUNT]);
  const render::Handle<render::StandardMaterial> loaded = world().get<engine::Mesh3d>(first)->item.material;
  // Copied by value: a pointer into the store would show a change made in place, and the
  // comparison at the end could not notice it.
  const render::StandardMaterial before = *stores().materials.get(loaded);

  EXPECT_GT(rifle_look::apply_finish(world(), *rifle_models::finish_of(RifleId::ShowroomBlue), roots[0]), 0u);
  EXPECT_GT(rifle_look::apply_finish(world(), *rifle_models::finish_of(RifleId::ShowroomEmber), roots[rifle_models::MODEL_COUNT]), 0u);
  const render::StandardMaterial* blue = stores().materials.get(world().get<engine::Mesh3d>(first)->item.material);
  const render::StandardMaterial* ember = stores().materials.get(world().get<engine::Mesh3d>(second)->item.material);
  ASSERT_TRUE(blue && ember);
  EXPECT_NE(world().get<engine::Mesh3d>(first)->item.material, loaded);
  ASSERT_TRUE(blue->emissive_texture && ember->emissive_texture);
  // Handles are compared, not pixels: both finishes point to the same picture, which is not the
  // loaded one, and GlowMasks holds a single entry after two finishes.
  EXPECT_EQ(*blue->emissive_texture, *ember->emissive_texture);
  EXPECT_NE(*blue->emissive_texture, *before.emissive_texture);
  EXPECT_EQ(world().resource<rifle_look::GlowMasks>().masks.size(), 1u);
  // The finish scales the loaded glow instead of replacing it: red 6.0 x 0.078 = 0.468.
  EXPECT_NEAR(blue->emissive.r, before.emissive.r * 0.078f, 1e-5f);
  const render::StandardMaterial* still = stores().materials.get(loaded);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->base_color, before.base_color);
  EXPECT_EQ(still->emissive_texture, before.emissive_texture);
}

// The bounds of the positions of every primitive of the node whose name ends in `suffix`.
struct Bounds {
  // Starts inside out so that the first vertex replaces both corners. With no vertex at all the
  // midpoint is (1e30 - 1e30) / 2 = 0, so a check against 0 passes on an empty box; the checks
  // beside it against other values are what catch a missing part.
  glm::vec3 lo{1e30f}, hi{-1e30f};
};
// Several nodes with the same ending merge into one box. Positions are taken as stored, with no
// node transform applied.
Bounds node_bounds(const gltf::Scene& scene, std::string_view suffix) {
  Bounds b;
  for (const gltf::Node& n : scene.nodes) {
    if (!n.name.ends_with(suffix)) continue;
    for (std::uint32_t p : n.primitives)
      for (const glm::vec3& v : scene.primitives[p].mesh.positions) b.lo = glm::min(b.lo, v), b.hi = glm::max(b.hi, v);
  }
  return b;
}

TEST(RifleFiles, TheContractPointsLieWhereTheViewModelExpectsThem) {
  for (std::uint8_t rifle = 0; rifle < rifle_models::MODEL_COUNT; ++rifle) {
    SCOPED_TRACE(rifle_models::text_id(static_cast<RifleId>(rifle)));
    const gltf::Parsed parsed = gltf::parse(rifle_look::embedded_model(rifle).bytes);
    ASSERT_TRUE(parsed.scene) << parsed.error;
    const gltf::Scene& scene = *parsed.scene;
    EXPECT_TRUE(scene.warnings.empty());
    std::size_t triangles = 0;
    for (const gltf::Primitive& p : scene.primitives) triangles += p.mesh.indices.size() / 3;
    EXPECT_LE(triangles, 8000u);
    EXPECT_GT(triangles, 500u);
    // Every triangle is wound to face the way its normals do, and carries tangents and picture coordinates.
    std::size_t inverted = 0;
    for (const gltf::Primitive& p : scene.primitives) {
      const render::Mesh& m = p.mesh;
      EXPECT_EQ(m.tangents.size(), m.positions.size());
      EXPECT_EQ(m.uv0.size(), m.positions.size());
      // The bound t + 2 keeps a leftover of one or two indices from being read as a triangle: with
      // 7 indices only t = 0 and t = 3 run.
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). A negative dot product with
        // the summed normals means the winding faces the other way. A triangle without area gives
        // 0 and is not counted.
        const glm::vec3 facing = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        if (glm::dot(facing, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f) ++inverted;
      }
    }
    EXPECT_EQ(inverted, 0u);
    // The rear lens: a flat disc centred on the eyepiece.
    const Bounds lens = node_bounds(scene, "_ScopeLensRear");
    EXPECT_EQ(lens.lo.z, -0.227f);
    EXPECT_EQ(lens.hi.z, -0.227f);
    EXPECT_NEAR((lens.lo.x + lens.hi.x) / 2, 0.0f, 1e-6f);
    EXPECT_NEAR((lens.lo.y + lens.hi.y) / 2, 0.112f, 1e-6f);
    // The muzzle: the foremost point of the body, on the bore line.
    const Bounds body = node_bounds(scene, "_Receiver");
    EXPECT_EQ(body.hi.z, 0.958f);
    // Only vertices exactly on the foremost plane count, so the middle of this box is the middle
    // of the muzzle face and not of the whole body. If no vertex matched, the height check would
    // fail, as an empty box has its middle at 0.
    Bounds muzzle;
    for (const gltf::Node& n : scene.nodes)
      if (n.name.ends_with("_Receiver"))
        for (std::uint32_t p : n.primitives)
          for (const glm::vec3& v : scene.primitives[p].mesh.positions)
            if (v.z == 0.958f) muzzle.lo = glm::min(muzzle.lo, v), muzzle.hi = glm::max(muzzle.hi, v);
    EXPECT_NEAR((muzzle.lo.y + muzzle.hi.y) / 2, 0.047f, 1e-6f);
    EXPECT_NEAR((muzzle.lo.x + muzzle.hi.x) / 2, 0.0f, 1e-6f);
    // The bolt knob centred on its point; the bolt round the pivot line.
    const Bounds knob = node_bounds(scene, "_BoltKnob");
    EXPECT_NEAR((knob.lo.x + knob.hi.x) / 2, 0.054f, 1e-6f);
    EXPECT_NEAR((knob.lo.y + knob.hi.y) / 2, 0.048f, 1e-6f);
    EXPECT_NEAR((knob.lo.z + knob.hi.z) / 2, -0.125f, 1e-6f);
    // The suffix test keeps the knob out, since a name ending in _BoltKnob does not end in _Bolt.
    const Bounds bolt = node_bounds(scene, "_Bolt");
    EXPECT_NEAR((bolt.lo.x + bolt.hi.x) / 2, 0.0f, 1e-6f);
    EXPECT_NEAR((bolt.lo.y + bolt.hi.y) / 2, 0.048f, 1e-6f);
    // The materials' roles.
    std::vector<std::string> names;
    for (const gltf::Material& m : scene.materials) names.push_back(m.name);
    for (const char* role : {"_Atlas", "_HeroMachined", "_HeroAnodized", "_HeroGunmetal", "_HeroEngraving", "_HeroIndex", "_LensObjective",
                             "_LensOcular"})
      EXPECT_NE(std::find(names.begin(), names.end(), std::string(PREFIXES[rifle]) + role), names.end()) << role;
  }
  // A byte outside 0..12 loads arctic-50 and has no finish.
  EXPECT_EQ(rifle_look::embedded_model(13).path, "rifles/arctic-50.glb");
  EXPECT_EQ(rifle_look::embedded_model(rifle_models::NO_RIFLE).path, "rifles/arctic-50.glb");
  EXPECT_FALSE(rifle_models::finish_of(rifle_models::NO_RIFLE));
  // 12 is still a valid number: it shares the lunar-50 model with rifle 0 and does not fall back
  // to arctic-50.
  EXPECT_EQ(rifle_look::embedded_model(12).path, "rifles/lunar-50.glb");
}

// The seven models are rifles of their own: no two share the shape of every part (stock, barrel, scope,
// magazine and the rest, named after their prefix).
TEST(RifleFiles, NoTwoModelsShareTheirShape) {
  using Shape = std::vector<std::pair<std::string, std::array<float, 6>>>;
  std::vector<Shape> shapes;
  for (std::uint8_t rifle = 0; rifle < rifle_models::MODEL_COUNT; ++rifle) {
    const gltf::Parsed parsed = gltf::parse(rifle_look::embedded_model(rifle).bytes);
    ASSERT_TRUE(parsed.scene) << parsed.error;
    Shape shape;
    for (const gltf::Node& n : parsed.scene->nodes) {
      if (n.primitives.empty()) continue;
      ASSERT_TRUE(n.name.starts_with(PREFIXES[rifle])) << n.name;
      // Cutting the prefix, as in Lunar50_Bolt to _Bolt, lets parts of different models match by
      // name; otherwise the names alone would make every pair differ. The assertion above also
      // keeps the substr start within the name.
      const std::string part = n.name.substr(PREFIXES[rifle].size());
      const Bounds b = node_bounds(*parsed.scene, part);
      shape.push_back({part, {b.lo.x, b.lo.y, b.lo.z, b.hi.x, b.hi.y, b.hi.z}});
    }
    // Sorted so that two files listing the same parts in a different order still count as the same
    // shape.
    std::sort(shape.begin(), shape.end());
    EXPECT_GE(shape.size(), 6u) << PREFIXES[rifle];
    shapes.push_back(std::move(shape));
  }
  // Seven models make 6 + 5 + 4 + 3 + 2 + 1 = 21 pairs. One differing bound or part name is enough
  // to tell a pair apart.
  for (std::size_t a = 0; a < shapes.size(); ++a)
    for (std::size_t b = a + 1; b < shapes.size(); ++b) EXPECT_NE(shapes[a], shapes[b]) << PREFIXES[a] << " and " << PREFIXES[b];
}

// A tree whose nodes carry no names, whose lens has no normals: nothing is tagged, dressed or finished.
TEST_F(RifleWorld, AModelLackingTagsLensOrTexturesStaysAsLoaded) {
  render::Mesh bare;
  bare.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  bare.indices = {0, 1, 2};
  const render::Handle<render::Mesh> mesh = stores().meshes.add(bare);
  const render::Handle<render::StandardMaterial> material = stores().materials.add(render::StandardMaterial{});
  const ecs::Entity root = world().spawn(math::Transform{});
  // The name ends like the models' rear lens, with the mesh one level below, and the part's
  // material name ends in _Atlas so that apply_finish has one part to change.
  const ecs::Entity lens = world().spawn(math::Transform{}, ecs::Name{"Odd_ScopeLensRear"});
  const ecs::Entity part = world().spawn(math::Transform{}, engine::mesh3d(mesh, material), gltf::MaterialName{"Odd_Atlas"});
  world().set_parent(lens, root);
  world().set_parent(part, lens);

  const rifle_look::Prepared prepared = rifle_look::prepare_model(world(), root, true);
  EXPECT_EQ(prepared.bolts + prepared.magazines + prepared.lenses, 0u);
  EXPECT_EQ(world().get<rifle_look::OcularLens>(part), nullptr);
  EXPECT_EQ(world().get<engine::Mesh3d>(part)->item.mesh, mesh);
  // A glow re-tint without an emissive picture changes the colour only.
  EXPECT_EQ(rifle_look::apply_finish(world(), *rifle_models::finish_of(RifleId::ShowroomBlue), root), 1u);
  EXPECT_FALSE(stores().materials.get(world().get<engine::Mesh3d>(part)->item.material)->emissive_texture);
  // Passes both when no GlowMasks resource exists and when it exists but is empty; the first test
  // guards the dereference in the second.
  EXPECT_FALSE(world().get_resource<rifle_look::GlowMasks>() && !world().get_resource<rifle_look::GlowMasks>()->masks.empty());
  // A lens entity gone, or a mesh not in the store, is passed over.
  EXPECT_FALSE(rifle_look::dress_lens(world(), part, render::Handle<render::Mesh>{999, 9}, true));
  world().despawn(part);
  EXPECT_FALSE(rifle_look::dress_lens(world(), part, mesh, true));
}

}  // namespace
