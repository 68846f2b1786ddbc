/*
 * Builds the table of map slugs once, on the first call, then returns views of that same static
 * array.
 */
#include "proto/wire/enums.h"

namespace wire {

std::span<const std::string_view> map_words() {
  static const std::array<std::string_view, maps::MAP_COUNT> slugs = [] {
    std::array<std::string_view, maps::MAP_COUNT> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = maps::slug(static_cast<MapId>(i));
    return list;
  }();
  return slugs;
}

}  // namespace wire
