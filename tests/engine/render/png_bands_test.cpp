#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <vector>

#include "engine/render/image_decode.h"
#include "engine/render/png_bands.h"

namespace render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Texels with smooth runs, edges and noise, so that every filter wins somewhere.
Bytes picture(std::uint32_t w, std::uint32_t h, std::uint32_t channels) {
  Bytes out(static_cast<std::size_t>(w) * h * channels);
  std::uint32_t state = 12345;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t smooth = (x * (c + 1) + y * 3) & 255u;
        const std::uint32_t v = (x / 7 + y / 5) % 3 == 0 ? state >> 24 : smooth;
        out[(static_cast<std::size_t>(y) * w + x) * channels + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
  return out;
}

// The texels the plain decoder finds, as RGBA.
Bytes plain_rgba(const Bytes& png) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
  if (!pixels) return {};
  Bytes out(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return out;
}

Bytes rgba_of(const Bytes& texels, std::uint32_t channels) {
  if (channels == 4) return texels;
  Bytes out;
  for (std::size_t i = 0; i < texels.size(); i += 3) out.insert(out.end(), {texels[i], texels[i + 1], texels[i + 2], 255});
  return out;
}

TEST(BandedPng, BandsDecodeToTheTexelsEveryDecoderSees) {
  const struct {
    std::uint32_t w, h, channels, band_rows, threads, filters;
  } cases[] = {
      {1, 1, 3, 0, 4, 3},      // one texel, one band
      {5, 3, 4, 1, 4, 5},      // a band per row
      {37, 100, 3, 32, 4, 3},  // a short last band
      {37, 100, 3, 32, 4, 5},  // average and Paeth rows too
      {64, 64, 4, 0, 1, 5},    // bands in turn on the caller's thread
      {300, 257, 3, 0, 3, 3},  // odd sizes
      {300, 257, 4, 0, 3, 5},
      {1100, 700, 4, 0, 4, 3},  // large enough for helper threads
  };
  for (const auto& c : cases) {
    const Bytes texels = picture(c.w, c.h, c.channels);
    const Bytes png = encode_banded_png(c.w, c.h, c.channels, texels, c.band_rows, c.filters);
    const std::optional<BandedPixels> banded = decode_banded_png(png, 16384, c.threads);
    ASSERT_TRUE(banded) << c.w << " x " << c.h;
    EXPECT_EQ(banded->width, c.w);
    EXPECT_EQ(banded->height, c.h);
    EXPECT_EQ(banded->rgba, rgba_of(texels, c.channels)) << c.w << " x " << c.h;
    EXPECT_EQ(plain_rgba(png), banded->rgba) << "an ordinary decoder reads the same file";
    const DecodedImage image = decode_image(png, ImageEncoding::Linear);
    ASSERT_TRUE(image.image) << image.error;
    EXPECT_EQ(image.image->format, TextureFormat::Rgba8Unorm);
    EXPECT_EQ(image.image->data, banded->rgba);
  }
  // Room for a mip chain after the picture, when asked for, in both decoders.
  EXPECT_EQ(rgba_chain_bytes(4, 1), 16u + 8u + 4u);
  EXPECT_EQ(rgba_chain_bytes(3, 3), 36u + 4u);
  const Bytes texels = picture(300, 200, 3);
  const std::optional<BandedPixels> roomy = decode_banded_png(encode_banded_png(300, 200, 3, texels), 16384, 4, {}, true);
  ASSERT_TRUE(roomy);
  EXPECT_GE(roomy->rgba.capacity(), rgba_chain_bytes(300, 200));
  EXPECT_EQ(roomy->rgba, rgba_of(texels, 3));
  EXPECT_GE(decode_image(encode_banded_png(300, 200, 3, texels), ImageEncoding::Srgb, true).image->data.capacity(), rgba_chain_bytes(300, 200));
  EXPECT_EQ(png_band_rows(3072), 384u);
  EXPECT_EQ(png_band_rows(100), 32u);
}

TEST(BandedPng, OtherPicturesAreLeftToThePlainDecoder) {
  const Bytes texels = picture(40, 40, 3);
  std::vector<std::uint8_t> plain;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &plain, 40, 40, 3, texels.data(), 40 * 3);
  EXPECT_FALSE(decode_banded_png(plain, 16384));
  const DecodedImage image = decode_image(plain, ImageEncoding::Srgb);
  ASSERT_TRUE(image.image) << image.error;
  EXPECT_EQ(image.image->data, rgba_of(texels, 3));
  // Too large for the caller: the plain decoder refuses it with its own message.
  EXPECT_FALSE(decode_banded_png(encode_banded_png(40, 40, 3, texels), 39));
}

// Offsets of the band table's fields and of the zlib stream in a file from encode_banded_png.
struct Layout {
  std::size_t table, stream, stream_size;
};
Layout layout_of(const Bytes& png) {
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
  };
  const std::size_t table = 8 + 25 + 8;  // signature, IHDR, the band chunk's length and type
  const std::size_t idat = table + be32(table - 8) + 4;
  return {table, idat + 8, be32(idat)};
}

TEST(BandedPng, AFaultyBandFallsBackOrFailsWithoutHarm) {
  const Bytes texels = picture(24, 48, 3);
  const Bytes png = encode_banded_png(24, 48, 3, texels, 16);
  const Layout at = layout_of(png);
  ASSERT_EQ(std::string(png.begin() + static_cast<std::ptrdiff_t>(at.table) - 4, png.begin() + static_cast<std::ptrdiff_t>(at.table)), "syNC");

  // A band start moved by a byte: the table lies, the stream is intact, the plain decoder reads it.
  Bytes moved = png;
  ++moved[at.table + 7];
  EXPECT_FALSE(decode_banded_png(moved, 16384));
  const DecodedImage fallback = decode_image(moved, ImageEncoding::Linear);
  ASSERT_TRUE(fallback.image) << fallback.error;
  EXPECT_EQ(fallback.image->data, rgba_of(texels, 3));

  // Rows per band that disagree with the number of band starts.
  Bytes rows = png;
  rows[at.table + 3] = 8;
  EXPECT_FALSE(decode_banded_png(rows, 16384));

  // Every byte of the stream flipped in turn, and the file cut at every length: never a crash, and the
  // banded decoder never hands back texels that differ from the file's own.
  for (std::size_t i = 0; i < at.stream_size; ++i) {
    Bytes damaged = png;
    damaged[at.stream + i] ^= 0x5A;
    const std::optional<BandedPixels> banded = decode_banded_png(damaged, 16384);
    if (banded) {
      EXPECT_EQ(banded->rgba, plain_rgba(damaged)) << "byte " << i;
    }
    (void)decode_image(damaged, ImageEncoding::Linear);
  }
  for (std::size_t n = 0; n < png.size(); ++n) {
    EXPECT_FALSE(decode_banded_png(std::span<const std::uint8_t>(png).first(n), 16384)) << n;
  }
}

}  // namespace
}  // namespace render
