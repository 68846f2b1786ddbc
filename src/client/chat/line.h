#pragma once

// The in-match chat: the line being typed, edited key by key, and the last rows received from the room.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace network {
struct RoomClient;
}

namespace chat {

// Rows kept for the panel; the oldest goes first.
inline constexpr std::size_t MAX_ROWS = 6;

struct Row {
  std::string text;
  std::uint64_t speaker = 0;  // the sender's seat as the room reports it
  float time = 0.0f;          // frame clock seconds when the row was taken in
};

struct ChatState {
  std::deque<Row> rows;               // newest last, at most MAX_ROWS
  std::optional<std::string> typing;  // the line being typed; none while the prompt is closed
  bool changed = false;               // the prompt opened, closed or its text changed
  bool consumed = false;              // a chat key (open, send, close) was used this frame
};

// One logical key of the keyboard as the chat reads it: a typed character's text, or an editing key.
struct ChatKey {
  enum class Kind : std::uint8_t { Character, Space, Backspace, Escape, Enter, Other };
  Kind kind = Kind::Other;
  std::string text;  // Character only
};

// A line as it is sent: words joined by one blank, at most 120 characters; none when nothing is left.
std::optional<std::string> clean_line(std::string_view text);

// Edits the typed line by one key; the finished line to send after Enter, when it is not empty.
std::optional<std::string> key_input(ChatState& state, const ChatKey& key);

// Appends a received row, dropping the oldest past MAX_ROWS.
void push_row(ChatState& state, std::string text, std::uint64_t speaker, float time);

// The prompt closes; the rows stay.
void close_prompt(ChatState& state);
// The prompt closes and the rows go (the room connection is gone).
void reset(ChatState& state);

// The chat keys of one frame. Without a room the prompt closes and the rows go; while `held` (a menu
// open, a capture or spectate run) the prompt closes and the presses are dropped, never saved for later;
// otherwise each press edits the line and each finished line goes to the room. The lines sent.
std::vector<std::string> keys_frame(ChatState& state, std::span<const ChatKey> presses, network::RoomClient* room,
                                    bool held);

// Takes the lines the room received since the last frame into the rows, in arrival order, at `now`.
void take_received(ChatState& state, network::RoomClient& room, float now);

}  // namespace chat
