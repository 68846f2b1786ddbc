#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "base/assets/embedded.h"
#include "base/zstd_blob/inflate.h"
#include "client/forest_look/look.h"
#include "client/maps/forest_gather.h"
#include "client/maps/forest_dens.h"
#include "client/tonemap/single_tonemap.h"
#include "engine/ui_layout/still.h"
#include "game/maps/forest_sky.h"

namespace maps::forest_look {
namespace {

// ---- sky cubes

TEST(BakedCube, ByteCountsOfEachShape) {
  const struct {
    std::uint32_t size, levels;
    std::uint64_t bytes;
  } cases[] = {{32, 1, 24'576}, {512, 10, 8'388'600}, {3, 3, 264}, {1536, 1, 56'623'104}, {1, 1, 24}};
  for (const auto& c : cases) EXPECT_EQ(cube_bytes(c.size, c.levels), c.bytes) << c.size << " " << c.levels;
  const render::Image small = render::baked_cube(std::vector<std::uint8_t>(264, 0), 3, 3);
  EXPECT_EQ(small.dimension, render::ImageDimension::Cube);
  EXPECT_EQ(small.format, render::TextureFormat::Rgb9e5);
  EXPECT_EQ(small.layers, 6u);
  EXPECT_EQ(small.mip_levels, 3u);
  EXPECT_FALSE(small.generate_mips);
  EXPECT_EQ(small.sampler.address_u, render::AddressMode::ClampToEdge);
  EXPECT_EQ(small.sampler.mip, render::Filter::Linear);
  EXPECT_EQ(render::expected_bytes(small), 264u);
}

TEST(BakedCubeDeathTest, AWrongByteCountEndsTheProgram) {
  EXPECT_EXIT(render::baked_cube(std::vector<std::uint8_t>(260, 0), 3, 3), testing::ExitedWithCode(101),
              "baked cube size: 260 bytes, expected 264");
}

glm::vec3 texel_colour(const std::uint8_t* p) {
  std::uint32_t texel;
  std::memcpy(&texel, p, 4);
  float c[3];
  tonemap::decode_rgb9e5(texel, c);
  return {c[0], c[1], c[2]};
}

// Direction through the centre of texel (x, y) of a face, faces +X -X +Y -Y +Z -Z.
glm::vec3 face_direction(int face, std::uint32_t x, std::uint32_t y, std::uint32_t size) {
  const float s = 2.0f * (x + 0.5f) / size - 1.0f, t = 2.0f * (y + 0.5f) / size - 1.0f;
  const glm::vec3 dirs[6] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
  return glm::normalize(dirs[face]);
}

// The embedded specular cube is face-major: the brightest texel of each face's largest level (found
// at its place in the face run) points at the sun, and each face's smallest level follows right
// after its larger ones.
TEST(EmbeddedCubes, FaceMajorRgb9e5WithTheSunWhereTheSkySaysItIs) {
  const SkyMeta& meta = forest_sky();
  const std::vector<std::uint8_t> specular = zstd_blob::inflate(assets::forest_specular_cube());
  ASSERT_EQ(specular.size(), cube_bytes(meta.specular_size, meta.specular_mips));
  ASSERT_EQ(assets::forest_diffuse_cube().size(), cube_bytes(meta.diffuse_size, 1));
  const std::size_t face_bytes = specular.size() / 6;
  const std::uint32_t size = meta.specular_size;
  float best = -1.0f;
  glm::vec3 toward{0.0f};
  for (int face = 0; face < 6; ++face) {
    const std::uint8_t* level0 = specular.data() + face * face_bytes;
    for (std::uint32_t y = 0; y < size; y += 2)
      for (std::uint32_t x = 0; x < size; x += 2) {
        const float l = glm::dot(texel_colour(level0 + (y * size + x) * 4), glm::vec3(0.2126f, 0.7152f, 0.0722f));
        if (l > best) best = l, toward = face_direction(face, x, y, size);
      }
  }
  EXPECT_GT(best, 1.0f);  // HDR: the sun is brighter than the display's white
  EXPECT_GT(glm::dot(toward, sun_direction()), 0.995f);
  // +Y's last level (1 x 1) is the blurred sky above, -Y's the ground: the sky is brighter.
  const auto last_texel = [&](int face) { return texel_colour(specular.data() + (face + 1) * face_bytes - 4); };
  EXPECT_GT(last_texel(2).b, last_texel(3).b);
}

TEST(SkyValues, SunAndHorizonFromTheDescription) {
  const glm::vec3 sun = sun_direction();
  EXPECT_NEAR(glm::length(sun), 1.0f, 1e-6f);
  EXPECT_NEAR(sun.y, 0.6137188f, 1e-4f);
  const render::Color h = horizon_colour();
  EXPECT_NEAR(h.r, 0.3613935f * 1.502862f, 1e-6f);
  EXPECT_NEAR(h.b, 0.41486886f * 1.502862f, 1e-6f);
  EXPECT_EQ(h.a, 1.0f);
}

// ---- detail scans

TEST(ScanMean, EverySeventhPixelInLinearLight) {
  // 15 pixels: 0, 7 and 14 sampled. Only they are white, so the mean is white.
  std::vector<std::uint8_t> rgba(15 * 4, 0);
  for (std::size_t p : {0u, 7u, 14u}) std::fill_n(rgba.begin() + p * 4, 3, 255);
  const auto mean = scan_mean(rgba);
  EXPECT_FLOAT_EQ(mean[0], 1.0f);
  // A lone pixel is its own mean; sRGB 188 is about 0.5 in linear light. Trailing bytes are ignored.
  const std::vector<std::uint8_t> one = {188, 0, 255, 255, 9, 9};
  EXPECT_NEAR(scan_mean(one)[0], 0.5029f, 1e-4f);
  EXPECT_EQ(scan_mean(one)[2], 1.0f);
  EXPECT_EQ(scan_mean({}), (std::array<float, 3>{0, 0, 0}));
  // A 2048 x 2048 scan samples 599,187 pixels: exactly those lit gives white, one more lit stays white,
  // one sampled pixel dark gives less.
  std::vector<std::uint8_t> big(2048u * 2048u * 4, 0);
  std::size_t lit = 0;
  for (std::size_t p = 0; p < 2048u * 2048u; p += 7, ++lit) std::fill_n(big.begin() + p * 4, 3, 255);
  EXPECT_EQ(lit, 599'187u);
  EXPECT_FLOAT_EQ(scan_mean(big)[1], 1.0f);
  std::fill_n(big.begin() + 7 * 4, 3, 0);
  EXPECT_NEAR(scan_mean(big)[1], 1.0f - 1.0f / 599'187.0f, 1e-6f);
}

TEST(DetailRows, ParametersByKind) {
  const struct {
    ForestSurface kind;
    Scan scan;
    float scale, macro, normal, rough, planar;
  } cases[] = {
      {ForestSurface::Bark, Scan::Bark, 0.8f, 0.13f, 1.5f, 0.6f, 0.0f},
      {ForestSurface::Rock, Scan::Rock, 0.55f, 0.09f, 1.3f, 0.6f, 0.0f},
      {ForestSurface::Floor, Scan::Floor, 0.45f, 0.07f, 1.2f, 0.5f, 0.0f},
      {ForestSurface::Terrain, Scan::Floor, 0.42f, 0.061f, 1.5f, 0.6f, 1.0f},
  };
  for (const auto& c : cases) {
    const DetailRow r = detail_row(c.kind);
    EXPECT_EQ(r.scan, c.scan);
    EXPECT_EQ(r.scale, c.scale);
    EXPECT_EQ(r.macro_scale, c.macro);
    EXPECT_EQ(r.normal_strength, c.normal);
    EXPECT_EQ(r.rough_mix, c.rough);
    EXPECT_EQ(r.planar, c.planar);
  }
}

TEST(DetailMaterial, TheBaseUnchangedAndTheBlockOfTheKind) {
  render::StandardMaterial base;
  base.base_color = {0.3f, 0.2f, 0.1f, 1.0f};
  base.perceptual_roughness = 0.7f;
  DetailScan scan;
  scan.mean = {0.1f, 0.2f, 0.3f};
  const render::StandardMaterial m =
      detail_material(base, ForestSurface::Terrain, scan, ForestDetailShader{render::ExtensionId{7}, render::ExtensionId{8}});
  EXPECT_EQ(m.base_color, base.base_color);
  EXPECT_EQ(m.perceptual_roughness, 0.7f);
  ASSERT_TRUE(m.extension);
  EXPECT_EQ(m.extension->id, render::ExtensionId{8});
  ASSERT_EQ(m.extension->uniforms.size(), 48u);
  float block[12];
  std::memcpy(block, m.extension->uniforms.data(), 48);
  const float want[12] = {0.1f, 0.2f, 0.3f, 1.0f, 0.42f, 0.061f, 1.0f, 1.5f, 0.6f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(block[i], want[i]) << i;
}

// The surfaces projected from above take the program that samples only from above; the others the
// three planes' one, as do all of them when no such program was registered.
TEST(DetailMaterial, TheProgramOfTheKindsProjection) {
  const ForestDetailShader all{render::ExtensionId{7}, render::ExtensionId{8}, render::ExtensionId{9}};
  const ForestDetailShader three_planes_only{render::ExtensionId{7}, render::ExtensionId{}, render::ExtensionId{}};
  const struct {
    ForestSurface kind;
    ForestDetailShader shaders;
    std::uint32_t program;
  } cases[] = {
      {ForestSurface::Bark, all, 7},     {ForestSurface::Rock, all, 7},
      {ForestSurface::Floor, all, 7},    {ForestSurface::Terrain, all, 8},
      {ForestSurface::Terrain, three_planes_only, 7}, {ForestSurface::Bark, three_planes_only, 7},
  };
  for (const auto& c : cases) {
    const render::StandardMaterial m = detail_material(render::StandardMaterial{}, c.kind, DetailScan{}, c.shaders);
    ASSERT_TRUE(m.extension);
    EXPECT_EQ(m.extension->id.value, c.program) << static_cast<int>(c.kind);
  }
}

float planar_flag(const render::StandardMaterial& m) {
  float planar;
  std::memcpy(&planar, m.extension->uniforms.data() + 36, 4);
  return planar;
}

// Each projection takes its own program, or the three planes' one where its own is missing; from above
// the blend's flag puts all the weight above, so that the three planes' program draws the same.
TEST(DetailMaterial, TheProgramOfEachProjection) {
  const ForestDetailShader all{render::ExtensionId{7}, render::ExtensionId{8}, render::ExtensionId{9}};
  const ForestDetailShader three_planes_only{render::ExtensionId{7}, render::ExtensionId{}, render::ExtensionId{}};
  const struct {
    Projection projection;
    ForestDetailShader shaders;
    std::uint32_t program;
    float planar;
  } cases[] = {
      {Projection::ThreePlanes, all, 7, 0.0f},
      {Projection::FromAbove, all, 8, 1.0f},
      {Projection::Sides, all, 9, 0.0f},
      {Projection::FromAbove, three_planes_only, 7, 1.0f},
      {Projection::Sides, three_planes_only, 7, 0.0f},
  };
  for (const auto& c : cases) {
    const render::StandardMaterial m =
        detail_material(render::StandardMaterial{}, ForestSurface::Bark, DetailScan{}, c.shaders, c.projection);
    ASSERT_TRUE(m.extension);
    EXPECT_EQ(m.extension->id.value, c.program) << static_cast<int>(c.projection);
    EXPECT_EQ(planar_flag(m), c.planar) << static_cast<int>(c.projection);
  }
}

// A placement turned about the vertical (and scaled) keeps each spread's projection; a tilted, upside-down
// or missing (zero) one takes the three planes; the terrain is projected from above whatever its normals.
TEST(PieceProjection, ByTheNormalsWhereThePlacementKeepsTheVertical) {
  const glm::mat4 identity(1.0f);
  const glm::mat4 turned = glm::scale(glm::rotate(glm::translate(identity, glm::vec3(4.0f, 1.0f, -2.0f)), 0.7f,
                                                  glm::vec3(0.0f, 1.0f, 0.0f)),
                                      glm::vec3(1.3f, 0.8f, 1.1f));
  const glm::mat4 tilted = glm::rotate(identity, 0.01f, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::mat4 upside_down = glm::scale(identity, glm::vec3(1.0f, -1.0f, 1.0f));
  const glm::mat4 none(0.0f);
  const struct {
    ForestSurface kind;
    NormalSpread spread;
    glm::mat4 placement;
    Projection projection;
  } cases[] = {
      {ForestSurface::Floor, NormalSpread::Up, identity, Projection::FromAbove},
      {ForestSurface::Floor, NormalSpread::Up, turned, Projection::FromAbove},
      {ForestSurface::Bark, NormalSpread::Level, turned, Projection::Sides},
      {ForestSurface::Rock, NormalSpread::Mixed, turned, Projection::ThreePlanes},
      {ForestSurface::Floor, NormalSpread::Up, tilted, Projection::ThreePlanes},
      {ForestSurface::Bark, NormalSpread::Level, tilted, Projection::ThreePlanes},
      {ForestSurface::Floor, NormalSpread::Up, upside_down, Projection::ThreePlanes},
      {ForestSurface::Bark, NormalSpread::Level, none, Projection::ThreePlanes},
      {ForestSurface::Terrain, NormalSpread::Mixed, tilted, Projection::FromAbove},
      {ForestSurface::Terrain, NormalSpread::Level, none, Projection::FromAbove},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(piece_projection(cases[i].kind, cases[i].spread, cases[i].placement), cases[i].projection) << i;
  }
}

// A bumpy ground (slopes every way) in the floor scan's detail, drawn by `program` under the still
// day, seen from above at a slant: the pixels of the picture.
std::vector<std::uint8_t> detailed_ground(ui_layout::StillRig& rig, const ForestDetailShader& shaders, bool dressed) {
  ecs::App app;
  ecs::World& world = app.world();
  world.insert_resource(engine::Assets{});
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  render::Mesh ground = render::plane(glm::vec2(8.0f), 63);
  for (glm::vec3& p : ground.positions) p.y = 0.6f * std::sin(1.3f * p.x) * std::cos(0.9f * p.z);
  for (std::size_t i = 0; i < ground.positions.size(); ++i) {
    const glm::vec3 p = ground.positions[i];
    ground.normals[i] = glm::normalize(glm::vec3(-0.78f * std::cos(1.3f * p.x) * std::cos(0.9f * p.z), 1.0f,
                                                 0.54f * std::sin(1.3f * p.x) * std::sin(0.9f * p.z)));
  }
  const DetailScan scan = load_scan(assets.images, assets::forest_scan_floor(), assets::forest_scan_floor_normal());
  render::StandardMaterial base;
  base.base_color = {0.3f, 0.25f, 0.15f, 1.0f};
  base.perceptual_roughness = 0.8f;
  const render::StandardMaterial material = dressed ? detail_material(base, ForestSurface::Terrain, scan, shaders) : base;
  world.spawn(engine::mesh3d(assets.meshes.add(std::move(ground)), assets.materials.add(material)), math::Transform{},
              ecs::GlobalTransform{});
  ui_layout::light_still_day(world, true);
  ui_layout::spawn_still_camera(world, glm::vec3(0.0f, 3.0f, 5.0f), glm::vec3(0.0f, 0.0f, -1.0f), 0.9f);
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world),
                       glm::uvec2(160, 90));
  return render::read_pixels(rig.renderer).rgba;
}

// The program from above draws exactly what the three planes' one draws with the material's planar
// flag, which puts all of the blend's weight above; and the detail shows (the ground is not the plain one).
TEST(DetailPrograms, FromAboveTheTerrainsProgramDrawsWhatTheThreePlanesDraw) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const ForestDetailShader shaders = register_detail_shaders(rig->renderer);
  ASSERT_NE(shaders.id, shaders.planar);
  const std::vector<std::uint8_t> planar = detailed_ground(*rig, shaders, true);
  const std::vector<std::uint8_t> three_planes = detailed_ground(*rig, ForestDetailShader{shaders.id, {}}, true);
  const std::vector<std::uint8_t> plain = detailed_ground(*rig, shaders, false);
  EXPECT_TRUE(render::renderer_errors(rig->renderer).empty());
  ASSERT_EQ(planar.size(), 160u * 90u * 4u);
  EXPECT_EQ(planar, three_planes);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < planar.size(); ++i) differ += planar[i] != plain[i];
  EXPECT_GT(differ, planar.size() / 4);
}

// An upright column, its girth bumpy around it and along it, every normal level (y exactly 0).
render::Mesh level_column() {
  render::Mesh column;
  constexpr std::uint32_t AROUND = 48, ALONG = 24;
  for (std::uint32_t j = 0; j <= ALONG; ++j) {
    const float y = 3.0f * static_cast<float>(j) / ALONG;
    for (std::uint32_t i = 0; i <= AROUND; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / AROUND;
      const float r = 0.8f + 0.12f * std::sin(5.0f * a + 2.0f * y);
      column.positions.emplace_back(r * std::cos(a), y, r * std::sin(a));
      const float tilt = 0.6f * std::cos(5.0f * a + 2.0f * y);  // the bumps' turn of the level normal
      column.normals.push_back(glm::normalize(glm::vec3(std::cos(a + tilt), 0.0f, std::sin(a + tilt))));
    }
  }
  for (std::uint32_t j = 0; j < ALONG; ++j) {
    for (std::uint32_t i = 0; i < AROUND; ++i) {
      const std::uint32_t k = j * (AROUND + 1) + i, up = k + AROUND + 1;
      column.indices.insert(column.indices.end(), {k, up, k + 1, k + 1, up, up + 1});
    }
  }
  return column;
}

// A mesh in the scan's detail of `kind` and `projection`, placed by `placement`, under the still day
// from `eye`: the pixels of the picture.
std::vector<std::uint8_t> detailed_piece(ui_layout::StillRig& rig, render::Mesh mesh, const glm::mat4& placement,
                                         ForestSurface kind, const ForestDetailShader& shaders, Projection projection,
                                         glm::vec3 eye) {
  ecs::App app;
  ecs::World& world = app.world();
  world.insert_resource(engine::Assets{});
  engine::Assets& assets = world.resource_mut<engine::Assets>().bypass();
  const bool bark = kind == ForestSurface::Bark;
  const DetailScan scan = bark ? load_scan(assets.images, assets::forest_scan_bark(), assets::forest_scan_bark_normal())
                               : load_scan(assets.images, assets::forest_scan_floor(), assets::forest_scan_floor_normal());
  render::StandardMaterial base;
  base.base_color = {0.3f, 0.25f, 0.15f, 1.0f};
  base.perceptual_roughness = 0.8f;
  base.double_sided = true;
  base.cull = render::Cull::None;
  const render::StandardMaterial material = detail_material(base, kind, scan, shaders, projection);
  world.spawn(engine::mesh3d(assets.meshes.add(std::move(mesh)), assets.materials.add(material)), math::Transform{},
              ecs::GlobalTransform{placement});
  ui_layout::light_still_day(world, true);
  ui_layout::spawn_still_camera(world, eye, glm::vec3(0.0f, 1.0f, 0.0f), 0.9f);
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world),
                       glm::uvec2(160, 90));
  return render::read_pixels(rig.renderer).rgba;
}

// What stands straight up, drawn by the program from the sides, and what lies straight up, drawn by
// the program from above, show exactly what the three planes' program draws of them (front and back
// faces, turned about the vertical and scaled); and they show the detail (not the other projection's).
TEST(DetailPrograms, TheSidesAndFromAbovePiecesProgramsDrawWhatTheThreePlanesDraw) {
  std::string error;
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const ForestDetailShader shaders = register_detail_shaders(rig->renderer);
  ASSERT_NE(shaders.sides, shaders.id);
  const glm::mat4 turned = glm::scale(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0.0f, 1.0f, 0.0f)), glm::vec3(1.2f, 0.9f, 1.1f));
  render::Mesh floor = render::plane(glm::vec2(6.0f), 7);
  ASSERT_EQ(forest_gather::normal_spread(floor.normals), NormalSpread::Up);
  ASSERT_EQ(forest_gather::normal_spread(level_column().normals), NormalSpread::Level);
  const struct {
    render::Mesh mesh;
    ForestSurface kind;
    Projection own, other;
    glm::vec3 eye;
  } cases[] = {
      {level_column(), ForestSurface::Bark, Projection::Sides, Projection::FromAbove, glm::vec3(0.0f, 2.5f, 3.5f)},
      {floor, ForestSurface::Floor, Projection::FromAbove, Projection::Sides, glm::vec3(0.0f, 3.0f, 4.0f)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(piece_projection(c.kind, forest_gather::normal_spread(c.mesh.normals), turned), c.own);
    const std::vector<std::uint8_t> own = detailed_piece(*rig, c.mesh, turned, c.kind, shaders, c.own, c.eye);
    const std::vector<std::uint8_t> three_planes =
        detailed_piece(*rig, c.mesh, turned, c.kind, shaders, Projection::ThreePlanes, c.eye);
    const std::vector<std::uint8_t> other = detailed_piece(*rig, c.mesh, turned, c.kind, shaders, c.other, c.eye);
    ASSERT_EQ(own.size(), 160u * 90u * 4u);
    EXPECT_EQ(own, three_planes) << static_cast<int>(c.kind);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < own.size(); ++i) differ += own[i] != other[i];
    EXPECT_GT(differ, own.size() / 10) << static_cast<int>(c.kind);
  }
  EXPECT_TRUE(render::renderer_errors(rig->renderer).empty());
}

