#include <gtest/gtest.h>

#include "client/wreck/kit.h"
#include "fixture.h"

namespace {

using wreck::PieceKind;

// The fixture's model with its assets in the stores, and the kit cut from it.
struct Cut {
  engine::Assets assets;
  gltf::Scene scene;
  gltf::SceneAssets shared;
  std::shared_ptr<const gltf::SceneHandles> held;
  explicit Cut(test::DroneParts parts = {}) : scene(test::drone_scene(parts)) { held = gltf::hold_scene_assets(assets, scene, shared); }
  wreck::Model model() const { return wreck::Model{scene, shared}; }
  std::optional<wreck::ModelKit> kit() { return wreck::build_kit(model(), assets); }
  const render::StandardMaterial& material(render::Handle<render::StandardMaterial> h) const { return *assets.materials.get(h); }
  const render::Mesh& mesh(render::Handle<render::Mesh> h) const { return *assets.meshes.get(h); }
};

TEST(WreckKit, TrianglesJoinTheNearestHubWithinReachTiesToTheEarlier) {
  const std::array<glm::vec2, 4> hubs = {glm::vec2(0.0f, 0.0f), glm::vec2(0.2f, 0.0f), glm::vec2(0.0f, 0.5f), glm::vec2(0.2f, 0.5f)};
  const struct {
    glm::vec2 centroid;
    std::size_t bucket;
  } cases[] = {
      {{0.0f, 0.0f}, 1},     // on the front left hub
      {{0.1f, 0.0f}, 1},     // as near the two front hubs: the earlier
      {{0.15f, 0.0f}, 2},    // nearest the front right
      {{0.0f, 0.4f}, 3},     // the rear left
      {{0.2f, 0.45f}, 4},    // the rear right
      {{-0.135f, 0.0f}, 0},  // exactly the reach from the front left: the hull
      {{0.1f, 0.25f}, 0},    // far from all
  };
  for (const auto& c : cases) EXPECT_EQ(wreck::hub_bucket(c.centroid, hubs), c.bucket) << c.centroid.x << ", " << c.centroid.y;
}

TEST(WreckKit, TheFixtureGivesTheHullFourHubsAndFourRotorsInOrder) {
  Cut cut;
  const std::optional<wreck::ModelKit> kit = cut.kit();
  ASSERT_TRUE(kit);
  ASSERT_EQ(kit->pieces.size(), 9u);
  const PieceKind kinds[9] = {PieceKind::Hull, PieceKind::Hub, PieceKind::Hub, PieceKind::Hub, PieceKind::Hub,
                              PieceKind::Rotor, PieceKind::Rotor, PieceKind::Rotor, PieceKind::Rotor};
  const glm::vec2 hubs[4] = {{-test::HUB, -test::HUB}, {test::HUB, -test::HUB}, {-test::HUB, test::HUB}, {test::HUB, test::HUB}};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(kit->pieces[i].kind, kinds[i]) << i;
  for (std::size_t h = 0; h < 4; ++h) {
    const wreck::PieceTemplate& hub = kit->pieces[1 + h];
    EXPECT_NEAR(hub.offset.x, hubs[h].x, 1e-5f);
    EXPECT_NEAR(hub.offset.z, hubs[h].y, 1e-5f);
    ASSERT_EQ(hub.parts.size(), 1u);  // both triangles over the hub, one sub-mesh
    EXPECT_EQ(cut.mesh(hub.parts[0].mesh).indices.size(), 6u);
    const wreck::PieceTemplate& rotor = kit->pieces[5 + h];
    EXPECT_EQ(rotor.offset, glm::vec3(hubs[h].x, 0.06f, hubs[h].y));
    EXPECT_FLOAT_EQ(rotor.rest, 0.012f);
    ASSERT_EQ(rotor.parts.size(), 1u);
    EXPECT_EQ(rotor.parts[0].mesh, cut.shared.meshes[2 + h]);  // the rotor's own mesh, unchanged
  }
  // The hull: the middle triangle (body), the accent box and the eye.
  ASSERT_EQ(kit->pieces[0].parts.size(), 3u);
}

TEST(WreckKit, APiecesSubMeshesShareTheFirstCentreAndTheRestIsHalfTheThinnestExtent) {
  Cut cut;
  const std::optional<wreck::ModelKit> kit = cut.kit();
  ASSERT_TRUE(kit);
  const wreck::PieceTemplate& hull = kit->pieces[0];
  EXPECT_NEAR(hull.offset.y, 0.05f, 1e-6f);  // the middle triangle's centre
  // The accent box stands 0.05 above that centre: its sub-mesh is shifted by the difference.
  const render::Mesh& accent = cut.mesh(hull.parts[1].mesh);
  const render::Aabb box = render::mesh_bounds(accent);
  EXPECT_NEAR((box.min.y + box.max.y) * 0.5f, 0.05f, 1e-6f);
  // Its thinnest extent is the triangle's flat y... the box reaches from y 0 to 0.07: the rest is 0.035.
  EXPECT_NEAR(hull.rest, 0.035f, 1e-5f);
  // A hub's two triangles span 0.02 in y: rest 0.01 is raised to the least rest of 0.02.
  EXPECT_FLOAT_EQ(kit->pieces[1].rest, 0.02f);
  EXPECT_TRUE(accent.render_only);
}

TEST(WreckKit, CharredCopiesAreMadeOnceAndOnlyBodyAndTrimGlow) {
  Cut cut;
  const std::optional<wreck::ModelKit> kit = cut.kit();
  ASSERT_TRUE(kit);
  const render::StandardMaterial& body = cut.material(kit->pieces[1].parts[0].material);
  EXPECT_EQ(body.base_color, render::linear(0.011f, 0.010f, 0.0095f, 1.0f));
  EXPECT_FLOAT_EQ(body.perceptual_roughness, 0.82f);
  EXPECT_FLOAT_EQ(body.metallic, 0.3f);
  EXPECT_EQ(body.emissive, render::linear(0.42f, 0.08f, 0.012f, 1.0f));
  ASSERT_TRUE(body.emissive_texture);
  EXPECT_EQ(body.emissive_texture, cut.material(cut.shared.materials[0]).base_color_texture);
  EXPECT_TRUE(body.double_sided);  // the rest of the source stays
  const render::Handle<render::StandardMaterial> accent = kit->pieces[0].parts[1].material;
  EXPECT_EQ(cut.material(accent).emissive, render::kBlack);
  EXPECT_FALSE(cut.material(accent).emissive_texture);
  // The accent is charred once for the hull and the three rotors that use it.
  for (std::size_t r = 5; r < 8; ++r) EXPECT_EQ(kit->pieces[r].parts[0].material, accent);
  // body and trim (the rear right rotor's) glow.
  ASSERT_EQ(kit->glow.size(), 2u);
  EXPECT_EQ(kit->glow[0], kit->pieces[1].parts[0].material);
  EXPECT_EQ(kit->glow[1], kit->pieces[8].parts[0].material);
  // The eye is dark and glossy, a material of its own.
  const render::StandardMaterial& eye = cut.material(kit->pieces[0].parts[2].material);
  EXPECT_EQ(eye.base_color, render::linear(0.01f, 0.01f, 0.012f, 1.0f));
  EXPECT_FLOAT_EQ(eye.perceptual_roughness, 0.25f);
}

TEST(WreckKit, MissingPartsLeaveOutOnlyWhatTheyGive) {
  Cut no_eye({.eye = false});
  const std::optional<wreck::ModelKit> a = no_eye.kit();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pieces[0].parts.size(), 2u);  // hull geometry only
  Cut front_only({.rear_hubs = false});
  const std::optional<wreck::ModelKit> b = front_only.kit();
  ASSERT_TRUE(b);
  ASSERT_EQ(b->pieces.size(), 7u);  // hull, two front hubs, four rotors
  EXPECT_EQ(b->pieces[0].kind, PieceKind::Hull);
  EXPECT_EQ(b->pieces[2].kind, PieceKind::Hub);
  EXPECT_EQ(b->pieces[3].kind, PieceKind::Rotor);
}

