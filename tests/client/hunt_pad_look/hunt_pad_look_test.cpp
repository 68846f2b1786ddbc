/*
 * Checks the geometry, materials and glow of the hunt pad. Built runs build() into its own mesh
 * and material stores, and the tests follow the handles in the returned PadLook back to the data.
 * The glow tests then pass that same look to animate() again and again, because it remembers the
 * last banked total, the last glow and the start of a flash between calls. Mesh positions are
 * relative to the pad, so the height checks add the pad back before asking the ground function.
 */
#include "client/hunt_pad_look/hunt_pad_look.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace hunt_pad_look {
namespace {

float flat(float, float) { return 2.0f; }
// Tilted along both axes. At the pad used below, x -10 and z 58, it gives 1 - 3 - 11.6 = -13.6,
// far from the pad's own y of 4, so a mesh that followed the pad's height instead of the ground
// would be caught.
float slope(float x, float z) { return 1.0f + 0.3f * x - 0.2f * z; }

// The stores are declared before the look because members are initialised in that order and
// build() fills them. The look holds handles into them, so keep all three together.
struct Built {
  render::Store<render::Mesh> meshes;
  render::Store<render::StandardMaterial> materials;
  PadLook look;
  Built(glm::vec3 pad, Ground ground) : look(build(pad, meshes, materials, ground)) {}
  const render::Mesh& mesh(std::size_t part) const { return *meshes.get(look.parts[part].mesh); }
  const render::StandardMaterial& material(std::size_t part) const { return *materials.get(look.parts[part].material); }
};

// Indices into PadLook::parts in build order. The eight diamonds take 1 to 8, one part each, so
// that each can glow by its own material.
constexpr std::size_t RING = 0, FIRST_DIAMOND = 1, BODIES = 9, COLLARS = 10, CORE = 11, SHELLS = 12;

// The exact values pin the hash: a changed hash or mix moves them past the tolerance. The loop
// then checks that every slab's inner radius stays within 2.71 to 2.79.
TEST(PadLook, SlabsDifferByTheirHash) {
  EXPECT_NEAR(slab_inner_radius(0), 2.735490f, 1e-6f);
  EXPECT_NEAR(slab_inner_radius(1), 2.772268f, 1e-6f);
  const glm::vec4 c = slab_color(0);
  EXPECT_NEAR(c.r, 0.157202f, 1e-6f);
  EXPECT_NEAR(c.g, 0.168658f, 1e-6f);
  EXPECT_NEAR(c.b, 0.162361f, 1e-6f);
  EXPECT_EQ(c.a, 1.0f);
  for (std::uint32_t i = 0; i < SLABS; ++i) {
    EXPECT_GE(slab_inner_radius(i), 2.71f);
    EXPECT_LE(slab_inner_radius(i), 2.79f);
  }
}

TEST(PadLook, PartsComeInBuildOrderWithTheirSizesAndMaterials) {
  const Built b({0.0f, 2.0f, 0.0f}, flat);
  ASSERT_EQ(b.look.parts.size(), 13u);
  struct Size {
    std::size_t part, vertices, triangles;
  };
  // Bodies and collars have three vertices for each triangle, 648 for 216, so no corner is shared
  // and faces can keep flat normals. The core and shells do share vertices.
  for (const Size s : {Size{RING, 2376, 3840}, Size{FIRST_DIAMOND, 36, 50}, Size{FIRST_DIAMOND + 7, 36, 50}, Size{BODIES, 648, 216},
                       Size{COLLARS, 648, 216}, Size{CORE, 66, 100}, Size{SHELLS, 306, 480}}) {
    const render::Mesh& m = b.mesh(s.part);
    EXPECT_EQ(m.positions.size(), s.vertices) << s.part;
    EXPECT_EQ(m.normals.size(), s.vertices) << s.part;
    EXPECT_EQ(m.colors.size(), s.vertices) << s.part;
    EXPECT_TRUE(m.uv0.empty()) << s.part;
    EXPECT_EQ(m.indices.size(), 3 * s.triangles) << s.part;
  }
  for (std::size_t i = 0; i < b.look.parts.size(); ++i) EXPECT_EQ(b.look.parts[i].casts_shadow, i == BODIES) << i;
  ASSERT_EQ(b.look.segment_materials.size(), 8u);
  // These are the same handles the parts use, not copies of the materials, so a write through
  // segment_materials shows on the diamonds.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(b.look.segment_materials[k], b.look.parts[FIRST_DIAMOND + k].material);
  EXPECT_EQ(b.look.collar_material, b.look.parts[COLLARS].material);
  // Empty means that nothing has been animated yet.
  EXPECT_TRUE(b.look.last_glow.empty());
  EXPECT_FALSE(b.look.last_banked);
  // At rest the diamonds glow at 1 and the collars at 1.5.
  EXPECT_NEAR(b.material(FIRST_DIAMOND).emissive.g, 0.4f, 1e-6f);
  // The green channel is 0.4 times the glow: 1.5 * 0.4 = 0.6 for the collars.
  EXPECT_NEAR(b.material(COLLARS).emissive.g, 0.6f, 1e-6f);
  EXPECT_EQ(b.material(CORE).alpha_mode, render::AlphaMode::Blend);
  EXPECT_TRUE(b.material(SHELLS).unlit);
  EXPECT_EQ(b.material(SHELLS).cull, render::Cull::None);
  EXPECT_EQ(b.material(RING).cull, render::Cull::Back);
  EXPECT_NEAR(b.material(RING).reflectance, 0.3f, 1e-6f);
}

TEST(PadLook, OnASlopeTheRingAndDiamondsKeepTheirHeightAboveTheGroundAndFaceUp) {
  const glm::vec3 pad(-10.0f, 4.0f, 58.0f);
  const Built b(pad, slope);
  for (std::size_t part = RING; part < BODIES; ++part) {
    const render::Mesh& m = b.mesh(part);
    for (const glm::vec3& v : m.positions) {
      // World height of the vertex minus the ground height under that same vertex, not under the
      // pad's centre.
      const float above = v.y + pad.y - slope(pad.x + v.x, pad.z + v.z);
      if (part == RING) EXPECT_TRUE(std::abs(above - 0.003f) < 1e-4f || std::abs(above - 0.025f) < 1e-4f) << above;
      else EXPECT_NEAR(above, 0.035f, 1e-4f);
    }
    // The cross product points up when the corners run counter-clockwise seen from above. Upright
    // or empty triangles give 0, hence the test for at least 0.
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      const glm::vec3 a = m.positions[m.indices[t]], c = m.positions[m.indices[t + 1]], d = m.positions[m.indices[t + 2]];
      EXPECT_GE(glm::cross(c - a, d - a).y, 0.0f);
    }
    for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  }
  // Slab rows at 3.5 m lie at the foot everywhere.
  const render::Mesh& ring = b.mesh(RING);
  for (const glm::vec3& v : ring.positions)
    if (std::abs(glm::length(glm::vec2(v.x, v.z)) - 3.5f) < 1e-4f)
      EXPECT_NEAR(v.y + pad.y - slope(pad.x + v.x, pad.z + v.z), 0.003f, 1e-4f);
  // Each stone stands on the ground under its centre: its lowest point 15 cm down, no face below it.
  const render::Mesh& bodies = b.mesh(BODIES);
  for (std::uint32_t k = 0; k < STONES; ++k) {
    // The stones stand a quarter turn apart, 3.12 m from the pad's centre.
    const glm::vec2 centre(3.12f * std::cos(1.5707964f * k), 3.12f * std::sin(1.5707964f * k));
    // Ground height relative to the pad, to match the mesh positions.
    const float ground = slope(pad.x + centre.x, pad.z + centre.y) - pad.y;
    float lowest = 1e9f;
    // The stones lie one after another in the mesh with 162 vertices each; four of them make up
    // the 648.
    for (std::size_t v = 162 * k; v < 162 * (k + 1); ++v) {
      lowest = std::min(lowest, bodies.positions[v].y);
      EXPECT_GT(bodies.normals[v].y, -0.5f);  // no bottom face
    }
    EXPECT_NEAR(lowest, ground - 0.15f, 1e-4f);
  }
}