TEST(DecodeScan, TheEmbeddedBarkWithFullChainsThatTile) {
  const DecodedScan scan = decode_scan(assets::forest_scan_bark(), assets::forest_scan_bark_normal());
  for (const render::Image* image : {&scan.albedo, &scan.normal}) {
    EXPECT_EQ(image->size, glm::uvec2(2048, 2048));
    EXPECT_EQ(image->mip_levels, 12u);
    EXPECT_EQ(image->sampler.address_u, render::AddressMode::Repeat);
    EXPECT_EQ(image->sampler.mip, render::Filter::Linear);
    EXPECT_EQ(image->sampler.anisotropy, 1.0f);  // trilinear: nine taps a fragment
  }
  EXPECT_EQ(scan.albedo.format, render::TextureFormat::Rgba8Srgb);
  EXPECT_EQ(scan.normal.format, render::TextureFormat::Rgba8Unorm);
  // Bark is brown: more red than blue, and darker than mid grey.
  EXPECT_GT(scan.mean[0], scan.mean[2]);
  EXPECT_LT(scan.mean[1], 0.25f);
}

TEST(DecodeScanDeathTest, ABrokenPictureEndsTheProgram) {
  const std::uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_EXIT(decode_scan(junk, junk), testing::ExitedWithCode(101), "embedded forest scan");
}

