// The look pass drawn by the renderer over a known picture: each mode changes it, the clean circle
// keeps it, and nothing comes out as NaN or leaves a GL error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/math/transform.h"
#include "client/post_style/shader.h"
#include "client/post_style/uniform.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/scene.h"

namespace post_style {
namespace {

constexpr glm::uvec2 kSize{160, 96};

class LookPass : public render::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (!pass_.value) {
      pass_ = render::register_fullscreen_pass(*renderer_, {"post_style", std::string(shader_source()), render::PassStage::Ldr});
    }
  }

  // A left-to-right grey ramp with a red bar, drawn unlit and untonemapped, with the look on top.
  render::Pixels draw(const std::optional<PostStyleView>& view) {
    render::test::Stores stores;
    render::Frame frame;
    for (int i = 0; i < 8; ++i) {
      render::StandardMaterial m;
      const float v = static_cast<float>(i) / 7.0f;
      m.base_color = i == 3 ? render::linear(0.8f, 0.1f, 0.05f) : render::linear(v, v, v);
      m.unlit = true;
      render::DrawItem item;
      item.mesh = stores.meshes.add(render::cuboid({0.25f, 2.0f, 0.1f}));
      item.material = stores.materials.add(m);
      item.world = math::to_matrix({{-0.875f + 0.25f * i, 0.0f, -5.0f}, glm::quat(1, 0, 0, 0), glm::vec3(1.0f)});
      frame.items.push_back(item);
    }
    render::Camera camera;
    camera.projection = render::Orthographic{0.0f, 100.0f, 2.0f};
    camera.tonemapping = render::Tonemapping::None;
    frame.cameras.push_back(camera);
    if (view) {
      render::PassRun run;
      run.shader = pass_;
      run.uniforms.resize(sizeof(PostStyleView));
      std::memcpy(run.uniforms.data(), &*view, sizeof(PostStyleView));
      frame.passes.push_back(run);
    }
    render::render_frame(*renderer_, stores.refs(), frame, kSize);
    return render::read_pixels(*renderer_);
  }

  static inline render::ExtensionId pass_{};
};

std::size_t differing(const render::Pixels& a, const render::Pixels& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0;
  return n;
}

glm::u8vec4 at(const render::Pixels& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.size.x + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

TEST_F(LookPass, EveryModeRestylesThePicture) {
  const render::Pixels plain = draw(std::nullopt);
  const HeroLook hero = embedded_hero_look();
  for (const std::uint32_t mode : {DITHER, TERMINAL, UNSCOPED}) {
    PostStyleView view;
    view.mode = mode;
    view.scale = 0.25f;
    if (mode == UNSCOPED) copy_groups(hero, view);
    const render::Pixels styled = draw(view);
    ASSERT_TRUE(new_errors().empty()) << new_errors().front();
    EXPECT_GT(differing(plain, styled), plain.rgba.size() / 4 / 2) << "mode " << mode;
  }
}

TEST_F(LookPass, CleanCircleKeepsTheFrameAndTheLensFringes) {
  const render::Pixels plain = draw(std::nullopt);
  PostStyleView view;
  view.mode = DITHER;
  view.scale = 0.25f;
  view.clean = glm::vec4(80.0f, 48.0f, 30.0f, 2.0f);
  const render::Pixels circled = draw(view);
  for (const glm::ivec2 p : {glm::ivec2(80, 48), glm::ivec2(65, 40), glm::ivec2(95, 55)}) {
    EXPECT_EQ(at(circled, p.x, p.y), at(plain, p.x, p.y)) << p.x << "," << p.y;  // bit-identical inside
  }
  EXPECT_NE(at(circled, 5, 5), at(plain, 5, 5));
  // A radius of 0 leaves the whole frame styled.
  view.clean.z = 0.0f;
  EXPECT_NE(at(draw(view), 80, 48), at(plain, 80, 48));
  // The lens keeps its inside close to the frame but not untouched: the axes glow faintly.
  view.clean = glm::vec4(80.0f, 48.0f, 40.0f, 2.0f);
  view.flags = LENS;
  const render::Pixels lens = draw(view);
  const glm::u8vec4 centre = at(lens, 80, 48), frame = at(plain, 80, 48);
  EXPECT_NE(centre, frame);
  EXPECT_NEAR(centre.r, frame.r, 24);
}

TEST_F(LookPass, IntroFadeMixesOverTheCleanFrameOrDither) {
  const render::Pixels plain = draw(std::nullopt);
  PostStyleView view;
  view.mode = TERMINAL;
  view.scale = 0.25f;
  const render::Pixels terminal = draw(view);
  view.amount = 0.0f;
  EXPECT_EQ(differing(draw(view), plain), 0u);  // nothing of the look at amount 0 over the clean frame
  view.mode = DITHER;
  view.amount = 1.0f;
  const render::Pixels dither = draw(view);
  view.mode = TERMINAL;
  view.amount = 0.0f;
  view.under = 1;
  EXPECT_LE(differing(draw(view), dither), dither.rgba.size() / 4 / 100);
  view.amount = 0.5f;
  view.under = 0;
  const render::Pixels half = draw(view);
  EXPECT_GT(differing(half, plain), 0u);
  EXPECT_GT(differing(half, terminal), 0u);
}

}  // namespace
}  // namespace post_style