TEST(WreckKit, AModelWithoutItsHullOrARotorNodeHasNoKit) {
  for (const char* name : {"hull", "rotor_rr"}) {
    Cut cut;
    for (gltf::Node& n : cut.scene.nodes)
      if (n.name == name) n.name = "gone";
    EXPECT_FALSE(cut.kit()) << name;
  }
}

TEST(WreckKit, AFailedAttemptFreesWhatItMade) {
  Cut cut;
  // The hull's second primitive draws with a material that is gone: the first one's sub-meshes and
  // charred body are made before the attempt is given up.
  ASSERT_TRUE(cut.assets.materials.remove(cut.shared.materials[1]));
  const std::size_t meshes = test::live(cut.assets.meshes), materials = test::live(cut.assets.materials);
  EXPECT_FALSE(cut.kit());
  cut.assets.meshes.collect();
  cut.assets.materials.collect();
  EXPECT_EQ(test::live(cut.assets.meshes), meshes);
  EXPECT_EQ(test::live(cut.assets.materials), materials);
}

TEST(WreckKit, AHullPrimitiveWithoutPositionsStillNeedsItsMaterial) {
  Cut cut;
  cut.assets.meshes.edit(cut.shared.meshes[1])->positions.clear();
  const std::optional<wreck::ModelKit> kit = cut.kit();
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->pieces[0].parts.size(), 2u);  // the middle triangle and the eye
  ASSERT_TRUE(cut.assets.materials.remove(cut.shared.materials[1]));
  EXPECT_FALSE(cut.kit());
}