// ---- the systems in a world

Settings forest_settings(Quality aa, Shadows shadows) {
  Settings s;
  s.map = MapId::LanternWilds;
  s.anti_aliasing = aa;
  s.shadows = shadows;
  return s;
}

TEST(InForest, OnlyWithSettingsOnTheForest) {
  ecs::App app;
  bool seen = true;
  app.add_systems(ecs::Update, [&seen](ecs::OptRes<Settings> s) { seen = in_forest(s); });
  app.update();
  EXPECT_FALSE(seen);
  Settings s;
  s.map = MapId::Gallery;
  app.insert_resource(s);
  app.update();
  EXPECT_FALSE(seen);
  s.map = MapId::LanternWilds;
  app.insert_resource(s);
  app.update();
  EXPECT_TRUE(seen);
}

struct DressWorld {
  ecs::App app;
  DressWorld() {
    app.insert_resource(engine::Assets{});
    app.insert_resource(ForestDetailShader{render::ExtensionId{3}});
    app.add_systems(ecs::Update, dress);
  }
  engine::Assets& assets() { return app.world().resource_mut<engine::Assets>().bypass(); }
  const render::StandardMaterial& material_of(ecs::Entity e) {
    return *assets().materials.get(app.world().get<engine::Mesh3d>(e)->item.material);
  }
};

