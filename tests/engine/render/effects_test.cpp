#include <gtest/gtest.h>

#include <set>

#include "gl_fixture.h"
#include "base/math/transform.h"
#include "engine/render/gl_effects.h"
#include "engine/render/renderer.h"
#include "scene.h"

namespace render {
namespace {

constexpr glm::uvec2 kSmall{64, 64};

using Effects = test::GlTest;

DrawItem block(test::Stores& stores, Color color, glm::vec3 at, glm::vec3 size, bool unlit = true) {
  StandardMaterial material;
  material.base_color = color;
  material.unlit = unlit;
  DrawItem item;
  item.mesh = stores.meshes.add(cuboid(size));
  item.material = stores.materials.add(material);
  item.world = math::to_matrix({at, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  return item;
}

Camera eye() {
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.exposure_ev100 = 0.0f;
  return camera;
}

// The mean red in linear light (TAA averages light, not encoded bytes).
double mean_red(const Pixels& p) {
  double sum = 0.0;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) sum += srgb_to_linear(p.rgba[i] / 255.0f);
  return sum / static_cast<double>(p.rgba.size() / 4);
}

TEST(TemporalJitter, EightDistinctSubPixelSteps) {
  std::set<std::pair<float, float>> seen;
  for (std::uint64_t frame = 0; frame < 8; ++frame) {
    const glm::vec2 step = gl::jitter_step(frame);
    EXPECT_GE(step.x, -0.5f);
    EXPECT_LT(step.x, 0.5f);
    EXPECT_GE(step.y, -0.5f);
    EXPECT_LT(step.y, 0.5f);
    seen.insert({step.x, step.y});
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(gl::jitter_step(3), gl::jitter_step(11));
}

// Air in front of a black wall gathers light; in front of a white wall it also hides some of it; the
// volumetric sun adds light where it is not shadowed.
TEST_F(Effects, VolumetricFogGathersAndHidesLight) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(block(stores, linear(0.0f, 0.0f, 0.0f), {-5.0f, 0.0f, -30.0f}, {10.0f, 20.0f, 0.1f}));
  frame.items.push_back(block(stores, linear(1.0f, 1.0f, 1.0f), {5.0f, 0.0f, -30.0f}, {10.0f, 20.0f, 0.1f}));
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.0f, -1.0f, -0.3f));  // from above, the walls' shadows behind them
  sun.illuminance = 100.0f;
  sun.shadows = true;
  frame.directional_lights.push_back(sun);
  frame.cameras.push_back(eye());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels clear = read_pixels(*renderer_);

  VolumetricFog fog;
  fog.ambient_color = linear(1.0f, 1.0f, 1.0f);
  fog.ambient_intensity = 1.0f;
  fog.density = 0.05f;
  fog.step_count = 16;
  frame.cameras[0].volumetric_fog = fog;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels hazy = read_pixels(*renderer_);
  const std::size_t left = (32 * 64 + 10) * 4, right = (32 * 64 + 54) * 4;
  EXPECT_LT(clear.rgba[left], 3);
  EXPECT_GT(hazy.rgba[left], clear.rgba[left] + 20);   // the black wall seen through lit air
  EXPECT_LT(hazy.rgba[right], clear.rgba[right] - 5);  // the white wall half hidden

  frame.directional_lights[0].volumetric = true;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels shafts = read_pixels(*renderer_);
  EXPECT_GT(shafts.rgba[left], hazy.rgba[left] + 5);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A fog volume's box bounds the fog: a wall seen through the box is hazed, one beside it is not, and the
// camera's own medium fills no air while the frame has a volume. The haze takes the volume's medium.
TEST_F(Effects, AFogVolumesBoxBoundsTheFog) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(block(stores, linear(0.0f, 0.0f, 0.0f), {0.0f, 0.0f, -30.0f}, {40.0f, 40.0f, 0.1f}));
  frame.cameras.push_back(eye());
  VolumetricFog fog;
  fog.ambient_color = linear(1.0f, 1.0f, 1.0f);
  fog.ambient_intensity = 1.0f;
  fog.density = 0.05f;
  fog.step_count = 16;
  frame.cameras[0].volumetric_fog = fog;
  // The left half of the picture looks through a box 10 m deep before the wall; the right half past it.
  FogVolume volume;
  volume.density_factor = 0.1f;
  volume.fog_color = linear(1.0f, 0.5f, 0.25f);
  volume.world = math::to_matrix({{-10.0f, 0.0f, -20.0f}, glm::quat(1, 0, 0, 0), glm::vec3(20.0f, 40.0f, 10.0f)});
  frame.fog_volumes.push_back(volume);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels boxed = read_pixels(*renderer_);
  const std::size_t inside = (32 * 64 + 10) * 4, outside = (32 * 64 + 54) * 4;
  EXPECT_GT(boxed.rgba[inside], 20);                                 // the wall seen through the box
  EXPECT_GT(boxed.rgba[inside], boxed.rgba[inside + 2] + 10);        // in the volume's colour
  EXPECT_LT(boxed.rgba[outside], 3);                                 // beside it the air is clear
  EXPECT_LT(boxed.rgba[outside + 1], 3);

  // Denser fog in the same box: more light gathered, still none beside it.
  frame.fog_volumes[0].density_factor = 0.4f;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels denser = read_pixels(*renderer_);
  EXPECT_GT(denser.rgba[inside], boxed.rgba[inside] + 5);
  EXPECT_LT(denser.rgba[outside], 3);

  // A box behind the wall holds fog the camera never sees through.
  frame.fog_volumes[0].world = math::to_matrix({{0.0f, 0.0f, -40.0f}, glm::quat(1, 0, 0, 0), glm::vec3(40.0f, 40.0f, 10.0f)});
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels behind = read_pixels(*renderer_);
  EXPECT_LT(behind.rgba[inside], 3);
  EXPECT_LT(behind.rgba[outside], 3);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A still camera: the jittered frames blended over time keep the picture's brightness and soften a
// hard edge into in-between values, which one sample a pixel never gives.
TEST_F(Effects, TemporalAntiAliasingSoftensEdgesOfAStillPicture) {
  test::Stores stores;
  Frame frame;
  DrawItem slab = block(stores, linear(1.2f, 1.2f, 1.2f), {0.0f, 0.0f, -10.0f}, {4.0f, 4.0f, 0.1f});
  slab.world = math::to_matrix({{0.0f, 0.0f, -10.0f}, glm::angleAxis(0.3f, glm::vec3(0, 0, 1)), glm::vec3(1.0f)});
  frame.items.push_back(slab);
  frame.cameras.push_back(eye());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels plain = read_pixels(*renderer_);

  frame.cameras[0].taa = TemporalAntiAliasing{true};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  frame.cameras[0].taa->reset = false;
  for (int i = 0; i < 24; ++i) render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels smooth = read_pixels(*renderer_);
  EXPECT_NEAR(mean_red(smooth), mean_red(plain), 0.01);
  const auto between = [](const Pixels& p) {
    int n = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i] > 8 && p.rgba[i] < 247;
    return n;
  };
  EXPECT_EQ(between(plain), 0);
  EXPECT_GE(between(smooth), 8);
  // Far from the edge nothing moves.
  EXPECT_EQ(smooth.rgba[(32 * 64 + 32) * 4], plain.rgba[(32 * 64 + 32) * 4]);
}

}  // namespace
}  // namespace render
