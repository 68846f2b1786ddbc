// Material textures where a surface's texture coordinates run wild from one pixel to the next: an
// anisotropic filter takes its footprint from those jumps, and a software rasteriser once spent
// minutes on such a frame. A block whose coordinates jump further than the filter reaches shows the
// texture's mean (its last mip level). A parallax depth map is read without anisotropy whatever its
// sampler asks: on software GL its march stalled a frame for minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "base/math/transform.h"
#include "engine/render/gl_state.h"
#include "engine/render/renderer.h"
#include "scene.h"

namespace render {
namespace {

using Filtering = test::GlTest;

constexpr glm::uvec2 kView{320, 200};
constexpr glm::u8vec4 kLight{230, 230, 230, 255}, kDark{20, 20, 20, 255};

glm::u8vec4 pixel(const Pixels& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// An unlit surface of `image`, repeating `repeats` times across it, anisotropically filtered.
DrawItem textured(test::Stores& stores, Image image, Mesh mesh, float repeats) {
  image.sampler.anisotropy = 16.0f;
  StandardMaterial material;
  material.base_color_texture = stores.images.add(std::move(image));
  material.unlit = true;
  material.uv_transform = glm::mat3(glm::scale(glm::mat4(1.0f), glm::vec3(repeats)));
  DrawItem item;
  item.mesh = stores.meshes.add(std::move(mesh));
  item.material = stores.materials.add(material);
  return item;
}

Frame one_view(DrawItem item, glm::mat4 camera_world, Projection projection = Perspective{}) {
  Frame frame;
  frame.clear_color = srgb(0.2f, 0.4f, 0.9f);
  frame.items.push_back(item);
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.projection = projection;
  camera.world = camera_world;
  frame.cameras.push_back(camera);
  return frame;
}

// How a surface reads its checker: as its base colour texture, after a parallax depth map that asks for
// the same anisotropy, or in a material extension's code from an extension texture.
enum class Reading { Plain, Parallax, Extension };

// A ground of 200 km, its checker repeating every metre, seen from a metre above it: along its
// horizon the coordinates jump by kilometres a pixel (and by non-finite amounts in the blocks
// straddling it). The horizon shows the checker's mean grey in every column (no stray texel), the
// ground nearby its two colours; so too where a depth map shifts the coordinates first, or where a
// material's own code reads the checker through material_texture.
TEST_F(Filtering, AGroundToTheHorizonShowsTheTexturesMeanWhereItsCoordinatesRunWild) {
  constexpr float kSide = 200000.0f;
  const ExtensionId extension = register_material_extension(*renderer_, {"checker", R"(
void extend_material(inout PbrInput pbr) { pbr.base_color = material_texture(ext_texture0, pbr.uv); }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const struct {
    const char* name;
    Reading reading;
  } cases[] = {{"plain", Reading::Plain}, {"parallax", Reading::Parallax}, {"extension", Reading::Extension}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Stores stores;
    const DrawItem ground = textured(stores, test::checker(1024, 4, kLight, kDark), plane({kSide, kSide}), kSide);
    StandardMaterial& material = *stores.materials.edit(ground.material);
    if (c.reading == Reading::Parallax) {
      Image depth = test::checker(256, 8, {255, 255, 255, 255}, {0, 0, 0, 255});
      depth.format = TextureFormat::Rgba8Unorm;
      depth.sampler.anisotropy = 16.0f;
      material.depth_map = stores.images.add(std::move(depth));
      material.parallax_depth_scale = 0.05f;
    }
    if (c.reading == Reading::Extension) {
      ExtensionData data;
      data.id = extension;
      data.textures[0] = material.base_color_texture;
      material.base_color_texture.reset();
      material.extension = data;
    }
    const Frame frame = one_view(ground, math::to_matrix(math::looking_at({0.3f, 1.0f, 0.0f}, {0.3f, 0.8f, -10.0f})));
    render_frame(*renderer_, stores.refs(), frame, kView);
    const Pixels p = read_pixels(*renderer_);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    const glm::u8vec3 sky(pixel(p, kView.x / 2, 0));
    for (std::uint32_t x = 0; x < kView.x; ++x) {
      std::uint32_t row = 0;
      while (row < kView.y && glm::u8vec3(pixel(p, x, row)) == sky) ++row;
      ASSERT_LT(row, kView.y / 2) << x;
      const glm::u8vec4 far = pixel(p, x, row);
      EXPECT_NEAR(far.r, far.g, 1) << x;
      EXPECT_GT(far.r, kDark.r + 40) << x;  // the mean of the two greys, not one of them
      EXPECT_LT(far.r, kLight.r - 40) << x;
    }
    bool light = false, dark = false;
    for (std::uint32_t x = 0; x < kView.x; ++x) {
      const glm::u8vec4 near = pixel(p, x, kView.y - 2);
      light = light || near.r > 200;
      dark = dark || near.r < 50;
    }
    EXPECT_TRUE(light && dark);
  }
}

// A material whose textures all read the first set works out the guard once for them all; one of
// three textures or more, some at the second set, once for each set; any other guards each tap alone.
// On the ground to the horizon, read at the first set (transformed by the material) or at the second
// (the mesh's own, here repeating as often), a checker in the base colour draws the same picture, to
// the last bit, with one, two or three textures at its set as with a second texture at the other set
// (each tap guarded alone): the extra pictures add nothing to the unlit colour.
TEST_F(Filtering, TapsSharingTheirCoordinatesDrawWhatATapGuardedAloneDraws) {
  constexpr float kSide = 200000.0f;
  enum class Extra { OtherSet, None, One, Two };
  const struct {
    const char* name;
    UvSet set;
  } sets[] = {{"first set", UvSet::First}, {"second set", UvSet::Second}};
  for (const auto& c : sets) {
    SCOPED_TRACE(c.name);
    const UvSet other = c.set == UvSet::First ? UvSet::Second : UvSet::First;
    std::vector<Pixels> pictures;
    for (const Extra extra : {Extra::OtherSet, Extra::None, Extra::One, Extra::Two}) {
      SCOPED_TRACE(static_cast<int>(extra));
      test::Stores stores;
      Mesh ground = plane({kSide, kSide});
      ground.uv1.clear();
      for (const glm::vec2 uv : ground.uv0) ground.uv1.push_back(uv * kSide);
      const DrawItem item = textured(stores, test::checker(1024, 4, kLight, kDark), std::move(ground), kSide);
      StandardMaterial& material = *stores.materials.edit(item.material);
      material.texture_uvs.base_color = c.set;
      if (extra != Extra::None) {
        material.emissive_texture = stores.images.add(test::checker(64, 8, kDark, kLight));
        material.texture_uvs.emissive = extra == Extra::OtherSet ? other : c.set;
      }
      if (extra == Extra::Two) {
        material.metallic_roughness_texture = stores.images.add(test::checker(64, 2, kDark, kLight));
        material.texture_uvs.metallic_roughness = c.set;
      }
      const Frame frame = one_view(item, math::to_matrix(math::looking_at({0.3f, 1.0f, 0.0f}, {0.3f, 0.8f, -10.0f})));
      render_frame(*renderer_, stores.refs(), frame, kView);
      pictures.push_back(read_pixels(*renderer_));
      EXPECT_TRUE(new_errors().empty()) << new_errors().front();
      // The first set's one guard is what drew: the program of the material's set.
      const bool first = c.set == UvSet::First && extra != Extra::OtherSet;
      const auto& programs = renderer_->state->programs;
      EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [&](const auto& entry) {
        return entry.first.kind == gl::ProgramKind::Forward && (entry.first.features & gl::kBaseTexture) &&
               ((entry.first.features & gl::kFirstCoordinates) != 0) == first &&
               ((entry.first.features & gl::kEmissiveTexture) != 0) == (extra != Extra::None);
      }));
    }
    for (std::size_t i = 1; i < pictures.size(); ++i) {
      ASSERT_EQ(pictures[0].rgba.size(), pictures[i].rgba.size());
      EXPECT_TRUE(pictures[0].rgba == pictures[i].rgba) << i;
    }
    // The horizon is the checker's grey and the ground nearby its two colours: the wild blocks are in it.
    const Pixels& shared = pictures.back();
    const glm::u8vec3 sky(pixel(shared, kView.x / 2, 0));
    std::uint32_t row = 0;
    while (row < kView.y && glm::u8vec3(pixel(shared, kView.x / 2, row)) == sky) ++row;
    ASSERT_LT(row, kView.y / 2);
    const glm::u8vec4 far = pixel(shared, kView.x / 2, row);
    EXPECT_GT(far.r, kDark.r + 40);
    EXPECT_LT(far.r, kLight.r - 40);
    bool light = false, dark = false;
    for (std::uint32_t x = 0; x < kView.x; ++x) {
      const glm::u8vec4 near = pixel(shared, x, kView.y - 2);
      light = light || near.r > 200;
      dark = dark || near.r < 50;
    }
    EXPECT_TRUE(light && dark);
  }
}

// Coordinates that are not finite at all (a texture transform scaled by infinity): every block
// takes the mean, here a last mip level of its own colour.
TEST_F(Filtering, NonFiniteCoordinatesShowTheTexturesMean) {
  Image image;
  image.size = {2, 2};
  image.mip_levels = 2;
  image.generate_mips = false;
  image.data = {0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255,  // level 0: green
                200, 0, 0, 255};                                                  // level 1: red
  test::Stores stores;
  const DrawItem surface =
      textured(stores, std::move(image), plane({4.0f, 4.0f}), std::numeric_limits<float>::infinity());
  const Frame frame = one_view(surface, math::to_matrix(math::looking_at({0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, -0.01f})),
                               Orthographic{0.0f, 10.0f, 2.0f});
  render_frame(*renderer_, stores.refs(), frame, kView);
  const Pixels p = read_pixels(*renderer_);
  EXPECT_TRUE(new_errors().empty());
  for (const glm::uvec2 at : {kView / 2u, glm::uvec2{40, 30}, kView - glm::uvec2{40, 30}}) {
    const glm::u8vec4 c = pixel(p, at.x, at.y);
    EXPECT_GT(c.r, 150) << at.x << "," << at.y;
    EXPECT_LT(c.g, 30) << at.x << "," << at.y;
  }
}

}  // namespace
}  // namespace render
