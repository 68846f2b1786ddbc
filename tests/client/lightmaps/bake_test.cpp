/*
 * Follows baked light from the scene to the screen. `bake::bake` turns surfaces and lights into
 * texels and a table of entries, which are written as a KTX2 picture and a side file.
 * `lightmaps::apply` then matches the entries to spawned surfaces and gives them their light.
 * `bake_corner` covers the first half and `Game` the second, so most tests join the two. The
 * variable VANTOR_LIGHTMAPS is shared by the whole process, so a test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bake.h"
#include "client/lightmaps/apply.h"
#include "client/lightmaps/bake_key.h"
#include "engine/platform/window.h"
#include "engine/render/color.h"
#include "engine/render/ktx2.h"
#include "engine/render/renderer.h"

namespace {

// A floor with two walls meeting over one of its corners, under an open sky.
std::vector<bake::Surface> corner_scene() {
  std::vector<bake::Surface> s(3);
  // The subdivision must leave a vertex at the exact centre, because the round trip test looks up
  // the light there.
  s[0].mesh = render::plane({8.0f, 8.0f}, 3);
  s[1].mesh = render::cuboid({0.2f, 3.0f, 8.0f});
  // A wall 0.2 m thick centred at -4.1 has its inner face at -4.0, flush with the floor's edge. At
  // 3 m high and centred at 1.5 it stands on y = 0.
  s[1].at.translation = {-4.1f, 1.5f, 0.0f};
  s[2].mesh = render::cuboid({8.0f, 3.0f, 0.2f});
  s[2].at.translation = {0.0f, 1.5f, -4.1f};
  return s;
}

// A small atlas and few rays suit tests that compare bright with dark and do not check exact light
// values. With two threads, the test for equal bytes also covers work that is split up.
bake::Options small() {
  bake::Options o;
  o.size = 256;
  o.rays = 48;
  o.threads = 2;
  return o;
}

// The two products of a bake, as the bytes the game loads: the light picture and the side file
// made from the entries.
struct Baked {
  std::vector<std::uint8_t> ktx2, uv;
};

Baked bake_corner(const std::vector<bake::Surface>& scene) {
  bake::Lights lights;
  lights.sky = glm::vec3(1.0f);
  // The sun shines down towards +x and +z, from behind both walls. Over 3 m of height its light
  // moves 0.9 m in x and 0.6 m in z, so the walls shade the floor's corner.
  lights.suns.push_back(bake::Sun{glm::vec3(0.3f, -1.0f, 0.2f), glm::vec3(2.0f)});
  const bake::Result r = bake::bake(scene, lights, small());
  return {bake::write_ktx2(r.texels, r.size), lightmaps::write_side_file(r.entries)};
}

struct Game {
  ecs::App app;
  // Clears the variable first, so a value from the shell cannot switch the light off. A test that
  // wants it set must do so after building its `Game`.
  explicit Game(const Baked& baked) {
    ::unsetenv("VANTOR_LIGHTMAPS");
    app.insert_resource(Settings{});
    app.insert_resource(engine::Assets{});
    app.insert_resource(lightmaps::LightmapData{baked.ktx2, baked.uv});
    app.add_systems(ecs::Update, lightmaps::apply);
  }
  // Spawns the surface the way `apply` expects a map mesh: marked `MapScene`, with a default
  // material that is lit and opaque, and at the place it was baked. Moving it would change its
  // key.
  ecs::Entity spawn(const bake::Surface& s) {
    engine::Assets& a = app.world().resource_mut<engine::Assets>().bypass();
    const auto mesh = a.meshes.add(s.mesh);
    const auto material = a.materials.add(render::StandardMaterial{});
    return app.world().spawn(maps::MapScene{}, engine::mesh3d(mesh, material), s.at, ecs::GlobalTransform{math::to_matrix(s.at)});
  }
  const engine::Mesh3d& drawn(ecs::Entity e) { return *app.world().get<engine::Mesh3d>(e); }
  // Goes through the handle the entity holds now, so after an update it returns the mesh that
  // carries the light coordinates.
  const render::Mesh& mesh_of(ecs::Entity e) {
    return *app.world().resource<engine::Assets>().meshes.get(drawn(e).item.mesh);
  }
};

glm::vec3 texel_at(const render::Image& image, glm::vec2 uv) {
  // Takes the nearest texel. The minimum keeps a coordinate of exactly 1 in the last column or
  // row: 256 becomes 255.
  const glm::uvec2 at = glm::min(glm::uvec2(uv * glm::vec2(image.size)), image.size - 1u);
  std::uint32_t packed = 0;
  // Copies the four bytes out because the byte array need not be aligned for a 32-bit read.
  std::memcpy(&packed, image.data.data() + 4 * (static_cast<std::size_t>(at.y) * image.size.x + at.x), 4);
  return bake::unpack_rgb9e5(packed);
}

TEST(LightmapBake, RoundTripLightsEveryMeshAndTheCornerIsDarker) {
  const std::vector<bake::Surface> scene = corner_scene();
  const Baked baked = bake_corner(scene);
  Game game(baked);
  std::vector<ecs::Entity> spawned;
  for (const bake::Surface& s : scene) spawned.push_back(game.spawn(s));
  testing::internal::CaptureStderr();
  game.app.update();
  // Silence means every surface found its entry, since a surface without one is reported here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (std::size_t i = 0; i < spawned.size(); ++i) {
    const engine::Mesh3d& m = game.drawn(spawned[i]);
    ASSERT_TRUE(m.item.lightmap) << i;
    const render::Mesh& lit = game.mesh_of(spawned[i]);
    // The lit mesh has no indices. It has one vertex for each former index, so triangles that
    // shared a corner can have different places in the atlas.
    EXPECT_TRUE(lit.indices.empty());
    EXPECT_EQ(lit.uv1.size(), scene[i].mesh.indices.size());
    EXPECT_EQ(lit.positions.size(), lit.uv1.size());
  }
  const render::Image image = lightmaps::decode_lightmap(baked.ktx2);
  EXPECT_EQ(image.format, render::TextureFormat::Rgb9e5);
  EXPECT_EQ(image.sampler.address_u, render::AddressMode::ClampToEdge);
  // The floor's corner under both walls against its open middle.
  const render::Mesh& floor = game.mesh_of(spawned[0]);
  std::optional<glm::vec2> corner, middle;
  for (std::size_t i = 0; i < floor.positions.size(); ++i) {
    // A corner can now occur several times in the mesh, and the last match is kept.
    if (glm::distance(floor.positions[i], glm::vec3(-4, 0, -4)) < 1e-4f) corner = floor.uv1[i];
    if (glm::distance(floor.positions[i], glm::vec3(0, 0, 0)) < 1e-4f) middle = floor.uv1[i];
  }
  ASSERT_TRUE(corner && middle);
  const glm::vec3 dark = texel_at(image, *corner), open = texel_at(image, *middle);
  EXPECT_GT(open.g, 0.5f);
  // Asks for at least a fifth less light in the corner, a margin well above the noise of few rays.
  EXPECT_LT(dark.g, 0.8f * open.g) << dark.g << " against " << open.g;
  // Every corner's coordinates lie inside the atlas.
  for (const glm::vec2 uv : floor.uv1) EXPECT_TRUE(uv.x > 0 && uv.x < 1 && uv.y > 0 && uv.y < 1);
}

// The renderer reads each lit surface's light where the baker put it: seen from above with no other
// light, the whole floor shows its baked light (a wrong row order would read the atlas's empty rows)
// and its corner under the walls is darker. LIGHTMAP_STILL_DIR keeps the picture.
TEST(LightmapBake, TheRendererReadsTheBakeWhereItWasBaked) {
  const std::vector<bake::Surface> scene = corner_scene();
  const Baked baked = bake_corner(scene);
  constexpr std::uint32_t SIDE = 128;
  platform::WindowDesc desc;
  desc.size = {SIDE, SIDE};
  desc.visible = false;
  // The window is opened before the renderer and destroyed after it, as locals go in reverse order
  // of declaration.
  auto opened = platform::open_window(desc);
  ASSERT_TRUE(opened.window) << opened.error;
  auto created = render::create_renderer({8});
  ASSERT_TRUE(created.renderer) << created.error;
  Game game(baked);
  for (const bake::Surface& s : scene) game.spawn(s);
  game.app.update();
  render::Frame frame = engine::extract_frame(game.app.world());
  // With no ambient light and no lamp spawned, whatever brightness the floor shows comes from the
  // lightmap.
  frame.ambient.brightness = 0.0f;
  render::Camera camera;
  camera.projection = render::Orthographic{0.1f, 100.0f, 10.0f};
  // The camera looks straight down, so the up direction has to be -z. The usual +y would be
  // parallel to the view and give no orientation.
  camera.world = math::to_matrix(math::looking_at({0, 20, 0}, {0, 0, 0}, {0, 0, -1}));  // +x right, -z up
  camera.exposure_ev100 = 0.0f;
  frame.cameras.push_back(camera);
  const engine::Assets& a = game.app.world().resource<engine::Assets>();
  const render::AssetRefs refs{a.meshes, a.images, a.materials};
  for (int i = 0; i < 8; ++i) render::render_frame(*created.renderer, refs, frame, {SIDE, SIDE});
  const render::Pixels pixels = render::read_pixels(*created.renderer);
  ASSERT_EQ(pixels.size, glm::uvec2(SIDE, SIDE));
  if (const char* dir = std::getenv("LIGHTMAP_STILL_DIR")) {
    std::string error;
    EXPECT_TRUE(render::write_png(std::filesystem::path(dir) / "lightmap_corner.png", pixels, error)) << error;
  }
  // 12.8 pixels a metre: the floor's corner under the walls at (-3.6, -3.6) m, its middle at the centre.
  auto grey = [&](int x, int y) { return static_cast<int>(pixels.rgba[4 * (static_cast<std::size_t>(y) * SIDE + x) + 1]); };
  // The samples run from pixel 18 to 114, about -3.6 m to 3.9 m from the centre, so all of them
  // fall on the floor, whose edges are at ±4 m.
  for (int y = 18; y < 116; y += 12)
    for (int x = 18; x < 116; x += 12) EXPECT_GT(grey(x, y), 40) << x << ", " << y;
  // The comparison in whole numbers asks for the corner to be more than a tenth darker than the
  // middle.
  EXPECT_LT(grey(18, 18), grey(64, 64) * 9 / 10) << grey(18, 18) << " against " << grey(64, 64);
}

// The scene's spot lamps join the bake with their cones: pointed down at the floor one lights it and the
// walls receive its bounce; pointed up it lights nothing the bake could see.
TEST(LightmapBake, SpotLampsLightThroughTheirConesOnly) {
  // Bakes the corner with a single lamp 3 m above the floor and returns its direction and the sum
  // of all texels. No sky or sun is added, so the sum is that lamp's light alone.
  const auto baked_light = [](float turn) {
    ecs::World world;
    engine::SpotLight spot;
    spot.light.intensity = 600000.0f;
    spot.light.range = 11.0f;
    spot.light.inner_angle = 0.06f;
    spot.light.outer_angle = 0.24f;
    world.spawn(spot, math::Transform{{0.0f, 3.0f, 0.0f}, glm::angleAxis(turn, glm::vec3(1, 0, 0)), glm::vec3(1.0f)});
    bake::Lights lights;
    bake::gather_lights(world, lights);
    EXPECT_EQ(lights.lamps.size(), 1u);
    const bake::Result r = bake::bake(corner_scene(), lights, small());
    float sum = 0.0f;
    for (const glm::vec3& t : r.texels) sum += t.r + t.g + t.b;
    return std::pair(lights.lamps.empty() ? glm::vec3(0.0f) : lights.lamps[0].direction, sum);
  };
  const float quarter = glm::half_pi<float>();
  // A spot lamp shines along its local -z. A turn of -90 degrees about x takes that to -y, down at
  // the floor, and +90 degrees takes it to +y.
  const auto [down, lit] = baked_light(-quarter);
  EXPECT_NEAR(down.y, -1.0f, 1e-5f);
  EXPECT_GT(lit, 0.0f);
  const auto [up, dark] = baked_light(quarter);
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  // Exactly 0 and not just small: no ray from the lamp reaches a surface, and the default lights
  // add nothing of their own.
  EXPECT_EQ(dark, 0.0f);
}

// A glow shown as is (weight 0) is as bright as light the default exposure scales down to it; a glow
// that follows the exposure (weight 1) is light already.
TEST(LightmapBake, EmittedLightIsInTheSceneUnits) {
  const float shown_as_is = 1.2f * std::exp2(render::Camera{}.exposure_ev100);
  // The tolerance is relative, because the scale grows as a power of two with the exposure.
  EXPECT_NEAR(bake::emitted_light_scale(0.0f), shown_as_is, 1e-3f * shown_as_is);
  EXPECT_NEAR(bake::emitted_light_scale(1.0f), 1.0f, 1e-5f);
  // The weight blends linearly between the two ends, so 0.5 gives their average.
  EXPECT_NEAR(bake::emitted_light_scale(0.5f), (shown_as_is + 1.0f) / 2.0f, 1e-3f * shown_as_is);
}

// A scene's unlit glow lights the bake without being charted; a blended glow and a dark unlit surface
// stay out, and a lit surface is charted with its colour.
TEST(LightmapBake, UnlitGlowsEmitWithoutBeingCharted) {
  ecs::World world;
  world.insert_resource(engine::Assets{});
  engine::Assets& a = world.resource_mut<engine::Assets>().bypass();
  const auto mesh = a.meshes.add(render::cuboid({1.0f, 1.0f, 1.0f}));
  render::StandardMaterial glow;
  glow.unlit = true;
  glow.emissive = render::linear(0.5f, 0.25f, 0.0f, 1.0f);
  // A copy of the glow with only the alpha mode changed, so blending alone is the reason it is
  // left out.
  render::StandardMaterial blended_glow = glow;
  blended_glow.alpha_mode = render::AlphaMode::Blend;
  render::StandardMaterial dark_unlit;
  dark_unlit.unlit = true;
  render::StandardMaterial lit;
  lit.base_color = render::linear(0.2f, 0.3f, 0.4f, 1.0f);
  for (const render::StandardMaterial& m : {glow, blended_glow, dark_unlit, lit}) {
    world.spawn(maps::MapScene{}, engine::mesh3d(mesh, a.materials.add(m)), math::Transform{});
  }
  const std::vector<bake::Surface> surfaces = bake::gather_surfaces(world);
  ASSERT_EQ(surfaces.size(), 2u);
  const float scale = bake::emitted_light_scale(0.0f);
  // The order of the gathered surfaces is not relied on; the charted flag tells which is which.
  const bake::Surface& emitter = surfaces[0].charted ? surfaces[1] : surfaces[0];
  const bake::Surface& charted = surfaces[0].charted ? surfaces[0] : surfaces[1];
  EXPECT_FALSE(emitter.charted);
  // The emitter has no colour of its own, so it gives light to the bake but reflects none.
  EXPECT_EQ(emitter.albedo, glm::vec3(0.0f));
  // The material leaves its exposure weight at the default, which scales like weight 0.
  EXPECT_NEAR(emitter.emissive.r, 0.5f * scale, 1e-3f * scale);
  EXPECT_NEAR(emitter.emissive.g, 0.25f * scale, 1e-3f * scale);
  EXPECT_TRUE(charted.charted);
  EXPECT_NEAR(charted.albedo.b, 0.4f, 1e-5f);
}

TEST(LightmapBake, TheSameBakeTwiceIsTheSameBytes) {
  // Equal bytes require the rays and the packing to be the same on each run, whichever thread does
  // the work.
  const Baked a = bake_corner(corner_scene()), b = bake_corner(corner_scene());
  EXPECT_EQ(a.ktx2, b.ktx2);
  EXPECT_EQ(a.uv, b.uv);
}

TEST(LightmapBake, AnEmptySceneBakesAnEmptyTableAndWarnsOfNothing) {
  const bake::Result r = bake::bake({}, bake::Lights{}, small());
  EXPECT_TRUE(r.entries.empty());
  const Baked baked{bake::write_ktx2(r.texels, r.size), lightmaps::write_side_file(r.entries)};
  Game game(baked);
  const ecs::Entity e = game.spawn(corner_scene()[0]);
  testing::internal::CaptureStderr();
  game.app.update();
  // With an empty table nothing could match, so the floor is left unlit without a warning, unlike
  // a missing surface in a table that has entries.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(game.drawn(e).item.lightmap);
}

TEST(LightmapApply, MissingSurfacesAreReportedOncePerCache) {
  const Baked baked = bake_corner(corner_scene());
  Game game(baked);
  bake::Surface stray = corner_scene()[0];
  // Moving the floor by 1 m changes its placement values, so no baked key fits it.
  stray.at.translation.x = 1.0f;
  game.spawn(corner_scene()[0]);
  const ecs::Entity missing = game.spawn(stray);
  testing::internal::CaptureStderr();
  game.app.update();
  // The floor at its own place claims one of the three entries and the two walls are never
  // spawned, hence 2 of 3 unclaimed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "1 lit Courtyard surfaces found no baked light (2 of 3 bake entries unclaimed) and draw without it; "
            "rebake with tools/bake-lightmaps.py\n");
  EXPECT_FALSE(game.drawn(missing).item.lightmap);
  // A second surface without light arrives later, but the report has been given and must not
  // repeat on further updates.
  stray.at.translation.x = 2.0f;
  game.spawn(stray);
  testing::internal::CaptureStderr();
  game.app.update();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LightmapApply, OffOtherMapsAndOtherSurfacesAreLeftAlone) {
  const Baked baked = bake_corner(corner_scene());
  const std::vector<bake::Surface> scene = corner_scene();
  {  // "off" in any case
    Game game(baked);
    ::setenv("VANTOR_LIGHTMAPS", "oFF", 1);
    const ecs::Entity e = game.spawn(scene[0]);
    game.app.update();
    EXPECT_FALSE(game.drawn(e).item.lightmap);
    ::unsetenv("VANTOR_LIGHTMAPS");
  }
  {  // another map: nothing changes
    Game game(baked);
    // The map is changed before the update, so `apply` never sees these entities under the
    // Courtyard.
    game.app.world().resource_mut<Settings>().bypass().map = MapId::Gallery;
    const ecs::Entity e = game.spawn(scene[0]);
    game.app.update();
    EXPECT_FALSE(game.drawn(e).item.lightmap);
  }
  {  // blended, unlit and child meshes are not considered; "off " with a blank keeps the light on
    Game game(baked);
    ::setenv("VANTOR_LIGHTMAPS", "off ", 1);
    engine::Assets& a = game.app.world().resource_mut<engine::Assets>().bypass();
    render::StandardMaterial blended;
    blended.alpha_mode = render::AlphaMode::Blend;
    render::StandardMaterial unlit;
    unlit.unlit = true;
    // Glass and sign use the meshes and places of baked surfaces, so entries for them exist and
    // only their materials keep the light away.
    const ecs::Entity glass = game.app.world().spawn(
        maps::MapScene{}, engine::mesh3d(a.meshes.add(scene[0].mesh), a.materials.add(blended)), scene[0].at);
    const ecs::Entity sign = game.app.world().spawn(
        maps::MapScene{}, engine::mesh3d(a.meshes.add(scene[1].mesh), a.materials.add(unlit)), scene[1].at);
    const ecs::Entity lit = game.spawn(scene[2]);
    game.app.update();
    EXPECT_FALSE(game.drawn(glass).item.lightmap);
    EXPECT_FALSE(game.drawn(sign).item.lightmap);
    // This surface also shows that the value with a trailing blank did not switch the light off;
    // otherwise the two checks above would prove nothing.
    EXPECT_TRUE(game.drawn(lit).item.lightmap);
    ::unsetenv("VANTOR_LIGHTMAPS");
  }
}

TEST(LightmapApply, TheVariableIsReadOnlyForTheCourtyard) {
  // The counter is static because the lambda then needs no capture and can be passed as a plain
  // function pointer.
  static int reads = 0;
  const auto counting = [](const char*) -> const char* {
    ++reads;
    return "OFF";
  };
  EXPECT_FALSE(lightmaps::enabled(MapId::Gallery, counting));
  // The map is tested before the variable, so on another map the environment is not read at all.
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(lightmaps::enabled(MapId::Courtyard, counting));
  EXPECT_EQ(reads, 1);
}

TEST(LightmapBake, SharedExponentPacking) {
  const glm::vec3 values[] = {{0, 0, 0}, {1, 0.5f, 0.25f}, {1000, 1, 0}, {0.001f, 0.002f, 0.003f}};
  for (const glm::vec3 v : values) {
    const glm::vec3 back = bake::unpack_rgb9e5(bake::pack_rgb9e5(v));
    const float top = std::max(v.r, std::max(v.g, v.b));
    // The three channels share one exponent, so the error depends on the largest. For (1000, 1, 0)
    // the allowance is about 3.9, more than the whole green value.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], v[c], top / 256.0f + 1e-9f) << c;
  }
}

// The bake lights a textured surface by its texture's mean: the last level of a whole chain (here a
// chain whose levels disagree, to tell which one is read), else every texel, sRGB decoded; a picture
// it cannot read counts as white.
TEST(LightmapBake, TexturesScaleColourAndEmissionByTheirMean) {
  const auto image = [](glm::uvec2 size, std::uint32_t levels, render::TextureFormat format, std::vector<std::uint8_t> data) {
    render::Image i;
    i.size = size;
    i.mip_levels = levels;
    i.format = format;
    i.data = std::move(data);
    return i;
  };
  // The chain case has a white first level and a last level of 128. Getting this grey and not
  // white shows that the last level is read and decoded from sRGB.
  const float grey = render::srgb_to_linear(128.0f / 255.0f);
  // In the one-level case red averages 0 and 255 to 0.5, and green 0 and 51 to 0.1. The two
  // unreadable pictures hold only zeros, so an answer of white cannot come from their data.
  const struct {
    const char* name;
    render::Image image;
    glm::vec3 mean;
  } cases[] = {
      {"chain", image({2, 2}, 2, render::TextureFormat::Rgba8Srgb,
                      {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 128, 128, 128, 255}),
       glm::vec3(grey)},
      {"one level", image({2, 1}, 1, render::TextureFormat::Rgba8Unorm, {0, 0, 0, 255, 255, 51, 0, 255}), {0.5f, 0.1f, 0.0f}},
      {"grey", image({1, 1}, 1, render::TextureFormat::R8Unorm, {102}), glm::vec3(0.4f)},
      {"half floats", image({1, 1}, 1, render::TextureFormat::Rgba16Float, std::vector<std::uint8_t>(8, 0)), glm::vec3(1.0f)},
      {"short data", image({2, 2}, 1, render::TextureFormat::Rgba8Unorm, {0, 0, 0, 0}), glm::vec3(1.0f)},
  };
  for (const auto& c : cases) {
    const glm::vec3 got = bake::mean_colour(c.image);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.mean[k], 1e-4f) << c.name << " [" << k << "]";
  }
}

}  // namespace
