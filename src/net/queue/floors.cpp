/*
 * Reads a pyramid and floor choice from text, refusing anything with trailing characters or a
 * floor outside that pyramid's range.
 */
#include "net/queue/floors.h"

#include <charconv>

namespace queue {

std::optional<FloorChoice> parse_floor_spec(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<Pyramid> pyramid = ladder::parse_pyramid(text.substr(0, colon));
  if (!pyramid) return std::nullopt;
  std::string_view digits = text.substr(colon + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // One plus sign has been removed by now, so "duel:++2" stops here.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  std::uint8_t floor = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), floor);
  // A number above 255 is reported as out of range instead of wrapping, and "3x" fails because
  // parsing ends before the text does.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (floor < ladder::first_floor(*pyramid) || floor > ladder::TOP_FLOOR) return std::nullopt;
  return FloorChoice{*pyramid, floor};
}

}  // namespace queue