// Rows are picked out by exact height: alpha is 0 at 2.5 and 60 and full at 4.7. Other heights are
// not checked.
TEST(PadLook, TheColumnFadesInAboveThePadAndOutAtItsTop) {
  const Built b({0.0f, 0.0f, 0.0f}, flat);
  const render::Mesh& core = b.mesh(CORE);
  for (std::size_t v = 0; v < core.positions.size(); ++v) {
    const float y = core.positions[v].y, alpha = core.colors[v].a;
    if (y == 2.5f || y == 60.0f) EXPECT_EQ(alpha, 0.0f);
    if (y == 4.7f) EXPECT_EQ(alpha, 1.0f);
  }
}

// Each diamond starts at 1, gains 2 * progress, and gains 5 more once the progress has reached it.
// At 0.5 the first four give 1 + 1 + 5 = 7 and the rest 1 + 1 = 2, while the collars give 1.5 + 3
// * 0.5 = 3.
TEST(PadGlow, ProgressFillsTheRingDiamondByDiamond) {
  struct Case {
    float progress;
    float low, high, collar;  // diamonds 0-3, 4-7, the collars
  };
  for (const Case c : {Case{0.0f, 1.0f, 1.0f, 1.5f}, Case{0.5f, 7.0f, 2.0f, 3.0f}, Case{1.0f, 8.0f, 8.0f, 4.5f}}) {
    const std::array<float, GLOW_VALUES> g = glow_values(c.progress, 0.0f);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(g[k], c.low, 1e-5f) << c.progress;
    for (std::size_t k = 4; k < 8; ++k) EXPECT_NEAR(g[k], c.high, 1e-5f) << c.progress;
    EXPECT_NEAR(g[8], c.collar, 1e-5f) << c.progress;
  }
}

