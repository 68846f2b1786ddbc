#include "base/actors/outfit.h"

#include <string>

#include "base/text/fold.h"

namespace actors::outfit {

std::optional<OutfitId> parse_outfit(std::string_view text) {
  const std::string key = text::loose_key(text);
  for (std::size_t i = 0; i < OUTFIT_COUNT; ++i) {
    if (OUTFIT_NAMES[i] == key) return static_cast<OutfitId>(i);
  }
  return std::nullopt;
}

}  // namespace actors::outfit
