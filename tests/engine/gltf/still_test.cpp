#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/assets/fixtures.h"
#include "engine/gltf/still.h"
#include "engine/render/gl_fixture.h"
#include "glb_rewrite.h"

namespace {

using GltfStill = render::test::GlTest;

// The share of pixels whose channels differ by more than `tolerance`.
double differing(const render::Pixels& a, const render::Pixels& b, int tolerance) {
  if (a.size != b.size || a.rgba.size() != b.rgba.size()) return 1.0;
  std::size_t off = 0;
  for (std::size_t p = 0; p < a.rgba.size(); p += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[p + c]) - int(b.rgba[p + c])) > tolerance) {
        ++off;
        break;
      }
    }
  }
  return static_cast<double>(off) / static_cast<double>(a.rgba.size() / 4);
}

const gltf::StillView kBarView{{0.0f, 1.2f, 4.0f}, {0.0f, 1.1f, 0.0f}, {240, 240}};

// The bar bent by its clip, skinned by the renderer, matches the same pose skinned on the CPU and drawn
// as a plain mesh; and the pose really bends it.
TEST_F(GltfStill, TheGpuSkinnedBarMatchesTheCpuSkinnedOne) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_skinned_bar());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  for (const char* clip : {"bend_step", "bend_linear", "bend_cubic"}) {
    gltf::StillView view = kBarView;
    view.clip = clip;
    view.time = 0.75f;
    const gltf::Still gpu = gltf::draw_still(*renderer_, *parsed.scene, view);
    view.cpu_skinned = true;
    const gltf::Still cpu = gltf::draw_still(*renderer_, *parsed.scene, view);
    EXPECT_TRUE(gpu.renderer_errors.empty() && cpu.renderer_errors.empty()) << clip;
    EXPECT_EQ(gpu.skinned_items, 1u) << clip;
    EXPECT_EQ(cpu.skinned_items, 0u) << clip;
    EXPECT_LT(differing(gpu.pixels, cpu.pixels, 3), 0.002) << clip;
  }
  const gltf::Still rest = gltf::draw_still(*renderer_, *parsed.scene, kBarView);
  gltf::StillView bent = kBarView;
  bent.clip = "bend_linear";
  bent.time = 1.0f;
  EXPECT_GT(differing(rest.pixels, gltf::draw_still(*renderer_, *parsed.scene, bent).pixels, 8), 0.01);
}

// The textured box with only its base colour (a checker) and no glow, changed by `change`.
gltf::Still checker_box(render::Renderer& renderer, const std::function<void(nlohmann::json&)>& change) {
  const test::Bytes file = test::rewritten(assets::fixtures::fixture_textured_box(), [&](nlohmann::json& doc, test::Bytes&) {
    nlohmann::json& m = doc["materials"][0];
    for (const char* slot : {"normalTexture", "occlusionTexture", "emissiveTexture", "emissiveFactor"}) m.erase(slot);
    m["pbrMetallicRoughness"].erase("metallicRoughnessTexture");
    change(doc);
  });
  const gltf::Parsed parsed = gltf::parse(file);
  EXPECT_TRUE(parsed.scene && parsed.scene->warnings.empty()) << parsed.error;
  if (!parsed.scene) return {};
  return gltf::draw_still(renderer, *parsed.scene, {{1.4f, 1.2f, 1.8f}, {0.0f, 0.0f, 0.0f}, {160, 160}});
}

