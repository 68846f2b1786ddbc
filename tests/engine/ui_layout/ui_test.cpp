/*
 * Runs the UI inside an ECS world and checks clicks, drawn texts, reuse of the layout, and a
 * picture written to disk. Ui wraps the world and steps it one frame at a time; press_at and
 * move_to prepare the mouse for the next frame, and state and computed read back what it left on
 * an entity. Input is tested against boxes of an earlier frame, so a test runs one frame before
 * its first click.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/still.h"
#include "engine/ui_layout/systems.h"

namespace ui_layout {
namespace {

struct Ui {
  ecs::World world;
  Ui() {
    insert_ui_resources(world);
    world.insert_resource(engine::Input{});
  }
  // interact comes first and so works on the boxes of the frame before; layout then feeds draw.
  // Raising the change tick at the end makes a write between two frames count as newer than the
  // frame just done.
  void frame() {
    interact(world);
    layout(world);
    draw(world);
    world.increment_change_tick();
  }
  void press_at(glm::vec2 p) {
    engine::Input& in = world.resource_mut<engine::Input>().bypass();
    // The release comes first because the button may still be down from an earlier press_at, which
    // move_to does not undo; the press must come after the new input frame begins to belong to it.
    platform::release_mouse(in.frame, platform::MouseButton{});
    platform::begin_input_frame(in.frame);
    in.frame.mouse.position = p;
    platform::press_mouse(in.frame, platform::MouseButton{});
  }
  // Starts an input frame without a press and leaves the button as it was, so a held button can be
  // told from a fresh click.
  void move_to(glm::vec2 p) {
    engine::Input& in = world.resource_mut<engine::Input>().bypass();
    platform::begin_input_frame(in.frame);
    in.frame.mouse.position = p;
  }
  Interaction state(ecs::Entity e) { return world.get<Interact>(e)->state; }
  const ComputedNode& computed(ecs::Entity e) { return *world.get<ComputedNode>(e); }
};

// Returns the button, not its label: the text is a child node, which the button's style places.
// Interact is part of the spawn because Ui::state reads it without a check.
ecs::Entity spawn_button(ecs::World& w, ecs::Entity parent, Style s, const char* label, render::Color fill) {
  const ecs::Entity b = w.spawn(Node{s}, Background{fill}, BorderColor{render::srgb(0.24f, 0.82f, 0.78f)},
                                CornerRadius{5}, Button{}, Interact{});
  w.set_parent(b, parent);
  Style ts;
  const ecs::Entity t = w.spawn(Node{ts}, Text{label, 17, render::srgb(0.91f, 0.89f, 0.80f)});
  w.set_parent(t, b);
  return b;
}

// The width follows the parent's content box and the label is centred both ways; callers change
// the copy they get.
Style button_style() {
  Style s;
  s.width = pct(100);
  s.height = px(42);
  s.border = all(px(1));
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  return s;
}

TEST(UiEngine, AClickPressesTheTopmostButtonForOneFrame) {
  Ui ui;
  Style root;
  root.width = pct(100);
  root.height = pct(100);
  root.direction = Direction::Column;
  root.align_items = Align::Center;
  root.justify = Justify::Center;
  // A bright backdrop, where a banded shadow or a doubled border corner would show.
  const ecs::Entity r = ui.world.spawn(Node{root}, Background{render::srgb(0.80f, 0.78f, 0.72f)});
  Style panel;
  panel.width = px(420);
  panel.padding = all(px(28));
  panel.row_gap = px(12);
  panel.direction = Direction::Column;
  const ecs::Entity p = ui.world.spawn(Node{panel}, Background{render::srgb(0.012f, 0.031f, 0.043f, 0.92f)},
                                       GlobalZ{10});
  ui.world.set_parent(p, r);
  const ecs::Entity play = spawn_button(ui.world, p, button_style(), "PLAY", render::srgb(0.10f, 0.35f, 0.35f, 0.92f));
  const ecs::Entity quit = spawn_button(ui.world, p, button_style(), "QUIT", render::srgb(0.075f, 0.12f, 0.13f, 0.92f));
  // A lower-level button under the panel: never reached through it.
  Style under = button_style();
  under.position = Position::Absolute;
  under.width = px(1600);
  under.height = px(900);
  // This button is added after the panel and covers the whole surface, so the panel's GlobalZ has
  // to outweigh the order of the children.
  const ecs::Entity behind = spawn_button(ui.world, r, under, "", render::kTransparent);
  // Gives the nodes their boxes; without it there would be nothing for the click to hit.
  ui.frame();
  ASSERT_EQ(ui.computed(p).size.x, 420);
  // An offset runs from the parent's centre to the node's own, so a point on the surface is the
  // sum down the tree. The panel's content is 42 + 12 + 42 = 96 px tall, which puts PLAY's centre
  // 27 px above the panel's, at (800, 423).
  const glm::vec2 centre = glm::vec2(800, 450) + ui.computed(p).offset;
  const glm::vec2 on_play = centre + glm::vec2(0, ui.computed(play).offset.y);

  ui.press_at(on_play);
  ui.frame();
  EXPECT_EQ(ui.state(play), Interaction::Pressed);
  EXPECT_EQ(ui.state(quit), Interaction::None);
  EXPECT_EQ(ui.state(behind), Interaction::None);
  ui.move_to(on_play);
  ui.frame();
  // The mouse button was not released, yet the press is over: Pressed lasts for the frame of the
  // click.
  EXPECT_EQ(ui.state(play), Interaction::Hovered);
  ui.world.insert(p, Visible{Visibility::Hidden});
  // This frame lets the hidden state take effect before the click, as interact is the first step
  // of a frame.
  ui.frame();
  ui.press_at(on_play);
  ui.frame();
  EXPECT_EQ(ui.state(play), Interaction::None);  // hidden buttons take no clicks
  // With the panel hidden, the same point reaches the button beneath it.
  EXPECT_EQ(ui.state(behind), Interaction::Pressed);
}

// The drawn texts of a frame: only those that put glyphs on the surface, with their glyphs' box.
TEST(UiEngine, TheDrawnTextsAreTheShownOnesWithTheirGlyphBox) {
  Ui ui;
  Style s;
  s.width = px(200);
  s.height = px(40);
  const ecs::Entity shown = ui.world.spawn(Node{s}, Text{"shown", 14});
  const ecs::Entity hidden = ui.world.spawn(Node{s}, Text{"hidden", 14}, Visible{Visibility::Hidden});
  Style off = s;
  off.display = Display::None;
  ui.world.spawn(Node{off}, Text{"not laid out", 14});
  ui.frame();
  // Returns a copy of the list, so a call after a later frame shows that frame's texts.
  const auto drawn = [&] { return ui.world.resource<UiContext>().drawn_texts; };
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].entity, shown);
  const glm::vec4 box = drawn()[0].rect;
  const glm::vec2 centre = glm::vec2(800, 450) + ui.computed(shown).offset;
  // The rectangle holds left, top, right and bottom in that order. The glyphs must lie within 100
  // px of the node's centre, half its 200 px width.
  EXPECT_LT(box.x, box.z);
  EXPECT_LT(box.y, box.w);
  EXPECT_GE(box.x, centre.x - 100.0f);
  EXPECT_LE(box.z, centre.x + 100.0f);
  // Swapping the two shows that the list is made anew and follows visibility, not the order of
  // spawning.
  ui.world.insert(shown, Visible{Visibility::Hidden});
  ui.world.insert(hidden, Visible{Visibility::Visible});
  ui.frame();
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0].entity, hidden);
}

TEST(UiEngine, StableFramesReuseTheLayoutAndANaNScaleKeepsTheLast) {
  Ui ui;
  Style s;
  s.width = px(200);
  s.height = px(40);
  const ecs::Entity n = ui.world.spawn(Node{s}, Text{"steady", 14});
  ui.frame();
  const std::uint64_t passes = ui.world.resource<UiContext>().layouts;
  const std::size_t sprites = ui.world.resource<engine::SpriteList>().sprites.size();
  // One sprite for each of the six letters of "steady"; the node has no background to add another.
  EXPECT_EQ(sprites, 6u);
  ui.frame();
  EXPECT_EQ(ui.world.resource<UiContext>().layouts, passes);
  ui.world.resource_mut<UiSurface>()->scale = 1.5f;
  ui.frame();
  EXPECT_EQ(ui.computed(n).size, glm::vec2(300, 60));
  // NaN is unequal to itself, so a plain comparison with the last scale would see a change in each
  // frame. The size must stay at 1.5 times 200 x 40.
  ui.world.resource_mut<UiSurface>()->scale = NAN;
  ui.frame();
  EXPECT_EQ(ui.computed(n).size, glm::vec2(300, 60));
  ui.world.get<Text>(n)->text = "changed words";
  ui.frame();
  // Two more passes: one for the scale of 1.5 and one for the new text, which is laid out while
  // the scale is still NaN. The NaN alone adds none.
  EXPECT_EQ(ui.world.resource<UiContext>().layouts, passes + 2);
}

TEST(UiEngine, AStillOfAPanelWithButtons) {
  Ui ui;
  Style root;
  root.width = pct(100);
  root.height = pct(100);
  root.align_items = Align::Center;
  root.justify = Justify::Center;
  // A bright backdrop, where a banded shadow or a doubled border corner would show.
  const ecs::Entity r = ui.world.spawn(Node{root}, Background{render::srgb(0.80f, 0.78f, 0.72f)});
  Style panel;
  panel.width = px(420);
  panel.padding = all(px(28));
  panel.border = all(px(1));
  panel.row_gap = px(12);
  panel.direction = Direction::Column;
  const ecs::Entity p = ui.world.spawn(Node{panel}, Background{render::srgb(0.012f, 0.031f, 0.043f, 0.92f)},
                                       BorderColor{render::srgb(0.24f, 0.82f, 0.78f, 0.72f)}, CornerRadius{3},
                                       BoxShadow{render::srgb(0.01f, 0.02f, 0.03f, 0.70f), {0, 0}, 10, 32});
  ui.world.set_parent(p, r);
  const ecs::Entity title = ui.world.spawn(Node{}, Text{"Vantor", 72, render::srgb(0.91f, 0.89f, 0.80f)});
  ui.world.set_parent(title, p);
  // The cursor has no Node of its own: it is a span under the title's text, with its own colour.
  const ecs::Entity cursor = ui.world.spawn(TextSpan{"_", 72, render::srgb(0.24f, 0.82f, 0.78f)});
  ui.world.set_parent(cursor, title);
  spawn_button(ui.world, p, button_style(), "PLAY", render::srgb(0.10f, 0.35f, 0.35f, 0.92f));
  spawn_button(ui.world, p, button_style(), "SETTINGS", render::srgb(0.075f, 0.12f, 0.13f, 0.92f));
  Style side = button_style();
  side.border = {px(1), px(0), px(0), px(0)};
  side.padding.left = px(16);
  side.justify = Justify::Start;
  spawn_button(ui.world, p, side, "LEFT BORDER ONLY", render::kTransparent);
  Style uneven = button_style();
  uneven.border = {px(6), px(1), px(2), px(4)};  // left, right, top, bottom
  const ecs::Entity odd = spawn_button(ui.world, p, uneven, "UNEVEN SIDES, HALF CLEAR", render::kTransparent);
  // spawn_button sets an opaque border colour, so it is replaced afterwards. At half opacity,
  // sides that overlap in a corner would show there as a denser patch.
  ui.world.get<BorderColor>(odd)->color = render::srgb(0.24f, 0.82f, 0.78f, 0.5f);
  ui.frame();
  std::string error;
  std::optional<StillRig> rig = open_still_rig(error);
  ASSERT_TRUE(rig) << error;
  const char* dir = std::getenv("VANTOR_STILL_DIR");
  // An environment variable can choose the folder, to keep the picture for viewing; otherwise it
  // goes to the system's temporary folder.
  const std::filesystem::path folder = dir ? dir : std::filesystem::temp_directory_path();
  const std::filesystem::path file = folder / "ui_engine_panel.png";
  ASSERT_TRUE(write_still(*rig, ui.world, {1600, 900}, file, error)) << error;
  // The size only shows that a picture of some substance was written; how it looks is left to the
  // eye.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

}  // namespace
}  // namespace ui_layout
