#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

namespace wire {

// The largest datagram text the game's programs send or take in. Rooms and clients drop datagrams of
// 16,384 bytes or more, so a writer's text must stay at or below this to be delivered; the text
// readers refuse anything longer.
inline constexpr std::size_t MAX_DATAGRAM_BYTES = 16383;
inline bool fits_datagram(std::string_view text) { return text.size() <= MAX_DATAGRAM_BYTES; }

// Pieces of compact JSON text. Strings are escaped (quotation mark, reverse solidus, control
// characters) and invalid UTF-8 is written as U+FFFD, so the output always reads back.
void append_string(std::string& out, std::string_view text);
void append_unsigned(std::string& out, std::uint64_t value);
void append_signed(std::string& out, std::int64_t value);
// Shortest decimal that reads back to the same value at the field's width; null when not finite.
void append_float32(std::string& out, float value);
void append_float64(std::string& out, double value);

// Appends `"key":` for a key that needs no escaping (every key of the protocol).
inline void append_key(std::string& out, std::string_view key) {
  char piece[64];
  if (key.size() + 3 > sizeof piece) {
    out += '"';
    out += key;
    out += "\":";
    return;
  }
  piece[0] = '"';
  key.copy(piece + 1, key.size());
  piece[key.size() + 1] = '"';
  piece[key.size() + 2] = ':';
  out.append(piece, key.size() + 3);
}

}  // namespace wire
