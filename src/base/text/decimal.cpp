/*
 * Parses typed numbers strictly, giving a value only when the whole text is consumed and in range.
 */
#include "base/text/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace text {

std::optional<std::uint64_t> read_decimal(std::string_view text, std::uint64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests value * 10 + digit against max without computing it, so nothing wraps. With max 255,
    // after 25 a 6 fails because 25 > (255 - 6) / 10 = 24, while a 5 passes.
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<float> read_finite_float(std::string_view text) {
  float value = 0.0f;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars does not accept a leading plus.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", hence the finiteness test.
  if (begin == end || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace text
