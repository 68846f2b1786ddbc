/*
 * Round-trips tiny pictures through stb's PNG writer and decode_image, so the tests need no sample
 * files: encode_png builds a PNG in memory, and each test either compares the decoded bytes and
 * format or damages the input and expects no image.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <vector>

#include "engine/render/image_decode.h"

namespace render {
namespace {

std::vector<std::uint8_t> encode_png(int w, int h, int channels, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out;
  // stb passes &out back as the callback's context, and appending keeps the result right however
  // many pieces arrive. The last argument is the row stride: rows are packed without padding.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

TEST(ImageDecode, ColourAndGreyPictures) {
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  const DecodedImage colour = decode_image(encode_png(2, 2, 3, rgb), ImageEncoding::Srgb);
  ASSERT_TRUE(colour.image) << colour.error;
  EXPECT_EQ(colour.image->size, glm::uvec2(2, 2));
  EXPECT_EQ(colour.image->format, TextureFormat::Rgba8Srgb);
  // Three channels widen to four with alpha 255, so 12 bytes become 16.
  EXPECT_EQ(colour.image->data, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255}));

  const DecodedImage grey = decode_image(encode_png(3, 1, 1, {0, 128, 255}), ImageEncoding::Linear);
  ASSERT_TRUE(grey.image) << grey.error;
  EXPECT_EQ(grey.image->format, TextureFormat::R8Unorm);
  EXPECT_EQ(grey.image->data, (std::vector<std::uint8_t>{0, 128, 255}));
  // The encoding argument picks between the two one-channel formats; the PNG is the same.
  EXPECT_EQ(decode_image(encode_png(3, 1, 1, {0, 128, 255}), ImageEncoding::Srgb).image->format, TextureFormat::R8Srgb);
}

TEST(ImageDecode, BrokenDataIsAnError) {
  std::vector<std::uint8_t> png = encode_png(4, 4, 4, std::vector<std::uint8_t>(64, 7));
  EXPECT_FALSE(decode_image({}, ImageEncoding::Srgb).image);
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5};
  const DecodedImage bad = decode_image(junk, ImageEncoding::Srgb);
  EXPECT_FALSE(bad.image);
  EXPECT_FALSE(bad.error.empty());
  // The first half still holds the PNG signature, so checking the leading bytes alone would not
  // catch this.
  png.resize(png.size() / 2);  // cut short
  EXPECT_FALSE(decode_image(png, ImageEncoding::Srgb).image);
}

}  // namespace
}  // namespace render