TEST(Dress, SharedPerBaseMaterialWaitingForMissingOnesAndOncePerMesh) {
  DressWorld w;
  ecs::World& world = w.app.world();
  const auto mesh = w.assets().meshes.add(render::cube(1.0f));
  // No tagged mesh: nothing is loaded.
  world.spawn(engine::mesh3d(mesh, w.assets().materials.add(render::StandardMaterial{})));
  w.app.update();
  EXPECT_EQ(w.assets().images.size(), 0u);

  render::StandardMaterial bark_base;
  bark_base.base_color = {0.4f, 0.3f, 0.2f, 1.0f};
  const auto bark = w.assets().materials.add(bark_base);
  const ecs::Entity a = world.spawn(engine::mesh3d(mesh, bark), ForestSurface::Bark);
  const ecs::Entity b = world.spawn(engine::mesh3d(mesh, bark), ForestSurface::Rock);  // same base and projection
  const ecs::Entity terrain = world.spawn(engine::mesh3d(mesh, bark), ForestSurface::Terrain);  // another projection
  const render::Handle<render::StandardMaterial> later{999, 1};
  const ecs::Entity c = world.spawn(engine::mesh3d(mesh, later), ForestSurface::Rock);
  w.app.update();
  EXPECT_EQ(w.assets().images.size(), 6u);  // three scans of two pictures
  const auto dressed = world.get<engine::Mesh3d>(a)->item.material;
  EXPECT_NE(dressed, bark);
  EXPECT_EQ(world.get<engine::Mesh3d>(b)->item.material, dressed);
  const render::StandardMaterial& m = w.material_of(a);
  EXPECT_EQ(m.base_color, bark_base.base_color);
  ASSERT_TRUE(m.extension);
  EXPECT_EQ(m.extension->id, render::ExtensionId{3});
  float planar;
  std::memcpy(&planar, m.extension->uniforms.data() + 36, 4);
  EXPECT_EQ(planar, 0.0f);  // made for the bark mesh, the first of the two
  const render::StandardMaterial& from_above = w.material_of(terrain);
  ASSERT_TRUE(from_above.extension);
  std::memcpy(&planar, from_above.extension->uniforms.data() + 36, 4);
  EXPECT_EQ(planar, 1.0f);
  EXPECT_TRUE(world.get<ForestDressed>(a));
  EXPECT_EQ(world.get<engine::Mesh3d>(c)->item.material, later);  // still waiting
  EXPECT_FALSE(world.get<ForestDressed>(c));

  // Its material arrives: dressed on the next frame, with the rock scan. Dressed meshes stay as they are.
  render::StandardMaterial rock_base;
  rock_base.perceptual_roughness = 0.3f;
  const auto rock = w.assets().materials.add(rock_base);
  world.get_mut<engine::Mesh3d>(c).write().item.material = rock;
  const std::size_t materials = w.assets().materials.size();
  w.app.update();
  EXPECT_EQ(w.assets().materials.size(), materials + 1);
  EXPECT_NE(world.get<engine::Mesh3d>(c)->item.material, rock);
  EXPECT_NE(*w.material_of(c).extension->textures[0], *w.material_of(a).extension->textures[0]);
  EXPECT_EQ(world.get<engine::Mesh3d>(a)->item.material, dressed);
  EXPECT_EQ(w.assets().images.size(), 6u);  // the scans are loaded once
}

