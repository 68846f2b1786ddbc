#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "base/math/transform.h"
#include "engine/render/camera.h"
#include "engine/render/clusters.h"
#include "engine/render/gl_state.h"
#include "engine/render/renderer.h"
#include "faceted.h"
#include "scene.h"

namespace render {
namespace {

constexpr glm::uvec2 kSmall{64, 64};

using Features = test::GlTest;

glm::u8vec4 pixel(const Pixels& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

void expect_rgb(glm::u8vec4 got, glm::u8vec3 want, int tolerance = 2) {
  EXPECT_NEAR(got.r, want.r, tolerance) << "red";
  EXPECT_NEAR(got.g, want.g, tolerance) << "green";
  EXPECT_NEAR(got.b, want.b, tolerance) << "blue";
}

// An orthographic camera at the origin looking down -Z at a 2 x 2 window of the world.
Camera flat_camera() {
  Camera camera;
  camera.projection = Orthographic{0.0f, 100.0f, 2.0f};
  camera.tonemapping = Tonemapping::None;
  return camera;
}

// An unlit block of `size` facing the flat camera, centred in its view `distance` in front of it.
DrawItem unlit_block(test::Stores& stores, Color color, float distance, glm::vec2 size) {
  StandardMaterial material;
  material.base_color = color;
  material.unlit = true;
  DrawItem item;
  item.mesh = stores.meshes.add(cuboid({size.x, size.y, 0.1f}));
  item.material = stores.materials.add(material);
  item.world = math::to_matrix({{0.0f, 0.0f, -distance}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  return item;
}

// A big unlit block filling the flat camera's view, `distance` in front of it.
DrawItem wall(test::Stores& stores, Color color, float distance, RenderLayers layers = kDefaultLayers) {
  DrawItem item = unlit_block(stores, color, distance, {10.0f, 10.0f});
  item.layers = layers;
  return item;
}

// The wall 5 units in front of the flat camera, lit: a plain grey material.
DrawItem grey_wall(test::Stores& stores) {
  StandardMaterial grey;
  grey.base_color = linear(0.5f, 0.5f, 0.5f);
  DrawItem item = wall(stores, kWhite, 5.0f);
  item.material = stores.materials.add(grey);
  return item;
}

TEST_F(Features, CamerasDrawByOrderLayerAndViewport) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(0.0f, 0.0f, 1.0f);
  frame.items.push_back(wall(stores, linear(1.0f, 0.0f, 0.0f), 5.0f, 1));
  frame.items.push_back(wall(stores, linear(0.0f, 1.0f, 0.0f), 5.0f, 2));
  Camera overlay = flat_camera();
  overlay.order = 1;
  overlay.layers = 2;
  overlay.clear = ClearMode::None;
  overlay.viewport = Viewport{{32, 0}, {32, 32}};  // top right quarter
  Camera empty = flat_camera();
  empty.order = 2;
  empty.layers = 4;  // nothing on it
  empty.clear = ClearMode::Custom;
  empty.clear_color = linear(1.0f, 1.0f, 1.0f);
  empty.viewport = Viewport{{0, 48}, {16, 16}};  // bottom left corner
  frame.cameras = {overlay, flat_camera(), empty};  // listed out of order on purpose
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 10, 10), {255, 0, 0});
  expect_rgb(pixel(p, 50, 10), {0, 255, 0});
  expect_rgb(pixel(p, 50, 40), {255, 0, 0});
  expect_rgb(pixel(p, 4, 60), {255, 255, 255});

  frame.cameras.clear();  // without cameras the picture is the clear colour
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 255});
}

TEST_F(Features, AssetsOfDifferentStoresNeverShareGpuCopies) {
  for (const Color color : {linear(1.0f, 0.0f, 0.0f), linear(0.0f, 1.0f, 0.0f)}) {
    test::Stores stores;  // each store hands out slot 0 again
    Frame frame;
    frame.items.push_back(wall(stores, color, 5.0f));
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const glm::u8vec4 got = pixel(read_pixels(*renderer_), 32, 32);
    expect_rgb(got, {static_cast<std::uint8_t>(color.r * 255), static_cast<std::uint8_t>(color.g * 255), 0});
  }
}

TEST_F(Features, CopiesOfOneMeshDrawEachPlacement) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = kBlack;
  const DrawItem base = wall(stores, linear(1.0f, 0.0f, 0.0f), 5.0f);
  const glm::vec2 spots[] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  for (const glm::vec2 at : spots) {
    DrawItem copy = base;
    copy.world = math::to_matrix({{at.x, at.y, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(0.04f, 0.04f, 1.0f)});
    frame.items.push_back(copy);
  }
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  for (const auto& [x, y] : {std::pair{16, 16}, {48, 16}, {16, 48}, {48, 48}}) {
    expect_rgb(pixel(p, x, y), {255, 0, 0});
  }
  expect_rgb(pixel(p, 32, 32), {0, 0, 0});
}

TEST_F(Features, SpritesStackBlendAndClip) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(1.0f, 1.0f, 1.0f);
  Sprite front;
  front.position = {0.0f, 0.0f};
  front.size = {32.0f, 32.0f};
  front.color = linear(1.0f, 0.0f, 0.0f);
  front.z = 5;
  Sprite back = front;
  back.size = {64.0f, 32.0f};
  back.color = linear(0.0f, 1.0f, 0.0f);
  back.z = 1;
  Sprite veil;
  veil.position = {0.0f, 40.0f};
  veil.size = {64.0f, 24.0f};
  veil.color = linear(0.0f, 0.0f, 0.0f, 0.5f);
  veil.clip = glm::vec4(0.0f, 0.0f, 32.0f, 64.0f);
  Sprite textured;
  textured.position = {40.0f, 40.0f};
  textured.size = {8.0f, 8.0f};
  textured.image = stores.images.add(solid_image(255, 0, 255, 255));
  Sprite grey;
  grey.position = {56.0f, 40.0f};
  grey.size = {8.0f, 8.0f};
  Image grey_image;
  grey_image.format = TextureFormat::R8Srgb;
  grey_image.data = {128};
  grey.image = stores.images.add(grey_image);
  frame.sprites = {front, back, veil, textured, grey};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 16, 16), {255, 0, 0});  // higher z in front although listed first
  expect_rgb(pixel(p, 48, 16), {0, 255, 0});
  // Half-covering black over white blends in linear light: 0.5 linear is 188 in sRGB.
  expect_rgb(pixel(p, 16, 50), {188, 188, 188}, 3);
  expect_rgb(pixel(p, 60, 60), {255, 255, 255});  // clipped away
  expect_rgb(pixel(p, 44, 44), {255, 0, 255});
  expect_rgb(pixel(p, 60, 44), {128, 128, 128});  // greyscale sRGB stays as it was painted
}

TEST_F(Features, SpritesRoundCornersDrawBordersAndMaskGlyphs) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(0.0f, 0.0f, 1.0f);
  Sprite panel;
  panel.position = {0.0f, 0.0f};
  panel.size = {32.0f, 32.0f};
  panel.color = linear(1.0f, 0.0f, 0.0f);
  panel.corner_radius = 12.0f;
  panel.border = glm::vec4(4.0f);
  panel.border_color = linear(0.0f, 1.0f, 0.0f);
  Sprite glyph;
  glyph.position = {40.0f, 40.0f};
  glyph.size = {16.0f, 16.0f};
  Image mask;
  mask.format = TextureFormat::Alpha8;
  mask.size = {2, 1};
  mask.data = {255, 0};
  mask.sampler.mag = Filter::Nearest;
  mask.generate_mips = false;
  glyph.image = stores.images.add(mask);
  glyph.color = linear(1.0f, 1.0f, 0.0f);
  frame.sprites = {panel, glyph};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 16, 16), {255, 0, 0});  // fill
  expect_rgb(pixel(p, 1, 16), {0, 255, 0});   // border along the straight edge
  expect_rgb(pixel(p, 0, 0), {0, 0, 255});    // cut-away corner
  expect_rgb(pixel(p, 44, 48), {255, 255, 0});  // covered half of the mask, tinted
  expect_rgb(pixel(p, 52, 48), {0, 0, 255});    // uncovered half
}

TEST_F(Features, SpritesDrawBordersPerSideAndSoftShadows) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(1.0f, 1.0f, 1.0f);
  Sprite box;  // 32 x 24 at the top left: 6 px left, 2 px right and bottom, no top border
  box.size = {32.0f, 24.0f};
  box.color = linear(1.0f, 0.0f, 0.0f);
  box.border = {6.0f, 0.0f, 2.0f, 2.0f};
  box.border_color = linear(0.0f, 1.0f, 0.0f);
  Sprite shadow;  // a 28 x 16 box at (28, 40), blurred by 8 px, cast by the box's left 10 px
  shadow.position = {28.0f, 40.0f};
  shadow.size = {28.0f, 16.0f};
  shadow.color = linear(0.0f, 0.0f, 0.0f);
  shadow.shadow_blur = 8.0f;
  shadow.shadow_caster = {28.0f, 40.0f, 10.0f, 16.0f};
  Sprite glazed;  // a half-clear border lies over its fill, as a quad of its own would
  glazed.position = {40.0f, 0.0f};
  glazed.size = {20.0f, 20.0f};
  glazed.color = linear(1.0f, 0.0f, 0.0f);
  glazed.border = glm::vec4(4.0f);
  glazed.border_color = linear(0.0f, 1.0f, 0.0f, 0.5f);
  frame.sprites = {box, shadow, glazed};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 41, 10), {188, 188, 0});
  expect_rgb(pixel(p, 50, 10), {255, 0, 0});
  expect_rgb(pixel(p, 5, 12), {0, 255, 0});    // inside the wide left side
  expect_rgb(pixel(p, 6, 12), {255, 0, 0});    // just past it
  expect_rgb(pixel(p, 16, 0), {255, 0, 0});    // no top side
  expect_rgb(pixel(p, 30, 12), {0, 255, 0});   // right side
  expect_rgb(pixel(p, 29, 12), {255, 0, 0});
  expect_rgb(pixel(p, 16, 22), {0, 255, 0});   // bottom side
  expect_rgb(pixel(p, 16, 21), {255, 0, 0});
  expect_rgb(pixel(p, 3, 23), {0, 255, 0});    // a corner shared by two sides: one colour, no blend
  // The shadow is darkest inside its box and fades smoothly out to 12 px (1.5 x blur) beyond it: along
  // its middle row the brightness rises at every pixel across the edge (no steps of stacked layers).
  EXPECT_LT(pixel(p, 48, 48).r, 60);
  EXPECT_NEAR(pixel(p, 56, 48).r, 188, 12);  // the edge at half strength (sRGB of one half)
  EXPECT_GT(pixel(p, 63, 48).r, 240);
  expect_rgb(pixel(p, 5, 48), {255, 255, 255});   // beyond the drawn reach
  expect_rgb(pixel(p, 34, 48), {255, 255, 255});  // under the caster, which may be see-through
  EXPECT_LT(pixel(p, 24, 48).r, 245);             // left of the caster the shadow shows again
  for (std::uint32_t x = 52; x < 61; ++x) {
    EXPECT_LT(pixel(p, x, 48).r, pixel(p, x + 1, 48).r) << "at x " << x;
  }
}

// A cube image of one linear colour per face, 1 x 1 texels.
Image solid_cube(glm::vec4 colour) {
  Image image;
  image.dimension = ImageDimension::Cube;
  image.format = TextureFormat::Rgba32Float;
  image.generate_mips = false;
  for (int face = 0; face < 6; ++face) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
    image.data.insert(image.data.end(), bytes, bytes + sizeof(colour));
  }
  return image;
}

TEST_F(Features, SkyboxFillsWhereNothingIsDrawn) {
  test::Stores stores;
  Image sky;
  sky.dimension = ImageDimension::Cube;
  sky.format = TextureFormat::Rgba8Unorm;
  sky.generate_mips = false;
  sky.sampler.mag = sky.sampler.min = Filter::Nearest;  // one texel a face: no blending across edges
  // Faces +X -X +Y -Y +Z -Z.
  const std::uint8_t faces[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                    {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  for (const auto& face : faces) sky.data.insert(sky.data.end(), face, face + 4);
  Frame frame;
  frame.items.push_back(wall(stores, linear(1.0f, 1.0f, 1.0f), 5.0f));
  frame.items[0].world = math::to_matrix({{-5.5f, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  Camera camera;
  camera.projection = Perspective{1.0f, 0.1f, 100.0f};
  camera.tonemapping = Tonemapping::None;
  camera.exposure_ev100 = 0.0f;  // exposure 1 / 1.2
  camera.skybox = Skybox{stores.images.add(sky), 1.2f};
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 48, 32), {255, 0, 255});  // looking down -Z
  expect_rgb(pixel(p, 8, 32), {255, 255, 255});  // the wall covers the left half
  frame.cameras[0].world = math::to_matrix(math::looking_at({0, 0, 0}, {1, 0, 0}));
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 0, 0});
}

TEST_F(Features, EnvironmentAndLightmapsLightSurfaces) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  StandardMaterial white;
  white.base_color = linear(1.0f, 1.0f, 1.0f);
  white.perceptual_roughness = 1.0f;
  DrawItem item = wall(stores, kWhite, 5.0f);
  item.material = stores.materials.add(white);
  frame.items.push_back(item);
  Camera camera = flat_camera();
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 0});  // no light at all

  const auto red = stores.images.add(solid_cube({1.0f, 0.0f, 0.0f, 1.0f}));
  frame.cameras[0].environment = EnvironmentMap{red, red, 2000.0f};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  glm::u8vec4 lit = pixel(read_pixels(*renderer_), 32, 32);
  EXPECT_GT(lit.r, 60);
  EXPECT_EQ(lit.g, 0);

  frame.cameras[0].environment.reset();
  Image green = solid_image(0, 255, 0, 255, TextureFormat::Rgba8Unorm);
  frame.items[0].lightmap = Lightmap{stores.images.add(green), {0.0f, 0.0f, 1.0f, 1.0f}, 2000.0f};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  lit = pixel(read_pixels(*renderer_), 32, 32);
  EXPECT_GT(lit.g, 60);
  EXPECT_EQ(lit.r, 0);
}

TEST_F(Features, TheEnvironmentTurnsWithItsRotation) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  StandardMaterial white;
  white.base_color = linear(1.0f, 1.0f, 1.0f);
  white.perceptual_roughness = 1.0f;
  DrawItem item = wall(stores, kWhite, 5.0f);
  item.material = stores.materials.add(white);
  frame.items.push_back(item);  // facing the camera: its normal is +Z
  Image cube;
  cube.dimension = ImageDimension::Cube;
  cube.format = TextureFormat::Rgba8Unorm;
  cube.generate_mips = false;
  cube.sampler.mag = cube.sampler.min = Filter::Nearest;
  // Faces +X -X +Y -Y +Z -Z: +Z green, -X red, the rest black.
  const std::uint8_t faces[6][4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255},
                                    {0, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}};
  for (const auto& face : faces) cube.data.insert(cube.data.end(), face, face + 4);
  const auto sky = stores.images.add(cube);
  Camera camera = flat_camera();
  camera.environment = EnvironmentMap{sky, sky, 2000.0f};
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  glm::u8vec4 lit = pixel(read_pixels(*renderer_), 32, 32);
  EXPECT_GT(lit.g, 60);
  EXPECT_EQ(lit.r, 0);
  // A quarter turn about +Y carries the cubes' -X face onto the world's +Z: the wall reads it.
  frame.cameras[0].environment->rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  lit = pixel(read_pixels(*renderer_), 32, 32);
  EXPECT_GT(lit.r, 60);
  EXPECT_EQ(lit.g, 0);
}

