#include <gtest/gtest.h>

#include "engine/render/mip_chain.h"
#include "engine/render/renderer.h"
#include "gl_fixture.h"
#include "scene.h"

namespace render {
namespace {

using HeldBytesTest = test::GlTest;

constexpr glm::uvec2 kSize{320, 200};

// A full chain of RGBA8 levels from `side` down to 1 x 1.
std::uint64_t rgba_chain_bytes(std::uint64_t side) {
  std::uint64_t bytes = 0;
  for (; side >= 1; side /= 2) bytes += side * side * 4;
  return bytes;
}

// The lit scene's assets are counted while they stand, and what they held comes back once they go;
// the shadow maps and picture targets stay, as they serve the next frame.
TEST_F(HeldBytesTest, AssetsCountWhileTheyStandAndComeBackOnceTheyGo) {
  test::Stores stores;
  render_frame(*renderer_, stores.refs(), Frame{}, kSize);  // copies left by earlier tests' stores go
  const HeldBytes start = held_bytes(*renderer_);
  EXPECT_EQ(start.textures, 0u);
  EXPECT_EQ(start.buffers, 0u);

  const Frame frame = test::lit_scene(stores);
  render_frame(*renderer_, stores.refs(), frame, kSize);
  const HeldBytes loaded = held_bytes(*renderer_);
  // The scene's two checkers, 64 and 16 texels a side, with their generated chains.
  std::uint64_t textures = 0;
  for (std::uint32_t i = 0; i < stores.images.slots.size(); ++i) {
    const Handle<Image> handle{i, stores.images.slots[i].generation};
    textures += resident_texture_bytes(*renderer_, stores.images, handle);
  }
  EXPECT_EQ(textures, rgba_chain_bytes(64) + rgba_chain_bytes(16));
  EXPECT_EQ(loaded.textures, textures);
  EXPECT_GT(loaded.buffers, 0u);
  // 16-bit depths, 1024 texels a side, a layer for each cascade.
  EXPECT_GT(loaded.shadow_maps, 0u);
  EXPECT_EQ(loaded.shadow_maps % (1024u * 1024u * 2u), 0u);
  EXPECT_GT(loaded.targets, std::uint64_t{kSize.x} * kSize.y * 8);  // the HDR picture at least

  test::Stores emptied;
  render_frame(*renderer_, emptied.refs(), Frame{}, kSize);
  const HeldBytes after = held_bytes(*renderer_);
  EXPECT_EQ(after.textures, start.textures);
  EXPECT_EQ(after.buffers, start.buffers);
}

// The detail setting leaves the largest levels out of pictures with a chain made ahead, down to 512
// texels a side and never below; a smaller picture, or the full detail, keeps every level.
TEST_F(HeldBytesTest, TextureDetailLeavesOutTheLargestLevelsOfLargePicturesOnly) {
  struct Case {
    std::uint32_t side, dropped, levels;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {1024, 0, 11, rgba_chain_bytes(1024)},
      {1024, 1, 10, rgba_chain_bytes(512)},
      {1024, 3, 10, rgba_chain_bytes(512)},  // no further than 512 a side
      {256, 1, 9, rgba_chain_bytes(256)},
  };
  for (const Case& c : cases) {
    test::Stores stores;
    const Frame frame = test::lit_scene(stores);
    const Handle<Image> ground{0, stores.images.slots[0].generation};  // the scene's first picture
    Image picture = test::checker(c.side, 8, {200, 200, 190, 255}, {120, 125, 120, 255});
    ASSERT_TRUE(append_mip_chain(picture, MipMode::Srgb));
    *stores.images.edit(ground) = std::move(picture);
    set_texture_detail(*renderer_, c.dropped);
    render_frame(*renderer_, stores.refs(), frame, kSize);
    set_texture_detail(*renderer_, 0);
    EXPECT_EQ(resident_mip_levels(*renderer_, stores.images, ground), c.levels) << c.side << " " << c.dropped;
    EXPECT_EQ(resident_texture_bytes(*renderer_, stores.images, ground), c.bytes) << c.side << " " << c.dropped;
    EXPECT_TRUE(new_errors().empty());
  }
}

}  // namespace
}  // namespace render
