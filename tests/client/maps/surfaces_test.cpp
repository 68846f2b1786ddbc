#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/maps/concept.h"
#include "client/maps/surfaces.h"
#include "engine/render/color.h"
#include "engine/render/png_bands.h"
#include "game/maps/surfaces.h"

namespace {

namespace surfaces = maps::surfaces;
namespace concepts = maps::surfaces::concepts;

TEST(MapSurfaces, EachLayoutMapWearsItsSet) {
  const struct {
    MapId map;
    std::string_view slug;
    std::uint8_t extra;
    MapId keyed_as;  // the map whose cached pictures it reuses
  } cases[] = {
      {MapId::Switchyard, "switchyard", 3, MapId::Switchyard},
      {MapId::SunkenObservatory, "sunken_observatory", 1, MapId::SunkenObservatory},
      {MapId::Breakwater, "breakwater", 3, MapId::Breakwater},
      {MapId::TheLock, "the_lock", 1, MapId::TheLock},
      {MapId::Gallery, "gallery", 1, MapId::Gallery},
      {MapId::GrandCourtyard, "well_court", 1, MapId::WellCourt},  // shares well_court's pictures
      {MapId::Valley, "sunken_observatory", 1, MapId::SunkenObservatory},  // shares sunken_observatory's pictures
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(maps::slug(c.map));
    const auto choice = surfaces::set_choice(c.map);
    ASSERT_TRUE(choice);
    EXPECT_EQ(assets::surfaces::sets()[choice->set].slug, c.slug);
    EXPECT_EQ(choice->extra, c.extra);
    EXPECT_NE(choice->key, 0);
    EXPECT_EQ(choice->key, surfaces::set_choice(c.keyed_as)->key);
  }
  // Maps of different sets never share a key.
  std::set<std::uint8_t> keys;
  for (int m = 1; m <= 10; ++m) keys.insert(surfaces::set_choice(static_cast<MapId>(m))->key);
  EXPECT_EQ(keys.size(), 10u);
  for (const MapId none : {MapId::Courtyard, MapId::LanternWilds}) EXPECT_FALSE(surfaces::set_choice(none));
}

TEST(MapSurfaces, EveryEmbeddedPictureHasASizeAndDecodes) {
  for (const assets::surfaces::SetFiles& set : assets::surfaces::sets()) {
    for (const assets::surfaces::SurfaceFiles& s : set.surfaces) {
      SCOPED_TRACE(s.name);
      const maps::surfaces::SizePair size = maps::surfaces::concept_number(s.name);
      EXPECT_GT(size.u, 0.0f);
      EXPECT_GT(size.v, 0.0f);
      // The generator writes them banded, for decoding side by side.
      for (const assets::Bytes png : {s.color, s.normal, s.data}) EXPECT_TRUE(render::decode_banded_png(png, 16384));
      const render::Image data = surfaces::surface_image(s.name, s.data, false, true);
      EXPECT_EQ(data.format, render::TextureFormat::Rgba8Unorm);
      EXPECT_GT(data.mip_levels, 1u);
      EXPECT_EQ(data.sampler.address_u, render::AddressMode::Repeat);
      EXPECT_EQ(data.sampler.anisotropy, 8.0f);
    }
  }
}

TEST(MapSurfacesDeathTest, APictureThatDoesNotDecodeNamesItsSurface) {
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_EXIT(surfaces::surface_image("gallery-wall", junk, true, false), ::testing::ExitedWithCode(101),
              "surface texture gallery-wall must decode: ");
}

// The five materials repeat their pictures once per surface size; the fifth is the darker copy of the
// set's extra surface; switchyard has no concept look.
TEST(MapSurfaces, SwitchyardMaterialsScaleTheirPicturesToTheSurfaceSize) {
  engine::Assets assets;
  const auto set = surfaces::surface_materials(assets.images, assets.materials, MapId::Switchyard, false);
  ASSERT_TRUE(set);
  const render::StandardMaterial& floor = *assets.materials.get(set->floor);
  EXPECT_FLOAT_EQ(floor.uv_transform[0][0], 2.0f / 6.0f);  // "switchyard-floor" covers 6 x 4 m
  EXPECT_FLOAT_EQ(floor.uv_transform[1][1], 2.0f / 4.0f);
  EXPECT_TRUE(floor.base_color_texture && floor.normal_map_texture && floor.metallic_roughness_texture);
  EXPECT_EQ(floor.perceptual_roughness, 1.0f);
  EXPECT_EQ(floor.metallic, 1.0f);
  const render::StandardMaterial& steel = *assets.materials.get(set->steel);
  const render::StandardMaterial& extra = *assets.materials.get(set->extra);
  EXPECT_EQ(extra.base_color_texture, steel.base_color_texture);  // extra index 3: the steel
  EXPECT_FLOAT_EQ(extra.base_color.r, render::srgb(0.42f, 0.42f, 0.42f).r);
  EXPECT_FLOAT_EQ(steel.base_color.r, 1.0f);
  const render::Image& colour = *assets.images.get(*floor.base_color_texture);
  EXPECT_EQ(colour.size, glm::uvec2(1023, 684));
  EXPECT_EQ(colour.format, render::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(assets.images.get(*floor.normal_map_texture)->format, render::TextureFormat::Rgba8Unorm);

  EXPECT_EQ(render::pixels(colour).size(), render::expected_bytes(colour));

  // A second build of the same set reuses the decoded pictures: new image assets over the very same
  // bytes, shared rather than copied.
  engine::Assets again;
  const auto second = surfaces::surface_materials(again.images, again.materials, MapId::Switchyard, false);
  const render::StandardMaterial& floor2 = *again.materials.get(second->floor);
  const render::Image& colour2 = *again.images.get(*floor2.base_color_texture);
  EXPECT_EQ(render::pixels(colour2).data(), render::pixels(colour).data());
  EXPECT_EQ(render::pixels(colour2).size(), render::pixels(colour).size());

  // Builds of two other sets in between: switchyard's pictures are still kept.
  for (const MapId other : {MapId::CableSpan, MapId::Gallery}) {
    engine::Assets between;
    ASSERT_TRUE(surfaces::surface_materials(between.images, between.materials, other, false));
  }
  engine::Assets later;
  const auto third = surfaces::surface_materials(later.images, later.materials, MapId::Switchyard, false);
  const render::StandardMaterial& floor3 = *later.materials.get(third->floor);
  EXPECT_EQ(render::pixels(*later.images.get(*floor3.base_color_texture)).data(), render::pixels(colour).data());
}

// An entry holds its surface's three pictures in the store, in the order colour, normal, data, and the
// size the surface document gives its name.
TEST(MapSurfaces, EntriesTakeTheirPicturesAndTheSizeOfTheirName) {
  const assets::surfaces::SetFiles files = assets::surfaces::sets()[0];
  render::Store<render::Image> images;
  for (const assets::surfaces::SurfaceFiles& surface : files.surfaces) {
    surfaces::DecodedSurface decoded;
    decoded.color.size = {1, 1};
    decoded.normal.size = {2, 2};
    decoded.data.size = {3, 3};
    const surfaces::SurfaceTextures t = surfaces::surface_entry(surface, std::move(decoded), images);
    const surfaces::SizePair size = surfaces::concept_number(surface.name);
    EXPECT_EQ(t.size, glm::vec2(size.u, size.v)) << surface.name;
    EXPECT_EQ(images.get(t.color)->size, glm::uvec2(1, 1)) << surface.name;
    EXPECT_EQ(images.get(t.normal)->size, glm::uvec2(2, 2)) << surface.name;
    EXPECT_EQ(images.get(t.data)->size, glm::uvec2(3, 3)) << surface.name;
  }
  EXPECT_EQ(images.size(), 12u);
}

TEST(MapSurfaces, ConceptLooksReplaceFloorWallAndDeck) {
  for (const MapId map : {MapId::Breakwater, MapId::Valley}) {
    SCOPED_TRACE(maps::slug(map));
    engine::Assets assets;
    const auto set = surfaces::surface_materials(assets.images, assets.materials, map, false);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->floor, set->wall);
    EXPECT_EQ(set->floor, set->deck);
    EXPECT_NE(set->steel, set->floor);
    EXPECT_FLOAT_EQ(assets.materials.get(set->floor)->uv_transform[0][0], 0.5f);
  }
  engine::Assets assets;
  EXPECT_FALSE(surfaces::surface_materials(assets.images, assets.materials, MapId::Courtyard, false));
  EXPECT_FALSE(surfaces::surface_materials(assets.images, assets.materials, MapId::LanternWilds, false));
}

TEST(MapWater, TheLockHasItsOwnWaterAndTheFlagPicksTheTint) {
  engine::Assets assets;
  const struct {
    MapId map;
    bool deferred;
    float roughness, metallic, reflectance, scale;
    glm::vec3 tint;
  } cases[] = {
      {MapId::TheLock, false, 0.38f, 0.12f, 0.34f, 0.25f, {0.07f, 0.21f, 0.24f}},
      {MapId::Breakwater, false, 0.2f, 0.3f, 0.45f, 0.1666667f, {0.07f, 0.21f, 0.24f}},
      {MapId::Breakwater, true, 0.2f, 0.3f, 0.45f, 0.1666667f, {0.015f, 0.035f, 0.05f}},
  };
  for (const auto& c : cases) {
    const auto water = surfaces::water_material(assets.images, assets.materials, c.map, c.deferred);
    ASSERT_TRUE(water);
    const render::StandardMaterial& m = *assets.materials.get(*water);
    EXPECT_FLOAT_EQ(m.perceptual_roughness, c.roughness);
    EXPECT_FLOAT_EQ(m.metallic, c.metallic);
    EXPECT_FLOAT_EQ(m.reflectance, c.reflectance);
    EXPECT_FLOAT_EQ(m.uv_transform[0][0], c.scale);
    EXPECT_FLOAT_EQ(m.base_color.g, render::srgb(c.tint.x, c.tint.y, c.tint.z).g);
    EXPECT_FALSE(m.base_color_texture);
    const render::Image& normal = *assets.images.get(*m.normal_map_texture);
    EXPECT_EQ(normal.size, glm::uvec2(1024, 1024));
    EXPECT_GT(normal.mip_levels, 1u);
  }
  EXPECT_FALSE(surfaces::water_material(assets.images, assets.materials, MapId::Courtyard, false));
}

TEST(MapWater, FlowFollowsTheClockWithoutAccumulating) {
  const struct {
    float seconds;
    glm::vec2 offset;
  } cases[] = {{0.0f, {0.0f, 0.0f}}, {10.0f, {0.11f, 0.06f}}, {100.0f, {0.1f, 0.6f}}, {1000.0f, {0.0f, 0.0f}}};
  for (const auto& c : cases) {
    const glm::vec2 o = surfaces::water_offset(c.seconds);
    EXPECT_NEAR(o.x, c.offset.x, 1e-4f) << c.seconds;
    EXPECT_NEAR(o.y, c.offset.y, 1e-4f) << c.seconds;
  }

  ecs::App app;
  engine::Assets assets;
  render::StandardMaterial water;
  water.uv_transform[0][0] = 0.25f;
  const auto handle = assets.materials.add(water);
  app.insert_resource(std::move(assets));
  // The game clock moves 5 s a frame.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::seconds(5)));
  app.world().resource_mut<ecs::VirtualTime>().write().max_delta = std::chrono::seconds(10);
  app.add_systems(ecs::Update, maps::surfaces::flow_water);
  app.update();  // no WaterFlow: nothing moves
  EXPECT_EQ(app.world().resource<engine::Assets>().materials.get(handle)->uv_transform[2][0], 0.0f);
  app.insert_resource(surfaces::WaterFlow{handle});
  app.update();  // 10 s of game time
  const glm::mat3& uv = app.world().resource<engine::Assets>().materials.get(handle)->uv_transform;
  EXPECT_NEAR(uv[2][0], 0.11f, 1e-4f);
  EXPECT_NEAR(uv[2][1], 0.06f, 1e-4f);
  EXPECT_EQ(uv[0][0], 0.25f);  // the scale stays
}

render::Image rgba(std::uint32_t w, std::uint32_t h, std::initializer_list<std::uint8_t> greys) {
  render::Image image;
  image.size = {w, h};
  image.generate_mips = false;
  for (const std::uint8_t g : greys) image.data.insert(image.data.end(), {g, g, g, 255});
  return image;
}

TEST(ConceptSurfaces, HeightsGiveNormalsAndRoughness) {
  // Uniform pictures are flat; a one-pixel-wide column is its own neighbour across, flat along x.
  const concepts::TextureSet flat = concepts::derive(rgba(2, 2, {90, 90, 90, 90}), 0);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(flat.normal.data[4 * i + 0], 128);
    EXPECT_EQ(flat.normal.data[4 * i + 1], 128);
    EXPECT_EQ(flat.normal.data[4 * i + 2], 255);
    EXPECT_EQ(flat.roughness.data[4 * i + 1], static_cast<std::uint8_t>((90.0f / 255.0f * 0.1f + 0.87f) * 255.0f));
    EXPECT_EQ(flat.roughness.data[4 * i + 0], 255);
    EXPECT_EQ(flat.roughness.data[4 * i + 2], 0);
  }
  const concepts::TextureSet column = concepts::derive(rgba(1, 3, {0, 255, 0}), 1);
  EXPECT_EQ(column.normal.data[0], 128);  // x: flat
  EXPECT_NE(column.normal.data[1], 128);  // y: the rows differ
  // Row 0: neighbours (wrapping) rows 2 and 1: ny = 1.6 (h(row 1) - h(row 2)) = 1.6.
  const float m = 1.0f / std::sqrt(1.6f * 1.6f + 1.0f);
  EXPECT_EQ(column.normal.data[1], static_cast<std::uint8_t>(std::round((1.6f * m * 0.5f + 0.5f) * 255.0f)));
  EXPECT_EQ(column.roughness.data[4 * 1 + 1], static_cast<std::uint8_t>((1.0f * 0.25f + 0.66f) * 255.0f));
  EXPECT_GT(column.normal.mip_levels, 1u);
  EXPECT_EQ(column.roughness.sampler.address_u, render::AddressMode::Repeat);