TEST(WreckKit, ASubMeshRenumbersItsVerticesAndTurnsNormalsByTheLinearPart) {
  render::Mesh source;
  source.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}, {2, 0, 2}};
  source.normals = {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  source.tangents = std::vector<glm::vec4>(5, glm::vec4(1, 0, 0, -1));
  source.uv0 = {{0, 0}, {1, 0}, {0, 1}, {9, 9}, {1, 1}};
  source.joints = std::vector<glm::u16vec4>(5, glm::u16vec4(1, 0, 0, 0));
  const std::vector<std::uint32_t> triangles = {4, 1, 2, 2, 1, 0};
  const glm::mat3 linear(glm::vec3(0, 0, 2), glm::vec3(0, 2, 0), glm::vec3(-2, 0, 0));  // a quarter turn about y, doubled
  const wreck::Submesh sub = wreck::extract_submesh(triangles, source.positions, source, linear);
  EXPECT_EQ(sub.mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(sub.centre, glm::vec3(1, 0, 1));
  EXPECT_EQ(sub.mesh.positions, (std::vector<glm::vec3>{{1, 0, 1}, {0, -0, -1}, {-1, 0, 0}, {-1, 0, -1}}));
  ASSERT_EQ(sub.mesh.normals.size(), 4u);
  EXPECT_NEAR(glm::distance(sub.mesh.normals[0], glm::vec3(0, 0, 1)), 0.0f, 1e-6f);  // x turned to +z, normalised
  EXPECT_EQ(sub.mesh.normals[2], glm::vec3(0.0f));                                   // a zero normal stays zero
  EXPECT_EQ(sub.mesh.tangents[0].w, -1.0f);
  EXPECT_EQ(sub.mesh.uv0, (std::vector<glm::vec2>{{1, 1}, {1, 0}, {0, 1}, {0, 0}}));
  EXPECT_TRUE(sub.mesh.joints.empty());  // whole-number attributes are left out
  EXPECT_TRUE(sub.mesh.render_only);
}

}  // namespace
