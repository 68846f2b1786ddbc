#include "base/cargo/drone_skin.h"

#include <string>

#include "base/text/fold.h"

namespace cargo {

std::uint8_t parse_drone_skin(std::string_view text) {
  std::string key = text::loose_key(text);
  for (char& c : key) {
    if (c == '-' || c == ' ' || c == '/') c = '_';
  }
  // The ids hold none of the replaced characters, so they compare as they are.
  for (std::size_t i = 0; i < DRONE_SKIN_COUNT; ++i) {
    if (DRONE_SKIN_NAMES[i] == key) return static_cast<std::uint8_t>(i);
  }
  return NO_DRONE_SKIN;
}

}  // namespace cargo