// A base colour of texCoord 1 samples the box's second coordinates (half the first, so its checker
// squares are twice as big): it draws as the box whose first set is the second one, not as the box.
TEST_F(GltfStill, ATextureOfTexCoordOneSamplesTheSecondCoordinates) {
  const gltf::Still second = checker_box(*renderer_, [](nlohmann::json& doc) {
    doc["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["texCoord"] = 1;
  });
  const gltf::Still moved = checker_box(*renderer_, [](nlohmann::json& doc) {
    nlohmann::json& attributes = doc["meshes"][0]["primitives"][0]["attributes"];
    attributes["TEXCOORD_0"] = attributes["TEXCOORD_1"];
  });
  const gltf::Still first = checker_box(*renderer_, [](nlohmann::json&) {});
  EXPECT_TRUE(second.renderer_errors.empty());
  if (const char* dir = std::getenv("VANTOR_STILL_DIR")) {
    std::string error;
    render::write_png(std::string(dir) + "/second_uv_box.png", second.pixels, error);
  }
  EXPECT_LT(differing(second.pixels, moved.pixels, 3), 0.002);
  EXPECT_GT(differing(second.pixels, first.pixels, 8), 0.05);
}

// The box far enough to sample its pictures' smaller levels: drawn with the chains its parse made, it
// looks as it does when the renderer generates them at upload (the parse's pictures cut to one level).
TEST_F(GltfStill, ThePicturesChainsMadeAtTheParseDrawAsTheRenderersOwn) {
  const gltf::Parsed parsed = gltf::parse(assets::fixtures::fixture_textured_box());
  ASSERT_TRUE(parsed.scene) << parsed.error;
  gltf::Scene generated = *parsed.scene;
  for (render::Image& image : generated.images) {
    ASSERT_GT(image.mip_levels, 1u);
    const std::span<const std::uint8_t> chain = render::pixels(image);
    image.data.assign(chain.begin(), chain.begin() + std::size_t(image.size.x) * image.size.y * render::bytes_per_texel(image.format));
    image.shared = nullptr;
    image.mip_levels = 1;
  }
  const gltf::StillView far{{5.6f, 4.8f, 7.2f}, {0.0f, 0.0f, 0.0f}, {160, 160}};
  const gltf::Still made = gltf::draw_still(*renderer_, *parsed.scene, far);
  const gltf::Still own = gltf::draw_still(*renderer_, generated, far);
  EXPECT_TRUE(made.renderer_errors.empty() && own.renderer_errors.empty());
  EXPECT_LT(differing(made.pixels, own.pixels, 2), 0.002);
  const gltf::Still empty = gltf::draw_still(*renderer_, gltf::Scene{}, far);
  EXPECT_GT(differing(made.pixels, empty.pixels, 8), 0.01);  // the box is in the picture
}

// The textured box and the coated sphere draw without renderer errors, and the coat shows: the coated
// sphere's highlight is brighter than the bare one's.
TEST_F(GltfStill, TheTexturedAndCoatedFixturesDraw) {
  const gltf::Parsed box = gltf::parse(assets::fixtures::fixture_textured_box());
  ASSERT_TRUE(box.scene) << box.error;
  const gltf::Still box_still = gltf::draw_still(*renderer_, *box.scene, {{1.4f, 1.2f, 1.8f}, {0.0f, 0.0f, 0.0f}, {240, 240}});
  EXPECT_TRUE(box_still.renderer_errors.empty());

  const gltf::Parsed spheres = gltf::parse(assets::fixtures::fixture_clearcoat_sphere());
  ASSERT_TRUE(spheres.scene) << spheres.error;
  const gltf::Still still = gltf::draw_still(*renderer_, *spheres.scene, {{0.0f, 0.3f, 2.6f}, {0.0f, 0.0f, 0.0f}, {320, 160}});
  EXPECT_TRUE(still.renderer_errors.empty());
  // The brightest pixel of each half (coated on the left).
  int brightest[2] = {0, 0};
  for (std::uint32_t y = 0; y < still.pixels.size.y; ++y) {
    for (std::uint32_t x = 0; x < still.pixels.size.x; ++x) {
      const std::uint8_t* p = &still.pixels.rgba[(y * still.pixels.size.x + x) * 4];
      const int half = x < still.pixels.size.x / 2 ? 0 : 1;
      brightest[half] = std::max(brightest[half], int(p[1]));  // green: the red paint's own colour stays out of it
    }
  }
  EXPECT_GT(brightest[0], brightest[1] + 20);
}

}  // namespace
