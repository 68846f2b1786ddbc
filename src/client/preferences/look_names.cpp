/*
 * Finds a look's number by comparing the folded text with each entry of LOOK_NAMES.
 */
#include "client/preferences/look_names.h"

#include <string>

#include "base/text/fold.h"

std::optional<std::uint8_t> parse_menu_look(std::string_view text) {
  const std::string key = text::loose_key(text);
  for (std::size_t i = 0; i < LOOK_NAMES.size(); ++i) {
    if (LOOK_NAMES[i] == key) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}
