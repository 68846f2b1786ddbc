/*
 * Drives the painting of decals onto body materials by setting BodyPaint::want on a body root and
 * calling paint_all until the result shows. A painting runs as a job, passes through a stage and
 * ends with done equal to want and the meshes' materials swapped; the PaintCache lets a later wish
 * skip the job. The fixture builds small bodies with plain white maps, so a changed pixel reveals
 * the decal. The last test covers the step before that, where want_for_holders copies the
 * presented decals into the wants.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/decals/projectors.h"
#include "client/actors/body.h"
#include "client/actors/paint.h"
#include "client/level_surfaces/textures.h"
#include "client/skins/skins.h"
#include "engine/engine/engine.h"

namespace actors::paint {
namespace {

using render::Handle;
using render::Image;
using render::StandardMaterial;

constexpr decals::DecalId ACE = 0, ANCHOR = 2, BAT = 5, BULL = 12;

// A body root with mesh children in materials whose colour maps are the paint maps' size.
class BodyPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // material() reads the atlas side through projectors(), so they must be there first; a fatal
    // failure here keeps the test body from running.
    ASSERT_TRUE(decals::projectors());
    world.insert_resource(engine::Assets{});
    root = world.spawn(BodyPaint{});
  }
  engine::Assets& assets() { return world.resource_mut<engine::Assets>().write(); }

  Handle<StandardMaterial> material(std::uint32_t side = 0, render::TextureFormat format = render::TextureFormat::Rgba8Srgb) {
    // Side 0 stands for the projectors' atlas side, the size at which a colour map can be painted.
    if (side == 0) side = decals::projectors()->atlas;
    Image colour;
    colour.size = {side, side};
    colour.format = format;
    // Opaque white: a byte below 255 found later can only come from painting.
    colour.data.assign(std::size_t{side} * side * 4, 255);
    // Copied before colour is moved into the store below, since the move gives its pixels away.
    Image surface = colour;
    surface.format = render::TextureFormat::Rgba8Unorm;
    StandardMaterial m;
    m.base_color_texture = assets().images.add(std::move(colour));
    // One image fills both slots, so the tests can check that the painted material keeps them on
    // one image too.
    m.metallic_roughness_texture = m.occlusion_texture = assets().images.add(std::move(surface));
    return assets().materials.add(std::move(m));
  }
  ecs::Entity mesh(Handle<StandardMaterial> m) {
    // The mesh handle stays empty because these tests look at materials and draw nothing.
    const ecs::Entity e = world.spawn(engine::mesh3d(Handle<render::Mesh>{}, m));
    world.set_parent(e, root);
    return e;
  }
  BodyPaint& paint() { return *world.get<BodyPaint>(root); }
  Handle<StandardMaterial> drawn(ecs::Entity e) { return world.get<engine::Mesh3d>(e)->item.material; }
  void want(std::optional<decals::DecalId> d) { paint().want = d; }
  // Runs until the body shows what it wants and nothing is pending (a generous bound on the job).
  void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // All three must clear. A finished job still has its stage to go through, and done alone could
    // match want while work is left over. Work moves on only through the paint_all call in the
    // loop; the short sleep leaves the job time to run.
    while (paint().want != paint().done || paint().job || paint().stage) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "painting never finished";
      paint_all(world, cache);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ecs::World world;
  ecs::Entity root;
  PaintCache cache;
};

TEST_F(BodyPaintTest, WearingADecalPaintsTheColourAndSurfaceMapsAndSwapsEveryMeshsMaterial) {
  const Handle<StandardMaterial> own = material();
  const ecs::Entity body = mesh(own), hands = mesh(own);
  want(ACE);
  settle();
  EXPECT_EQ(paint().done, ACE);
  // Two meshes sharing one material get one painted material between them.
  ASSERT_NE(drawn(body), own);
  EXPECT_EQ(drawn(hands), drawn(body));
  const StandardMaterial* painted = assets().materials.get(drawn(body));
  ASSERT_TRUE(painted);
  const Image* colour = assets().images.get(*painted->base_color_texture);
  ASSERT_TRUE(colour);
  // The map went in with a single level, so the painted copy must have gained a mip chain.
  EXPECT_GT(colour->mip_levels, 1u);
  EXPECT_NE(painted->base_color_texture, assets().materials.get(own)->base_color_texture);
  // The shared occlusion and metallic-roughness map stays shared in the painted copy.
  EXPECT_NE(painted->metallic_roughness_texture, assets().materials.get(own)->metallic_roughness_texture);
  EXPECT_EQ(painted->occlusion_texture, painted->metallic_roughness_texture);
  // Somewhere on the plates the white map took the decal's colour.
  const auto& pixels = colour->data;
  std::size_t changed = 0;
  // Byte i + 2 is a pixel's blue channel, 255 everywhere before painting. The bound of width *
  // height * 4 bytes keeps the count to the first level, so the smaller levels do not add to it.
  for (std::size_t i = 0; i < std::size_t{colour->size.x} * colour->size.y * 4; i += 4) changed += pixels[i + 2] != 255;
  EXPECT_GT(changed, 100u);

  // Taking the decal off puts the own materials back at once and forgets them.
  want(std::nullopt);
  // One run is enough here: removal needs neither job nor stage, as the own materials were
  // remembered in BodyPaint::own.
  paint_all(world, cache);
  EXPECT_EQ(drawn(body), own);
  EXPECT_EQ(drawn(hands), own);
  EXPECT_FALSE(paint().done);
  EXPECT_TRUE(paint().own.empty());
}

// Body maps whose mip chains are built share their bytes (chain included) with every copy of the image:
// the job reads them where they are and paints a copy of the first level, never the shared bytes.
TEST_F(BodyPaintTest, MapsThatShareTheirPixelsArePaintedInACopyOfTheirFirstLevel) {
  const Handle<StandardMaterial> own = material();
  const StandardMaterial* m = assets().materials.get(own);
  for (const Handle<Image> image : {*m->base_color_texture, *m->metallic_roughness_texture}) {
    Image* stored = assets().images.edit(image);
    // The chain has to be built before share_pixels, so that the shared bytes include it. The
    // colour map is averaged as sRGB and the surface map as linear values, matching their formats.
    level_surfaces::build_mip_chain(*stored, stored->sampler.min,
                                    stored->format == render::TextureFormat::Rgba8Srgb ? level_surfaces::MipMode::Srgb
                                                                                       : level_surfaces::MipMode::Linear);
    *stored = render::share_pixels(std::move(*stored));
  }
  const Image& source = *assets().images.get(*m->base_color_texture);
  const glm::uvec2 size = source.size;
  const std::uint32_t levels = source.mip_levels;
  const std::shared_ptr<const std::vector<std::uint8_t>> shared = source.shared;
  // A deep copy of the bytes, against which the shared ones are compared after painting.
  const std::vector<std::uint8_t> before = *shared;
  mesh(own);
  want(ACE);
  paint_all(world, cache);
  ASSERT_TRUE(paint().job);
  // The stored image and the local pointer account for two owners, so a count above two shows that
  // the job holds the bytes as well. This is read before settle(), while the job is still there.
  EXPECT_GT(shared.use_count(), 2) << "the job holds the image's own bytes";
  settle();
  EXPECT_EQ(*shared, before) << "the shared bytes stay as they were";
  const StandardMaterial* painted = assets().materials.get(drawn(world.get<ecs::Children>(root)->list[0]));
  ASSERT_TRUE(painted);
  for (const Handle<Image> image : {*painted->base_color_texture, *painted->metallic_roughness_texture}) {
    const Image* out = assets().images.get(image);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size, size);
    EXPECT_EQ(out->mip_levels, levels);
    // Size and level count could be right with bytes missing; this checks that the pixel data
    // covers the whole chain.
    EXPECT_EQ(render::pixels(*out).size(), render::expected_bytes(*out));
  }
  const Image& colour = *assets().images.get(*painted->base_color_texture);
  const std::span<const std::uint8_t> bytes = render::pixels(colour);
  // This form of std::equal takes its length from bytes alone, so it relies on before being just
  // as long, which follows from the equal size and level count checked above.
  EXPECT_FALSE(std::equal(bytes.begin(), bytes.end(), before.begin())) << "the decal is painted";
  // The chain kept from the map and worked out again over the spots is the one built anew.
  Image fresh;
  fresh.size = colour.size;
  fresh.format = colour.format;
  // Takes the first level only, four bytes a pixel, so that the chain below is built from the
  // painted pixels and not copied. Starting the product with a ptrdiff_t keeps it from being
  // worked out in 32 bits.
  fresh.data.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t{4} * colour.size.x * colour.size.y);
  level_surfaces::build_mip_chain(fresh, fresh.sampler.min, level_surfaces::MipMode::Srgb);
  // Passing both ends also compares the lengths, so a missing or extra level fails too.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), fresh.data.begin(), fresh.data.end()));
}

TEST_F(BodyPaintTest, WearingABThenAAgainPaintsAOnce) {
  mesh(material());
  want(ACE);
  settle();
  const Handle<StandardMaterial> first_ace = drawn(world.get<ecs::Children>(root)->list[0]);
  const auto ace_colour = assets().materials.get(first_ace)->base_color_texture;
  want(BAT);
  settle();
  want(ACE);
  paint_all(world, cache);
  EXPECT_FALSE(paint().job) << "the cached painting is used";
  // A cached painting skips the job but not the stage, so the meshes change material only after
  // the settle() below.
  ASSERT_TRUE(paint().stage);
  settle();
  const ecs::Entity body = world.get<ecs::Children>(root)->list[0];
  // The colour texture's handle is compared, not the material's: the same image coming back proves
  // that ACE was not painted twice.
  EXPECT_EQ(assets().materials.get(drawn(body))->base_color_texture, ace_colour);
}

TEST_F(BodyPaintTest, AChangeOfMindDropsTheRunningJobAndStartsTheNewOneInTheSameRun) {
  mesh(material());
  want(ACE);
  paint_all(world, cache);
  ASSERT_TRUE(paint().job);
  EXPECT_EQ(paint().job->decal, ACE);
  // The wish changes while ACE's job is still held. A single paint_all must both let go of it and
  // start BAT, with no idle run between them.
  want(BAT);
  paint_all(world, cache);
  ASSERT_TRUE(paint().job);
  EXPECT_EQ(paint().job->decal, BAT);
  settle();
  EXPECT_EQ(paint().done, BAT);
}

TEST_F(BodyPaintTest, AFourthPaintingPushesTheOldestOutOfTheCache) {
  mesh(material());
  // Each decal is settled before the next is wanted, since a job dropped halfway would leave no
  // finished painting to cache.
  for (const decals::DecalId d : {ACE, ANCHOR, BAT, BULL}) {
    want(d);
    settle();
  }
  ASSERT_EQ(cache.entries.size(), CACHE_ENTRIES);
  // Entries stand oldest first. ACE, painted first, is gone, so ANCHOR has moved to the front and
  // BULL is at index 2.
  EXPECT_EQ(cache.entries[0].decal, ANCHOR);
  EXPECT_EQ(cache.entries[2].decal, BULL);
}

TEST_F(BodyPaintTest, ABodyWithoutMeshesWaitsQuietly) {
  want(ACE);
  for (int i = 0; i < 3; ++i) paint_all(world, cache);
  EXPECT_FALSE(paint().job);
  // Having no meshes yet must not count as done, or the decal would stay unpainted once they
  // appear.
  EXPECT_FALSE(paint().done);
  mesh(material());  // the meshes appear: painting starts
  paint_all(world, cache);
  EXPECT_TRUE(paint().job);
}

// Marking the decal as done although the own material stays is what stops paint_all from trying
// again on later runs.
TEST_F(BodyPaintTest, AColourMapThatCannotBePaintedCountsTheDecalAsDone) {
  struct Case {
    const char* what;
    std::uint32_t side;
    render::TextureFormat format;
  };
  // Each case breaks one condition: the first has the right format at 256 pixels a side, the
  // second the atlas side (0) in a linear format.
  const Case cases[] = {
      {"another size than the maps'", 256, render::TextureFormat::Rgba8Srgb},
      {"a linear colour map", 0, render::TextureFormat::Rgba8Unorm},
  };
  for (const Case& c : cases) {
    // The old meshes go and the paint state is reset, so that done from the previous case cannot
    // satisfy settle() at once.
    world.despawn_descendants(root);
    paint() = BodyPaint{};
    const Handle<StandardMaterial> own = material(c.side, c.format);
    const ecs::Entity body = mesh(own);
    want(ACE);
    settle();
    EXPECT_EQ(paint().done, ACE) << c.what;
    EXPECT_EQ(drawn(body), own) << c.what;
    // Nothing is tried again until the want changes.
    paint_all(world, cache);
    EXPECT_FALSE(paint().job) << c.what;
  }
}

TEST(BodyPaintWants, DuelBodiesWantThePresentedDecalsAndCrowdBodiesNone) {
  ecs::World world;
  // Slots 0 and 1 take the two decals in order; slot 2 lies beyond them and stands for a crowd
  // body.
  world.insert_resource(decals::PresentedDecals{false, {ACE, BAT}});
  std::vector<ecs::Entity> scenes;
  for (std::uint64_t slot = 0; slot < 3; ++slot) {
    const ecs::Entity scene = world.spawn(BodyPaint{});
    scenes.push_back(scene);
    body::BodyHolder holder;
    holder.slot = slot;
    holder.scene = scene;
    world.spawn(std::move(holder));
  }
  // Given a wish beforehand, so the test shows that a crowd body's want is cleared and not merely
  // left alone.
  world.get<BodyPaint>(scenes[2])->want = BULL;
  want_for_holders(world);
  EXPECT_EQ(world.get<BodyPaint>(scenes[0])->want, ACE);
  EXPECT_EQ(world.get<BodyPaint>(scenes[1])->want, BAT);
  EXPECT_EQ(world.get<BodyPaint>(scenes[2])->want, std::nullopt);
  // With the resource gone, a duel body's earlier want must be cleared too, not kept from the last
  // run.
  world.remove_resource<decals::PresentedDecals>();
  want_for_holders(world);
  EXPECT_EQ(world.get<BodyPaint>(scenes[0])->want, std::nullopt);
}

}  // namespace
}  // namespace actors::paint