// The diffuse cube holds irradiance: a surface reads its first level, however fast its normal turns
// from one pixel to the next. A small ball's normal turns by much a pixel; its diffuse cube's first
// level (64 x 64) is green and its second red, and the ball shows no red.
TEST_F(Features, TheDiffuseCubeIsReadAtItsFirstLevel) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  StandardMaterial white;
  white.base_color = linear(1.0f, 1.0f, 1.0f);
  white.perceptual_roughness = 1.0f;
  DrawItem ball;
  ball.mesh = stores.meshes.add(uv_sphere(0.25f));
  ball.material = stores.materials.add(white);
  ball.world = math::to_matrix({{0.0f, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(ball);
  Image diffuse;
  diffuse.dimension = ImageDimension::Cube;
  diffuse.format = TextureFormat::Rgba8Unorm;
  diffuse.size = {64, 64};
  diffuse.layers = 6;
  diffuse.mip_levels = 2;
  diffuse.generate_mips = false;
  for (int face = 0; face < 6; ++face) {
    for (int texel = 0; texel < 64 * 64; ++texel) diffuse.data.insert(diffuse.data.end(), {0, 255, 0, 255});
    for (int texel = 0; texel < 32 * 32; ++texel) diffuse.data.insert(diffuse.data.end(), {255, 0, 0, 255});
  }
  Camera camera = flat_camera();
  camera.environment = EnvironmentMap{stores.images.add(std::move(diffuse)),
                                      stores.images.add(solid_cube({0.0f, 0.0f, 0.0f, 1.0f})), 2000.0f};
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  int lit = 0;
  for (std::uint32_t y = 0; y < kSmall.y; ++y) {
    for (std::uint32_t x = 0; x < kSmall.x; ++x) {
      const glm::u8vec4 c = pixel(p, x, y);
      EXPECT_EQ(c.r, 0) << x << "," << y;
      lit += c.g > 60 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 20);  // the ball is drawn, lit green
}

// A cube image of `size` x `size` texels a face (faces +X -X +Y -Y +Z -Z, rows from the top), 8-bit
// linear, each texel the colour `colour(direction)` of the unit direction through its centre.
template <class Colour>
Image direction_cube(std::uint32_t size, Colour colour) {
  Image image;
  image.dimension = ImageDimension::Cube;
  image.format = TextureFormat::Rgba8Unorm;
  image.size = {size, size};
  image.layers = 6;
  image.generate_mips = false;
  for (int face = 0; face < 6; ++face) {
    for (std::uint32_t row = 0; row < size; ++row) {
      for (std::uint32_t column = 0; column < size; ++column) {
        const float s = 2.0f * (static_cast<float>(column) + 0.5f) / static_cast<float>(size) - 1.0f;
        const float t = 2.0f * (static_cast<float>(row) + 0.5f) / static_cast<float>(size) - 1.0f;
        const glm::vec3 directions[6] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
        const glm::vec3 c = glm::clamp(colour(glm::normalize(directions[face])), 0.0f, 1.0f);
        image.data.insert(image.data.end(), {static_cast<std::uint8_t>(std::lround(c.r * 255.0f)),
                                             static_cast<std::uint8_t>(std::lround(c.g * 255.0f)),
                                             static_cast<std::uint8_t>(std::lround(c.b * 255.0f)), 255});
      }
    }
  }
  return image;
}

// Every feature bit, the ones past the first 32 too, names its own define; keys differing only there
// are different programs.
TEST(ProgramFeatures, EveryBitNamesItsDefineTheUpperOnesToo) {
  for (std::size_t i = 0; i < gl::kFeatureNames.size(); ++i) {
    EXPECT_EQ(gl::feature_defines(gl::Features{1} << i), std::string("#define ") + gl::kFeatureNames[i] + "\n") << i;
  }
  EXPECT_EQ(gl::feature_defines(gl::kSkinned | gl::kEnvironmentTurn | gl::kFirstCoordinates),
            "#define SKINNED\n#define ENVIRONMENT_TURN\n#define FIRST_COORDINATES\n");
  EXPECT_EQ(gl::feature_defines(gl::kFirstCoordinates), "#define FIRST_COORDINATES\n");
  const gl::ProgramKey plain{gl::ProgramKind::Forward, 0, gl::kEnvironment};
  const gl::ProgramKey turned{gl::ProgramKind::Forward, 0, gl::kEnvironment | gl::kEnvironmentTurn};
  EXPECT_NE(plain, turned);
  EXPECT_LT(plain, turned);
}

// An environment that stands unturned reads each direction as it is: it draws, to the bit, what the
// turn's code draws under a rotation too small to move any texel (vector part 1e-30), on balls of every
// normal with a rough, a glossy, a clear-coated and a leaf-like (lit through from behind) surface. Only
// the turned frame takes programs with the turn.
TEST_F(Features, AnUnturnedEnvironmentDrawsAsTheTurnByTheIdentity) {
  // Code of its own that changes nothing: this test's programs are told apart from the other tests'.
  const ExtensionId own = register_material_extension(*renderer_, {"unturned", R"(
void extend_material(inout PbrInput pbr) {}
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  const auto material = [&](float roughness, float metallic, float clearcoat, float transmission) {
    StandardMaterial m;
    m.extension = ExtensionData{own};
    m.base_color = linear(0.8f, 0.8f, 0.8f);
    m.perceptual_roughness = roughness;
    m.metallic = metallic;
    m.clearcoat = clearcoat;
    m.clearcoat_perceptual_roughness = 0.1f;
    m.diffuse_transmission = transmission;
    return stores.materials.add(m);
  };
  const Handle<StandardMaterial> materials[4] = {material(1.0f, 0.0f, 0.0f, 0.0f), material(0.2f, 1.0f, 0.0f, 0.0f),
                                                 material(0.6f, 0.0f, 1.0f, 0.0f), material(0.8f, 0.0f, 0.0f, 0.7f)};
  const auto ball = stores.meshes.add(uv_sphere(0.45f));
  for (int i = 0; i < 4; ++i) {
    DrawItem item;
    item.mesh = ball;
    item.material = materials[i];
    item.world = math::to_matrix(
        {{i % 2 ? 0.5f : -0.5f, i / 2 ? 0.5f : -0.5f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  const auto sky = [](glm::vec3 d) { return glm::vec3(0.5f) + 0.5f * d; };
  Image specular = direction_cube(32, sky);
  specular.generate_mips = true;
  Camera camera = flat_camera();
  camera.environment = EnvironmentMap{stores.images.add(direction_cube(8, sky)), stores.images.add(specular), 2000.0f};
  frame.cameras.push_back(camera);
  const auto turned_programs = [&] {
    const auto& programs = renderer_->state->programs;
    return std::count_if(programs.begin(), programs.end(), [&](const auto& entry) {
      return entry.first.kind == gl::ProgramKind::Forward && entry.first.extension == own.value &&
             (entry.first.features & gl::kEnvironmentTurn);
    });
  };
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels unturned = read_pixels(*renderer_);
  EXPECT_EQ(turned_programs(), 0);
  frame.cameras[0].environment->rotation = glm::quat(1.0f, 1e-30f, 0.0f, 0.0f);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_GT(turned_programs(), 0);
  const Pixels turned = read_pixels(*renderer_);
  EXPECT_TRUE(turned.rgba == unturned.rgba);
  int lit = 0;
  for (std::size_t i = 0; i < turned.rgba.size(); i += 4) lit += turned.rgba[i] > 40 && turned.rgba[i + 1] > 40;
  EXPECT_GT(lit, 1500);  // the four balls, lit by the sky
}

TEST_F(Features, ExtensionsAndFullscreenPasses) {
  const ExtensionId tint = register_material_extension(*renderer_, {"tint", R"(
layout(std140, binding = 3) uniform Extension { vec4 tint; };
void extend_material(inout PbrInput pbr) { pbr.base_color = tint; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const ExtensionId scale = register_fullscreen_pass(*renderer_, {"scale", R"(
layout(std140, binding = 3) uniform Pass { vec4 scale; };
void main() { out_color = texture(source, uv) * scale; }
)", PassStage::Hdr});
  const ExtensionId invert = register_fullscreen_pass(*renderer_, {"invert", R"(
void main() { out_color = vec4(1.0 - texture(source, uv).rgb, 1.0); }
)", PassStage::Ldr});

  test::Stores stores;
  Frame frame;
  DrawItem item = wall(stores, linear(1.0f, 0.0f, 0.0f), 5.0f);
  ExtensionData data;
  data.id = tint;
  const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  data.uniforms.resize(sizeof(blue));
  std::memcpy(data.uniforms.data(), blue, sizeof(blue));
  stores.materials.edit(item.material)->extension = data;
  frame.items.push_back(item);
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 255});

  PassRun halve{scale, {}};
  const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  halve.uniforms.resize(sizeof(half));
  std::memcpy(halve.uniforms.data(), half, sizeof(half));
  // The LDR pass is listed first but runs after tonemapping, so after the HDR pass.
  frame.passes = {PassRun{invert, {}}, halve};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 255, 188}, 3);
}

// Code of a material's own may give its surface a clear coat or let light through it, which the material's
// numbers do not show: the draws of code naming either keep that term. The coat shines back a sun
// behind the camera; a sun behind the wall lights it only through it.
TEST_F(Features, ExtensionsKeepTheCoatAndTheLightThrough) {
  const ExtensionId plain = register_material_extension(*renderer_, {"plain", R"(
void extend_material(inout PbrInput pbr) {}
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const ExtensionId coated = register_material_extension(*renderer_, {"coated", R"(
void extend_material(inout PbrInput pbr) { pbr.clearcoat = 1.0; pbr.clearcoat_perceptual_roughness = 0.1; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const ExtensionId leaf = register_material_extension(*renderer_, {"leaf", R"(
void extend_material(inout PbrInput pbr) { pbr.diffuse_transmission = 1.0; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const auto draw = [&](ExtensionId code, float towards_camera) {
    test::Stores stores;
    DrawItem item = wall(stores, linear(0.5f, 0.5f, 0.5f), 5.0f);
    StandardMaterial& m = *stores.materials.edit(item.material);
    m.unlit = false;
    m.perceptual_roughness = 1.0f;
    if (code.value != 0) m.extension = ExtensionData{code, {}};
    Frame frame;
    frame.ambient.brightness = 0.0f;
    DirectionalLight sun;
    sun.illuminance = 800.0f;
    sun.direction = glm::vec3(0.0f, 0.0f, towards_camera);  // the camera looks along -z at the wall
    frame.directional_lights.push_back(sun);
    frame.items.push_back(item);
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    return read_pixels(*renderer_);
  };
  const auto green = [](const Pixels& p) { return int(pixel(p, 32, 32).g); };
  EXPECT_GT(green(draw(coated, -1.0f)), green(draw(plain, -1.0f)) + 20) << "the coat's highlight";
  EXPECT_EQ(green(draw(plain, 1.0f)), 0) << "a sun behind an opaque wall";
  EXPECT_GT(green(draw(leaf, 1.0f)), 20) << "the light through the wall";
  // Code naming neither term is drawn without both, exactly as the material without code.
  EXPECT_EQ(draw(plain, -1.0f).rgba, draw(ExtensionId{}, -1.0f).rgba) << "code naming neither term";
}

// A vertex stage turning a quad to face the camera from its packed placement (its centre, its half
// size in the first column), with a fragment stage fading it out where the opaque scene lies just
// behind it: turned edge-on by its placement, the quad still faces the camera; close before a wall it
// thins out, behind the wall it is hidden, and its copies go out as one instanced draw.
TEST_F(Features, VertexStagesPlaceBillboardsThatFadeAtWalls) {
  const ExtensionId billboard = register_material_extension(*renderer_, {"billboard", R"(
layout(std140, binding = 3) uniform Extension { vec4 soft; };  // x: metres of the fade
in vec2 corner;
vec4 extend_output(PbrInput pbr, vec4 lit) {
  float behind = view_distance(scene_depth_raw()) - view_distance(gl_FragCoord.z);
  float fade = soft.x > 0.0 ? clamp(behind / soft.x, 0.0, 1.0) : 1.0;
  return vec4(lit.rgb, 1.0) * fade * step(dot(corner, corner), 1.0);
}
void extend_material(inout PbrInput pbr) {}
)",
                                                                           R"(
out vec2 corner;
void extend_vertex(mat4 model, inout vec3 world_position, inout vec3 world_normal) {
  float half_size = length(model[0].xyz);
  world_position = model[3].xyz + (view.inverse_view[0].xyz * a_position.x + view.inverse_view[1].xyz * a_position.y) * half_size;
  world_normal = view.inverse_view[2].xyz;
  corner = a_position.xy * 1.4;  // a disc of 1 / 1.4 of the quad's half size
}
)"});
  Mesh quad;
  quad.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  quad.normals.assign(4, glm::vec3(0, 0, 1));
  quad.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  const auto soft_uniforms = [](float metres) {
    std::vector<std::byte> bytes(16);
    std::memcpy(bytes.data(), &metres, sizeof metres);
    return bytes;
  };
  struct Case {
    float distance;
    float softness;
    int copies;
    const char* what;
  };
  const Case cases[] = {
      {3.0f, 0.5f, 1, "well before the wall: whole"},
      {4.8f, 0.5f, 1, "0.15 before the wall: faded to 30 %"},
      {4.8f, 0.0f, 1, "no fade: whole"},
      {6.0f, 0.5f, 1, "behind the wall: hidden"},
      {3.0f, 0.5f, 3, "three copies, one draw"},
  };
  const glm::vec3 wall_rgb{0.2f, 0.2f, 0.2f};
  std::uint32_t single_draws = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Stores stores;
    Frame frame;
    frame.items.push_back(wall(stores, linear(wall_rgb.r, wall_rgb.g, wall_rgb.b), 5.0f));
    StandardMaterial glow;
    glow.base_color = linear(1.0f, 0.0f, 0.0f);
    glow.unlit = true;
    glow.alpha_mode = AlphaMode::Premultiplied;
    glow.extension = ExtensionData{billboard, soft_uniforms(c.softness), {}};
    DrawItem sprite;
    sprite.mesh = stores.meshes.add(quad);
    sprite.material = stores.materials.add(glow);
    sprite.casts_shadows = false;
    for (int k = 0; k < c.copies; ++k) {
      // Turned a quarter about Y: drawn as placed, the quad would be seen edge on.
      sprite.world = math::to_matrix({{0.0f, 0.0f, -c.distance + 0.5f * float(k)},
                                      glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), glm::vec3(0.5f)});
      frame.items.push_back(sprite);
    }
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels p = read_pixels(*renderer_);
    const auto encoded = [](glm::vec3 linear_rgb) {
      const auto e = [](float v) { return static_cast<std::uint8_t>(std::lround(255.0f * linear_to_srgb(v))); };
      return glm::u8vec3(e(linear_rgb.r), e(linear_rgb.g), e(linear_rgb.b));
    };
    const float front = 4.95f;  // the wall's face, half its thickness before its centre
    const float shown = c.distance > front ? 0.0f : c.softness > 0.0f ? std::min((front - c.distance) / c.softness, 1.0f) : 1.0f;
    expect_rgb(pixel(p, 32, 32), encoded(wall_rgb * (1.0f - shown) + glm::vec3(1, 0, 0) * shown), 3);
    expect_rgb(pixel(p, 32, 4), encoded(wall_rgb));  // outside the disc
    if (c.copies == 1 && single_draws == 0) single_draws = last_draw_calls(*renderer_);
    if (c.copies > 1) {
      EXPECT_EQ(last_draw_calls(*renderer_), single_draws);
    }
  }
}

TEST_F(Features, PassesReadTheSceneDepth) {
  const ExtensionId distance = register_fullscreen_pass(*renderer_, {"distance", R"(
void main() { out_color = vec4(vec3(view_distance(texture(scene_depth, uv).r) / 10.0), 1.0); }
)", PassStage::Hdr});
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, kWhite, 5.0f));
  Camera camera = flat_camera();
  camera.projection = Perspective{0.5f, 0.1f, 100.0f};
  frame.cameras.push_back(camera);
  frame.passes.push_back({distance, {}});
  for (const std::uint32_t samples : {1u, 4u}) {
    frame.cameras[0].msaa_samples = samples;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    // The wall's near face is 4.95 units away: 0.495 linear, 186 in sRGB.
    expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {186, 186, 186}, 2);
  }
}

TEST_F(Features, FogCoversDistantSurfaces) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, linear(1.0f, 0.0f, 0.0f), 50.0f));
  Camera camera = flat_camera();
  DistanceFog fog;
  fog.color = linear(0.0f, 1.0f, 0.0f);
  fog.falloff = FogFalloff::Linear;
  fog.start = 0.0f;
  fog.end = 10.0f;
  camera.fog = fog;
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 255, 0});
  frame.cameras[0].fog->end = 1000.0f;
  frame.cameras[0].fog->start = 100.0f;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 0, 0});
}

// Each falloff is its own program: a red wall 49.95 units away under a green fog set to cover half of it
// (0.5 linear, 188 in sRGB), and the fog's sunlit scattering only when the sun lies beyond the fog.
TEST_F(Features, FogFalloffsAndSunlitScattering) {
  constexpr float kDistance = 49.95f;
  const float half = std::log(2.0f) / kDistance;
  struct Case {
    const char* name;
    FogFalloff falloff;
    float density;
    glm::vec3 sun_travel;  // the sun's direction of travel; zero: no sunlit scattering
    glm::u8vec3 want;
  };
  const Case cases[] = {
      {"exponential", FogFalloff::Exponential, half, glm::vec3(0.0f), {188, 188, 0}},
      {"exponential squared", FogFalloff::ExponentialSquared, std::sqrt(std::log(2.0f)) / kDistance, glm::vec3(0.0f),
       {188, 188, 0}},
      {"atmospheric", FogFalloff::Atmospheric, half, glm::vec3(0.0f), {188, 188, 0}},
      {"sun behind the fog", FogFalloff::Exponential, half, glm::vec3(0, 0, 1), {188, 188, 255}},
      {"sun aside", FogFalloff::Exponential, half, glm::vec3(1, 0, 0), {188, 188, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Stores stores;
    Frame frame;
    frame.items.push_back(wall(stores, linear(1.0f, 0.0f, 0.0f), 50.0f));
    Camera camera = flat_camera();
    DistanceFog fog;
    fog.color = linear(0.0f, 1.0f, 0.0f);
    fog.falloff = c.falloff;
    fog.density = c.density;
    fog.extinction = glm::vec3(half);
    fog.inscattering = glm::vec3(half);
    if (c.sun_travel != glm::vec3(0.0f)) {
      // Scattered sunlight adds blue to the fog's colour: enough to fill the channel.
      fog.directional_light_color = linear(0.0f, 0.0f, 1.0f);
      fog.directional_light_exponent = 8.0f;
      DirectionalLight sun;
      sun.direction = c.sun_travel;
      sun.illuminance = 1.0e7f;
      frame.directional_lights.push_back(sun);
    }
    camera.fog = fog;
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    expect_rgb(pixel(read_pixels(*renderer_), 32, 32), c.want);
  }
}

TEST_F(Features, SpotLightsShineOnlyInsideTheirCone) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  DrawItem item = grey_wall(stores);
  frame.items.push_back(item);
  SpotLight spot;
  spot.position = {0.0f, 0.0f, -1.0f};
  spot.direction = {0.0f, 0.0f, -1.0f};
  spot.intensity = 4.0e6f;
  spot.outer_angle = 0.2f;  // about 0.8 units wide on the wall 4 units away
  frame.spot_lights.push_back(spot);
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  Pixels p = read_pixels(*renderer_);
  EXPECT_GT(pixel(p, 32, 32).r, 40);
  expect_rgb(pixel(p, 2, 2), {0, 0, 0});
  frame.spot_lights[0].direction = {0.0f, 0.0f, 1.0f};  // turned away
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 0});
}

// Every lamp's cone fade is worked out, a point light's to exactly 1: a point light draws the bytes of a
// spot light in its place whose inner cone holds the whole wall.
TEST_F(Features, APointLightShinesAsASpotWhoseConeHoldsEverything) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  DrawItem item = grey_wall(stores);
  frame.items.push_back(item);
  frame.cameras.push_back(flat_camera());
  PointLight point;
  point.position = {0.3f, -0.2f, -1.0f};
  point.intensity = 4.0e5f;
  frame.point_lights.push_back(point);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels from_point = read_pixels(*renderer_);
  EXPECT_GT(pixel(from_point, 36, 30).r, 40);
  SpotLight spot;
  spot.position = point.position;
  spot.direction = {0.0f, 0.0f, -1.0f};
  spot.intensity = point.intensity;
  spot.inner_angle = 1.3f;  // the wall lies within 45 degrees of the spot's axis
  spot.outer_angle = 1.4f;
  frame.point_lights.clear();
  frame.spot_lights.push_back(spot);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(read_pixels(*renderer_).rgba, from_point.rgba);
}

// A translucent surface shows its transmitted share of the light falling on its back, and reflects that
// much less of the light on its front.
TEST_F(Features, DiffuseTransmissionLetsLightThroughFromBehind) {
  const auto lit_centre = [&](float transmission, glm::vec3 travels) {
    test::Stores stores;
    Frame frame;
    frame.ambient.brightness = 0.0f;
    StandardMaterial leaf;
    leaf.base_color = linear(0.5f, 0.5f, 0.5f);
    leaf.reflectance = 0.0f;
    leaf.perceptual_roughness = 1.0f;
    leaf.diffuse_transmission = transmission;
    DrawItem item = wall(stores, kWhite, 5.0f);
    item.material = stores.materials.add(leaf);
    frame.items.push_back(item);
    DirectionalLight sun;
    sun.direction = travels;
    sun.illuminance = 1000.0f;  // below saturation either way
    frame.directional_lights.push_back(sun);
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty());
    return static_cast<int>(pixel(read_pixels(*renderer_), 32, 32).r);
  };
  const glm::vec3 from_behind(0.0f, 0.0f, 1.0f), from_front(0.0f, 0.0f, -1.0f);
  EXPECT_EQ(lit_centre(0.0f, from_behind), 0);
  EXPECT_GT(lit_centre(0.35f, from_behind), 40);
  EXPECT_GT(lit_centre(1.0f, from_behind), lit_centre(0.35f, from_behind));
  EXPECT_LT(lit_centre(0.35f, from_front), lit_centre(0.0f, from_front));
}

// The emitted light takes emissive x mix(1, exposure, weight); its alpha plays no part (an alpha above
// one, once read as the weight, turned the surface black).
TEST_F(Features, EmissiveFollowsTheExposureByItsWeight) {
  struct Case {
    Color emissive;
    float weight;
    float ev100;
  };
  const Case cases[] = {
      {linear(0.5f, 0.25f, 0.0f), 0.0f, 9.7f},     // as is, whatever the exposure
      {linear(0.5f, 0.25f, 0.0f, 20.0f), 0.0f, 9.7f},  // alpha 20: still as is
      {linear(0.5f, 0.25f, 0.0f, 0.0f), 0.0f, 0.0f},
      {linear(400.0f, 200.0f, 0.0f), 1.0f, 9.7f},  // like light: dimmed by the camera's exposure
      {linear(0.5f, 0.25f, 0.0f, 20.0f), 1.0f, 0.0f},
      {linear(0.5f, 0.25f, 0.0f), 0.5f, 0.0f},     // half way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weight " << c.weight << " alpha " << c.emissive.a << " ev100 " << c.ev100);
    test::Stores stores;
    Frame frame;
    frame.ambient.brightness = 0.0f;
    StandardMaterial glowing;
    glowing.base_color = kBlack;
    glowing.reflectance = 0.0f;
    glowing.emissive = c.emissive;
    glowing.emissive_exposure_weight = c.weight;
    DrawItem item = wall(stores, kWhite, 5.0f);
    item.material = stores.materials.add(glowing);
    frame.items.push_back(item);
    Camera camera = flat_camera();
    camera.exposure_ev100 = c.ev100;
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const float exposure = 1.0f / (std::exp2(c.ev100) * 1.2f);
    const float scale = 1.0f + (exposure - 1.0f) * c.weight;
    const auto encoded = [&](float linear_value) {
      return static_cast<std::uint8_t>(std::lround(255.0f * linear_to_srgb(std::min(linear_value * scale, 1.0f))));
    };
    const glm::u8vec4 got = pixel(read_pixels(*renderer_), 32, 32);
    expect_rgb(got, {encoded(c.emissive.r), encoded(c.emissive.g), encoded(c.emissive.b)});
    EXPECT_GT(got.r, 100);  // none of the cases is dark
  }
}

TEST_F(Features, GradingAdjustsTheTonemappedPicture) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, linear(0.25f, 0.25f, 0.25f), 5.0f));
  Camera camera = flat_camera();
  camera.grading.global.exposure = 1.0f;  // one stop: 0.25 becomes 0.5, which is 188 in sRGB
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {188, 188, 188});
  frame.cameras[0].grading = ColorGrading{};
  frame.cameras[0].grading.global.post_saturation = 0.0f;
  frame.items = {wall(stores, linear(1.0f, 0.0f, 0.0f), 5.0f)};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const glm::u8vec4 grey = pixel(read_pixels(*renderer_), 32, 32);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
}

// Each number of the grading moves a known colour the way its name says; the defaults leave it alone.
TEST_F(Features, EveryGradingNumberActsOnItsRange) {
  test::Stores stores;
  struct Case {
    const char* name;
    Color colour;
    void (*set)(ColorGrading&);
    bool (*holds)(glm::u8vec4 plain, glm::u8vec4 graded);
  };
  const Color dark = linear(0.03f, 0.02f, 0.01f), mid = linear(0.5f, 0.4f, 0.3f), bright = linear(0.9f, 0.8f, 0.6f);
  const Case cases[] = {
      {"defaults", mid, [](ColorGrading&) {},
       [](glm::u8vec4 a, glm::u8vec4 b) { return a == b; }},
      {"warmer", mid, [](ColorGrading& g) { g.global.temperature = 1.0f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.r > a.r && b.b < a.b; }},
      {"magenta tint", mid, [](ColorGrading& g) { g.global.tint = 1.0f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.g < a.g; }},
      {"hue turned a third", linear(0.4f, 0.0f, 0.0f), [](ColorGrading& g) { g.global.hue = 2.0943951f; },
       [](glm::u8vec4, glm::u8vec4 b) { return b.g > 100 && b.r < 20 && b.b < 20; }},
      {"shadow lift", dark, [](ColorGrading& g) { g.shadows.lift = 0.05f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.g > a.g + 20; }},
      {"shadow lift spares highlights", bright, [](ColorGrading& g) { g.shadows.lift = 0.05f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return a == b; }},
      {"midtone gain", mid, [](ColorGrading& g) { g.midtones.gain = 2.0f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.g > a.g + 20; }},
      {"midtone saturation", mid, [](ColorGrading& g) { g.midtones.saturation = 0.0f; },
       [](glm::u8vec4, glm::u8vec4 b) { return std::abs(int(b.r) - int(b.b)) <= 2; }},
      {"highlight gamma", bright, [](ColorGrading& g) { g.highlights.gamma = 0.5f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.b < a.b; }},
      {"highlight contrast", bright, [](ColorGrading& g) { g.highlights.contrast = 1.5f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return b.r > a.r; }},
      {"midtone range moved past the colour", mid,
       [](ColorGrading& g) { g.global.midtones_low = 0.6f; g.global.midtones_high = 0.9f; g.midtones.gain = 2.0f; },
       [](glm::u8vec4 a, glm::u8vec4 b) { return std::abs(int(a.g) - int(b.g)) <= 1; }},
  };
  for (const Case& c : cases) {
    Frame frame;
    frame.items.push_back(wall(stores, c.colour, 5.0f));
    frame.cameras.push_back(flat_camera());
    frame.cameras[0].tonemapping = Tonemapping::Reinhard;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const glm::u8vec4 plain = pixel(read_pixels(*renderer_), 32, 32);
    c.set(frame.cameras[0].grading);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const glm::u8vec4 graded = pixel(read_pixels(*renderer_), 32, 32);
    EXPECT_TRUE(c.holds(plain, graded)) << c.name << ": " << int(plain.r) << "," << int(plain.g) << "," << int(plain.b)
                                        << " -> " << int(graded.r) << "," << int(graded.g) << "," << int(graded.b);
  }
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
}

// A volume whose texels hold (u, v, w) of their position: the lookup of x / (x + 1).
Image position_volume(std::uint32_t n, bool swap_red_blue) {
  Image lut;
  lut.dimension = ImageDimension::D3;
  lut.size = {n, n};
  lut.layers = n;
  lut.format = TextureFormat::Rgba32Float;
  lut.generate_mips = false;
  std::vector<float> texels;
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        const float u[3] = {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)};
        texels.insert(texels.end(), {swap_red_blue ? u[2] : u[0], u[1], swap_red_blue ? u[0] : u[2], 1.0f});
      }
    }
  }
  lut.data.resize(texels.size() * sizeof(float));
  std::memcpy(lut.data.data(), texels.data(), lut.data.size());
  return lut;
}

TEST_F(Features, LutOperatorReadsTheTonemappingVolume) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, linear(3.0f, 1.0f, 0.25f), 5.0f));
  frame.cameras.push_back(flat_camera());
  frame.cameras[0].tonemapping = Tonemapping::TonyMcMapface;
  // Before any volume is set the operator falls back to a luminance curve.
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const glm::u8vec4 fallback = pixel(read_pixels(*renderer_), 32, 32);
  frame.cameras[0].tonemapping = Tonemapping::ReinhardLuminance;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(fallback, pixel(read_pixels(*renderer_), 32, 32));

  // With the position volume the operator is x / (x + 1) per channel, like Reinhard.
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(33, false)));
  frame.cameras[0].tonemapping = Tonemapping::Reinhard;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const glm::u8vec4 reinhard = pixel(read_pixels(*renderer_), 32, 32);
  frame.cameras[0].tonemapping = Tonemapping::TonyMcMapface;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), glm::u8vec3(reinhard), 2);

  // A volume that swaps red and blue shows that the colour really comes from it.
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(17, true)));
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {reinhard.b, reinhard.g, reinhard.r}, 3);

  // Shapes that are not a cube are refused and the volume in use stays.
  Image flat = position_volume(8, false);
  flat.layers = 4;
  flat.data.resize(expected_bytes(flat));
  Image plain = solid_image(1, 2, 3, 4);
  EXPECT_FALSE(set_tonemap_lut(*renderer_, flat));
  EXPECT_FALSE(set_tonemap_lut(*renderer_, plain));
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {reinhard.b, reinhard.g, reinhard.r}, 3);
  EXPECT_EQ(new_errors().size(), 2u);
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(33, false)));
}

// Under a grading with tonal sections or a post-saturation the volume is read with the grading folded
// into it: with the position volume the LUT operator still draws what Reinhard draws under the same
// grading (that one grades each pixel), colour by colour, and a volume set anew is folded anew.
TEST_F(Features, AGradingFoldedIntoTheVolumeDrawsAsTheGradingBeforeIt) {
  struct Case {
    const char* name;
    void (*set)(ColorGrading&);
  };
  const Case cases[] = {
      {"shadow and midtone contrast, post-saturation",
       [](ColorGrading& g) {
         g.global.midtones_low = 0.2f;
         g.global.midtones_high = 0.7f;
         g.shadows.contrast = 1.1f;
         g.midtones.contrast = 1.15f;
         g.global.post_saturation = 1.2f;
       }},
      {"post-saturation alone", [](ColorGrading& g) { g.global.post_saturation = 0.3f; }},
      {"midtone gain", [](ColorGrading& g) { g.midtones.gain = 2.0f; }},
      {"shadow lift and saturation", [](ColorGrading& g) { g.shadows.lift = 0.05f; g.shadows.saturation = 0.2f; }},
      {"highlight gamma", [](ColorGrading& g) { g.highlights.gamma = 0.5f; }},
      {"exposure with midtone contrast", [](ColorGrading& g) { g.global.exposure = -1.0f; g.midtones.contrast = 1.5f; }},
  };
  const Color colours[] = {linear(0.03f, 0.02f, 0.01f), linear(0.1f, 0.3f, 0.05f), linear(0.5f, 0.4f, 0.3f),
                           linear(0.9f, 0.8f, 0.6f), linear(3.0f, 1.0f, 0.25f)};
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(48, false)));
  for (const Case& c : cases) {
    for (const Color colour : colours) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << colour.r << " " << colour.g << " " << colour.b);
      test::Stores stores;
      Frame frame;
      frame.items.push_back(wall(stores, colour, 5.0f));
      frame.cameras.push_back(flat_camera());
      c.set(frame.cameras[0].grading);
      frame.cameras[0].tonemapping = Tonemapping::Reinhard;
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      const glm::u8vec4 graded = pixel(read_pixels(*renderer_), 32, 32);
      frame.cameras[0].tonemapping = Tonemapping::TonyMcMapface;
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      expect_rgb(pixel(read_pixels(*renderer_), 32, 32), glm::u8vec3(graded), 2);
    }
  }
  // The same grading over a volume that swaps red and blue: the fold follows the new volume.
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, linear(0.5f, 0.25f, 0.05f), 5.0f));
  frame.cameras.push_back(flat_camera());
  cases[2].set(frame.cameras[0].grading);
  frame.cameras[0].tonemapping = Tonemapping::TonyMcMapface;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const glm::u8vec4 straight = pixel(read_pixels(*renderer_), 32, 32);
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(48, true)));
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {straight.b, straight.g, straight.r}, 2);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(33, false)));
}

