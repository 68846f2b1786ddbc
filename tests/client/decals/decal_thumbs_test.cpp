#include <gtest/gtest.h>

#include "base/decals/images.h"
#include "client/decals/decal_thumbs.h"

namespace decals {
namespace {

TEST(DecalThumbs, MadeOnceOnFirstRequestInTheDecalsColour) {
  render::Store<render::Image> images;
  DecalThumbs thumbs;
  const DecalId id = *find_decal("star-solid");
  const auto first = thumbs.thumbnail(images, id);
  ASSERT_TRUE(first);
  // The first request fills the list to every decal, though it makes only one picture.
  EXPECT_EQ(thumbs.entries.size(), DECAL_COUNT);
  std::size_t made = 0;
  for (const auto& e : thumbs.entries) made += e.has_value();
  EXPECT_EQ(made, 1u);
  const render::Image* image = images.get(first->id());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size, glm::uvec2(THUMB_SIDE, THUMB_SIDE));
  EXPECT_EQ(image->format, render::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(image->data[0], colour(id) & 0xFF);
  // A second request copies the handle and leaves the store as it was.
  const auto version = images.version;
  const auto again = thumbs.thumbnail(images, id);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id(), first->id());
  EXPECT_EQ(images.version, version);
}

}  // namespace
}  // namespace decals
