#include <gtest/gtest.h>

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

}  // namespace
}  // namespace render