// The game's volume comes in shared-exponent texels; the renderer keeps them as floats of the same
// values, so every colour tonemaps to the bytes the same volume given as floats draws.
TEST_F(Features, ASharedExponentVolumeTonemapsLikeTheSameVolumeInFloats) {
  constexpr std::uint32_t n = 9;
  Image packed;
  packed.dimension = ImageDimension::D3;
  packed.size = {n, n};
  packed.layers = n;
  packed.format = TextureFormat::Rgb9e5;
  packed.generate_mips = false;
  Image floats = packed;
  floats.format = TextureFormat::Rgba32Float;
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        // Exponent 15 puts a mantissa m at m / 512, exponent 16 at m / 256.
        const std::uint32_t exponent = (r + g + b) % 2 == 0 ? 15 : 16;
        const std::uint32_t m[3] = {(r * 57 + g * 5) % 512, (g * 57 + b * 3) % 512, (b * 57 + r * 7 + 1) % 512};
        const std::uint32_t texel = m[0] | m[1] << 9 | m[2] << 18 | exponent << 27;
        const float scale = exponent == 15 ? 512.0f : 256.0f;
        const float rgba[4] = {float(m[0]) / scale, float(m[1]) / scale, float(m[2]) / scale, 1.0f};
        const auto* texel_bytes = reinterpret_cast<const std::uint8_t*>(&texel);
        packed.data.insert(packed.data.end(), texel_bytes, texel_bytes + 4);
        const auto* float_bytes = reinterpret_cast<const std::uint8_t*>(rgba);
        floats.data.insert(floats.data.end(), float_bytes, float_bytes + sizeof(rgba));
      }
    }
  }
  std::vector<std::vector<std::uint8_t>> seen;
  for (const Color colour : {linear(0.02f, 0.1f, 0.3f), linear(0.6f, 0.35f, 0.05f), linear(3.0f, 1.0f, 0.25f),
                             linear(12.0f, 7.0f, 40.0f)}) {
    test::Stores stores;
    Frame frame;
    frame.items.push_back(wall(stores, colour, 5.0f));
    frame.cameras.push_back(flat_camera());
    frame.cameras[0].tonemapping = Tonemapping::TonyMcMapface;
    ASSERT_TRUE(set_tonemap_lut(*renderer_, packed));
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels from_packed = read_pixels(*renderer_);
    ASSERT_TRUE(set_tonemap_lut(*renderer_, floats));
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_EQ(from_packed.rgba, read_pixels(*renderer_).rgba) << colour.r << " " << colour.g << " " << colour.b;
    seen.push_back(from_packed.rgba);
  }
  EXPECT_NE(seen[0], seen[1]);  // the colours come from the volume's uneven texels, not one value
  EXPECT_NE(seen[2], seen[3]);
  EXPECT_TRUE(new_errors().empty()) << new_errors().front();
  ASSERT_TRUE(set_tonemap_lut(*renderer_, position_volume(33, false)));
}

TEST_F(Features, BlendedMaterialsSeeTheOpaqueDepth) {
  const ExtensionId depth_probe = register_material_extension(*renderer_, {"depth probe", R"(
void extend_material(inout PbrInput pbr) {}
vec4 extend_output(PbrInput pbr, vec4 lit) { return vec4(vec3(view_distance(scene_depth_raw()) / 10.0), 1.0); }
)"});
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, kWhite, 5.0f));
  DrawItem veil = wall(stores, kWhite, 2.0f);
  StandardMaterial* m = stores.materials.edit(veil.material);
  m->alpha_mode = AlphaMode::Premultiplied;
  m->extension = ExtensionData{depth_probe, {}, {}};
  frame.items.push_back(veil);
  Camera camera = flat_camera();
  camera.projection = Perspective{0.5f, 0.1f, 100.0f};
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  // The opaque wall's near face is 4.95 units away: 0.495 linear, 186 in sRGB.
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {186, 186, 186}, 2);
  frame.cameras[0].msaa_samples = 4;  // the depth then comes out of the multisampled target
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {186, 186, 186}, 2);
}

TEST_F(Features, LightsReachOnlyCamerasOnTheirLayers) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  StandardMaterial grey;
  grey.base_color = linear(0.5f, 0.5f, 0.5f);
  DrawItem item = wall(stores, kWhite, 5.0f, 1 | 2);
  item.material = stores.materials.add(grey);
  frame.items.push_back(item);
  DirectionalLight sun;
  sun.direction = {0.0f, 0.0f, -1.0f};
  sun.layers = 1;
  frame.directional_lights.push_back(sun);
  PointLight lamp;
  lamp.position = {0.0f, 0.0f, -2.0f};
  lamp.layers = 2;
  lamp.intensity = 2000.0f;  // weak: only its own camera sees any of it
  frame.point_lights.push_back(lamp);
  Camera left = flat_camera();
  left.layers = 1;
  left.viewport = Viewport{{0, 0}, {32, 64}};
  Camera right = flat_camera();
  right.layers = 2;
  right.order = 1;
  right.viewport = Viewport{{32, 0}, {32, 64}};
  frame.cameras = {left, right};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels p = read_pixels(*renderer_);
  EXPECT_GT(pixel(p, 16, 32).r, 100);  // the sun
  EXPECT_LT(pixel(p, 48, 32).r, 60);   // only the weak lamp
  EXPECT_GT(pixel(p, 48, 32).r, 0);
}

// Lights are left out of a camera's pass only when their reach misses its whole view: a lamp beside
// the view still lights the wall it reaches; one whose reach ends short changes no pixel.
TEST_F(Features, PointLightsCountWhereverTheirRangeReachesTheView) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  DrawItem item = grey_wall(stores);
  frame.items.push_back(item);
  frame.cameras.push_back(flat_camera());  // sees x and y in -1..1
  const auto draw = [&](std::vector<PointLight> lamps) {
    frame.point_lights = std::move(lamps);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    return read_pixels(*renderer_);
  };
  PointLight beside;  // outside the view, reaching the wall's visible part
  beside.position = {3.0f, 0.0f, -4.0f};
  beside.range = 6.0f;
  beside.intensity = 200000.0f;
  PointLight short_of_it = beside;  // as bright, its reach ending before the view
  short_of_it.position = {4.0f, 0.0f, -4.0f};
  short_of_it.range = 2.5f;
  const Pixels dark = draw({});
  const Pixels lit = draw({beside});
  const Pixels unchanged = draw({short_of_it});
  EXPECT_EQ(pixel(dark, 32, 32).r, 0);
  EXPECT_GT(pixel(lit, 63, 32).r, pixel(lit, 0, 32).r);  // brighter towards the lamp
  EXPECT_GT(pixel(lit, 0, 32).r, 0);
  EXPECT_EQ(unchanged.rgba, dark.rgba);
  // Lamps out of reach take no room: with the block full of them, one that reaches still counts.
  std::vector<PointLight> crowd(kMaxPointLights, short_of_it);
  crowd.push_back(beside);
  EXPECT_EQ(draw(crowd).rgba, lit.rgba);
}