TEST(PadGlow, ABankFlashesAndAnIdlePadWritesNothing) {
  Built b({0.0f, 0.0f, 0.0f}, flat);
  // Divides the base green of 0.4 back out, so the checks can be read as glow values.
  const auto glow = [&](std::size_t k) { return b.materials.get(b.look.segment_materials[k])->emissive.g / 0.4f; };
  // The store's version of the first diamond's material, used to tell whether animate() wrote to
  // it.
  const auto version = [&] { return b.materials.version_of(b.look.segment_materials[0]); };
  network_deathmatch::HuntMe me;
  me.banked = 3;
  animate(b.look, me, 10.0f, b.materials, std::nullopt);  // the first total seen never flashes
  EXPECT_NEAR(glow(0), 1.0f, 1e-5f);
  // Eight diamonds and one shared value for the collars.
  ASSERT_EQ(b.look.last_glow.size(), 9u);
  const std::uint64_t idle = version();
  animate(b.look, me, 10.1f, b.materials, std::nullopt);
  EXPECT_EQ(version(), idle);  // nothing moved: no material touched

  me.banked = 5;
  // The total rose from 3 to 5, which starts a flash that adds 12: the diamonds reach 1 + 12 = 13
  // and the collars 1.5 + 12 = 13.5.
  animate(b.look, me, 11.0f, b.materials, std::nullopt);
  EXPECT_NEAR(glow(0), 13.0f, 1e-4f);
  EXPECT_NEAR(b.materials.get(b.look.collar_material)->emissive.g / 0.4f, 13.5f, 1e-4f);
  // Halfway through the 0.9 s flash a quarter of the 12 is left, so the glow is 1 + 3 = 4.
  animate(b.look, me, 11.45f, b.materials, std::nullopt);
  EXPECT_NEAR(glow(3), 4.0f, 1e-4f);
  animate(b.look, me, 11.9f, b.materials, std::nullopt);
  EXPECT_NEAR(glow(7), 1.0f, 1e-4f);
  me.banked = 2;  // a falling total does not flash
  animate(b.look, me, 12.0f, b.materials, std::nullopt);
  EXPECT_NEAR(glow(7), 1.0f, 1e-4f);
  // The start time stays set after the flash has faded, so a set value does not mean that a flash
  // is showing.
  EXPECT_TRUE(b.look.flash_start);
}

TEST(PadGlow, TheCommandLineProgressHoldsTheShownProgress) {
  Built b({0.0f, 0.0f, 0.0f}, flat);
  network_deathmatch::HuntMe me;
  me.extracting = 1.0f;
  // The given 0.25 replaces the full extraction in the wire. It lights two of eight diamonds:
  // index 1 has the extra 5, index 2 only the 0.5 that all share.
  animate(b.look, me, 0.0f, b.materials, 0.25f);
  EXPECT_NEAR(b.look.last_glow[1], 1.0f + 5.0f + 0.5f, 1e-5f);
  EXPECT_NEAR(b.look.last_glow[2], 1.0f + 0.5f, 1e-5f);
  // A progress above 1 is held to 1, which gives the full glow of 8.
  animate(b.look, me, 0.0f, b.materials, 7.0f);
  EXPECT_NEAR(b.look.last_glow[7], 8.0f, 1e-5f);
  // A progress that is not a number counts as 0, so the collars fall back to their rest value of
  // 1.5.
  me.extracting = std::nanf("");
  animate(b.look, me, 0.0f, b.materials, std::nullopt);
  EXPECT_NEAR(b.look.last_glow[8], 1.5f, 1e-5f);
}

}  // namespace
}  // namespace hunt_pad_look
