#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "engine/render/renderer.h"
#include "scene.h"

namespace render {
namespace {

constexpr glm::uvec2 kSmall{64, 64};
constexpr float kPixelsPerMetre = 32.0f;  // the orthographic view is 2 m tall on 64 pixels

using SurfaceMaps = test::GlTest;

glm::u8vec4 pixel(const Pixels& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// A 2 x 2 m quad in the XY plane facing +Z: u along +X, v down the quad, tangents from them.
Mesh quad() {
  Mesh m;
  m.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.normals.assign(4, {0, 0, 1});
  m.uv0 = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  m.indices = {0, 1, 2, 0, 2, 3};
  generate_tangents(m);
  return m;
}

// Texels as given, nearest filtering, clamped, one level.
Image texels(glm::uvec2 size, TextureFormat format, std::vector<std::uint8_t> data) {
  Image image;
  image.size = size;
  image.format = format;
  image.generate_mips = false;
  image.sampler = Sampler{AddressMode::ClampToEdge, AddressMode::ClampToEdge, AddressMode::ClampToEdge,
                          Filter::Nearest, Filter::Nearest, Filter::Nearest, 1.0f};
  image.data = std::move(data);
  return image;
}

// An orthographic camera 5 m from the origin, turned `angle` radians about Y from +Z towards +X and
// looking at the origin.
Camera turned_camera(float angle) {
  Camera camera;
  camera.projection = Orthographic{0.0f, 100.0f, 2.0f};
  camera.tonemapping = Tonemapping::None;
  camera.world = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f * std::sin(angle), 0.0f, 5.0f * std::cos(angle))) *
                 glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 1, 0));
  return camera;
}

// The first column of the middle row, from the left, that shows more green than red.
int green_edge(const Pixels& p) {
  for (std::uint32_t x = 0; x < p.size.x; ++x) {
    const glm::u8vec4 c = pixel(p, x, p.size.y / 2);
    if (c.g > c.r) return static_cast<int>(x);
  }
  return -1;
}

// The view ray through a pixel meets the depth map below the surface and takes the colour found
// there: on a quad whose left half is red and right half green, seen at 45 degrees from the right,
// the deep map (depth 1 everywhere) moves the edge towards the eye by the depth scale times tan 45
// in texture units, so by 64 sin 45 x scale pixels; a map at depth 0 leaves it where it was.
TEST_F(SurfaceMaps, ParallaxShiftsTheTextureAlongTheViewRay) {
  constexpr float kAngle = 0.78539816f, kScale = 0.2f;
  struct Case {
    const char* name;
    std::uint8_t depth;
    ParallaxMethod method;
    std::uint32_t layers;
    float want_shift;  // pixels
  };
  const float deep = 2.0f * kPixelsPerMetre * std::sin(kAngle) * kScale;
  const Case cases[] = {
      {"occlusion, deep", 255, ParallaxMethod::Occlusion, 16, deep},
      {"relief, deep", 255, ParallaxMethod::Relief, 24, deep},
      {"one layer, deep", 255, ParallaxMethod::Occlusion, 1, deep},
      {"on the surface", 0, ParallaxMethod::Relief, 24, 0.0f},
  };
  const auto draw = [&](const std::optional<std::uint8_t>& depth, ParallaxMethod method, std::uint32_t layers) {
    test::Stores stores;
    StandardMaterial m;
    m.unlit = true;
    m.base_color_texture = stores.images.add(texels({2, 1}, TextureFormat::Rgba8Unorm, {255, 0, 0, 255, 0, 255, 0, 255}));
    if (depth) m.depth_map = stores.images.add(texels({1, 1}, TextureFormat::R8Unorm, {*depth}));
    m.parallax_depth_scale = kScale;
    m.parallax_mapping_method = method;
    m.max_relief_mapping_search_steps = 4;
    m.max_parallax_layer_count = static_cast<float>(layers);
    DrawItem item;
    item.mesh = stores.meshes.add(quad());
    item.material = stores.materials.add(m);
    Frame frame;
    frame.items.push_back(item);
    frame.cameras.push_back(turned_camera(kAngle));
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    return green_edge(read_pixels(*renderer_));
  };
  const int plain = draw(std::nullopt, ParallaxMethod::Occlusion, 16);
  ASSERT_NEAR(plain, 32, 1);  // the quad's middle
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(draw(c.depth, c.method, c.layers) - plain, c.want_shift, 1.01f);
  }
}

