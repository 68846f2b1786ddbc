#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/window.h"
#include "render/renderer.h"

namespace render::test {

// One hidden window and renderer for the whole suite: a context and the built-in programs cost more
// than the checks themselves.
class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (window_) return;
    platform::WindowDesc desc;
    desc.size = {320, 200};
    desc.visible = false;
    auto opened = platform::open_window(desc);
    ASSERT_TRUE(opened.window) << opened.error;
    window_ = new platform::Window(std::move(*opened.window));
    auto created = create_renderer({});
    ASSERT_TRUE(created.renderer) << created.error;
    renderer_ = new Renderer(std::move(*created.renderer));
  }
  // Whatever a test drew, the renderer must not have left a GL error behind.
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  static inline platform::Window* window_ = nullptr;
  static inline Renderer* renderer_ = nullptr;
};

}  // namespace render::test