// Each piece takes the program of its normals as placed: one material a base and projection; a piece
// without a spread or a placement takes the three planes.
TEST(Dress, APieceTakesTheProjectionOfItsNormalsAsPlaced) {
  DressWorld w;
  ecs::World& world = w.app.world();
  world.insert_resource(ForestDetailShader{render::ExtensionId{3}, render::ExtensionId{4}, render::ExtensionId{5}});
  const auto mesh = w.assets().meshes.add(render::cube(1.0f));
  const auto base = w.assets().materials.add(render::StandardMaterial{});
  const glm::mat4 turned = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, 0.5f, 1.0f)), 1.1f, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 tilted = glm::rotate(turned, 0.2f, glm::vec3(0.0f, 0.0f, 1.0f));
  const struct {
    ForestSurface kind;
    std::optional<NormalSpread> spread;
    std::optional<glm::mat4> placement;
    std::uint32_t program;
  } cases[] = {
      {ForestSurface::Floor, NormalSpread::Up, turned, 4},          {ForestSurface::Bark, NormalSpread::Level, turned, 5},
      {ForestSurface::Bark, NormalSpread::Level, tilted, 3},        {ForestSurface::Floor, NormalSpread::Up, std::nullopt, 3},
      {ForestSurface::Rock, NormalSpread::Mixed, turned, 3},        {ForestSurface::Bark, NormalSpread::Level, glm::mat4(1.0f), 5},
      {ForestSurface::Floor, std::nullopt, turned, 3},              {ForestSurface::Terrain, std::nullopt, std::nullopt, 4},
  };
  std::vector<ecs::Entity> pieces;
  for (const auto& c : cases) {
    const ecs::Entity e = world.spawn(engine::mesh3d(mesh, base), c.kind);
    if (c.spread) world.insert(e, *c.spread);
    if (c.placement) world.insert(e, ecs::GlobalTransform{*c.placement});
    pieces.push_back(e);
  }
  w.app.update();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    ASSERT_TRUE(w.material_of(pieces[i]).extension) << i;
    EXPECT_EQ(w.material_of(pieces[i]).extension->id.value, cases[i].program) << i;
  }
  const auto material = [&](std::size_t i) { return world.get<engine::Mesh3d>(pieces[i])->item.material; };
  EXPECT_EQ(material(1), material(5));
  EXPECT_EQ(material(2), material(3));
  EXPECT_NE(material(0), material(1));
}