  const struct {
    std::uint8_t kind;
    float offset, scale;
  } rules[] = {{0, 0.87f, 0.1f}, {1, 0.66f, 0.25f}, {7, 0.66f, 0.25f}};
  for (const auto& r : rules) {
    EXPECT_EQ(concepts::roughness_rule(r.kind).offset, r.offset);
    EXPECT_EQ(concepts::roughness_rule(r.kind).scale, r.scale);
  }
}

TEST(ConceptSurfaces, ObservatoryAndValleyShareOnePictureInTheirOwnGrey) {
  engine::Assets assets;
  const auto a = concepts::material_for(assets.materials, assets.images, MapId::SunkenObservatory, false);
  const auto b = concepts::material_for(assets.materials, assets.images, MapId::Valley, false);
  ASSERT_TRUE(a && b);
  const render::StandardMaterial& ma = *assets.materials.get(*a);
  const render::StandardMaterial& mb = *assets.materials.get(*b);
  EXPECT_EQ(render::pixels(*assets.images.get(*ma.base_color_texture)).data(), render::pixels(*assets.images.get(*mb.base_color_texture)).data());
  EXPECT_FLOAT_EQ(ma.base_color.r, render::srgb(0.72f, 0.72f, 0.72f).r);
  EXPECT_FLOAT_EQ(mb.base_color.r, render::srgb(0.84f, 0.84f, 0.84f).r);
  EXPECT_EQ(assets.images.get(*ma.base_color_texture)->size, glm::uvec2(1254, 1254));
  EXPECT_FALSE(concepts::material_for(assets.materials, assets.images, MapId::Switchyard, false));
}

}  // namespace
