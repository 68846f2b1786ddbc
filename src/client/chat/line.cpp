/*
 * Runs the chat prompt and the list of received lines. Key presses edit the text in ChatState,
 * whose typing field is empty while the prompt is closed, and Enter cleans the text and hands it
 * to the room. Lines that arrive from the room are moved into a bounded list of rows. The changed
 * flag is only ever raised here, while consumed is cleared at the start of each keys_frame.
 */
#include "client/chat/line.h"

#include "base/text/utf8.h"
#include "net/network/room_client.h"
#include "proto/network/messages.h"

namespace chat {

namespace {

std::size_t count_characters(std::string_view s) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the two bytes C3 A9
  // count as one character.
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Appends typed text character by character: control characters are dropped and the line stops
// growing at the chat's length.
void append_typed(std::string& line, std::string_view typed) {
  std::size_t characters = count_characters(line);
  for (std::size_t i = 0; i < typed.size() && characters < network::CHAT_CHARACTERS;) {
    const auto lead = static_cast<unsigned char>(typed[i]);
    const std::size_t length = lead < 0x80 ? 1 : text::utf8_sequence_length(typed.substr(i));
    if (length == 0) {  // a byte that starts no character: skipped
      ++i;
      continue;
    }
    const std::string_view piece = typed.substr(i, length);
    i += length;
    if (text::is_control(lead < 0x80 ? char32_t{lead} : text::decode_utf8(piece))) continue;
    line.append(piece);
    ++characters;
  }
}

// Removes bytes from the end up to and including a lead byte, so a three-byte character goes in
// one step and no partial one is left.
void drop_last_character(std::string& line) {
  while (!line.empty()) {
    const bool lead = (static_cast<unsigned char>(line.back()) & 0xC0) != 0x80;
    line.pop_back();
    if (lead) return;
  }
}

}  // namespace

std::optional<std::string> clean_line(std::string_view text) {
  std::string line = network::normalize_chat(text);
  if (line.empty()) return std::nullopt;
  return line;
}

// Returns a line only when Enter closes a prompt with usable text. While closed, every key but
// Enter is ignored, and the Enter that opens the prompt adds nothing to it.
std::optional<std::string> key_input(ChatState& state, const ChatKey& key) {
  using Kind = ChatKey::Kind;
  if (!state.typing) {
    if (key.kind == Kind::Enter) {
      state.typing = std::string();
      state.changed = true;
      state.consumed = true;
    }
    return std::nullopt;
  }
  std::string& line = *state.typing;
  switch (key.kind) {
    case Kind::Character: {
      const std::size_t before = line.size();
      append_typed(line, key.text);
      // Appending can only lengthen the line, so an equal size means the key was dropped, as with
      // a control character or a full line. An earlier change stays recorded.
      state.changed = state.changed || line.size() != before;
      return std::nullopt;
    }
    case Kind::Space: {
      const std::size_t before = line.size();
      append_typed(line, " ");
      state.changed = state.changed || line.size() != before;
      return std::nullopt;
    }
    case Kind::Backspace:
      if (!line.empty()) {
        drop_last_character(line);
        state.changed = true;
      }
      return std::nullopt;
    case Kind::Escape:
      state.typing.reset();
      state.changed = true;
      state.consumed = true;
      return std::nullopt;
    case Kind::Enter: {
      // line refers into state.typing, so it must be read before the reset. An empty result still
      // closes the prompt but sends nothing.
      auto sent = clean_line(line);
      state.typing.reset();
      state.changed = true;
      state.consumed = true;
      return sent;
    }
    case Kind::Other:
      return std::nullopt;
  }
  return std::nullopt;
}

void push_row(ChatState& state, std::string text, std::uint64_t speaker, float time) {
  state.rows.push_back(Row{std::move(text), speaker, time});
  while (state.rows.size() > MAX_ROWS) state.rows.pop_front();
}

// Drops the unsent text; changed is raised only if a prompt was open.
void close_prompt(ChatState& state) {
  if (state.typing) state.changed = true;
  state.typing.reset();
}

void reset(ChatState& state) {
  close_prompt(state);
  state.rows.clear();
}

// Without a room both prompt and rows are cleared; while held, only the prompt closes and the
// presses are ignored. Presses are handled in order, so Enter, "hi", Enter in one call sends "hi".
// Only lines that send_chat accepted are returned.
std::vector<std::string> keys_frame(ChatState& state, std::span<const ChatKey> presses, network::RoomClient* room,
                                    bool held) {
  state.consumed = false;
  std::vector<std::string> sent;
  if (room == nullptr) {
    reset(state);
    return sent;
  }
  if (held) {
    close_prompt(state);
    return sent;
  }
  for (const ChatKey& key : presses) {
    auto line = key_input(state, key);
    if (line && network::send_chat(*room, *line)) sent.push_back(std::move(*line));
  }
  return sent;
}

void take_received(ChatState& state, network::RoomClient& room, float now) {
  while (!room.chat_lines.empty()) {
    auto& [seat, text] = room.chat_lines.front();
    // The text is moved out before its entry is popped. Lines taken together share one time, and
    // push_row drops the oldest rows beyond MAX_ROWS.
    push_row(state, std::move(text), seat, now);
    room.chat_lines.pop_front();
  }
}

}  // namespace chat
