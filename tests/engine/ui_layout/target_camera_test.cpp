/*
 * Checks that a UI root bound to a camera is laid out in that camera's viewport and drawn there.
 * Overlay spawns a camera, a root and two marker nodes, then runs a first frame; tests change the
 * camera in the world and call frame again. Results are read from the sprite list, and once from
 * rendered pixels.
 */
#include <gtest/gtest.h>

#include "engine/engine/engine.h"
#include "engine/render/renderer.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/still.h"
#include "engine/ui_layout/systems.h"

namespace ui_layout {
namespace {

constexpr glm::vec2 SURFACE{400.0f, 200.0f};

// A full-size root with a 20 px square in its lower right corner and a bar half its width along its top,
// drawn over `camera` (no TargetCamera when unset).
struct Overlay {
  ecs::World world;
  ecs::Entity camera;
  explicit Overlay(std::optional<render::Viewport> viewport, bool with_target = true) {
    insert_ui_resources(world);
    world.insert_resource(UiSurface{SURFACE, 1.0f});
    render::Camera c;
    c.viewport = viewport;
    camera = world.spawn(engine::Camera{c});
    Style full;
    full.width = full.height = pct(100);
    const ecs::Entity root = world.spawn(Node{full});
    if (with_target) world.insert(root, TargetCamera{camera});
    Style corner;
    corner.position = Position::Absolute;
    corner.right = corner.bottom = px(10);
    corner.width = corner.height = px(20);
    Style bar;
    bar.position = Position::Absolute;
    bar.left = bar.top = px(0);
    bar.width = pct(50);
    bar.height = px(4);
    // The corner is spawned before the bar, and the tests rely on this order: sprite 0 is the
    // corner and sprite 1 the bar. The root has no background and so adds no sprite.
    ecs::run_once(world, [&](ecs::Commands commands) {
      commands.entity(root).with_children([&](ecs::ChildBuilder& b) {
        b.spawn(Node{corner}, Background{render::kWhite});
        b.spawn(Node{bar}, Background{render::kWhite});
      });
    });
    frame();
  }
  void frame() {
    layout(world);
    draw(world);
  }
  const std::vector<render::Sprite>& sprites() const { return world.resource<engine::SpriteList>().sprites; }
};

TEST(UiTargetCamera, ARootIsLaidOutAndDrawnInItsCamerasViewport) {
  struct Case {
    const char* name;
    std::optional<render::Viewport> viewport;
    bool with_target;
    glm::vec2 corner, bar_at, bar_size;
  };
  // Expected positions are top left corners on the surface: the viewport's origin plus the place
  // inside it. For the inset, the corner is at 40 + 160 - 10 - 20 = 170 and 20 + 100 - 30 = 90,
  // and the bar is half of 160. The oversized viewport is cut to the 100 x 100 px left on the
  // surface, so its bar is 50 px wide. Without a target the camera's viewport has no effect.
  const Case cases[] = {
      {"whole target", std::nullopt, true, {370, 170}, {0, 0}, {200, 4}},
      {"right half", render::Viewport{{200, 0}, {200, 200}}, true, {370, 170}, {200, 0}, {100, 4}},
      {"inset", render::Viewport{{40, 20}, {160, 100}}, true, {170, 90}, {40, 20}, {80, 4}},
      {"past the surface, clamped", render::Viewport{{300, 100}, {500, 500}}, true, {370, 170}, {300, 100}, {50, 4}},
      {"no target camera", render::Viewport{{200, 0}, {200, 200}}, false, {370, 170}, {0, 0}, {200, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Overlay o(c.viewport, c.with_target);
    ASSERT_EQ(o.sprites().size(), 2u);
    EXPECT_EQ(o.sprites()[0].position, c.corner);
    EXPECT_EQ(o.sprites()[0].size, glm::vec2(20.0f));
    EXPECT_EQ(o.sprites()[1].position, c.bar_at);
    EXPECT_EQ(o.sprites()[1].size, c.bar_size);
  }
}

// The camera entity must still exist, as the lookup is dereferenced unchecked; the reference is
// not to be kept past a despawn.
render::Camera& world_camera(Overlay& o) { return o.world.get_mut<engine::Camera>(o.camera)->camera; }

TEST(UiTargetCamera, AnInactiveOrMissingCameraDrawsNothingAndAMovedViewportLaysOutAgain) {
  Overlay o(render::Viewport{{200, 0}, {200, 200}});
  ASSERT_EQ(o.sprites().size(), 2u);
  world_camera(o).active = false;
  o.frame();
  EXPECT_TRUE(o.sprites().empty());
  world_camera(o).active = true;
  // Position and size both change, so moving the old sprites would not do: the corner goes to 100
  // - 10 - 20 = 70 and the bar narrows to 50 px.
  world_camera(o).viewport = render::Viewport{{0, 0}, {100, 100}};
  o.frame();
  ASSERT_EQ(o.sprites().size(), 2u);
  EXPECT_EQ(o.sprites()[0].position, glm::vec2(70.0f, 70.0f));
  EXPECT_EQ(o.sprites()[1].size, glm::vec2(50.0f, 4.0f));
  // The root keeps its TargetCamera, which now names an entity that is gone; it must draw nothing
  // rather than fall back to the whole surface.
  o.world.despawn(o.camera);
  o.frame();
  EXPECT_TRUE(o.sprites().empty());
}

TEST(UiTargetCamera, TheDrawnQuadsLightOnlyTheViewport) {
  Overlay o(render::Viewport{{200, 0}, {200, 200}});
  std::string error;
  std::optional<StillRig> rig = open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  render::Frame frame;
  frame.clear_color = render::kBlack;
  frame.sprites = o.sprites();
  const engine::Assets& assets = o.world.resource<engine::Assets>();
  // Rendered at the surface's size, so the probes below are in the sprites' coordinates.
  render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, frame, glm::uvec2(SURFACE));
  const render::Pixels pixels = render::read_pixels(rig->renderer);
  const auto lit = [&](int x, int y) { return pixels.rgba[(static_cast<std::size_t>(y) * pixels.size.x + x) * 4] > 128; };
  EXPECT_TRUE(lit(380, 180));   // the corner square, inside the right half
  EXPECT_TRUE(lit(250, 2));     // the bar along the viewport's top
  // The bar ends at 200 + 100 = 300; one sized by the surface would reach 400 and light this
  // pixel.
  EXPECT_FALSE(lit(310, 2));    // half the viewport's width, not the surface's
  EXPECT_FALSE(lit(100, 2));    // nothing over the left half
  // The corner square would cover this point if it were laid out in the viewport but drawn without
  // its origin.
  EXPECT_FALSE(lit(180, 180));
}

}  // namespace
}  // namespace ui_layout
