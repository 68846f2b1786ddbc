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

// Appends `"key":` (after a comma when `comma`) for a key that needs no escaping: every key of the
// protocol. One append, as the writers call this for every field.
inline void append_key(std::string& out, std::string_view key, bool comma = false) {
  char piece[64];
  if (key.size() + 4 > sizeof piece) {
    if (comma) out += ',';
    out += '"';
    out += key;
    out += "\":";
    return;
  }
  std::size_t n = 0;
  if (comma) piece[n++] = ',';
  piece[n++] = '"';
  key.copy(piece + n, key.size());
  n += key.size();
  piece[n++] = '"';
  piece[n++] = ':';
  out.append(piece, n);
}

}  // namespace wire