// A two-channel normal map holds x and y; the renderer rebuilds z. Lit by a sun from the upper left,
// the tilted normal (0.6, 0, 0.8) shades the same from (0.6, 0) as from the four-channel map holding
// all three, and (0, 0) shades as no normal map at all.
TEST_F(SurfaceMaps, TwoChannelNormalMapsRebuildZ) {
  const auto code = [](float v) { return static_cast<std::uint8_t>(std::lround((v * 0.5f + 0.5f) * 255.0f)); };
  const auto draw = [&](std::optional<Image> normals) {
    test::Stores stores;
    StandardMaterial m;
    m.base_color = kWhite;
    m.perceptual_roughness = 1.0f;
    if (normals) m.normal_map_texture = stores.images.add(std::move(*normals));
    DrawItem item;
    item.mesh = stores.meshes.add(quad());
    item.material = stores.materials.add(m);
    Frame frame;
    frame.ambient.brightness = 0.0f;
    DirectionalLight sun;
    sun.illuminance = 2000.0f;
    sun.direction = glm::normalize(glm::vec3(-0.8f, 0.0f, -0.6f));  // towards -X: lights faces turned to +X
    frame.directional_lights.push_back(sun);
    frame.items.push_back(item);
    frame.cameras.push_back(turned_camera(0.0f));
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    return pixel(read_pixels(*renderer_), 32, 32);
  };
  const glm::u8vec4 flat = draw(std::nullopt);
  const glm::u8vec4 full = draw(texels({1, 1}, TextureFormat::Rgba8Unorm, {code(0.6f), code(0.0f), code(0.8f), 255}));
  const glm::u8vec4 two = draw(texels({1, 1}, TextureFormat::Rg8Unorm, {code(0.6f), code(0.0f)}));
  const glm::u8vec4 two_flat = draw(texels({1, 1}, TextureFormat::Rg8Unorm, {code(0.0f), code(0.0f)}));
  EXPECT_GT(int(full.g), int(flat.g) + 20) << "the tilted normal faces the sun more";
  EXPECT_NEAR(int(two.g), int(full.g), 2);
  EXPECT_NEAR(int(two_flat.g), int(flat.g), 2);
}


// A glTF "ORM" picture holds occlusion in red, roughness in green and metalness in blue, and a material
// names it both as its metallic-roughness and its occlusion picture: the shading reads it once, and the
// picture shows exactly as two separate copies of it do, also when the two read different texture
// coordinates; its occlusion darkens the ambient light where it is low.
TEST_F(SurfaceMaps, OnePictureForMetalRoughnessAndOcclusionShadesAsTwo) {
  const std::vector<std::uint8_t> orm = {40, 200, 0, 255, 120, 90, 255, 255, 200, 230, 60, 255, 255, 40, 180, 255};
  struct Case {
    const char* name;
    UvSet occlusion_uvs;
  };
  const Case cases[] = {{"same coordinates", UvSet::First}, {"occlusion on the second", UvSet::Second}};
  enum class Occlusion { None, Shared, Copy };
  const auto draw = [&](Occlusion occlusion, UvSet occlusion_uvs) {
    test::Stores stores;
    Mesh mesh = quad();
    mesh.uv1 = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};  // turned half a turn
    StandardMaterial m;
    m.base_color = kWhite;
    const Handle<Image> picture = stores.images.add(texels({2, 2}, TextureFormat::Rgba8Unorm, orm));
    m.metallic_roughness_texture = picture;
    if (occlusion == Occlusion::Shared) m.occlusion_texture = picture;
    if (occlusion == Occlusion::Copy) m.occlusion_texture = stores.images.add(texels({2, 2}, TextureFormat::Rgba8Unorm, orm));
    m.texture_uvs.occlusion = occlusion_uvs;
    DrawItem item;
    item.mesh = stores.meshes.add(std::move(mesh));
    item.material = stores.materials.add(m);
    Frame frame;
    frame.ambient.brightness = 300.0f;
    DirectionalLight sun;
    sun.illuminance = 400.0f;
    sun.direction = glm::normalize(glm::vec3(-0.3f, -0.2f, -1.0f));
    frame.directional_lights.push_back(sun);
    frame.items.push_back(item);
    frame.cameras.push_back(turned_camera(0.0f));
    render_frame(*renderer_, stores.refs(), frame, kSmall);
    EXPECT_TRUE(new_errors().empty()) << new_errors().front();
    return read_pixels(*renderer_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pixels two = draw(Occlusion::Copy, c.occlusion_uvs);
    const Pixels one = draw(Occlusion::Shared, c.occlusion_uvs);
    ASSERT_EQ(one.size, two.size);
    EXPECT_TRUE(one.rgba == two.rgba);
  }
  const Pixels open = draw(Occlusion::None, UvSet::First);
  const Pixels shaded = draw(Occlusion::Shared, UvSet::First);
  EXPECT_LT(int(pixel(open, 16, 16).g), 250) << "not saturated";
  EXPECT_GT(int(pixel(open, 16, 16).g), int(pixel(shaded, 16, 16).g) + 10) << "the top left texel's occlusion darkens it";
  EXPECT_EQ(pixel(open, 48, 48), pixel(shaded, 48, 48)) << "the bottom right texel occludes nothing";
}

}  // namespace
}  // namespace render
