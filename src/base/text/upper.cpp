/*
 * Upper-cases UTF-8 text with two tables sorted by code point, as the binary searches need. The
 * string walk handles ASCII itself and decodes other valid sequences for append_upper, which looks
 * for a multi-character expansion first, then a run, and otherwise copies the code point.
 */
#include "base/text/upper.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/text/utf8.h"

namespace text {

namespace {

struct UpperRun {
  char32_t first, last;
  std::uint32_t stride;
  std::int32_t delta;
};
struct UpperExpansion {
  char32_t code;
  std::array<char32_t, 3> upper;  // unused places 0
};

#include "base/text/upper_table.inc"

}  // namespace

void append_upper(std::string& out, char32_t code) {
  const auto* expansion = std::lower_bound(std::begin(UPPER_EXPANSIONS), std::end(UPPER_EXPANSIONS), code,
                                           [](const UpperExpansion& e, char32_t c) { return e.code < c; });
  if (expansion != std::end(UPPER_EXPANSIONS) && expansion->code == code) {
    for (const char32_t c : expansion->upper) {
      if (c != 0) append_utf8(out, c);
    }
    return;
  }
  // The last run starting at or before the code point.
  const auto* run = std::upper_bound(std::begin(UPPER_RUNS), std::end(UPPER_RUNS), code,
                                     [](char32_t c, const UpperRun& r) { return c < r.first; });
  if (run != std::begin(UPPER_RUNS)) {
    --run;
    // The stride picks out the members of a run: with first 0x101 and stride 2, 0x103 takes the
    // delta, while 0x102 fails the remainder test and is appended unchanged.
    if (code <= run->last && (code - run->first) % run->stride == 0) {
      // Widened to signed 64 bits because delta may be negative while char32_t is unsigned.
      append_utf8(out, static_cast<char32_t>(static_cast<std::int64_t>(code) + run->delta));
      return;
    }
  }
  append_utf8(out, code);
}

std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
      out.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 32) : static_cast<char>(lead));
      ++i;
      continue;
    }
    const std::size_t n = utf8_sequence_length(s.substr(i));
    if (n == 0) {
      append_utf8(out, 0xFFFD);
      ++i;
      continue;
    }
    append_upper(out, decode_utf8(s.substr(i, n)));
    i += n;
  }
  return out;
}

}  // namespace text