struct LookWorld {
  ecs::App app;
  ecs::Entity world_camera, gun_camera, sun, shadeless;
  LookWorld(Settings settings) {
    app.insert_resource(engine::Assets{});
    app.insert_resource(settings);
    app.add_systems(ecs::Update, camera_look);
    ecs::World& w = app.world();
    render::Camera world_cam;
    world_cam.msaa_samples = 4;
    world_camera = w.spawn(engine::Camera{world_cam}, WorldCamera{});
    gun_camera = w.spawn(engine::Camera{render::Camera{}}, GunCamera{});
    render::DirectionalLight light;
    light.shadows = true;
    sun = w.spawn(engine::DirectionalLight{light}, maps::sky::SceneLight{});
    shadeless = w.spawn(engine::DirectionalLight{render::DirectionalLight{}}, maps::sky::SceneLight{});
  }
  const render::Camera& world() { return app.world().get<engine::Camera>(world_camera)->camera; }
  const render::Camera& gun() { return app.world().get<engine::Camera>(gun_camera)->camera; }
  bool volumetric(ecs::Entity e) { return app.world().get<engine::DirectionalLight>(e)->light.volumetric; }
  void change(Quality aa, Shadows shadows, MapId map = MapId::LanternWilds) {
    Settings s = forest_settings(aa, shadows);
    s.map = map;
    app.insert_resource(s);
    app.update();
  }
};

