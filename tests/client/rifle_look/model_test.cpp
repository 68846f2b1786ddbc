/*
 * Checks how rifle model nodes are tagged by name, how the bolt and magazine are placed, and how
 * the lens mesh and the finished materials are derived. The expected values are worked out by hand
 * from small inputs. The two helpers serve the lens and material tests: one builds a flat disc to
 * feed in, the other compares four-component values with a tolerance. Where a function returns an
 * optional, the tests cover both a filled result and inputs that must give none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "client/rifle_look/finishes.h"
#include "client/rifle_look/model.h"

namespace {

using rifle_look::NodeTag;

// A tag needs the leading underscore as well as the word, so "Bolt" gets none while "_Bolt" does.
// Matching is case-sensitive and runs to the last byte: a lower-case "_bolt" or a trailing space
// loses the tag.
TEST(RifleModelTags, NodeNamesEarnTagsByTheirEnding) {
  struct Case {
    std::string_view name;
    NodeTag tag;
  };
  const Case cases[] = {
      {"Lunar50_BoltKnob", NodeTag::Bolt},     {"Lunar50_BoltHandle", NodeTag::Bolt}, {"Lunar50_Bolt", NodeTag::Bolt},
      {"_Bolt", NodeTag::Bolt},                {"Lunar50_MagBase", NodeTag::Magazine}, {"Lunar50_Magazine", NodeTag::Magazine},
      {"X_MagRibs", NodeTag::Magazine},        {"Bolt", NodeTag::None},                {"_Bol", NodeTag::None},
      {"", NodeTag::None},                     {"Lunar50_bolt", NodeTag::None},       {"Lunar50_BoltKnob ", NodeTag::None},
      {"Lunar50_ScopeLensRear", NodeTag::None},
  };
  for (const Case& c : cases) EXPECT_EQ(rifle_look::tag_of(c.name), c.tag) << c.name;
  // The rear lens has its own predicate; in the table above, a name with this ending carries no
  // tag.
  EXPECT_TRUE(rifle_look::is_rear_lens("_ScopeLensRear"));
  EXPECT_FALSE(rifle_look::is_rear_lens("ScopeLensRear"));
}

TEST(RifleModelDrive, BoltTurnsAboutThePivotAndTheMagazineIsMirrored) {
  const math::Transform rest = rifle_look::bolt_transform(0.0f, 0.0f);
  // Compared exactly, so a bolt at rest must leave no rounding residue from the pivot arithmetic.
  EXPECT_EQ(rest, math::Transform{});
  // Turning by R about a pivot p adds the translation p - R p. For a quarter turn in the xy plane,
  // 0.048 on both x and y means a pivot 0.048 from the origin.
  const math::Transform lifted = rifle_look::bolt_transform(std::acos(-1.0f) / 2, 0.0f);
  EXPECT_NEAR(lifted.translation.x, 0.048f, 1e-6f);
  EXPECT_NEAR(lifted.translation.y, 0.048f, 1e-6f);
  EXPECT_NEAR(lifted.translation.z, 0.0f, 1e-6f);
  // Positive travel moves the bolt towards negative z.
  EXPECT_NEAR(rifle_look::bolt_transform(0.0f, 0.07f).translation.z, -0.07f, 1e-7f);
  // x and z change sign while y passes through.
  EXPECT_EQ(rifle_look::magazine_translation({0.01f, -0.02f, 0.03f}), glm::vec3(-0.01f, -0.02f, -0.03f));
}

// A disc of 16 rim vertices around a centre vertex, in the xy plane at z = 0.
render::Mesh lens_disc(glm::vec2 centre, float radius, float normal_z) {
  render::Mesh m;
  m.positions.push_back(glm::vec3(centre, 0.0f));
  for (int i = 0; i < 16; ++i) {
    const float a = 2.0f * std::acos(-1.0f) * static_cast<float>(i) / 16.0f;
    m.positions.push_back(glm::vec3(centre + radius * glm::vec2(std::cos(a), std::sin(a)), 0.0f));
  }
  m.normals.assign(m.positions.size(), glm::vec3(0.0f, 0.0f, normal_z));
  // Filled in so that the lens test can see the tangents being dropped.
  m.tangents.assign(m.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  // The modulo closes the fan: for i = 15 the triangle is 0, 16, 1.
  for (std::uint32_t i = 0; i < 16; ++i) m.indices.insert(m.indices.end(), {0, 1 + i, 1 + (i + 1) % 16});
  return m;
}

// The tolerance is absolute and per component; a failure prints the index. Three-component vectors
// are padded with a zero w to use it.
void expect_near(glm::vec4 got, glm::vec4 want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
}

TEST(OcularLens, TheLitLookIsAShallowBlueDomeFacingTheLoadedSide) {
  const std::optional<render::Mesh> lit = rifle_look::lit_lens_mesh(lens_disc({0.1f, 0.2f}, 0.02f, 1.0f));
  ASSERT_TRUE(lit);
  // The old tangents run along x and would no longer be perpendicular to a tilted normal such as
  // (0.6, 0, 0.8).
  EXPECT_TRUE(lit->tangents.empty());
  ASSERT_EQ(lit->colors.size(), lit->positions.size());
  expect_near(glm::vec4(lit->normals[0], 0.0f), {0.0f, 0.0f, 1.0f, 0.0f});
  expect_near(lit->colors[0], {0.5f, 0.6f, 0.8f, 1.0f});
  // Vertex 1 is the rim vertex at (0.12, 0.2).
  expect_near(glm::vec4(lit->normals[1], 0.0f), {0.6f, 0.0f, 0.8f, 0.0f});
  // The rim has a fifth of the centre's colour, 0.5 to 0.1 in red for example, while alpha stays
  // 1.
  expect_near(lit->colors[1], {0.1f, 0.12f, 0.16f, 1.0f});

  // Only the loaded normals differ here, not the winding, so they decide which way the dome faces.
  const std::optional<render::Mesh> back = rifle_look::lit_lens_mesh(lens_disc({0.1f, 0.2f}, 0.02f, -1.0f));
  ASSERT_TRUE(back);
  for (const glm::vec3& n : back->normals) EXPECT_LT(n.z, 0.0f);

  // All positions at one point: the radius is the floor, so the centre vertex still faces straight out.
  render::Mesh point = lens_disc({0.3f, 0.3f}, 0.0f, 1.0f);
  const std::optional<render::Mesh> degenerate = rifle_look::lit_lens_mesh(point);
  ASSERT_TRUE(degenerate);
  for (const glm::vec3& n : degenerate->normals) EXPECT_NEAR(n.z, 1.0f, 1e-6f);

  render::Mesh no_normals = lens_disc({0.0f, 0.0f}, 0.02f, 1.0f);
  // Without normals there is no side to face, so the result is empty, as it is for an empty mesh.
  no_normals.normals.clear();
  EXPECT_FALSE(rifle_look::lit_lens_mesh(no_normals));
  EXPECT_FALSE(rifle_look::lit_lens_mesh(render::Mesh{}));

  const render::StandardMaterial m = rifle_look::lit_lens_material();
  EXPECT_EQ(m.metallic, 1.0f);
  EXPECT_EQ(m.perceptual_roughness, 0.03f);
  EXPECT_TRUE(m.double_sided);
  EXPECT_EQ(m.cull, render::Cull::None);
  EXPECT_FALSE(m.base_color_texture);
}

TEST(RifleFinishes, LayersRecolourByTheirSuffixAndTheAtlasGlowFollowsTheRule) {
  using rifle_models::finish_of;
  render::StandardMaterial atlas;
  // The channels all differ, so a swapped or skipped channel shows up in the products below.
  atlas.base_color = render::linear(0.5f, 0.4f, 0.3f, 0.9f);
  atlas.emissive = render::linear(2.0f, 3.0f, 4.0f, 1.0f);
  atlas.emissive_texture = render::Handle<render::Image>{3, 1};
  const render::Handle<render::Image> mask{7, 1};

  const auto blue = rifle_look::finished_material(atlas, "Lunar50_Atlas", *finish_of(RifleId::ShowroomBlue), mask);
  ASSERT_TRUE(blue);
  // The finish multiplies the base colour channel by channel, red being 0.085 * 0.5, and leaves
  // alpha at 0.9.
  expect_near(blue->base_color.vec(), {0.085f * 0.5f, 0.095f * 0.4f, 0.12f * 0.3f, 0.9f});
  EXPECT_NEAR(blue->emissive.r, 2.0f * 0.078f, 1e-6f);
  EXPECT_NEAR(blue->emissive.g, 3.0f * 0.75f, 1e-6f);
  EXPECT_NEAR(blue->emissive.b, 4.0f, 1e-6f);
  EXPECT_EQ(blue->emissive_texture, mask);
  // Without a mask the picture stays.
  EXPECT_EQ(rifle_look::finished_material(atlas, "Lunar50_Atlas", *finish_of(RifleId::ShowroomBlue), std::nullopt)->emissive_texture,
            atlas.emissive_texture);

  const rifle_models::RifleFinish gilt = *finish_of(RifleId::ShowroomGilt);
  const auto machined = rifle_look::finished_material(atlas, "Heirloom_HeroMachined", gilt, std::nullopt);
  ASSERT_TRUE(machined);
  expect_near(machined->base_color.vec(), {0.8f, 0.64f, 0.24f, 0.9f});
  EXPECT_EQ(machined->metallic, 0.9f);
  EXPECT_EQ(machined->perceptual_roughness, 0.28f);
  // An empty result means this finish has nothing to change on that layer.
  EXPECT_FALSE(rifle_look::finished_material(atlas, "Heirloom_Rubber", gilt, mask));
  const auto kept = rifle_look::finished_material(atlas, "Heirloom_Atlas", gilt, mask);
  ASSERT_TRUE(kept);
  // This finish keeps the atlas glow, so the mask passed in is ignored and the original texture
  // handle survives.
  EXPECT_EQ(kept->emissive, atlas.emissive);
  EXPECT_EQ(kept->emissive_texture, atlas.emissive_texture);
  expect_near(kept->base_color.vec(), {0.5f, 0.24f, 0.102f, 0.9f});

  // The suffix alone is an atlas; a five-byte name never is.
  const rifle_models::RifleFinish black = *finish_of(RifleId::ShowroomBlack);
  const auto bare = rifle_look::finished_material(atlas, "_Atlas", black, std::nullopt);
  ASSERT_TRUE(bare);
  // Black puts the glow out by zeroing the colour channels; alpha stays 1.
  EXPECT_EQ(bare->emissive, render::linear(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FALSE(rifle_look::finished_material(atlas, "Atlas", black, std::nullopt));
}

TEST(RifleFinishes, TheGlowMaskIsTheBrightestChannelWithAlphaKept) {
  render::Image source;
  source.size = {2, 1};
  source.format = render::TextureFormat::Rgba8Srgb;
  source.data = {10, 200, 30, 255, 0, 0, 0, 0};
  const std::optional<render::Image> mask = rifle_look::glow_mask(source);
  ASSERT_TRUE(mask);
  // The first pixel's maximum, 200 from (10, 200, 30), fills all three colour channels.
  EXPECT_EQ(mask->data, (std::vector<std::uint8_t>{200, 200, 200, 255, 0, 0, 0, 0}));
  EXPECT_EQ(mask->size, source.size);
  EXPECT_EQ(mask->format, source.format);
  // Two four-byte pixels need eight bytes; seven must be rejected.
  source.data.pop_back();
  EXPECT_FALSE(rifle_look::glow_mask(source));
  // Restores the length so that the format alone causes the next rejection.
  source.data.push_back(0);
  source.format = render::TextureFormat::Rgba16Float;
  EXPECT_FALSE(rifle_look::glow_mask(source));
}

}  // namespace
