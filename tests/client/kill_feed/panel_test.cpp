/*
 * Checks the kill feed panel as it would appear on screen, without a window. The fixture runs a
 * headless UI with the feed's spawn and draw functions; a test pushes entries into the UI state,
 * runs a frame, and reads the result back from the ECS through row(). A frame ages the lines
 * before it draws them, so the colours read afterwards already belong to the new age.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/kill_feed/kill_feed.h"
#include "client/ui/headless.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/systems.h"

namespace kill_feed {
namespace {

using ui::rgba;
using ui::UiState;

struct Feed : ::testing::Test {
  ui::HeadlessUi ui{{1600.0f, 900.0f}, ui::PanelSlots{.feed_panel = &spawn_feed, .feed_draw = &draw}};
  // Refers into ui, so it must stay declared after it: members are initialised in order of
  // declaration.
  ecs::World& w = ui.world;
  void SetUp() override {
    // An open menu stops the lines from ageing, so play has to be running before a test measures
    // time.
    ui.state().menu_open = false;
    ui.state().own_label = "MARROW";
    ui.state().rival_label = "TALLOW";
  }
  // The row of a slot: its own text, its four spans, its colours.
  struct Row {
    bool shown = false;
    std::string killer;
    std::vector<std::string> parts;
    render::Color killer_color, victim_color, glyph_color, background;
  };
  // Finds the entity whose FeedRow has this slot number. If none does, the default Row comes back,
  // with shown false and no parts, so a missing row fails the checks instead of crashing.
  Row row(std::uint8_t slot) {
    Row out;
    w.query<ecs::Entity, const FeedRow>().each([&](ecs::Entity e, const FeedRow& r) {
      if (r.row != slot) return;
      out.shown = w.get<ui_layout::Node>(e)->style.display == ui_layout::Display::Flex;
      out.killer = w.get<ui_layout::Text>(e)->text;
      out.killer_color = w.get<ui_layout::Text>(e)->color;
      out.background = w.get<ui_layout::Background>(e)->color;
      for (const ecs::Entity c : w.get<ecs::Children>(e)->list) {
        const auto* span = w.get<ui_layout::TextSpan>(c);
        out.parts.push_back(span->text);
        // The part numbers run one ahead of the index in parts, because the killer is the row's
        // own text: the glyph is part 2 but parts[1], and the victim is part 3 but parts[2].
        if (w.get<FeedPart>(c)->part == 3) out.victim_color = span->color;
        if (w.get<FeedPart>(c)->part == 2) out.glyph_color = span->color;
      }
    });
    return out;
  }
};

TEST_F(Feed, NewestFourInSlotOrderWithNamesGlyphsAndDroneMarks) {
  // Six lines go in and the feed keeps four, so i = 2 to 5 remain. Slot 0 shows i = 5, where
  // player 1 is the killer, player 0 the victim and the glyph is 1; slot 1 shows i = 4, with the
  // players swapped and glyph 0.
  for (std::uint8_t i = 0; i < 6; ++i) {
    FeedEntry e;
    e.killer = i % 2;
    e.victim = 1 - i % 2;
    e.glyph = i % 4;
    // Just the newest line carries drone marks, so slot 1 shows that they are left empty
    // otherwise.
    e.killer_drone = e.victim_drone = i == 5;
    push(ui.state().feed, e);
  }
  ASSERT_EQ(ui.state().feed.size(), 4u);
  ui.frame();
  const Row newest = row(0);
  EXPECT_TRUE(newest.shown);
  EXPECT_EQ(newest.killer, "TALLOW");
  EXPECT_EQ(newest.parts, (std::vector<std::string>{" [DRONE]", "  -=> (o)  ", "MARROW", " [DRONE]"}));
  EXPECT_EQ(newest.glyph_color, rgba(0.95f, 0.71f, 0.27f, 1.0f));
  const Row next = row(1);
  EXPECT_EQ(next.killer, "MARROW");
  EXPECT_EQ(next.parts, (std::vector<std::string>{"", "  -=>  ", "TALLOW", ""}));
  EXPECT_EQ(next.killer_color, rgba(0.24f, 0.82f, 0.78f, 1.0f));  // the local player
  EXPECT_EQ(newest.victim_color, rgba(0.91f, 0.89f, 0.80f, 1.0f));  // the local drone is not "you"
  EXPECT_EQ(row(1).victim_color, rgba(0.91f, 0.89f, 0.80f, 1.0f));
  EXPECT_EQ(row(2).victim_color, rgba(0.90f, 0.42f, 0.50f, 1.0f));  // the local player went down
  EXPECT_TRUE(row(3).shown);
}

TEST_F(Feed, LinesFadeOverTheLastSecondAndGoAtFiveWhilePausedLinesWait) {
  FeedEntry e;
  e.age = 4.0f;
  push(ui.state().feed, e);
  // The age goes from 4.0 to 4.5 s. A line lives 5 s and its opacity in the last second is the
  // time left, here 0.5.
  ui.frame(0.5f);
  EXPECT_FLOAT_EQ(ui.state().feed.front().age, 4.5f);
  Row r = row(0);
  EXPECT_EQ(r.killer_color, rgba(0.24f, 0.82f, 0.78f, 0.5f));
  // The background has an opacity of 0.72 of its own, which the fade multiplies.
  EXPECT_EQ(r.background, rgba(0.02f, 0.04f, 0.045f, 0.5f * 0.72f));
  ui.state().menu_open = true;  // a menu pauses play: the line keeps its age
  ui.frame(2.0f);
  EXPECT_FLOAT_EQ(ui.state().feed.front().age, 4.5f);
  ui.state().menu_open = false;
  // Reaching 5.0 s exactly is enough to remove the line, and the row is hidden in the same frame.
  ui.frame(0.5f);
  EXPECT_TRUE(ui.state().feed.empty());
  EXPECT_FALSE(row(0).shown);
}

TEST_F(Feed, HuntLinesNameHuntersAndCreatures) {
  UiState& st = ui.state();
  st.roster_tag = 1;
  // The hunter number is an index into these names. The last case uses 5, past the two given, and
  // shows "?" instead of reading beyond the list.
  st.roster_names = {"ASH", "BIRCH"};
  struct Case {
    std::uint8_t kind, creature;
    std::uint64_t hunter;
    std::string killer, glyph, victim;
    render::Color victim_color;
  } cases[] = {
      {2, 0, 0, "ASH", "  $$$  ", "BANKED 3", rgba(0.95f, 0.71f, 0.27f, 1.0f)},
      {0, 1, 1, "ZIZAVUVOZA MATRIARCH", "  //=>  ", "BIRCH", rgba(0.90f, 0.42f, 0.50f, 1.0f)},
      {1, 2, 5, "?", "  -=>  ", "RIRAZOD ORAZOZI", rgba(0.91f, 0.89f, 0.80f, 1.0f)},
  };
  for (const Case& c : cases) {
    // Emptying the feed first leaves each case as the single line, in slot 0.
    st.feed.clear();
    FeedEntry e;
    e.kind = c.kind;
    e.creature = c.creature;
    e.hunter = c.hunter;
    e.banked = 3;
    push(st.feed, e);
    ui.frame();
    const Row r = row(0);
    EXPECT_EQ(r.killer, c.killer);
    EXPECT_EQ(r.parts[1], c.glyph);
    EXPECT_EQ(r.parts[2], c.victim);
    EXPECT_EQ(r.victim_color, c.victim_color);
  }
}

}  // namespace
}  // namespace kill_feed