TEST(CameraLook, TheForestLookBySettingsAndItsRemoval) {
  LookWorld w(forest_settings(Quality::High, Shadows::High));
  w.app.update();
  const render::Camera& world = w.world();
  EXPECT_EQ(world.msaa_samples, 1u);
  EXPECT_TRUE(world.hdr);
  ASSERT_TRUE(world.skybox && world.environment);
  EXPECT_EQ(world.skybox->brightness, 1500.0f);
  EXPECT_EQ(world.environment->intensity, 1500.0f);
  const render::Image* sky = w.app.world().resource<engine::Assets>().images.get(world.skybox->image);
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->size, glm::uvec2(1536, 1536));
  EXPECT_EQ(w.app.world().resource<engine::Assets>().images.get(world.environment->specular)->mip_levels, 10u);
  EXPECT_EQ(world.bloom, forest_bloom());
  EXPECT_EQ(world.grading.global.exposure, -0.2f);
  EXPECT_EQ(world.grading.midtones.contrast, 1.08f);
  EXPECT_EQ(world.taa, render::TemporalAntiAliasing{true});
  ASSERT_TRUE(world.ambient_occlusion && world.volumetric_fog);
  EXPECT_EQ(world.volumetric_fog->jitter, 1.0f);
  EXPECT_EQ(world.volumetric_fog->step_count, 48u);
  EXPECT_EQ(world.volumetric_fog->ambient_intensity, 0.05f);
  EXPECT_EQ(world.prepasses, (render::Prepasses{true, true, true}));
  EXPECT_TRUE(w.gun().environment);
  EXPECT_FALSE(w.gun().fxaa);
  EXPECT_TRUE(w.volumetric(w.sun));
  EXPECT_FALSE(w.volumetric(w.shadeless));  // casts no shadows: never volumetric
  const auto sky_image = world.skybox->image;

  // The temporal reset lasts one frame; without a settings change nothing else moves.
  w.app.update();
  EXPECT_EQ(w.world().taa, render::TemporalAntiAliasing{false});

  // High to low: TAA and motion vectors go, the fog comes back without jitter, the gun takes FXAA.
  w.change(Quality::Low, Shadows::High);
  EXPECT_FALSE(w.world().taa);
  EXPECT_FALSE(w.world().prepasses.motion_vectors);
  EXPECT_EQ(w.world().volumetric_fog->jitter, 0.0f);
  EXPECT_TRUE(w.gun().fxaa);
  EXPECT_TRUE(w.world().prepasses.depth);
  // Low shadows too: no occlusion, fog or prepasses, and the sun is plain.
  w.change(Quality::Low, Shadows::Low);
  EXPECT_FALSE(w.world().ambient_occlusion || w.world().volumetric_fog);
  EXPECT_EQ(w.world().prepasses, render::Prepasses{});
  EXPECT_FALSE(w.volumetric(w.sun));
  // Anti-aliasing off: neither TAA nor FXAA.
  w.change(Quality::Off, Shadows::High);
  EXPECT_FALSE(w.world().taa);
  EXPECT_FALSE(w.gun().fxaa);
  EXPECT_TRUE(w.world().prepasses.depth);

  // Leaving the forest takes off the look but not bloom; returning reuses the cubes.
  w.change(Quality::High, Shadows::High, MapId::Gallery);
  EXPECT_FALSE(w.world().skybox || w.world().environment || w.world().taa || w.world().volumetric_fog ||
               w.world().ambient_occlusion || w.gun().environment);
  EXPECT_EQ(w.world().grading, render::ColorGrading{});
  EXPECT_EQ(w.world().bloom, forest_bloom());
  EXPECT_FALSE(w.volumetric(w.sun));
  w.change(Quality::High, Shadows::High);
  EXPECT_EQ(w.world().skybox->image, sky_image);

  // A camera spawned after the change gets nothing until the next change.
  const ecs::Entity late = w.app.world().spawn(engine::Camera{render::Camera{}}, WorldCamera{});
  w.app.update();
  EXPECT_FALSE(w.app.world().get<engine::Camera>(late)->camera.skybox);
  w.change(Quality::High, Shadows::Low);
  EXPECT_TRUE(w.app.world().get<engine::Camera>(late)->camera.skybox);
}

TEST(ForestLookPlugin, CirclesTheDenBirdsOnTheForestOnly) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  app.add_plugins(ForestLookPlugin{});
  Settings s;
  s.map = MapId::Gallery;
  app.insert_resource(s);
  const math::Transform at{glm::vec3(1.0f), {1, 0, 0, 0}, glm::vec3(0.45f)};
  const ecs::Entity bird = app.world().spawn(maps::forest_dens::DenBird{2, 1}, at);
  app.update();
  EXPECT_EQ(*app.world().get<math::Transform>(bird), at);
  app.insert_resource(forest_settings(Quality::Low, Shadows::Low));
  app.update();
  const float t = app.world().resource<ecs::Time>().elapsed_secs();
  const maps::forest_dens::BirdPose pose = maps::forest_dens::bird_pose(maps::forest_dens::den_layout().dens[2], 2, 1, t);
  EXPECT_EQ(app.world().get<math::Transform>(bird)->translation, pose.position);
  EXPECT_EQ(app.world().get<math::Transform>(bird)->scale, glm::vec3(0.45f));
}

}  // namespace
}  // namespace maps::forest_look
