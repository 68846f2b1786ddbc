#pragma once

// The chat panel: the frame's key presses as the chat reads them, and the rows and prompt written into
// the panel of the UI tree.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/chat/line.h"
#include "client/ui/tree.h"
#include "engine/ecs/ecs.h"
#include "engine/platform/input.h"
#include "engine/ui_layout/node.h"

namespace chat {

// The panel's nodes: the root, its six rows and the prompt, hidden, spawned in the chat's slot of the
// UI root (`install`).
struct ChatRoot {};
struct ChatRow {
  std::uint32_t row = 0;
};
struct ChatPrompt {};
void spawn_chat(ecs::ChildBuilder& b);
// Names `spawn_chat` as the UI's chat slot (after ui::add_ui, before start-up).
void install(ecs::App& app);

// Rows stay fully shown this long after they arrive, then fade out over FADE_SECONDS.
inline constexpr float SHOWN_SECONDS = 12.0f;
inline constexpr float FADE_SECONDS = 3.0f;

// The frame's presses in the chat's order: with the prompt closed only Enter counts (it opens the
// prompt); with it open the typed text (a blank as Space), then Backspace, then Escape or Enter.
std::vector<ChatKey> presses_of(const platform::InputFrame& input, bool prompt_open);

// Who said a row: "YOU", "TEAMMATE" (same parity), else by seat: the two rifle seats "DASK" when a bot
// plays them else "RIVAL", the drone seats "PIRL" when a bot flies them else "RIVAL DRONE".
std::string_view speaker_label(std::uint64_t seat, std::uint64_t local_seat, bool four_player, std::uint8_t bot_seats);

// The alpha of a row `age` seconds old.
float row_alpha(float age);

// "LABEL: text" of one row.
std::string row_text(const Row& row, std::uint64_t local_seat, bool four_player, std::uint8_t bot_seats);

// Shows or hides the panel, writes one row per history entry (the others empty) and the prompt while a
// line is open ("SAY: " + text + "_").
void write_rows(const ChatState& state, bool visible, std::uint64_t local_seat, float now, bool four_player,
                std::uint8_t bot_seats, ecs::Query<const ChatRoot, ui_layout::Visible> root,
                ecs::Query<const ChatRow, ui_layout::Text> rows,
                ecs::Query<const ChatPrompt, ui_layout::Text, ui_layout::Visible> prompt);

}  // namespace chat
