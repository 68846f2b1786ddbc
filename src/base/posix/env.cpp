/*
 * Reads facts about the running process from its environment and from Linux's /proc, giving an
 * empty optional when a value cannot be had. Environment text must also pass the UTF-8 check here.
 */
#include "base/posix/env.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace posix {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  // The null test has to come first, since the check builds a string_view from the pointer.
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end of the text and keeps text[i + k] in bounds.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::optional<std::uint64_t> peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("VmHWM:")) continue;
    std::uint64_t kib = 0;
    const char* begin = line.data() + line.find_first_not_of(" \t", 6);
    if (std::from_chars(begin, line.data() + line.size(), kib).ec != std::errc{}) return std::nullopt;
    // Parsing stopped at the space before the unit, so "2048 kB" gives 2048 and returns 2097152.
    return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace posix