// A draw is shaded with the lamps whose reach meets it: two tiles side by side, each with a lamp just in
// front of it that falls short of the other, show their own lamp's colour and none of the other's.
TEST_F(Features, EachDrawTakesTheLampsThatReachIt) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  const glm::vec3 colours[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -2.0f : 2.0f;
    StandardMaterial white;  // one each: two draws
    white.base_color = linear(1.0f, 1.0f, 1.0f);
    white.perceptual_roughness = 0.9f + 0.05f * static_cast<float>(side);
    DrawItem tile;
    tile.mesh = stores.meshes.add(cuboid({1.8f, 1.8f, 0.1f}));
    tile.material = stores.materials.add(white);
    tile.world = math::to_matrix({{x, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(tile);
    PointLight lamp;
    lamp.position = {x, 0.0f, -4.0f};
    lamp.range = 1.5f;
    lamp.intensity = 200000.0f;
    lamp.color = linear(colours[side].r, colours[side].g, colours[side].b);
    frame.point_lights.push_back(lamp);
  }
  Camera camera = flat_camera();
  camera.projection = Orthographic{0.0f, 100.0f, 8.0f};  // x and y in -4..4, 8 pixels a unit
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  const glm::u8vec4 left = pixel(p, 16, 32), right = pixel(p, 48, 32);
  EXPECT_GT(left.r, 40);
  EXPECT_EQ(left.g, 0);
  EXPECT_GT(right.g, 40);
  EXPECT_EQ(right.r, 0);
}

// The lit grey of the lamp-list scenes, with a texture so that masked copies cut by it.
StandardMaterial textured_grey(Handle<Image> texture, AlphaMode mode) {
  StandardMaterial grey;
  grey.base_color = linear(0.6f, 0.6f, 0.6f);
  grey.base_color_texture = texture;
  grey.alpha_mode = mode;
  return grey;
}

// After the depth prepass, lit draws take their lamps from the lists of their screen tiles: a wall and
// a block before it (one draw each) and a glass pane over both, under a grid of short-reaching lamps
// (some across tile edges, one hidden behind the block), look exactly as they do through their draws'
// own lists, both as opaque surfaces (the opaque lists) and as masked ones (the front lists, as the
// pane). A ball too dense for the depth prepass of a view without lamp lists, lit by a lamp before it
// that reaches nothing behind it, lays its depth here all the same (over no laid depth it would take
// the lamps of its tiles' whole columns) and looks as through the front lists; a second such ball
// that no lamp reaches reads no lists and stays out of the prepass.
// Without any unmasked opaque item there is no prepass and every draw keeps its own list.
// Multisampled, the lists bound every sample's depth, and a turned block's steep faces and edges
// (shaded at points off their samples' depths) look as they do through the draw lists too.
TEST_F(Features, ScreenTileLampListsLightAsTheDrawListsDo) {
  test::Stores stores;
  const Handle<Image> white = stores.images.add(solid_image(255, 255, 255, 255));
  const auto scene = [&](AlphaMode mode, bool hidden_opaque_item, std::uint32_t samples) {
    Frame frame;
    frame.ambient.brightness = 0.0f;
    StandardMaterial grey = textured_grey(white, mode);
    DrawItem wall;
    wall.mesh = stores.meshes.add(cuboid({12.0f, 8.0f, 0.1f}));
    wall.material = stores.materials.add(grey);
    wall.world = math::to_matrix({{0.0f, 0.0f, -8.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(wall);
    DrawItem block = wall;
    block.mesh = stores.meshes.add(cuboid({1.5f, 1.5f, 1.5f}));
    block.world = math::to_matrix({{1.0f, 0.5f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(block);
    DrawItem turned = block;  // faces nearly edge-on, across lamps' reach
    const glm::quat turn = glm::angleAxis(1.35f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
    turned.world = math::to_matrix({{-3.2f, 1.6f, -6.2f}, turn, glm::vec3(1.0f, 1.0f, 0.4f)});
    frame.items.push_back(turned);
    DrawItem ball = block;  // 5,120 triangles, over the wall
    ball.mesh = stores.meshes.add(*icosphere(0.9f, 15));
    ball.world = math::to_matrix({{2.0f, -2.0f, -4.5f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(ball);
    DrawItem dark_ball = ball;  // beyond every lamp's reach
    dark_ball.world = math::to_matrix({{-2.5f, 2.0f, -3.5f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(dark_ball);
    PointLight ball_lamp;
    ball_lamp.position = {2.0f, -2.0f, -3.3f};
    ball_lamp.range = 1.4f;
    ball_lamp.intensity = 20000.0f;
    ball_lamp.color = linear(1.0f, 0.2f, 0.2f);
    frame.point_lights.push_back(ball_lamp);
    StandardMaterial glass = grey;
    glass.base_color = linear(0.8f, 0.8f, 1.0f, 0.4f);
    glass.alpha_mode = AlphaMode::Blend;
    DrawItem pane = wall;
    pane.mesh = stores.meshes.add(cuboid({3.0f, 3.0f, 0.05f}));
    pane.material = stores.materials.add(glass);
    pane.world = math::to_matrix({{-2.0f, -1.0f, -6.5f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(pane);
    if (hidden_opaque_item) {  // just behind the wall, as big: it shows nowhere, but the prepass runs for it
      DrawItem hidden = wall;
      grey.alpha_mode = AlphaMode::Opaque;
      hidden.material = stores.materials.add(grey);
      hidden.world = math::to_matrix({{0.0f, 0.0f, -8.6f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
      frame.items.push_back(hidden);
    }
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 6; ++column) {
        PointLight lamp;
        lamp.position = {-5.0f + 2.0f * static_cast<float>(column), -3.0f + 2.0f * static_cast<float>(row), -7.2f};
        lamp.range = 1.4f;
        lamp.intensity = 40000.0f;
        lamp.color = linear(0.3f + 0.1f * static_cast<float>(column), 1.0f - 0.2f * static_cast<float>(row), 0.5f);
        frame.point_lights.push_back(lamp);
      }
    }
    Camera camera;
    camera.projection = Perspective{1.2f, 0.1f, 100.0f};
    camera.tonemapping = Tonemapping::None;
    camera.msaa_samples = samples;
    frame.cameras.push_back(camera);
    return frame;
  };
  const glm::uvec2 size{96, 64};  // six by four tiles
  const auto draw = [&](const Frame& frame) {
    render_frame(*renderer_, stores.refs(), frame, size);
    return read_pixels(*renderer_);
  };
  for (const std::uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    const Pixels listed = draw(scene(AlphaMode::Mask, false, samples));
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels opaque = draw(scene(AlphaMode::Opaque, false, samples));
    EXPECT_GE(last_pass_count(*renderer_, DrawPass::Prepass).triangles, 5120u);  // the lit ball's too
    EXPECT_LT(last_pass_count(*renderer_, DrawPass::Prepass).triangles, 2u * 5120u);  // not the dark one's
    EXPECT_GE(last_pass_count(*renderer_, DrawPass::Shading).triangles, 2u * 5120u);
    EXPECT_EQ(opaque.rgba, listed.rgba);
    EXPECT_EQ(draw(scene(AlphaMode::Mask, true, samples)).rgba, listed.rgba);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    // The tiles' lists were read: programs with them for this scene's textured surfaces, masked or not.
    const auto& programs = renderer_->state->programs;
    const std::uint32_t bounds = samples > 1 ? gl::kLampTileBounds : 0u;
    for (const std::uint32_t mask : {0u, static_cast<std::uint32_t>(gl::kAlphaMask)}) {
      EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [&](const auto& entry) {
        const gl::Features f = entry.first.features;
        return entry.first.kind == gl::ProgramKind::Forward && entry.second.id && (f & gl::kLampTiles) &&
               (f & gl::kLampTileBounds) == bounds && (f & gl::kBaseTexture) && (f & gl::kAlphaMask) == mask;
      })) << "mask " << mask;
    }
    int lit = 0;
    for (std::size_t i = 0; i < listed.rgba.size(); i += 4) lit += listed.rgba[i + 1] > 8;
    EXPECT_GT(lit, 600);  // the lamps' patches
  }
}

// The lamps of the opaque list of screen tile (column, row) of the last frame, counted from the bottom
// left, in a single-sampled view `across` tiles wide.
std::vector<int> opaque_lamp_list(const Renderer& renderer, int column, int row, int across, int lamps) {
  const int entries = 1 + lamps;
  std::vector<GLint> list(static_cast<std::size_t>(entries));
  glGetNamedBufferSubData(renderer.state->lamp_tiles_buffer,
                          static_cast<GLintptr>((row * across + column) * entries) * static_cast<GLintptr>(sizeof(GLint)),
                          static_cast<GLsizeiptr>(list.size() * sizeof(GLint)), list.data());
  const int count = std::clamp(list[0], 0, lamps);
  return {list.begin() + 1, list.begin() + 1 + count};
}

// A spot light is listed only in the screen tiles its cone can reach. Over a wall seen head-on in four by
// four tiles of two units: a narrow spot aimed at the middle of the bottom left tile is in that tile's
// list and in none of its neighbours' (all within its range), and a wider one tilted so that its patch
// crosses a tile edge by a few pixels is in both tiles' lists, and lights those pixels. With the rule the
// picture is the draw lists' (a masked wall, no prepass): head-on, and in perspective over a wall, a
// block and a turned block under spots aimed every way, single-sampled and multisampled.
TEST_F(Features, ASpotLightIsListedOnlyInTheTilesItsConeReaches) {
  test::Stores stores;
  const Handle<Image> white = stores.images.add(solid_image(255, 255, 255, 255));
  const auto spot = [](glm::vec3 at, glm::vec3 direction, float outer, Color color) {
    SpotLight l;
    l.position = at;
    l.direction = glm::normalize(direction);
    l.outer_angle = outer;
    l.inner_angle = outer * 0.5f;
    l.range = 4.0f;
    l.intensity = 4.0e6f;
    l.color = color;
    return l;
  };
  const auto head_on = [&](AlphaMode mode) {
    Frame frame;
    frame.ambient.brightness = 0.0f;
    DrawItem wall;
    wall.mesh = stores.meshes.add(cuboid({8.0f, 8.0f, 0.1f}));
    wall.material = stores.materials.add(textured_grey(white, mode));
    wall.world = math::to_matrix({{0.0f, 0.0f, -8.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(wall);
    // Aimed: its patch about 0.2 units across, 1.95 units away; the neighbouring tiles' boxes within 2.4.
    frame.spot_lights.push_back(spot({-3.0f, -3.0f, -6.0f}, {0.0f, 0.0f, -1.0f}, 0.1f, linear(1.0f, 0.3f, 0.3f)));
    // Grazing: its patch from x = 1.25 to 2.35, over the edge at x = 2 into the next tile.
    frame.spot_lights.push_back(spot({1.0f, -3.0f, -6.0f}, {0.75f, 0.0f, -1.95f}, 0.24f, linear(0.3f, 1.0f, 0.3f)));
    Camera camera = flat_camera();
    camera.projection = Orthographic{0.0f, 100.0f, 8.0f};  // x and y in -4..4, 8 pixels a unit
    frame.cameras.push_back(camera);
    return frame;
  };
  const auto draw = [&](const Frame& frame, glm::uvec2 size) {
    render_frame(*renderer_, stores.refs(), frame, size);
    return read_pixels(*renderer_);
  };
  const Pixels listed = draw(head_on(AlphaMode::Opaque), kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const auto listed_in = [&](int column, int row) { return opaque_lamp_list(*renderer_, column, row, 4, 2); };
  EXPECT_EQ(listed_in(0, 0), std::vector<int>{0});
  EXPECT_EQ(listed_in(1, 0), std::vector<int>{});
  EXPECT_EQ(listed_in(0, 1), std::vector<int>{});
  EXPECT_EQ(listed_in(1, 1), std::vector<int>{});
  EXPECT_EQ(listed_in(2, 0), std::vector<int>{1});
  EXPECT_EQ(listed_in(3, 0), std::vector<int>{1});
  EXPECT_EQ(listed_in(2, 1), std::vector<int>{});
  int grazed = 0;  // lit pixels of the grazing spot's patch past the tile edge (pictures run from the top)
  for (std::uint32_t y = 48; y < 64; ++y) {
    for (std::uint32_t x = 48; x < 64; ++x) grazed += pixel(listed, x, y).g > 0;
  }
  EXPECT_GT(grazed, 0);
  EXPECT_GT(pixel(listed, 8, 56).r, 40);  // the aimed spot's patch
  EXPECT_EQ(draw(head_on(AlphaMode::Mask), kSmall).rgba, listed.rgba);

  const auto around = [&](AlphaMode mode, std::uint32_t samples) {
    Frame frame = head_on(mode);
    frame.spot_lights.clear();
    DrawItem block = frame.items[0];
    block.mesh = stores.meshes.add(cuboid({1.5f, 1.5f, 1.5f}));
    block.world = math::to_matrix({{1.0f, 0.5f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(block);
    const glm::quat turn = glm::angleAxis(1.35f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
    block.world = math::to_matrix({{-2.2f, 1.1f, -6.2f}, turn, glm::vec3(1.0f, 1.0f, 0.4f)});
    frame.items.push_back(block);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 5; ++column) {
        const float a = 1.3f * static_cast<float>(row * 5 + column);
        const glm::vec3 at{-4.0f + 2.0f * static_cast<float>(column), -2.5f + 2.5f * static_cast<float>(row), -6.0f};
        frame.spot_lights.push_back(spot(at, {0.6f * std::cos(a), 0.6f * std::sin(a), -1.0f}, 0.15f + 0.05f * static_cast<float>(column),
                                         linear(0.3f + 0.15f * static_cast<float>(column), 1.0f - 0.3f * static_cast<float>(row), 0.5f)));
      }
    }
    frame.cameras[0].projection = Perspective{1.2f, 0.1f, 100.0f};
    frame.cameras[0].msaa_samples = samples;
    return frame;
  };
  const glm::uvec2 size{96, 64};
  for (const std::uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    const Pixels spots = draw(around(AlphaMode::Opaque, samples), size);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    EXPECT_EQ(draw(around(AlphaMode::Mask, samples), size).rgba, spots.rgba);
    int lit = 0;
    for (std::size_t i = 0; i < spots.rgba.size(); i += 4) lit += spots.rgba[i + 1] > 8;
    EXPECT_GT(lit, 300);  // the spots' patches
  }
}

// A dense mesh split into cells lays depth in the prepass only where a lamp reaches its cells: the
// others read no lamp from any list and are shaded over the depth behind them, so the wall looks as its
// masked copy (no prepass, its draw's own lamps) does.
TEST_F(Features, ADenseMeshLaysTheDepthOnlyOfTheCellsALampReaches) {
  test::Stores stores;
  const Handle<Image> white = stores.images.add(solid_image(255, 255, 255, 255));
  Mesh wall = plane({8.0f, 8.0f}, 49);  // 5,000 triangles
  wall.cluster_cell = 2.0f;
  const Handle<Mesh> dense = stores.meshes.add(std::move(wall));
  const auto scene = [&](AlphaMode mode) {
    Frame frame;
    DrawItem item;
    item.mesh = dense;
    item.material = stores.materials.add(textured_grey(white, mode));
    item.world = math::to_matrix({{0.0f, 0.0f, -6.0f}, glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0)), glm::vec3(1.0f)});
    frame.items.push_back(item);
    PointLight lamp;
    lamp.position = {-2.5f, -2.5f, -5.4f};
    lamp.range = 1.5f;
    lamp.intensity = 30000.0f;
    lamp.color = linear(1.0f, 0.6f, 0.2f);
    frame.point_lights.push_back(lamp);
    Camera camera;
    camera.projection = Perspective{1.2f, 0.1f, 100.0f};
    camera.tonemapping = Tonemapping::None;
    frame.cameras.push_back(camera);
    return frame;
  };
  const glm::uvec2 size{96, 64};
  render_frame(*renderer_, stores.refs(), scene(AlphaMode::Mask), size);
  const Pixels masked = read_pixels(*renderer_);
  render_frame(*renderer_, stores.refs(), scene(AlphaMode::Opaque), size);
  const Pixels opaque = read_pixels(*renderer_);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const PassCount prepass = last_pass_count(*renderer_, DrawPass::Prepass);
  EXPECT_GT(prepass.triangles, 0u);
  EXPECT_LE(prepass.triangles, 5000u / 4);  // a corner's cells
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shading).triangles, 5000u);
  EXPECT_EQ(opaque.rgba, masked.rgba);
  EXPECT_NE(opaque.rgba[(51 * 96 + 28) * 4], opaque.rgba[(10 * 96 + 80) * 4]);  // the lamp shows
}

// Each item's triangles by pass add up to the pass's count: a clustered wall's visible clusters, the
// copies of a small mesh in one instanced draw, each copy its own, and nothing for an item out of view
// or one left out of the shadow maps.
TEST_F(Features, EachItemsTrianglesAreCountedByPass) {
  test::Stores stores;
  const Handle<Image> white = stores.images.add(solid_image(255, 255, 255, 255));
  Mesh wall = plane({8.0f, 8.0f}, 49);  // 5,000 triangles
  wall.cluster_cell = 2.0f;
  const Handle<Mesh> dense = stores.meshes.add(std::move(wall));
  const Handle<Mesh> box = stores.meshes.add(cube(0.5f));  // 12 triangles
  const Handle<StandardMaterial> grey = stores.materials.add(textured_grey(white, AlphaMode::Opaque));
  Frame frame;
  const auto add = [&](Handle<Mesh> mesh, glm::vec3 at, glm::quat turn, bool casts) {
    DrawItem item;
    item.mesh = mesh;
    item.material = grey;
    item.world = math::to_matrix({at, turn, glm::vec3(1.0f)});
    item.casts_shadows = casts;
    frame.items.push_back(item);
  };
  const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
  add(dense, {9.0f, 0.0f, -6.0f}, glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0)), true);  // its left edge in view
  add(box, {-0.5f, 0.0f, -3.0f}, none, true);
  add(box, {0.5f, 0.0f, -3.0f}, none, false);
  add(box, {0.0f, 0.0f, 5.0f}, none, false);  // behind the camera
  DirectionalLight sun;
  sun.shadows = true;
  sun.cascades = CascadeConfig{1u, 0.1f, 20.0f, 20.0f, 0.2f};
  frame.directional_lights.push_back(sun);
  Camera camera;
  camera.projection = Perspective{1.2f, 0.1f, 100.0f};
  camera.tonemapping = Tonemapping::None;
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, {96, 64});
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  for (const DrawPass pass : {DrawPass::Shadow, DrawPass::Prepass, DrawPass::Shading}) {
    const std::vector<std::uint32_t>& items = last_item_triangles(*renderer_, pass);
    ASSERT_EQ(items.size(), frame.items.size());
    EXPECT_EQ(std::accumulate(items.begin(), items.end(), std::uint64_t{0}), last_pass_count(*renderer_, pass).triangles);
  }
  const std::vector<std::uint32_t>& shaded = last_item_triangles(*renderer_, DrawPass::Shading);
  EXPECT_GT(shaded[0], 0u);
  EXPECT_LT(shaded[0], 5000u);  // the clusters out of view are not drawn
  EXPECT_EQ(shaded[1], 12u);
  EXPECT_EQ(shaded[2], 12u);
  EXPECT_EQ(shaded[3], 0u);
  const std::vector<std::uint32_t>& cast = last_item_triangles(*renderer_, DrawPass::Shadow);
  EXPECT_GT(last_pass_count(*renderer_, DrawPass::Shadow).triangles, 0u);
  EXPECT_EQ(cast[2], 0u);
  EXPECT_EQ(cast[3], 0u);
}

// Multisampled, a pixel on a surface's edge is shaded at its centre, which may lie off the surface and
// past every depth its tile holds: a floor seen at a grazing angle against the clear colour, under a
// row of lamps just beyond its far end that light the points its far edge's pixels are shaded at,
// looks as it does through the draw's own list.
TEST_F(Features, MultisampledEdgesTakeTheLampsReachingTheirShadingPoints) {
  test::Stores stores;
  const Handle<Image> white = stores.images.add(solid_image(255, 255, 255, 255));
  const auto scene = [&](AlphaMode mode) {
    Frame frame;
    frame.ambient.brightness = 40.0f;
    StandardMaterial grey = textured_grey(white, mode);
    DrawItem floor;
    floor.mesh = stores.meshes.add(cuboid({20.0f, 0.1f, 18.0f}));
    floor.material = stores.materials.add(grey);
    const glm::quat turn = glm::angleAxis(0.06f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.15f, glm::vec3(0, 1, 0));
    floor.world = math::to_matrix({{0.0f, -1.05f, -11.0f}, turn, glm::vec3(1.0f)});  // far edge aslant
    frame.items.push_back(floor);
    for (int k = 0; k < 29; ++k) {
      PointLight lamp;
      lamp.position = {-14.0f + static_cast<float>(k), -1.0f, -23.6f};
      lamp.range = 3.3f;
      lamp.intensity = 4000000.0f;
      lamp.color = linear(1.0f, 0.5f, 0.2f);
      frame.point_lights.push_back(lamp);
    }
    Camera camera;
    camera.projection = Perspective{1.2f, 0.1f, 100.0f};
    camera.tonemapping = Tonemapping::None;
    camera.msaa_samples = 4;
    frame.cameras.push_back(camera);
    return frame;
  };
  const glm::uvec2 size{96, 64};
  const auto draw = [&](const Frame& frame) {
    render_frame(*renderer_, stores.refs(), frame, size);
    return read_pixels(*renderer_);
  };
  const Pixels own = draw(scene(AlphaMode::Mask));  // no prepass: the draw's list
  const Pixels tiled = draw(scene(AlphaMode::Opaque));
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  int edge_lit = 0;  // the lamps' colour shows only on the far edge's pixels
  for (std::size_t i = 0; i < own.rgba.size(); i += 4) edge_lit += own.rgba[i] > own.rgba[i + 2] + 20;
  EXPECT_GT(edge_lit, 0);
  EXPECT_EQ(tiled.rgba, own.rgba);
}

// A masked material over a texture of two texels, the first solid, the second cut away; laid out as
// `size` says (one row or one column).
StandardMaterial half_cutout(test::Stores& stores, glm::uvec2 size) {
  Image half;
  half.size = size;
  half.data = {255, 255, 255, 255, 255, 255, 255, 0};
  half.sampler.mag = half.sampler.min = Filter::Nearest;
  half.generate_mips = false;
  StandardMaterial cutout;
  cutout.base_color_texture = stores.images.add(half);
  cutout.alpha_mode = AlphaMode::Mask;
  return cutout;
}

// The opaque depth is laid before shading: the nearest surface still wins where surfaces overlap,
// a cut-out in front shows what lies behind its holes, and a surface lifted by its depth bias stays
// on top of the one it lies on; also when either wall is a mesh too dense for the prepass (drawn
// first in the shading pass, testing and writing depth as it goes).
TEST_F(Features, OverlapsCutoutsAndBiasedSurfacesUnderTheDepthPrepass) {
  struct Case {
    bool dense_far, dense_near;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "dense far " << c.dense_far << ", near " << c.dense_near);
    test::Stores stores;
    // A wall's front face as a fine grid: 5,202 triangles facing the camera.
    const Handle<Mesh> grid = stores.meshes.add(plane({10.0f, 10.0f}, 50));
    const auto make_dense = [&](DrawItem& item) {
      item.mesh = grid;
      item.world = item.world * math::to_matrix({{0.0f, 0.0f, 0.05f},
                                                glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)),
                                                glm::vec3(1.0f)});
    };
    Frame frame;
    frame.clear_color = kBlack;
    DrawItem far = wall(stores, linear(0.0f, 0.0f, 1.0f), 20.0f);  // far: blue
    if (c.dense_far) make_dense(far);
    frame.items.push_back(far);
    DrawItem near = wall(stores, linear(0.0f, 1.0f, 0.0f), 10.0f);  // nearer, left half: green
    near.world = math::to_matrix({{-5.0f, 0.0f, -10.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    if (c.dense_near) make_dense(near);
    frame.items.push_back(near);
    StandardMaterial cutout = half_cutout(stores, {1, 2});  // top texel solid, bottom one cut away
    cutout.base_color = linear(1.0f, 0.0f, 0.0f);
    cutout.unlit = true;
    DrawItem card;  // nearest, over the right half: red on top, a hole below
    card.mesh = stores.meshes.add(cuboid({1.0f, 2.0f, 0.01f}));
    card.material = stores.materials.add(cutout);
    card.world = math::to_matrix({{0.5f, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(card);
    StandardMaterial sticker;  // the far wall's own face, drawn first, lifted by its bias: white
    sticker.base_color = kWhite;
    sticker.unlit = true;
    sticker.depth_bias = 16.0f;
    DrawItem decal;
    decal.mesh = stores.meshes.add(cuboid({0.5f, 0.5f, 0.1f}));
    decal.material = stores.materials.add(sticker);
    decal.world = math::to_matrix({{-0.5f, -0.75f, -20.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.insert(frame.items.begin(), decal);
    Camera camera = flat_camera();
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels p = read_pixels(*renderer_);
    expect_rgb(pixel(p, 16, 16), {0, 255, 0});   // the near wall over the far one
    expect_rgb(pixel(p, 48, 16), {255, 0, 0});   // the card's solid half
    expect_rgb(pixel(p, 48, 48), {0, 0, 255});   // through the card's hole: the far wall
    expect_rgb(pixel(p, 16, 56), {0, 255, 0});   // the decal behind the near wall stays hidden
    frame.items.erase(frame.items.begin() + 2);  // without the near wall the decal shows on the far one
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels q = read_pixels(*renderer_);
    expect_rgb(pixel(q, 16, 56), {255, 255, 255});
    expect_rgb(pixel(q, 16, 16), {0, 0, 255});
  }
}

// A camera looking straight down at a grey ground from 5 units up.
Camera overhead() {
  Camera camera = flat_camera();
  camera.projection = Orthographic{0.0f, 100.0f, 4.0f};
  camera.world = math::to_matrix(math::looking_at({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}));
  return camera;
}

// A sun casting shadows down `direction` through `count` cascades, the first reaching `first_far` and
// the last `farthest`.
DirectionalLight cascaded_sun(glm::vec3 direction, std::uint32_t count, float first_far, float farthest) {
  DirectionalLight sun;
  sun.direction = glm::normalize(direction);
  sun.shadows = true;
  sun.cascades.count = count;
  sun.cascades.first_far = first_far;
  sun.cascades.maximum_distance = farthest;
  return sun;
}

// A rough grey ground of `mesh` (a 20 m plane unless given); its material also serves casters on it.
DrawItem ground(test::Stores& stores, const Mesh& mesh = plane({20.0f, 20.0f})) {
  StandardMaterial grey;
  grey.base_color = linear(0.5f, 0.5f, 0.5f);
  grey.perceptual_roughness = 1.0f;
  DrawItem item;
  item.mesh = stores.meshes.add(mesh);
  item.material = stores.materials.add(grey);
  return item;
}

TEST_F(Features, MaskedCutoutsCastShadowsOnlyWhereSolid) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  StandardMaterial cutout = half_cutout(stores, {2, 1});  // left texel solid, right texel cut away
  cutout.unlit = true;
  DrawItem card;
  card.mesh = stores.meshes.add(plane({2.0f, 2.0f}));
  card.material = stores.materials.add(cutout);
  card.world = math::to_matrix({{0.0f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  card.receives_shadows = false;
  frame.items.push_back(card);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.0f, -1.0f, -0.6f));  // the shadow falls beside the card
  sun.shadows = true;
  sun.cascades.maximum_distance = 20.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  frame.cameras.push_back(overhead());
  frame.shadow_map_size = 512;
  for (const bool one_tap : {false, true}) {  // the soft filter and the low settings' single comparison
    set_shadow_one_tap(*renderer_, one_tap);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels p = read_pixels(*renderer_);
    // The card spans x -1..1 and z -1..1; its shadow lands 0.6 further along -z (up in the picture).
    // Left of centre the card is solid: shadow there; right of centre it is cut away: sunlit ground.
    const int y = 12;  // z = -1.25: inside the shadow band, beyond the card's edge at z = -1 (row 16)
    EXPECT_LT(pixel(p, 20, y).r, 30) << one_tap;
    EXPECT_GT(pixel(p, 44, y).r, 80) << one_tap;
  }
  set_shadow_one_tap(*renderer_, false);
}

// The share of the pixels in [x0, x1) x [y0, y1) that `pred` holds for.
template <class Pred>
float share(const Pixels& p, glm::uvec2 from, glm::uvec2 to, Pred pred) {
  int hits = 0, all = 0;
  for (std::uint32_t y = from.y; y < to.y; ++y) {
    for (std::uint32_t x = from.x; x < to.x; ++x, ++all) hits += pred(pixel(p, x, y)) ? 1 : 0;
  }
  return static_cast<float>(hits) / static_cast<float>(std::max(all, 1));
}

TEST(VisibilityRanges, FadeAcrossTheirBands) {
  VisibilityRange range{2.0f, 4.0f, 10.0f, 20.0f, false};
  const struct {
    float distance, fade;
  } cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.5f}, {4.0f, 1.0f}, {7.0f, 1.0f},
               {10.0f, 1.0f}, {15.0f, 0.5f}, {20.0f, 0.0f}, {30.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(visibility_fade(range, c.distance), c.fade) << c.distance;
  // No band: a hard cut at its start.
  const VisibilityRange cut{0.0f, 0.0f, 5.0f, 5.0f, false};
  EXPECT_FLOAT_EQ(visibility_fade(cut, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(visibility_fade(cut, 4.99f), 1.0f);
  EXPECT_FLOAT_EQ(visibility_fade(cut, 5.0f), 0.0f);
  const VisibilityRange backwards{0.0f, 0.0f, 8.0f, 3.0f, false};  // end before start
  EXPECT_FLOAT_EQ(visibility_fade(backwards, 7.0f), 1.0f);
  EXPECT_FLOAT_EQ(visibility_fade(backwards, 8.0f), 0.0f);
  EXPECT_FLOAT_EQ(visibility_fade(VisibilityRange{}, 1e6f), 1.0f);  // the default shows at any distance
}

// A white wall fading out over 5..15 m in front of a red one: its dither keeps about half its pixels
// in the middle of the band, shows whole nearer and vanishes beyond, in the plain pass, over the depth
// prepass (lit, so it lays depth) and over the normal prepass, with no hole where it is left out.
TEST_F(Features, VisibilityRangesDitherTheirFadeBands) {
  test::Stores stores;
  const auto white_share = [](const Pixels& p) {
    return share(p, {0, 0}, kSmall, [](glm::u8vec4 c) { return c.g > 200; });
  };
  const auto red_share = [](const Pixels& p) {
    return share(p, {0, 0}, kSmall, [](glm::u8vec4 c) { return c.r > 200 && c.g < 180; });
  };
  const struct {
    float distance;
    bool use_box;
    float low, high;
  } cases[] = {{3.0f, false, 0.99f, 1.0f}, {10.0f, false, 0.4f, 0.6f}, {12.5f, false, 0.15f, 0.35f},
               {20.0f, false, 0.0f, 0.0f}, {10.0f, true, 0.4f, 0.6f}};
  for (const int look : {0, 1, 2}) {  // unlit, lit (depth prepass), lit with the normal prepass
    for (const auto& c : cases) {
      Frame frame;
      frame.ambient.brightness = 20000.0f;
      Camera camera = flat_camera();
      if (look == 2) camera.ambient_occlusion = AmbientOcclusion{};
      frame.cameras.push_back(camera);
      DrawItem back = wall(stores, linear(1.0f, 0.0f, 0.0f), 30.0f);
      DrawItem front = wall(stores, kWhite, c.distance);
      if (c.use_box) {
        // The mesh lies `distance` away while the item's origin stays at the camera: the box counts.
        Mesh mesh = cuboid({10.0f, 10.0f, 0.1f});
        for (glm::vec3& v : mesh.positions) v.z -= c.distance;
        front.mesh = stores.meshes.add(mesh);
        front.world = glm::mat4(1.0f);
      }
      if (look > 0) {
        for (DrawItem* item : {&back, &front}) {
          StandardMaterial m = *stores.materials.get(item->material);
          m.unlit = false;
          m.perceptual_roughness = 1.0f;
          item->material = stores.materials.add(m);
        }
      }
      front.visibility_range = VisibilityRange{0.0f, 0.0f, 5.0f, 15.0f, c.use_box};
      frame.items = {back, front};
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      ASSERT_TRUE(new_errors().empty()) << new_errors().front();
      const Pixels p = read_pixels(*renderer_);
      const float shown = white_share(p);
      EXPECT_GE(shown, c.low) << look << " at " << c.distance;
      EXPECT_LE(shown, c.high) << look << " at " << c.distance;
      EXPECT_NEAR(shown + red_share(p), 1.0f, 0.01f) << look << " at " << c.distance << ": holes";
    }
  }
}

// A fading copy keeps exactly its share of the 4x4 pattern, in every block, also at fades on a rank's
// edge (fade * 16 = r + 0.5: the rank goes) and with the copy's depth, so its 1 / w, changing a lot
// across the view: a wall tilted away from a perspective camera, over no laid depth and over the prepass.
// (A fade handed to the pixels as an interpolated value, off in its last bits, flips ranks on an edge.)
TEST_F(Features, VisibilityFadesKeepTheirShareOfTheDitherExactly) {
  test::Stores stores;
  const VisibilityRange range{0.0f, 0.0f, 0.0f, 32.0f, false};  // fade 1 - distance / 32
  // 17/32 and 15/32 lie on a rank's edge; 31/32 keeps 15, 1/32 none, 0.5 and 0.25 between edges.
  for (const float distance : {15.0f, 17.0f, 1.0f, 31.0f, 16.0f, 24.0f, 9.0f}) {
    const float fade = visibility_fade(range, distance);
    int kept = 0;
    for (int r = 0; r < 16; ++r) kept += fade * 16.0f > static_cast<float>(r) + 0.5f ? 1 : 0;
    for (const bool lit : {false, true}) {
      Frame frame;
      frame.ambient.brightness = 20000.0f;
      Camera camera;
      camera.projection = Perspective{1.0f, 0.1f, 1000.0f};
      camera.tonemapping = Tonemapping::None;
      frame.cameras.push_back(camera);
      DrawItem item = wall(stores, kWhite, distance);
      item.mesh = stores.meshes.add(cuboid({10.0f, 10.0f, 0.01f}));
      item.world = math::to_matrix({{0.0f, 0.0f, -distance},
                                    glm::angleAxis(glm::radians(45.0f), glm::vec3(1.0f, 0.0f, 0.0f)),
                                    glm::vec3(8.0f * distance)});
      if (lit) {
        StandardMaterial m = *stores.materials.get(item.material);
        m.unlit = false;
        m.perceptual_roughness = 1.0f;
        item.material = stores.materials.add(m);
      }
      item.visibility_range = range;
      frame.items = {item};
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      ASSERT_TRUE(new_errors().empty()) << new_errors().front();
      const Pixels p = read_pixels(*renderer_);
      for (std::uint32_t by = 0; by < kSmall.y; by += 4) {
        for (std::uint32_t bx = 0; bx < kSmall.x; bx += 4) {
          int shown = 0;
          for (std::uint32_t y = by; y < by + 4; ++y) {
            for (std::uint32_t x = bx; x < bx + 4; ++x) shown += pixel(p, x, y).g > 100 ? 1 : 0;
          }
          ASSERT_EQ(shown, kept) << "fade " << fade << (lit ? " lit" : " unlit") << " block " << bx << ", " << by;
        }
      }
    }
  }
}

// A shadow caster fading out dithers its shadow as well: about half of it is left mid band.
TEST_F(Features, VisibilityRangesFadeShadowsToo) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  StandardMaterial white;
  white.unlit = true;
  DrawItem card;
  card.mesh = stores.meshes.add(plane({2.0f, 2.0f}));
  card.material = stores.materials.add(white);
  card.world = math::to_matrix({{0.0f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  card.receives_shadows = false;
  frame.items.push_back(card);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.0f, -1.0f, -0.6f));
  sun.shadows = true;
  sun.cascades.maximum_distance = 20.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  frame.cameras.push_back(overhead());  // 4 m above the card
  frame.shadow_map_size = 512;
  // The shadow filter blends the dithered map's texels: the band's ground is lit about half way.
  const glm::uvec2 from{18, 10}, to{46, 14};  // inside the shadow band beyond the card (see above)
  const auto mean_red = [&] {
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels p = read_pixels(*renderer_);
    float sum = 0.0f;
    for (std::uint32_t y = from.y; y < to.y; ++y) {
      for (std::uint32_t x = from.x; x < to.x; ++x) sum += pixel(p, x, y).r;
    }
    return sum / static_cast<float>((to.x - from.x) * (to.y - from.y));
  };
  const float shadowed = mean_red();
  frame.items[1].visibility_range = VisibilityRange{0.0f, 0.0f, 1.0f, 2.0f, false};  // gone at 4 m
  const float lit = mean_red();
  frame.items[1].visibility_range = VisibilityRange{0.0f, 0.0f, 3.0f, 5.0f, false};  // half way at 4 m
  const float half = mean_red();
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_LT(shadowed, 30.0f);
  EXPECT_GT(lit, 80.0f);
  EXPECT_GT(half, shadowed + 0.25f * (lit - shadowed));
  EXPECT_LT(half, lit - 15.0f);
}

// A big ground split into clusters, seen in part under a shadowing sun: the camera and the cascades
// draw only the clusters they see, and the picture is the one of the whole mesh drawn.
TEST_F(Features, ClusteredMeshesDrawOnlyTheClustersInView) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores, plane({40.0f, 40.0f}, 99)));  // 20,000 triangles
  DrawItem post = unlit_block(stores, kWhite, 0.0f, {0.5f, 2.0f});
  post.world = math::to_matrix({{12.0f, 1.0f, 12.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  post.receives_shadows = false;
  frame.items.push_back(post);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.3f, -1.0f, 0.6f));
  sun.shadows = true;
  sun.cascades.count = 2;
  sun.cascades.maximum_distance = 30.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({8.0f, 4.0f, 8.0f}, {13.0f, 0.0f, 14.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  frame.shadow_map_size = 512;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels culled = read_pixels(*renderer_);
  const std::uint64_t culled_triangles = last_triangles(*renderer_);
  frame.items[0].frustum_culled = false;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels whole = read_pixels(*renderer_);
  const std::uint64_t whole_triangles = last_triangles(*renderer_);
  EXPECT_EQ(culled.rgba, whole.rgba);
  EXPECT_GE(whole_triangles, 3u * 20000u);  // the camera and both cascades
  EXPECT_LT(culled_triangles, whole_triangles * 2 / 3);
  // Each pass's share: the ground whole in both cascades (the post besides) and in the shading; the
  // shares add up to the frame's triangles.
  const PassCount shadow = last_pass_count(*renderer_, DrawPass::Shadow);
  const PassCount shading = last_pass_count(*renderer_, DrawPass::Shading);
  const PassCount prepass = last_pass_count(*renderer_, DrawPass::Prepass);
  EXPECT_GE(shadow.triangles, 2u * 20000u);
  EXPECT_GE(shadow.draws, 2u);
  EXPECT_GE(shading.triangles, 20000u);
  EXPECT_EQ(shadow.triangles + shading.triangles + prepass.triangles, whole_triangles);
  // The post's shadow shows on the ground it falls on.
  const auto darkest = *std::min_element(culled.rgba.begin(), culled.rgba.end());
  EXPECT_LT(darkest, 20);
}

// A cascade draws only the casters whose shadow can fall on a receiver in its own slice of the view,
// and only about the texels those receivers read: a post near the camera goes into the first cascade
// alone, a far one into the second alone, and one whose shadow falls behind the camera into none; the
// picture is the one of every caster drawn into every cascade, and each seen post's shadow shows.
// A 200 m ground with posts of `post` in `material` (the ground's own when none) standing at `zs` along
// the view of a camera 15 m over it; the sun's shadows fall up to 1.2 m along +x, through two cascades
// (25 and 80 m) in maps of 512 texels.
Frame posts_in_two_cascades(test::Stores& stores, Handle<Mesh> post, std::optional<Handle<StandardMaterial>> material,
                            std::initializer_list<float> zs) {
  Frame frame;
  frame.items.push_back(ground(stores, plane({200.0f, 200.0f})));
  for (const float z : zs) {
    DrawItem item;
    item.mesh = post;
    item.material = material.value_or(frame.items.front().material);
    item.world = math::to_matrix({{0.5f, 1.0f, z}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  frame.directional_lights.push_back(cascaded_sun({0.6f, -1.0f, 0.0f}, 2, 25.0f, 80.0f));
  frame.ambient.brightness = 0.0f;
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({0.0f, 15.0f, 0.0f}, {0.0f, 0.0f, -30.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  frame.shadow_map_size = 512;
  return frame;
}

TEST_F(Features, EachCascadeDrawsTheCastersWhoseShadowsFallInItsSlice) {
  test::Stores stores;
  const Mesh post_mesh = cuboid({1.0f, 2.0f, 1.0f});
  const auto post_triangles = static_cast<std::uint64_t>(post_mesh.indices.size() / 3);
  Frame frame = posts_in_two_cascades(stores, stores.meshes.add(post_mesh), std::nullopt, {-18.0f, -50.0f, 10.0f});  // near, far, behind
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels chosen = read_pixels(*renderer_);
  const PassCount shadow = last_pass_count(*renderer_, DrawPass::Shadow);
  EXPECT_EQ(shadow.triangles, 2u * 2u + 2u * post_triangles);  // the ground in both, each seen post once
  for (std::size_t i = 1; i < frame.items.size(); ++i) frame.items[i].frustum_culled = false;  // everywhere
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shadow).triangles, 2u * 2u + 2u * 3u * post_triangles);
  EXPECT_EQ(chosen.rgba, read_pixels(*renderer_).rgba);
  // Each seen post's shadow shows on the ground (the first cascade's and the second's): without it the
  // picture differs.
  for (const std::size_t post : {1u, 2u}) {
    frame.items[post].casts_shadows = false;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_NE(chosen.rgba, read_pixels(*renderer_).rgba) << post;
    frame.items[post].casts_shadows = true;
  }
}

// A frame that would draw into a layer of the shadow maps what it holds keeps the layer as it is (its
// draws still counted), and the picture is the one drawing the layer afresh gives. Any change to what a
// layer would hold draws it again, as fresh maps would.
TEST_F(Features, AShadowLayerHoldingTheSameDrawIsKept) {
  test::Stores stores;
  StandardMaterial grey;
  grey.base_color = linear(0.5f, 0.5f, 0.5f);
  const Handle<StandardMaterial> post_material = stores.materials.add(grey);
  StandardMaterial cut = grey;
  cut.alpha_mode = AlphaMode::Mask;
  cut.base_color.a = 0.0f;  // cut away wholly: no shadow
  const Handle<StandardMaterial> cut_material = stores.materials.add(cut);
  const Frame frame = posts_in_two_cascades(stores, stores.meshes.add(cuboid({1.0f, 2.0f, 1.0f})), post_material,
                                            {-18.0f, -50.0f});  // one in each cascade
  // Maps made anew (another size between) hold nothing: every layer is drawn.
  const auto afresh = [&](const Frame& f) {
    Frame other = f;
    other.shadow_map_size = 256;
    render_frame(*renderer_, stores.refs(), other, kSmall);
    render_frame(*renderer_, stores.refs(), f, kSmall);
    EXPECT_EQ(last_kept_shadow_layers(*renderer_), 0u);
    return read_pixels(*renderer_);
  };
  const Pixels first = afresh(frame);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const PassCount drawn = last_pass_count(*renderer_, DrawPass::Shadow);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(last_kept_shadow_layers(*renderer_), 2u);
  EXPECT_EQ(read_pixels(*renderer_).rgba, first.rgba);
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shadow).draws, drawn.draws);
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shadow).triangles, drawn.triangles);

  struct Change {
    const char* what;
    std::function<void(Frame&)> apply;
    std::uint32_t kept;  // layers left as they were
  };
  const Change changes[] = {
      {"the near post moved", [](Frame& f) { f.items[1].world[3].x += 0.5f; }, 1},
      {"the far post moved", [](Frame& f) { f.items[2].world[3].x -= 0.5f; }, 1},
      {"the near post casting none", [](Frame& f) { f.items[1].casts_shadows = false; }, 1},
      {"the near post in a cut-away material", [&](Frame& f) { f.items[1].material = cut_material; }, 1},
      {"the near post's material cut away",
       [&](Frame&) {
         StandardMaterial* m = stores.materials.edit(post_material);
         m->alpha_mode = AlphaMode::Mask;
         m->base_color.a = 0.0f;
       },
       0},
      {"the near post fading", [](Frame& f) { f.items[1].visibility_range = VisibilityRange{0.0f, 0.0f, 10.0f, 40.0f}; }, 1},
      {"the camera moved", [](Frame& f) { f.cameras[0].world[3].x += 0.5f; }, 0},
  };
  for (const Change& change : changes) {
    render_frame(*renderer_, stores.refs(), frame, kSmall);  // the maps hold the frame's draws
    Frame changed = frame;
    change.apply(changed);
    render_frame(*renderer_, stores.refs(), changed, kSmall);
    EXPECT_EQ(last_kept_shadow_layers(*renderer_), change.kept) << change.what;
    const Pixels then = read_pixels(*renderer_);
    EXPECT_NE(then.rgba, first.rgba) << change.what;
    EXPECT_EQ(then.rgba, afresh(changed).rgba) << change.what;
    *stores.materials.edit(post_material) = grey;
  }
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
}

// A closed two-sided caster's shadow is the one it casts from both sides: the map draws its front
// faces alone, which lie nearest the light wherever it shows, also for a mirrored copy (its winding
// turned). Blocks standing on the ground show it at their feet: the far sides' depths there lie in the
// ground's, a lit seam under the depth bias (made wide). An open copy of the same mesh (a hidden triangle inside
// added) is drawn from both sides: the pictures are equal.
TEST_F(Features, AClosedTwoSidedCasterCastsAsFromBothSides) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  StandardMaterial leaves;
  leaves.base_color = linear(0.4f, 0.6f, 0.3f);
  leaves.perceptual_roughness = 1.0f;
  leaves.double_sided = true;
  leaves.cull = Cull::None;
  // Each copy in a material of its own, so each goes out as a draw of its own.
  const Handle<StandardMaterial> materials[] = {stores.materials.add(leaves), stores.materials.add(leaves)};
  // A block on the ground and a taller one behind it, whose shadow falls over the first.
  Mesh blocks = cuboid({0.6f, 0.5f, 0.6f});
  for (glm::vec3& p : blocks.positions) p.y += 0.25f;
  const Mesh tall = cuboid({0.4f, 1.6f, 0.4f});
  const auto base = static_cast<std::uint32_t>(blocks.positions.size());
  for (const glm::vec3& p : tall.positions) blocks.positions.push_back(p + glm::vec3(0.3f, 0.8f, -0.9f));
  for (const std::uint32_t i : tall.indices) blocks.indices.push_back(base + i);
  ASSERT_TRUE(closed_surfaces(blocks, nullptr));
  Mesh open = blocks;
  const auto hidden = static_cast<std::uint32_t>(open.positions.size());
  for (const glm::vec3 p : {glm::vec3(0.0f, 0.2f, 0.0f), glm::vec3(0.1f, 0.2f, 0.0f), glm::vec3(0.0f, 0.3f, 0.0f)}) {
    open.positions.push_back(p);
    open.normals.push_back({0.0f, 0.0f, 1.0f});
    open.uv0.push_back({0.0f, 0.0f});
  }
  open.indices.insert(open.indices.end(), {hidden, hidden + 1, hidden + 2});
  ASSERT_FALSE(closed_surfaces(open, nullptr));
  const Handle<Mesh> closed_handle = stores.meshes.add(blocks), open_handle = stores.meshes.add(open);
  for (const int copy : {0, 1}) {
    DrawItem item;
    item.material = materials[copy];
    const glm::vec3 at(copy == 0 ? -0.9f : 0.9f, 0.0f, 0.4f);
    const glm::vec3 scale(copy == 0 ? 1.0f : -1.0f, 1.0f, 1.0f);  // the right copy mirrored
    item.world = math::to_matrix({at, glm::quat(1, 0, 0, 0), scale});
    frame.items.push_back(item);
  }
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.5f, -0.7f, 0.4f));  // shadows fall right and towards the camera
  sun.shadows = true;
  sun.shadow_depth_bias = 0.2f;  // a seam as wide as a few pixels
  sun.cascades.maximum_distance = 20.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  Camera camera = flat_camera();
  camera.projection = Orthographic{0.0f, 100.0f, 5.0f};
  camera.world = math::to_matrix(math::looking_at({0.0f, 3.0f, 3.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  frame.shadow_map_size = 512;
  for (const bool one_tap : {false, true}) {
    set_shadow_one_tap(*renderer_, one_tap);
    std::vector<Pixels> drawn;
    for (const Handle<Mesh> mesh : {closed_handle, open_handle}) {
      for (std::size_t i = 1; i < frame.items.size(); ++i) frame.items[i].mesh = mesh;
      render_frame(*renderer_, stores.refs(), frame, glm::uvec2(256, 256));
      ASSERT_TRUE(new_errors().empty()) << new_errors().front();
      drawn.push_back(read_pixels(*renderer_));
    }
    EXPECT_EQ(drawn[0].rgba, drawn[1].rgba) << one_tap;
  }
  set_shadow_one_tap(*renderer_, false);
}

// A shaded point reads the nearest cascade reaching past its view depth, whatever the light's number of
// cascades: a post standing in each cascade's slice casts its shadow there (each cascade draws only the
// casters of its own slice, so a point reading another cascade loses it), and one past the last
// cascade's far bound casts none. The posts grow with their distance, so each shadow spans some pixels.
TEST_F(Features, EachPointReadsTheCascadeOfItsDepthAndPastTheLastIsLit) {
  // With a first far bound of 30 m and a last of 240 m the bounds are 240; 30, 240; 30, 84.9, 240; and
  // 30, 60, 120, 240. The posts stand at these view depths, and their shadows lie within one slice of
  // four cascades each, the last's beyond the last bound.
  constexpr std::array<float, 4> kShadowed{25.0f, 45.0f, 90.0f, 180.0f};
  constexpr float kPastTheLast = 330.0f;
  const glm::vec3 eye(0.0f, 30.0f, 0.0f);
  const glm::vec3 forward = glm::normalize(glm::vec3(0.0f, -30.0f, -60.0f));
  for (const std::uint32_t cascades : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(cascades);
    test::Stores stores;
    Frame frame;
    frame.items.push_back(ground(stores, plane({1000.0f, 1000.0f})));
    const Handle<StandardMaterial> material = frame.items.back().material;
    const Handle<Mesh> post_mesh = stores.meshes.add(cuboid({1.0f, 2.0f, 4.0f}));
    std::vector<float> depths(kShadowed.begin(), kShadowed.end());
    depths.push_back(kPastTheLast);
    for (std::size_t i = 0; i < depths.size(); ++i) {
      // The ground point at this view depth straight ahead, the post beside it on alternate sides.
      const float d = (depths[i] - glm::dot(glm::vec3(0.0f, -eye.y, 0.0f), forward)) / -forward.z;
      const float scale = d / 10.0f;
      const float side = i % 2 == 0 ? -0.3f : 0.2f;
      DrawItem post;
      post.mesh = post_mesh;
      post.material = material;
      post.world = math::to_matrix({{side * d, scale, -d}, glm::quat(1, 0, 0, 0), glm::vec3(scale)});
      frame.items.push_back(post);
    }
    // The shadows fall beside the posts, at their depths.
    frame.directional_lights.push_back(cascaded_sun({1.0f, -0.6f, 0.0f}, cascades, 30.0f, 240.0f));
    frame.ambient.brightness = 0.0f;
    Camera camera;
    camera.tonemapping = Tonemapping::None;
    camera.projection = Perspective{1.6f, 0.1f, 1000.0f};
    camera.world = math::to_matrix(math::looking_at(eye, eye + forward, {0.0f, 1.0f, 0.0f}));
    frame.cameras.push_back(camera);
    frame.shadow_map_size = 512;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels all = read_pixels(*renderer_);
    for (std::size_t i = 0; i < depths.size(); ++i) {
      DrawItem& post = frame.items[i + 1];
      post.casts_shadows = false;
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      const bool shows = read_pixels(*renderer_).rgba != all.rgba;
      EXPECT_EQ(shows, depths[i] != kPastTheLast) << "post at a view depth of " << depths[i] << " m";
      post.casts_shadows = true;
    }
  }
}

// The renderer's forward programs, as features, forgotten (deleted) first by forget_forward_programs:
// after a frame, those its draws took.
void forget_forward_programs(Renderer& renderer, gl::ProgramKind kind = gl::ProgramKind::Forward) {
  auto& programs = renderer.state->programs;
  for (auto it = programs.begin(); it != programs.end();) {
    if (it->first.kind == kind && !it->second.queued) {
      glDeleteProgram(it->second.id);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<gl::Features> forward_programs(const Renderer& renderer, gl::ProgramKind kind = gl::ProgramKind::Forward) {
  std::vector<gl::Features> features;
  for (const auto& [key, program] : renderer.state->programs) {
    if (key.kind == kind && program.id) features.push_back(key.features);
  }
  return features;
}

bool any_with(const std::vector<gl::Features>& programs, gl::Features feature) {
  return std::any_of(programs.begin(), programs.end(), [&](gl::Features f) { return (f & feature) != 0; });
}

// Whether two pictures are the same in their left (or right) half.
bool same_half(const Pixels& a, const Pixels& b, bool left) {
  for (std::uint32_t y = 0; y < a.size.y; ++y) {
    for (std::uint32_t x = left ? 0 : a.size.x / 2; x < (left ? a.size.x / 2 : a.size.x); ++x) {
      if (pixel(a, x, y) != pixel(b, x, y)) return false;
    }
  }
  return true;
}

// A camera at the origin looking down -Z over grey 10 m blocks (one mesh, one material) standing at
// (x, -depth), lit by a dim sun casting shadows over `cascades` cascades (none: no shadows) that reach
// 100 m, the first 20 m.
struct BlockScene {
  test::Stores stores;
  Frame frame;
  Handle<Mesh> mesh;
  Handle<StandardMaterial> material;

  BlockScene(std::uint32_t cascades, std::uint32_t samples) {
    mesh = stores.meshes.add(cuboid({10.0f, 10.0f, 10.0f}));
    material = ground(stores).material;
    DirectionalLight sun = cascaded_sun({0.4f, -1.0f, -0.3f}, std::max(cascades, 1u), 20.0f, 100.0f);
    sun.illuminance = 40.0f;
    sun.shadows = cascades > 0;
    frame.directional_lights.push_back(sun);
    frame.ambient.brightness = 0.0f;
    Camera camera;
    camera.tonemapping = Tonemapping::None;
    camera.projection = Perspective{1.0f, 0.1f, 1000.0f};
    camera.msaa_samples = samples;
    frame.cameras.push_back(camera);
    frame.shadow_map_size = 256;
  }
  void code(ExtensionId id) { stores.materials.edit(material)->extension = ExtensionData{id, {}}; }
  // Draws a frame with the forward programs built afresh: the features of those it builds.
  std::vector<gl::Features> drawn_programs(Renderer& renderer) {
    forget_forward_programs(renderer);
    render_frame(renderer, stores.refs(), frame, kSmall);
    return forward_programs(renderer);
  }
  void block(float x, float depth) {
    DrawItem item;
    item.mesh = mesh;
    item.material = material;
    item.world = math::to_matrix({{x, 0.0f, -depth}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
};

// Material code that reads the vertex colour keeps it, on a mesh without colours too (white there).
TEST_F(Features, MaterialCodeNamingTheVertexColourKeepsIt) {
  const ExtensionId reads = register_material_extension(*renderer_, {"reads_the_vertex_colour", R"(
void extend_material(inout PbrInput pbr) { pbr.base_color *= v.color; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  BlockScene scene(1, 1);
  scene.block(0.0f, 20.0f);
  EXPECT_FALSE(any_with(scene.drawn_programs(*renderer_), gl::kVertexColors));
  const Pixels plain = read_pixels(*renderer_);
  scene.code(reads);
  EXPECT_TRUE(any_with(scene.drawn_programs(*renderer_), gl::kVertexColors));
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_TRUE(read_pixels(*renderer_).rgba == plain.rgba);
}

// A draw lying wholly past the last cascade's far bound (its sphere's nearest view depth) is shaded
// without the shadow lookup, which finds every point there lit; one nearer, or straddling the bound,
// keeps it, whatever the number of cascades, as does a multisampled one (its pixel may be shaded at a
// point off the triangle) and one whose material code may move the shaded point (not one that only
// reads it).
TEST_F(Features, ADrawWhollyPastTheLastCascadeLeavesOutTheShadowLookup) {
  const ExtensionId reads = register_material_extension(*renderer_, {"reads_the_point", R"(
void extend_material(inout PbrInput pbr) { vec3 p = pbr.world_position; pbr.base_color.rgb *= 1.0 + 0.0 * p.x; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  const ExtensionId moves = register_material_extension(*renderer_, {"moves_the_point", R"(
void extend_material(inout PbrInput pbr) { pbr.world_position = view.camera_position.xyz; }
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)"});
  struct Case {
    float depth;  // of the block's centre; its sphere reaches 8.7 m about it
    std::uint32_t cascades, samples;
    int code;  // 0: none, 1: reads the point, 2: moves it
    bool lookup;
  };
  constexpr Case kCases[] = {
      {50.0f, 1, 1, 0, true}, {100.0f, 1, 1, 0, true}, {120.0f, 1, 1, 0, false},
      {50.0f, 2, 1, 0, true}, {100.0f, 2, 1, 0, true}, {120.0f, 2, 1, 0, false},
      {50.0f, 4, 1, 0, true}, {100.0f, 4, 1, 0, true}, {120.0f, 4, 1, 0, false},
      {120.0f, 2, 4, 0, true}, {120.0f, 2, 1, 1, false}, {120.0f, 2, 1, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.depth << " m, " << c.cascades << " cascades, " << c.samples << " samples, code "
                                    << c.code);
    BlockScene scene(c.cascades, c.samples);
    if (c.code != 0) scene.code(c.code == 1 ? reads : moves);
    scene.block(0.0f, c.depth);
    const std::vector<gl::Features> programs = scene.drawn_programs(*renderer_);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(any_with(programs, gl::kShadows), c.lookup);
  }
}

// Past the shadows' reach a block draws the same picture without the lookup as with it: drawn as one
// instanced draw with a copy within the reach (on the right), it keeps the lookup; alone it leaves it out.
TEST_F(Features, ABlockPastTheShadowsReachDrawsAsWithTheLookup) {
  for (const std::uint32_t cascades : {1u, 2u, 4u}) {
    SCOPED_TRACE(cascades);
    BlockScene scene(cascades, 1);
    scene.block(-30.0f, 120.0f);
    scene.block(12.0f, 50.0f);
    EXPECT_TRUE(any_with(scene.drawn_programs(*renderer_), gl::kShadows));
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels with_lookup = read_pixels(*renderer_);
    scene.frame.items.pop_back();
    EXPECT_FALSE(any_with(scene.drawn_programs(*renderer_), gl::kShadows));
    const Pixels alone = read_pixels(*renderer_);
    EXPECT_TRUE(same_half(alone, with_lookup, true));
    int shown = 0;  // the far block shows in the left half
    for (std::uint32_t y = 0; y < kSmall.y; ++y) {
      for (std::uint32_t x = 0; x < kSmall.x / 2; ++x) shown += pixel(alone, x, y) != pixel(alone, 0, 0);
    }
    EXPECT_GT(shown, 4);
  }
}

// A clustered ground read with the shadow lookup that reaches past the shadows goes out as two draws:
// its clusters within the reach, and those past it without the lookup. It draws the same triangles and,
// with nothing casting a shadow, the same picture as drawn whole without shadows.
TEST_F(Features, AClusteredGroundReachingPastTheShadowsIsDrawnInTwoParts) {
  BlockScene scene(2, 1);
  DrawItem strip;
  strip.mesh = scene.stores.meshes.add(plane({40.0f, 300.0f}, 99));  // 20,000 triangles facing +Y
  strip.material = scene.material;
  strip.casts_shadows = false;
  strip.world = math::to_matrix({{0.0f, -3.0f, -150.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  scene.frame.items.push_back(strip);
  const std::vector<gl::Features> programs = scene.drawn_programs(*renderer_);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_TRUE(any_with(programs, gl::kShadows));
  EXPECT_TRUE(std::any_of(programs.begin(), programs.end(), [](gl::Features f) { return (f & gl::kShadows) == 0; }));
  const PassCount parts = last_pass_count(*renderer_, DrawPass::Shading);
  EXPECT_EQ(parts.draws, 2u);
  const Pixels split = read_pixels(*renderer_);
  scene.frame.directional_lights[0].shadows = false;
  render_frame(*renderer_, scene.stores.refs(), scene.frame, kSmall);
  const PassCount whole = last_pass_count(*renderer_, DrawPass::Shading);
  EXPECT_EQ(whole.draws, 1u);
  EXPECT_EQ(whole.triangles, parts.triangles);
  EXPECT_EQ(read_pixels(*renderer_).rgba, split.rgba);
}

// A draw lying wholly nearer than a linear fog's start is shaded without the fog, which covers nothing
// there; one straddling the start or beyond it keeps it, as do all under another falloff, a multisampled
// one, one whose occludable light is written (the fog's share of it is worked out as a difference) and
// one whose material code names the fog. With the fog, a near block drawn together with a far copy (on
// the left) shows as without it.
TEST_F(Features, ADrawNearerThanTheFogStartLeavesOutTheFog) {
  const ExtensionId fog_code = register_material_extension(*renderer_, {"names_the_fog", R"(
void extend_material(inout PbrInput pbr) {}
vec4 extend_output(PbrInput pbr, vec4 lit) { return pbr.fog ? lit : vec4(1.0); }
)"});
  struct Case {
    float depth;
    FogFalloff falloff;
    std::uint32_t samples;
    bool occlusion, code, fog;
  };
  constexpr Case kCases[] = {
      {50.0f, FogFalloff::Linear, 1, false, false, false}, {80.0f, FogFalloff::Linear, 1, false, false, true},
      {150.0f, FogFalloff::Linear, 1, false, false, true}, {50.0f, FogFalloff::Exponential, 1, false, false, true},
      {50.0f, FogFalloff::Linear, 4, false, false, true},  {50.0f, FogFalloff::Linear, 1, true, false, true},
      {50.0f, FogFalloff::Linear, 1, false, true, true},
  };
  const auto fogged = [](BlockScene& scene, FogFalloff falloff, bool occlusion) {
    DistanceFog fog;
    fog.falloff = falloff;
    fog.start = 80.0f;
    fog.end = 300.0f;
    fog.density = 0.01f;
    scene.frame.cameras[0].fog = fog;
    if (occlusion) scene.frame.cameras[0].ambient_occlusion = AmbientOcclusion{};
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.depth << " m, falloff " << static_cast<int>(c.falloff) << ", " << c.samples
                                    << " samples, occlusion " << c.occlusion << ", code " << c.code);
    BlockScene scene(0, c.samples);
    fogged(scene, c.falloff, c.occlusion);
    if (c.code) scene.code(fog_code);
    scene.block(0.0f, c.depth);
    const std::vector<gl::Features> programs = scene.drawn_programs(*renderer_);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(any_with(programs, gl::kFog), c.fog);
  }
  BlockScene scene(0, 1);
  fogged(scene, FogFalloff::Linear, false);
  scene.block(12.0f, 40.0f);
  scene.block(-40.0f, 150.0f);
  EXPECT_TRUE(any_with(scene.drawn_programs(*renderer_), gl::kFog));
  const Pixels with_fog = read_pixels(*renderer_);
  scene.frame.items.pop_back();
  EXPECT_FALSE(any_with(scene.drawn_programs(*renderer_), gl::kFog));
  EXPECT_TRUE(same_half(read_pixels(*renderer_), with_fog, false));
}

// Copies of one clustered mesh in one material go out in one multi-draw, each at its own place.
TEST_F(Features, CopiesOfAClusteredMeshShareOneMultiDraw) {
  test::Stores stores;
  Frame frame;
  frame.cameras.push_back(flat_camera());
  DrawItem left = unlit_block(stores, linear(1.0f, 0.0f, 0.0f), 5.0f, {0.8f, 1.6f});
  left.mesh = stores.meshes.add(plane({0.8f, 1.6f}, 99));  // 20,000 triangles facing +Y
  left.world = math::to_matrix({{-0.5f, 0.0f, -5.0f}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)),
                                glm::vec3(1.0f)});
  left.casts_shadows = false;
  StandardMaterial& red = *stores.materials.edit(left.material);
  red.double_sided = true;
  frame.items.push_back(left);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const std::uint32_t one = last_draw_calls(*renderer_);
  DrawItem right = left;
  right.world[3].x = 0.5f;
  frame.items.push_back(right);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_EQ(last_draw_calls(*renderer_), one);
  EXPECT_EQ(last_triangles(*renderer_), 2u * 20000u);
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 16, 32), {255, 0, 0});
  expect_rgb(pixel(p, 48, 32), {255, 0, 0});
  expect_rgb(pixel(p, 32, 4), {0, 0, 0});
}

// A big flat ground with a distance table: far clusters go out at coarser levels (a flat grid loses
// nothing of its shape), so the picture stays while fewer triangles are submitted.
TEST_F(Features, ClusterLevelsOfDetailFollowTheDistanceTable) {
  test::Stores stores;
  Frame frame;
  StandardMaterial green;
  green.base_color = linear(0.1f, 0.6f, 0.2f);
  green.unlit = true;
  Mesh ground_mesh = plane({200.0f, 200.0f}, 199);  // 80,000 triangles
  DrawItem ground;
  ground.mesh = stores.meshes.add(ground_mesh);
  ground.material = stores.materials.add(green);
  ground.casts_shadows = false;
  frame.items.push_back(ground);
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({0.0f, 6.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels full = read_pixels(*renderer_);
  const std::uint64_t full_triangles = last_triangles(*renderer_);
  ground_mesh.lod_distances = {20.0f, 40.0f, 80.0f};
  frame.items[0].mesh = stores.meshes.add(ground_mesh);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels coarse = read_pixels(*renderer_);
  EXPECT_LT(last_triangles(*renderer_), full_triangles / 3);
  int off = 0;
  for (std::size_t i = 0; i < full.rgba.size(); ++i) off += std::abs(full.rgba[i] - coarse.rgba[i]) > 8 ? 1 : 0;
  EXPECT_LT(off, 3 * 64 * 64 / 100);
}

// A steep bumpy grid drawn by its blocks at mixed levels (near ones whole, farther ones on every 2nd and
// every 8th line) shows no crack: looking over it, no pixel of the magenta clear colour comes through
// between neighbouring blocks, whether the coarsest blocks keep their whole outline or a lighter one
// over skirts (fewer triangles), seen from above or low over it.
TEST_F(Features, AGridDrawnByItsBlocksAtMixedLevelsShowsNoCrack) {
  constexpr std::uint32_t kQuads = 256, kBlock = 16;
  constexpr glm::uvec2 kSize{256, 256};
  Mesh grid;
  for (std::uint32_t r = 0; r <= kQuads; ++r) {
    for (std::uint32_t c = 0; c <= kQuads; ++c) {
      const float x = static_cast<float>(c) - 128.0f, z = static_cast<float>(r) - 128.0f;
      const float y = 3.0f * std::sin(1.3f * x) * std::cos(1.1f * z);
      grid.positions.emplace_back(x, y, z);
      grid.normals.emplace_back(0.0f, 1.0f, 0.0f);
      const float t = (y + 3.0f) / 6.0f;  // shaded by height, so the still shows the bumps each level keeps
      grid.colors.emplace_back(0.05f + 0.5f * t, 0.15f + 0.6f * t, 0.05f + 0.2f * t, 1.0f);
    }
  }
  for (std::uint32_t r = 0; r < kQuads; ++r) {
    for (std::uint32_t c = 0; c < kQuads; ++c) {
      const std::uint32_t a = r * (kQuads + 1) + c, b = a + kQuads + 1;
      grid.indices.insert(grid.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
  grid.lod_distances = {70.0f, 90.0f};  // the blocks in view lie from about 50 to 140 m away
  Mesh skirted = grid;
  const std::optional<ClusteredMesh> blocks = grid_clusters(grid, {kQuads, kQuads}, kBlock);
  const std::optional<ClusteredMesh> skirted_blocks = skirted_grid_clusters(skirted, {kQuads, kQuads}, kBlock);
  ASSERT_TRUE(blocks);
  ASSERT_TRUE(skirted_blocks);
  EXPECT_GT(skirted.positions.size(), grid.positions.size());
  grid.made_clusters = std::make_shared<const ClusteredMesh>(*blocks);
  skirted.made_clusters = std::make_shared<const ClusteredMesh>(*skirted_blocks);
  const struct {
    const char* name;
    glm::vec3 eye, target;
  } views[] = {{"above", {0.0f, 60.0f, -42.0f}, {0.0f, 0.0f, 0.0f}}, {"low", {0.0f, 30.0f, -128.0f}, {0.0f, 0.0f, 0.0f}}};
  std::uint64_t outlined = 0, lighter = 0;
  for (const Mesh* mesh : {&grid, &skirted}) {
    for (const auto& view : views) {
      test::Stores stores;
      StandardMaterial green;
      green.unlit = true;
      Frame frame;
      frame.clear_color = linear(1.0f, 0.0f, 1.0f);
      DrawItem ground;
      ground.mesh = stores.meshes.add(*mesh);
      ground.material = stores.materials.add(green);
      ground.casts_shadows = false;
      frame.items.push_back(ground);
      Camera camera;
      camera.tonemapping = Tonemapping::None;
      camera.projection = Perspective{1.0f, 0.1f, 1000.0f};
      camera.world = math::to_matrix(math::looking_at(view.eye, view.target, {0.0f, 1.0f, 0.0f}));
      frame.cameras.push_back(camera);
      render_frame(*renderer_, stores.refs(), frame, kSize);
      ASSERT_TRUE(new_errors().empty()) << new_errors().front();
      const std::uint64_t triangles = last_pass_count(*renderer_, DrawPass::Shading).triangles;
      EXPECT_LT(triangles, grid.indices.size() / 3 / 4) << view.name;  // coarser
      if (std::string_view(view.name) == "above") (mesh == &grid ? outlined : lighter) = triangles;
      const Pixels pixels = read_pixels(*renderer_);
      std::size_t through = 0;
      // The rows of the ground: from the low eye the upper part of the picture is sky.
      const std::size_t from = std::string_view(view.name) == "low" ? pixels.rgba.size() / 2 : 0;
      for (std::size_t i = from; i + 3 < pixels.rgba.size(); i += 4) {
        through += pixels.rgba[i] > 200 && pixels.rgba[i + 1] < 60 && pixels.rgba[i + 2] > 200 ? 1 : 0;
      }
      EXPECT_EQ(through, 0u) << (mesh == &grid ? "outlined " : "skirted ") << view.name;
    }
  }
  EXPECT_LT(lighter, outlined);
}

// A small mesh with levels is drawn coarser when far; a scope, seeing it as big as from near, draws it
// whole.
TEST_F(Features, AScopedCameraPicksLevelsBySizeOnScreen) {
  test::Stores stores;
  Frame frame;
  Mesh ball = uv_sphere(1.0f, 24, 12);
  ball.lod_distances = {30.0f, 80.0f};
  const auto whole = static_cast<std::uint64_t>(ball.indices.size() / 3);
  StandardMaterial plain;
  plain.unlit = true;
  DrawItem item;
  item.mesh = stores.meshes.add(ball);
  item.material = stores.materials.add(plain);
  item.casts_shadows = false;
  item.world = math::to_matrix({{0.0f, 0.0f, -50.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(item);
  Camera camera;
  camera.projection = Perspective{1.0f, 0.1f, 1000.0f};
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const std::uint64_t wide = last_pass_count(*renderer_, DrawPass::Shading).triangles;
  EXPECT_GT(wide, 0u);
  EXPECT_LT(wide, whole / 2);
  frame.cameras[0].projection = Perspective{0.2f, 0.1f, 1000.0f};  // five times closer on screen
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shading).triangles, whole);
}

// Levels a mesh chooses per triangle go by size on screen too: past its distance an open view draws the
// coarser level (here every other triangle), while a view as narrow as a scope sees the same clusters
// magnified and draws them whole, as if the mesh had no levels.
TEST_F(Features, ChosenLevelsKeepTheirTrianglesThroughANarrowView) {
  test::Stores stores;
  StandardMaterial plain;
  plain.unlit = true;
  Mesh whole = plane({100.0f, 100.0f}, 99);  // 20,000 triangles in cells of 25 m
  whole.cluster_cell = 25.0f;
  Mesh levelled = whole;
  levelled.triangle_levels.resize(levelled.indices.size() / 3);
  for (std::size_t t = 0; t < levelled.triangle_levels.size(); ++t) levelled.triangle_levels[t] = t % 2 == 0 ? 0 : 3;
  levelled.lod_distances = {30.0f};  // the clusters lie 130 m and more away
  const Handle<Mesh> meshes[2] = {stores.meshes.add(whole), stores.meshes.add(levelled)};
  Frame frame;
  DrawItem ground;
  ground.material = stores.materials.add(plain);
  ground.casts_shadows = false;
  ground.world = math::to_matrix({{0.0f, 0.0f, -200.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(ground);
  Camera camera;
  camera.world = math::to_matrix(math::looking_at({0.0f, 40.0f, 0.0f}, {0.0f, 0.0f, -200.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  const auto triangles = [&](float half_fov_tan, Handle<Mesh> mesh) {
    frame.items[0].mesh = mesh;
    frame.cameras[0].projection = Perspective{2.0f * std::atan(half_fov_tan), 0.1f, 1000.0f};
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty());
    return last_pass_count(*renderer_, DrawPass::Shading).triangles;
  };
  constexpr float kOpenEye = 0.75f;  // the tangent of half a standing eye's vertical field of view
  const std::uint64_t open = triangles(kOpenEye, meshes[0]);
  ASSERT_GT(open, 0u);
  EXPECT_EQ(triangles(kOpenEye, meshes[1]) * 2, open);
  const std::uint64_t narrow = triangles(0.05f, meshes[0]);  // fifteen times magnified
  ASSERT_GT(narrow, 0u);
  EXPECT_EQ(triangles(0.05f, meshes[1]), narrow);
}

// Which opaque items lay their depth before they are shaded: those big on screen for their triangles
// (at least 300 pixels a triangle over their sphere), and any a lamp of the camera's tile lists reaches
// or, with ambient occlusion, any not too dense for the prepass; never masked or unlit ones.
TEST_F(Features, TheDepthPrepassTakesWhatIsBigOnScreenForItsTrianglesAndWhatTheLampListsNeed) {
  test::Stores stores;
  StandardMaterial grey;
  grey.base_color = linear(0.5f, 0.5f, 0.5f);
  StandardMaterial unlit = grey;
  unlit.unlit = true;
  StandardMaterial masked = grey;
  masked.alpha_mode = AlphaMode::Mask;
  const Handle<Mesh> block = stores.meshes.add(cuboid({10.0f, 10.0f, 0.1f}));  // 12 triangles
  const Handle<Mesh> ball = stores.meshes.add(*icosphere(4.0f, 3));            // 320 triangles
  const Handle<Mesh> ground = stores.meshes.add(plane({10.0f, 10.0f}, 49));    // 5,000 triangles
  struct Case {
    const char* name;
    Handle<Mesh> mesh;
    const StandardMaterial& material;
    float distance;
    bool lamp, occlusion, lays;
  };
  const Case cases[] = {
      {"a block filling the view", block, grey, 5.0f, false, false, true},
      {"the block far off", block, grey, 60.0f, false, false, false},
      {"the far block, a lamp by it", block, grey, 60.0f, true, false, true},
      {"the far block, with ambient occlusion", block, grey, 60.0f, false, true, true},
      {"a ball filling the view, 13 pixels a triangle", ball, grey, 5.0f, false, false, false},
      {"the ball with ambient occlusion", ball, grey, 5.0f, false, true, true},
      {"a dense ground filling the view, with ambient occlusion", ground, grey, 5.0f, false, true, false},
      {"the dense ground, a lamp by it", ground, grey, 5.0f, true, false, true},
      {"the filling block, unlit", block, unlit, 5.0f, true, true, false},
      {"the filling block, masked", block, masked, 5.0f, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    DrawItem item;
    item.mesh = c.mesh;
    item.material = stores.materials.add(c.material);
    const glm::quat facing = c.mesh == ground ? glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0)) : glm::quat(1, 0, 0, 0);
    item.world = math::to_matrix({{0.0f, 0.0f, -c.distance}, facing, glm::vec3(1.0f)});
    frame.items.push_back(item);
    if (c.lamp) {
      PointLight lamp;
      lamp.position = {0.0f, 0.0f, 1.0f - c.distance};
      lamp.range = 3.0f;
      frame.point_lights.push_back(lamp);
    }
    Camera camera;
    camera.projection = Perspective{1.2f, 0.1f, 100.0f};
    camera.tonemapping = Tonemapping::None;
    if (c.occlusion) camera.ambient_occlusion = AmbientOcclusion{};
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    ASSERT_GT(last_item_triangles(*renderer_, DrawPass::Shading).at(0), 0u);
    EXPECT_EQ(last_item_triangles(*renderer_, DrawPass::Prepass).at(0) > 0, c.lays);
  }
}

// Opaque items left out of the prepass are drawn before the rest at their own depth, so at one depth
// the first drawn shows; one drawn last comes after all of them.
TEST_F(Features, AnItemDrawnLastComesAfterTheOtherOpaqueItems) {
  test::Stores stores;
  Frame frame;
  const Handle<Mesh> dense = stores.meshes.add(plane({4.0f, 4.0f}, 49));  // 5,000 triangles: no prepass
  const auto facing = [&](Color color) {
    StandardMaterial material;
    material.base_color = color;
    material.unlit = true;
    DrawItem item;
    item.mesh = dense;
    item.material = stores.materials.add(material);
    item.world = math::to_matrix({{0.0f, 0.0f, -5.0f}, glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0)), glm::vec3(1.0f)});
    return item;
  };
  frame.items = {facing(linear(1.0f, 0.0f, 0.0f)), facing(linear(0.0f, 1.0f, 0.0f))};
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 0, 0});
  frame.items[0].drawn_last = true;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 255, 0});
}

// Items on the parts of one mesh of parts, in one material, go out as one draw a depth-only pass (the
// shading pass keeps the fading ones apart), each placed and dithered by its own visibility range: the
// left half fading mid band keeps about half its pixels, the right half nearer stays whole, both over
// the red wall behind. A part the mesh lacks draws nothing.
TEST_F(Features, PartsOfOneMeshGoOutAsOneDrawEachFadingByItself) {
  test::Stores stores;
  Mesh halves;
  for (const float x : {-0.5f, 0.5f}) {
    const Mesh half = cuboid({1.0f, 2.0f, 0.1f});
    const auto base = static_cast<std::uint32_t>(halves.positions.size());
    halves.parts.push_back(static_cast<std::uint32_t>(halves.indices.size()));
    for (const glm::vec3& v : half.positions) halves.positions.push_back(v + glm::vec3(x, 0.0f, 0.0f));
    halves.normals.insert(halves.normals.end(), half.normals.begin(), half.normals.end());
    halves.uv0.insert(halves.uv0.end(), half.uv0.begin(), half.uv0.end());
    for (const std::uint32_t i : half.indices) halves.indices.push_back(base + i);
  }
  StandardMaterial white;  // lit, as unlit items lay no depth first
  white.base_color = linear(0.0f, 0.0f, 0.0f);
  white.emissive = linear(1.0f, 1.0f, 1.0f);
  DrawItem part;
  part.mesh = stores.meshes.add(halves);
  part.material = stores.materials.add(white);
  part.visibility_range = VisibilityRange{0.0f, 0.0f, 5.0f, 15.0f, true};
  const auto at = [&](std::uint32_t k, float distance) {
    DrawItem item = part;
    item.part = k;
    item.world = math::to_matrix({{0.0f, 0.0f, -distance}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    return item;
  };
  Frame frame;
  frame.cameras.push_back(flat_camera());
  frame.ambient.brightness = 0.0f;
  DrawItem red_wall = wall(stores, linear(1.0f, 0.0f, 0.0f), 30.0f);
  StandardMaterial red = white;
  red.emissive = linear(1.0f, 0.0f, 0.0f);
  red_wall.material = stores.materials.add(red);
  frame.items = {red_wall, at(0, 10.0f), at(1, 3.0f), at(2, 3.0f)};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  const auto white_share = [&](glm::uvec2 from, glm::uvec2 to) {
    return share(p, from, to, [](glm::u8vec4 c) { return c.g > 200; });
  };
  const float left = white_share({4, 4}, {kSmall.x / 2 - 4, kSmall.y - 4});
  EXPECT_GT(left, 0.4f);
  EXPECT_LT(left, 0.6f);
  EXPECT_GT(white_share({kSmall.x / 2 + 4, 4}, {kSmall.x - 4, kSmall.y - 4}), 0.99f);
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Prepass).draws, 2u);  // the wall, the parts
  EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shading).draws, 3u);  // the wall, the whole part, the fading one
}

// Clusters smaller than a pixel are left out of a perspective view, unless they glow.
TEST_F(Features, SubPixelClustersAreSkippedUnlessEmissive) {
  test::Stores stores;
  Frame frame;
  StandardMaterial plain;
  plain.unlit = true;
  DrawItem far_ground;
  far_ground.mesh = stores.meshes.add(plane({100.0f, 100.0f}, 99));  // clusters about 30 m across
  far_ground.material = stores.materials.add(plain);
  far_ground.world = math::to_matrix({{0.0f, 0.0f, -6000.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  far_ground.casts_shadows = false;
  frame.items.push_back(far_ground);
  Camera camera;
  camera.projection = Perspective{0.7853982f, 0.1f, 10000.0f};
  camera.world = math::to_matrix(math::looking_at({0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, -6000.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(last_triangles(*renderer_), 0u);
  plain.emissive = linear(1.0f, 1.0f, 1.0f);
  frame.items[0].material = stores.materials.add(plain);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_GT(last_triangles(*renderer_), 0u);
  // Nearer, the same clusters are drawn.
  frame.items[0].material = stores.materials.add(StandardMaterial{});
  frame.items[0].world = math::to_matrix({{0.0f, 0.0f, -300.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_GT(last_triangles(*renderer_), 0u);
}

TEST_F(Features, AmbientOcclusionDarkensCreases) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  DrawItem block = frame.items[0];  // the same grey: only the occlusion tells the block from the ground
  block.mesh = stores.meshes.add(cube(1.0f));
  block.world = math::to_matrix({{0.0f, 0.5f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(block);
  frame.ambient.brightness = 2000.0f;
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({1.5f, 2.0f, 2.5f}, {0.0f, 0.3f, 0.0f}));
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels plain = read_pixels(*renderer_);
  frame.cameras[0].ambient_occlusion = AmbientOcclusion{};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels occluded = read_pixels(*renderer_);
  int darker = 0, lighter = 0;
  for (std::size_t i = 0; i < plain.rgba.size(); i += 4) {
    darker += occluded.rgba[i] + 10 < plain.rgba[i];
    lighter += occluded.rgba[i] > plain.rgba[i] + 1;
  }
  EXPECT_GT(darker, 10);  // along the block's foot
  EXPECT_LT(darker, 64 * 64 / 4);  // and not all over the picture
  EXPECT_EQ(lighter, 0);
  EXPECT_NEAR(pixel(occluded, 2, 62).r, pixel(plain, 2, 62).r, 2);  // open ground far from it
}

// The occlusion takes only from the ambient light: under a sun alone the picture is the same with it,
// and with ambient light too no pixel falls below what the sun alone gives it; with fog as well.
TEST_F(Features, AmbientOcclusionLeavesDirectLight) {
  for (const bool fogged : {false, true}) {
    SCOPED_TRACE(fogged ? "fog" : "no fog");
    test::Stores stores;
    Frame frame;
    frame.items.push_back(ground(stores));
    DrawItem block = frame.items[0];
    block.mesh = stores.meshes.add(cube(1.0f));
    block.world = math::to_matrix({{0.0f, 0.5f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(block);
    DirectionalLight sun;
    sun.illuminance = 1500.0f;
    sun.direction = glm::normalize(glm::vec3(-0.3f, -1.0f, -0.5f));
    frame.directional_lights.push_back(sun);
    Camera camera;
    camera.tonemapping = Tonemapping::None;
    camera.world = math::to_matrix(math::looking_at({1.5f, 2.0f, 2.5f}, {0.0f, 0.3f, 0.0f}));
    if (fogged) {
      DistanceFog fog;
      fog.color = linear(0.1f, 0.1f, 0.1f);
      fog.falloff = FogFalloff::Linear;
      fog.start = 1.0f;
      fog.end = 12.0f;
      camera.fog = fog;
    }
    frame.cameras.push_back(camera);
    const auto draw = [&](float ambient, bool occlusion) {
      frame.ambient.brightness = ambient;
      frame.cameras[0].ambient_occlusion =
          occlusion ? std::optional<AmbientOcclusion>(AmbientOcclusion{}) : std::nullopt;
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      EXPECT_TRUE(new_errors().empty()) << new_errors().front();
      return read_pixels(*renderer_);
    };
    const Pixels sunlit = draw(0.0f, false);
    const Pixels sunlit_occluded = draw(0.0f, true);
    const Pixels both = draw(2000.0f, false);
    const Pixels both_occluded = draw(2000.0f, true);
    int changed = 0, below_sun = 0, darkened = 0;
    for (std::size_t i = 0; i < sunlit.rgba.size(); i += 4) {
      changed += std::abs(sunlit_occluded.rgba[i] - sunlit.rgba[i]) > 1;
      below_sun += both_occluded.rgba[i] + 1 < sunlit.rgba[i];
      darkened += both_occluded.rgba[i] + 10 < both.rgba[i];
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(below_sun, 0);
    EXPECT_GT(darkened, 10);  // the occlusion still shows along the block's foot
  }
}

// A black mirror-like floor before a glowing red wall: the wall shows in the floor only with the
// reflections on, only where the floor is smoother than the threshold, and nowhere above the floor.
TEST_F(Features, ReflectionsShowTheSceneInSmoothSurfaces) {
  const auto reddened = [&](float roughness, std::optional<ScreenSpaceReflections> reflections) {
    test::Stores stores;
    Frame frame;
    StandardMaterial floor_material;
    floor_material.base_color = kWhite;
    floor_material.metallic = 1.0f;
    floor_material.perceptual_roughness = roughness;
    DrawItem floor;
    floor.mesh = stores.meshes.add(cuboid({20.0f, 0.1f, 20.0f}));
    floor.material = stores.materials.add(floor_material);
    floor.world = math::to_matrix({{0.0f, -0.05f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(floor);
    StandardMaterial glow;
    glow.base_color = linear(3.0f, 0.0f, 0.0f);
    glow.unlit = true;
    DrawItem wall;
    wall.mesh = stores.meshes.add(cuboid({8.0f, 3.0f, 0.2f}));
    wall.material = stores.materials.add(glow);
    wall.world = math::to_matrix({{0.0f, 1.5f, -4.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(wall);
    frame.ambient.brightness = 0.0f;
    Camera camera;
    camera.tonemapping = Tonemapping::None;
    camera.world = math::to_matrix(math::looking_at({0.0f, 1.2f, 4.0f}, {0.0f, 0.6f, -4.0f}));
    camera.reflections = reflections;
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels p = read_pixels(*renderer_);
    int red = 0;
    for (std::uint32_t y = 0; y < kSmall.y; ++y) {
      for (std::uint32_t x = 0; x < kSmall.x; ++x) {
        const glm::u8vec4 c = pixel(p, x, y);
        red += c.r > 40 && c.r < 250 && c.g < 20;  // the wall itself draws at full red
      }
    }
    return red;
  };
  ScreenSpaceReflections high;
  high.perceptual_roughness_threshold = 0.22f;
  high.linear_steps = 24;
  ScreenSpaceReflections low = high;
  low.linear_steps = 12;
  low.bisection_steps = 2;
  EXPECT_EQ(reddened(0.05f, std::nullopt), 0);
  EXPECT_GT(reddened(0.05f, high), 40);
  EXPECT_GT(reddened(0.05f, low), 40);
  EXPECT_EQ(reddened(0.5f, high), 0);  // rougher than the threshold
}

// With reflections or ambient occlusion each opaque item is drawn once in the geometry passes, a
// dense floor and a masked card too: the frame costs what it costs without them plus their own
// full-screen passes (the reflections one, left out when nothing in view is smooth enough; the
// occlusion, its blur and the darkening three). The dense floor, shaded without a prepass, still
// reflects the wall.
TEST_F(Features, ScreenSpacePassesDrawEachOpaqueItemOnce) {
  test::Stores stores;
  Frame frame;
  StandardMaterial mirror;
  mirror.base_color = kWhite;
  mirror.metallic = 1.0f;
  mirror.perceptual_roughness = 0.05f;
  DrawItem floor;
  floor.mesh = stores.meshes.add(plane({20.0f, 20.0f}, 50));  // 5,202 triangles: above the prepass's limit
  floor.material = stores.materials.add(mirror);
  frame.items.push_back(floor);
  StandardMaterial glow;
  glow.base_color = linear(3.0f, 0.0f, 0.0f);
  glow.unlit = true;
  DrawItem wall;
  wall.mesh = stores.meshes.add(cuboid({8.0f, 3.0f, 0.2f}));
  wall.material = stores.materials.add(glow);
  wall.world = math::to_matrix({{0.0f, 1.5f, -4.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(wall);
  DrawItem card;  // masked: left out of the depth prepass
  card.mesh = stores.meshes.add(cuboid({0.5f, 1.0f, 0.05f}));
  card.material = stores.materials.add(half_cutout(stores, {1, 2}));
  card.world = math::to_matrix({{1.0f, 0.5f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(card);
  frame.ambient.brightness = 0.0f;
  Camera camera;
  camera.tonemapping = Tonemapping::None;
  camera.world = math::to_matrix(math::looking_at({0.0f, 1.2f, 4.0f}, {0.0f, 0.6f, -4.0f}));
  frame.cameras.push_back(camera);
  const auto draw = [&](std::optional<ScreenSpaceReflections> reflections,
                        std::optional<AmbientOcclusion> occlusion = std::nullopt) {
    frame.cameras[0].reflections = reflections;
    frame.cameras[0].ambient_occlusion = occlusion;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    for (const ItemDraw d : last_item_draws(*renderer_)) EXPECT_EQ(d, ItemDraw::Drawn);
    return std::pair(last_draw_calls(*renderer_), read_pixels(*renderer_));
  };
  ScreenSpaceReflections on;
  on.perceptual_roughness_threshold = 0.22f;
  const auto [plain_draws, plain] = draw(std::nullopt);
  const auto [reflected_draws, reflected] = draw(on);
  EXPECT_EQ(reflected_draws, plain_draws + 1);
  ScreenSpaceReflections smoother = on;  // nothing in view is this smooth: no reflection pass at all
  smoother.perceptual_roughness_threshold = 0.01f;
  const auto [unreflected_draws, unreflected] = draw(smoother);
  EXPECT_EQ(unreflected_draws, plain_draws);
  EXPECT_EQ(unreflected.rgba, plain.rgba);
  EXPECT_EQ(draw(std::nullopt, AmbientOcclusion{}).first, plain_draws + 3);
  EXPECT_EQ(draw(on, AmbientOcclusion{}).first, plain_draws + 4);
  int reddened = 0;  // floor pixels below the wall that took its red
  for (std::uint32_t y = kSmall.y / 2; y < kSmall.y; ++y) {
    for (std::uint32_t x = 0; x < kSmall.x; ++x) {
      reddened += pixel(reflected, x, y).r > pixel(plain, x, y).r + 20;
    }
  }
  EXPECT_GT(reddened, 40);
}

TEST_F(Features, BloomSpreadsBrightLight) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(unlit_block(stores, linear(20.0f, 20.0f, 20.0f), 5.0f, {0.25f, 0.25f}));  // a hot spark
  Camera camera = flat_camera();
  camera.tonemapping = Tonemapping::Reinhard;
  frame.cameras.push_back(camera);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 20), {0, 0, 0});  // 8 pixels above the spark's edge
  frame.cameras[0].bloom = Bloom{0.3f, 0.0f};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  EXPECT_GT(pixel(p, 32, 20).r, 20);
  EXPECT_GT(pixel(p, 32, 20).r, pixel(p, 32, 8).r);  // fading with the distance
  EXPECT_GT(pixel(p, 32, 32).r, 200);
}

// Any share of an even light is that light: bloom leaves an evenly lit picture as it is, its border
// and corners included, whether or not the picture's sides are multiples of the level's eight pixels.
TEST_F(Features, BloomKeepsAnEvenPictureEvenToItsEdges) {
  for (const glm::uvec2 size : {glm::uvec2{64, 64}, glm::uvec2{100, 60}, glm::uvec2{37, 130}}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    test::Stores stores;
    Frame frame;
    frame.items.push_back(unlit_block(stores, linear(3.0f, 1.5f, 0.25f), 5.0f, {40.0f, 40.0f}));  // an even field
    Camera camera = flat_camera();
    camera.tonemapping = Tonemapping::Reinhard;
    frame.cameras.push_back(camera);
    render_frame(*renderer_, stores.refs(), frame, size);
    const Pixels plain = read_pixels(*renderer_);
    frame.cameras[0].bloom = Bloom{0.3f, 0.0f};
    render_frame(*renderer_, stores.refs(), frame, size);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels bloomed = read_pixels(*renderer_);
    ASSERT_EQ(bloomed.rgba.size(), plain.rgba.size());
    int off = 0;
    for (std::size_t i = 0; i < plain.rgba.size(); ++i) off += std::abs(int(bloomed.rgba[i]) - int(plain.rgba[i])) > 1;
    EXPECT_EQ(off, 0);
    EXPECT_GT(pixel(plain, 0, 0).r, 200);  // the field fills the picture
  }
}

TEST_F(Features, AntiAliasingSoftensStairSteppedEdges) {
  test::Stores stores;
  Frame frame;
  DrawItem block = wall(stores, kWhite, 5.0f);
  block.world = math::to_matrix({{1.0f, 0.0f, -5.0f}, glm::angleAxis(0.3f, glm::vec3(0, 0, 1)), glm::vec3(0.2f)});
  frame.items.push_back(block);
  frame.cameras.push_back(flat_camera());
  const auto partial_pixels = [&] {
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels p = read_pixels(*renderer_);
    int count = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) count += p.rgba[i] > 10 && p.rgba[i] < 245;
    return count;
  };
  EXPECT_EQ(partial_pixels(), 0);  // without anti-aliasing an edge is all or nothing
  frame.cameras[0].fxaa = true;
  EXPECT_GT(partial_pixels(), 20);
  frame.cameras[0].fxaa = false;
  frame.cameras[0].msaa_samples = 4;
  EXPECT_GT(partial_pixels(), 20);
  frame.cameras[0].msaa_samples = 1;
  EXPECT_EQ(partial_pixels(), 0);
}

// FXAA softens an edge only where its contrast reaches the sensitivity's share of the brighter side:
// a grey block on a slightly lighter grey (about 0.05 apart in display encoding) is left byte for byte
// at the high step (1/8) and softened at the extreme one (1/32); black on white is softened at both.
TEST_F(Features, AntiAliasingSkipsEdgesBelowItsSensitivity) {
  const struct {
    Color block, ground;
    FxaaSensitivity sensitivity;
    bool softened;
  } cases[] = {
      {srgb(0.5f, 0.5f, 0.5f), srgb(0.55f, 0.55f, 0.55f), FxaaSensitivity::High, false},
      {srgb(0.5f, 0.5f, 0.5f), srgb(0.55f, 0.55f, 0.55f), FxaaSensitivity::Extreme, true},
      {kBlack, kWhite, FxaaSensitivity::High, true},
      {kBlack, kWhite, FxaaSensitivity::Extreme, true},
  };
  for (const auto& c : cases) {
    test::Stores stores;
    Frame frame;
    DrawItem block = wall(stores, c.block, 4.0f);
    block.world = math::to_matrix({{1.0f, 0.0f, -4.0f}, glm::angleAxis(0.3f, glm::vec3(0, 0, 1)), glm::vec3(0.2f)});
    frame.items.push_back(block);
    frame.items.push_back(wall(stores, c.ground, 5.0f));
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels plain = read_pixels(*renderer_);
    frame.cameras[0].fxaa = true;
    frame.cameras[0].fxaa_sensitivity = c.sensitivity;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    EXPECT_EQ(plain.rgba != read_pixels(*renderer_).rgba, c.softened) << int(c.sensitivity) << " " << c.ground.r;
  }
}

// The picture is copied as it is and FXAA filters only the pixels it marks as on an edge: pixels whose
// neighbourhood is flat keep the plain picture's bytes (nothing of an earlier picture is left), pixels
// at the edge are softened, and a frame without pixels keeps the filtered picture byte for byte.
TEST_F(Features, AntiAliasingFiltersOnlyThePixelsOfAnEdge) {
  test::Stores stores;
  Frame frame;
  const auto scene = [&](float turn) {
    frame.items.clear();
    DrawItem block = wall(stores, kBlack, 4.0f);
    block.world = math::to_matrix({{1.0f, 0.0f, -4.0f}, glm::angleAxis(turn, glm::vec3(0, 0, 1)), glm::vec3(0.2f)});
    frame.items.push_back(block);
    frame.items.push_back(wall(stores, kWhite, 5.0f));
  };
  frame.cameras.push_back(flat_camera());
  frame.cameras[0].fxaa = true;
  scene(0.9f);
  render_frame(*renderer_, stores.refs(), frame, kSmall);  // another picture in both targets first
  scene(0.3f);
  frame.cameras[0].fxaa = false;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels plain = read_pixels(*renderer_);
  frame.cameras[0].fxaa = true;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const Pixels filtered = read_pixels(*renderer_);
  ASSERT_EQ(plain.rgba.size(), filtered.rgba.size());
  int flat = 0, flat_changed = 0, softened = 0;
  for (std::uint32_t y = 1; y + 1 < kSmall.y; ++y) {
    for (std::uint32_t x = 1; x + 1 < kSmall.x; ++x) {
      const glm::u8vec4 here = pixel(plain, x, y);
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) uniform = uniform && pixel(plain, x + dx, y + dy) == here;
      }
      const bool same = pixel(filtered, x, y) == here;
      if (uniform) {
        ++flat;
        flat_changed += !same;
      } else {
        softened += !same;
      }
    }
  }
  EXPECT_GT(flat, 2000);
  EXPECT_EQ(flat_changed, 0);
  EXPECT_GT(softened, 20);

  scene(0.9f);
  frame.pixels = false;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_TRUE(read_pixels(*renderer_).rgba == filtered.rgba) << "the filtered picture stays";
  EXPECT_TRUE(new_errors().empty()) << new_errors().front();
}

// A picture that fits the window is drawn straight into it, its last full-screen stage (the
// tonemapping, FXAA or the last LDR pass) and the quads writing the window's back buffer, which read_pixels
// and screenshots then read: the bytes are those of the picture drawn in the renderer's own targets and
// copied in, for every last stage, with bloom and quads over it. A picture larger than the window is
// copied, and a frame without pixels after a direct one keeps its picture.
TEST_F(Features, APictureDrawnIntoTheWindowHasTheBytesOfTheCopiedOne) {
  const ExtensionId invert = register_fullscreen_pass(*renderer_, {"invert", R"(
void main() { out_color = vec4(1.0 - texture(source, uv).rgb, 1.0); }
)", PassStage::Ldr});
  const struct {
    const char* name;
    bool fxaa, bloom, ldr_pass, sprites;
    glm::uvec2 size;
  } cases[] = {
      {"tonemapping last", false, false, false, false, {96, 64}},
      {"tonemapping with bloom and quads", false, true, false, true, {96, 64}},
      {"FXAA last", true, false, false, false, {96, 64}},
      {"FXAA with bloom and quads", true, true, false, true, kWindow},
      {"an LDR pass after FXAA", true, false, true, true, {96, 64}},
      {"an LDR pass alone", false, false, true, false, {96, 64}},
  };
  test::Stores stores;
  Frame frame;
  DrawItem block = wall(stores, kBlack, 4.0f);
  block.world = math::to_matrix({{0.5f, 0.0f, -4.0f}, glm::angleAxis(0.3f, glm::vec3(0, 0, 1)), glm::vec3(0.15f)});
  frame.items.push_back(block);
  frame.items.push_back(unlit_block(stores, linear(6.0f, 3.0f, 0.5f), 4.5f, {0.3f, 0.2f}));
  frame.items.push_back(wall(stores, srgb(0.6f, 0.7f, 0.8f), 5.0f));
  Sprite veil;
  veil.position = {4.0f, 4.0f};
  veil.size = {40.0f, 30.0f};
  veil.color = linear(1.0f, 0.2f, 0.0f, 0.4f);
  veil.corner_radius = 6.0f;
  const auto draw = [&](glm::uvec2 size, glm::uvec2 window) {
    set_window_size(*renderer_, window);
    render_frame(*renderer_, stores.refs(), frame, size);
    return read_pixels(*renderer_);
  };
  for (const auto& c : cases) {
    frame.cameras = {flat_camera()};
    frame.cameras[0].tonemapping = Tonemapping::Reinhard;
    frame.cameras[0].fxaa = c.fxaa;
    if (c.bloom) frame.cameras[0].bloom = Bloom{0.3f, 0.0f};
    frame.passes.clear();
    if (c.ldr_pass) frame.passes.push_back(PassRun{invert, {}});
    frame.sprites.clear();
    if (c.sprites) frame.sprites.push_back(veil);
    const Pixels copied = draw(c.size, {0, 0});
    EXPECT_FALSE(last_frame_in_window(*renderer_)) << c.name;
    const Pixels direct = draw(c.size, kWindow);
    EXPECT_TRUE(last_frame_in_window(*renderer_)) << c.name;
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    ASSERT_EQ(direct.size, c.size) << c.name;
    EXPECT_TRUE(direct.rgba == copied.rgba) << c.name;
  }
  // Wider than the window: copied.
  const Pixels wide = draw({kWindow.x + 16, 32}, kWindow);
  EXPECT_FALSE(last_frame_in_window(*renderer_));
  EXPECT_TRUE(wide.rgba == draw({kWindow.x + 16, 32}, {0, 0}).rgba);

  const Pixels shown = draw({96, 64}, kWindow);
  ASSERT_TRUE(last_frame_in_window(*renderer_));
  frame.items.erase(frame.items.begin());
  frame.pixels = false;
  render_frame(*renderer_, stores.refs(), frame, {96, 64});
  EXPECT_TRUE(read_pixels(*renderer_).rgba == shown.rgba) << "the picture shown stays";
  EXPECT_TRUE(last_frame_in_window(*renderer_));

  const auto dir = std::filesystem::temp_directory_path() / ("vantor_window_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  frame.pixels = true;
  const Pixels copied = draw({96, 64}, {0, 0});
  set_window_size(*renderer_, kWindow);
  request_screenshot(*renderer_, dir / "shown.png");
  render_frame(*renderer_, stores.refs(), frame, {96, 64});
  const auto results = take_screenshot_results(*renderer_);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].ok) << results[0].error;
  int w = 0, h = 0, n = 0;
  stbi_uc* png = stbi_load((dir / "shown.png").c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(png);
  const bool same = std::equal(copied.rgba.begin(), copied.rgba.end(), png) && w == 96 && h == 64;
  stbi_image_free(png);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(same) << "the screenshot holds the picture shown";
  EXPECT_TRUE(new_errors().empty()) << new_errors().front();
}

// Flat colours come out of FXAA byte for byte, dark, middle and bright alike: the filter reads and
// writes the picture in one encoding, so nothing drifts where there is no edge to soften.
TEST_F(Features, AntiAliasingKeepsFlatColours) {
  for (const Color colour : {srgb(0.05f, 0.1f, 0.2f), srgb(0.5f, 0.25f, 0.75f), srgb(0.9f, 0.97f, 0.8f)}) {
    test::Stores stores;
    Frame frame;
    frame.items.push_back(wall(stores, colour, 5.0f));
    frame.cameras.push_back(flat_camera());
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels plain = read_pixels(*renderer_);
    frame.cameras[0].fxaa = true;
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels filtered = read_pixels(*renderer_);
    ASSERT_EQ(plain.rgba.size(), filtered.rgba.size());
    const glm::u8vec4 a = pixel(plain, 32, 32), b = pixel(filtered, 32, 32);
    EXPECT_TRUE(plain.rgba == filtered.rgba) << "centre " << int(a.r) << " " << int(a.g) << " " << int(a.b) << " became "
                                             << int(b.r) << " " << int(b.g) << " " << int(b.b);
  }
}

// Fine stripes running away from the camera on a floor seen at a grazing angle: trilinear filtering
// greys them out in the distance, anisotropic filtering keeps them. The limit reaches the textures
// already uploaded and those uploaded afterwards, and lifting it restores what each image asks. So does
// turning off the blending of mip levels (a visible step where one level gives way to the next).
TEST_F(Features, AnisotropyLimitAndMipBlendingReachEveryTexture) {
  test::Stores stores;
  Image stripes;
  stripes.size = {64, 64};
  stripes.data.resize(64 * 64 * 4);
  for (std::size_t i = 0; i < 64 * 64; ++i) {
    const std::uint8_t v = (i % 64) / 4 % 2 == 0 ? 255 : 0;
    stripes.data[i * 4] = stripes.data[i * 4 + 1] = stripes.data[i * 4 + 2] = v;
    stripes.data[i * 4 + 3] = 255;
  }
  stripes.sampler = Sampler{AddressMode::Repeat, AddressMode::Repeat, AddressMode::Repeat,
                            Filter::Linear,      Filter::Linear,      Filter::Linear,      16.0f};
  StandardMaterial floor;
  floor.unlit = true;
  floor.base_color_texture = stores.images.add(stripes);
  floor.uv_transform = glm::mat3(glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 40.0f, 1.0f)));
  DrawItem item;
  item.mesh = stores.meshes.add(cuboid({8.0f, 0.01f, 200.0f}));
  item.material = stores.materials.add(floor);
  item.world = math::to_matrix({{0.0f, -1.0f, -100.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  Frame frame;
  frame.items.push_back(item);
  Camera camera;
  camera.projection = Perspective{0.8f, 0.1f, 500.0f};
  camera.tonemapping = Tonemapping::None;
  frame.cameras.push_back(camera);
  // The stripes' contrast in a band of the floor's distant part: neighbouring pixels' differences.
  const auto distant_contrast = [&] {
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    const Pixels p = read_pixels(*renderer_);
    double sum = 0.0;
    for (std::uint32_t y = 34; y < 40; ++y) {
      for (std::uint32_t x = 16; x + 1 < 48; ++x) sum += std::abs(int(pixel(p, x, y).r) - int(pixel(p, x + 1, y).r));
    }
    return sum;
  };
  const double anisotropic = distant_contrast();
  set_anisotropy_limit(*renderer_, 1.0f);
  const double trilinear = distant_contrast();
  EXPECT_LT(trilinear * 2.0, anisotropic);
  StandardMaterial fresh = *stores.materials.get(item.material);
  fresh.base_color_texture = stores.images.add(stripes);  // uploaded under the limit
  frame.items[0].material = stores.materials.add(fresh);
  EXPECT_EQ(distant_contrast(), trilinear);
  set_anisotropy_limit(*renderer_, 16.0f);
  EXPECT_EQ(distant_contrast(), anisotropic);

  set_anisotropy_limit(*renderer_, 1.0f);
  const auto picture = [&] {
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    return read_pixels(*renderer_).rgba;
  };
  const std::vector<std::uint8_t> blended = picture();
  set_mip_blending(*renderer_, false);
  const std::vector<std::uint8_t> nearest_level = picture();
  EXPECT_NE(nearest_level, blended);
  fresh.base_color_texture = stores.images.add(stripes);  // uploaded with blending off
  frame.items[0].material = stores.materials.add(fresh);
  EXPECT_EQ(picture(), nearest_level);
  set_mip_blending(*renderer_, true);
  EXPECT_EQ(picture(), blended);
  set_anisotropy_limit(*renderer_, 16.0f);
}

// The environment's specular cube holds the reflections of rougher surfaces in its coarser levels: a
// surface between two levels blends them, or under the cheap filter takes the nearer alone.
TEST_F(Features, MipBlendingReachesTheEnvironmentCube) {
  test::Stores stores;
  Frame frame;
  frame.ambient.brightness = 0.0f;
  StandardMaterial mirror;
  mirror.base_color = linear(1.0f, 1.0f, 1.0f);
  mirror.metallic = 1.0f;
  mirror.perceptual_roughness = 0.4f;  // 0.4 of the way from level 0 to level 1
  DrawItem item = wall(stores, kWhite, 5.0f);
  item.material = stores.materials.add(mirror);
  frame.items.push_back(item);
  // Two levels on every face: 2 x 2 red, then 1 x 1 green.
  Image specular;
  specular.dimension = ImageDimension::Cube;
  specular.format = TextureFormat::Rgba32Float;
  specular.size = {2, 2};
  specular.mip_levels = 2;
  specular.generate_mips = false;
  specular.sampler = Sampler{AddressMode::ClampToEdge, AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                             Filter::Linear,           Filter::Linear,           Filter::Linear,           1.0f};
  const auto texels = [&specular](glm::vec4 colour, int count) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&colour);
    for (int i = 0; i < count; ++i) specular.data.insert(specular.data.end(), bytes, bytes + sizeof(colour));
  };
  for (int face = 0; face < 6; ++face) {
    texels({1.0f, 0.0f, 0.0f, 1.0f}, 4);
    texels({0.0f, 1.0f, 0.0f, 1.0f}, 1);
  }
  Camera camera = flat_camera();
  camera.environment = EnvironmentMap{stores.images.add(solid_cube({0.0f, 0.0f, 0.0f, 1.0f})),
                                      stores.images.add(specular), 100.0f};
  frame.cameras.push_back(camera);
  const auto centre = [&] {
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    return pixel(read_pixels(*renderer_), 32, 32);
  };
  const glm::u8vec4 blended = centre();
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  EXPECT_GT(blended.r, 20);
  EXPECT_GT(blended.g, 20);
  set_mip_blending(*renderer_, false);
  const glm::u8vec4 nearest_level = centre();
  EXPECT_GT(nearest_level.r, blended.r);
  EXPECT_EQ(nearest_level.g, 0);
  set_mip_blending(*renderer_, true);
  EXPECT_EQ(centre(), blended);
}

TEST_F(Features, SkinnedMeshFollowsItsJoints) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(0.0f, 0.0f, 0.0f);
  DrawItem item = wall(stores, linear(1.0f, 1.0f, 0.0f), 5.0f);
  Mesh* mesh = stores.meshes.edit(item.mesh);
  mesh->joints.assign(mesh->positions.size(), glm::u16vec4(1, 0, 0, 0));
  mesh->weights.assign(mesh->positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  item.world = math::to_matrix({{0.0f, 0.0f, 50.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});  // behind: unused
  // Joint 1 moves the block 5 units to the right, so it covers only the right half of the view.
  frame.joints = {glm::mat4(1.0f), math::to_matrix({{5.0f, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)})};
  item.skin = Skin{0, 2};
  frame.items.push_back(item);
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  expect_rgb(pixel(p, 8, 32), {0, 0, 0});      // the block's left edge is at x = 0 in the world
  expect_rgb(pixel(p, 56, 32), {255, 255, 0});
}

TEST_F(Features, SkinnedCastersShadowWhereTheirJointsPutThem) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  StandardMaterial white;
  white.unlit = true;
  DrawItem card;
  card.mesh = stores.meshes.add(plane({2.0f, 2.0f}));
  Mesh* mesh = stores.meshes.edit(card.mesh);
  mesh->joints.assign(mesh->positions.size(), glm::u16vec4(1, 0, 0, 0));
  mesh->weights.assign(mesh->positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  card.material = stores.materials.add(white);
  card.receives_shadows = false;
  // Bind pose far outside every cascade; joint 1 lifts the card above the middle of the ground.
  card.world = math::to_matrix({{60.0f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.joints = {glm::mat4(1.0f), math::to_matrix({{0.0f, 1.0f, 0.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)})};
  card.skin = Skin{0, 2};
  frame.items.push_back(card);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.0f, -1.0f, -0.6f));
  sun.shadows = true;
  sun.cascades.maximum_distance = 20.0f;
  frame.directional_lights.push_back(sun);
  frame.ambient.brightness = 0.0f;
  frame.cameras.push_back(overhead());
  frame.shadow_map_size = 512;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  // As with the cut-out card: the shadow lands beyond the card's far edge (row 16), at rows 6 to 16.
  EXPECT_LT(pixel(p, 20, 12).r, 30);
  EXPECT_LT(pixel(p, 44, 12).r, 30);
  EXPECT_GT(pixel(p, 32, 60).r, 80);  // sunlit ground before the card
}

// A skinned mesh's levels of detail follow where its joints put it, not its item's placement: near,
// its own triangles (its shadow too, as any caster's within the first distance); far, a coarser level
// (shadows a level coarser still).
TEST_F(Features, SkinnedLevelsOfDetailFollowTheJoints) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores));
  Mesh ball = uv_sphere(1.0f, 24, 12);
  ball.joints.assign(ball.positions.size(), glm::u16vec4(0));
  ball.weights.assign(ball.positions.size(), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
  ball.lod_distances = {30.0f, 80.0f};
  const std::optional<ClusteredMesh> levels = cluster_mesh(ball);
  ASSERT_TRUE(levels);
  ASSERT_EQ(levels->clusters.at(0).coarser_count, 2u);
  const auto triangles_at = [&](std::uint32_t level) { return cluster_level(levels->clusters[0], level).count / 3; };
  DrawItem item;
  item.mesh = stores.meshes.add(ball);
  item.material = stores.materials.add(StandardMaterial{});
  item.skin = Skin{1, 1};  // the frame's second joint
  // The bind pose placed 500 m away: only the joints say where the ball is.
  item.world = math::to_matrix({{0.0f, 1.0f, -500.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
  frame.items.push_back(item);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f));
  sun.shadows = true;
  sun.cascades.maximum_distance = 150.0f;
  frame.directional_lights.push_back(sun);
  frame.shadow_map_size = 256;
  Camera camera;
  camera.world = math::to_matrix(math::looking_at({0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, -10.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);
  Frame bare = frame;  // the ground alone
  bare.items.pop_back();
  render_frame(*renderer_, stores.refs(), bare, kSmall);
  const std::uint64_t ground_shading = last_pass_count(*renderer_, DrawPass::Shading).triangles;
  const std::uint64_t ground_shadow = last_pass_count(*renderer_, DrawPass::Shadow).triangles;
  const struct {
    float depth;  // where joint 1 puts the ball, ahead of the camera
    std::uint32_t shading, shadow;
  } cases[] = {{5.0f, 0, 0}, {50.0f, 1, 2}, {120.0f, 2, 2}};
  for (const auto& c : cases) {
    frame.joints = {glm::mat4(1.0f), math::to_matrix({{0.0f, 1.0f, -c.depth}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)})};
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shading).triangles, ground_shading + triangles_at(c.shading)) << c.depth;
    EXPECT_EQ(last_pass_count(*renderer_, DrawPass::Shadow).triangles, ground_shadow + triangles_at(c.shadow)) << c.depth;
  }
}

TEST_F(Features, PassUniformsReuseOneBufferFromFrameToFrame) {
  const ExtensionId scale = register_fullscreen_pass(*renderer_, {"scale twice", R"(
layout(std140, binding = 3) uniform Pass { vec4 scale; };
void main() { out_color = texture(source, uv) * scale; }
)", PassStage::Ldr});
  test::Stores stores;
  Frame frame;
  frame.items.push_back(wall(stores, kWhite, 5.0f));
  frame.cameras.push_back(flat_camera());
  const auto run = [&](float value) {
    PassRun pass{scale, {}};
    const float v[4] = {value, value, value, 1.0f};
    pass.uniforms.resize(sizeof(v));
    std::memcpy(pass.uniforms.data(), v, sizeof(v));
    return pass;
  };
  // Two passes of one frame read their own values: 1 x 0.5 x 0.5 = a quarter (in linear light).
  frame.passes = {run(0.5f), run(0.5f)};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {137, 137, 137}, 3);  // linear 0.25
  const GLuint buffer = renderer_->state->pass_block;
  for (int i = 0; i < 3; ++i) render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(renderer_->state->pass_block, buffer);
  frame.passes = {run(0.25f), run(1.0f)};
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {137, 137, 137}, 3);  // linear 0.25
}

TEST_F(Features, CollectedAssetsLoseTheirGpuCopiesAtTheNextFrame) {
  test::Stores stores;
  Frame frame;
  DrawItem item = wall(stores, kWhite, 5.0f);
  StrongHandle<Mesh> mesh = stores.meshes.strong(item.mesh);
  frame.items.push_back(item);
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(renderer_->state->meshes.contains(item.mesh.index));
  const GLuint vbo = renderer_->state->meshes.at(item.mesh.index).vbo;
  EXPECT_TRUE(glIsBuffer(vbo));
  mesh = {};
  EXPECT_EQ(stores.meshes.collect(), 1u);
  render_frame(*renderer_, stores.refs(), frame, kSmall);  // the item's weak handle now finds nothing
  EXPECT_FALSE(renderer_->state->meshes.contains(item.mesh.index));
  EXPECT_FALSE(glIsBuffer(vbo));
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 0});
}

// Items far outside the view are left out unless they ask not to be culled; the layers still decide.
TEST_F(Features, UnculledItemsAreDrawnWhereverTheyLie) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = kBlack;
  const struct {
    float x;  // the flat camera sees -1 .. 1
    bool culled;
    RenderLayers layers;
    ItemDraw want;
  } cases[] = {
      {0.0f, true, kDefaultLayers, ItemDraw::Drawn},         {10000.0f, true, kDefaultLayers, ItemDraw::NotDrawn},
      {10000.0f, false, kDefaultLayers, ItemDraw::Drawn},    {10000.0f, false, RenderLayers{1u << 5}, ItemDraw::NotDrawn},
      {-10000.0f, false, kDefaultLayers, ItemDraw::Drawn},
  };
  for (const auto& c : cases) {
    DrawItem item = wall(stores, linear(0.0f, 1.0f, 0.0f), 5.0f, c.layers);
    item.world = math::to_matrix({{c.x, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(0.05f, 0.05f, 1.0f)});
    item.frustum_culled = c.culled;
    frame.items.push_back(item);
  }
  frame.cameras.push_back(flat_camera());
  for (int pass = 0; pass < 2; ++pass) render_frame(*renderer_, stores.refs(), frame, kSmall);  // programs built
  const std::vector<ItemDraw>& draws = last_item_draws(*renderer_);
  ASSERT_EQ(draws.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(draws[i], cases[i].want) << "item " << i;
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 255, 0});  // the one in view, as before
}

// A frame without pixels does the frame's work (which items are drawn, the draw count) and leaves the
// picture as the last frame drew it; a still asked for, or pixels a later frame reads, draw it whole.
TEST_F(Features, AFrameWithoutPixelsDoesItsWorkAndKeepsThePicture) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = kBlack;
  frame.items.push_back(wall(stores, linear(0.0f, 1.0f, 0.0f), 5.0f));
  frame.cameras.push_back(flat_camera());
  for (int pass = 0; pass < 2; ++pass) render_frame(*renderer_, stores.refs(), frame, kSmall);  // programs built
  const std::uint32_t draws = last_draw_calls(*renderer_);
  EXPECT_TRUE(last_frame_pixels(*renderer_));

  frame.items[0] = wall(stores, linear(1.0f, 0.0f, 0.0f), 5.0f);
  frame.pixels = false;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_FALSE(last_frame_pixels(*renderer_));
  EXPECT_EQ(last_item_draws(*renderer_), std::vector<ItemDraw>{ItemDraw::Drawn});
  EXPECT_EQ(last_draw_calls(*renderer_), draws);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 255, 0});  // the last picture drawn

  const auto dir = std::filesystem::temp_directory_path() / ("vantor_pixels_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  request_screenshot(*renderer_, dir / "still.png");
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_TRUE(last_frame_pixels(*renderer_));
  const auto results = take_screenshot_results(*renderer_);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok) << results[0].error;
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 0, 0});
  std::filesystem::remove_all(dir);

  frame.cameras[0].taa = TemporalAntiAliasing{};
  frame.items[0] = wall(stores, linear(0.0f, 0.0f, 1.0f), 5.0f);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_TRUE(last_frame_pixels(*renderer_)) << "a history is drawn every frame";
  EXPECT_TRUE(new_errors().empty()) << new_errors().front();
}

TEST(PixelsCarryOver, CamerasWhosePixelsALaterFrameReads) {
  const struct {
    bool active;
    bool taa;
    bool target;
    bool want;
  } cases[] = {
      {true, false, false, false}, {true, true, false, true}, {true, false, true, true}, {false, true, true, false},
  };
  for (const auto& c : cases) {
    Frame frame;
    Camera camera;
    camera.active = c.active;
    if (c.taa) camera.taa = TemporalAntiAliasing{};
    if (c.target) camera.target = Handle<Image>{0, 1};
    frame.cameras.push_back(camera);
    EXPECT_EQ(pixels_carry_over(frame), c.want) << c.active << c.taa << c.target;
  }
  EXPECT_FALSE(pixels_carry_over(Frame{}));
}

TEST_F(Features, ProgramBudgetDefersDrawsAndCountsWaitingPrograms) {
  auto created = create_renderer({.program_budget = 1});
  ASSERT_TRUE(created.renderer) << created.error;
  Renderer& renderer = *created.renderer;
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(0.0f, 0.0f, 0.0f);
  frame.items.push_back(wall(stores, linear(1.0f, 1.0f, 1.0f), 5.0f));
  frame.cameras.push_back(flat_camera());
  EXPECT_EQ(waiting_programs(renderer), 0u);
  render_frame(renderer, stores.refs(), frame, kSmall);
  EXPECT_EQ(waiting_programs(renderer), 1u);
  expect_rgb(pixel(read_pixels(renderer), 32, 32), {0, 0, 0});  // not drawn while its program waits
  render_frame(renderer, stores.refs(), frame, kSmall);
  EXPECT_EQ(waiting_programs(renderer), 0u);
  expect_rgb(pixel(read_pixels(renderer), 32, 32), {255, 255, 255});
}

// Under an upload budget the items come in over frames, in the order their assets were first asked
// for, at least one upload a frame; an item appears once its mesh and pictures are all uploaded.
TEST_F(Features, UploadBudgetPacesFirstUploadsInRequestOrder) {
  const std::uint64_t mesh_bytes = upload_bytes(cuboid({0.2f, 0.2f, 0.1f}));
  const std::uint64_t image_bytes = upload_bytes(test::checker(16, 2, {255, 0, 0, 255}, {0, 0, 255, 255}));
  struct Case {
    std::optional<std::uint64_t> budget;
    bool textured;
    std::vector<std::size_t> drawn_after_frame;  // items drawn after each frame, the first ones always
  };
  const Case cases[] = {
      {std::nullopt, false, {6}},
      {2 * mesh_bytes, false, {2, 4, 6}},
      {2 * mesh_bytes + mesh_bytes / 2, false, {2, 4, 6}},
      {1, false, {1, 2, 3, 4, 5, 6}},                       // one a frame, however large
      {1, true, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6}},      // a mesh, then its picture
      {mesh_bytes + image_bytes, true, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "budget " << c.budget.value_or(0) << (c.textured ? " textured" : ""));
    test::Stores stores;
    Frame frame;
    for (int i = 0; i < 6; ++i) {
      StandardMaterial look;
      look.unlit = true;
      if (c.textured) look.base_color_texture = stores.images.add(test::checker(16, 2, {255, 0, 0, 255}, {0, 0, 255, 255}));
      DrawItem item;
      item.mesh = stores.meshes.add(cuboid({0.2f, 0.2f, 0.1f}));
      item.material = stores.materials.add(look);
      item.world = math::to_matrix({{-0.75f + 0.3f * float(i), 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
      frame.items.push_back(item);
    }
    frame.cameras.push_back(flat_camera());
    set_upload_budget(*renderer_, c.budget);
    for (std::size_t f = 0; f < c.drawn_after_frame.size(); ++f) {
      render_frame(*renderer_, stores.refs(), frame, kSmall);
      const std::vector<ItemDraw>& draws = last_item_draws(*renderer_);
      const std::size_t want = c.drawn_after_frame[f];
      for (std::size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(draws[i], i < want ? ItemDraw::Drawn : ItemDraw::NotDrawn) << "frame " << f << " item " << i;
      }
    }
    EXPECT_EQ(waiting_uploads(*renderer_), 0u);
  }

  // Changed meshes wait for their re-upload like new ones; unlimited again, everything waiting uploads
  // in the next frame.
  test::Stores stores;
  Frame frame;
  for (int i = 0; i < 3; ++i) frame.items.push_back(unlit_block(stores, kWhite, 5.0f, {0.2f, 0.2f}));
  frame.cameras.push_back(flat_camera());
  set_upload_budget(*renderer_, std::nullopt);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  set_upload_budget(*renderer_, 1);
  for (const DrawItem& item : frame.items) stores.meshes.edit(item.mesh)->positions[0].x += 0.01f;
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(waiting_uploads(*renderer_), 2u);
  EXPECT_EQ(last_item_draws(*renderer_), (std::vector{ItemDraw::Drawn, ItemDraw::NotDrawn, ItemDraw::NotDrawn}));
  frame.items.push_back(unlit_block(stores, kWhite, 5.0f, {0.2f, 0.2f}));
  // A screen quad's new picture is not held back by the line: the HUD does not blink.
  Sprite badge;
  badge.position = {0.0f, 0.0f};
  badge.size = {8.0f, 8.0f};
  badge.image = stores.images.add(test::checker(2, 1, {0, 255, 0, 255}, {0, 255, 0, 255}));
  frame.sprites.push_back(badge);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(last_item_draws(*renderer_).back(), ItemDraw::NotDrawn);
  expect_rgb(pixel(read_pixels(*renderer_), 4, 4), {0, 255, 0});
  set_upload_budget(*renderer_, std::nullopt);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(waiting_uploads(*renderer_), 0u);
  EXPECT_EQ(last_item_draws(*renderer_), std::vector<ItemDraw>(4, ItemDraw::Drawn));
}

// A frame's new meshes have their clusters, closed tests and bounds worked out on worker threads before
// they upload; drawn so, the picture is the one of the same meshes uploaded one a frame on the thread
// that draws (under a budget nothing is worked out ahead). The meshes: a dense ground and a dense ball
// (clustered), a faceted ball with levels (its coarser faces add vertices), a vertex-coloured torus, a
// block drawn twice and an item whose mesh is gone, under a shadowing sun.
TEST_F(Features, MeshesWorkedOutAheadDrawAsMeshesUploadedOneAtATime) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(ground(stores, plane({20.0f, 20.0f}, 63)));
  StandardMaterial grey;
  grey.base_color = linear(0.6f, 0.6f, 0.6f);
  const Handle<StandardMaterial> look = stores.materials.add(grey);
  Mesh faceted = faceted_copy(uv_sphere(0.5f, 24, 12));
  faceted.lod_distances = {2.0f, 4.0f};
  Mesh torus_mesh = torus(0.15f, 0.5f);
  for (std::size_t i = 0; i < torus_mesh.positions.size(); ++i) {
    torus_mesh.colors.push_back({0.5f + 0.5f * std::sin(float(i)), 0.5f, 1.0f, 1.0f});
  }
  const Handle<Mesh> block = stores.meshes.add(cuboid({0.5f, 0.5f, 0.5f}));
  const Handle<Mesh> gone = stores.meshes.add(cuboid({0.3f, 0.3f, 0.3f}));
  const struct {
    Handle<Mesh> mesh;
    glm::vec3 at;
  } placed[] = {
      {stores.meshes.add(uv_sphere(0.6f, 96, 48)), {-1.2f, 0.6f, 0.0f}},
      {stores.meshes.add(faceted), {0.0f, 0.5f, 1.5f}},
      {stores.meshes.add(torus_mesh), {1.2f, 0.3f, 0.0f}},
      {block, {0.0f, 0.25f, -1.0f}},
      {block, {1.0f, 0.25f, -1.5f}},
      {gone, {-1.0f, 0.3f, -1.5f}},
  };
  for (const auto& p : placed) {
    DrawItem item;
    item.mesh = p.mesh;
    item.material = look;
    item.world = math::to_matrix({p.at, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
    frame.items.push_back(item);
  }
  stores.meshes.remove(gone);
  DirectionalLight sun;
  sun.direction = glm::normalize(glm::vec3(0.4f, -0.8f, 0.3f));
  sun.shadows = true;
  sun.cascades.maximum_distance = 20.0f;
  frame.directional_lights.push_back(sun);
  Camera camera = flat_camera();
  camera.projection = Perspective{1.0f, 0.1f, 100.0f};
  camera.world = math::to_matrix(math::looking_at({0.0f, 3.0f, 5.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, 1.0f, 0.0f}));
  frame.cameras.push_back(camera);

  set_upload_budget(*renderer_, std::nullopt);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels together = read_pixels(*renderer_);

  // Every mesh changed (its version only), then uploaded again one a frame.
  for (const DrawItem& item : frame.items) {
    if (stores.meshes.contains(item.mesh)) stores.meshes.edit(item.mesh);
  }
  set_upload_budget(*renderer_, 1);
  for (int f = 0; f < 10 && (f == 0 || waiting_uploads(*renderer_) > 0); ++f) render_frame(*renderer_, stores.refs(), frame, kSmall);
  EXPECT_EQ(waiting_uploads(*renderer_), 0u);
  set_upload_budget(*renderer_, std::nullopt);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels one_by_one = read_pixels(*renderer_);
  ASSERT_EQ(together.size, one_by_one.size);
  EXPECT_TRUE(together.rgba == one_by_one.rgba);
  const std::vector<ItemDraw>& draws = last_item_draws(*renderer_);
  EXPECT_EQ(std::count(draws.begin(), draws.end(), ItemDraw::Drawn), 6) << "all but the gone mesh's item";
}

// A new window size has the back buffer cleared to black before any frame is drawn into it; the same
// size again leaves what was drawn.
TEST_F(Features, ANewWindowSizeClearsTheWindow) {
  test::Stores stores;
  Frame frame;
  frame.items.push_back(unlit_block(stores, kWhite, 5.0f, {4.0f, 4.0f}));
  frame.cameras.push_back(flat_camera());
  const auto window_pixel = [] {
    glm::u8vec4 got{};
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &got);
    return got;
  };
  set_window_size(*renderer_, kWindow);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  expect_rgb(window_pixel(), {255, 255, 255});
  set_window_size(*renderer_, kWindow);
  expect_rgb(window_pixel(), {255, 255, 255});
  set_window_size(*renderer_, {kWindow.x, kWindow.y - 8});
  expect_rgb(window_pixel(), {0, 0, 0});
  set_window_size(*renderer_, kWindow);
}

TEST_F(Features, ScreenshotsArriveAfterTheFrame) {
  test::Stores stores;
  Frame frame = test::lit_scene(stores);
  const auto dir = std::filesystem::temp_directory_path() / ("vantor_shots_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  request_screenshot(*renderer_, dir / "one.png");
  request_screenshot(*renderer_, dir / "missing" / "two.png");
  EXPECT_TRUE(take_screenshot_results(*renderer_).empty());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  const auto results = take_screenshot_results(*renderer_);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok) << results[0].error;
  EXPECT_FALSE(results[1].ok);
  EXPECT_FALSE(results[1].error.empty());
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load((dir / "one.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(n, 3) << "a still is 8-bit RGB";
  const Pixels now = read_pixels(*renderer_);
  EXPECT_EQ(glm::uvec2(w, h), kSmall);
  EXPECT_EQ(std::memcmp(data, now.rgba.data(), now.rgba.size()), 0);
  stbi_image_free(data);
  std::filesystem::remove_all(dir);
}

TEST_F(Features, BrokenAssetsDrawNothingInsteadOfFailing) {
  test::Stores stores;
  Frame frame;
  frame.clear_color = linear(0.0f, 0.0f, 0.0f);
  DrawItem item = wall(stores, linear(1.0f, 1.0f, 1.0f), 5.0f);
  Mesh* mesh = stores.meshes.edit(item.mesh);
  mesh->indices.push_back(100000);  // points past the vertices
  mesh->indices.push_back(0);
  mesh->indices.push_back(1);
  Image bad;
  bad.size = {4, 4};
  bad.data.resize(5);  // far too few bytes
  StandardMaterial* material = stores.materials.edit(item.material);
  material->base_color_texture = stores.images.add(bad);
  frame.items.push_back(item);
  DrawItem dead = item;
  dead.mesh = Handle<Mesh>{77, 1};
  frame.items.push_back(dead);
  frame.cameras.push_back(flat_camera());
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {0, 0, 0});

  // A sound mesh with the unusable image: drawn without the texture, the image reported once.
  frame.items.resize(1);
  frame.items[0].mesh = stores.meshes.add(cuboid({10.0f, 10.0f, 0.1f}));
  stores.materials.edit(frame.items[0].material)->unlit = true;
  const std::size_t errors_before = renderer_errors(*renderer_).size();
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 255, 255});
  EXPECT_EQ(renderer_errors(*renderer_).size(), errors_before + 1);

  // A cube image where a flat texture belongs is left out rather than bound to the wrong sampler.
  Image cube_image;
  cube_image.dimension = ImageDimension::Cube;
  cube_image.data.assign(6 * 4, 0);
  stores.materials.edit(frame.items[0].material)->base_color_texture = stores.images.add(cube_image);
  render_frame(*renderer_, stores.refs(), frame, kSmall);
  expect_rgb(pixel(read_pixels(*renderer_), 32, 32), {255, 255, 255});
}

// How the meshes of the lit scene carry their vertex colours.
enum class Colours { None, White, OneUnusedRed };

// Meshes whose colours leave every drawn vertex white draw what meshes without colours draw, to the
// byte: without colours, or with white ones (left out when uploaded), the shading and shadow programs
// leave the colour out; with a red vertex no triangle uses they keep it. The masked leaf's shadow reads
// its texture at the first coordinates alone, or, its texture at the second set (here the same
// coordinates), picks the set as it draws.
TEST_F(Features, ColoursThatLeaveEveryVertexWhiteDrawAsNoColours) {
  constexpr glm::uvec2 kView{160, 100};
  const struct {
    const char* name;
    Colours colours;
    bool leaf_second_set;
  } cases[] = {{"none", Colours::None, false},
               {"white", Colours::White, false},
               {"an unused red vertex", Colours::OneUnusedRed, false},
               {"leaf at the second set", Colours::None, true}};
  std::optional<Pixels> first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Stores stores;
    const Frame frame = test::lit_scene(stores);
    for (const DrawItem& item : frame.items) {
      Mesh& mesh = *stores.meshes.edit(item.mesh);
      ASSERT_FALSE(mesh.indices.empty());
      const std::size_t n = mesh.positions.size();
      if (c.colours == Colours::OneUnusedRed) {
        // A copy of the first vertex, red, which no index names: the bounds and the triangles stay.
        const auto copy_first = [n](auto& list) {
          if (list.size() == n) list.push_back(list.front());
        };
        copy_first(mesh.normals);
        copy_first(mesh.uv0);
        copy_first(mesh.uv1);
        copy_first(mesh.tangents);
        copy_first(mesh.positions);
        mesh.colors.assign(n, glm::vec4(1.0f));
        mesh.colors.push_back({1.0f, 0.0f, 0.0f, 1.0f});
      } else if (c.colours == Colours::White) {
        mesh.colors.assign(n, glm::vec4(1.0f));
      }
      StandardMaterial& material = *stores.materials.edit(item.material);
      if (c.leaf_second_set && material.alpha_mode == AlphaMode::Mask) {
        mesh.uv1 = mesh.uv0;
        material.texture_uvs.base_color = UvSet::Second;
      }
    }
    forget_forward_programs(*renderer_);
    forget_forward_programs(*renderer_, gl::ProgramKind::Shadow);
    render_frame(*renderer_, stores.refs(), frame, kView);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    const Pixels picture = read_pixels(*renderer_);
    const std::vector<gl::Features> shading = forward_programs(*renderer_);
    const std::vector<gl::Features> shadow = forward_programs(*renderer_, gl::ProgramKind::Shadow);
    ASSERT_FALSE(shading.empty());
    const bool coloured = c.colours == Colours::OneUnusedRed;
    EXPECT_TRUE(std::all_of(shading.begin(), shading.end(),
                            [&](gl::Features f) { return ((f & gl::kVertexColors) != 0) == coloured; }));
    const auto masked = std::find_if(shadow.begin(), shadow.end(), [](gl::Features f) { return (f & gl::kAlphaMask) != 0; });
    ASSERT_NE(masked, shadow.end());
    EXPECT_EQ((*masked & gl::kVertexColors) != 0, coloured);
    EXPECT_EQ((*masked & gl::kFirstCoordinates) != 0, !c.leaf_second_set);
    if (!first) {
      first = picture;
    } else {
      EXPECT_TRUE(first->rgba == picture.rgba);
    }
  }
}

// The names of the vertex attributes a linked program reads.
std::set<std::string> attributes_read(GLuint program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  std::set<std::string> names;
  for (GLint i = 0; i < count; ++i) {
    char name[64] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
    names.insert(name);
  }
  return names;
}

// The depth programs fetch only what they use, the position and the copy's placement, and the masked
// shadow the first coordinates too, its texture reading them: no normal, normal matrix, second
// coordinates, tangent or colour. The lit scene draws the plain one and the masked one.
TEST_F(Features, TheDepthProgramsFetchOnlyWhatTheyUse) {
  test::Stores stores;
  const Frame frame = test::lit_scene(stores);
  forget_forward_programs(*renderer_, gl::ProgramKind::Shadow);
  render_frame(*renderer_, stores.refs(), frame, {160, 100});
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  std::size_t checked = 0;
  for (const auto& [key, program] : renderer_->state->programs) {
    if (key.kind != gl::ProgramKind::Shadow || !program.id) continue;
    std::set<std::string> expected = {"a_position", "a_model"};
    if (key.features & gl::kAlphaMask) expected.insert("a_uv0");
    EXPECT_EQ(attributes_read(program.id), expected) << key.features;
    ++checked;
  }
  EXPECT_GE(checked, 2u);
}

}  // namespace
}  // namespace render
