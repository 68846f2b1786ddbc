/*
 * Checks that append_mip_chain adds the smaller levels behind a picture's own texels and averages
 * them in linear light, and that it returns false and keeps the data size for images it does not
 * handle. Both tests start from flat pictures made by the same helper and then alter them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mip_chain.h"
#include "engine/render/srgb_tables.h"

namespace render {
namespace {

Image picture(TextureFormat format, glm::uvec2 size, std::uint8_t value) {
  Image image;
  image.size = size;
  image.format = format;
  image.data.assign(std::size_t(size.x) * size.y * bytes_per_texel(format), value);
  return image;
}

TEST(MipChain, AppendsEveryLevelAndLeavesTheSamplerAndTheGenerateFlag) {
  Image image = picture(TextureFormat::Rgba8Srgb, {8, 2}, 0);
  image.sampler.address_u = AddressMode::ClampToEdge;
  image.sampler.min = Filter::Nearest;
  // Eight bytes are two texels, so red lands in the even columns of both rows, and every 2 x 2
  // block averages two full and two empty texels.
  for (std::size_t i = 0; i < image.data.size(); i += 8) image.data[i] = 255;  // every other texel red
  ASSERT_TRUE(append_mip_chain(image, MipMode::Srgb));
  EXPECT_EQ(image.mip_levels, 4u);  // 8x2, 4x1, 2x1, 1x1
  EXPECT_EQ(image.data.size(), (16u + 4u + 2u + 1u) * 4u);
  EXPECT_TRUE(image.generate_mips);
  EXPECT_EQ(image.sampler.address_u, AddressMode::ClampToEdge);
  EXPECT_EQ(image.sampler.min, Filter::Nearest);
  // Half red in linear light, as sRGB: not the byte average 128.
  EXPECT_EQ(image.data[16 * 4], srgb_encode_direct(0.5f));
}

TEST(MipChain, LeavesAloneWhatItCannotChain) {
  Image with_levels = picture(TextureFormat::Rgba8Unorm, {2, 2}, 9);
  with_levels.mip_levels = 2;
  // 16 + 4 bytes are right for two levels, as 32 are for two layers below, so the extra level or
  // layer is the reason to refuse, not the data size.
  with_levels.data.resize(20);
  Image layered = picture(TextureFormat::Rgba8Unorm, {2, 2}, 9);
  layered.layers = 2;
  layered.data.resize(32);
  Image short_data = picture(TextureFormat::Rgba8Unorm, {2, 2}, 9);
  short_data.data.pop_back();
  const Image cases[] = {picture(TextureFormat::R8Unorm, {4, 4}, 9), picture(TextureFormat::Rgba16Float, {4, 4}, 0),
                         with_levels, layered, short_data};
  // Taken by value, since the cases are const and the call needs an image it may change.
  for (Image image : cases) {
    const std::size_t bytes = image.data.size();
    EXPECT_FALSE(append_mip_chain(image, MipMode::Linear)) << int(image.format);
    EXPECT_EQ(image.data.size(), bytes);
  }
}

}  // namespace
}  // namespace render
