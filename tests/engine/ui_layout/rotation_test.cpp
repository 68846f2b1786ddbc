/*
 * Lays out and draws one bar in a world of its own, then checks its rotation twice: as the value
 * in the sprite list and as pixels rendered off screen. Bar does the whole UI pass in its
 * constructor, so its sprites are ready at once. The pixel half needs a StillRig and stops if none
 * can be opened.
 */
#include <gtest/gtest.h>

#include "engine/engine/engine.h"
#include "engine/render/renderer.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/still.h"
#include "engine/ui_layout/systems.h"

namespace ui_layout {
namespace {

// A thin bar across the middle of a 200 x 200 surface, turned or not.
struct Bar {
  ecs::World world;
  explicit Bar(std::optional<float> radians) {
    insert_ui_resources(world);
    world.insert_resource(UiSurface{glm::vec2(200.0f), 1.0f});
    Style s;
    s.position = Position::Absolute;
    s.left = px(50);
    s.top = px(96);
    s.width = px(100);
    s.height = px(8);
    const ecs::Entity bar = world.spawn(Node{s}, Background{render::kWhite});
    if (radians) world.insert(bar, Rotation{*radians});
    // layout has to come first, since draw makes its sprites from the boxes it computes.
    layout(world);
    draw(world);
  }
  const std::vector<render::Sprite>& sprites() const { return world.resource<engine::SpriteList>().sprites; }
};

TEST(UiRotation, ATurnedNodeTurnsItsBackgroundQuadAboutItsCentre) {
  EXPECT_EQ(Bar(std::nullopt).sprites().at(0).rotation, 0.0f);
  Bar turned(1.5707964f);
  ASSERT_EQ(turned.sprites().size(), 1u);
  EXPECT_FLOAT_EQ(turned.sprites()[0].rotation, 1.5707964f);

  std::string error;
  std::optional<StillRig> rig = open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const auto lit = [&](const Bar& bar, glm::uvec2 p) {
    render::Frame frame;
    frame.clear_color = render::kBlack;
    frame.sprites = bar.sprites();
    const engine::Assets& assets = bar.world.resource<engine::Assets>();
    // The target has the size of the UiSurface at scale 1, so a pixel of the picture is a UI
    // coordinate.
    render::render_frame(rig->renderer, {assets.meshes, assets.images, assets.materials}, frame, glm::uvec2(200));
    const render::Pixels pixels = render::read_pixels(rig->renderer);
    // The red channel is enough to tell the white bar from the black clear colour.
    return pixels.rgba[(static_cast<std::size_t>(p.y) * pixels.size.x + p.x) * 4] > 128;
  };
  // Unturned the bar lies across; a quarter turn stands it up through the same centre.
  EXPECT_TRUE(lit(Bar(std::nullopt), {60, 100}));
  // Unturned the bar covers x 50 to 150 and y 96 to 104. Turned about (100, 100) it covers x 96 to
  // 104 and y 50 to 150, so the two probes swap their results.
  EXPECT_FALSE(lit(Bar(std::nullopt), {100, 60}));
  EXPECT_TRUE(lit(turned, {100, 60}));
  EXPECT_FALSE(lit(turned, {60, 100}));
  // The centre stays lit, which a turn about a corner of the bar would not give.
  EXPECT_TRUE(lit(turned, {100, 100}));
}

}  // namespace
}  // namespace ui_layout
