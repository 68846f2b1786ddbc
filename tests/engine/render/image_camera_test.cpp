#include <gtest/gtest.h>

#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "gl_fixture.h"
#include "scene.h"

namespace render {
namespace {

using ImageCameraTest = test::GlTest;

constexpr glm::uvec2 kWindow{320, 200};
constexpr glm::uvec2 kPicture{40, 60};
constexpr RenderLayers kStudio = 1u << 3;

glm::u8vec4 at(const Pixels& p, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * p.size.x + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// A camera drawing into an image on its own layer, and a window camera that does not see that layer;
// a sprite shows the image on the window's left half.
TEST_F(ImageCameraTest, DrawsItsLayerIntoItsImageUprightAndLeavesTheWindowsPictureAlone) {
  test::Stores stores;
  Image picture;
  picture.size = kPicture;
  picture.generate_mips = false;
  picture.data.assign(std::size_t{kPicture.x} * kPicture.y * 4, 0);
  const Handle<Image> image = stores.images.add(std::move(picture));

  StandardMaterial white;
  white.unlit = true;
  white.base_color = kWhite;
  DrawItem quad;
  quad.mesh = stores.meshes.add(rectangle({5.0f, 5.0f}));
  quad.material = stores.materials.add(white);
  quad.world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, -10.0f));  // the upper half of the view
  quad.layers = kStudio;

  Frame frame;
  frame.clear_color = kBlack;
  Camera studio;
  studio.target = image;
  studio.layers = kStudio;
  studio.order = -1;
  studio.clear = ClearMode::Custom;
  studio.clear_color = srgb(1.0f, 0.0f, 0.0f);
  studio.tonemapping = Tonemapping::None;
  studio.msaa_samples = 4;
  studio.projection = Perspective{1.2f, 0.1f, 50.0f};
  Camera window;
  window.clear = ClearMode::Custom;
  window.clear_color = srgb(0.0f, 1.0f, 0.0f);
  window.tonemapping = Tonemapping::None;
  frame.cameras = {studio, window};
  frame.items.push_back(quad);
  Sprite shown;
  shown.size = {kWindow.x / 2.0f, float(kWindow.y)};
  shown.image = image;
  frame.sprites.push_back(shown);

  // The picture shows from the frame after it was drawn, the first time its texture is uploaded.
  for (int i = 0; i < 2; ++i) render_frame(*renderer_, stores.refs(), frame, kWindow);
  ASSERT_TRUE(new_errors().empty()) << new_errors().front();
  const Pixels p = read_pixels(*renderer_);
  const glm::u8vec4 top = at(p, kWindow.x / 4, 10), bottom = at(p, kWindow.x / 4, kWindow.y - 10);
  EXPECT_GT(top.r, 200) << "the quad, in the picture's upper half";
  EXPECT_GT(top.g, 200);
  EXPECT_GT(bottom.r, 200) << "the studio's clear colour";
  EXPECT_LT(bottom.g, 40);
  // The window's camera does not see the studio's layer; its clear colour shows beside the picture.
  for (const std::uint32_t y : {10u, kWindow.y - 10}) {
    const glm::u8vec4 beside = at(p, kWindow.x * 3 / 4, y);
    EXPECT_LT(beside.r, 40) << y;
    EXPECT_GT(beside.g, 200) << y;
  }
}

TEST_F(ImageCameraTest, AnImageThatIsNoOneLevelColourPictureIsLeftAlone) {
  test::Stores stores;
  Image data;
  data.size = kPicture;
  data.format = TextureFormat::Rgba8Unorm;
  data.data.assign(std::size_t{kPicture.x} * kPicture.y * 4, 7);
  Frame frame;
  Camera studio;
  studio.target = stores.images.add(data);
  Camera gone = studio;
  gone.target = Handle<Image>{99, 1};  // no such image
  frame.cameras = {studio, gone};
  render_frame(*renderer_, stores.refs(), frame, kWindow);
  EXPECT_TRUE(new_errors().empty());
  EXPECT_EQ(stores.images.get(*studio.target)->data, data.data);
}

TEST(FlatMeshes, CircleAndRingFaceUpTheirAxisWithinTheirRadii) {
  struct Case {
    const char* what;
    Mesh mesh;
    float inner, outer;
    std::size_t triangles;
  };
  const Case cases[] = {
      {"circle", circle(0.58f, 96), 0.0f, 0.58f, 96},
      {"ring", annulus(0.556f, 0.58f, 96), 0.556f, 0.58f, 192},
      {"too few segments", circle(1.0f, 1), 0.0f, 1.0f, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.mesh.indices.size(), c.triangles * 3) << c.what;
    for (std::size_t v = 0; v < c.mesh.positions.size(); ++v) {
      const float r = glm::length(glm::vec2(c.mesh.positions[v]));
      EXPECT_TRUE(r < 1e-6f || std::abs(r - c.inner) < 1e-5f || std::abs(r - c.outer) < 1e-5f) << c.what;
      EXPECT_EQ(c.mesh.positions[v].z, 0.0f) << c.what;
      EXPECT_EQ(c.mesh.normals[v], glm::vec3(0.0f, 0.0f, 1.0f)) << c.what;
    }
    // Every triangle winds counter-clockwise seen from +Z, the way its normal faces.
    for (std::size_t t = 0; t < c.mesh.indices.size(); t += 3) {
      const glm::vec3 a = c.mesh.positions[c.mesh.indices[t]], b = c.mesh.positions[c.mesh.indices[t + 1]],
                      d = c.mesh.positions[c.mesh.indices[t + 2]];
      EXPECT_GT(glm::cross(b - a, d - a).z, 0.0f) << c.what << " triangle " << t / 3;
    }
  }
}

}  // namespace
}  // namespace render
