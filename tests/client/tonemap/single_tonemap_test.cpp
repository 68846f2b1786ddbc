/*
 * Checks where the scene is tonemapped and what the tonemapping volume holds. arrange takes the
 * world camera, an optional weapon camera and an optional map, and edits the cameras in place:
 * when the two can share one picture, the weapon camera tonemaps and the world camera skips its
 * output. The volume from lut_image is read back through decode_rgb9e5, which has its own test on
 * known bit patterns, and is judged by properties of its colours rather than by stored values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/tonemap/single_tonemap.h"

namespace tonemap {
namespace {

using render::CameraOutput;
using render::Tonemapping;

TEST(SingleTonemap, SharedPictureTonemapsOnceOnTheWeaponCamera) {
  struct Case {
    const char* name;
    bool gun;
    std::uint32_t gun_samples;
    bool gun_hdr;
    std::optional<MapId> map;
    Tonemapping world_op;
    CameraOutput world_output;
    // In the shared rows the map shifts the exposure: 0.5 becomes 0.6 on Switchyard and 0.2 on
    // LanternWilds, and stays 0.5 with no map.
    float gun_exposure;  // the weapon camera's exposure, the world camera's being 0.5
  };
  const Case cases[] = {
      {"shared", true, 4, true, MapId::Switchyard, Tonemapping::None, CameraOutput::Skip, 0.6f},
      {"shared on the forest", true, 4, true, MapId::LanternWilds, Tonemapping::None, CameraOutput::Skip, 0.2f},
      {"shared without settings", true, 4, true, std::nullopt, Tonemapping::None, CameraOutput::Skip, 0.5f},
      {"other multisampling", true, 1, true, MapId::Switchyard, Tonemapping::TonyMcMapface, CameraOutput::Write, 0.0f},
      {"weapon camera not HDR", true, 4, false, MapId::Switchyard, Tonemapping::TonyMcMapface, CameraOutput::Write, 0.0f},
      {"no weapon camera", false, 4, true, MapId::Switchyard, Tonemapping::TonyMcMapface, CameraOutput::Write, 0.0f},
  };
  for (const Case& c : cases) {
    render::Camera world, gun;
    world.msaa_samples = 4;
    world.grading.global.exposure = 0.5f;
    world.grading.midtones.gain = 1.3f;
    world.output = CameraOutput::Skip;  // left skipped by an earlier frame
    gun.msaa_samples = c.gun_samples;
    gun.hdr = c.gun_hdr;
    // Starts on another operator, so the expectation below proves that arrange sets it.
    gun.tonemapping = Tonemapping::AgX;
    arrange(world, c.gun ? &gun : nullptr, c.map);
    EXPECT_EQ(world.tonemapping, c.world_op) << c.name;
    EXPECT_EQ(world.output, c.world_output) << c.name;
    if (!c.gun) continue;
    EXPECT_EQ(gun.tonemapping, Tonemapping::TonyMcMapface) << c.name;
    EXPECT_NEAR(gun.grading.global.exposure, c.gun_exposure, 1e-6f) << c.name;
    // Shared: the world camera's whole grading travels with it; otherwise the defaults.
    EXPECT_FLOAT_EQ(gun.grading.midtones.gain, c.world_output == CameraOutput::Skip ? 1.3f : 1.0f) << c.name;
  }
}

// The generated volume, looked up at texel centres: grey stays grey and brightens monotonically,
// colours keep their hue, and the brightest light ends in white.
TEST(TonemapVolume, MonotoneHueKeepingAndWhiteOnTop) {
  const render::Image lut = lut_image();
  ASSERT_EQ(lut.size, glm::uvec2(LUT_SIDE));
  ASSERT_EQ(lut.layers, LUT_SIDE);
  const auto texel = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    // Red runs fastest, then green, then blue, with four bytes a texel: at a side of 48, texel(1,
    // 2, 0) starts at (2 * 48 + 1) * 4 = 388.
    const std::size_t i = ((static_cast<std::size_t>(b) * LUT_SIDE + g) * LUT_SIDE + r) * 4;
    // The top byte is widened before its shift, since a byte promotes to int and a shift by 24
    // could reach the sign bit.
    const std::uint32_t v = lut.data[i] | lut.data[i + 1] << 8 | lut.data[i + 2] << 16 | std::uint32_t(lut.data[i + 3]) << 24;
    glm::vec3 c;
    decode_rgb9e5(v, &c.x);
    return c;
  };
  const auto luma = [](glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  EXPECT_EQ(texel(0, 0, 0), glm::vec3(0.0f));
  float last = -1.0f;
  for (std::uint32_t i = 0; i < LUT_SIDE; ++i) {
    const glm::vec3 grey = texel(i, i, i);
    EXPECT_NEAR(grey.r, grey.g, 2e-3f) << i;
    EXPECT_NEAR(grey.b, grey.g, 2e-3f) << i;
    EXPECT_GE(luma(grey), last - 1e-3f) << i;
    last = luma(grey);
    // Along each channel alone the picture only brightens.
    for (std::uint32_t k = 1; k < LUT_SIDE; ++k) {
      EXPECT_GE(luma(texel(k, i, 0)) + 2e-3f, luma(texel(k - 1, i, 0))) << k << " " << i;
      EXPECT_GE(luma(texel(i, 0, k)) + 2e-3f, luma(texel(i, 0, k - 1))) << i << " " << k;
    }
  }
  // A saturated orange of moderate light keeps its channel order and its hue.
  const glm::vec3 orange = texel(24, 12, 4);
  EXPECT_GT(orange.r, orange.g);
  EXPECT_GT(orange.g, orange.b);
  // The angle around the grey axis. Scaling a colour or adding grey to it leaves the angle
  // unchanged, so brightness compression alone does not count as a hue shift.
  const auto hue = [](glm::vec3 c) { return std::atan2(std::sqrt(3.0f) * (c.g - c.b), 2.0f * c.r - c.g - c.b); };
  const float u[3] = {24.0f / 47.0f, 12.0f / 47.0f, 4.0f / 47.0f};
  // Undoes an x / (x + 1) encoding: 24 / 47 gives 24 / 23, about 1.04. There is no finite value at
  // the last texel, where u would be 1.
  const glm::vec3 scene(u[0] / (1.0f - u[0]), u[1] / (1.0f - u[1]), u[2] / (1.0f - u[2]));
  EXPECT_NEAR(hue(orange), hue(scene), 0.03f);
  const glm::vec3 top = texel(LUT_SIDE - 1, LUT_SIDE - 1, LUT_SIDE - 1);
  EXPECT_GT(std::min({top.r, top.g, top.b}), 0.99f);
  const glm::vec3 hot_red = texel(LUT_SIDE - 1, 30, 30);  // far beyond white, reddish
  EXPECT_GT(std::min({hot_red.r, hot_red.g, hot_red.b}), 0.9f);
}

// A channel is its 9-bit mantissa times 2^(exponent - 24), with red in the lowest bits: 256 *
// 2^(15 - 24) = 0.5.
TEST(TonemapVolume, SharedExponentDecoding) {
  float c[3];
  decode_rgb9e5(0u, c);
  EXPECT_EQ(c[0], 0.0f);
  // Exponent 15 with mantissas 256, 128, 0: 0.5, 0.25, 0.
  decode_rgb9e5(15u << 27 | 128u << 9 | 256u, c);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[1], 0.25f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
}

}  // namespace
}  // namespace tonemap
