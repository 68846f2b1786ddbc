/*
 * Looks up a pair of numbers by key in the surface sizes JSON. The embedded document is parsed
 * once, through SURFACE_SIZES, and kept as generic JSON, so a bad entry ends the program only when
 * its key is asked for; size_in does the same for a document the caller supplies.
 */
#include "game/maps/surfaces.h"

#include <string>

#include <nlohmann/json.hpp>

#include "base/assets/embedded.h"
#include "base/authored/once.h"
#include "base/authored/reader.h"
#include "base/fatal/fatal.h"

namespace maps::surfaces {
namespace {

nlohmann::json build_surface_sizes() { return decode_surface_sizes(assets::text(assets::surfaces_json())); }

constinit authored::Lazy<nlohmann::json> SURFACE_SIZES(build_surface_sizes);

float element(const nlohmann::json& pair, std::size_t index, std::string_view key) {
  if (index >= pair.size() || !pair[index].is_number()) {
    fatal::end("surfaces.json size for " + std::string(key) + " has no number at index " + std::to_string(index));
  }
  // Reads the number in the type it is stored as before narrowing it to float, so 2, -2 and 2.5
  // are all accepted.
  return pair[index].is_number_float() ? static_cast<float>(pair[index].get<double>())
         : pair[index].is_number_unsigned() ? static_cast<float>(pair[index].get<std::uint64_t>())
                                            : static_cast<float>(pair[index].get<std::int64_t>());
}

}  // namespace

nlohmann::json decode_surface_sizes(std::string_view text) {
  auto parsed = authored::read_value(text);
  if (!parsed) fatal::end("assets/maps/surfaces/surfaces.json must parse", parsed.error.text());
  return std::move(*parsed.value);
}

const nlohmann::json& surface_sizes() { return SURFACE_SIZES.get(); }

SizePair size_in(const nlohmann::json& document, std::string_view key) {
  const std::string name(key);
  if (!document.is_object()) fatal::end("surfaces.json has no size for " + name);
  const auto found = document.find(name);
  if (found == document.end() || !found->is_array()) fatal::end("surfaces.json has no size for " + name);
  // Elements after the second are ignored; an array that is too short ends the program in element.
  return {element(*found, 0, key), element(*found, 1, key)};
}

SizePair concept_number(std::string_view key) { return size_in(surface_sizes(), key); }

}  // namespace maps::surfaces
