/*
 * Checks how chat state becomes what the player sees and how a frame's input becomes chat keys.
 * speaker_label, row_alpha and presses_of are called directly on small values. The last test
 * builds a small ECS world with a root, the row texts and a prompt, and runs write_rows in it
 * through the draw system. The Panel resource carries the arguments, and the test changes it
 * between runs to see what is written again and what keeps its old text.
 */
#include <gtest/gtest.h>

#include "client/chat/panel.h"
#include "engine/ecs/app.h"

namespace {

using chat::ChatKey;
using Kind = ChatKey::Kind;

TEST(ChatPanel, SpeakerLabelsBySeatParityAndBots) {
  struct Case {
    std::uint64_t seat, local;
    bool four_player;
    std::uint8_t bots;
    std::string_view label;
  };
  // Seats of equal parity are on one side: for local seat 1 with four players, seat 3 is TEAMMATE
  // and seat 2 a RIVAL DRONE. A set bit in bots gives a name instead. With four players seat 9
  // looks at bit 9 mod 8 = 1, which 0b10 sets; with two, seat 2 looks at bit 0, which 0b100 leaves
  // clear.
  const Case cases[] = {
      {1, 1, false, 0, "YOU"},          {3, 1, true, 0, "TEAMMATE"},       {0, 1, false, 0, "RIVAL"},
      {0, 1, false, 0b01, "DASK"},      {2, 1, true, 0, "RIVAL DRONE"},    {2, 1, true, 0b100, "PIRL"},
      {2, 1, false, 0b001, "PIRL"},     {2, 1, false, 0b100, "RIVAL DRONE"},  // two seats: the bit of seat mod 2
      {1, 0, false, 0b10, "DASK"},      {9, 0, true, 0b10, "PIRL"},         // four seats: seat mod 8
  };
  for (const Case& c : cases)
    EXPECT_EQ(chat::speaker_label(c.seat, c.local, c.four_player, c.bots), c.label) << c.seat << " by " << c.local;
}

TEST(ChatPanel, RowsFadeAfterTheirTime) {
  EXPECT_EQ(chat::row_alpha(0.0f), 1.0f);
  EXPECT_EQ(chat::row_alpha(chat::SHOWN_SECONDS), 1.0f);
  EXPECT_NEAR(chat::row_alpha(chat::SHOWN_SECONDS + chat::FADE_SECONDS / 2), 0.5f, 1e-5f);
  // A straight fade would be below zero by now, so the result has to be held at 0.
  EXPECT_EQ(chat::row_alpha(chat::SHOWN_SECONDS + chat::FADE_SECONDS + 1.0f), 0.0f);
  EXPECT_EQ(chat::row_alpha(-3.0f), 1.0f);  // a clock that went back shows the row
}

std::vector<Kind> kinds(const std::vector<ChatKey>& keys) {
  std::vector<Kind> out;
  for (const ChatKey& k : keys) out.push_back(k.kind);
  return out;
}

TEST(ChatPanel, TheFramesPressesInTheChatsOrder) {
  platform::InputFrame in;
  // Four bytes but three keys: the two bytes of the accented letter stay together as one
  // Character, and the blank becomes a Space key.
  in.text = "h\xc3\xa9 ";
  platform::press_key(in, platform::Key::Backspace);
  platform::press_key(in, platform::Key::Enter);
  // Closed: only Enter counts; the letters typed in the same frame are not the line's.
  EXPECT_EQ(kinds(chat::presses_of(in, false)), std::vector<Kind>{Kind::Enter});
  const auto open = chat::presses_of(in, true);
  // Text comes first, then Backspace, then Enter, whatever order they were pressed in. With Enter
  // last, letters typed in the same frame still belong to the line it finishes.
  EXPECT_EQ(kinds(open), (std::vector<Kind>{Kind::Character, Kind::Character, Kind::Space, Kind::Backspace, Kind::Enter}));
  EXPECT_EQ(open[1].text, "\xc3\xa9");
  // Escape wins over Enter in one frame: the line is dropped, not sent.
  platform::press_key(in, platform::Key::Escape);
  EXPECT_EQ(kinds(chat::presses_of(in, true)).back(), Kind::Escape);
  platform::InputFrame quiet;
  EXPECT_TRUE(chat::presses_of(quiet, false).empty());
}

// Holds the arguments of write_rows as a resource, so the test can change them between two runs of
// the schedule.
struct Panel {
  chat::ChatState state;
  bool visible = true;
  std::uint64_t local = 0;
  float now = 0.0f;
};

void draw(ecs::Res<Panel> p, ecs::Query<const chat::ChatRoot, ui_layout::Visible> root,
          ecs::Query<const chat::ChatRow, ui_layout::Text> rows,
          ecs::Query<const chat::ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt) {
  chat::write_rows(p->state, p->visible, p->local, p->now, false, 0, root, rows, prompt);
}

TEST(ChatPanel, WritesRowsAndThePromptIntoThePanel) {
  ecs::App app;
  ecs::World& w = app.world();
  // The root and the prompt start Hidden, so finding them Inherited after the run proves that
  // write_rows set them.
  const ecs::Entity root = w.spawn(chat::ChatRoot{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  std::vector<ecs::Entity> rows;
  for (std::uint32_t i = 0; i < chat::MAX_ROWS; ++i) rows.push_back(w.spawn(chat::ChatRow{i}, ui_layout::Text{}));
  const ecs::Entity prompt = w.spawn(chat::ChatPrompt{}, ui_layout::Text{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  Panel panel;
  chat::push_row(panel.state, "gg", 1, 0.0f);
  chat::push_row(panel.state, "nice shot", 0, 1.0f);
  panel.state.typing = "hold B";
  panel.now = 2.0f;
  app.insert_resource(panel);
  app.add_systems(ecs::Update, draw);
  app.run_schedule(ecs::Update);

  EXPECT_EQ(w.get<ui_layout::Visible>(root)->mode, ui_layout::Visibility::Inherited);
  EXPECT_EQ(w.get<ui_layout::Text>(rows[0])->text, "RIVAL: gg");
  EXPECT_EQ(w.get<ui_layout::Text>(rows[1])->text, "YOU: nice shot");
  // There are two chat rows, so the third row entity gets an empty text.
  EXPECT_EQ(w.get<ui_layout::Text>(rows[2])->text, "");
  // The player's own line has a different colour from the rival's.
  EXPECT_EQ(w.get<ui_layout::Text>(rows[1])->color, render::srgb(0.24f, 0.82f, 0.78f));
  EXPECT_EQ(w.get<ui_layout::Text>(rows[0])->color, render::srgb(0.91f, 0.89f, 0.80f));
  EXPECT_EQ(w.get<ui_layout::Text>(prompt)->text, "SAY: hold B_");
  EXPECT_EQ(w.get<ui_layout::Visible>(prompt)->mode, ui_layout::Visibility::Inherited);

  // The prompt closes; later the panel is hidden (a menu over the match) and its rows are left alone.
  w.resource_mut<Panel>().bypass().state.typing.reset();
  app.run_schedule(ecs::Update);
  EXPECT_EQ(w.get<ui_layout::Visible>(prompt)->mode, ui_layout::Visibility::Hidden);
  w.resource_mut<Panel>().bypass().visible = false;
  app.run_schedule(ecs::Update);
  EXPECT_EQ(w.get<ui_layout::Visible>(root)->mode, ui_layout::Visibility::Hidden);
  EXPECT_EQ(w.get<ui_layout::Text>(rows[0])->text, "RIVAL: gg");
}

}  // namespace
