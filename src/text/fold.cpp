/*
 * Trims Unicode white space from UTF-8 text and lowers ASCII letters, and joins the two into a key
 * for loose comparison. Trimming returns a view into the caller's text, so that text must outlive
 * it; the lowered forms are copies.
 */
#include "text/fold.h"

#include <array>

namespace text {

std::size_t leading_space_length(std::string_view s) {
  static constexpr std::array<std::string_view, 19> MULTI_BYTE_SPACES = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
      "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
  };
  if (s.empty()) return 0;
  const char c = s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (const std::string_view space : MULTI_BYTE_SPACES) {
    if (s.starts_with(space)) return space.size();
  }
  return 0;
}

namespace {

// Tries suffixes of one to three bytes and accepts one that is a space in its entirety. For
// "a\xC2\xA0" the last byte alone fails, then the last two match, giving 2.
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
    // Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string loose_key(std::string_view s) { return ascii_lower(trim_space(s)); }

}  // namespace text
