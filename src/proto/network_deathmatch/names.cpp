#include "proto/network_deathmatch/names.h"

namespace network_deathmatch {

namespace {

constexpr std::size_t NAME_CHARACTERS = 16;

bool kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_';
}

}  // namespace

std::string sanitize_name(std::string_view text) {
  // Every kept character is ASCII, and no byte of a multi-byte UTF-8 character is: a byte filter drops
  // exactly the characters a character filter would.
  std::string out;
  for (const char c : text) {
    if (out.size() == NAME_CHARACTERS) break;
    if (!kept(c)) continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace network_deathmatch
