#include "engine/platform/keys.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<std::string_view, key_count> kKeyNames = {
    "Unidentified",
#define VANTOR_KEY_NAME(name, sdl) #name,
    VANTOR_KEYS(VANTOR_KEY_NAME)
#undef VANTOR_KEY_NAME
};

}  // namespace

std::string_view key_name(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < kKeyNames.size() ? kKeyNames[index] : kKeyNames[0];
}

std::optional<Key> key_from_name(std::string_view name) {
  // Index 0 is the placeholder name, never a key someone can bind.
  for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

}  // namespace platform
