#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace render::test {

// One hidden window and renderer for the whole suite: a context and the built-in programs cost more
// than the checks themselves.
class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (window_) return;
    platform::WindowDesc desc;
    desc.size = kWindow;
    desc.visible = false;
    auto opened = platform::open_window(desc);
    ASSERT_TRUE(opened.window) << opened.error;
    window_ = new platform::Window(std::move(*opened.window));
    auto created = create_renderer({});
    ASSERT_TRUE(created.renderer) << created.error;
    renderer_ = new Renderer(std::move(*created.renderer));
    set_window_size(*renderer_, kWindow);  // as the game does: pictures that fit go straight into it
  }
  void SetUp() override { errors_at_start_ = renderer_errors(*renderer_).size(); }
  // Whatever a test drew, the renderer must not have left a GL error behind.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // The renderer's failures since this test began (the suite shares one renderer).
  std::vector<std::string> new_errors() const {
    const std::vector<std::string> all = renderer_errors(*renderer_);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(errors_at_start_, all.size())), all.end()};
  }

  std::size_t errors_at_start_ = 0;

  static constexpr glm::uvec2 kWindow{320, 200};

  static inline platform::Window* window_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
};

}  // namespace render::test
