/*
 * Writes room messages as text and puts them on a UDP socket, dropping text that is empty or too
 * long for one datagram, and reduces player-chosen names to a small character set. send_datagram
 * goes through encode_message, while send_text repeats the same two checks for text that was
 * encoded earlier.
 */
#include "net/network_deathmatch/sending.h"

#include "proto/wire/text.h"

namespace network_deathmatch {

namespace {

constexpr std::size_t NAME_LENGTH = 16;

bool name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_';
}

}  // namespace

void send_text(const network::UdpSocket& socket, const network::Address& to, std::string_view text) {
  if (text.empty() || !wire::fits_datagram(text)) return;
  network::send_text(socket, to, text);
}

std::optional<std::string> encode_message(const DmMessage& message) {
  std::string text = write_dm_message(message);
  if (text.empty() || !wire::fits_datagram(text)) return std::nullopt;
  return text;
}

void send_datagram(const network::UdpSocket& socket, const network::Address& to, const DmMessage& message) {
  if (const auto text = encode_message(message)) network::send_text(socket, to, *text);
}

std::string sanitize_name(std::string_view name) {
  // Every byte of a multi-byte character is 0x80 or above, so a byte-wise filter drops whole characters.
  std::string kept;
  for (const char c : name) {
    // The limit counts kept characters before trimming, so leading spaces use it up: three spaces
    // followed by 16 letters come out as 13 letters.
    if (kept.size() == NAME_LENGTH) break;
    if (!name_character(c)) continue;
    kept += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const auto first = kept.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = kept.find_last_not_of(' ');
  return kept.substr(first, last - first + 1);
}

}  // namespace network_deathmatch
