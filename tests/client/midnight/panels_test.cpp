/*
 * Checks the panel textures from file bytes to a running map. The first test reads the KTX2
 * headers directly, the load tests check the images and materials that `load` makes from them, and
 * the last runs `midnight::build` repeatedly to see that earlier images are released. `kMaps` is
 * the shared expectation: its rows are matched by index against `panel_maps()` and against the
 * texture slots of the loaded materials, so the three orders must change together. Decode failures
 * end the process, so they are checked in child processes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/midnight/build.h"
#include "client/midnight/panels.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "game/world/world_entity.h"

namespace midnight::panels {
namespace {

// Assembles a little-endian value from the highest byte down, whatever the machine's own byte
// order: bytes 0, 16, 0, 0 give 16 * 256 = 4096. It does no bounds check, so callers first make
// sure that four bytes exist at `at`.
std::uint32_t u32(assets::Bytes b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The eight maps as the game draws them: Vulkan format, side, mip levels, sRGB.
struct MapRow {
  const char* name;
  std::uint32_t vk_format;
  std::uint32_t side;
  std::uint32_t levels;
  bool srgb;
  // What `vk_format` must have become once loaded: the header test compares the file's number, the
  // load test this one.
  render::TextureFormat decoded;
};
// A full mip chain halves the side down to 1, so 4096 = 2^12 has 13 levels and 2048 = 2^11 has 12.
constexpr MapRow kMaps[] = {
    {"wall-albedo", 43, 4096, 13, true, render::TextureFormat::Rgba8Srgb},
    {"wall-normal", 16, 4096, 13, false, render::TextureFormat::Rg8Unorm},
    {"wall-orm", 37, 4096, 13, false, render::TextureFormat::Rgba8Unorm},
    {"wall-depth", 9, 4096, 13, false, render::TextureFormat::R8Unorm},
    {"wall-emissive", 43, 2048, 12, true, render::TextureFormat::Rgba8Srgb},
    {"deck-albedo", 43, 4096, 13, true, render::TextureFormat::Rgba8Srgb},
    {"deck-normal", 16, 4096, 13, false, render::TextureFormat::Rg8Unorm},
    {"deck-orm", 37, 4096, 13, false, render::TextureFormat::Rgba8Unorm},
};

TEST(PanelMaps, EachFileHoldsWhatItsRecordSays) {
  const std::span<const PanelMap> maps = panel_maps();
  // Stops the test on a mismatch, since the loop indexes `kMaps` by the position in `maps` and a
  // longer list would read past its end.
  ASSERT_EQ(maps.size(), std::size(kMaps));
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const MapRow& want = kMaps[i];
    const assets::Bytes b = maps[i].bytes;
    SCOPED_TRACE(want.name);
    EXPECT_EQ(maps[i].name, want.name);
    EXPECT_EQ(maps[i].srgb, want.srgb);
    // Must stop the test, not just record a failure: the fixed header fields below are read
    // without checks, the last ending at byte 64.
    ASSERT_GT(b.size(), 104u);
    EXPECT_EQ(u32(b, 12), want.vk_format);
    EXPECT_EQ(u32(b, 20), want.side);
    EXPECT_EQ(u32(b, 24), want.side);
    EXPECT_EQ(u32(b, 28), 0u);  // depth
    EXPECT_EQ(u32(b, 32), 0u);  // layers
    EXPECT_EQ(u32(b, 36), 1u);  // faces
    EXPECT_EQ(u32(b, 40), want.levels);
    EXPECT_EQ(u32(b, 44), 2u);  // Zstandard
    EXPECT_EQ(u32(b, 56), 0u);  // no key/value data
    EXPECT_EQ(u32(b, 60), 0u);
    const std::uint32_t dfd = u32(b, 48);
    ASSERT_LT(dfd + 16, b.size());
    // The descriptor opens with its 4-byte total size, then 8 bytes of block header; the transfer
    // function is the third byte after those, so offset 14. The assertion above keeps that read
    // inside the file.
    EXPECT_EQ(b[dfd + 12 + 2], want.srgb ? 2 : 1) << "transfer function of the data format descriptor";
  }
}

// Reads a whole load: eight decodes on eight threads.
struct Loaded {
  render::Store<render::StandardMaterial> materials;
  render::Store<render::Image> images;
  // Initialised last because members are built in declaration order: both stores must exist before
  // `load` fills them.
  PanelMaterials handles = load(materials, images);

  // An unset texture and a handle the store no longer knows both throw, so the test fails with a
  // message and never dereferences null.
  const render::Image& image(const std::optional<render::Handle<render::Image>>& h) const {
    const render::Image* image = h ? images.get(*h) : nullptr;
    if (!image) throw std::runtime_error("no image");
    return *image;
  }
};

TEST(PanelLoad, ThreeMaterialsOverTheEightMapsInOrder) {
  const Loaded l;
  const render::StandardMaterial& block = *l.materials.get(l.handles.block);
  const render::StandardMaterial& floor = *l.materials.get(l.handles.floor);
  const render::StandardMaterial& third = *l.materials.get(l.handles.third);
  EXPECT_EQ(l.images.size(), 8u);
  EXPECT_EQ(l.materials.size(), 3u);
  // The images as the table orders them, block first, then the deck maps.
  const std::optional<render::Handle<render::Image>> slots[] = {
      block.base_color_texture, block.normal_map_texture, block.metallic_roughness_texture, block.depth_map,
      block.emissive_texture, floor.base_color_texture, floor.normal_map_texture, floor.metallic_roughness_texture};
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    const render::Image& image = l.image(slots[i]);
    SCOPED_TRACE(kMaps[i].name);
    EXPECT_EQ(image.format, kMaps[i].decoded);
    EXPECT_EQ(image.size, glm::uvec2(kMaps[i].side));
    EXPECT_EQ(image.mip_levels, kMaps[i].levels);
    EXPECT_FALSE(image.generate_mips);
    EXPECT_TRUE(image.render_only);
    EXPECT_EQ(image.sampler.anisotropy, 16.0f);
    EXPECT_EQ(image.sampler.address_u, render::AddressMode::Repeat);
    EXPECT_EQ(image.sampler.address_v, render::AddressMode::Repeat);
    EXPECT_EQ(image.sampler.mip, render::Filter::Linear);
    if (i > 0) {
      // Strictly rising indices hold whatever order the threads finish in. They also make the
      // eight slots eight different images, which with the store's size of 8 leaves no image
      // unused.
      EXPECT_LT(slots[i - 1]->index, slots[i]->index) << "added in table order";
    }
  }
  // The occlusion-roughness-metallic maps serve twice.
  EXPECT_EQ(block.occlusion_texture, block.metallic_roughness_texture);
  EXPECT_EQ(floor.occlusion_texture, floor.metallic_roughness_texture);

  EXPECT_EQ(block.emissive, (render::Color{4, 4, 4, 1}));
  EXPECT_FLOAT_EQ(block.parallax_depth_scale, 0.029925f);
  EXPECT_EQ(block.parallax_mapping_method, render::ParallaxMethod::Relief);
  EXPECT_EQ(block.max_relief_mapping_search_steps, 4u);
  EXPECT_EQ(block.max_parallax_layer_count, 24.0f);
  // Halves the UVs without shifting them: (2, 2) lands on (1, 1), so one repeat of the maps spans
  // two UV units.
  EXPECT_EQ(block.uv_transform, glm::mat3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1));
  for (const render::StandardMaterial* m : {&block, &floor}) {
    EXPECT_EQ(m->perceptual_roughness, 1.0f);
    EXPECT_EQ(m->metallic, 1.0f);
    EXPECT_EQ(m->reflectance, 0.5f);
    EXPECT_EQ(m->base_color, render::kWhite);
    EXPECT_EQ(m->alpha_mode, render::AlphaMode::Opaque);
  }
  EXPECT_FALSE(floor.emissive_texture);
  EXPECT_FALSE(floor.depth_map);
  EXPECT_EQ(floor.emissive, render::kBlack);
  EXPECT_EQ(floor.parallax_mapping_method, render::ParallaxMethod::Occlusion);
  EXPECT_EQ(floor.max_parallax_layer_count, 16.0f);
  EXPECT_EQ(floor.uv_transform, glm::mat3(1.0f));

  // The third is the floor's copy at twice the size, and nothing else.
  render::StandardMaterial same = third;
  EXPECT_EQ(same.uv_transform, glm::mat3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1));
  same.uv_transform = floor.uv_transform;
  // Compares the colour bit for bit, stricter than float equality, which takes 0.0 and -0.0 as the
  // same.
  EXPECT_EQ(std::memcmp(&same.base_color, &floor.base_color, sizeof(render::Color)), 0);
  EXPECT_EQ(same.base_color_texture, floor.base_color_texture);
  EXPECT_EQ(same.normal_map_texture, floor.normal_map_texture);
  EXPECT_EQ(same.metallic_roughness_texture, floor.metallic_roughness_texture);
  EXPECT_EQ(same.occlusion_texture, floor.occlusion_texture);
  EXPECT_EQ(same.parallax_depth_scale, floor.parallax_depth_scale);
  EXPECT_EQ(same.max_parallax_layer_count, floor.max_parallax_layer_count);
}

TEST(PanelLoad, ACorruptMapEndsTheProcessNamingIt) {
  // The child process starts the test binary afresh and runs this test up to the death statement,
  // instead of only forking; a fork beside running threads could inherit locks that nobody
  // releases.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<PanelMap> maps(panel_maps().begin(), panel_maps().end());
  // The depth map cut off inside its level index.
  static std::vector<std::uint8_t> cut;
  // The KTX2 header takes 80 bytes and the 13 level entries 24 each, so the index ends at byte
  // 392. Cutting at 200 keeps the header and five entries, so the identifier still passes and the
  // length is what fails. Index 3 is wall-depth in table order.
  cut.assign(maps[3].bytes.begin(), maps[3].bytes.begin() + 200);
  maps[3].bytes = cut;
  EXPECT_EXIT(scoped_panel_decode(maps), testing::ExitedWithCode(101),
              "panel map wall-depth must decode: ktx2: truncated");
  static const std::vector<std::uint8_t> junk(64, 7);
  // 64 bytes of 7 lack the KTX2 identifier, so this must be refused for what it is and not as
  // truncated.
  maps = {PanelMap{"deck-normal", junk, false}};
  EXPECT_EXIT(scoped_panel_decode(maps), testing::ExitedWithCode(101), "panel map deck-normal must decode: ktx2: not a KTX2 file");
}

// Re-entering the map five times: each build decodes its own panel maps, and once the earlier scene's
// entities go, so do its images and materials.
TEST(PanelLoad, FiveRebuildsHoldOneBuildsAssets) {
  ecs::World world;
  world.init_resource<engine::Assets>();
  ecs::System collect = ecs::make_system(engine::collect_unused_assets);
  const auto panel_images = [&] {
    std::set<render::Handle<render::Image>> out;
    const render::Store<render::Image>& images = world.resource<engine::Assets>().images;
    for (std::uint32_t i = 0; i < images.slots.size(); ++i) {
      // Free slots hold no value and are skipped. `render_only` picks out the panel images, as the
      // load test expects it on all eight. The generation belongs in the key: without it, a new
      // image in a reused slot would pass for the earlier one.
      if (images.slots[i].value && images.slots[i].value->render_only) out.insert({i, images.slots[i].generation});
    }
    return out;
  };
  std::set<render::Handle<render::Image>> before;
  for (int build = 0; build < 5; ++build) {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    std::vector<ecs::Entity> old;
    // Gathers the earlier scene's entities before `build` queues new ones, so only the old are
    // despawned; the first pass finds none.
    world.query<ecs::Entity, const world::WorldEntity>().each([&](ecs::Entity e, const world::WorldEntity&) { old.push_back(e); });
    for (const ecs::Entity e : old) commands.entity(e).despawn_recursive();
    midnight::build(commands, world.resource_mut<engine::Assets>().bypass());
    // Must come before the collection: until the queue is applied, the old entities still stand
    // and the new ones that use the fresh assets do not.
    queue.apply(world);
    ecs::run_system(collect, world);
    const std::set<render::Handle<render::Image>> now = panel_images();
    // Eight, not sixteen, from the second build on: the earlier set must be gone after a single
    // collection.
    EXPECT_EQ(now.size(), 8u) << "after build " << build + 1;
    // On the first build `before` is empty and this holds trivially; from then on, a handle
    // carried over would mean an image was kept, not decoded anew.
    for (const auto& h : now) EXPECT_FALSE(before.contains(h)) << "decoded again by build " << build + 1;
    before = now;
  }
}

}  // namespace
}  // namespace midnight::panels
