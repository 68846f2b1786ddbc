// The sprite shader drawn by the renderer: one sprite of each kind over a grey wall.
#include <gtest/gtest.h>

#include <cmath>

#include "client/pyro/pyro.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/scene.h"

namespace pyro {
namespace {

constexpr glm::uvec2 SIZE{96, 96};
constexpr float WALL_GREY = 0.25f;

class PyroShaderTest : public render::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (!shader_.value) shader_ = render::register_material_extension(*renderer_, shader_desc());
  }

  // The wall at depth `wall_z` and, when given, one sprite of the block at (0, 0, -4), 0.6 m across.
  render::Pixels draw(std::optional<PyroMaterial> sprite, float wall_z = -5.0f, float age = 0.3f) {
    render::test::Stores stores;
    render::Frame frame;
    frame.ambient.brightness = 0.0f;
    render::StandardMaterial grey;
    grey.unlit = true;
    grey.base_color = render::linear(WALL_GREY, WALL_GREY, WALL_GREY);
    render::DrawItem wall;
    wall.mesh = stores.meshes.add(render::rectangle(glm::vec2(10.0f)));
    wall.material = stores.materials.add(grey);
    wall.world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, wall_z));
    frame.items.push_back(wall);
    if (sprite) {
      Particle p;
      p.kind = static_cast<std::uint8_t>(sprite->kind);
      p.size_start = p.size_end = 0.6f;
      p.life = 1.0f;
      p.age = age;
      p.seed = 9;
      p.velocity = {0.0f, 8.0f, 0.0f};
      p.streak = 0.06f;
      render::DrawItem item;
      item.mesh = stores.meshes.add(render::rectangle(glm::vec2(1.0f)));
      item.material = stores.materials.add(sprite_material(shader_, *sprite));
      item.world = math::to_matrix(pack(p, glm::vec3(0.0f, 0.0f, -4.0f)));
      item.casts_shadows = false;
      item.frustum_culled = false;
      frame.items.push_back(item);
    }
    render::Camera camera = look_;
    camera.projection = render::Perspective{0.5f, 0.1f, 100.0f};
    camera.tonemapping = render::Tonemapping::None;
    frame.cameras.push_back(camera);
    render::render_frame(*renderer_, stores.refs(), frame, SIZE);
    const auto errors = new_errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
    return render::read_pixels(*renderer_);
  }

  render::Camera look_;  // what the look puts on the camera: picture kind, samples, prepasses
  static inline render::ExtensionId shader_{};
};

// Over the picture: the most a channel fell, and the sum of what the channels rose, in bytes.
struct Change {
  int darkest = 0;
  long brighter = 0;
};
Change compare(const render::Pixels& base, const render::Pixels& with) {
  Change c;
  for (std::size_t i = 0; i < base.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const int d = static_cast<int>(with.rgba[i]) - static_cast<int>(base.rgba[i]);
    c.darkest = std::max(c.darkest, -d);
    c.brighter += std::max(d, 0);
  }
  return c;
}

TEST_F(PyroShaderTest, LightKindsNeverDarkenSmokeAndFireCoverAndKindFiveDrawsNothing) {
  const render::Pixels base = draw(std::nullopt);
  for (std::size_t variant = 0; variant < SPRITE_VARIANTS.size(); ++variant) {
    PyroMaterial block = SPRITE_VARIANTS[variant];
    block.softness = 0.0f;
    const Change c = compare(base, draw(block));
    SCOPED_TRACE(variant);
    if (block.kind == SPARK || block.kind == EMBER || block.kind == FLASH) {
      EXPECT_LE(c.darkest, 1);
      EXPECT_GT(c.brighter, 200);
    } else {
      EXPECT_GT(c.darkest, 20);  // soot and smoke cover the wall
    }
  }
  PyroMaterial none = SPRITE_VARIANTS[7];
  none.kind = 5;
  const Change c = compare(base, draw(none));
  EXPECT_EQ(c.darkest, 0);
  EXPECT_EQ(c.brighter, 0);
}

