#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The byte-level pieces of UTF-8 and of JSON's \u escapes that every text reader and writer shares.
namespace text {

// The value of a hexadecimal digit (either case), or -1.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at the start of `s` (which is not empty and starts with a byte
// >= 0x80), or 0 when it is not valid: overlong forms, surrogates and values past U+10FFFF are invalid.
// Inline: the JSON reader and writer call it for every non-ASCII character.
inline std::size_t utf8_sequence_length(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The character a one-letter JSON escape stands for (`n`: a line feed), or -1 for any other letter
// (`u` included: its four hex digits are the reader's to decode).
inline int unescape_letter(char letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
  }
}

inline bool is_high_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDBFF; }
inline bool is_low_surrogate(char32_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// The code point a UTF-16 surrogate pair stands for.
inline char32_t join_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The code point of a UTF-8 sequence of 1 to 4 bytes, its length taken as given: the bytes are not
// checked (utf8_sequence_length does that).
inline char32_t decode_utf8(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (lead < 0x80) return lead;
  char32_t code = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return code;
}

// True for the characters of Unicode's White_Space property.
inline bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// True for the control characters (Unicode general category Cc: U+0000..U+001F and U+007F..U+009F).
inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Appends the UTF-8 encoding of a code point (at most U+10FFFF; the caller has joined surrogate pairs).
void append_utf8(std::string& out, char32_t code);

}  // namespace text
