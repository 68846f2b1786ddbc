/*
 * Checks how body textures get their mip chains, first by calling generate_mips directly and then
 * through background jobs in a small app. Queueing a material or a scene tree spawns one BodyMips
 * entity per image that needs work, and finish_mips, run by the app's updates, stores the result
 * and removes the entity. The tests count those entities to see what was queued, run frames until
 * none is left, and then read the images back from the shared asset store. An image must be queued
 * once only, whether it is shared between slots, still in work or already finished.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>
#include <thread>

#include "client/body/mips.h"
#include "engine/render/mip_chain.h"

namespace actors::body {
namespace {

// A square image with one level and four bytes a pixel, every byte set to the value, alpha
// included. A format with fewer bytes a pixel needs its data cut down by the caller.
render::Image rgba(render::TextureFormat format, std::uint32_t size, std::uint8_t value) {
  render::Image image;
  image.size = {size, size};
  image.format = format;
  image.data.assign(std::size_t(size) * size * 4, value);
  return image;
}

// The level counts follow from halving 8 down to 1: 8, 4, 2, 1 makes 4 levels. A count of 1 means
// the image came back without a chain.
TEST(BodyMipChain, ByFormatAndSlot) {
  const struct {
    render::TextureFormat format;
    bool linear;
    std::uint32_t levels;
  } cases[] = {
      {render::TextureFormat::Rgba8Unorm, true, 4},   // plain data
      {render::TextureFormat::Rgba8Unorm, false, 4},  // a normal map
      {render::TextureFormat::Rgba8Srgb, false, 4},   // colour
      {render::TextureFormat::Rgba8Srgb, true, 1},    // sRGB in a data slot: left alone
      {render::TextureFormat::R8Unorm, false, 1},
  };
  for (const auto& c : cases) {
    render::Image in = rgba(c.format, 8, 200);
    // One byte a pixel here: 8 x 8 = 64 bytes in place of the 256 that rgba() filled.
    if (c.format == render::TextureFormat::R8Unorm) in.data.resize(64);
    EXPECT_EQ(generate_mips(c.linear, render::share_pixels(in)).mip_levels, c.levels) << int(c.format) << c.linear;
  }
  // A normal map's average is renormalised: (200, 200, 200) points along (1, 1, 1) at every level.
  const render::Image normals = generate_mips(false, rgba(render::TextureFormat::Rgba8Unorm, 2, 200));
  // The 2 x 2 level takes 16 bytes and the 1 x 1 level 4 more, so byte 16 + 3 is the small level's
  // alpha. It comes out as 255 although the source's alpha is 200.
  ASSERT_EQ(normals.data.size(), 2u * 2u * 4u + 4u);
  EXPECT_EQ(normals.data[16 + 3], 255);
}

// An app whose one system is finish_mips, so jobs end only while a test runs frames. Between
// queue() and drain() the job entities therefore stay countable, however fast the work itself is.
struct MipStage {
  ecs::App app;
  MipStage() {
    app.insert_resource(engine::Assets{});
    app.add_systems(ecs::Update, finish_mips);
  }
  engine::Assets& assets() { return app.world().resource_mut<engine::Assets>().write(); }
  // Queues a material's textures as one preparation pass does.
  void queue(const render::StandardMaterial& material, std::unordered_set<std::uint64_t>& pass) {
    ecs::World& w = app.world();
    std::vector<render::Handle<render::Image>> pending;
    // The images already in work are collected from the world first, because jobs queued through
    // the commands become entities only when the command queue is applied below.
    w.query<const view_gpu::BodyMips>().each([&](const view_gpu::BodyMips& m) { pending.push_back(m.image); });
    ecs::CommandQueue queue;
    ecs::Commands commands(w, queue);
    queue_material_mips(material, assets(), pending, pass, commands);
    queue.apply(w);
  }
  std::size_t jobs() { return app.world().query<const view_gpu::BodyMips>().count(); }
  // Runs frames until every job's entity is gone (a generous bound).
  void drain() {
    // The sleep gives the jobs time to run: 2000 rounds of at least 1 ms are two seconds or more.
    // If the bound runs out the loop just ends, and the caller's check for zero jobs fails.
    for (int i = 0; i < 2000 && jobs() > 0; ++i) {
      app.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST(BodyMipQueue, SharedSlotsQueueOnceAndFinishedChainsAreNeverQueuedAgain) {
  MipStage stage;
  auto& a = stage.assets();
  const auto data = a.images.add(rgba(render::TextureFormat::Rgba8Unorm, 16, 128));
  const auto colour = a.images.add(render::share_pixels(rgba(render::TextureFormat::Rgba8Srgb, 16, 90)));
  render::StandardMaterial material;
  material.base_color_texture = colour;
  material.metallic_roughness_texture = data;
  material.occlusion_texture = data;
  const auto handle = a.materials.add(material);
  std::unordered_set<std::uint64_t> pass;
  stage.queue(material, pass);
  EXPECT_EQ(stage.jobs(), 2u);  // occlusion and metallic-roughness share one image
  // A fresh set, as another body's pass would have, so here the list of images in work is what
  // prevents a second job.
  std::unordered_set<std::uint64_t> next_pass;
  stage.queue(material, next_pass);  // a second body while the jobs run
  EXPECT_EQ(stage.jobs(), 2u);
  const std::uint64_t before = stage.assets().materials.version_of(handle);
  stage.drain();
  EXPECT_EQ(stage.jobs(), 0u);
  EXPECT_EQ(stage.assets().images.get(data)->mip_levels, 5u);
  EXPECT_EQ(stage.assets().images.get(colour)->mip_levels, 5u);
  EXPECT_GT(stage.assets().materials.version_of(handle), before);  // refreshed to show the chains
  // With an empty set and no job running, only the finished image itself can show that it needs
  // nothing more.
  std::unordered_set<std::uint64_t> later;
  stage.queue(material, later);
  EXPECT_EQ(stage.jobs(), 0u);
}

// A glTF parse hands over pictures with the renderer's chain (a normal map averaged plainly): a body
// gives each its own once (a normal map's made again, renormalised; colour's the same bytes already)
// with its sampler, then never queues them again.
TEST(BodyMipQueue, ThePicturesOfAParseWithTheRenderersChainGetTheBodysOwnOnce) {
  MipStage stage;
  const struct {
    render::TextureFormat format;
    render::MipMode parse_mode;
    // A pointer to the material's texture member, so that one loop can fill a different slot for
    // each case.
    std::optional<render::Handle<render::Image>> render::StandardMaterial::*slot;
    bool remade;
  } cases[] = {
      {render::TextureFormat::Rgba8Unorm, render::MipMode::Linear, &render::StandardMaterial::normal_map_texture, true},
      {render::TextureFormat::Rgba8Srgb, render::MipMode::Srgb, &render::StandardMaterial::base_color_texture, false},
  };
  render::StandardMaterial material;
  std::vector<render::Image> parsed;
  std::vector<render::Handle<render::Image>> handles;
  for (const auto& c : cases) {
    parsed.push_back(rgba(c.format, 4, 200));
    // Lowers the red byte of pixels 0, 3, 6, 9, 12 and 15. In a flat picture each average would
    // equal its source, and a wrongly built level could go unnoticed.
    for (std::size_t i = 0; i < 16; i += 3) parsed.back().data[i * 4] = 40;  // not flat
    ASSERT_TRUE(render::append_mip_chain(parsed.back(), c.parse_mode));
    handles.push_back(stage.assets().images.add(render::share_pixels(parsed.back())));
    material.*c.slot = handles.back();
  }
  std::unordered_set<std::uint64_t> pass;
  stage.queue(material, pass);
  EXPECT_EQ(stage.jobs(), 2u);
  stage.drain();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // Cuts the parsed picture back to its first level, 4 x 4 pixels of 4 bytes, and builds the
    // body's chain from that directly. This is the result the queued job has to match byte for
    // byte.
    render::Image first = parsed[k];
    first.data.resize(4 * 4 * 4);
    first.mip_levels = 1;
    const render::Image own = generate_mips(false, first);
    const render::Image& now = *stage.assets().images.get(handles[k]);
    EXPECT_FALSE(now.generate_mips) << k;
    EXPECT_EQ(now.mip_levels, 3u) << k;
    EXPECT_EQ(std::vector<std::uint8_t>(render::pixels(now).begin(), render::pixels(now).end()), own.data) << k;
    EXPECT_EQ(own.data != parsed[k].data, cases[k].remade) << k;  // a normal map: 201 renormalised, not the plain 200
    EXPECT_EQ(now.sampler.anisotropy, own.sampler.anisotropy) << k;
  }
  std::unordered_set<std::uint64_t> later;
  stage.queue(material, later);
  EXPECT_EQ(stage.jobs(), 0u);
}

TEST(BodyMipQueue, AnImageChangedWhileItsJobRanKeepsItsState) {
  MipStage stage;
  const auto image = stage.assets().images.add(rgba(render::TextureFormat::Rgba8Unorm, 16, 128));
  render::StandardMaterial material;
  material.normal_map_texture = image;
  std::unordered_set<std::uint64_t> pass;
  stage.queue(material, pass);
  *stage.assets().images.edit(image) = rgba(render::TextureFormat::Rgba8Unorm, 8, 10);
  // The job was queued for the 16-pixel picture, so storing its result now would bring back the
  // old content with 5 levels. The new 8-pixel picture must survive with its single level.
  stage.drain();
  EXPECT_EQ(stage.assets().images.get(image)->mip_levels, 1u);
  EXPECT_EQ(stage.assets().images.get(image)->size.x, 8u);
}

TEST(BodyMipQueue, ASceneQueuesEveryMaterialOfItsTreeOnceAndNothingWithoutAStore) {
  MipStage stage;
  auto& a = stage.assets();
  const auto shared = a.images.add(rgba(render::TextureFormat::Rgba8Srgb, 16, 90));
  const auto own = a.images.add(rgba(render::TextureFormat::Rgba8Unorm, 16, 128));
  render::StandardMaterial first;
  first.base_color_texture = shared;
  render::StandardMaterial second = first;
  second.normal_map_texture = own;
  const auto m1 = a.materials.add(first);
  const auto m2 = a.materials.add(second);
  ecs::World& w = stage.app.world();
  // Spawns an entity that draws with the given material; the mesh itself stays empty, since only
  // the material matters to the queue.
  const auto drawn = [&](render::Handle<render::StandardMaterial> m) {
    engine::Mesh3d mesh;
    mesh.item.material = m;
    return w.spawn(math::Transform{}, mesh);
  };
  const ecs::Entity root = w.spawn(math::Transform{});
  const ecs::Entity node = w.spawn(math::Transform{});  // no material: passed over
  w.set_parent(node, root);
  // One material hangs two levels below the root and the other directly under it, so the walk has
  // to go deeper than the root's children and past a node that draws nothing.
  w.set_parent(drawn(m1), node);
  w.set_parent(drawn(m2), root);
  queue_scene_mips(w, root);
  EXPECT_EQ(stage.jobs(), 2u);  // the shared colour image once
  queue_scene_mips(w, root);    // while they run: nothing again
  EXPECT_EQ(stage.jobs(), 2u);
  stage.drain();
  EXPECT_EQ(stage.assets().images.get(shared)->mip_levels, 5u);
  EXPECT_EQ(stage.assets().images.get(own)->mip_levels, 5u);

  // This world has no asset resource at all, and the call must simply return.
  ecs::World bare;
  const ecs::Entity lone = bare.spawn(math::Transform{});
  queue_scene_mips(bare, lone);
  EXPECT_EQ(bare.query<const view_gpu::BodyMips>().count(), 0u);
}

}  // namespace
}  // namespace actors::body
