/*
 * Appends JSON scalars to the end of a caller's string, so a record can be built piece by piece in
 * one buffer. Numbers go through std::to_chars, which ignores the locale and writes no terminating
 * null, so its returned pointer marks where the digits end. Both float writers share one helper
 * that keeps whole numbers distinct from integers.
 */
#include "proto/wire/text.h"

#include <charconv>
#include <cmath>

#include "base/text/utf8.h"

namespace wire {

void append_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      // Copy the run of plain characters at once.
      std::size_t end = i + 1;
      while (end < text.size()) {
        const auto d = static_cast<unsigned char>(text[end]);
        if (d < 0x20 || d == '"' || d == '\\' || d >= 0x80) break;
        ++end;
      }
      out.append(text.data() + i, end - i);
      i = end;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = text::utf8_sequence_length(text.substr(i));
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        // Skips one byte only, so the scan resumes right after it and a broken sequence can yield
        // several U+FFFD.
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 15];
    }
    ++i;
  }
  out += '"';
}

void append_unsigned(std::string& out, std::uint64_t value) {
  // The largest value has 20 digits, so 24 bytes hold any result.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_signed(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

namespace {

// A whole number keeps a decimal point, so the text reads back as a float and not as an integer.
void append_float_text(std::string& out, const char* begin, const char* end) {
  out.append(begin, end);
  for (const char* c = begin; c != end; ++c) {
    // 5 gains the suffix and becomes 5.0; 1e+20 already reads as a float and stays.
    if (*c == '.' || *c == 'e') return;
  }
  out += ".0";
}

}  // namespace

void append_float32(std::string& out, float value) {
  // JSON has no spelling for NaN or infinity, which to_chars would write as words.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  append_float_text(out, buffer, result.ptr);
}

void append_float64(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  append_float_text(out, buffer, result.ptr);
}

}  // namespace wire