TEST_F(PyroShaderTest, ASoftSpriteFadesWhereTheWallIsJustBehindIt) {
  PyroMaterial dim = SPRITE_VARIANTS[7];  // a flash, dimmed so nothing saturates
  dim.intensity = 0.02f;
  const auto added = [&](float softness, float wall_z) {
    PyroMaterial block = dim;
    block.softness = softness;
    return compare(draw(std::nullopt, wall_z), draw(block, wall_z)).brighter;
  };
  const long far = added(0.5f, -5.0f), near = added(0.5f, -4.05f);
  EXPECT_GT(far, 200);
  EXPECT_LT(near, far / 4);  // 0.05 m of 0.5 m: a tenth
  EXPECT_GT(added(0.0f, -4.05f), far * 3 / 4);  // hard: no fade
}

// The classic look draws without the HDR flag, without the depth and deferred prepasses and, at high
// anti-aliasing, with four samples; the night look with both prepasses. The sprites draw the same way
// under each: the flash only adds light, smoke covers the wall, and a soft flash fades by the wall.
TEST_F(PyroShaderTest, EveryLooksCameraDrawsTheSpritesAndTheirSoftEdges) {
  struct Look {
    const char* name;
    bool hdr;
    std::uint32_t samples;
    bool prepasses;
  };
  const Look looks[] = {{"night", true, 1, true}, {"classic", false, 1, false}, {"classic, four samples", false, 4, false}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    look_ = render::Camera{};
    look_.hdr = look.hdr;
    look_.msaa_samples = look.samples;
    look_.prepasses.depth = look_.prepasses.deferred = look.prepasses;
    PyroMaterial flash = SPRITE_VARIANTS[7], smoke = SPRITE_VARIANTS[2];
    ASSERT_EQ(flash.kind, FLASH);
    ASSERT_EQ(smoke.kind, SMOKE);
    flash.softness = smoke.softness = 0.0f;
    const render::Pixels base = draw(std::nullopt);
    const Change lit = compare(base, draw(flash));
    EXPECT_LE(lit.darkest, 1);
    EXPECT_GT(lit.brighter, 200);
    EXPECT_GT(compare(base, draw(smoke)).darkest, 20);
    flash.intensity = 0.02f;
    flash.softness = 0.5f;
    const long far = compare(draw(std::nullopt, -5.0f), draw(flash, -5.0f)).brighter;
    const long near = compare(draw(std::nullopt, -4.05f), draw(flash, -4.05f)).brighter;
    EXPECT_GT(far, 200);
    EXPECT_LT(near, far / 4);
  }
}

// A drone-down burst's 180 sprites, seen from 12 m as they stand after `seconds`.
TEST_F(PyroShaderTest, ADroneDownsSpritesAddFewDraws) {
  ecs::App app;
  app.insert_resource(view::ViewState{});
  app.insert_resource(engine::Assets{});
  app.insert_resource(PyroShader{shader_});
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.add_plugins(PyroPlugin{});
  app.update();
  app.world().resource_mut<ecs::Events<Burst>>().bypass().send(Burst{Burst::DroneDown{0, {0.0f, 0.0f, -12.0f}}});
  for (int i = 0; i < 20; ++i) app.update();  // a third of a second: every sprite has started
  const engine::Assets& store = app.world().resource<engine::Assets>();
  render::Frame frame;
  frame.ambient.brightness = 0.0f;
  std::size_t sprites = 0;
  app.world().query<const engine::Mesh3d, const math::Transform, const Particle>().each(
      [&](const engine::Mesh3d& m, const math::Transform& t, const Particle&) {
        render::DrawItem item = m.item;
        item.world = math::to_matrix(t);
        frame.items.push_back(item);
        ++sprites;
      });
  ASSERT_GT(sprites, 150u);
  render::Camera camera;
  camera.projection = render::Perspective{0.8f, 0.1f, 100.0f};
  frame.cameras.push_back(camera);
  const render::AssetRefs refs{store.meshes, store.images, store.materials};
  render::render_frame(*renderer_, refs, frame, SIZE);
  const std::uint32_t with = render::last_draw_calls(*renderer_);
  frame.items.clear();
  render::render_frame(*renderer_, refs, frame, SIZE);
  const std::uint32_t without = render::last_draw_calls(*renderer_);
  EXPECT_LE(with - without, 30u) << sprites << " sprites";
  EXPECT_TRUE(new_errors().empty());
}

}  // namespace
}  // namespace pyro
