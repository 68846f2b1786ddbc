/*
 * Trims, lower-cases and compares text. loose_key chains the trim and the folding to make lookup
 * keys; trimming knows Unicode spaces, while folding changes ASCII letters alone and leaves
 * multi-byte characters intact.
 */
#include "base/text/fold.h"

#include "base/text/utf8.h"

namespace text {

std::size_t leading_space_length(std::string_view s) {
  if (s.empty()) return 0;
  // A length of 0 counts as no space and is tested before anything is decoded.
  const std::size_t length = static_cast<unsigned char>(s.front()) < 0x80 ? 1 : utf8_sequence_length(s);
  return length != 0 && is_unicode_space(decode_utf8(s.substr(0, length))) ? length : 0;
}

namespace {

// Tries the last one, two, then three bytes and accepts a space that fills them exactly. Three are
// enough for Unicode's spaces: U+3000 is E3 80 80.
std::size_t trailing_space_length(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    if (leading_space_length(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

}  // namespace

std::string_view trim_space(std::string_view s) {
  while (const std::size_t n = leading_space_length(s)) s.remove_prefix(n);
  while (const std::size_t n = trailing_space_length(s)) s.remove_suffix(n);
  return s;
}

bool is_blank(std::string_view s) { return trim_space(s).empty(); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string loose_key(std::string_view s) { return ascii_lower(trim_space(s)); }

bool equal_folded_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folding by arithmetic, not by branches on the secret's bytes.
    const auto fold = [](unsigned char c) {
      // Below 'A' the subtraction wraps to a huge unsigned number, so one comparison checks both
      // ends: 'Q' gives 16 and gains 0x20, '[' gives 26 and stays.
      const unsigned char upper = static_cast<unsigned char>((static_cast<unsigned>(c - 'A') <= 'Z' - 'A') ? 0x20 : 0);
      return static_cast<unsigned char>(c | upper);
    };
    // Differing bits accumulate, so the loop runs its full length wherever the first mismatch
    // lies.
    difference = static_cast<unsigned char>(difference | (fold(static_cast<unsigned char>(a[i])) ^ fold(static_cast<unsigned char>(b[i]))));
  }
  return difference == 0;
}

}  // namespace text
