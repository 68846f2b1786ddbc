/*
 * Reads three cube sizes from the night sky JSON and ends the program on the first one that is
 * missing or unusable. Nothing is cached, so each call to the version without arguments parses the
 * embedded text again.
 */
#include "game/maps/sky.h"

#include <nlohmann/json.hpp>

#include "base/assets/embedded.h"
#include "base/authored/reader.h"
#include "base/fatal/fatal.h"

namespace maps::sky {
namespace {

std::uint32_t size_of(const nlohmann::json& document, const char* key) {
  const auto found = document.find(key);
  // The range is checked on the 64-bit value, before the cast could cut it down.
  if (found == document.end() || !found->is_number_unsigned() || found->get<std::uint64_t>() > UINT32_MAX) {
    fatal::end("night sky.json size");
  }
  return static_cast<std::uint32_t>(found->get<std::uint64_t>());
}

}  // namespace

NightSizes night_sizes(std::string_view text) {
  const auto parsed = authored::read_value(text);
  if (!parsed) fatal::end("embedded night sky.json", parsed.error.text());
  const nlohmann::json& document = *parsed.value;
  if (!document.is_object()) fatal::end("night sky.json size");
  return {size_of(document, "specular_size"), size_of(document, "specular_mips"), size_of(document, "diffuse_size")};
}

NightSizes night_sizes() { return night_sizes(assets::text(assets::night_sky_json())); }

}  // namespace maps::sky
