/*
 * Turns a frame's input into chat keys and paints the chat state into UI nodes. presses_of gives
 * the keys that keys_frame takes, and write_rows reads the ChatState that those keys and the
 * received rows have changed; no state is kept here. install hands spawn_chat to the UI tree, and
 * the nodes have to exist before the queries of write_rows can find them. Labels and fading are
 * worked out again on each visible call.
 */
#include "client/chat/panel.h"

#include <algorithm>

#include "base/text/utf8.h"
#include "client/ui/widgets.h"

namespace chat {

namespace {

const render::Color OWN_ROW = render::srgb(0.24f, 0.82f, 0.78f);
const render::Color OTHER_ROW = render::srgb(0.91f, 0.89f, 0.80f);

// Bits cover seats 0 to 7; a higher index reads as not a bot, and that test comes first because
// shifting by too large a count is undefined.
bool bit(std::uint8_t mask, std::uint64_t index) { return index < 8 && (mask >> index) & 1u; }

}  // namespace

std::vector<ChatKey> presses_of(const platform::InputFrame& input, bool prompt_open) {
  using Kind = ChatKey::Kind;
  std::vector<ChatKey> keys;
  const bool enter = platform::key_just_pressed(input, platform::Key::Enter) ||
                     platform::key_just_pressed(input, platform::Key::NumpadEnter);
  if (!prompt_open) {
    if (enter) keys.push_back({Kind::Enter, {}});
    return keys;
  }
  const std::string_view typed = input.text;
  for (std::size_t i = 0; i < typed.size();) {
    const auto lead = static_cast<unsigned char>(typed[i]);
    // A length of 0 is raised to 1, so the loop moves on even when the bytes form no sequence;
    // substr cuts a piece that would run past the end.
    const std::size_t length = lead < 0x80 ? 1 : std::max<std::size_t>(1, text::utf8_sequence_length(typed.substr(i)));
    const std::string_view piece = typed.substr(i, length);
    i += length;
    if (piece == " ") keys.push_back({Kind::Space, {}});
    else keys.push_back({Kind::Character, std::string(piece)});
  }
  if (platform::key_just_pressed(input, platform::Key::Backspace)) keys.push_back({Kind::Backspace, {}});
  // Escape wins when both keys go down in one frame, and Enter is then not reported.
  if (platform::key_just_pressed(input, platform::Key::Escape)) keys.push_back({Kind::Escape, {}});
  else if (enter) keys.push_back({Kind::Enter, {}});
  return keys;
}

std::string_view speaker_label(std::uint64_t seat, std::uint64_t local_seat, bool four_player, std::uint8_t bot_seats) {
  if (seat == local_seat) return "YOU";
  // Parity is the team: with local seat 1, seat 3 is a teammate, while seat 4 is an opposing drone
  // whose bot bit is 4 with four players, else 4 % 2 = 0.
  if (seat % 2 == local_seat % 2) return "TEAMMATE";
  if (seat < 2) return bit(bot_seats, seat) ? "DASK" : "RIVAL";
  return bit(bot_seats, four_player ? seat % 8 : seat % 2) ? "PIRL" : "RIVAL DRONE";
}

float row_alpha(float age) {
  // Written as a negation so that a NaN age also gives 1. An age of 13.5 gives 1 - 1.5 / 3 = 0.5.
  if (!(age > SHOWN_SECONDS)) return 1.0f;
  return std::clamp(1.0f - (age - SHOWN_SECONDS) / FADE_SECONDS, 0.0f, 1.0f);
}

std::string row_text(const Row& row, std::uint64_t local_seat, bool four_player, std::uint8_t bot_seats) {
  std::string out(speaker_label(row.speaker, local_seat, four_player, bot_seats));
  out += ": ";
  out += row.text;
  return out;
}

void write_rows(const ChatState& state, bool visible, std::uint64_t local_seat, float now, bool four_player,
                std::uint8_t bot_seats, ecs::Query<const ChatRoot, ui_layout::Visible> root,
                ecs::Query<const ChatRow, ui_layout::Text> rows,
                ecs::Query<const ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt) {
  const ui_layout::Visible shown{visible ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden};
  root.each([&](const ChatRoot&, ecs::Mut<ui_layout::Visible> v) { v.set_if_neq(shown); });
  // Hidden nodes keep their old text; the next visible call rewrites it.
  if (!visible) return;
  rows.each([&](const ChatRow& slot, ecs::Mut<ui_layout::Text> text) {
    if (slot.row >= state.rows.size()) {
      ui::set_text_if_changed(text, "");
      return;
    }
    const Row& row = state.rows[slot.row];
    ui::set_text_if_changed(text, row_text(row, local_seat, four_player, bot_seats));
    render::Color colour = row.speaker == local_seat ? OWN_ROW : OTHER_ROW;
    colour.a *= row_alpha(now - row.time);
    if (!(text.get().color == colour)) text->color = colour;
  });
  prompt.each([&](const ChatPrompt&, ecs::Mut<ui_layout::Text> text, ecs::Mut<ui_layout::Visible> v) {
    v.set_if_neq(ui_layout::Visible{state.typing ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden});
    if (state.typing) ui::set_text_if_changed(text, "SAY: " + *state.typing + "_");
  });
}

void spawn_chat(ecs::ChildBuilder& b) {
  ui::Style s;
  s.position = ui_layout::Position::Absolute;
  s.left = ui::px(28);
  s.bottom = ui::px(96);
  s.width = ui::px(440);
  s.direction = ui_layout::Direction::Column;
  s.row_gap = ui::px(3);
  b.spawn(ui_layout::Node{s}, ui_layout::Visible{ui_layout::Visibility::Hidden}, ChatRoot{})
      .with_children([](ecs::ChildBuilder& c) {
        // Slot numbers are indices into ChatState::rows, so the count has to match MAX_ROWS: with
        // fewer slots the newest rows would have no node.
        for (std::uint32_t row = 0; row < 6; ++row) c.spawn(ui_layout::Node{}, ui::text("", 14, ui::ink()), ChatRow{row});
        ui::Style p;
        p.margin.top = ui::px(4);
        p.padding = ui::sides(ui::px(8), ui::px(4));
        c.spawn(ui_layout::Node{p}, ui::text("", 14, ui::teal()),
                ui_layout::Background{ui::rgba(0.012f, 0.031f, 0.043f, 0.78f)},
                ui_layout::Visible{ui_layout::Visibility::Hidden}, ChatPrompt{});
      });
}

void install(ecs::App& app) { app.world().resource_mut<ui::PanelSlots>()->chat = &spawn_chat; }

}  // namespace chat
