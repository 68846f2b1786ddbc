/*
 * Turns configured text into key bytes, decoding it as hexadecimal when it has the right length
 * and digits and otherwise taking its characters as they are.
 */
#include "net/queue/key.h"

#include "base/text/fold.h"
#include "base/text/utf8.h"

#ifndef VANTOR_DEV_QUEUE_KEY
#error "the build sets VANTOR_DEV_QUEUE_KEY"
#endif

namespace queue {

namespace {

constexpr std::size_t HEX_KEY_DIGITS = 64;

Key bytes_of(std::string_view text) { return Key(text.begin(), text.end()); }

}  // namespace

std::optional<Key> key_from_hex(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim_space(*text);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.size() != HEX_KEY_DIGITS) return bytes_of(trimmed);
  Key key;
  for (std::size_t i = 0; i < trimmed.size(); i += 2) {
    const int high = text::hex_digit(trimmed[i]);
    const int low = text::hex_digit(trimmed[i + 1]);
    // A single character that is not hexadecimal discards the bytes decoded so far, and the key
    // becomes the 64 characters themselves.
    if (high < 0 || low < 0) return bytes_of(trimmed);
    key.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return key;
}

Key development_key() { return bytes_of(VANTOR_DEV_QUEUE_KEY); }

}  // namespace queue
